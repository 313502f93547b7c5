#include "services/SimulationBenchmark.h"

#include <algorithm>
#include <cmath>

namespace quillora {

namespace {

std::chrono::microseconds SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

float RunSimulationBenchmark(int NewClientWidth, int NewClientHeight, TBenchmarkHost& Host, const TBenchmarkClock& Clock)
{
    const TBenchmarkClock now = Clock ? Clock : TBenchmarkClock(SteadyNow);
    // Each stage undoes itself on the way out, in reverse order, whatever happens inside.
    struct TStage {
        std::function<void()> Undo;
        ~TStage()
        {
            if (Undo) Undo();
        }
    };
    Host.EnterBenchmark(NewClientWidth, NewClientHeight);
    TStage view{[&Host] { Host.LeaveBenchmark(); }};
    Host.ShowProgress(true);
    TStage bar{[&Host] { Host.ShowProgress(false); }};
    Host.PrepareScratch();
    TStage scratch{[&Host] { Host.DiscardScratch(); }};

    const auto start = now();
    int steps = 0;
    for (int tries = 0; tries < BenchmarkSteps && Host.StepCount() < BenchmarkSteps; ++tries) {
        Host.ForceStep();
        ++steps;
        const int counter = Host.StepCount();
        if (counter > 0 && counter % BenchmarkProgressEvery == 0)
            Host.SetProgress(int(std::lround(double(counter) / (BenchmarkSteps / 100.0))));
        Host.ProcessMessages();
    }
    const auto elapsed = std::max<std::chrono::microseconds::rep>((now() - start).count(), 1);
    return float(double(steps) / (double(elapsed) / 1e6));
}

int BenchmarkScore(float StepsPerSecond) { return int(std::lround(double(StepsPerSecond) * 10.0)); }

} // namespace quillora
