// Steps per second of the water and pigment passes on wet paper ("idle-wet": no brush, a third of
// the sheet wet with pigment in it, nothing evaporating so it stays wet) and on dry paper
// ("idle-dry"), at 768 x 512 and 1920 x 1080, with the passes limited to the active region or
// over the whole paper, next to the floor of as many plain copy passes over maps of the same
// grids; and each pass of the step alone at 768 x 512, to see where a step goes, also with the
// passes held to squares of several sizes, to see how a pass's cost follows what it draws.
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "engine/support/PaintSettler.h"
#include "engine/support/SimSupport.h"
#include "BenchSim.h"
#include "PassBreakdown.h"
#include "gl/GLTextureTransfer.h"

#include <benchmark/benchmark.h>
#include <epoxy/egl.h>

#include <cmath>
#include <map>
#include <memory>
#include <span>

namespace quillora {
namespace {

using TWetSim = bench::TBenchSim;

// A wet, pigmented disc over about a third of the sheet, let to settle a little; nothing evaporates.
std::unique_ptr<TWetSim> MakeWetSim(const std::pair<int, int>& size)
{
    const int w = size.first, h = size.second;
    auto b = std::make_unique<TWetSim>();
    b->Make(w, h, 4, [](TSettingsModel& m) { m.SetValue(TSettingId::sFrameSlider_EvaporBoundary, 0.0); });
    TGLTexture& d0 = b->Sim->LBMSet().Read("Dist0Map");
    TGLTexture& pm = b->Sim->PaintMapSet().Read("PaintMap");
    std::vector<float> water(std::size_t(w) * std::size_t(h) * 4, 0.0f), paint = water;
    const float r = 0.33f * float(std::min(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::hypot(float(x) - 0.5f * float(w), float(y) - 0.5f * float(h)) < r) {
                const std::size_t i = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
                water[i + 2] = 0.6f;
                paint[i + 0] = 0.2f;
                paint[i + 3] = 0.4f;
            }
    WriteTextureRect(d0, {0, 0, w, h}, GL_FLOAT, std::as_bytes(std::span(water)));
    WriteTextureRect(pm, {0, 0, w, h}, GL_FLOAT, std::as_bytes(std::span(paint)));
    for (int i = 0; i < 10; ++i) b->Sim->Stepper().Step(1.0 / 60.0, false);
    glFinish();
    return b;
}

bench::TBenchCache<std::pair<int, int>, TWetSim>& WetSims()
{
    static bench::TBenchCache<std::pair<int, int>, TWetSim> sims(MakeWetSim);
    return sims;
}

// The wet sim of that size; null, with the benchmark skipped for the reason, when there is none.
TWetSim* WetSimOrSkip(benchmark::State& state, int w, int h)
{
    TWetSim* b = WetSims().Get({w, h});
    if (b == nullptr) state.SkipWithError(WetSims().Error().c_str());
    return b;
}

// A few idle-wet steps, then one step pass by pass per iteration (bench/PassBreakdown.h).
void StepPassByPass(benchmark::State& state, TModPaintSim& sim)
{
    for (int i = 0; i < 3; ++i) sim.Stepper().Step(1.0 / 60.0, false);
    bench::TPassBreakdown breakdown;
    for (auto _ : state) breakdown.Run(sim, [&] { sim.Stepper().Step(1.0 / 60.0, false); });
    breakdown.Report(state);
}

// Steps a cached paper with the brush lifted; arguments: width, height, passes limited to the
// active region (1) or over the whole paper (0). Returns the paper, or null when it could not be made.
TWetSim* RunIdleSteps(benchmark::State& state, bench::TBenchCache<std::pair<int, int>, TWetSim>& sims)
{
    TWetSim* b = sims.Get({int(state.range(0)), int(state.range(1))});
    if (!b) {
        state.SkipWithError(sims.Error().c_str());
        return nullptr;
    }
    b->Sim->Stepper().LimitToActiveRegion = state.range(2) != 0;
    for (int i = 0; i < 3; ++i) b->Sim->Stepper().Step(1.0 / 60.0, false);  // programs built, region known
    glFinish();
    bench::TCpuPerIteration cpu;
    for (auto _ : state) {
        b->Sim->Stepper().Step(1.0 / 60.0, false);
        glFinish();
    }
    cpu.Report(state);
    state.counters["steps_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    return b;
}

void BM_PhysicsIdleWetStep(benchmark::State& state)
{
    TWetSim* b = RunIdleSteps(state, WetSims());
    if (!b) return;
    // Share of the paper the limited passes covered at the end.
    const TMyRect box = b->Sim->Stepper().FlowRegion();
    state.counters["box_share"] = double(box.GetWidth()) * box.GetHeight() / (double(state.range(0)) * double(state.range(1)));
    b->Sim->Stepper().LimitToActiveRegion = true;
}
BENCHMARK(BM_PhysicsIdleWetStep)
    ->Args({768, 512, 1})
    ->Args({768, 512, 0})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->ArgNames({"w", "h", "limited"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same wet paper in the 30 steps after a partial settle in regional mode (the factory's): the
// dry-up flags' own pass and the water pass's drain on top of the idle-wet step. A paper of its
// own, made as the idle-wet one: the dry-up drains its water.
void BM_PhysicsDryUpStep(benchmark::State& state)
{
    static bench::TBenchCache<std::pair<int, int>, TWetSim> sims(MakeWetSim);
    TWetSim* b = sims.Get({int(state.range(0)), int(state.range(1))});
    if (!b) {
        state.SkipWithError(sims.Error().c_str());
        return;
    }
    TModPaintSim& sim = *b->Sim;
    sim.Stepper().LimitToActiveRegion = state.range(2) != 0;
    for (int i = 0; i < 3; ++i) sim.Stepper().Step(1.0 / 60.0, false);
    b->Session->Support().PaintSettler().SettlePaint(0.5f, false, false);
    sim.Stepper().Step(1.0 / 60.0, false);  // flags the wash
    glFinish();
    bench::TCpuPerIteration cpu;
    for (auto _ : state) {
        sim.Stepper().Step(1.0 / 60.0, false);
        glFinish();
    }
    cpu.Report(state);
    state.counters["dry_up_level"] = sim.DryUpLevel();
    sim.Stepper().LimitToActiveRegion = true;
}
BENCHMARK(BM_PhysicsDryUpStep)
    ->Args({768, 512, 1})
    ->Args({768, 512, 0})
    ->ArgNames({"w", "h", "limited"})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Dry paper, nothing on it: the limited step has no texel to render.
bench::TBenchCache<std::pair<int, int>, TWetSim>& DrySims()
{
    static bench::TBenchCache<std::pair<int, int>, TWetSim> sims([](const std::pair<int, int>& size) {
        auto b = std::make_unique<TWetSim>();
        b->Make(size.first, size.second, 4);
        return b;
    });
    return sims;
}

void BM_PhysicsIdleDryStep(benchmark::State& state)
{
    if (TWetSim* b = RunIdleSteps(state, DrySims())) b->Sim->Stepper().LimitToActiveRegion = true;
}
BENCHMARK(BM_PhysicsIdleDryStep)
    ->Args({768, 512, 1})
    ->Args({768, 512, 0})
    ->Args({1920, 1080, 1})
    ->ArgNames({"w", "h", "limited"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor of the same chain: as many plain copy passes (four: wet front, two advection
// passes, water flow) of a paint-map-size half-float map.
void BM_PhysicsCopyFloor(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    TWetSim* b = WetSimOrSkip(state, w, h);
    if (!b) return;
    TTextureOp& op = b->Sim->TextureOp();
    TGLTexture x(w, h, TGLTextureFormat::tfRGBAFloat16), y(w, h, TGLTextureFormat::tfRGBAFloat16);
    op.ClearTexture(x, glm::vec4(0.5f));
    op.CopyTexture(y, x);
    glFinish();
    bench::TCpuPerIteration cpu;
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) op.CopyTexture(i % 2 ? x : y, i % 2 ? y : x);
        glFinish();
    }
    cpu.Report(state);
    state.counters["steps_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PhysicsCopyFloor)->Args({768, 512})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();

// One pass of the idle-wet step alone at 768 x 512 (0 wet front, 1 and 2 advection, 3 water),
// over the whole paper: what a pass costs per texel, to set against the copy floor.
void BM_PhysicsPass(benchmark::State& state)
{
    TWetSim* b = WetSimOrSkip(state, 768, 512);
    if (!b) return;
    TModPaintSim& sim = *b->Sim;
    TGLFBORenderer* fbo[] = {&sim.FBOWetMaskUpdate, &sim.FBOAdvectPass1, &sim.FBOAdvectPass2, &sim.FBOLBMUpdate};
    TGLFBORenderer& r = *fbo[state.range(0)];
    sim.Stepper().LimitToActiveRegion = false;
    bench::TCpuPerIteration cpu;
    for (auto _ : state) {
        sim.Render(r);
        glFinish();
    }
    cpu.Report(state);
    sim.Stepper().LimitToActiveRegion = true;
    state.SetLabel(r.Name());
}
BENCHMARK(BM_PhysicsPass)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// One idle-wet step pass by pass (bench/PassBreakdown.h): arguments as BM_PhysicsIdleWetStep.
void BM_PhysicsStepPasses(benchmark::State& state)
{
    TWetSim* b = WetSimOrSkip(state, int(state.range(0)), int(state.range(1)));
    if (!b) return;
    TModPaintSim& sim = *b->Sim;
    sim.Stepper().LimitToActiveRegion = state.range(2) != 0;
    StepPassByPass(state, sim);
    sim.Stepper().LimitToActiveRegion = true;
}
BENCHMARK(BM_PhysicsStepPasses)
    ->Args({256, 256, 1})  // small enough to count instructions under callgrind
    ->Args({768, 512, 1})
    ->Args({768, 512, 0})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->ArgNames({"w", "h", "limited"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same idle-wet step, its passes held to a square of n x n texels at the middle of the wet
// disc, pass by pass: how a pass's cost follows the size of what it draws. Each pass has a fixed
// cost, the rasteriser shares a pass among its threads by 64 x 64 tiles, and wet texels cost the
// colour passes more than dry ones, so a small wet region costs more per texel than the paper.
void BM_PhysicsStepOverSquare(benchmark::State& state)
{
    TWetSim* b = WetSimOrSkip(state, 768, 512);
    if (!b) return;
    TModPaintSim& sim = *b->Sim;
    const float n = float(state.range(0));
    const glm::vec2 half = 0.5f * sim.PaperSize() * glm::vec2(n / 768.0f, n / 512.0f);
    sim.Stepper().LimitToActiveRegion = false;
    sim.Stepper().ScissorFlow = true;
    sim.Brush.StrokeRect = {-half.x, -half.y, half.x, half.y};
    StepPassByPass(state, sim);
    sim.Stepper().ScissorFlow = false;
    sim.Brush.StrokeRect = glm::vec4(0.0f);
    sim.Stepper().LimitToActiveRegion = true;
}
BENCHMARK(BM_PhysicsStepOverSquare)
    ->Arg(16)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Arg(512)
    ->ArgName("n")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace quillora
