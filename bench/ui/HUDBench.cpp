// The heads-up layer against the canvas it is drawn over: the real window with a 1920 x 1080
// canvas and paper at pixel scaling 1, the paper wet and stepping between frames. Each round
// draws one canvas frame without the heads-up layer, then the layer alone with everything it can
// show at once: the icon bar with a hovered icon and its hint, the brush hint with the loading
// indicator, the middle-button menu and the geometric aid. glFinish bounds both, so the GPU's
// share counts. Goal: the layer costs at most 5 % of the canvas frame.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "engine/session/PaintingSession.h"
#include "gl/GLError.h"
#include "mainwindow/FormMain.h"
#include "BenchWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <string>

namespace quillora {
namespace {

using bench::ProcessEventsFor;
using bench::Seconds;
using bench::TClock;

void BM_HUDLayerAgainstCanvasFrame(benchmark::State& state)
{
    const int w = 1920, h = 1080;
    std::string error;
    const auto window = bench::OpenPaintingWindow(w, h, error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    TFormMain& form = *window;
    ProcessEventsFor(300);
    TPaintingSession& session = *form.Session();
    form.PushPauseGPU();  // the rounds below step and draw; the window's own frames rest
    form.Canvas()->makeCurrent();
    SetGLErrorChecking(false);
    session.Moisten(2);
    form.Camera().Reset();
    form.Camera().SetPixelScale(1.0f);

    // Everything the layer can show at once.
    THUDScene& hud = form.HUD();
    THUDIcon& eraser = *form.IconManager().FindIcon("IconEraser");
    hud.BrushHint.ShowLoadingHint(0.45f);
    hud.MMBMenu.SetVisible(true);
    form.SetGeometricAidEnabled(true);
    form.RenderHUD();  // pictures made, layout at the canvas size
    form.IconManager().ProcessInteraction({glm::vec2(eraser.Position), false, false});
    form.IconManager().UpdateLabelPosition(glm::vec2(eraser.Position));
    hud.BrushHint.UpdatePosition({600, 500}, {600, 520}, form.Canvas()->height());
    const auto paint = form.Canvas()->OnPaint;
    for (int i = 0; i < 3; ++i) paint();  // programs built

    for (auto _ : state) {
        double canvas = 0, layer = 0;
        int rounds = 0;
        const auto start = TClock::now();
        while (Seconds(start, TClock::now()) < 3.0 || rounds < 10) {
            session.Step();
            form.HUDVisible = false;
            glFinish();
            const auto c0 = TClock::now();
            paint();
            glFinish();
            const auto c1 = TClock::now();
            form.HUDVisible = true;
            form.RenderHUD();
            glFinish();
            const auto c2 = TClock::now();
            canvas += Seconds(c0, c1);
            layer += Seconds(c1, c2);
            ++rounds;
        }
        state.SetIterationTime(Seconds(start, TClock::now()));
        state.counters["ms_canvas"] = canvas / rounds * 1000;
        state.counters["ms_hud"] = layer / rounds * 1000;
        state.counters["pct_hud"] = canvas > 0 ? layer / canvas * 100 : 0;
    }
    state.SetLabel(std::string("goal 5 %: ") + (state.counters["pct_hud"] <= 5.0 ? "met" : "missed"));
    form.PopPauseGPU();
}
BENCHMARK(BM_HUDLayerAgainstCanvasFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace
} // namespace quillora
