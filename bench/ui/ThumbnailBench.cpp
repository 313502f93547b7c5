// The thumbnail work against the frames it rides on: the real window with a 1920 x 1080 canvas
// and paper at pixel scaling 1, eight painted layers, the layers list shown and the navigator
// in "Real-time" (chosen from its menu: a new picture every 5th canvas frame). A scripted stroke
// is painted frame by frame: each frame steps the painting and draws the canvas; the navigator
// hears of each frame as the window tells it; after each stroke the row of the painted layer is
// made again, as the window does when a stroke ends (the other rows did not change). glFinish bounds each part, so the GPU's share counts.
// Goal: all thumbnail work (the navigator's cache and picture, the rows after each stroke) at
// most 5 % of the mean frame time of the same run. The classic list view's sprite cache is not
// in use while the list view shows, so it costs nothing here.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "engine/artwork/LayerManager.h"
#include "engine/session/PaintingSession.h"
#include "gl/GLError.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/FormThumbnail.h"
#include "panels/layers/FrLayers.h"
#include "BenchWindow.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QMenu>

#include <cmath>
#include <string>

namespace quillora {
namespace {

using bench::ProcessEventsFor;
using bench::Seconds;
using bench::TClock;

constexpr int LayerCount = 8;
constexpr int FramesPerStroke = 60;

void BM_ThumbnailWorkAgainstFrames(benchmark::State& state)
{
    const int w = 1920, h = 1080;
    const auto window = bench::OpenPaintingWindowOrSkip(state, w, h);
    if (!window) return;
    TFormMain& form = *window;
    TPaintingSession& session = *form.Session();
    form.PushPauseGPU();  // the rounds below step and draw; the window's own frames rest
    form.Canvas()->makeCurrent();
    SetGLErrorChecking(false);
    session.Engine().SetUserOptionPowerSavingMode(false);
    form.Camera().Reset();
    form.Camera().SetPixelScale(1.0f);

    // A stroke across the paper at height z, one frame per pose.
    const glm::vec2 paper{10.0f * float(w) / float(h), 10.0f};
    TBrushPose pose = session.BrushPose();
    int frame = 0;
    const auto stepAt = [&](float z, float pressure) {
        const float t = float(frame % FramesPerStroke) / float(FramesPerStroke);
        pose.Pos = {-0.4f * paper.x + 0.8f * paper.x * t, pose.Pos.y, z};
        pose.Pressure = pressure;
        session.SetBrushPose(pose, true);
        session.Step();
        ++frame;
    };
    const auto stroke = [&](float z) {
        stepAt(z, 0.0f);
        session.StrokeDown();
        for (int i = 1; i < FramesPerStroke; ++i) stepAt(z, 0.8f);
        session.StrokeUp();
        stepAt(z, 0.0f);
    };
    // Eight layers, each with a stroke of its own.
    while (session.Layers().Count() < LayerCount) form.Commands().Action("Action_LayerAdd")->trigger();
    form.Canvas()->makeCurrent();
    for (int l = 0; l < LayerCount; ++l) {
        session.Layers().SetActiveLayerIndex(l);
        session.Moisten(2);
        stroke(-0.4f * paper.y + 0.8f * paper.y * float(l) / float(LayerCount - 1));
    }
    form.UpdateAllCache();

    // The list shown, the navigator shown in "Real-time".
    form.Tools().ShowLayersWindow();
    TFrLayers* list = form.Tools().LayersPanel();
    form.Commands().Action("Action_Show_WholeView")->trigger();
    TNavigator* navigator = form.Tools().Navigator();
    if (!list || !navigator || !navigator->Window()) {
        state.SkipWithError("no layers list or navigator");
        form.PopPauseGPU();
        return;
    }
    for (QAction* a : navigator->Window()->Menu()->findChildren<QAction*>())
        if (a->text().remove('&') == QStringLiteral("Real-time")) a->trigger();
    if (navigator->GetThumbnailUpdateMode() != TUpdateMode::umRealTime) {
        state.SkipWithError("the navigator's \"Real-time\" was not found");
        form.PopPauseGPU();
        return;
    }
    ProcessEventsFor(300);
    form.Canvas()->makeCurrent();
    const auto paint = form.Canvas()->OnPaint;
    for (int i = 0; i < 3; ++i) paint();  // programs built
    const int refreshesBefore = navigator->Window()->RefreshCount();

    for (auto _ : state) {
        double frames = 0, navigatorWork = 0, rowWork = 0;
        int frameCount = 0, strokes = 0;
        const auto start = TClock::now();
        while (Seconds(start, TClock::now()) < 6.0 || strokes < 3) {
            form.Canvas()->makeCurrent();
            session.Moisten(2);
            stepAt(0.0f, 0.0f);
            session.StrokeDown();
            for (int i = 1; i < FramesPerStroke; ++i) {
                glFinish();
                const auto f0 = TClock::now();
                stepAt(0.1f * float(strokes % 5), 0.8f);
                paint();
                glFinish();
                const auto f1 = TClock::now();
                navigator->FrameRendered(true);
                glFinish();
                const auto f2 = TClock::now();
                frames += Seconds(f0, f1);
                navigatorWork += Seconds(f1, f2);
                ++frameCount;
            }
            session.StrokeUp();
            stepAt(0.0f, 0.0f);
            glFinish();
            const auto r0 = TClock::now();
            list->RefreshThumbnail(session.Layers().ActiveLayerIndex());
            glFinish();
            rowWork += Seconds(r0, TClock::now());
            ++strokes;
        }
        state.SetIterationTime(Seconds(start, TClock::now()));
        const double n = double(std::max(frameCount, 1));
        state.counters["ms_frame"] = frames / n * 1000;
        state.counters["ms_navigator_per_frame"] = navigatorWork / n * 1000;
        state.counters["ms_rows_per_stroke"] = rowWork / double(std::max(strokes, 1)) * 1000;
        state.counters["ms_thumbs_per_frame"] = (navigatorWork + rowWork) / n * 1000;
        state.counters["pct_thumbs"] = frames > 0 ? (navigatorWork + rowWork) / frames * 100 : 0;
        state.counters["frames"] = frameCount;
    }
    state.counters["navigator_pictures"] = navigator->Window()->RefreshCount() - refreshesBefore;
    state.SetLabel(std::string("goal 5 %: ") + (state.counters["pct_thumbs"] <= 5.0 ? "met" : "missed"));
    form.PopPauseGPU();
}
BENCHMARK(BM_ThumbnailWorkAgainstFrames)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace
} // namespace quillora
