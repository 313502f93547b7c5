/*
 * Turns drying, wetting and re-wetting commands into a state and a step countdown that the
 * simulation reads from its TSimEnvironment. Commands publish their change at once, and
 * OnStepFinished then advances the countdown and the drying time. While a recording plays, the
 * steps run inside the command itself.
 */
#include "engine/support/PaperDryer.h"

namespace quillora {

void TPaperDryer::SetDryingState(TDryingState s)
{
    if (s == FDryingState) return;
    FDryingState = s;
    FDryingElapsedSec = 0.0;
    Publish();
    if (OnDryingFlash) OnDryingFlash(DryingInProgress());
}

void TPaperDryer::Record(double value) const
{
    if (OnRecordCommand && IsRecording && IsRecording()) OnRecordCommand('m', value);
}

void TPaperDryer::StartDrying(TDryingState s, const char* name, double command)
{
    if (OnConsole) OnConsole(name);
    SetDryingState(s);
    // SetDryingState returns early when the state is unchanged, so this reset restarts a run
    // already under way: a repeat at 0.7 s gets the full second again.
    FDryingElapsedSec = 0.0;
    Record(command);
    if (!Playing()) return;
    // A recording replays at its own pace: the run's steps happen now.
    struct TEnd {
        TPaperDryer& D;
        // OnStepFinished ends no run during playback, so this destructor does, even if a step
        // throws.
        ~TEnd() { D.SetDryingState(TDryingState::dsNone); }
    } end{*this};
    for (int i = 0; i < PlaybackDryingSteps; ++i)
        if (OnProgressStep) OnProgressStep(false);
}

void TPaperDryer::DryGradually()
{
    if (OnMarkPressed) OnMarkPressed();
    StartDrying(TDryingState::dsDryGradually, "DryGradually", -1.0);
}

void TPaperDryer::DryCompletely() { StartDrying(TDryingState::dsDryCompletely, "DryCompletely", -2.0); }

void TPaperDryer::WetWholePaper()
{
    if (OnConsole) OnConsole("WetWholePaper");
    SetDryingState(TDryingState::dsWetWholePaper);
    struct TEnd {
        TPaperDryer& D;
        ~TEnd() { D.SetDryingState(TDryingState::dsNone); }
    } end{*this};
    if (OnProgressStep) OnProgressStep(true);
    // Not reached if the step throws, so a failed wetting is not recorded.
    Record(2.0);
}

void TPaperDryer::RewetPaintedArea(float amount)
{
    // A call during a re-wet replaces its amount and restarts the count at 10; nothing adds up.
    FMoistureDelta = amount;
    FSetMoistureFrameCount = RewetStepCount;
    Publish();
    Record(1.0);
    if (!Playing()) return;
    // Guarded by the step count: a tick that runs no step cannot end the loop otherwise.
    for (int i = 0; i < 4 * RewetStepCount && FSetMoistureFrameCount > 0; ++i)
        if (OnProgressStep) OnProgressStep(false);
}

void TPaperDryer::SaveDryUndo()
{
    if (UndoManager)
        UndoManager->SaveToUndo(true, NewUndoOperation(TUndoAction::uaActiveLayerSanSP, WholeTextureRect, false,
                                                       TQuarter::qtUndefined, 0),
                                true);
}

void TPaperDryer::UserClickDryButton()
{
    SaveDryUndo();
    // Asked before DryGradually marks this press, which could otherwise count as its own
    // predecessor.
    if (WithinDoublePress && WithinDoublePress())
        DryCompletely();
    else
        DryGradually();
}

void TPaperDryer::UserDryCompletely()
{
    SaveDryUndo();
    DryCompletely();
}

void TPaperDryer::OnStepFinished(double deltaTimeSec)
{
    if (FSetMoistureFrameCount > 0) {
        --FSetMoistureFrameCount;
        // Published on each decrement, so going from 1 to 0 also clears the delta in the
        // environment.
        Publish();
    }
    if (FDryingState == TDryingState::dsDryGradually || FDryingState == TDryingState::dsDryCompletely) {
        FDryingElapsedSec += deltaTimeSec;
        // A little under the duration: sixty steps of 1/60 s sum to slightly less than 1 in doubles.
        if (FDryingElapsedSec >= DryingDurationSec - 1e-9 && !Playing()) SetDryingState(TDryingState::dsNone);
    }
}

void TPaperDryer::ApplyTo(TSimEnvironment& env) const
{
    env.Drying = FDryingState;
    env.ApplyingMoistureDelta = IsApplyingMoistureDelta();
    env.MoistureDelta = MoistureDelta();
}

} // namespace quillora
