#pragma once
// TPaperDryer: drying the paper gradually or at once, wetting all of it, re-wetting the painted
// area. It renders nothing itself: it sets a drying state and a moisture delta that the water and
// wet-mask programs read while the simulation steps.
//
// Time is the simulation's: a drying run ends after DryingDurationSec of stepped time, and a
// re-wet lasts RewetStepCount steps that actually ran, so pausing the simulation neither ends a
// drying run early nor uses up a re-wet.

#include "engine/sim/SimBrushInput.h"
#include "engine/undo/UndoManager.h"

#include <functional>
#include <string>

namespace quillora {

class TPaperDryer {
public:
    // Simulated time a drying run lasts.
    static constexpr double DryingDurationSec = 1.0;
    // Steps a re-wet applies its moisture, and steps a drying run takes while a recording plays.
    static constexpr int RewetStepCount = 10;
    static constexpr int PlaybackDryingSteps = 10;

    TDryingState DryingState() const { return FDryingState; }
    int SetMoistureFrameCount() const { return FSetMoistureFrameCount; }
    bool IsApplyingMoistureDelta() const { return FSetMoistureFrameCount > 0; }
    // The delta while a re-wet applies, else 0.
    float MoistureDelta() const { return IsApplyingMoistureDelta() ? FMoistureDelta : 0.0f; }
    bool DryingInProgress() const { return FDryingState != TDryingState::dsNone; }
    bool IsInDryCompleteState() const { return FDryingState == TDryingState::dsDryCompletely; }
    bool IsInWetWholePaperState() const { return FDryingState == TDryingState::dsWetWholePaper; }
    double DryingElapsedSec() const { return FDryingElapsedSec; }

    // Console "DryGradually" / "DryCompletely"; records 'm' -1 / -2. During playback runs its
    // steps at once and ends in dsNone; otherwise the run lasts DryingDurationSec of steps.
    void DryGradually();
    void DryCompletely();
    // One step in dsWetWholePaper, then dsNone (also when the step fails); records 'm' 2. The
    // step is forced: wetting asked for while the simulation is paused still happens.
    void WetWholePaper();
    // The next RewetStepCount steps add amount of water where there is paint; records 'm' 1.
    void RewetPaintedArea(float amount);
    // The dry button: saves an undo step of the active layer's wet maps, then dries completely
    // when the previous press is still recent (a double press), else gradually.
    void UserClickDryButton();
    void UserDryCompletely();
    // Evaporation per step of the water programs in the current state.
    float GetEvaporationValue(float evaporSurface, float fps) const
    {
        return EvaporationValue(evaporSurface, fps, FDryingState);
    }

    // End of every simulation step that ran: counts the re-wet down and times the drying run.
    void OnStepFinished(double deltaTimeSec);
    // What the passes read: drying state and moisture delta.
    void ApplyTo(TSimEnvironment& env) const;
    // The environment the dryer keeps current on every change of its state (not owned).
    void SetEnvironment(TSimEnvironment* env) { FEnv = env; Publish(); }

    // Hooks; unset ones do nothing.
    TUndoManager* UndoManager = nullptr;
    std::function<void(bool force)> OnProgressStep;          // one simulation tick, delta time 0
    std::function<bool()> IsPlayingRecording;
    std::function<void(char command, double value)> OnRecordCommand;  // while recording
    std::function<bool()> IsRecording;
    std::function<void(bool on)> OnDryingFlash;               // the paper panel's drying light
    std::function<bool()> WithinDoublePress;                  // the previous press is still recent
    std::function<void()> OnMarkPressed;                      // a press happened now
    std::function<void(const std::string&)> OnConsole;

private:
    void SetDryingState(TDryingState s);
    void StartDrying(TDryingState s, const char* name, double command);
    void Record(double value) const;
    bool Playing() const { return IsPlayingRecording && IsPlayingRecording(); }
    void SaveDryUndo();
    void Publish() const { if (FEnv) ApplyTo(*FEnv); }

    TDryingState FDryingState = TDryingState::dsNone;
    int FSetMoistureFrameCount = 0;
    float FMoistureDelta = 0.0f;
    double FDryingElapsedSec = 0.0;
    TSimEnvironment* FEnv = nullptr;
};

} // namespace quillora
