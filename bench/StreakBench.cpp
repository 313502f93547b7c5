// What the wet paint's streaks cost on the 1920 x 1080 canvas: the view cache's active-layer pass
// (the wet paint read slightly off its point along the flow) and a whole frame (one simulation
// step, the active pass and the composite), each with the streaks off, with feathering (the
// paper's defaults) and with feathering and dithering. The paper holds a wet circle stroke that
// still flows, so the streaks act where they would on a canvas being painted.
#include "brush/BrushHead.h"
#include "BenchCanvas.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace quillora {
namespace {

constexpr int W = 1920, H = 1080, Layers = 3;

struct TStreakView : bench::TBenchCanvas {
    TStreakView() : TBenchCanvas("StreakComposite") {}
    int Frame = 0;

    // The brush pressed on a circle around the paper's middle, at the given frame.
    void Place()
    {
        TPaintingSession& s = *Session;
        const glm::vec2 paper = s.Sim().PaperSize();
        const float a = float(Frame) * 0.05f, pressure = 0.6f;
        TBrushPose pose;
        pose.Pos = {std::cos(a) * paper.x * 0.2f, s.Head().GetHeightFromPressure(pressure, 0.0f, 0.0f), std::sin(a) * paper.y * 0.2f};
        pose.Pressure = pressure;
        s.SetBrushPose(pose, true);
    }
};

// 0 streaks off, 1 feathering (the defaults), 2 feathering and dithering.
void SetStreaks(TPaintingSession& s, int mode)
{
    TSettingsModel& m = s.Settings();
    m.SetChecked(TSettingId::sCheckBox_Streak_Enhancement, mode > 0);
    m.SetChecked(TSettingId::sCheckBox_AdvectWithNoise, mode > 0);
    m.SetChecked(TSettingId::sCheckBox_Render_Enhance_Auto_Feather, mode > 0);
    m.SetChecked(TSettingId::sCheckBox_Render_Enhance_Auto_Dither, mode > 1);
    s.UpdateStreakFactors();
}

bench::TBenchCache<int, TStreakView>& StreakViews()
{
    static bench::TBenchCache<int, TStreakView> items([](const int&) {
        auto b = std::make_unique<TStreakView>();
        b->Make(W, H, 2);
        b->MakeCanvas(W, H, Layers, 1);
        // A wet stroke still flowing: most of a circle, the brush then lifted.
        b->Place();
        b->Session->StrokeDown();
        for (int i = 0; i < 90; ++i) {
            ++b->Frame;
            b->Place();
            b->Session->Step();
        }
        b->Session->StrokeUp();
        // Every program of every case made outside the timing.
        for (int mode : {0, 1, 2}) {
            SetStreaks(*b->Session, mode);
            b->Cache->Render();
            b->Composite.Render();
        }
        glFinish();
        return b;
    });
    return items;
}

TStreakView* Get(benchmark::State& state)
{
    TStreakView* b = StreakViews().Get(0);
    if (b == nullptr) state.SkipWithError(StreakViews().Error().c_str());
    return b;
}

const char* const ModeNames[] = {"off", "feather", "feather+dither"};

// The active layer's pass of the canvas's view cache, the wet stroke standing still.
void BM_StreakActivePass(benchmark::State& state)
{
    TStreakView* b = Get(state);
    if (!b) return;
    SetStreaks(*b->Session, int(state.range(0)));
    state.SetLabel(ModeNames[state.range(0)]);
    for (auto _ : state) {
        b->Cache->Render();
        glFinish();
    }
    SetStreaks(*b->Session, 1);
}
BENCHMARK(BM_StreakActivePass)->DenseRange(0, 2)->ArgName("streaks")->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole frame while the stroke's water runs: one simulation step (brush lifted), the active
// pass and the composite.
void BM_StreakFrame(benchmark::State& state)
{
    TStreakView* b = Get(state);
    if (!b) return;
    SetStreaks(*b->Session, int(state.range(0)));
    state.SetLabel(ModeNames[state.range(0)]);
    for (auto _ : state) {
        b->Session->Step();
        b->Cache->Render();
        b->Composite.Render();
        glFinish();
    }
    SetStreaks(*b->Session, 1);
}
BENCHMARK(BM_StreakFrame)->DenseRange(0, 2)->ArgName("streaks")->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace quillora
