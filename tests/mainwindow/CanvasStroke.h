#pragma once
// Strokes of the mouse across the main window's canvas: through the window's own frame loop, as
// a steady hand on a busy machine, and on held frames that each take a bunch of moves at once.
#include "engine/session/PaintingSession.h"
#include "mainwindow/FormMain.h"

#include "UiTestSupport.h"

#include <algorithm>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>

#include <glm/vec2.hpp>
#include <gtest/gtest.h>

namespace quillora::test {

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
        << canvas->height() << "; may start: " << w.CursorCanStartStroke(a) << ", paused: " << w.SystemPaused()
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

// A steady hand's stroke as a busy program receives it: the mouse makes a move every 16 ms along
// the line (each event carries the time it was made, as the input system gives it), and the
// window takes the moves made so far between its frames, a bunch at a time. A frame takes at
// most MaxMovesPerFrame moves: on a machine so loaded that its frames take longer, the hand is
// held back (the brush still jumps over a longer bunch). Pressed at from, released at to after
// `moves` moves.
inline void SteadyMouseStrokeOnCanvas(TFormMain& w, glm::vec2 from, glm::vec2 to, int moves, int timeoutMs)
{
    TGLSceneViewer* canvas = w.Canvas();
    const QPointF a = w.GetCursorPosFromScenePos(from), b = w.GetCursorPosFromScenePos(to);
    QElapsedTimer hand;
    hand.start();
    // The input system's clock: milliseconds since some start of its own.
    const quint64 base = 5000000;
    auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons, qint64 madeMs) {
        QMouseEvent e(type, p, canvas->mapToGlobal(p), button, buttons, Qt::NoModifier);
        e.setTimestamp(base + quint64(madeMs));
        QApplication::sendEvent(canvas, &e);
    };
    send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, 0);
    ASSERT_TRUE(WaitUntil([&] { return w.Stroking(); }, timeoutMs)) << "no stroke";
    const qint64 startMs = hand.elapsed();  // the hand moves on once the brush is down
    constexpr int MaxMovesPerFrame = 4;
    int sent = 0;
    qint64 heldMs = 0;  // the time the hand was held back
    while (sent < moves) {
        const int frames = w.CadencerCount();
        ASSERT_TRUE(WaitUntil([&] { return w.CadencerCount() > frames; }, timeoutMs)) << "the frames stopped";
        const qint64 now = hand.elapsed() - heldMs;
        const int due = int(std::min<qint64>(moves, (now - startMs) / 16));
        if (due - sent > MaxMovesPerFrame) heldMs += 16 * (due - sent - MaxMovesPerFrame);
        for (int n = 0; sent < moves && startMs + heldMs + 16 * (sent + 1) <= hand.elapsed() && n < MaxMovesPerFrame; ++sent, ++n) {
            const QPointF p = a + (b - a) * (double(sent + 1) / moves);
            send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, startMs + heldMs + 16 * (sent + 1));
        }
    }
    send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, startMs + heldMs + 16 * (moves + 1));
    ASSERT_TRUE(WaitUntil([&] { return !w.Stroking(); }, timeoutMs));
}

// A fast stroke on slow frames, the same on any machine: the window's own frames are held while
// the stroke runs them here, one after every `perFrame` moves, and the pointer's clock moves on a
// nominal step per move (the hand's pace), so each frame hands the brush a whole bunch of moves at
// once. Pressed at from, released at to with the last bunch after `moves` moves; then three more
// frames lift the brush. The window's clock is its own again afterwards.
inline void BunchedMouseStrokeOnCanvas(TFormMain& w, glm::vec2 from, glm::vec2 to, int moves, int perFrame)
{
    TGLSceneViewer* canvas = w.Canvas();
    const QPointF a = w.GetCursorPosFromScenePos(from), b = w.GetCursorPosFromScenePos(to);
    qint64 clockNs = 0;
    const qint64 stepNs = qint64(TPaintingSession::FrameSec * 1e9);
    w.PointerClockNs = [&clockNs] { return clockNs; };
    w.PushPauseGPU();
    auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, canvas->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
    };
    send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    clockNs += stepNs;
    w.AdvanceSimAndVisual();
    EXPECT_TRUE(w.Stroking()) << "no stroke";
    for (int i = 1; i <= moves; ++i) {
        clockNs += stepNs;
        send(QEvent::MouseMove, a + (b - a) * (double(i) / moves), Qt::NoButton, Qt::LeftButton);
        if (i == moves) send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
        if (i % perFrame == 0 || i == moves) w.AdvanceSimAndVisual();
    }
    for (int i = 0; i < 3; ++i) {
        clockNs += stepNs;
        w.AdvanceSimAndVisual();
    }
    w.PopPauseGPU();
    w.PointerClockNs = {};
    EXPECT_FALSE(w.Stroking()) << "the stroke did not end";
}

} // namespace quillora::test
