/*
 * Shows how wet the paper is on a plane that also stands for the paper's tilt, and turns mouse
 * drags over it into gravity for the simulation. The session's support object holds the tilt: a
 * drag writes it through SetGravityUI, ShowTilt reads it back as degrees, and Frame hands those to
 * the drawing in paintGL. Follow brings in a tilt set elsewhere and, on request, a new picture.
 * The plane's GL objects belong to the widget's context and the picture to the painting's, so
 * teardown has to watch which context is current.
 */
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "panels/paper/ThumbMoisture.h"

#include "engine/artwork/Paper.h"
#include "engine/session/PaintingSession.h"
#include "engine/support/SimSupport.h"
#include "foundation/ui/UIHelpers.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <algorithm>
#include <cmath>

namespace quillora {

namespace {
// The plane's degrees per unit of gravity: a full tilt (0.05) shows as 75 degrees.
constexpr float DegreesPerGravity = TThumbMoisture::MaxDegrees / TSimSupport::UserTiltScale;
} // namespace

TThumbMoisture::TThumbMoisture(TPaintingSession& session, TPictureMaker picture, QWidget* parent)
    : QOpenGLWidget(parent), FSession(session), FMakePicture(std::move(picture))
{
    // The format has to be set before the widget creates its context, so it is done in the
    // constructor.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    setFormat(format);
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

TThumbMoisture::~TThumbMoisture()
{
    QObject::disconnect(FContextEnd);  // the context ends after this view's members
    // The plane's objects are this context's; the picture was made on the painting's, which the
    // window's shutdown has current (and gets back).
    QOpenGLContext* previous = QOpenGLContext::currentContext();
    // makeCurrent needs a surface as well as a context, so both are remembered before this
    // widget's context takes over.
    QSurface* surface = previous ? previous->surface() : nullptr;
    if (previous) FView.ReleasePicture();
    if (context()) {
        makeCurrent();
        FView.ReleaseView();
        if (!previous) FView.ReleasePicture();
        doneCurrent();
    }
    if (previous && surface) previous->makeCurrent(surface);
}

void TThumbMoisture::initializeGL()
{
    // A floated or re-docked panel gives the view a new context: the old one's objects go with it.
    if (context() == FContext) return;
    FContext = context();
    QObject::disconnect(FContextEnd);
    FContextEnd = connect(FContext, &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        QOpenGLContext* previous = QOpenGLContext::currentContext();
        QSurface* surface = previous ? previous->surface() : nullptr;
        makeCurrent();
        FView.ReleaseView();
        doneCurrent();
        // The dying context is not made current again; only a different one gets its place back.
        if (previous && previous != FContext && surface) previous->makeCurrent(surface);
        FContext = nullptr;
    });
}

bool TThumbMoisture::SetGravityUI(float nx, float ny)
{
    if (!FSession.Support().SetUserTilt(nx, ny)) return false;  // no numbers: the tilt stays
    ShowTilt();
    return true;
}

void TThumbMoisture::LevelSurface()
{
    // The offset kept from earlier drags goes too, or the next drag would start from the old tilt.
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
    const float x = DegreesPerGravity * u.x, y = DegreesPerGravity * u.y;
    const bool level = FSession.Support().SurfaceGravity.IsZero();
    // Drawn again only when something it shows changed.
    if (x == FTiltXDeg && y == FTiltYDeg && level == FShownLevel) return;
    FTiltXDeg = x;
    FTiltYDeg = y;
    FShownLevel = level;
    update();
}

void TThumbMoisture::Follow(bool newPicture)
{
    // A hidden view makes no picture, and a failed attempt leaves FHasPicture as it was.
    if (newPicture && FMakePicture && isVisible()) {
        const QRect r = SheetRect();
        const qreal dpr = devicePixelRatioF();
        if (!r.isEmpty() && FMakePicture(FView, std::max(1, RoundPx(r.width() * dpr)), std::max(1, RoundPx(r.height() * dpr)))) {
            FHasPicture = true;
            update();
        }
    }
    ShowTilt();
}

TMoistureFrame TThumbMoisture::Frame() const
{
    const qreal dpr = devicePixelRatioF();
    TMoistureFrame f;
    // Qt's sizes become device pixels: at a ratio of 1.5 a height of 120 gives 180.
    f.ViewportPx = {RoundPx(width() * dpr), RoundPx(height() * dpr)};
    const QRect r = SheetRect();
    f.SheetPx = {RoundPx(r.x() * dpr), RoundPx(r.y() * dpr), RoundPx(r.width() * dpr), RoundPx(r.height() * dpr)};
    f.TurnDeg = FTiltXDeg;
    f.PitchDeg = FTiltYDeg;
    f.RollDeg = FViewAngle;
    f.Level = FSession.Support().SurfaceGravity.IsZero();
    return f;
}

QRect TThumbMoisture::SheetRect() const
{
    const TDim2D d = FSession.Paper().PaintSimDimensons.TargetPaintMapDim;
    if (d.Width <= 0 || d.Height <= 0) return {};
    // The margin is 8 pixels at 96 dpi, shared by two opposite sides. A 200 x 120 view with a 1024
    // x 512 map has room min(192/1024, 112/512) = 0.1875, so the sheet is 192 x 96 at (4, 12).
    const int e = RoundPx(8 * logicalDpiX() / 96.0);
    const double room = std::min(double(width() - e) / d.Width, double(height() - e) / d.Height);
    if (room <= 0) return {};
    const int w = std::max(1, int(d.Width * room)), h = std::max(1, int(d.Height * room));
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

void TThumbMoisture::paintGL()
{
    TMoistureFrame f = Frame();
    // Without a shared context the painting's picture is not this context's to show.
    f.ShowPicture = FHasPicture && QOpenGLContext::globalShareContext() != nullptr;
    FView.Draw(f);
}

void TThumbMoisture::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    const QPoint m = e->position().toPoint();
    FMouseDown = true;
    // The origin is moved by the kept offset so that a new drag continues the old tilt. In a view
    // 200 wide, a drag from 50 to 90 gives 40/200 = 0.2 and keeps FTx = -40; a press at 100 then
    // sets Ftx = 60, which again gives 0.2.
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
    // Both axes are divided by the width, so equal distances tilt equally; dragging up is positive
    // y.
    SetGravityUI(float(m.x() - Ftx) / w, float(Fty - m.y()) / w);
}

void TThumbMoisture::mouseReleaseEvent(QMouseEvent* e)
{
    if (!FMouseDown || e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    FMouseDown = false;
    const QPoint m = e->position().toPoint();
    // A distance of exactly 3 is still a click. Any small tilt set on the way is undone by
    // LevelSurface.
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
