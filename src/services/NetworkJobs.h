#pragma once
// The count of running background network jobs (mail thread, news feeds): a send from the GUI
// thread waits a little for them, quitting waits longer. The starter of a job counts it, before
// the job's thread exists, so that a wait begun just after the start cannot miss it.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quillora {

class TNetworkJobs {
public:
    void Begin();
    // Every Begin is matched by one End; the waiters wake when the count reaches 0.
    void End();
    // True when no job runs (at once when none did), false after timeout with jobs still running.
    bool WaitIdle(std::chrono::milliseconds timeout);
    int Count() const;

private:
    mutable std::mutex FLock;
    std::condition_variable FIdle;
    int FCount = 0;
};

// The program's one job count.
TNetworkJobs& NetworkJobs();

// Begin on construction, End on destruction: a job counted for exactly as long as it runs.
class TNetworkJobGuard {
public:
    explicit TNetworkJobGuard(TNetworkJobs& jobs = NetworkJobs()) : FJobs(jobs) { FJobs.Begin(); }
    ~TNetworkJobGuard() { FJobs.End(); }
    TNetworkJobGuard(const TNetworkJobGuard&) = delete;
    TNetworkJobGuard& operator=(const TNetworkJobGuard&) = delete;

private:
    TNetworkJobs& FJobs;
};

} // namespace quillora
