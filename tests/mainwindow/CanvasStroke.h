#pragma once
// Strokes of the mouse across the main window's canvas: through the window's own frame loop, and
// on held frames that each take a bunch of moves at once.
#include "engine/session/PaintingSession.h"
#include "mainwindow/FormMain.h"

#include "UiTestSupport.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <glm/vec2.hpp>
#include <gtest/gtest.h>

namespace quillora::test {

// Waits until the window stepped count more frames (woken first, so an idle one steps again):
// what needs frames to pass (a setting reaching the picture, a fade's steps, wet paint moving
// on) waits on them, not on the clock. With untilRest, a window that went to rest after a frame
// (dry paper, nothing to do: nothing more would change) ends the wait too. The bound guards
// against a stopped loop only.
inline bool RunFrames(TFormMain& w, int count, bool untilRest, int boundMs = 20000)
{
    w.ResetIdle();
    const int before = w.CadencerCount();
    return WaitUntil([&] { return w.CadencerCount() >= before + count || (untilRest && w.Idling()); }, boundMs);
}

// Pressed at from, moved to `to` in twelve steps a little apart in time, released at to. Waits up
// to timeoutMs for the stroke to begin and again for it to end (callers wrap it in
// ASSERT_NO_FATAL_FAILURE).
inline void MouseStrokeOnCanvas(TFormMain& w, glm::vec2 from, glm::vec2 to, int timeoutMs)
{
    TGLSceneViewer* canvas = w.Canvas();
    const QPointF a = w.GetCursorPosFromScenePos(from), b = w.GetCursorPosFromScenePos(to);
    // The press goes to whatever lies at the point, as the painter's would: a passing notice or
    // a window settling over the canvas is waited out first.
    QWidget* top = canvas->window();
    const auto atPoint = [&] { return top->childAt(canvas->mapTo(top, a.toPoint())); };
    ASSERT_TRUE(WaitUntil([&] { return atPoint() == canvas; }, timeoutMs))
        << "the canvas point (" << a.x() << ", " << a.y() << ") lies under "
        << (atPoint() ? atPoint()->objectName().toStdString() + " (" + atPoint()->metaObject()->className() + ")" : "nothing");
    QTest::mousePress(canvas, Qt::LeftButton, {}, a.toPoint());
    ASSERT_TRUE(WaitUntil([&] { return w.Stroking(); }, timeoutMs))
        << "no stroke from (" << a.x() << ", " << a.y() << ") on a canvas of " << canvas->width() << " x "
        << canvas->height() << "; may start: " << w.HUD().CursorCanStartStroke(a) << ", paused: " << w.SystemPaused()
        << ", idle: " << w.Idling() << ", frames: " << w.CadencerCount();
    for (int i = 0; i <= 12; ++i) {
        const QPointF p = a + (b - a) * (i / 12.0);
        QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QTest::qWait(20);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, b.toPoint());
    ASSERT_TRUE(WaitUntil([&] { return !w.Stroking(); }, timeoutMs));
}

// A stroke on frames the stroke runs itself, the same on any machine: the window's own frames are
// held while the stroke runs them here, one after each bunch of moves, the bunches' sizes taken
// in turn from `perFrame` (one size: every frame as slow as the next; several: frames of varying
// length), and the pointer's clock moves on a nominal step per move (the hand's pace), so each
// frame hands the brush its whole bunch at once. Pressed at from, released at to with the last
// bunch after `moves` moves; then three more frames lift the brush. The window's clock is its
// own again afterwards. afterFrame, when given, runs after each of those frames.
inline void BunchedMouseStrokeOnCanvas(TFormMain& w, glm::vec2 from, glm::vec2 to, int moves, std::vector<int> perFrame,
                                       const std::function<void()>& afterFrame = {})
{
    TGLSceneViewer* canvas = w.Canvas();
    const QPointF a = w.GetCursorPosFromScenePos(from), b = w.GetCursorPosFromScenePos(to);
    qint64 clockNs = 0;
    const qint64 stepNs = qint64(TPaintingSession::FrameSec * 1e9);
    w.Pointer().SetPointerClock([&clockNs] { return clockNs; });
    w.PushPauseGPU();
    auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, canvas->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
    };
    send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    clockNs += stepNs;
    w.AdvanceSimAndVisual();
    EXPECT_TRUE(w.Stroking()) << "no stroke";
    std::size_t bunch = 0;
    int inBunch = 0;
    for (int i = 1; i <= moves; ++i) {
        clockNs += stepNs;
        send(QEvent::MouseMove, a + (b - a) * (double(i) / moves), Qt::NoButton, Qt::LeftButton);
        if (i == moves) send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
        if (++inBunch >= std::max(1, perFrame[bunch % perFrame.size()]) || i == moves) {
            w.AdvanceSimAndVisual();
            if (afterFrame) afterFrame();
            inBunch = 0;
            ++bunch;
        }
    }
    for (int i = 0; i < 3; ++i) {
        clockNs += stepNs;
        w.AdvanceSimAndVisual();
        if (afterFrame) afterFrame();
    }
    w.PopPauseGPU();
    w.Pointer().SetPointerClock({});
    EXPECT_FALSE(w.Stroking()) << "the stroke did not end";
}

inline void BunchedMouseStrokeOnCanvas(TFormMain& w, glm::vec2 from, glm::vec2 to, int moves, int perFrame,
                                       const std::function<void()>& afterFrame = {})
{
    BunchedMouseStrokeOnCanvas(w, from, to, moves, std::vector<int>{perFrame}, afterFrame);
}

// n frames of the window's, run here at a nominal step each whatever the machine's load: the wet
// paint moves on by the same steps on any machine.
inline void HeldFrames(TFormMain& w, int n)
{
    qint64 clockNs = 0;
    const qint64 stepNs = qint64(TPaintingSession::FrameSec * 1e9);
    w.Pointer().SetPointerClock([&clockNs] { return clockNs; });
    w.PushPauseGPU();
    for (int i = 0; i < n; ++i) {
        clockNs += stepNs;
        w.AdvanceSimAndVisual();
    }
    w.PopPauseGPU();
    w.Pointer().SetPointerClock({});
}

} // namespace quillora::test
