#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Console.h"

using namespace quillora;

namespace {

// Eight writers at once, through both the direct and the buffered path, while the GUI side
// flushes and reads: every line arrives once, and each thread's lines keep their order.
TEST(ConsoleThreads, EightWritersLoseNothingAndKeepEachThreadsOrder)
{
    constexpr int Threads = 8, LinesPerThread = 400;
    TConsole console;
    console.SetTimeStamped(true);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            console.FlushThreadBuffer();
            (void)console.MemoLastLine();
            (void)console.Caption();
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t)
        writers.emplace_back([&console, t] {
            for (int i = 0; i < LinesPerThread; ++i) {
                const std::string line = "T" + std::to_string(t) + " " + std::to_string(i);
                if (i % 2 == 0) console.Display(line, std::uint8_t(t), false);
                else console.DisplayThreadSafe(line);
            }
        });
    for (std::thread& w : writers) w.join();
    done = true;
    reader.join();
    console.FlushThreadBuffer();

    std::map<int, std::vector<int>> seen;  // thread -> line numbers in log order, per path
    std::map<int, std::vector<int>> seenBuffered;
    for (const TConsoleLine& l : console.Lines()) {
        int t, i;
        if (std::sscanf(l.Text.c_str(), "T%d %d", &t, &i) != 2) continue;
        (i % 2 == 0 ? seen : seenBuffered)[t].push_back(i);
    }
    ASSERT_EQ(seen.size(), std::size_t(Threads));
    for (int t = 0; t < Threads; ++t) {
        std::vector<int> expectDirect, expectBuffered;
        for (int i = 0; i < LinesPerThread; ++i) (i % 2 == 0 ? expectDirect : expectBuffered).push_back(i);
        EXPECT_EQ(seen[t], expectDirect) << "thread " << t;
        EXPECT_EQ(seenBuffered[t], expectBuffered) << "thread " << t;
    }
}

} // namespace
