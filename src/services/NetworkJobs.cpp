/*
 * Keeps a mutex-guarded job count and lets threads sleep until it reaches zero or their time runs
 * out.
 */
#include "services/NetworkJobs.h"

#include <cassert>

namespace quillora {

void TNetworkJobs::Begin()
{
    std::lock_guard lock(FLock);
    ++FCount;
}

void TNetworkJobs::End()
{
    std::lock_guard lock(FLock);
    assert(FCount > 0);
    if (FCount > 0 && --FCount == 0) FIdle.notify_all();
}

bool TNetworkJobs::WaitIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(FLock);
    // The predicate is checked before sleeping and after each wake, so spurious wake-ups do no
    // harm.
    return FIdle.wait_for(lock, timeout, [this] { return FCount == 0; });
}

int TNetworkJobs::Count() const
{
    std::lock_guard lock(FLock);
    return FCount;
}

TNetworkJobs& NetworkJobs()
{
    static TNetworkJobs jobs;
    return jobs;
}

} // namespace quillora
