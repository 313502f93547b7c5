// The main window's undo (DoUserUndo: the gate, the wait cursor, the bookkeeping and the redraw
// around the undo manager) next to TUndoManager::UserUndo alone, in the same run, on a
// 1920 x 1080 paper with three layers. Each iteration undoes and redoes one stroke's step.
// Run under a display (xvfb-run).

#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include <benchmark/benchmark.h>

#include "brush/BrushHead.h"
#include "engine/session/PaintingSession.h"
#include "engine/undo/UndoManager.h"
#include "mainwindow/FormMain.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <memory>

namespace quillora {
namespace {

std::unique_ptr<TFormMain> GWindow;

// The window goes while the application and its GL contexts still exist, not after main.
void CloseWindow() { GWindow.reset(); }

TFormMain* Window()
{
    static bool opened = false;  // once: a painting that failed is not waited for again
    if (opened) return GWindow.get();
    opened = true;
    GWindow = [] {
        TPaintingSessionOptions o;
        o.Width = 1920;
        o.Height = 1080;
        auto f = MakeMainWindow(o, TWindowPanels::None());
        f->resize(1280, 800);
        f->show();
        QElapsedTimer t;
        t.start();
        while (!f->Session() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!f->Session()) return std::unique_ptr<TFormMain>();
        f->PushPauseGPU();  // only the undo work is measured
        f->Canvas()->makeCurrent();
        TPaintingSession& s = *f->Session();
        TBrushPose pose = s.BrushPose();
        pose.Pos = {-2.0f, s.Head().GetHeightFromPressure(0, 0, 0), 0.0f};
        s.SetBrushPose(pose, false);
        s.StrokeDown();
        for (int i = 0; i <= 20; ++i) {
            pose.Pos = {-2.0f + 0.2f * float(i), s.Head().GetHeightFromPressure(0.8f, 0, 0), 0.1f * float(i)};
            pose.Pressure = 0.8f;
            s.SetBrushPose(pose, true);
            s.Step();
        }
        s.StrokeUp();
        return f;
    }();
    qAddPostRoutine(CloseWindow);
    return GWindow.get();
}

void Finish(TFormMain& f)
{
    f.Canvas()->makeCurrent();
    glFinish();
}

void BM_DoUserUndoRedo(benchmark::State& state)
{
    TFormMain* f = Window();
    if (!f) {
        state.SkipWithError("no painting");
        return;
    }
    for (auto _ : state) {
        f->DoUserUndo();
        f->DoUserRedo();
        QCoreApplication::processEvents();  // the redraw it asked for
        Finish(*f);
    }
}
BENCHMARK(BM_DoUserUndoRedo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UndoManagerUndoRedo(benchmark::State& state)
{
    TFormMain* f = Window();
    if (!f) {
        state.SkipWithError("no painting");
        return;
    }
    TUndoManager& undo = f->Session()->Undo();
    for (auto _ : state) {
        f->Canvas()->makeCurrent();
        undo.UserUndo();
        undo.UserRedo();
        Finish(*f);
    }
}
BENCHMARK(BM_UndoManagerUndoRedo)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace quillora
