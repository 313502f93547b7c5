// The heads-up layer against the canvas it is drawn over: the real window with a 1920 x 1080
// canvas and paper at pixel scaling 1, the paper wet and stepping between frames. Each round
// draws one canvas frame without the heads-up layer, then the layer alone with everything it can
// show at once: the icon bar with a hovered icon and its hint, the brush hint with the loading
// indicator, the middle-button menu and the geometric aid. glFinish bounds both, so the GPU's
// share counts. Goal: the layer costs at most 5 % of the canvas frame. Each round measures both
// back to back, so a load that slows one slows the other alike; the figure is the median of the
// rounds' ratios. Then the layer is drawn with and without each of its top items in turn, to show
// where its time goes; QUILLORA_HUD_SHOT names a PNG to save the canvas with the layer into.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "engine/session/PaintingSession.h"
#include "gl/GLError.h"
#include "mainwindow/FormMain.h"
#include "view/HUDScene.h"
#include "BenchWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace quillora {
namespace {

using bench::ProcessEventsFor;
using bench::Seconds;
using bench::TClock;

void BM_HUDLayerAgainstCanvasFrame(benchmark::State& state)
{
    const int w = 1920, h = 1080;
    const auto window = bench::OpenPaintingWindowOrSkip(state, w, h);
    if (!window) return;
    TFormMain& form = *window;
    TPaintingSession& session = *form.Session();
    form.PushPauseGPU();  // the rounds below step and draw; the window's own frames rest
    form.Canvas()->makeCurrent();
    SetGLErrorChecking(false);
    session.Moisten(2);
    form.Camera().Reset();
    form.Camera().SetPixelScale(1.0f);

    // Everything the layer can show at once.
    THUDScene& hud = form.HUD().Scene();
    THUDIcon& eraser = *form.HUD().IconManager().FindIcon("IconEraser");
    hud.BrushHint.ShowLoadingHint(0.45f);
    hud.MMBMenu.SetVisible(true);
    form.HUD().SetGeometricAidEnabled(true);
    form.HUD().Render();  // pictures made, layout at the canvas size
    // The pointer over the eraser icon: the icon is hovered and the aid follows the pointer.
    const QPointF pointer(eraser.Position.x, eraser.Position.y);
    QMouseEvent move(QEvent::MouseMove, pointer, form.Canvas()->mapToGlobal(pointer), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(form.Canvas(), &move);
    form.HUD().IconManager().ProcessInteraction({glm::vec2(eraser.Position), false, false});
    form.HUD().IconManager().UpdateLabelPosition(glm::vec2(eraser.Position));
    hud.BrushHint.UpdatePosition({600, 500}, {600, 520}, form.Canvas()->height());
    const auto paint = form.Canvas()->OnPaint;
    for (int i = 0; i < 3; ++i) paint();  // programs built
    // The draws of the pictures and texts of a frame (gathered: one unless textures overflow).
    const int drawsBefore = hud.Renderer().DrawCalls();
    form.HUD().Render();
    state.counters["quad_draws"] = hud.Renderer().DrawCalls() - drawsBefore;

    for (auto _ : state) {
        double canvas = 0, layer = 0, issue = 0;
        std::vector<double> ratios;
        const auto start = TClock::now();
        while (Seconds(start, TClock::now()) < 3.0 || ratios.size() < 10) {
            session.Step();
            form.HUD().Visible = false;
            glFinish();
            const auto c0 = TClock::now();
            paint();
            glFinish();
            const auto c1 = TClock::now();
            form.HUD().Visible = true;
            form.HUD().Render();
            const auto issued = TClock::now();
            glFinish();
            const auto c2 = TClock::now();
            issue += Seconds(c1, issued);
            canvas += Seconds(c0, c1);
            layer += Seconds(c1, c2);
            if (Seconds(c0, c1) > 0) ratios.push_back(Seconds(c1, c2) / Seconds(c0, c1));
        }
        state.SetIterationTime(Seconds(start, TClock::now()));
        const double rounds = double(std::max<std::size_t>(ratios.size(), 1));
        std::sort(ratios.begin(), ratios.end());
        state.counters["ms_canvas"] = canvas / rounds * 1000;
        state.counters["ms_hud"] = layer / rounds * 1000;
        state.counters["ms_hud_issue"] = issue / rounds * 1000;  // the layer's time before the GPU's share
        state.counters["pct_hud"] = ratios.empty() ? 0 : ratios[ratios.size() / 2] * 100;
    }
    // What each top item of the layer costs: the layer drawn whole and without the item, in turn
    // after the same canvas frame; the median difference in milliseconds.
    std::vector<TGLSceneNode*> shown;
    for (int i = 0; i < hud.Root().ChildCount(); ++i)
        if (hud.Root().Child(i).Visible()) shown.push_back(&hud.Root().Child(i));
    const auto layerMs = [&] {
        paint();
        glFinish();
        const auto t0 = TClock::now();
        form.HUD().Render();
        glFinish();
        return Seconds(t0, TClock::now()) * 1000;
    };
    for (TGLSceneNode* item : shown) {
        std::vector<double> saved;
        bool ownsVisibility = true;
        for (int r = 0; r < 15 && ownsVisibility; ++r) {
            const double whole = layerMs();
            item->SetVisible(false);
            saved.push_back(whole - layerMs());
            ownsVisibility = !item->Visible();   // the aid's target is shown by the aid's hook
            item->SetVisible(true);
        }
        std::sort(saved.begin(), saved.end());
        if (ownsVisibility) state.counters["ms_" + item->Name()] = saved[saved.size() / 2];
    }
    const glm::ivec2 viewport{form.Canvas()->width(), form.Canvas()->height()};
    // A picture of the canvas with the layer over it, to compare before and after a change.
    if (const char* shot = std::getenv("QUILLORA_HUD_SHOT")) {
        paint();
        form.HUD().Render();
        const int w = viewport.x, h = viewport.y;
        QImage image(w, h, QImage::Format_RGBA8888);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        image.mirrored(false, true).save(QString::fromLocal8Bit(shot), "PNG");
    }
    state.SetLabel(std::string("goal 5 %: ") + (state.counters["pct_hud"] <= 5.0 ? "met" : "missed"));
    form.PopPauseGPU();
}
BENCHMARK(BM_HUDLayerAgainstCanvasFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace
} // namespace quillora
