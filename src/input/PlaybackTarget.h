#pragma once
// What a played recording does to the painting, as calls on the program that paints: the brush
// head, the simulation and the panels implement this, in the window and headless alike. Each
// call is the same operation the user's pen, panel or command would have caused.

#include "input/StrokeFrame.h"

namespace quillora {

class IPlaybackTarget {
public:
    virtual ~IPlaybackTarget() = default;

    // Puts the brush at the recorded position, orientation and pressure; the brush physics
    // follow only when updatePhysics is true (playing, or moving to a frame after a cut).
    virtual void ApplyBrushPost(const TBrushPost& brushPost, bool updatePhysics) = 0;
    // The spine of the first tuft's skeleton takes the recorded configuration.
    virtual void ApplyBrushConfig(const TSpineConfig& brushConfig) = 0;
    // A stroke starts as a pointer down would start it (the simulation's stroke down).
    virtual void StrokeDown() = 0;
    // The stroke ends as a pointer up would end it.
    virtual void StrokeUp() = 0;
    // No stroke running and neither undo, the paper nor the file manager busy: clear, undo and
    // redo are skipped otherwise.
    virtual bool CanUndoRedoNow() const = 0;

    virtual void SetBrushSize(int size) = 0;                      // B
    virtual void SelectColorPreset(int index) = 0;                // C
    virtual void SetBrushProfile(int index) = 0;                  // T
    virtual void SwapLayers(int index0, int index1) = 0;          // L, kind lkSwap
    virtual void CycleLayers(bool forward) = 0;                   // L, kind lkCycle
    virtual void MoveLayer(int srcIndex, int dstIndex) = 0;       // L, kind lkMove
    virtual void PaperTranslateBegin(bool allLayers) = 0;         // p / P (100, 0)
    virtual void PaperTranslate(float dx, float dy) = 0;          // p: scene delta of the pan
    virtual void PaperTranslateEnd() = 0;                         // p / P (0, 100)
    virtual void StraightenBrush() = 0;                           // S
    virtual void AdjustColor(int type, float value) = 0;          // a: 0 lightness, 1 saturation, 2 hue, 3 shift
    virtual void ClearPaper() = 0;                                // c, only when CanUndoRedoNow
    virtual void SetDepositionParam(int type, float value) = 0;   // d
    virtual void SetEraserControl(int control) = 0;               // e: 0 off, 1 erase, 2 rub
    virtual void SetBrushStiffness(float stiffness) = 0;          // f
    virtual void CommandBrushMode(int control, float value) = 0;  // h
    virtual void SetLockAreaMode(int mode) = 0;                   // k
    virtual void LoadColorLoadingNode(int stop, int r, int g, int b) = 0;  // l
    virtual void CommandMoist(int code) = 0;                      // m: -2, -1, 1, 2
    virtual void Redo() = 0;                                      // r, only when CanUndoRedoNow
    virtual void Undo() = 0;                                      // u, only when CanUndoRedoNow
    virtual void CommandTilt(float tiltX, float tiltY) = 0;       // t
    // w: the brush loading's master wetness (clamped by the brush to 0.01..1); while playing
    // the easy wetness level follows it too.
    virtual void SetMasterWetness(float wetness, bool applyToEasyLevel) = 0;
    virtual void SetPaperTextureShift(float dx, float dy) = 0;    // x
};

} // namespace quillora
