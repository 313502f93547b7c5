#include "foundation/StopWatch.h"

#include <cstdio>

namespace quillora {

TStopWatch::TStopWatch(bool startOnCreate)
{
    if (startOnCreate) Start();
}

std::int64_t TStopWatch::Ticks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void TStopWatch::Start()
{
    fStartCount = Ticks();
    fIsRunning = true;
    fStarted = true;
}

void TStopWatch::Stop()
{
    fStopCount = Ticks();
    fIsRunning = false;
}

std::int64_t TStopWatch::ElapsedTicks() const
{
    if (!fStarted) return 0;
    // Read while running (also before any Stop) the interval runs to now, never negative.
    const std::int64_t end = fIsRunning ? Ticks() : fStopCount;
    return end - fStartCount;
}

// The tick rate is a multiple of 1000, so this truncates like ticks x 1000 / rate without overflowing.
std::int64_t TStopWatch::ElapsedMilliseconds() const { return ElapsedTicks() / (fFrequency / 1000); }

std::string TStopWatch::Elapsed() const
{
    const std::int64_t ms = ElapsedMilliseconds();
    const std::int64_t days = ms / 86'400'000, rest = ms % 86'400'000;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld days, %02lld:%02lld:%02lld.%lld", (long long)days, (long long)(rest / 3'600'000),
                  (long long)(rest / 60'000 % 60), (long long)(rest / 1000 % 60), (long long)(rest % 1000));
    return buf;
}

} // namespace quillora
