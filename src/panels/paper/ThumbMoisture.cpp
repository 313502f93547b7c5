#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "panels/paper/ThumbMoisture.h"

#include "engine/artwork/Paper.h"
#include "engine/session/PaintingSession.h"
#include "engine/support/SimSupport.h"
#include "foundation/ui/UIHelpers.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillora {

namespace {
// The plane's degrees per unit of gravity: a full tilt (0.05) shows as 75 degrees.
constexpr float DegreesPerGravity = TThumbMoisture::MaxDegrees / TSimSupport::UserTiltScale;
} // namespace

TThumbMoisture::TThumbMoisture(TPaintingSession& session, std::function<QImage(int, int)> picture, QWidget* parent)
    : QWidget(parent), FSession(session), FMakePicture(std::move(picture))
{
    setObjectName(QStringLiteral("ThumbMoisture"));
    setAccessibleName(Tr("Moisture"));
    setToolTip(Tr("Drag to Tilt") + QStringLiteral("\n") + Tr("Click to Reset"));
    setMinimumSize(96, 72);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(120);
    setCursor(Qt::SizeAllCursor);
    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("PMMoisture"));
    QAction* level = FMenu->addAction(Tr("Level"));
    level->setObjectName(QStringLiteral("Level1"));
    connect(level, &QAction::triggered, this, [this] { LevelSurface(); });
    ShowTilt();
}

bool TThumbMoisture::SetGravityUI(float nx, float ny)
{
    if (!FSession.Support().SetUserTilt(nx, ny)) return false;  // no numbers: the tilt stays
    ShowTilt();
    return true;
}

void TThumbMoisture::LevelSurface()
{
    FTx = FTy = 0;
    FSession.Support().SetUserTilt(0.0f, 0.0f);
    ShowTilt();
}

void TThumbMoisture::SetViewRotateAngle(float degrees)
{
    FViewAngle = std::isfinite(degrees) && std::abs(degrees) > 0.01f ? degrees : 0.0f;
    update();
}

void TThumbMoisture::ShowTilt()
{
    const glm::vec2 u = FSession.Support().SurfaceGravity.UserVector();
    FTiltXDeg = DegreesPerGravity * u.x;
    FTiltYDeg = DegreesPerGravity * u.y;
    update();
}

void TThumbMoisture::Follow(bool newPicture)
{
    if (newPicture && FMakePicture && isVisible()) {
        const QRect r = SheetRect();
        if (!r.isEmpty()) FPicture = FMakePicture(r.width(), r.height());
    }
    ShowTilt();
}

QRect TThumbMoisture::SheetRect() const
{
    const TDim2D d = FSession.Paper().PaintSimDimensons.TargetPaintMapDim;
    if (d.Width <= 0 || d.Height <= 0) return {};
    const int e = RoundPx(8 * logicalDpiX() / 96.0);
    const double room = std::min(double(width() - e) / d.Width, double(height() - e) / d.Height);
    if (room <= 0) return {};
    const int w = std::max(1, int(d.Width * room)), h = std::max(1, int(d.Height * room));
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

void TThumbMoisture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x50, 0x50, 0x50));
    const QRect r = SheetRect();
    if (r.isEmpty()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The plane: rolled with the view, turned about its vertical axis, pitched about its
    // horizontal one (seen in perspective).
    const QPointF c = QRectF(r).center();
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(-FViewAngle);
    t.rotate(FTiltXDeg, Qt::YAxis);
    t.rotate(-FTiltYDeg, Qt::XAxis);
    t.translate(-c.x(), -c.y());
    p.setTransform(t);
    if (FPicture.isNull()) p.fillRect(r, Qt::white);
    else p.drawImage(r, FPicture);
    p.setPen(QColor(0x7F, 0x7F, 0x7F));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    p.resetTransform();
    if (!FSession.Support().SurfaceGravity.IsZero()) return;
    // Level: four corner marks, two pixels wide and five long, the right and bottom ones a pixel inside.
    p.setRenderHint(QPainter::Antialiasing, false);
    const int l = r.left(), tp = r.top(), rt = r.right() - 1, bt = r.bottom() - 1;
    // Each mark grows from its corner into the sheet.
    auto mark = [&](int x, int y, bool right, bool bottom) {
        const int hx = right ? x - 4 : x, hy = bottom ? y - 1 : y;
        const int vx = right ? x - 1 : x, vy = bottom ? y - 4 : y;
        p.fillRect(hx, hy, 5, 2, Qt::black);
        p.fillRect(vx, vy, 2, 5, Qt::black);
    };
    mark(l, tp, false, false);
    mark(rt, tp, true, false);
    mark(l, bt, false, true);
    mark(rt, bt, true, true);
}

void TThumbMoisture::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    const QPoint m = e->position().toPoint();
    FMouseDown = true;
    Ftx = m.x() + FTx;
    Fty = m.y() + FTy;
    Fsx = m.x();
    Fsy = m.y();
}

void TThumbMoisture::mouseMoveEvent(QMouseEvent* e)
{
    if (!FMouseDown || width() <= 0) return;
    const QPoint m = e->position().toPoint();
    const float w = float(width());
    SetGravityUI(float(m.x() - Ftx) / w, float(Fty - m.y()) / w);
}

void TThumbMoisture::mouseReleaseEvent(QMouseEvent* e)
{
    if (!FMouseDown || e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    FMouseDown = false;
    const QPoint m = e->position().toPoint();
    if (std::abs(m.x() - Fsx) + std::abs(m.y() - Fsy) > ClickSlop) {
        // The tilt stays; the next drag goes on from it.
        FTx = Ftx - m.x();
        FTy = Fty - m.y();
    } else {
        LevelSurface();
    }
}

void TThumbMoisture::contextMenuEvent(QContextMenuEvent* e) { FMenu->popup(e->globalPos()); }

} // namespace quillora
