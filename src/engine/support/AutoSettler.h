#pragma once
// Settling paint automatically after each stroke. The countdown is counted in simulation steps,
// not in wall-clock time, so it pauses whenever the simulation does not step.
//
// TMyTimer is a step counter: while enabled each Tick counts one step, and at MaxCount (or more)
// it starts again from 0 and fires OnTimer; MaxCount 0 fires on every step.
//
// TAutoSettler holds the whole countdown: its length from the brush's wetness and the speed
// adjustment, the progress (a value out of a maximum, each progress unit one full count of the
// timer), the passes that repeat a partial settle, and whether the frame loop may go idle.
// It settles through OnSettle, which the owner binds to the settling command (the window's, with
// its hints and view refresh; or the painting's own settler headless).

#include <functional>

namespace quillora {

class TMyTimer {
public:
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool on) { FEnabled = on; }
    int MaxCount() const { return FMaxCount; }
    void SetMaxCount(int count) { FMaxCount = count < 0 ? 0 : count; }
    int Counter() const { return FCounter; }
    bool IsCounting() const { return FEnabled; }
    // One step while enabled.
    void Tick();
    void ReStartTimer() { FCounter = 0; }
    void StopTimer()
    {
        FCounter = 0;
        FEnabled = false;
    }
    std::function<void()> OnTimer;

private:
    int FCounter = 0;
    bool FEnabled = false;
    int FMaxCount = 0;
};

class TAutoSettler {
public:
    // Wetness at or below which a brush lays no water worth waiting for.
    static constexpr float DryWetness = 0.075f;
    // Timer counts of one countdown for a brush wetness and a speed adjustment (-1..1), plus 2 in
    // fast mode; 0 for a dry brush. Not finite inputs count as a dry brush and no adjustment.
    static int CountdownSteps(float wetness, float speedAdjustment, bool fastMode = false);

    TAutoSettler();

    // ---- the painter's switches
    bool AutoSettleEnabled() const { return FAutoSettleEnabled; }
    // Off stops the countdown; on starts it when the brush is up.
    void SetAutoSettleEnabled(bool on);
    // -1..1 (the speed track bar's position / 8); the countdown length follows.
    float SpeedAdjustment() const { return FSpeedAdjustment; }
    void SetSpeedAdjustment(float s);
    bool InFastMode() const { return FInFastMode; }
    void SetInFastMode(bool on);
    // Degree a settle uses, 0..1 (1 settles all the wet paint).
    float SettleDegree() const { return FSettleDegree; }
    void SetSettleDegree(float degree);
    // An undo step before an automatic settle (unless the brush was dry).
    bool SaveUndoBeforeSettle = true;
    // A partial settle repeats while the countdown is long enough, up to this many passes.
    bool Continuous = true;
    int DryUpPassCount = 3;

    // ---- the brush
    // The countdown's length follows the brush's wetness (at stroke start and when it changes).
    void UpdateBrushStatus(float wetness);
    float BrushWetness() const { return FBrushWetness; }
    bool BrushIsUp() const { return FBrushIsUp; }
    // Down stops the countdown; up (a stroke ended) starts it while automatic settling is on.
    void SetBrushIsUp(bool up);

    // ---- the countdown
    // One simulation step.
    void Tick();
    // The countdown stopped; started again only when automatic and the brush is up. With
    // stopForNow the brush counts as down first (a lift, an undo or a redo).
    void ReStartTimer(bool stopForNow);
    // The stroke just made was taken back (a view gesture): no countdown for it.
    void CancelLastStrokeRegistration();
    bool IsCounting() const { return FTimer.IsCounting(); }
    // The frame loop may go idle only while nothing counts.
    bool CanGoIdle() const { return !FTimer.IsCounting(); }
    int TimerStepCount() const { return FTimerStepCount; }
    int Progress() const { return FProgress; }
    int ProgressMax() const { return FTimerStepCount < 1 ? 1 : FTimerStepCount; }
    int PassCount() const { return FPassCount; }
    void ResetPassCount() { FPassCount = 0; }
    bool ShouldRepeat() const;
    bool DryEnoughToSettleImmediately() const { return !(FBrushWetness > DryWetness); }
    const TMyTimer& Timer() const { return FTimer; }

    // Settles the paint at a degree, with an undo step first when asked. Bound by the owner.
    std::function<void(bool saveUndo, float degree)> OnSettle;
    // Settles as a button does: an undo step when forced, or before the first automatic pass.
    void SettlePaint(bool forceSaveUndo, bool skipSaveUndo);
    // The countdown's display changed (progress, counting state).
    std::function<void()> OnChange;

private:
    void CountdownStep();
    void Changed()
    {
        if (OnChange) OnChange();
    }

    TMyTimer FTimer;
    bool FAutoSettleEnabled = false;
    bool FBrushIsUp = true;
    bool FInFastMode = false;
    float FSpeedAdjustment = 0.0f;
    float FSettleDegree = 1.0f;
    float FBrushWetness = 0.0f;
    float FLastUsedDegree = 1.0f;
    int FTimerStepCount = 0;
    int FProgress = 0;
    int FPassCount = 0;
};

} // namespace quillora
