#pragma once
// A timer the frame clock drives: the core runs no event loop, so whoever advances frames hands
// the time that passed to Advance, and OnTimer fires once an interval has gone by since the
// timer was enabled or last fired. Like a window timer it fires once however long a frame took
// (missed intervals are not made up), and an interval of 0 never fires.

#include <functional>

namespace quillora {

class TFrameTimer {
public:
    explicit TFrameTimer(int intervalMs = 100) : FInterval(intervalMs) {}

    int Interval() const { return FInterval; }
    void SetInterval(int ms) { FInterval = ms < 0 ? 0 : ms; }
    bool Enabled() const { return FEnabled; }
    // Enabling (also again while enabled) counts from zero.
    void SetEnabled(bool on)
    {
        FEnabled = on;
        FElapsedMs = 0;
    }
    void Advance(double deltaTimeSec)
    {
        if (!FEnabled || FInterval <= 0 || !(deltaTimeSec > 0)) return;
        FElapsedMs += deltaTimeSec * 1000.0;
        if (FElapsedMs < FInterval) return;
        FElapsedMs = 0;
        if (OnTimer) OnTimer();
    }

    std::function<void()> OnTimer;

private:
    int FInterval;
    bool FEnabled = false;
    double FElapsedMs = 0;
};

} // namespace quillora
