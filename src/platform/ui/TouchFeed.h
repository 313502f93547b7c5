#pragma once
// Hands a window's touch events to the gesture recogniser, one contact at a time.

#include <QPointF>

class QTouchEvent;

namespace quillora {

class TManipulator;

// TouchBegin/Update/End: each point pressed, moved or released becomes tmDown, tmMove or tmUp
// at its position in the window less origin (the canvas's top-left corner in the window, so
// positions are the canvas's own); TouchCancel becomes tmCancel. Points that did not change
// are skipped.
void FeedTouchEvent(TManipulator& manipulator, const QTouchEvent& event, QPointF origin = {});

} // namespace quillora
