// The brush physics step per frame over the scripted pressed stroke (200 frames: hovering,
// pressing down, dragging, lifting), for one and for five active tufts: every enabled tuft is
// solved and its tube, footprint and links rebuilt, as the brush head does on each frame.

#include <benchmark/benchmark.h>

#include <memory>

#include "../tests/brush/TuftTestRig.h"

namespace {

using namespace quillora;

void BM_BrushPhysicsUpdate(benchmark::State& state)
{
    const int tufts = int(state.range(0));
    const std::vector<tufttest::TStrokeFrame> stroke = tufttest::PressedStroke();
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto brush = std::make_unique<tufttest::TScriptedBrush>(tufts);
        state.ResumeTiming();
        for (const tufttest::TStrokeFrame& f : stroke) brush->Frame(f);
        benchmark::DoNotOptimize(brush->Tufts.MainTuft().TipPos());
        frames += std::int64_t(stroke.size());
        state.PauseTiming();
        brush.reset();
        state.ResumeTiming();
    }
    // Time per frame is the figure that matters: kIsRate | kInvert turns frames into seconds each.
    state.counters["per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BrushPhysicsUpdate)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

} // namespace
