// What the window benchmarks share: the clock, a wait on the event loop, the main window with its
// painting made at a given paper and canvas size, and the canvas's frames as they reach the screen.
#pragma once

#include "mainwindow/FormMain.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace quillora::bench {

using TClock = std::chrono::steady_clock;

inline double Seconds(TClock::time_point a, TClock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

inline void ProcessEventsFor(int ms)
{
    const auto end = TClock::now() + std::chrono::milliseconds(ms);
    while (TClock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Calls onFrame after each frame the canvas puts on screen, through its own window or through the
// main window's composition, while it lives.
class TCanvasFrameWatch {
public:
    TCanvasFrameWatch(TGLSceneViewer& canvas, std::function<void()> onFrame)
        : FCanvas(canvas), FKept(canvas.OnPresented), FOnFrame(std::move(onFrame))
    {
        FComposed = QObject::connect(&canvas, &QOpenGLWidget::frameSwapped, &canvas, [this] { FOnFrame(); });
        canvas.OnPresented = [this] {
            FOnFrame();
            if (FKept) FKept();
        };
    }
    ~TCanvasFrameWatch()
    {
        QObject::disconnect(FComposed);
        FCanvas.OnPresented = FKept;
    }
    TCanvasFrameWatch(const TCanvasFrameWatch&) = delete;
    TCanvasFrameWatch& operator=(const TCanvasFrameWatch&) = delete;

private:
    TGLSceneViewer& FCanvas;
    std::function<void()> FKept, FOnFrame;
    QMetaObject::Connection FComposed;
};

// The window shown with a width x height paper and canvas once its painting is made; null, with
// the reason in error, when there is none within a minute.
inline std::unique_ptr<TFormMain> OpenPaintingWindow(int width, int height, std::string& error)
{
    TPaintingSessionOptions options;
    options.Width = width;
    options.Height = height;
    auto form = MakeMainWindow(options, TWindowPanels::None());
    form->Life().OnTerminate = [] {};
    form->show();
    form->Display().SetClientDimensions(width, height);
    const auto ready = TClock::now() + std::chrono::seconds(60);
    while (!form->Session() && TClock::now() < ready) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (form->Session()) return form;
    error = form->FatalError() ? "the painting could not be made" : "no painting within 60 s";
    return nullptr;
}

// The painting window of a benchmark, shown and its size settled; null, with the benchmark
// skipped for the reason, when there is none.
inline std::unique_ptr<TFormMain> OpenPaintingWindowOrSkip(benchmark::State& state, int width, int height)
{
    std::string error;
    auto form = OpenPaintingWindow(width, height, error);
    if (!form) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    ProcessEventsFor(300);  // the size settles
    return form;
}

} // namespace quillora::bench
