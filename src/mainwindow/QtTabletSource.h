#pragma once
// The window system's tablet source: an application event filter that hands every tablet event
// and proximity change to the stylus handler, playing the pen-emulation library. Each event
// gives a packet (positions in screen pixels, pressure in 1/65535, tilt X/Y and twist in
// degrees) and a pointer event (the sub-pixel fraction of the position, pressure x 1024), so
// both paths of the handler run. The events go on to their widgets unchanged.

#include <QObject>
#include <QPointF>

namespace quillora {

class TStylusHandler;

class TQtTabletSource : public QObject {
public:
    // Attaches to the stylus handler's tablet wrapper and installs itself on the application.
    explicit TQtTabletSource(TStylusHandler& stylus, QObject* parent = nullptr);
    ~TQtTabletSource() override;
    // Packets and pointer events handed on so far.
    int Events() const { return FEvents; }
    // A pen exists: the window system lists a tablet tool (a stylus, an airbrush, a puck), or a
    // tablet event (a reading or a proximity change) has come.
    bool PenDetected() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TStylusHandler& FStylus;
    QPointF FLastGlobal;
    const QEvent* FLastEvent = nullptr;
    quint64 FLastTimestamp = 0;
    qreal FLastPressure = -1;
    int FEvents = 0;
    bool FProximitySeen = false;
};

} // namespace quillora
