#pragma once
// Settling and lifting paint. Wet paint lives in the active layer's flow maps (PaintMap with its
// water and wet mask, and the stroke's SupPaintMap), settled paint in its dry maps (DryPaintMap,
// DryAttribMap, DryMaskMap). TPaintSettler moves wet paint into the settled maps, wholly or by a
// degree; TPaintLifter moves settled paint back into the wet maps, over the whole paper on
// request or little by little under a rewetting brush. Both render through the simulation's
// settle and lift passes (pass table, TSettleLiftInputs).
//
// Shares: a settle of degree d moves p / (1 + p) of the wet pigment, p = SettleLiftProportion(d)
// (half at 0.5), and all of it at degree 1, where the wet maps are then cleared; a lift moves
// min(1, p) of the settled pigment. Settling and lifting by 0.5 are thus inverse on a wash that
// had nothing settled.
//
// GL thread only; every call needs the context current.

#include "engine/sim/ModPaintSim.h"

#include <functional>

namespace quillora {

class TUndoManager;

class TPaintSettler {
public:
    TPaintSettler(TModPaintSim& sim, TUndoManager& undo);

    // Settles degree (0..1) of the active layer's wet paint; with updateSettledPaintOnly only the
    // settled maps are rendered (no wet paint moves, the wet maps stay as they are). A partial
    // settle of wet paint needs the artwork in an RGBA alpha mode: when it is not, the host is
    // asked ("partial paint settling") and a refusal changes nothing, saves no undo step and
    // returns false. Settling all (degree 1) and settling the settled paint alone never ask.
    bool SettlePaint(float degree, bool saveUndo, bool updateSettledPaintOnly);
    float LastUsedSettleDegree() const { return FSettleDegree; }
    float GetSettleProportion() const { return SettleLiftProportion(FSettleDegree); }

    // Regional mode (on at creation) and the main window's one-off override.
    bool AutoRegional = true;
    bool OverrideRegional = false;
    bool EffectiveAutoRegional() const { return AutoRegional && !OverrideRegional; }
    // 0 not regional; 1 regional right after a settle; 2 regional otherwise.
    int GetAutoRegionalModeParam() const;
    bool AutoRegionalInitFlag() const { return FAutoRegionalInitFlag; }
    // The simulation step: the steps after a regional settle see mode 2 again.
    void ResetAutoRegionalInitFlag();
    // How much of its dry-up flag a cell of a regionally settled wash keeps per step while no
    // stroke paints (the settings window's "dry-up flag fall-off").
    float DryUpFlagFallOff = 0.96f;
    // Hands the regional mode and the fall-off to the simulation's water pass; called after every
    // change of either (a settle, the step's reset, the settings).
    void PushRegional();

    // Repair of the dry mask before settling wet paint (when the settings ask for it).
    std::function<void()> OnDryMaskFill;
    // Clears the active layer's wet paint and water (a settle of degree 1).
    std::function<void()> OnClearWetPaint;
    // After every settle while UseGeneratedApart is set: the apart values are regenerated.
    bool UseGeneratedApart = false;
    std::function<void()> OnRegenerateApart;

private:
    TModPaintSim& FSim;
    TUndoManager& FUndo;
    float FSettleDegree = 0.0f;
    bool FAutoRegionalInitFlag = false;
};

class TPaintLifter {
public:
    TPaintLifter(TModPaintSim& sim, TUndoManager& undo, TPaintSettler& settler);

    // Lifts degree of the settled paint back into the wet maps: over the whole paper (global),
    // or where the paper is wet (local, the rewetting brush). With saveUndo the lift is one undo
    // step. A global lift first updates the settled paint alone (FBMaskOutSettledPaint).
    void Rewet(bool isGlobalOp, float degree, bool saveUndo);
    float GetLiftProportion() const { return SettleLiftProportion(FLiftDegree); }
    float LastLiftDegree() const { return FLiftDegree; }
    bool IsGlobalOp() const { return FIsGlobalOp; }

    // Every full-mode simulation step with its step counter: while the brush rewets and the
    // interval is on, a local lift of LiftDegree / 1000 on every multiple of the interval (0
    // included), then OnLayerImageRefresh.
    void ProgressLift(int frameCount);
    // Level 0..4 -> 5, 10, 20, 50, 100 steps; any other level switches interactive lifting off.
    void SetLiftInterval(int intervalLevel);
    int LiftInterval() const { return FLiftInterval; }

    // Settles nothing, updating the settled paint alone; the flag is set meanwhile (and cleared
    // also when the settle throws).
    void FBMaskOutSettledPaint(bool saveUndo);
    bool MaskSettledOnly = false;

    // Degree of the lift command (the paper panel's lift-degree bar over its maximum).
    float LiftDegree = 0.5f;

    std::function<void(TPaintLifter& sender, float degree, bool saveUndo)> OnBeforeLiftPaint;
    std::function<void()> OnAfterLiftPaint;
    // The screen cache redraws the active layer after an interactive lift.
    std::function<void()> OnLayerImageRefresh;

private:
    TModPaintSim& FSim;
    TUndoManager& FUndo;
    TPaintSettler& FSettler;
    float FLiftDegree = 0.0f;
    int FLiftInterval = 0;
    bool FIsGlobalOp = false;
};

} // namespace quillora
