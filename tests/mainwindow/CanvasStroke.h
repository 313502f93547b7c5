#pragma once
// A stroke of the mouse across the main window's canvas, through the window's own frame loop:
// pressed at from, moved there to to in twelve steps a little apart in time, released at to.
#include "mainwindow/FormMain.h"

#include "UiTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <glm/vec2.hpp>
#include <gtest/gtest.h>

namespace quillora::test {

// Waits up to timeoutMs for the stroke to begin and again for it to end (callers wrap it in
// ASSERT_NO_FATAL_FAILURE).
inline void MouseStrokeOnCanvas(TFormMain& w, glm::vec2 from, glm::vec2 to, int timeoutMs)
{
    TGLSceneViewer* canvas = w.Canvas();
    const QPointF a = w.GetCursorPosFromScenePos(from), b = w.GetCursorPosFromScenePos(to);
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

} // namespace quillora::test
