/*
 * Moves paint between the wet and the settled maps by setting the shared SettleLift inputs and
 * then running the simulation's passes, which read them. The settler stores the degree, saves the
 * undo step, renders the settled maps and only then reduces or clears the wet ones. The lifter
 * runs the opposite way, and before a global lift it calls the settler for an update of the
 * settled maps alone. Each settle also updates the regional mode that the water pass sees.
 */
#include "engine/support/PaintSettler.h"

#include "engine/undo/UndoManager.h"
#include "foundation/StopWatch.h"
#include "params/EngineHost.h"
#include "params/SimulationSettings.h"

#include <array>
#include <string>

namespace quillora {

using enum TSettingId;

namespace {

// A step of the whole paper with both dry maps kept whole, saved as a new action in one go.
void SaveWholeStep(TUndoManager& undo, TUndoAction action, float degree)
{
    TUndoOperation op = NewUndoOperation(action, WholeTextureRect, true, TQuarter::qtUndefined, 0);
    op.FloatParam = degree;
    undo.SaveToUndo(true, op, true);
}

} // namespace

// ---- settler ----

TPaintSettler::TPaintSettler(TModPaintSim& sim, TUndoManager& undo) : FSim(sim), FUndo(undo) {}

int TPaintSettler::GetAutoRegionalModeParam() const
{
    if (!EffectiveAutoRegional()) return 0;
    return FAutoRegionalInitFlag ? 1 : 2;
}

void TPaintSettler::ResetAutoRegionalInitFlag()
{
    // While the override is on the flag is left as it was, so a settle's mode 1 can still show
    // once the override ends.
    if (EffectiveAutoRegional()) FAutoRegionalInitFlag = false;
    PushRegional();
}

void TPaintSettler::PushRegional()
{
    FSim.Env.AutoRegionalModeParam = float(GetAutoRegionalModeParam());
    FSim.Env.DryUpFallOff = DryUpFlagFallOff;
}

bool TPaintSettler::SettlePaint(float degree, bool saveUndo, bool updateSettledPaintOnly)
{
    // Must be stored before GetSettleProportion is called below, since that works from this field
    // and not from the argument.
    FSettleDegree = degree;
    // Only a settle that leaves part of the wet paint behind needs the RGBA modes; one that
    // moves no wet paint at all has nothing to ask about.
    const bool partial = degree < 1.0f && !updateSettledPaintOnly;
    if (partial && FSim.Env.ArtworkAlphaMode == 0 &&
        !FSim.Engine().Host().AskSwitchToRGBAMode("partial paint settling"))
        return false;
    // Saved before the dry mask is filled, so that undoing the settle also takes back the fill.
    if (saveUndo) SaveWholeStep(FUndo, TUndoAction::uaSettle, degree);
    if (!updateSettledPaintOnly && FSim.Settings().Checked(sCheckBox_onSettling_DryMaskFill) && OnDryMaskFill)
        OnDryMaskFill();

    FSim.SettleLift.SettleDegree = degree;
    FSim.SettleLift.SettleProportion = GetSettleProportion();
    FSim.SettleLift.Regional = EffectiveAutoRegional();
    FSim.SettleLift.SettledOnly = updateSettledPaintOnly;
    FSim.RenderPass(TSimPass::spSettleToDM);
    if (!updateSettledPaintOnly) {
        // The wet paint may be cleared only after spSettleToDM has carried it into the settled
        // maps. Below degree 1 nothing is cleared; spSettleFr renders what stays wet.
        if (degree >= 1.0f) {
            FSim.RunSettleDryMaskStep();
            if (OnClearWetPaint) OnClearWetPaint();
            FSim.TextureOp().ClearTexture(FSim.SupPaintMap());
        } else {
            if (EffectiveAutoRegional()) FSim.RunSettleDryMaskStep();
            FSim.RenderPass(TSimPass::spSettleFr);
        }
    }
    FSim.SettleLift.SettledOnly = false;
    // Set before PushRegional so that the water pass gets mode 1. This also happens when only the
    // settled paint was updated, as in a global lift.
    if (EffectiveAutoRegional()) FAutoRegionalInitFlag = true;
    PushRegional();
    if (UseGeneratedApart && OnRegenerateApart) OnRegenerateApart();
    return true;
}

// ---- lifter ----

TPaintLifter::TPaintLifter(TModPaintSim& sim, TUndoManager& undo, TPaintSettler& settler)
    : LiftDegree(quillora::LiftDegree(sim.Settings())), FSim(sim), FUndo(undo), FSettler(settler)
{
}

void TPaintLifter::Rewet(bool isGlobalOp, float degree, bool saveUndo)
{
    if (OnBeforeLiftPaint) OnBeforeLiftPaint(*this, degree, saveUndo);
    FIsGlobalOp = isGlobalOp;
    FLiftDegree = degree;
    TStopWatch watch(true);
    if (saveUndo) SaveWholeStep(FUndo, isGlobalOp ? TUndoAction::uaLiftGlobal : TUndoAction::uaLift, degree);
    // Passes false because Rewet has already saved its own step; a second one would make the user
    // undo a single lift twice.
    if (isGlobalOp) FBMaskOutSettledPaint(false);
    FSim.SettleLift.LiftProportion = GetLiftProportion();
    FSim.SettleLift.GlobalLift = isGlobalOp;
    FSim.RenderPass(TSimPass::spLiftTo);
    FSim.RenderPass(TSimPass::spLiftFrDM);
    if (FSim.OnConsole) {
        FSim.OnConsole("Rewet (SaveUndo " + std::to_string(saveUndo ? 1 : 0) + ") " +
                       std::to_string(watch.ElapsedMilliseconds()) + " ms");
    }
    if (OnAfterLiftPaint) OnAfterLiftPaint();
}

void TPaintLifter::ProgressLift(int frameCount)
{
    // The interval is tested before the modulo, as 0 means off and would divide by zero. With
    // interval 10 and LiftDegree 0.5, frames 0, 10 and 20 each lift by 0.0005, without undo steps.
    if (FSim.Brush.Rewetting <= 0.0f || FLiftInterval <= 0 || frameCount % FLiftInterval != 0) return;
    Rewet(false, LiftDegree / 1000.0f, false);
    if (OnLayerImageRefresh) OnLayerImageRefresh();
}

void TPaintLifter::SetLiftInterval(int intervalLevel)
{
    static constexpr std::array<int, 5> Steps{5, 10, 20, 50, 100};
    FLiftInterval = intervalLevel >= 0 && intervalLevel < int(Steps.size()) ? Steps[std::size_t(intervalLevel)] : 0;
}

void TPaintLifter::FBMaskOutSettledPaint(bool saveUndo)
{
    // The destructor clears the flag on a normal return and on a throw alike.
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{MaskSettledOnly};
    MaskSettledOnly = true;
    FSettler.SettlePaint(0.0f, saveUndo, true);
}

} // namespace quillora
