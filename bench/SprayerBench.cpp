// A sprayed frame next to a brushed one, both whole session frames (brush physics, mesh upload,
// one simulation step) at 768 x 512 and 1920 x 1080: the brush strokes a circle pressed into the
// paper, or hovers over the same circle in sprayer mode while its drops land (after a second of
// spraying, so drops fly and land in every frame measured). The goal: sprayed <= 1.3 x brushed.
#include "brush/BrushHead.h"
#include "BenchSim.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>

namespace quillora {
namespace {

constexpr float Pressure = 0.6f;

void Place(TPaintingSession& s, int frame)
{
    const glm::vec2 paper = s.Sim().PaperSize();
    const float a = float(frame) * 0.02f;
    TBrushPose pose;
    pose.Pos = {std::cos(a) * paper.x * 0.25f, s.Head().GetHeightFromPressure(Pressure, 0.0f, 0.0f), std::sin(a) * paper.y * 0.25f};
    pose.Pressure = Pressure;
    s.SetBrushPose(pose, true);
}

// Arguments: width, height, sprayed. A fresh session per case: both start on blank paper.
void BM_SprayedStep(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const bool sprayed = state.range(2) != 0;
    bench::TBenchCache<int, bench::TBenchSim> cache([&](const int&) {
        auto b = std::make_unique<bench::TBenchSim>();
        b->Make(w, h, 2);
        return b;
    });
    bench::TBenchSim* b = cache.Get(0);
    if (!b) {
        state.SkipWithError(cache.Error().c_str());
        return;
    }
    TPaintingSession& s = *b->Session;
    s.SetSprayerMode(sprayed);
    int frame = 0;
    Place(s, frame);
    s.StrokeDown();
    for (int i = 0; i < 60; ++i) {
        Place(s, ++frame);
        s.Step();
    }
    glFinish();
    const long long emitted = s.Head().Sprayer.PFXMan().EmittedCount();
    for (auto _ : state) {
        Place(s, ++frame);
        s.Step();
        glFinish();  // a frame is done only when the GPU is
    }
    state.counters["drops_per_frame"] = double(s.Head().Sprayer.PFXMan().EmittedCount() - emitted) / double(state.iterations());
    state.counters["drops_alive"] = double(s.Head().Sprayer.PFXMan().Count());
    s.StrokeUp();
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (auto [w, h] : {std::pair<std::int64_t, std::int64_t>{768, 512}, {1920, 1080}})
        for (std::int64_t sprayed : {0, 1}) b->Args({w, h, sprayed});
    b->ArgNames({"w", "h", "sprayed"})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}

BENCHMARK(BM_SprayedStep)->Apply(Sizes);

} // namespace
} // namespace quillora
