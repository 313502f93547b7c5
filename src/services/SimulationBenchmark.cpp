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

float RunSimulationBenchmark(int newClientWidth, int newClientHeight, IBenchmarkHost& host, const TBenchmarkClock& clock)
{
    const TBenchmarkClock now = clock ? clock : TBenchmarkClock(SteadyNow);
    // Each stage undoes itself on the way out, in reverse order, whatever happens inside.
    struct TStage {
        std::function<void()> Undo;
        ~TStage()
        {
            if (Undo) Undo();
        }
    };
    host.EnterBenchmark(newClientWidth, newClientHeight);
    TStage view{[&host] { host.LeaveBenchmark(); }};
    host.ShowProgress(true);
    TStage bar{[&host] { host.ShowProgress(false); }};
    host.PrepareScratch();
    TStage scratch{[&host] { host.DiscardScratch(); }};

    const auto start = now();
    int steps = 0;
    for (int tries = 0; tries < BenchmarkSteps && host.StepCount() < BenchmarkSteps; ++tries) {
        host.ForceStep();
        ++steps;
        const int counter = host.StepCount();
        if (counter > 0 && counter % BenchmarkProgressEvery == 0)
            host.SetProgress(int(std::lround(double(counter) / (BenchmarkSteps / 100.0))));
        host.ProcessMessages();
    }
    const auto elapsed = std::max<std::chrono::microseconds::rep>((now() - start).count(), 1);
    return float(double(steps) / (double(elapsed) / 1e6));
}

int BenchmarkScore(float stepsPerSecond) { return int(std::lround(double(stepsPerSecond) * 10.0)); }

} // namespace quillora
