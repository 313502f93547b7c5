// The job counter of the network threads: Begin and End from many threads with a waiter. Built
// twice: in the network tests, and alone under ThreadSanitizer (services_jobs_tsan).
#include "services/NetworkJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace quillora {
namespace {

TEST(NetworkJobs, SignalledExactlyWhenTheCountReachesZero)
{
    TNetworkJobs jobs;
    EXPECT_TRUE(jobs.WaitIdle(std::chrono::milliseconds(0)));  // none ever ran: no wait
    jobs.Begin();  // held until the threads are done
    std::atomic<bool> woke{false};
    std::atomic<int> countWhenWoken{-1};
    std::thread waiter([&] {
        jobs.WaitIdle(std::chrono::seconds(60));
        countWhenWoken = jobs.Count();
        woke = true;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                jobs.Begin();
                jobs.End();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_FALSE(woke.load());
    EXPECT_EQ(jobs.Count(), 1);
    jobs.End();
    waiter.join();
    EXPECT_TRUE(woke.load());
    EXPECT_EQ(countWhenWoken.load(), 0);
}

} // namespace
} // namespace quillora
