// The benchmark on the real simulation: the painting it leaves alone.
#include "engine/SimTestFixture.h"

#include "services/SimulationBenchmark.h"
#include "services/SimulationBenchmarkHost.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

class SimulationBenchmarkGL : public test::TSimSuite {};

TEST_F(SimulationBenchmarkGL, StepsScratchPaperAndLeavesTheArtworkAsItWas)
{
    InitSim(96, 64);
    StartStroke(1.5f);
    for (int i = 0; i < 5; ++i) Sim->Stepper().ForceStep();
    Sim->Brush.Stroking = Sim->Brush.TouchesPaper = false;
    for (int i = 0; i < 5; ++i) Sim->Stepper().ForceStep();
    const test::TMapState before = test::StrokeStepMaps(*Sim);
    const int artworkSteps = Sim->Stepper().StepCount;

    std::vector<std::string> calls;
    int lastProgress = 0;
    TSimulationBenchmarkHost host(*Sim, *Model, *Engine,
                                  {[&](int w, int h) { calls.push_back("enter " + std::to_string(w) + "x" + std::to_string(h)); },
                                   [&] { calls.push_back("leave"); }, {}, [&](int p) { lastProgress = p; }, {}});
    const float rate = RunSimulationBenchmark(1024, 768, host);
    EXPECT_GT(rate, 0.0f);
    EXPECT_EQ(lastProgress, 100);
    EXPECT_EQ(calls, (std::vector<std::string>{"enter 1024x768", "leave"}));
    EXPECT_EQ(Sim->Stepper().StepCount, artworkSteps);
    EXPECT_TRUE(test::StrokeStepMaps(*Sim) == before) << "the artwork's maps changed";
    EXPECT_EQ(host.StepCount(), 0);  // the scratch paper is gone
}

} // namespace
} // namespace quillora
