// The canvas's view cache at 1920 x 1080 against the headless renderer of the same painting in the
// same run: a normal refresh (the active layer's pass and the composite), a full refresh (every
// layer and the composite), the normal refresh with three stacks and 3 or 8 layers, its passes
// alone, and a refresh limited to a small region of the paper (a stroke in progress).
#include "BenchCanvas.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace quillora {
namespace {

constexpr int W = 1920, H = 1080;

struct TBenchView : bench::TBenchCanvas {
    TBenchView() : TBenchCanvas("BenchComposite") {}
    TGLTexture Target;
    TScissorBox Box;
    bool Scissor = false;

    void Compose()
    {
        Composite.Render();
        glFinish();
    }
};

bench::TBenchCache<int, TBenchView>& BenchViews()
{
    static bench::TBenchCache<int, TBenchView> items([](const int& layers) {
        auto b = std::make_unique<TBenchView>();
        b->Make(W, H, 4);
        b->Session->Paper().ArtworkInfo.SetTextureDegree(0.8f);
        b->Target.InitFormatSize(W, H, TGLTextureFormat::tfRGBA);
        b->MakeCanvas(W, H, layers, layers / 2);
        TBenchView* v = b.get();
        b->Composite.BeforeRender = [v](TGLFBORenderer&) {
            if (v->Scissor) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(v->Box.X, v->Box.Y, v->Box.Width, v->Box.Height);
            }
        };
        b->Session->Renderer().Render(b->Target);  // builds the programs outside the timing
        b->Cache->Render();
        b->Compose();
        return b;
    });
    return items;
}

TBenchView* Get(benchmark::State& state, int layers)
{
    TBenchView* b = BenchViews().Get(layers);
    if (b == nullptr) state.SkipWithError(BenchViews().Error().c_str());
    return b;
}

void BM_ViewCacheArtworkRender(benchmark::State& state)
{
    TBenchView* b = Get(state, 3);
    if (!b) return;
    for (auto _ : state) {
        b->Session->Renderer().Render(b->Target);
        glFinish();
    }
}
BENCHMARK(BM_ViewCacheArtworkRender)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewCacheNormalRefresh(benchmark::State& state)
{
    TBenchView* b = Get(state, int(state.range(0)));
    if (!b) return;
    for (auto _ : state) {
        b->Cache->Render();
        b->Compose();
    }
}
BENCHMARK(BM_ViewCacheNormalRefresh)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// What each pass of a normal refresh costs: the active layer's pass alone, and the composite
// alone with the programs fixed to their case (1) or the general ones (0).
void BM_ViewCacheActivePass(benchmark::State& state)
{
    TBenchView* b = Get(state, 3);
    if (!b) return;
    for (auto _ : state) {
        b->Cache->Render();
        glFinish();
    }
}
BENCHMARK(BM_ViewCacheActivePass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewCacheComposite(benchmark::State& state)
{
    TBenchView* b = Get(state, 3);
    if (!b) return;
    b->Scene->SetFixedCasePrograms(state.range(0) != 0);
    for (auto _ : state) b->Compose();
    b->Scene->SetFixedCasePrograms(true);
}
BENCHMARK(BM_ViewCacheComposite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewCacheFullRefresh(benchmark::State& state)
{
    TBenchView* b = Get(state, 3);
    if (!b) return;
    for (auto _ : state) {
        b->Cache->RenderNow(true);
        b->Compose();
    }
}
BENCHMARK(BM_ViewCacheFullRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

// A stroke in progress on a small part of the paper: the active pass and the composite redraw a
// 160 x 120 pixel box only.
void BM_ViewCacheRegionRefresh(benchmark::State& state)
{
    TBenchView* b = Get(state, 3);
    if (!b) return;
    b->Box = {880, 480, 160, 120};
    b->Cache->SetActiveRegion(b->Box);
    b->Scissor = true;
    for (auto _ : state) {
        b->Cache->Render();
        b->Compose();
    }
    b->Scissor = false;
    b->Cache->SetActiveRegion(std::nullopt);
}
BENCHMARK(BM_ViewCacheRegionRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace quillora
