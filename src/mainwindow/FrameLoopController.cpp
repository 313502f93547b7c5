/*
 * Paces the painting's frames with a single-shot timer. ArmFrameTimer sets the timer for what is
 * left of the clock's minimum step; the timeout ticks the cadencer, which runs Progress, and a
 * repaint is asked for. No frame follows by itself: the timer has to be armed again after each
 * one, so the loop stops when a pause, a rest or manual mode turns ArmFrameTimer away. Rest and
 * pause are separate states: a pause switches the clock off, while a rest sets it to manual mode,
 * and ending one does not end the other.
 */
#include "mainwindow/FrameLoopController.h"

#include "engine/session/PaintingSession.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "foundation/Console.h"
#include "foundation/Formatting.h"
#include "foundation/Language.h"
#include "foundation/ui/MessageForm.h"
#include "gl/GLCadencer.h"

#include <algorithm>
#include <cmath>

namespace quillora {

TFrameLoopController::TFrameLoopController(TFrameLoopHost& host)
    : FHost(host), FCadencer(std::make_unique<TGLCadencer>())
{
    // The clock stays off until the window shows; frames are driven by the single-shot timer.
    FCadencer->SetEnabled(false);
    FCadencer->SetMinDeltaTimeSec(MinDeltaTime(FFPSLimit, false));
    // A tick of the clock reaches the frame's work through this callback, so Progress runs inside
    // Tick. AdvanceSimAndVisual calls Progress directly and so skips the timing.
    FCadencer->OnProgress = [this](double, double) { Progress(); };
    FFrameTimer.setSingleShot(true);
    FFrameTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FFrameTimer, &QTimer::timeout, &FFrameTimer, [this] { FrameTimerTimeout(); });
    FRateTimer.setInterval(1000);
    QObject::connect(&FRateTimer, &QTimer::timeout, &FRateTimer, [this] { MeasureFrameRate(); });
    FSinceInput.start();
    FFPSClock.start();
}

TFrameLoopController::~TFrameLoopController() = default;

void TFrameLoopController::StartClocks()
{
    EnableClock();
    FRateTimer.start();
}

void TFrameLoopController::EnableClock() { FCadencer->SetEnabled(!SystemPaused()); }

bool TFrameLoopController::ClockEnabled() const { return FCadencer->Enabled(); }

void TFrameLoopController::Shutdown()
{
    // The pause comes first: from here on EnableClock and ApplyPause find the system paused and
    // cannot start the clock again.
    FPause.SetShutdown();
    FRateTimer.stop();
    FFrameTimer.stop();
    FCadencer->SetEnabled(false);
}

// ---------------------------------------------------------------- frames

void TFrameLoopController::ArmFrameTimer()
{
    if (!FRunning || SystemPaused() || FIdling || !FCadencer->Enabled()) return;
    // A timer already running keeps its due time, so several repaints within one frame do not push
    // the next frame back.
    if (FFrameTimer.isActive() || FCadencer->Mode() == TGLCadencerMode::cmManual) return;
    const double now = FCadencer->Clock ? FCadencer->Clock() : 0.0;
    // With the default limit of 200 the step is 0.005 s: if the clock stands at 10.000 and now is
    // 10.0015, 3.5 ms are left and the timer gets 4. Rounding up avoids firing before the step is
    // over; a late frame gives a negative rest and starts at 0 ms.
    const double left = FCadencer->CurrentTimeSec() + CadencerMinDeltaTime() - now;
    FFrameTimer.start(std::max(0, int(std::ceil(left * 1000.0))));
}

void TFrameLoopController::FrameTimerTimeout()
{
    // Checked again because a pause or a rest may have begun between arming and firing.
    if (!FRunning || SystemPaused() || FIdling) return;
    FHost.MakeCanvasCurrent();
    const bool ran = FCadencer->Tick();
    // A tick that ran, or one that sent the loop to rest, is repainted. Otherwise no frame was
    // due, so the timer is set for the remaining time without a repaint.
    if (ran || FIdling) FHost.RepaintCanvas();
    else ArmFrameTimer();
}

void TFrameLoopController::AdvanceSimAndVisual()
{
    if (!FHost.Session()) return;
    // Under a pause the clock stays off, yet the single frame below still runs.
    if (!FCadencer->Enabled() && !SystemPaused()) FCadencer->SetEnabled(true);
    FHost.MakeCanvasCurrent();
    Progress();
    FHost.RepaintCanvas();
}

void TFrameLoopController::Progress()
{
    TPaintingSession* session = FHost.Session();
    if (!session || FCadencerPaused) return;
    try {
        FHost.FrameInput();
        for (const auto& step : FrameSteps) step();
        // Asked after the input and the frame steps, so what they start in this frame can still
        // keep the loop awake. A frame that goes to rest makes no simulation step and is not
        // counted.
        if (CanGoIdle()) {
            GoIdle();
            return;
        }
        // While the undo manager is busy the painting stands still, but the frame counts as run.
        if (!session->Undo().IsBusy()) FHost.StepPainting();
        ++FCadencerCount;
    } catch (const std::exception& e) {
        FrameFailed(e.what());
    }
}

void TFrameLoopController::FrameFailed(const std::string& message)
{
    const std::string text = "CadencerProgress: " + message;
    FFrameErrors.push_back(text);
    ConsoleSayAndStderr(text);
    FHost.RecoverFromBrushDown();
    // One box per message; frames wait while it shows and run again once it is answered.
    if (!FShownFrameErrors.insert(text).second) return;
    // The pause starts at once, but the box waits for the event loop: its own nested loop must not
    // open inside the frame that failed.
    FHost.SetPauseForDialogInteraction(true);
    QTimer::singleShot(0, &FFrameTimer, [this, text] {
        ++FFrameErrorBoxes;
        ShowErrorDialog(Translate("Error Notice").c_str(), QString::fromStdString(text), false);
        FHost.SetPauseForDialogInteraction(false);
    });
}

// ---------------------------------------------------------------- rest

bool TFrameLoopController::PaperDry()
{
    // Reading the water back stalls the pipeline: look every few frames only.
    if (FPaperDry) return true;
    // With a period of 15, fourteen calls answer false and the fifteenth reads the water. Once
    // dry, the answer holds until ResetIdle drops it.
    if (++FFramesSinceDryCheck < DryCheckPeriod) return false;
    FFramesSinceDryCheck = 0;
    FPaperDry = FHost.Session()->TotalWater() <= TPaintingSession::DryWaterLimit;
    return FPaperDry;
}

bool TFrameLoopController::CanGoIdle()
{
    TPaintingSession* session = FHost.Session();
    if (!session || FHost.InputHoldsFrames()) return false;
    if (!session->Support().AutoSettler().CanGoIdle()) return false;  // the settle countdown counts steps
    if (session->Support().SFXMan.FrameInRange()) return false;  // an effect run counts frames
    if (FSinceInput.elapsed() < NoInputIdleMs) return false;
    if (!session->Engine().UserOptionPowerSavingMode()) return false;
    // Asked last because it has a side effect: it counts its calls and reads the water. The count
    // thus advances only in frames where everything else already allows the rest.
    return PaperDry();
}

void TFrameLoopController::GoIdle()
{
    // Set before the display update and the hooks, so that they find the loop at rest.
    FIdling = true;
    FCadencer->SetMode(TGLCadencerMode::cmManual);
    FFrameTimer.stop();
    FHost.UpdateFPSOrZoomDisplay();
    for (const auto& hook : RestHooks) hook(true);
}

void TFrameLoopController::ResetIdle()
{
    FSinceInput.restart();
    // Input may wet the paper again, so the dry answer and its frame count start over.
    FPaperDry = false;
    FFramesSinceDryCheck = 0;
    if (FIdling) WakeUp();
    for (const auto& hook : RestHooks) hook(false);
}

TGLCadencerMode TFrameLoopController::ClockMode() const { return FCadencer->Mode(); }

void TFrameLoopController::SetClockMode(TGLCadencerMode mode)
{
    const TGLCadencerMode was = FCadencer->Mode();
    if (FIdling || mode == was) return;
    FCadencer->SetMode(mode);
    // The two running modes tick alike: only leaving the manual mode starts the frames again.
    if (mode == TGLCadencerMode::cmManual) FFrameTimer.stop();
    else if (was == TGLCadencerMode::cmManual) ArmFrameTimer();
}

void TFrameLoopController::WakeUp()
{
    // The flag and the manual mode must both be gone before ArmFrameTimer below, which returns
    // early on either.
    FIdling = false;
    FCadencer->SetMode(TGLCadencerMode::cmApplicationIdle);
    if (!SystemPaused()) FCadencer->SetEnabled(true);  // restarts the clock's count
    // The rate measurement starts afresh, so that the time spent at rest does not lower the first
    // rate after it.
    FFPSClock.restart();
    FFramesAtMeasure = FPaintedFrames;
    ArmFrameTimer();
    FHost.FramesWokeUp();
    FHost.RepaintCanvas();
}

void TFrameLoopController::SetIdling(bool value)
{
    if (value == FIdling) return;
    if (value) {
        if (auto* c = Console()) c->Display("AvgFPSIdle " + FormatFixed(FAverageFPS.Idle.Value(), 0));
        // Goes to rest without asking CanGoIdle.
        GoIdle();
    } else {
        WakeUp();
    }
}

// ---------------------------------------------------------------- pauses

bool TFrameLoopController::SystemPaused() const { return FPause.Paused() || FHost.FatalError(); }

void TFrameLoopController::ApplyPause()
{
    const bool run = FRunning && !SystemPaused();
    // Set only on a change, because enabling the clock restarts its count.
    if (run != FCadencer->Enabled()) FCadencer->SetEnabled(run);
    if (run) {
        if (!FIdling) ArmFrameTimer();
    } else {
        FFrameTimer.stop();
    }
}

void TFrameLoopController::SetFPSLimit(double limit)
{
    FFPSLimit = limit;
    // Both setters work the step out from the limit and the pause together, so their order does
    // not matter: a limit of 60 set during a user pause leaves 0.033 s, and 1/60 s applies once
    // the pause ends.
    FCadencer->SetMinDeltaTimeSec(MinDeltaTime(FFPSLimit, FPausedByUser));
}

void TFrameLoopController::SetSimulationPausedByUser(bool paused)
{
    FPausedByUser = paused;
    FCadencer->SetMinDeltaTimeSec(MinDeltaTime(FFPSLimit, FPausedByUser));
}

double TFrameLoopController::CadencerMinDeltaTime() const { return FCadencer->MinDeltaTimeSec(); }

// ---------------------------------------------------------------- frame rate

void TFrameLoopController::MeasureFrameRate()
{
    if (!FRunning || FPause.ShuttingDown()) return;
    FHost.StatusTick();
    if (FPause.DialogPaused()) return;
    // The rate is taken at every second tick, over about two seconds: 120 painted frames in 2.0 s
    // give 60.
    if (++FRateTicks % 2 != 0) return;
    const double seconds = FFPSClock.restart() / 1000.0;
    // At rest the last running rate is kept, while the frame base below still moves on.
    if (!FIdling) FNonIdleFPS = float(FramesPerSecond(FPaintedFrames - FFramesAtMeasure, seconds));
    FFramesAtMeasure = FPaintedFrames;
    FHost.ReportMemoryUse();
    FHost.UpdateFPSOrZoomDisplay();
}

void TFrameLoopController::SampleShownFrameRate(bool stroking, bool powerSaving)
{
    // With power saving on, samples stop 1000 ms after the last input, when the loop may begin to
    // rest; without it they go on.
    if (!FIdling && (!powerSaving || FSinceInput.elapsed() < NoInputIdleMs))
        FAverageFPS.UpdateNewValue(FNonIdleFPS, stroking);
}

} // namespace quillora
