// The main window painting: the real window at 768 x 512 and 1920 x 1080 papers shown at pixel
// scaling 1, the paper wet, the brush pressed and driven round a circle through the scene
// cursor, as the mouse would. Reports frames per second and the milliseconds of a frame split
// into brush (physics, mesh upload), simulation and display (drawing the canvas, composing and
// showing the window, the event loop), with their shares. The display is split further, per
// frame: the view cache's refresh, the composite of its buffers, the overlays drawn after it
// (brush, heads-up), the window's composition and swap after the canvas is drawn, and the rest
// (the event loop, timers, paints that showed no new step). The rate ("fps") is measured first
// with nothing added to the frame; the split follows over as many frames again, with glFinish at
// the phase boundaries so the GPU's share counts where it is issued (only this benchmark installs
// it; "fps_split" is the rate the drained frames would run at), each phase also in the process's
// CPU time ("cpu_ms_"), which a busy machine disturbs less than the clock; a frame counts once it
// has ended. QUILLORA_BENCH_FRAME_TRACE=1 writes each drained frame's parts to stderr. The rate's
// frames also count the read-backs that waited for the GPU (a painting frame needs none). Both
// circles report the texels the simulation's passes draw a step, which tells whether they do the
// same work. Both circles
// also report the CPU time the process spends a frame: on a software renderer that is the work of
// a frame, which the load of a busy machine does not change the way it changes the rates.
//
// Each circle is painted on wet paper (the whole paper moves every step) and on dry paper
// (only the stroke's surroundings do); at 768 x 512 also with the screen cache paced by its own
// timer instead of the frames (the last argument). Beside it, the same circle painted headlessly by the same painting session on an offscreen
// surface: the rate without a window. Goals: 30 frames per second at 768 x 512, 15 at
// 1920 x 1080; a missed goal names the costliest phase. Last, a minute without input on a dried
// painting: the CPU the idle window takes.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "brush/BrushHead.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "gl/GLError.h"
#include "gl/GLTextureTransfer.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormMainCommands.h"
#include "params/SettingsModel.h"
#include "view/CanvasScene.h"
#include "view/ScreenCache.h"
#include "view/ViewCacheScene.h"
#include "BenchWindow.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QOffscreenSurface>
#include <QOpenGLWidget>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace quillora {
namespace {

using bench::ProcessEventsFor;
using bench::TCanvasFrameWatch;
using bench::Seconds;
using bench::TClock;

// The circle the brush follows: a quarter of the paper's height across, one turn in 120 frames.
constexpr int FramesPerTurn = 120;
glm::vec2 CirclePoint(glm::vec2 paperSize, int frame)
{
    const float r = paperSize.y * 0.25f;
    const float a = float(frame) / FramesPerTurn * 6.2831853f;
    return {r * std::cos(a), r * std::sin(a)};
}


// The CPU the whole process has used, the software renderer's threads included: on a software
// renderer the work a frame takes, whatever else the machine runs meanwhile.
double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The texels the simulation's passes drew (every target counted) since the trace was last read;
// the trace is emptied.
double TakeDrawnTexels(TPassTrace& trace)
{
    double texels = 0.0;
    for (const TPassTraceEntry& e : trace) {
        double drawn = double(e.Region.GetWidth()) * double(e.Region.GetHeight());
        if (!e.Rects.empty()) {
            drawn = 0.0;
            for (const TMyRect& r : e.Rects) drawn += double(r.GetWidth()) * double(r.GetHeight());
        }
        texels += drawn * double(e.Targets.size());
    }
    trace.clear();
    return texels;
}

struct TPhaseTimes {
    double Brush = 0, Sim = 0, Display = 0, Paint = 0;
    double Refresh = 0, Composite = 0, Overlays = 0, Compose = 0, Composed = 0, Texels = 0;
    double CpuBrush = 0, CpuSim = 0, CpuDisplay = 0;  // the process's CPU seconds in each phase
    int Frames = 0, Paints = 0, Steps = 0, RefreshPasses = 0;
    std::uint64_t ReadBackWaits = 0;

    TPhaseTimes& operator+=(const TPhaseTimes& o)
    {
        Brush += o.Brush, Sim += o.Sim, Display += o.Display, Paint += o.Paint;
        Refresh += o.Refresh, Composite += o.Composite, Overlays += o.Overlays, Compose += o.Compose;
        Composed += o.Composed, Texels += o.Texels;
        CpuBrush += o.CpuBrush, CpuSim += o.CpuSim, CpuDisplay += o.CpuDisplay;
        Frames += o.Frames, Paints += o.Paints, Steps += o.Steps, RefreshPasses += o.RefreshPasses;
        ReadBackWaits += o.ReadBackWaits;
        return *this;
    }
};

// With QUILLORA_BENCH_FRAME_TRACE set, each frame of the split is written to stderr: the
// milliseconds of its phases (and the process's CPU milliseconds in them), its steps, the view
// cache's passes and the share of the view composed, and the read-backs that waited for the GPU.
void TraceFrame(int index, const TPhaseTimes& f)
{
    static const bool on = std::getenv("QUILLORA_BENCH_FRAME_TRACE") != nullptr;
    if (!on) return;
    std::fprintf(stderr,
                 "frame %d: brush %.1f, sim %.1f (cpu %.1f, %d steps), display %.1f (cpu %.1f): refresh %.1f (%d passes), "
                 "composite %.1f (%.0f%% of the view), overlays %.1f, compose and swap %.1f; read-back waits %llu\n",
                 index, f.Brush * 1000, f.Sim * 1000, f.CpuSim * 1000, f.Steps, f.Display * 1000, f.CpuDisplay * 1000,
                 f.Refresh * 1000, f.RefreshPasses, f.Composite * 1000, f.Composed * 100, f.Overlays * 1000,
                 f.Compose * 1000, static_cast<unsigned long long>(f.ReadBackWaits));
}

// Runs f, its GPU work included, and adds the seconds it took to total.
template <class F>
void Timed(double& total, F&& f)
{
    glFinish();
    const auto start = TClock::now();
    f();
    glFinish();
    total += Seconds(start, TClock::now());
}

void BM_MainWindowCircle(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto window = bench::OpenPaintingWindowOrSkip(state, w, h);
    if (!window) return;
    TFormMain& form = *window;
    TPaintingSession& session = *form.Session();
    form.Canvas()->makeCurrent();
    SetGLErrorChecking(false);  // as in release: no polling per pass
    session.Engine().SetUserOptionPowerSavingMode(false);
    const bool wet = state.range(2) != 0;
    if (wet) session.Moisten(2);
    // The screen cache paced by the frames (the factory's "Timer" off) or by its own timer.
    session.Settings().SetChecked(TSettingId::sCheckBox_Cache_User_Timer, state.range(3) != 0);
    form.Camera().Reset();
    form.Camera().SetPixelScale(1.0f);

    // The phases of each frame, bounded by glFinish, while `split`. The rate is measured first
    // without them: a GPU drained several times a frame cannot overlap a phase with the next,
    // which the headless circle, drained every tenth frame, does.
    // A frame's phases add up in `f` and count once the frame has ended (the next one starts):
    // a frame still under way when the measure stops is left out whole.
    bool split = false;
    TPhaseTimes t, f;
    TClock::time_point frameStart{}, brushDone{}, simDone{}, paintStart{};
    double cpuFrameStart = 0, cpuBrushDone = 0, cpuSimDone = 0;
    std::uint64_t waitsAtFrameStart = 0;
    bool inFrame = false;
    int frame = 0;
    const glm::vec2 paper = form.Camera().PaperSize();
    TSCursor& cursor = form.SceneCursorRef();
    auto moveCursor = [&] {
        const QPointF at = form.GetCursorPosFromScenePos(CirclePoint(paper, frame++));
        cursor.Update(at);
        cursor.Pressed = true;
    };
    moveCursor();
    form.FrameSteps.insert(form.FrameSteps.begin(), [&] {
        if (split) glFinish();
        const auto now = TClock::now();
        const double cpuNow = split ? ProcessCpuSeconds() : 0.0;
        if (inFrame) {  // the previous frame's display ends where this frame starts
            if (split) {
                f.Display += Seconds(simDone, now);
                f.CpuDisplay += cpuNow - cpuSimDone;
            }
            f.ReadBackWaits = ReadBackWaits() - waitsAtFrameStart;
            f.Frames = 1;
            if (split) TraceFrame(t.Frames, f);
            t += f;
        }
        f = {};
        waitsAtFrameStart = ReadBackWaits();
        frameStart = now;
        cpuFrameStart = cpuNow;
        inFrame = true;
        moveCursor();  // read by the next frame's input step, as a mouse move would be
    });
    TPassTrace trace;
    session.OnStepPhase = [&](TPaintingSession::TStepPhase phase) {
        if (!split) return;
        glFinish();
        const auto now = TClock::now();
        const double cpuNow = ProcessCpuSeconds();
        if (phase == TPaintingSession::TStepPhase::spBrushDone) {
            // A frame that walks several steps: the time since the last step counts as brush.
            f.Brush += Seconds(f.Steps == 0 ? frameStart : simDone, now);
            f.CpuBrush += cpuNow - (f.Steps == 0 ? cpuFrameStart : cpuSimDone);
            brushDone = now;
            cpuBrushDone = cpuNow;
        } else {
            simDone = now;
            cpuSimDone = cpuNow;
            f.Sim += Seconds(brushDone, now);
            f.CpuSim += cpuNow - cpuBrushDone;
            f.Texels += TakeDrawnTexels(trace);
            ++f.Steps;
        }
    };
    TClock::time_point paintEnd{};
    bool painted = false;
    const auto paint = form.Canvas()->OnPaint;
    form.Canvas()->OnPaint = [&] {
        if (!split) return paint();
        glFinish();
        paintStart = TClock::now();
        const bool picture = paint();
        glFinish();
        paintEnd = TClock::now();
        painted = true;
        f.Paint += Seconds(paintStart, paintEnd);
        ++f.Paints;
        return picture;
    };
    // The canvas's parts: the refresh and the composite the scene hooks draw, the overlays.
    TCanvasScene& scene = *form.CanvasScene();
    const auto refresh = scene.OnPaintLayer, composite = scene.OnPaintVisCache;
    scene.OnPaintLayer = [&](const TSceneRenderInfo& info) {
        if (!split) return refresh(info);
        Timed(f.Refresh, [&] { refresh(info); });
    };
    scene.OnPaintVisCache = [&](const TSceneRenderInfo& info) {
        if (!split) return composite(info);
        Timed(f.Composite, [&] { composite(info); });
        f.Composed += double(form.ViewScene()->ComposedPixels()) / (double(w) * h);
    };
    const auto overlays = form.RenderHooks;
    for (auto& hook : form.RenderHooks)
        hook = [&f, &split, h = hook] {
            if (split) Timed(f.Overlays, h);
            else h();
        };
    // The picture put on screen, through the canvas's own window or the main window's
    // composition: from the canvas drawn to its picture on screen.
    std::optional<TCanvasFrameWatch> shown;
    shown.emplace(*form.Canvas(), [&] {
        if (!painted) return;
        painted = false;
        f.Compose += Seconds(paintEnd, TClock::now());
    });
    TScreenCache& screenCache = *form.ScreenCaching();
    const auto passDrawn = screenCache.OnPass;
    screenCache.OnPass = [&](const TViewCachePass& p) {
        ++f.RefreshPasses;
        if (passDrawn) passDrawn(p);
    };
    form.ResetIdle();
    ProcessEventsFor(500);  // programs built, the stroke under way

    // At least 3 s and 10 frames (a slow machine's large paper takes seconds a frame).
    auto paintFor3s = [&] {
        t = {};
        f = {};
        inFrame = false;
        const auto start = TClock::now();
        while ((Seconds(start, TClock::now()) < 3.0 || t.Frames < 10) && Seconds(start, TClock::now()) < 120.0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return Seconds(start, TClock::now());
    };
    for (auto _ : state) {
        split = false;
        const double cpu = ProcessCpuSeconds();
        const double seconds = paintFor3s();
        state.SetIterationTime(seconds);
        state.counters["fps"] = t.Frames / seconds;
        state.counters["cpu_ms_per_frame"] = (ProcessCpuSeconds() - cpu) / std::max(t.Frames, 1) * 1000;
        // Read-backs that drained the GPU in the frames (the simulation's own probe reads
        // behind a fence and is not among them): a painting frame needs none.
        state.counters["readback_waits_per_frame"] = double(t.ReadBackWaits) / std::max(t.Frames, 1);
        // The split: the same circle painted on, every phase drained and timed.
        split = true;
        session.Sim().SetPassTrace(&trace);
        paintFor3s();
        session.Sim().SetPassTrace(nullptr);
        split = false;
        const int frames = std::max(t.Frames, 1);
        state.counters["fps_split"] = t.Frames / std::max(t.Brush + t.Sim + t.Display, 1e-9);
        const double total = (t.Brush + t.Sim + t.Display) / frames * 1000;
        state.counters["ms_brush"] = t.Brush / frames * 1000;
        state.counters["ms_sim"] = t.Sim / frames * 1000;
        state.counters["ms_display"] = t.Display / frames * 1000;
        // The same phases in the process's CPU time, which a busy machine changes less.
        state.counters["cpu_ms_brush"] = t.CpuBrush / frames * 1000;
        state.counters["cpu_ms_sim"] = t.CpuSim / frames * 1000;
        state.counters["cpu_ms_display"] = t.CpuDisplay / frames * 1000;
        state.counters["ms_paintGL"] = t.Paint / std::max(t.Paints, 1) * 1000;  // per canvas paint
        state.counters["paints_per_frame"] = double(t.Paints) / frames;
        state.counters["steps_per_frame"] = double(t.Steps) / frames;  // the headless circle takes one
        state.counters["Mtexels_per_step"] = t.Texels / std::max(t.Steps, 1) * 1e-6;  // the passes drew
        // The display's parts, per frame; ms_rest: what the display takes beyond them.
        state.counters["ms_refresh"] = t.Refresh / frames * 1000;
        state.counters["refresh_passes_per_frame"] = double(t.RefreshPasses) / frames;
        state.counters["ms_composite"] = t.Composite / frames * 1000;
        state.counters["composed_share"] = t.Composed / std::max(t.Paints, 1);  // of the view, per paint
        state.counters["ms_overlays"] = t.Overlays / frames * 1000;
        state.counters["ms_compose"] = t.Compose / frames * 1000;
        state.counters["ms_rest"] = (t.Display - t.Paint - t.Compose) / frames * 1000;
        state.counters["pct_brush"] = total > 0 ? t.Brush / frames * 1000 / total * 100 : 0;
        state.counters["pct_sim"] = total > 0 ? t.Sim / frames * 1000 / total * 100 : 0;
        state.counters["pct_display"] = total > 0 ? t.Display / frames * 1000 / total * 100 : 0;
    }
    const double fps = state.counters["fps"];
    const double goal = w * h <= 768 * 512 ? 30.0 : 15.0;
    std::string label = "goal " + std::to_string(int(goal)) + " fps: ";
    if (fps >= goal) {
        label += "met";
    } else {
        const double b = state.counters["ms_brush"], s = state.counters["ms_sim"], d = state.counters["ms_display"];
        label += "missed, costliest phase ";
        label += b >= s && b >= d ? "brush" : s >= d ? "simulation" : "display";
    }
    state.SetLabel(label);
    form.FrameSteps.erase(form.FrameSteps.begin());
    session.OnStepPhase = nullptr;
    form.Canvas()->OnPaint = paint;
    scene.OnPaintLayer = refresh;
    scene.OnPaintVisCache = composite;
    screenCache.OnPass = passDrawn;
    form.RenderHooks = overlays;
    shown.reset();
    form.SceneCursorRef().Pressed = false;
    ProcessEventsFor(100);
}
BENCHMARK(BM_MainWindowCircle)
    ->Args({768, 512, 1, 0})
    ->Args({768, 512, 1, 1})
    ->Args({1920, 1080, 1, 0})
    ->Args({768, 512, 0, 0})
    ->Args({768, 512, 0, 1})
    ->Args({1920, 1080, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

// A minute of a painter's pause: the window open on a dried painting, no input, the event loop
// waiting as it does in the program. Reports the CPU the whole process used in that minute (the
// software renderer's threads included) as a share of one core, and the frames stepped. Arg 1:
// power saving as the program starts with it (on); arg 0: off, the frame loop running on.
// Goal: 2 % of one core with power saving on.
void BM_MainWindowIdleMinute(benchmark::State& state)
{
    const auto window = bench::OpenPaintingWindowOrSkip(state, 768, 512);
    if (!window) return;
    TFormMain& form = *window;
    form.Canvas()->makeCurrent();
    form.Session()->Engine().SetUserOptionPowerSavingMode(state.range(0) != 0);
    form.Commands().Action(QStringLiteral("Action_DryCompletely"))->trigger();  // "Dry all"
    auto wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    wait(3000);  // the last input's second passes
    for (auto _ : state) {
        const int frames = form.CadencerCount();
        const double cpu = ProcessCpuSeconds();
        const auto start = TClock::now();
        wait(60000);
        const double seconds = Seconds(start, TClock::now());
        state.SetIterationTime(seconds);
        state.counters["cpu_pct_of_core"] = 100.0 * (ProcessCpuSeconds() - cpu) / seconds;
        state.counters["frames"] = form.CadencerCount() - frames;
    }
}
BENCHMARK(BM_MainWindowIdleMinute)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

// The same circle without a window: the session's frames on an offscreen surface.
void BM_HeadlessCircle(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) {
        state.SkipWithError("no offscreen OpenGL context");
        return;
    }
    SetGLErrorChecking(false);
    TPaintingSessionOptions options;
    options.Width = w;
    options.Height = h;
    auto session = std::make_unique<TPaintingSession>(options);
    if (state.range(2) != 0) session->Moisten(2);
    const glm::vec2 paper{10.0f * float(w) / float(h), 10.0f};
    TBrushPose pose = session->BrushPose();
    int frame = 0;
    auto stepAt = [&](float pressure) {
        const glm::vec2 p = CirclePoint(paper, frame++);
        // The brush as low as the pressure takes it, as the window puts it under the mouse.
        pose.Pos = {p.x, session->Head().GetHeightFromPressure(pressure, 0, 0), p.y};
        pose.Pressure = pressure;
        session->SetBrushPose(pose, true);
        session->Step();
    };
    stepAt(0);
    session->StrokeDown();
    for (int i = 0; i < 30; ++i) stepAt(0.8f);  // programs built, the stroke under way
    glFinish();
    TPassTrace trace;
    for (auto _ : state) {
        int frames = 0;
        const auto start = TClock::now();
        const double cpu = ProcessCpuSeconds();
        while (Seconds(start, TClock::now()) < 3.0 || frames < 10) {
            stepAt(0.8f);
            ++frames;
            if (frames % 10 == 0) glFinish();
        }
        glFinish();
        const double seconds = Seconds(start, TClock::now());
        state.SetIterationTime(seconds);
        state.counters["fps"] = frames / seconds;
        state.counters["cpu_ms_per_frame"] = (ProcessCpuSeconds() - cpu) / frames * 1000;
        // What the passes drew, over a few more steps of the circle.
        session->Sim().SetPassTrace(&trace);
        double texels = 0.0;
        for (int i = 0; i < 10; ++i) {
            stepAt(0.8f);
            texels += TakeDrawnTexels(trace);
        }
        session->Sim().SetPassTrace(nullptr);
        state.counters["Mtexels_per_step"] = texels / 10 * 1e-6;
    }
    session->StrokeUp();
    session.reset();
    context.doneCurrent();
}
BENCHMARK(BM_HeadlessCircle)
    ->Args({768, 512, 1})
    ->Args({1920, 1080, 1})
    ->Args({768, 512, 0})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace
} // namespace quillora
