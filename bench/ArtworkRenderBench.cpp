// The headless artwork render: three layers over the paper at 768 x 512 and 1920 x 1080, into an
// RGBA8 target on the GPU ("Render") and with the read-back into a picture ("Bitmap"); "Render"
// also with the general programs, no case fixed at compile time ("RenderGeneral").
#include "engine/artwork/Paper.h"
#include "engine/display/ArtworkRenderer.h"
#include "BenchSim.h"

#include <benchmark/benchmark.h>
#include <epoxy/egl.h>

#include <map>
#include <memory>

namespace quillora {
namespace {

struct TBenchArtwork : bench::TBenchSim {
    TGLTexture Target;
};

bench::TBenchCache<std::pair<int, int>, TBenchArtwork>& BenchArtworks()
{
    static bench::TBenchCache<std::pair<int, int>, TBenchArtwork> items([](const std::pair<int, int>& size) {
        const int w = size.first, h = size.second;
        auto b = std::make_unique<TBenchArtwork>();
        b->Make(w, h, 4);
        b->Session->Paper().ArtworkInfo.SetTextureDegree(0.8f);
        b->Target.InitFormatSize(w, h, TGLTextureFormat::tfRGBA);
        b->Session->Renderer().Render(b->Target);  // builds the programs outside the timing
        glFinish();
        return b;
    });
    return items;
}

void BM_ArtworkRender(benchmark::State& state)
{
    TBenchArtwork* b = BenchArtworks().Get({int(state.range(0)), int(state.range(1))});
    if (b == nullptr) {
        state.SkipWithError(BenchArtworks().Error().c_str());
        return;
    }
    for (auto _ : state) {
        b->Session->Renderer().Render(b->Target);
        glFinish();
    }
}
BENCHMARK(BM_ArtworkRender)->Args({768, 512})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArtworkRenderGeneral(benchmark::State& state)
{
    TBenchArtwork* b = BenchArtworks().Get({int(state.range(0)), int(state.range(1))});
    if (b == nullptr) {
        state.SkipWithError(BenchArtworks().Error().c_str());
        return;
    }
    b->Session->Renderer().FixedCasePrograms = false;
    for (auto _ : state) {
        b->Session->Renderer().Render(b->Target);
        glFinish();
    }
    b->Session->Renderer().FixedCasePrograms = true;
}
BENCHMARK(BM_ArtworkRenderGeneral)->Args({768, 512})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArtworkRenderBitmap(benchmark::State& state)
{
    TBenchArtwork* b = BenchArtworks().Get({int(state.range(0)), int(state.range(1))});
    if (b == nullptr) {
        state.SkipWithError(BenchArtworks().Error().c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(b->Session->Renderer().RenderBitmap());
}
BENCHMARK(BM_ArtworkRenderBitmap)->Args({768, 512})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace quillora
