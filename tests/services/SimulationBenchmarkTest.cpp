#include "services/SimulationBenchmark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillora {
namespace {

using namespace std::chrono_literals;

// A host that keeps a log of calls and whose steps take a fixed time on a fake clock.
class TFakeHost : public IBenchmarkHost {
public:
    std::vector<std::string> Log;
    std::vector<int> Progress;
    std::chrono::microseconds Now{0};
    std::chrono::microseconds StepTime{2500};
    int Counter = 7;             // the artwork's own counter before the run
    int ArtworkCounter = 7;
    bool Scratch = false;
    bool Stall = false;
    int FailAtStep = -1;
    int ClientWidth = 1600, ClientHeight = 900;

    void EnterBenchmark(int w, int h) override
    {
        Log.push_back("enter");
        ClientWidth = w;
        ClientHeight = h;
    }
    void LeaveBenchmark() override
    {
        Log.push_back("leave");
        ClientWidth = 1600;
        ClientHeight = 900;
    }
    void PrepareScratch() override
    {
        Log.push_back("scratch");
        Scratch = true;
        Counter = 0;
    }
    void DiscardScratch() override
    {
        Log.push_back("artwork");
        Scratch = false;
        Counter = ArtworkCounter;
    }
    void ForceStep() override
    {
        if (!Scratch) throw std::logic_error("stepped the artwork");
        if (Counter == FailAtStep) throw std::runtime_error("GPU fault");
        Now += StepTime;
        if (!Stall) ++Counter;
    }
    int StepCount() const override { return Counter; }
    void ShowProgress(bool visible) override { Log.push_back(visible ? "bar" : "nobar"); }
    void SetProgress(int position) override { Progress.push_back(position); }
    void ProcessMessages() override {}
    TBenchmarkClock Clock()
    {
        return [this] { return Now; };
    }
};

TEST(SimulationBenchmark, ThousandStepsInTwoAndAHalfSecondsScore4000)
{
    TFakeHost host;
    const float rate = RunSimulationBenchmark(1024, 768, host, host.Clock());
    EXPECT_FLOAT_EQ(rate, 400.0f);
    EXPECT_EQ(BenchmarkScore(rate), 4000);
    EXPECT_EQ(host.Progress.size(), 20u);  // steps of 5 at counters 50, 100, ... 1000
    EXPECT_EQ(host.Progress.front(), 5);
    EXPECT_EQ(host.Progress.back(), 100);
    EXPECT_EQ(host.Log, (std::vector<std::string>{"enter", "bar", "scratch", "artwork", "nobar", "leave"}));
    EXPECT_EQ(host.Counter, 7);
    EXPECT_EQ(host.ClientWidth, 1600);
}

TEST(SimulationBenchmark, AFailingStepPutsEverythingBack)
{
    TFakeHost host;
    host.FailAtStep = 321;
    EXPECT_THROW(RunSimulationBenchmark(1024, 768, host, host.Clock()), std::runtime_error);
    EXPECT_EQ(host.Log, (std::vector<std::string>{"enter", "bar", "scratch", "artwork", "nobar", "leave"}));
    EXPECT_FALSE(host.Scratch);
    EXPECT_EQ(host.Counter, 7);
    EXPECT_EQ(host.ClientWidth, 1600);
    EXPECT_EQ(host.ClientHeight, 900);
}

TEST(SimulationBenchmark, AStalledCounterEndsAfterAThousandTries)
{
    TFakeHost host;
    host.Stall = true;
    const float rate = RunSimulationBenchmark(1024, 768, host, host.Clock());
    EXPECT_FLOAT_EQ(rate, 400.0f);
    EXPECT_EQ(host.Log.back(), "leave");
}

TEST(SimulationBenchmark, NoTimeElapsedIsNoDivisionByZero)
{
    TFakeHost host;
    host.StepTime = 0us;
    const float rate = RunSimulationBenchmark(1024, 768, host, host.Clock());
    EXPECT_TRUE(std::isfinite(rate));
    EXPECT_FLOAT_EQ(rate, 1000.0f / 1e-6f);
}

TEST(SimulationBenchmark, ScoreRounds)
{
    EXPECT_EQ(BenchmarkScore(0), 0);
    EXPECT_EQ(BenchmarkScore(123.44f), 1234);
    EXPECT_EQ(BenchmarkScore(123.46f), 1235);
}

} // namespace
} // namespace quillora
