#pragma once
// Where a simulation step goes, pass by pass: the GPU is drained after every pass, so each pass's
// time is what it costs alone (the copies that prepare its write maps included); the texels each
// pass drew come from the pass trace. Only for the benchmarks: draining the GPU after every pass
// makes the whole step a little slower than it runs in the program. Under callgrind each pass's
// instructions go to a dump of their own, named after the pass (the machine's load cannot touch
// them): run with --collect-atstart=no and the software renderer on one thread (LP_NUM_THREADS=0).

#include "engine/sim/ModPaintSim.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <valgrind/callgrind.h>

#include <time.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace quillora::bench {

// Processor time of the whole process (the software renderer's threads included), in
// milliseconds: the work a step costs, far less disturbed than its wall time when other
// programs load the machine.
inline double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Adds "cpu_ms", the process's processor time per iteration, to a benchmark's counters.
class TCpuPerIteration {
public:
    TCpuPerIteration() : FStart(ProcessCpuMs()) {}
    void Report(benchmark::State& state) const
    {
        if (state.iterations() > 0) state.counters["cpu_ms"] = (ProcessCpuMs() - FStart) / double(state.iterations());
    }

private:
    double FStart;
};

class TPassBreakdown {
public:
    // Runs one step through step() with every pass timed.
    void Run(TModPaintSim& sim, const std::function<void()>& step)
    {
        using clock = std::chrono::steady_clock;
        TPassTrace trace;
        glFinish();
        clock::time_point last = clock::now();
        const clock::time_point start = last;
        double lastCpu = ProcessCpuMs();
        const double startCpu = lastCpu;
        CALLGRIND_ZERO_STATS;
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_TOGGLE_COLLECT;
        sim.OnPassDrawn = [&](TGLFBORenderer& fbo) {
            glFinish();
            CALLGRIND_DUMP_STATS_AT(fbo.Name().c_str());
            const clock::time_point now = clock::now();
            const double cpu = ProcessCpuMs();
            TCost& cost = FPasses[fbo.Name()];
            cost.Ms += std::chrono::duration<double, std::milli>(now - last).count();
            cost.CpuMs += cpu - lastCpu;
            last = now;
            lastCpu = cpu;
        };
        sim.SetPassTrace(&trace);
        step();
        glFinish();
        CALLGRIND_DUMP_STATS_AT("(rest)");
        CALLGRIND_TOGGLE_COLLECT;
        const clock::time_point end = clock::now();
        const double endCpu = ProcessCpuMs();
        sim.SetPassTrace(nullptr);
        sim.OnPassDrawn = nullptr;
        FPasses["(rest)"].Ms += std::chrono::duration<double, std::milli>(end - last).count();
        FPasses["(rest)"].CpuMs += endCpu - lastCpu;
        FStepMs += std::chrono::duration<double, std::milli>(end - start).count();
        FStepCpuMs += endCpu - startCpu;
        ++FSteps;
        for (const TPassTraceEntry& e : trace) {
            const std::string name = e.Pass.substr(0, e.Pass.find('#'));
            double texels = double(e.Region.GetWidth()) * double(e.Region.GetHeight());
            if (!e.Rects.empty()) {
                texels = 0.0;
                for (const TMyRect& r : e.Rects) texels += double(r.GetWidth()) * double(r.GetHeight());
            }
            FPasses[name].Texels += texels * double(e.Targets.size());
        }
    }

    // Per pass: mean milliseconds ("<pass> ms"), processor milliseconds of the whole process
    // ("<pass> cpu"), its share of the step's processor time ("<pass> %") and millions of texels
    // written per step ("<pass> Mtx", every target counted).
    void Report(benchmark::State& state) const
    {
        if (FSteps == 0) return;
        const double n = double(FSteps);
        for (const auto& [name, cost] : FPasses) {
            state.counters[name + " ms"] = cost.Ms / n;
            state.counters[name + " cpu"] = cost.CpuMs / n;
            state.counters[name + " %"] = FStepCpuMs > 0.0 ? 100.0 * cost.CpuMs / FStepCpuMs : 0.0;
            if (cost.Texels > 0.0) state.counters[name + " Mtx"] = cost.Texels / n * 1e-6;
        }
        state.counters["step ms"] = FStepMs / n;
        state.counters["step cpu"] = FStepCpuMs / n;
    }

private:
    struct TCost {
        double Ms = 0.0;
        double CpuMs = 0.0;
        double Texels = 0.0;
    };
    std::map<std::string, TCost> FPasses;
    double FStepMs = 0.0;
    double FStepCpuMs = 0.0;
    int FSteps = 0;
};

} // namespace quillora::bench
