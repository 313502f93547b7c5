#pragma once
// The stop watch behind every duration the program logs in milliseconds.

#include <chrono>
#include <cstdint>
#include <string>

namespace quillora {

// Elapsed time on the monotonic clock. Read while running, it measures up to now; after Stop,
// up to the stop; a later Stop extends the interval from the same start.
class TStopWatch {
public:
    explicit TStopWatch(bool startOnCreate = false);
    void Start();
    void Stop();
    bool IsRunning() const { return fIsRunning; }
    bool IsHighResolution() const { return fIsHighResolution; }
    std::int64_t Frequency() const { return fFrequency; }  // ticks per second
    std::int64_t ElapsedTicks() const;
    std::int64_t ElapsedMilliseconds() const;
    std::string Elapsed() const;  // "0 days, 00:00:01.250"

private:
    static std::int64_t Ticks();
    std::int64_t fFrequency = 1'000'000'000;
    bool fIsRunning = false;
    bool fIsHighResolution = true;
    std::int64_t fStartCount = 0;
    std::int64_t fStopCount = 0;
    bool fStarted = false;
};

} // namespace quillora
