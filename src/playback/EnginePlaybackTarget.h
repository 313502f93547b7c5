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
TBrushPose BrushPoseOf(const TBrushPost& aBrushPost);

class TEnginePlaybackTarget : public IPlaybackTarget {
public:
    explicit TEnginePlaybackTarget(TPaintingSession& session) : FSession(session) {}

    TPaintingSession& Session() const { return FSession; }
    // One played frame: the brush follows its pose, its meshes reach the simulation, the paint
    // moves one step of the fixed frame time (1/60 s), a pending last dab is fixed.
    void Step();
    // Lines about commands that were skipped and why.
    std::function<void(const std::string&)> OnNote;

    void ApplyBrushPost(const TBrushPost& aBrushPost, bool UpdatePhysics) override;
    void ApplyBrushConfig(const TSpineConfig& aBrushConfig) override;
    void StrokeDown() override;
    void StrokeUp() override;
    bool CanUndoRedoNow() const override;
    void SetBrushSize(int Size) override;
    void SelectColorPreset(int Index) override;
    void SetBrushProfile(int Index) override;
    void SwapLayers(int Index0, int Index1) override;
    void CycleLayers(bool Forward) override;
    void MoveLayer(int SrcIndex, int DstIndex) override;
    void PaperTranslateBegin(bool AllLayers) override;
    void PaperTranslate(float dx, float dy) override;
    void PaperTranslateEnd() override;
    void StraightenBrush() override;
    void AdjustColor(int Type, float Value) override;
    void ClearPaper() override;
    void SetDepositionParam(int Type, float Value) override;
    void SetEraserControl(int Control) override;
    void SetBrushStiffness(float Stiffness) override;
    void CommandBrushMode(int Control, float Value) override;
    void SetLockAreaMode(int Mode) override;
    void LoadColorLoadingNode(int Stop, int R, int G, int B) override;
    void CommandMoist(int Code) override;
    void Redo() override;
    void Undo() override;
    void CommandTilt(float TiltX, float TiltY) override;
    void SetMasterWetness(float Wetness, bool ApplyToEasyLevel) override;
    void SetPaperTextureShift(float dx, float dy) override;

protected:
    void Skipped(char letter, const std::string& why) const;
    // C and T: the session's colour or brush preset set selects Index.
    void SelectProfile(char letter, int Index);

private:
    TPaintingSession& FSession;
};

} // namespace quillora
