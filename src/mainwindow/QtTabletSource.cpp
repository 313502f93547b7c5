/*
 * Turns Qt tablet events into input for the stylus handler. The constructor sets the tablet's
 * ranges and installs an application-wide filter; from then on each accepted press, move or
 * release is scaled to those ranges and sent first as a packet, then as a pointer event. Both read
 * the same event, and the last global position is shared with the handler through the CursorPos
 * callback.
 */
#include "mainwindow/QtTabletSource.h"

#include "input/StylusHandler.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputDevice>
#include <QPointingDevice>
#include <QScreen>
#include <QTabletEvent>

#include <algorithm>
#include <cmath>

namespace quillora {

TQtTabletSource::TQtTabletSource(TStylusHandler& stylus, QObject* parent) : QObject(parent), FStylus(stylus)
{
    TTablet& t = FStylus.TabletDevice;
    t.SourceAttached = true;
    t.PressureMax = 65535;
    t.TangentialMax = 1023;
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->virtualGeometry();
        // QRect's right() is the last pixel inside, so a desktop spanning 0 to 1919 gives 1920.
        t.XMax = std::max(1, g.right() + 1);
        t.YMax = std::max(1, g.bottom() + 1);
    }
    // The system cursor follows the pen: its integer position is the pointer path's base.
    FStylus.WMPointerHandler.CursorPos = [this] {
        // Floor, not truncation, keeps this in step with the fraction sent below: x = -0.25 splits
        // into -1 and 0.75.
        return TVector2f{float(std::floor(FLastGlobal.x())), float(std::floor(FLastGlobal.y()))};
    };
    QCoreApplication::instance()->installEventFilter(this);
}

// The callback captures this object, so it must be cleared here; the stylus handler has to outlive
// the source.
TQtTabletSource::~TQtTabletSource()
{
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
    FStylus.WMPointerHandler.CursorPos = nullptr;
    FStylus.TabletDevice.SourceAttached = false;
}

bool TQtTabletSource::PenDetected() const
{
    if (FEvents > 0 || FProximitySeen) return true;
    for (const QInputDevice* d : QInputDevice::devices())
        switch (d->type()) {
        case QInputDevice::DeviceType::Stylus:
        case QInputDevice::DeviceType::Airbrush:
        case QInputDevice::DeviceType::Puck: return true;
        default: break;
        }
    return false;
}

bool TQtTabletSource::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
        FProximitySeen = true;
        if (FStylus.TabletDevice.OnProximity)
            FStylus.TabletDevice.OnProximity(event->type() == QEvent::TabletEnterProximity);
        break;
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
        // A window hands the event to its widget, which may pass it on to its parents: the
        // first widget that sees it makes the packet.
        auto* e = static_cast<QTabletEvent*>(event);
        if (!watched->isWidgetType()) break;
        // The address alone can't identify an event, since a later one may reuse it, so time,
        // position and pressure must match too.
        if (e == FLastEvent && e->timestamp() == FLastTimestamp && e->globalPosition() == FLastGlobal &&
            e->pressure() == FLastPressure)
            break;
        FLastEvent = e;
        FLastTimestamp = e->timestamp();
        FLastPressure = e->pressure();
        ++FEvents;
        const bool eraser = e->pointerType() == QPointingDevice::PointerType::Eraser;
        const QPointF g = e->globalPosition();
        // Must be stored before the handler calls below, because CursorPos reads it.
        FLastGlobal = g;
        // A release counts as zero pressure whatever the event reports.
        const float pressure = e->type() == QEvent::TabletRelease ? 0.0f : float(std::clamp(e->pressure(), 0.0, 1.0));
        TTabletPacket p;
        p.Cursor = 1;
        p.Buttons = ((e->buttons() & Qt::RightButton) ? 2 : 0) | ((e->buttons() & Qt::MiddleButton) ? 4 : 0);
        p.Coords = {int(std::lround(g.x())), int(std::lround(g.y())), 0};
        // Half pressure, 0.5, gives 32767.5 and rounds to 32768.
        p.Pressure = int(std::lround(double(pressure) * 65535));
        p.Wheel = int(std::lround(std::clamp(e->tangentialPressure(), -1.0, 1.0) * 1023));
        p.Orientation = {int(std::lround(e->xTilt())), int(std::lround(e->yTilt())), int(std::lround(e->rotation()))};
        if (const QPointingDevice* d = e->pointingDevice()) FStylus.WacomPenID.SetPenID(d->uniqueId().numericId());
        FStylus.TabletDevice.CursorType = eraser ? 2 : 1;
        if (FStylus.TabletDevice.OnPacket) FStylus.TabletDevice.OnPacket(p);
        // At x = 100.75 the packet carries 101, while this path gets 0.75 to add to CursorPos's
        // 100.
        FStylus.WMPointerHandler.OnWMPointerEVent(float(g.x() - std::floor(g.x())), float(g.y() - std::floor(g.y())),
                                                  pressure * 1024, float(e->xTilt()), float(e->yTilt()),
                                                  float(e->rotation()), eraser);
        break;
    }
    default: break;
    }
    // False lets the event travel on to its widget.
    return false;
}

} // namespace quillora
