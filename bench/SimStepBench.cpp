// Simulation steps per second at 768 x 512 and 1920 x 1080, idle and while a brush disc strokes
// across the paper, next to the floor of the same number of plain copy passes over paint-map-size
// half-float maps. Default grids: water lattice at the paint-map size, dry mask four times it.
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "BenchSim.h"
#include "PassBreakdown.h"

#include <benchmark/benchmark.h>
#include <epoxy/egl.h>

#include <cmath>
#include <map>
#include <memory>

namespace quillora {
namespace {

// One simulation per paper size for the whole run, with the disc that strokes it.
struct TBenchSim : bench::TBenchSim {
    std::unique_ptr<TGLMesh> Disc;
};

bench::TBenchCache<std::pair<int, int>, TBenchSim>& BenchSims()
{
    static bench::TBenchCache<std::pair<int, int>, TBenchSim> sims([](const std::pair<int, int>& size) {
        auto b = std::make_unique<TBenchSim>();
        b->Make(size.first, size.second, 4);
        return b;
    });
    return sims;
}

// A disc of 0.4 scene units (about 30 texels at 768 x 512) on the paper, moved along a circle.
void PlaceBrush(TBenchSim& b, bool stroke, int frame)
{
    TSimBrushInput& brush = b.Sim->Brush;
    brush = {};
    b.Sim->ClearBrushMeshes();
    if (!stroke) return;
    const glm::vec2 paper = b.Sim->PaperSize();
    const float a = float(frame) * 0.05f, r = 0.4f;
    const float cx = std::cos(a) * paper.x * 0.25f, cz = std::sin(a) * paper.y * 0.25f;
    b.Disc = std::make_unique<TGLMesh>(std::vector<TGLVertexAttribute>{{0, 3}, {1, 2}});
    std::vector<float> v;
    for (int i = 0; i < 24; ++i) {
        const float a0 = 6.2831853f * float(i) / 24.0f, a1 = 6.2831853f * float(i + 1) / 24.0f;
        for (auto [x, z] : {std::pair{cx, cz}, std::pair{cx + r * std::cos(a0), cz + r * std::sin(a0)},
                            std::pair{cx + r * std::cos(a1), cz + r * std::sin(a1)}})
            v.insert(v.end(), {x, 0.01f, z, 0.5f, 0.5f});
    }
    b.Disc->SetVertices(std::move(v));
    b.Sim->AddBrushMesh(*b.Disc);
    brush.Stroking = brush.TouchesPaper = true;
    brush.WetnessOrStrength = brush.MasterWetnessOrStrength = brush.LoadWetness = 1.0f;
    brush.Pressure = 1.0f;
    brush.TipColor = {0.1f, 0.2f, 0.3f, 1.0f};
    brush.DepositRect = {cx - r, cz - r, cx + r, cz + r};
    brush.StrokeRect = {-paper.x * 0.25f - r, -paper.y * 0.25f - r, paper.x * 0.25f + r, paper.y * 0.25f + r};
}

// Arguments: width, height, stroking.
void BM_SimStep(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const bool stroke = state.range(2) != 0;
    TBenchSim* b = BenchSims().Get({w, h});
    if (!b) {
        state.SkipWithError(BenchSims().Error().c_str());
        return;
    }
    int frame = 0;
    PlaceBrush(*b, stroke, frame);
    b->Sim->Stepper().Step(1.0 / 60.0, false);
    glFinish();
    bench::TCpuPerIteration cpu;
    for (auto _ : state) {
        if (stroke) {
            // Moving the disc re-uploads 72 vertices: negligible next to the passes.
            b->Disc.reset();
            PlaceBrush(*b, stroke, ++frame);
        }
        b->Sim->Stepper().Step(1.0 / 60.0, false);
        glFinish();  // a step is done only when the GPU is
    }
    cpu.Report(state);
    // Passes of a typical step (the aggregate update adds one pass every fifth step).
    TPassTrace trace;
    b->Sim->SetPassTrace(&trace);
    b->Sim->Stepper().StepCount = 1;
    b->Sim->Stepper().Step(1.0 / 60.0, false);
    b->Sim->SetPassTrace(nullptr);
    PlaceBrush(*b, false, 0);
    state.counters["passes"] = double(trace.size());
    state.counters["steps_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The floor: as many plain copies of a paint-map-size half-float map per iteration.
// Arguments: width, height, passes.
void BM_SimStepCopyFloor(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1)), passes = int(state.range(2));
    TBenchSim* b = BenchSims().Get({w, h});
    if (!b) {
        state.SkipWithError(BenchSims().Error().c_str());
        return;
    }
    TGLTexture a(w, h, TGLTextureFormat::tfRGBAFloat16), c(w, h, TGLTextureFormat::tfRGBAFloat16);
    TTextureOp& op = b->Sim->TextureOp();
    op.ClearTexture(a, glm::vec4(0.5f));
    op.CopyTexture(c, a);
    glFinish();
    bench::TCpuPerIteration cpu;
    for (auto _ : state) {
        for (int i = 0; i < passes; ++i) op.CopyTexture(i % 2 ? a : c, i % 2 ? c : a);
        glFinish();
    }
    cpu.Report(state);
    state.counters["steps_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A stroking step costs more the longer the stroke has run (its wet trail grows), so every run
// takes the same number of steps: two builds, or two runs on a busy machine, measure the same
// strokes.
void StepSizes(benchmark::internal::Benchmark* b)
{
    for (auto [w, h] : {std::pair<std::int64_t, std::int64_t>{768, 512}, {1920, 1080}})
        for (std::int64_t stroke : {0, 1}) b->Args({w, h, stroke});
    b->ArgNames({"w", "h", "stroke"})->Iterations(120)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// A water step renders 4 passes (wet mask, two advection passes, water flow), a stroking one 7
// (the dry mask's back and front surfaces and the footprint before them); on blank paper the
// water passes have no active region to cover and an idle step renders none.
void FloorSizes(benchmark::internal::Benchmark* b)
{
    for (auto [w, h] : {std::pair<std::int64_t, std::int64_t>{768, 512}, {1920, 1080}})
        for (std::int64_t passes : {4, 7}) b->Args({w, h, passes});
    b->ArgNames({"w", "h", "passes"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

// One step pass by pass (bench/PassBreakdown.h); arguments as BM_SimStep.
void BM_SimStepPasses(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const bool stroke = state.range(2) != 0;
    TBenchSim* b = BenchSims().Get({w, h});
    if (!b) {
        state.SkipWithError(BenchSims().Error().c_str());
        return;
    }
    int frame = 0;
    PlaceBrush(*b, stroke, frame);
    b->Sim->Stepper().Step(1.0 / 60.0, false);
    bench::TPassBreakdown breakdown;
    for (auto _ : state) {
        if (stroke) {
            b->Disc.reset();
            PlaceBrush(*b, stroke, ++frame);
        }
        breakdown.Run(*b->Sim, [&] { b->Sim->Stepper().Step(1.0 / 60.0, false); });
    }
    PlaceBrush(*b, false, 0);
    breakdown.Report(state);
}

BENCHMARK(BM_SimStep)->Apply(StepSizes);
BENCHMARK(BM_SimStepPasses)->Apply(StepSizes);
BENCHMARK(BM_SimStepCopyFloor)->Apply(FloorSizes);

} // namespace
} // namespace quillora
