#include "platform/ui/TouchFeed.h"

#include "platform/Manipulator.h"

#include <QTouchEvent>

#include <cmath>

namespace quillora {

void FeedTouchEvent(TManipulator& Manipulator, const QTouchEvent& Event, QPointF Origin)
{
    if (Event.type() == QEvent::TouchCancel) {
        Manipulator.DoTouch(0, 0, 0, TTouchMessage::tmCancel);
        return;
    }
    for (const QEventPoint& point : Event.points()) {
        const QPointF at = point.scenePosition() - Origin;
        const int x = int(std::lround(at.x()));
        const int y = int(std::lround(at.y()));
        switch (point.state()) {
        case QEventPoint::Pressed: Manipulator.DoTouch(x, y, point.id(), TTouchMessage::tmDown); break;
        case QEventPoint::Updated: Manipulator.DoTouch(x, y, point.id(), TTouchMessage::tmMove); break;
        case QEventPoint::Released: Manipulator.DoTouch(x, y, point.id(), TTouchMessage::tmUp); break;
        default: break;
        }
    }
}

} // namespace quillora
