#pragma once
// TEnginePlaybackTarget: a played recording's calls carried out on the painting session itself,
// as the pen and the panels would have caused them: poses, strokes and commands reach the brush
// head, the simulation, the paper and the preset sets. The headless player plays through it; the
// main window derives from it and hands the commands its panels own to them, so both end in the
// same model writes and brush calls. Commands that need a panel the session has none of (brush
// modes, paper texture shift) are reported through OnNote and skipped.
//
// GL thread only, with the session's context current.

#include <functional>
#include <string>

#include "engine/session/PaintingSession.h"
#include "input/PlaybackTarget.h"

namespace quillora {

// The brush pose a recorded brush post stands for (position, angles, pressure taken as they are).
TBrushPose BrushPoseOf(const TBrushPost& brushPost);

class TEnginePlaybackTarget : public IPlaybackTarget {
public:
    explicit TEnginePlaybackTarget(TPaintingSession& session) : FSession(session) {}

    TPaintingSession& Session() const { return FSession; }
    // One played frame: the brush follows its pose, its meshes reach the simulation, the paint
    // moves one step of the fixed frame time (1/60 s), a pending last dab is fixed.
    void Step();
    // Lines about commands that were skipped and why.
    std::function<void(const std::string&)> OnNote;

    void ApplyBrushPost(const TBrushPost& brushPost, bool updatePhysics) override;
    void ApplyBrushConfig(const TSpineConfig& brushConfig) override;
    void StrokeDown() override;
    void StrokeUp() override;
    bool CanUndoRedoNow() const override;
    void SetBrushSize(int size) override;
    void SelectColorPreset(int index) override;
    void SetBrushProfile(int index) override;
    void SwapLayers(int index0, int index1) override;
    void CycleLayers(bool forward) override;
    void MoveLayer(int srcIndex, int dstIndex) override;
    void PaperTranslateBegin(bool allLayers) override;
    void PaperTranslate(float dx, float dy) override;
    void PaperTranslateEnd() override;
    void StraightenBrush() override;
    void AdjustColor(int type, float value) override;
    void ClearPaper() override;
    void SetDepositionParam(int type, float value) override;
    void SetEraserControl(int control) override;
    void SetBrushStiffness(float stiffness) override;
    void CommandBrushMode(int control, float value) override;
    void SetLockAreaMode(int mode) override;
    void LoadColorLoadingNode(int stop, int r, int g, int b) override;
    void CommandMoist(int code) override;
    void Redo() override;
    void Undo() override;
    void CommandTilt(float tiltX, float tiltY) override;
    void SetMasterWetness(float wetness, bool applyToEasyLevel) override;
    void SetPaperTextureShift(float dx, float dy) override;

protected:
    void Skipped(char letter, const std::string& why) const;
    // C and T: the session's colour or brush preset set selects index.
    void SelectProfile(char letter, int index);

private:
    TPaintingSession& FSession;
};

} // namespace quillora
