// The paper windows on the 1920 x 1080 painting window:
// - a one-second drag of "Boundary Darkening" (60 moves through the slider's own widget) while
//   the window paints: the view-cache refreshes per canvas frame (goal: at most one);
// - the moisture view beside a wet painting: its picture (made by the simulation's program on the
//   painting's context, ten times a second) and its plane (drawn on its own context each time the
//   tilt or picture changes), against the canvas frame (goal: at most 1 % of a frame).
// Run under xvfb-run (make bench does); state the machine's load with the figures.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "BenchWindow.h"
#include "engine/session/PaintingSession.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/WindowParts.h"
#include "panels/paper/FrPaperOp.h"
#include "panels/paper/ThumbMoisture.h"
#include "panels/papermat/FrPaperMat.h"
#include "panels/widgets/ValueWidget.h"
#include "panels/widgets/WidgetBinder.h"
#include "view/MoistureView.h"
#include "view/ScreenCache.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QOpenGLWidget>

#include <algorithm>
#include <string>

namespace quillora {
namespace {

using bench::ProcessEventsFor;
using bench::TCanvasFrameWatch;
using bench::Seconds;
using bench::TClock;

std::unique_ptr<TFormMain> OpenWindowWithPaperPanels(std::string& error)
{
    TPaintingSessionOptions options;
    options.Width = 1920;
    options.Height = 1080;
    TWindowPanels panels;
    panels.AsProgram = false;  // no program services here
    auto form = MakeMainWindow(options, panels);
    form->Life().OnTerminate = [] {};
    form->show();
    form->Display().SetClientDimensions(1920, 1080);
    const auto ready = TClock::now() + std::chrono::seconds(60);
    while ((!form->Session() || !form->Tools().PaperMatPanel() || !form->Tools().PaperOpPanel()) && TClock::now() < ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (form->Session() && form->Tools().PaperMatPanel() && form->Tools().PaperOpPanel()) return form;
    error = "no painting with its paper panels within 60 s";
    return nullptr;
}

void BM_BoundaryDarkeningDrag(benchmark::State& state)
{
    std::string error;
    const auto window = OpenWindowWithPaperPanels(error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    TFormMain& form = *window;
    form.Tools().ShowPaperMatWindow();
    ProcessEventsFor(500);
    auto* slider = dynamic_cast<TValueWidget*>(form.Tools().PaperMatPanel()->Binder().WidgetOf(TSettingId::sFrameImageSlider_Boundary_Darkening));
    TScreenCache* cache = form.ScreenCaching();
    if (!slider || !cache) {
        state.SkipWithError("no slider or no screen cache");
        return;
    }
    // A refresh of the stacks starts with the deepest inactive pass; the active pass comes last.
    int refreshes = 0, frames = 0, worst = 0, inFrame = 0;
    TCacheRole last = TCacheRole::crActive;
    int lastLayer = -1;
    cache->OnPass = [&](const TViewCachePass& p) {
        if (p.Role == TCacheRole::crInactive && (last != TCacheRole::crInactive || p.LayerIndex > lastLayer)) {
            ++refreshes;
            ++inFrame;
        }
        last = p.Role;
        lastLayer = p.LayerIndex;
    };
    const TCanvasFrameWatch watch(*form.Canvas(), [&] {
        ++frames;
        worst = std::max(worst, inFrame);
        inFrame = 0;
        last = TCacheRole::crActive;
    });
    for (auto _ : state) {
        refreshes = frames = worst = inFrame = 0;
        const auto start = TClock::now();
        for (int i = 0; i < 60; ++i) {
            slider->SetBoundValue(double(i % 30) / 29.0);
            form.ResetIdle();
            const auto next = start + std::chrono::microseconds(16667 * (i + 1));
            while (TClock::now() < next) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        ProcessEventsFor(100);  // the last move reaches the picture
        state.SetIterationTime(Seconds(start, TClock::now()));
        state.counters["frames"] = frames;
        state.counters["refreshes"] = refreshes;
        state.counters["refreshes_per_frame"] = frames > 0 ? double(refreshes) / frames : 0.0;
        state.counters["most_in_a_frame"] = worst;
    }
    cache->OnPass = nullptr;
    state.SetLabel(worst <= 1 ? "goal met: at most one refresh a frame" : "goal missed: more than one refresh in a frame");
}
BENCHMARK(BM_BoundaryDarkeningDrag)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MoistureViewShareOfAFrame(benchmark::State& state)
{
    std::string error;
    const auto window = OpenWindowWithPaperPanels(error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    TFormMain& form = *window;
    form.Tools().ShowPaperOpWindow();
    ProcessEventsFor(500);
    TThumbMoisture* view = form.Tools().PaperOpPanel()->MoistureView();
    if (!view || !view->isVisible()) {
        state.SkipWithError("the moisture view does not show");
        return;
    }
    form.Canvas()->makeCurrent();
    form.Session()->Moisten(2);
    form.ResetIdle();
    ProcessEventsFor(500);
    for (auto _ : state) {
        // The canvas frame: the window's own frames while the wet paper moves.
        int frames = 0;
        const auto start = TClock::now();
        {
            const TCanvasFrameWatch watch(*form.Canvas(), [&] { ++frames; });
            while (Seconds(start, TClock::now()) < 2.0 || frames < 10) {
                form.ResetIdle();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
        }
        const double frame = Seconds(start, TClock::now()) / frames;
        // The picture, 20 times, finished once at the end: in the program it is queued with the
        // canvas frame's own passes, never waited for alone.
        const int n = 20;
        form.Canvas()->makeCurrent();
        glFinish();
        auto t0 = TClock::now();
        for (int i = 0; i < n; ++i) view->Follow(true);
        form.Canvas()->makeCurrent();
        glFinish();
        const double picture = Seconds(t0, TClock::now()) / n;
        // The plane: the view's drawing of one frame, 20 times, finished at the end (drawn here on the
        // painting's context, which shares the picture, into its framebuffer; the next canvas
        // frame draws over it). Putting the view on screen rides on the window's composition,
        // which the canvas's own frame makes anyway.
        TMoistureView plane;
        form.Canvas()->makeCurrent();
        plane.RenderPicture(form.Session()->Sim(), view->Frame().SheetPx.z, view->Frame().SheetPx.w);
        glFinish();
        t0 = TClock::now();
        for (int i = 0; i < n; ++i) {
            TMoistureFrame f = view->Frame();
            f.TurnDeg = 3.0f * float(i % 10);
            f.Level = i % 2 == 0;
            plane.Draw(f);
        }
        glFinish();
        const double planeDraw = Seconds(t0, TClock::now()) / n;
        plane.ReleaseView();
        plane.ReleasePicture();
        view->LevelSurface();
        // Per frame: the plane each frame at most, the picture at most ten times a second.
        const double share = (planeDraw + picture * std::min(1.0, frame / 0.1)) / frame;
        state.SetIterationTime(frame);
        state.counters["ms_frame"] = frame * 1000;
        state.counters["ms_picture"] = picture * 1000;
        state.counters["ms_plane"] = planeDraw * 1000;
        state.counters["pct_of_frame"] = share * 100;
    }
    state.SetLabel(state.counters["pct_of_frame"] <= 1.0 ? "goal met: at most 1 % of a frame" : "goal missed: over 1 % of a frame");
}
BENCHMARK(BM_MoistureViewShareOfAFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillora
