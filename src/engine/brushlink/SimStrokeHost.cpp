#include "engine/brushlink/SimStrokeHost.h"

#include "engine/support/SimSupport.h"

namespace quillora {

namespace {

TMyRect ToMyRect(const TTexelRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

TUndoAction ToUndoAction(TBrushUndoAction a)
{
    switch (a) {
    case TBrushUndoAction::uaActiveLayer: return TUndoAction::uaActiveLayer;
    case TBrushUndoAction::uaLift: return TUndoAction::uaLift;
    case TBrushUndoAction::uaSettle: return TUndoAction::uaSettle;
    case TBrushUndoAction::uaActiveLayerSanSP: break;
    }
    return TUndoAction::uaActiveLayerSanSP;
}

} // namespace

bool TSimStrokeHost::FlagSaveUndoOnStrokeUp() const
{
    return FSupport.UndoManager().FlagSaveUndoOnStrokeUp();
}

void TSimStrokeHost::SaveToUndo(TBrushUndoAction action, bool wholeDryMask)
{
    // A dry brush lays its pigment straight into the settled paint, which the undo step of a
    // plain stroke leaves out: its step keeps the settled paint too, or undo would leave the
    // dry-brush marks behind.
    TModPaintSim& sim = FSupport.Sim();
    if (action == TBrushUndoAction::uaActiveLayerSanSP && sim.BrushIsDry()) action = TBrushUndoAction::uaActiveLayer;
    sim.StrokeUndoKeepsSettledPaint = action != TBrushUndoAction::uaActiveLayerSanSP;
    FSupport.SaveStrokeUndo(ToUndoAction(action), wholeDryMask);
}

void TSimStrokeHost::SaveToUndoPart2(const TTexelRect& rect) { FSupport.SaveStrokeUndoPart2(ToMyRect(rect)); }

TDim2D TSimStrokeHost::DryMaskDim() const { return FSupport.Sim().GridDim(TSimGrid::sgDryMask); }

void TSimStrokeHost::CopyDryMaskPingToPong(const TTexelRect& rect) { FSupport.CopyDryMaskPingToPong(ToMyRect(rect)); }

void TSimStrokeHost::ClearSurfaceWetness() { FSupport.ClearSurfaceWetness(); }

} // namespace quillora
