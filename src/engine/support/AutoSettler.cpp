/*
 * Counts simulation steps down to an automatic settle of the wet paint. Two counters are nested:
 * the timer fires after FTimerStepCount ticks, each firing adds one unit of progress, and full
 * progress calls SettlePaint, after which another pass may start. UpdateBrushStatus sets both
 * lengths, so an undisturbed countdown of N > 0 takes N x N steps, 361 for N = 19.
 */
#include "engine/support/AutoSettler.h"

#include <algorithm>
#include <cmath>

namespace quillora {

void TMyTimer::Tick()
{
    if (!FEnabled) return;
    if (++FCounter < FMaxCount) return;
    // Reset before the callback, since OnTimer may stop this timer or start it again.
    FCounter = 0;
    if (OnTimer) OnTimer();
}

int TAutoSettler::CountdownSteps(float wetness, float speedAdjustment, bool fastMode)
{
    // NaN would pass through std::clamp unchanged, so it is replaced first.
    if (!std::isfinite(wetness)) wetness = 0.0f;
    if (!std::isfinite(speedAdjustment)) speedAdjustment = 0.0f;
    speedAdjustment = std::clamp(speedAdjustment, -1.0f, 1.0f);
    wetness = std::min(wetness, 1.0f);
    int steps = 0;
    if (wetness > DryWetness) {
        // Wetness 0.575 gives 0.5 * 32 + 3 = 19 steps without adjustment; adjustment 1 doubles
        // that to 38 and -1 makes it 0.
        const float base = float((wetness - DryWetness) * 32.0f + 3.0f);
        steps = int(std::lround(base * (speedAdjustment + 1.0f)));
    }
    return steps + (fastMode ? 2 : 0);
}

TAutoSettler::TAutoSettler()
{
    FTimer.OnTimer = [this] { CountdownStep(); };
}

void TAutoSettler::SetAutoSettleEnabled(bool on)
{
    FAutoSettleEnabled = on;
    UpdateBrushStatus(FBrushWetness);
    ReStartTimer(false);
}

void TAutoSettler::SetSpeedAdjustment(float s)
{
    FSpeedAdjustment = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    UpdateBrushStatus(FBrushWetness);
}

void TAutoSettler::SetInFastMode(bool on)
{
    FInFastMode = on;
    UpdateBrushStatus(FBrushWetness);
}

void TAutoSettler::SetSettleDegree(float degree)
{
    FSettleDegree = std::isfinite(degree) ? std::clamp(degree, 0.0f, 1.0f) : 1.0f;
}

void TAutoSettler::UpdateBrushStatus(float wetness)
{
    FBrushWetness = std::isfinite(wetness) ? wetness : 0.0f;
    FTimerStepCount = CountdownSteps(FBrushWetness, FSpeedAdjustment, FInFastMode);
    FTimer.SetMaxCount(FTimerStepCount);
    // A shorter countdown must not leave the progress beyond its new maximum.
    FProgress = std::min(FProgress, ProgressMax());
    Changed();
}

void TAutoSettler::SetBrushIsUp(bool up)
{
    if (up == FBrushIsUp) return;
    FBrushIsUp = up;
    if (!FAutoSettleEnabled) return;
    if (up) {
        ResetPassCount();
        ReStartTimer(false);
    } else {
        FTimer.StopTimer();
        FProgress = 0;
        Changed();
    }
}

void TAutoSettler::Tick()
{
    if (!FTimer.IsCounting()) return;
    FTimer.Tick();
}

void TAutoSettler::ReStartTimer(bool stopForNow)
{
    // With the brush marked down, the next SetBrushIsUp(true) counts as a change and can start a
    // countdown.
    if (stopForNow) FBrushIsUp = false;
    FTimer.StopTimer();
    if (FAutoSettleEnabled && FBrushIsUp) FTimer.SetEnabled(true);
    FProgress = 0;
    Changed();
}

void TAutoSettler::CancelLastStrokeRegistration()
{
    if (!FAutoSettleEnabled) return;
    FTimer.StopTimer();
    FProgress = 0;
    Changed();
}

bool TAutoSettler::ShouldRepeat() const
{
    if (FTimerStepCount <= 3 || FPassCount >= DryUpPassCount) return false;
    return FLastUsedDegree != 1.0f && Continuous;
}

void TAutoSettler::SettlePaint(bool forceSaveUndo, bool skipSaveUndo)
{
    const bool saveUndo = forceSaveUndo || (SaveUndoBeforeSettle && FPassCount == 0 && !skipSaveUndo);
    // Kept for ShouldRepeat: after a settle at degree 1 there is nothing to repeat.
    FLastUsedDegree = FSettleDegree;
    if (OnSettle) OnSettle(saveUndo, FSettleDegree);
    FTimer.StopTimer();
    FProgress = 0;
    Changed();
}

void TAutoSettler::CountdownStep()
{
    ++FProgress;
    Changed();
    if (FProgress < ProgressMax()) return;
    SettlePaint(false, DryEnoughToSettleImmediately());
    if (ShouldRepeat()) {
        ReStartTimer(false);
        // Raised only after the settle, so the first pass still sees 0 and may save an undo step.
        ++FPassCount;
    }
}

} // namespace quillora
