// Latency of the pen on the canvas: over 50 pen-downs at fresh places of the paper, the frames
// and milliseconds from the tablet event to the brush taking the pen's pressure, and to the
// first paint under the pen on the screen. A hook at the end of each paint reads the pixels
// around the pen. Goal: both within the next frame; the picture is composed every frame here
// (no screen-cache refresh interval delays the paint).

#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include <benchmark/benchmark.h>

#include "engine/session/PaintingSession.h"
#include "mainwindow/FormMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace quillora;

constexpr int PenDowns = 50;
// A half size of 5 gives a box of 11 x 11 = 121 pixels centred on the pen.
constexpr int Box = 5;  // half size of the read box, device pixels

QPointingDevice* Pen()
{
    // Made at the first call, so after the QApplication exists, and kept for the whole run: each
    // event comes from the same device.
    static QPointingDevice* pen = new QPointingDevice(
        "bench pen", 4343, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    return pen;
}

double Median(std::vector<double> v)
{
    // -1 marks "nothing measured", which no real frame count or time can be.
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    // For an even count this is the upper of the two middle values: with 50 values, index 25, the
    // 26th smallest.
    return v[v.size() / 2];
}

// The loop below sends tablet events and waits, while the paint hook does the measuring; they
// share the locals captured by reference, and mode tells the hook what to do at each paint.
void BM_PenDownLatency(benchmark::State& state)
{
    TPaintingSessionOptions options;
    options.Width = 192;
    options.Height = 128;
    std::unique_ptr<TFormMain> window = MakeMainWindow(options, TWindowPanels::None());
    TFormMain& form = *window;
    form.resize(900, 640);
    form.show();
    QElapsedTimer wait;
    wait.start();
    while (!form.Session() && wait.elapsed() < 30000) QTest::qWait(20);
    if (!form.Session()) {
        state.SkipWithError("no painting session");
        return;
    }
    TGLSceneViewer* canvas = form.Canvas();
    const double dpr = canvas->devicePixelRatioF();

    enum class TMode { Idle, Baseline, Measure } mode = TMode::Idle;
    // In the canvas's logical pixels; set before the mode leaves Idle, as the hook reads the box
    // around it.
    QPointF target;
    double baseline = 0;
    // painted runs on over all pen-downs; frame0 is its value at the press, so a difference of 1
    // means the first paint after it.
    int painted = 0, frame0 = 0;
    QElapsedTimer clock;
    double t0 = 0;
    int movedFrames = -1, paintFrames = -1;
    double movedMs = -1, paintMs = -1;
    auto boxLuminance = [&] {
        // OpenGL counts rows from the bottom and Qt from the top, so y is flipped: at a ratio of 1
        // and a height of 600, a pen at y = 100 reads around row 500.
        const int x = int(target.x() * dpr), y = canvas->height() * dpr - int(target.y() * dpr);
        std::vector<unsigned char> px(std::size_t((2 * Box + 1) * (2 * Box + 1) * 4));
        glReadPixels(x - Box, y - Box, 2 * Box + 1, 2 * Box + 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        double sum = 0;
        for (std::size_t i = 0; i < px.size(); i += 4) sum += (px[i] + px[i + 1] + px[i + 2]) / 3.0;
        return sum / double(px.size() / 4);
    };
    canvas->OnAfterPaint = [&] {
        ++painted;
        // Each paint overwrites the baseline, so the last one before the press counts.
        if (mode == TMode::Baseline) baseline = boxLuminance();
        if (mode != TMode::Measure) return;
        const double ms = double(clock.nsecsElapsed()) / 1e6 - t0;
        // The hover and the release send pressure 0, so a value above 0 comes from the press. The
        // test for a negative count keeps the first such frame only.
        if (movedFrames < 0 && form.Session()->BrushPose().Pressure > 0) {
            movedFrames = painted - frame0;
            movedMs = ms;
        }
        // Paint counts once the box's mean falls more than 10 of 255 levels: from a baseline of
        // 240, below 230.
        if (paintFrames < 0 && boxLuminance() < baseline - 10) {
            paintFrames = painted - frame0;
            paintMs = ms;
        }
    };
    auto send = [&](QEvent::Type type, QPointF pos, double pressure, Qt::MouseButton b, Qt::MouseButtons bs) {
        // sendEvent delivers at once, so the canvas has handled the event when send returns.
        QTabletEvent e(type, Pen(), pos, canvas->mapToGlobal(pos), pressure, 0, 0, 0, 0, 0, Qt::NoModifier, b, bs);
        QApplication::sendEvent(canvas, &e);
    };
    clock.start();
    std::vector<double> moveFrames, moveMs, firstPaintFrames, firstPaintMs;
    int missed = 0;
    for (auto _ : state) {
        for (int i = 0; i < PenDowns; ++i) {
            // Ten columns by five rows, from (-4, -2.5) for i = 0 to (4.1, 2.3) for i = 49, so no
            // pen-down lands on an earlier one's place.
            const glm::vec2 scene{-4.0f + 0.9f * float(i % 10), -2.5f + 1.2f * float(i / 10)};
            target = form.GetCursorPosFromScenePos(scene);
            send(QEvent::TabletMove, target, 0, Qt::NoButton, Qt::NoButton);
            mode = TMode::Baseline;
            const int start = painted;
            while (painted - start < 4) QTest::qWait(5);
            movedFrames = paintFrames = -1;
            mode = TMode::Measure;
            frame0 = painted;
            // Taken before the press is sent, so the time the canvas spends handling the event is
            // part of the latency.
            t0 = double(clock.nsecsElapsed()) / 1e6;
            send(QEvent::TabletPress, target, 0.7, Qt::LeftButton, Qt::LeftButton);
            while ((movedFrames < 0 || paintFrames < 0) && painted - frame0 < 60) QTest::qWait(1);
            mode = TMode::Idle;
            send(QEvent::TabletRelease, target, 0, Qt::LeftButton, Qt::NoButton);
            QTest::qWait(30);
            // The wait gives up after 60 paints; a pen-down lacking either figure is counted as
            // missed and stays out of all four lists.
            if (movedFrames < 0 || paintFrames < 0) {
                ++missed;
                continue;
            }
            moveFrames.push_back(movedFrames);
            moveMs.push_back(movedMs);
            firstPaintFrames.push_back(paintFrames);
            firstPaintMs.push_back(paintMs);
        }
    }
    // The hook refers to locals that are destroyed before the window, so it must go first.
    canvas->OnAfterPaint = nullptr;
    state.counters["move_frames_median"] = Median(moveFrames);
    state.counters["move_ms_median"] = Median(moveMs);
    state.counters["paint_frames_median"] = Median(firstPaintFrames);
    state.counters["paint_ms_median"] = Median(firstPaintMs);
    // On an empty list max_element returns end(), which must not be dereferenced.
    state.counters["paint_frames_max"] = firstPaintFrames.empty() ? -1 : *std::max_element(firstPaintFrames.begin(), firstPaintFrames.end());
    state.counters["missed"] = missed;
    state.counters["screen_cache_refresh_frames"] = 0;  // composed every frame
}
// One iteration holds all 50 pen-downs with their waits, so the latency is in the counters, not in
// the reported time.
BENCHMARK(BM_PenDownLatency)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
