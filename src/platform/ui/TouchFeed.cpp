#include "platform/ui/TouchFeed.h"

#include "platform/Manipulator.h"

#include <QTouchEvent>

#include <cmath>

namespace quillora {

void FeedTouchEvent(TManipulator& manipulator, const QTouchEvent& event, QPointF origin)
{
    if (event.type() == QEvent::TouchCancel) {
        manipulator.DoTouch(0, 0, 0, TTouchMessage::tmCancel);
        return;
    }
    for (const QEventPoint& point : event.points()) {
        const QPointF at = point.scenePosition() - origin;
        const int x = int(std::lround(at.x()));
        const int y = int(std::lround(at.y()));
        switch (point.state()) {
        case QEventPoint::Pressed: manipulator.DoTouch(x, y, point.id(), TTouchMessage::tmDown); break;
        case QEventPoint::Updated: manipulator.DoTouch(x, y, point.id(), TTouchMessage::tmMove); break;
        case QEventPoint::Released: manipulator.DoTouch(x, y, point.id(), TTouchMessage::tmUp); break;
        default: break;
        }
    }
}

} // namespace quillora
