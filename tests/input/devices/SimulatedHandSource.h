#pragma once
// A hand-tracking service made in software: its polls hand out the messages queued by the test,
// or, while streaming, a tracking frame every period; with nothing to give a poll waits for its
// whole time-out, as the service's does. Connection calls fail on request. Thread-safe: the
// program polls on its own thread.

#include "input/devices/HandTracking.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace quillora::test {

struct THandSourceLog {
    std::mutex Lock;
    int Polls = 0, Closed = 0, Destroyed = 0;
    std::vector<std::uint64_t> PolicySet;
};

class TSimulatedHandSource final : public THandTrackingSource {
public:
    explicit TSimulatedHandSource(std::shared_ptr<THandSourceLog> log = std::make_shared<THandSourceLog>()) : FLog(std::move(log)) {}

    int CreateResult = 0, OpenResult = 0;

    // Queued messages go out one a poll, before any streamed frame.
    void Queue(THandMessage message)
    {
        {
            std::lock_guard lock(FLock);
            FQueue.push_back(std::move(message));
        }
        FWake.notify_all();
    }
    // From now on a poll gives this frame every period (0: stop streaming).
    void Stream(THandMessage frame, std::chrono::milliseconds period)
    {
        {
            std::lock_guard lock(FLock);
            FStreamFrame = std::move(frame);
            FPeriod = period;
        }
        FWake.notify_all();
    }

    int CreateConnection() override { return CreateResult; }
    int OpenConnection() override { return OpenResult; }
    int PollConnection(int timeoutMs, THandMessage& message) override
    {
        {
            std::lock_guard lock(FLog->Lock);
            ++FLog->Polls;
        }
        std::unique_lock lock(FLock);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (FPeriod.count() > 0) {
            // A frame every period: wait for it unless a queued message comes first.
            const auto next = std::min(deadline, std::chrono::steady_clock::now() + FPeriod);
            FWake.wait_until(lock, next, [&] { return !FQueue.empty(); });
        } else {
            FWake.wait_until(lock, deadline, [&] { return !FQueue.empty() || FPeriod.count() > 0; });
        }
        if (!FQueue.empty()) {
            message = std::move(FQueue.front());
            FQueue.pop_front();
            return 0;
        }
        if (FPeriod.count() > 0) {
            message = FStreamFrame;
            return 0;
        }
        return 1;  // timed out
    }
    int SetPolicyFlags(std::uint64_t set, std::uint64_t) override
    {
        std::lock_guard lock(FLog->Lock);
        FLog->PolicySet.push_back(set);
        return 0;
    }
    int SetPause(bool) override { return 0; }
    void CloseConnection() override
    {
        std::lock_guard lock(FLog->Lock);
        ++FLog->Closed;
    }
    void DestroyConnection() override
    {
        std::lock_guard lock(FLog->Lock);
        ++FLog->Destroyed;
    }

private:
    std::shared_ptr<THandSourceLog> FLog;
    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<THandMessage> FQueue;
    THandMessage FStreamFrame;
    std::chrono::milliseconds FPeriod{0};
};

inline THandMessage TrackingFrame(std::vector<THand> hands)
{
    THandMessage m;
    m.Type = hmTracking;
    m.Hands = std::move(hands);
    return m;
}

inline THand Hand(THandType type, float pinch, float grab, THandVector position = {}, THandVector normal = {})
{
    THand h;
    h.Type = type;
    h.PinchStrength = pinch;
    h.GrabStrength = grab;
    h.PalmPosition = position;
    h.PalmNormal = normal;
    return h;
}

} // namespace quillora::test
