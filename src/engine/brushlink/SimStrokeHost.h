#pragma once
// The brush head's view of the simulation at stroke begin and end (IBrushStrokeHost), answered
// by the simulation's support objects: the stroke's undo step, the dry mask, the paper.

#include "brush/BrushStrokeHost.h"

namespace quillora {

class TSimSupport;

class TSimStrokeHost : public IBrushStrokeHost {
public:
    explicit TSimStrokeHost(TSimSupport& support) : FSupport(support) {}

    bool FlagSaveUndoOnStrokeUp() const override;
    // A new undo step of the stroke's action, saved in two phases (the rectangle at stroke end).
    void SaveToUndo(TBrushUndoAction action, bool wholeDryMask) override;
    void SaveToUndoPart2(const TTexelRect& rect) override;
    TDim2D DryMaskDim() const override;
    void CopyDryMaskPingToPong(const TTexelRect& rect) override;
    void ClearSurfaceWetness() override;

private:
    TSimSupport& FSupport;
};

} // namespace quillora
