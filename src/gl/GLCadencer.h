#pragma once
// The frame clock: turns ticks of a driver (a window timer, a headless loop) into
// Progress(deltaTime, newTime) calls with a minimum step and a frame limit.

#include <functional>

namespace quillora {

// cmManual: the driver's ticks advance nothing; cmASAP and cmApplicationIdle: each tick of the
// driver may progress (a window's loop ticks once its last frame is on screen, which is as soon as
// possible and when the application has nothing else to do alike).
enum class TGLCadencerMode { cmManual, cmASAP, cmApplicationIdle };

class TGLCadencer {
public:
    // deltaTimeSec since the previous progress, newTimeSec the clock's time.
    std::function<void(double deltaTimeSec, double newTimeSec)> OnProgress;
    // Seconds now; a steady clock unless replaced (tests give a fake one).
    std::function<double()> Clock;

    TGLCadencer();

    bool Enabled() const { return FEnabled; }
    // Enabling restarts the count, so the first step after a pause is not the pause's length.
    void SetEnabled(bool on);
    TGLCadencerMode Mode() const { return FMode; }
    // cmManual: only explicit Progress(newTimeSec) calls advance; Tick() does nothing (idle).
    void SetMode(TGLCadencerMode mode) { FMode = mode; }
    // Ticks closer than this to the previous progress are skipped (the step accumulates).
    double MinDeltaTimeSec() const { return FMinDeltaTimeSec; }
    void SetMinDeltaTimeSec(double s) { FMinDeltaTimeSec = s; }
    // Frame limit in frames per second; 0 = none. Acts as a minimum step of 1 / limit.
    double MaxFramesPerSec() const { return FMaxFramesPerSec; }
    void SetMaxFramesPerSec(double fps) { FMaxFramesPerSec = fps; }

    // Called by the driver: reads the clock and progresses when enabled, not in cmManual mode and
    // the step is long enough. Returns whether OnProgress ran.
    bool Tick();
    // Advances to newTimeSec whatever the mode (the first call only sets the start).
    bool Progress(double newTimeSec);
    double CurrentTimeSec() const { return FLastTimeSec; }

private:
    bool FEnabled = true;
    TGLCadencerMode FMode = TGLCadencerMode::cmASAP;
    double FMinDeltaTimeSec = 0.0;
    double FMaxFramesPerSec = 0.0;
    double FLastTimeSec = 0.0;
    bool FStarted = false;
    bool FInProgress = false;
};

} // namespace quillora
