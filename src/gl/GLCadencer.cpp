#include "gl/GLCadencer.h"

#include <algorithm>
#include <chrono>

namespace quillora {

TGLCadencer::TGLCadencer()
{
    Clock = [] {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
}

void TGLCadencer::SetEnabled(bool on)
{
    if (on && !FEnabled) FStarted = false;
    FEnabled = on;
}

bool TGLCadencer::Tick()
{
    if (!FEnabled || FMode == TGLCadencerMode::cmManual) return false;
    return Progress(Clock());
}

bool TGLCadencer::Progress(double newTimeSec)
{
    if (!FEnabled || FInProgress) return false;  // a progress handler that ticks again is ignored
    if (!FStarted) {
        FStarted = true;
        FLastTimeSec = newTimeSec;
        return false;
    }
    double delta = newTimeSec - FLastTimeSec;
    double minStep = std::max(FMinDeltaTimeSec, FMaxFramesPerSec > 0 ? 1.0 / FMaxFramesPerSec : 0.0);
    if (delta <= 0.0 || delta < minStep) return false;
    FLastTimeSec = newTimeSec;
    FInProgress = true;
    try {
        if (OnProgress) OnProgress(delta, newTimeSec);
    } catch (...) {
        FInProgress = false;
        throw;
    }
    FInProgress = false;
    return true;
}

} // namespace quillora
