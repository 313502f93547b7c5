#include "panels/colors/ColorPickers.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabletEvent>
#include <QToolTip>
#include <QTouchEvent>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/ColorsRYB.h"
#include "panels/colors/PanSet.h"

namespace quillora {

// ---- pointer handling --------------------------------------------------------------------------

TPickSurface::TPickSurface(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setCursor(Qt::CrossCursor);
}

void TPickSurface::SetRYBMode(bool v)
{
    FRYBMode = v;
    update();
}

QColor TPickSurface::Shown(TColor c) const { return ToQColor(FRYBMode ? RYBColorToRGB(c) : c); }

void TPickSurface::Press(const TPickPress& p, Qt::MouseButton button)
{
    if (!PressAt(p.At, button)) return;
    if (button != Qt::LeftButton) return;
    FHeld = true;
    if (OnPress) OnPress(p);
}

void TPickSurface::Release()
{
    if (!FHeld) return;
    FHeld = false;
    if (OnRelease) OnRelease();
}

void TPickSurface::mousePressEvent(QMouseEvent* e)
{
    Press({-1, false, e->button() == Qt::LeftButton, e->position()}, e->button());
}

void TPickSurface::mouseMoveEvent(QMouseEvent* e)
{
    if (OnHover) OnHover();
    if (!(e->buttons() & Qt::LeftButton)) return;
    DragTo(e->position());
    if (FHeld && OnHeldMove) OnHeldMove({-1, false, true, e->position()});
}

void TPickSurface::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) Release();
}

void TPickSurface::tabletEvent(QTabletEvent* e)
{
    // The pen's own events carry its pressure; accepted, so no mouse events follow.
    const TPickPress p{float(e->pressure()), false, true, e->position()};
    switch (e->type()) {
    case QEvent::TabletPress: Press(p, Qt::LeftButton); break;
    case QEvent::TabletMove:
        if (OnHover) OnHover();
        if (FHeld) {
            DragTo(e->position());
            if (OnHeldMove) OnHeldMove(p);
        }
        break;
    case QEvent::TabletRelease: Release(); break;
    default: break;
    }
    e->accept();
}

bool TPickSurface::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::TouchBegin: {
        auto* t = static_cast<QTouchEvent*>(e);
        if (!t->points().isEmpty()) Press({-1, true, true, t->points().first().position()}, Qt::LeftButton);
        e->accept();
        return true;
    }
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        Release();
        e->accept();
        return true;
    case QEvent::TouchUpdate: e->accept(); return true;
    default: return QWidget::event(e);
    }
}

// ---- hexagon -------------------------------------------------------------------------------------

THexaColorPicker::THexaColorPicker(QWidget* parent) : TPickSurface(parent)
{
    setObjectName("HexaColorPicker");
    setMinimumSize(160, 170);
    setToolTip("Pressure-sensitive loading");
}

QRectF THexaColorPicker::IntensityStrip() const { return QRectF(8, height() - 16, width() - 16, 12); }

double THexaColorPicker::CellRadius() const
{
    const double w = width() - 8, h = height() - 24;
    // 2 x Levels - 1 cells across, rows 1.5 radii apart.
    const double byWidth = w / (std::sqrt(3.0) * (2 * Levels - 1));
    const double byHeight = h / (1.5 * (2 * Levels - 2) + 2);
    return std::max(2.0, std::min(byWidth, byHeight));
}

QPointF THexaColorPicker::Centre() const { return QPointF(width() / 2.0, (height() - 20) / 2.0); }

std::vector<THexaColorPicker::TCell> THexaColorPicker::Cells() const
{
    std::vector<TCell> cells;
    const double s = CellRadius();
    const QPointF c = Centre();
    const int n = Levels - 1;
    for (int r = -n; r <= n; ++r)
        for (int q = -n; q <= n; ++q) {
            const int d = (std::abs(q) + std::abs(r) + std::abs(q + r)) / 2;
            if (d > n) continue;
            const double x = s * std::sqrt(3.0) * (q + r / 2.0), y = s * 1.5 * r;
            double hue = std::atan2(-y, x) / (2 * std::numbers::pi);
            if (hue < 0) hue += 1;
            const QColor col = QColor::fromHsvF(float(hue), float(double(d) / n), float(FIntensity / 100.0));
            cells.push_back({c + QPointF(x, y), FromQColor(col)});
        }
    return cells;
}

void THexaColorPicker::SelectColor(TColor c)
{
    FSelected = c;
    update();
}

void THexaColorPicker::SetIntensity(int v)
{
    FIntensity = std::clamp(int(std::lround(v / 10.0)) * 10, 0, 100);  // steps of ten
    update();
}

bool THexaColorPicker::PressAt(QPointF at, Qt::MouseButton button)
{
    FOnStrip = IntensityStrip().adjusted(0, -3, 0, 3).contains(at);
    if (FOnStrip) {
        DragTo(at);
        return false;  // the intensity strip is no colour source
    }
    const double s = CellRadius();
    for (const TCell& cell : Cells())
        if (QLineF(cell.Centre, at).length() <= s * 0.95) {
            if (button == Qt::LeftButton) SelectColor(cell.Color);
            return true;
        }
    return false;
}

void THexaColorPicker::DragTo(QPointF at)
{
    if (!FOnStrip) return;
    const QRectF strip = IntensityStrip();
    SetIntensity(int(std::lround((at.x() - strip.left()) / strip.width() * 100)));
}

void THexaColorPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = CellRadius();
    QPainterPath hex;
    for (int k = 0; k < 6; ++k) {
        const double a = std::numbers::pi / 180 * (60 * k - 30);
        const QPointF v(s * std::cos(a), s * std::sin(a));
        if (k == 0)
            hex.moveTo(v);
        else
            hex.lineTo(v);
    }
    hex.closeSubpath();
    for (const TCell& cell : Cells()) {
        p.save();
        p.translate(cell.Centre);
        p.setPen(QPen(palette().color(QPalette::Window), 1));
        p.setBrush(Shown(cell.Color));
        p.drawPath(hex);
        if (cell.Color == FSelected) {
            p.setPen(QPen(Qt::black, 2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(hex);
        }
        p.restore();
    }
    const QRectF strip = IntensityStrip();
    QLinearGradient g(strip.topLeft(), strip.topRight());
    g.setColorAt(0, Qt::black);
    g.setColorAt(1, Qt::white);
    p.setPen(Qt::gray);
    p.setBrush(g);
    p.drawRect(strip);
    const double x = strip.left() + strip.width() * FIntensity / 100.0;
    p.setPen(QPen(Qt::red, 2));
    p.drawLine(QPointF(x, strip.top() - 2), QPointF(x, strip.bottom() + 2));
}

// ---- ring --------------------------------------------------------------------------------------

// ---- hue, saturation and lightness ------------------------------------------------------------------

TColor THSLPickSurface::SelectedColor() const { return FromQColor(QColor::fromHslF(float(Hue_), float(Sat), float(Light))); }

void THSLPickSurface::SelectColor(TColor c)
{
    float h, s, l;
    ToQColor(c).getHslF(&h, &s, &l);
    if (h >= 0) Hue_ = h;
    Sat = s;
    Light = l;
    update();
}

void THSLPickSurface::SetFromSL(QPointF at)
{
    const QRectF a = SLArea();
    Sat = std::clamp((at.x() - a.left()) / a.width(), 0.0, 1.0);
    Light = std::clamp(1 - (at.y() - a.top()) / a.height(), 0.0, 1.0);
    update();
    if (OnChange) OnChange();
}

void THSLPickSurface::SetHue(double hue)
{
    Hue_ = hue;
    update();
    if (OnChange) OnChange();
}

void THSLPickSurface::PaintSLArea(QPainter& p, int steps) const
{
    const QRectF a = SLArea();
    // Cells without smoothing, so no seams show between them.
    const bool smooth = p.testRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < steps; ++i)
        for (int j = 0; j < steps; ++j) {
            const TColor c = FromQColor(QColor::fromHslF(float(Hue_), (i + 0.5f) / steps, 1 - (j + 0.5f) / steps));
            p.fillRect(QRectF(a.left() + a.width() * i / steps, a.top() + a.height() * j / steps, a.width() / steps + 0.5,
                              a.height() / steps + 0.5),
                       Shown(c));
        }
    p.setRenderHint(QPainter::Antialiasing, smooth);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Light > 0.5 ? Qt::black : Qt::white, 1.5));
    p.drawEllipse(QPointF(a.left() + a.width() * Sat, a.top() + a.height() * (1 - Light)), 4, 4);
}

// ---- ring ------------------------------------------------------------------------------------------

THSLRingPicker::THSLRingPicker(QWidget* parent) : THSLPickSurface(parent)
{
    setObjectName("HSLRingPicker");
    setMinimumSize(150, 150);
}

QRectF THSLRingPicker::SLArea() const
{
    const double side = std::min(width(), height());
    const double inner = side / 2 - 18;  // radius inside the ring
    const double half = inner / std::sqrt(2.0) - 2;
    const QPointF c(width() / 2.0, height() / 2.0);
    return QRectF(c.x() - half, c.y() - half, 2 * half, 2 * half);
}

bool THSLRingPicker::PressAt(QPointF at, Qt::MouseButton)
{
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = QLineF(c, at).length();
    const double outer = std::min(width(), height()) / 2.0 - 2;
    FOnRing = r <= outer && r >= outer - 16;
    if (FOnRing) {
        DragTo(at);
        return false;  // the ring chooses the hue; only the square loads paint
    }
    if (!InSLArea(at)) return false;
    SetFromSL(at);
    return true;
}

void THSLRingPicker::DragTo(QPointF at)
{
    if (FOnRing) {
        const QPointF c(width() / 2.0, height() / 2.0);
        double h = std::atan2(-(at.y() - c.y()), at.x() - c.x()) / (2 * std::numbers::pi);
        if (h < 0) h += 1;
        SetHue(h);
    } else if (Held()) {
        SetFromSL(at);
    }
}

void THSLRingPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2.0, height() / 2.0);
    const double outer = std::min(width(), height()) / 2.0 - 2;
    QConicalGradient ring(c, 0);
    for (int k = 0; k <= 12; ++k) {
        const TColor hc = FromQColor(QColor::fromHslF(float(k % 12) / 12.0f, 1.0f, 0.5f));
        ring.setColorAt(k / 12.0, Shown(hc));
    }
    QPainterPath band;
    band.addEllipse(c, outer, outer);
    band.addEllipse(c, outer - 16, outer - 16);
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    p.drawPath(band);
    PaintSLArea(p, 24);
    const double ha = Hue_ * 2 * std::numbers::pi;
    const QPointF hp = c + QPointF(std::cos(ha), -std::sin(ha)) * (outer - 8);
    p.setPen(QPen(Qt::black, 1.5));
    p.drawEllipse(hp, 5, 5);
}

// ---- saturation/lightness area with hue bar --------------------------------------------------------

namespace {
constexpr int HueBarHeight = 12, HueBarGap = 4;
}

TSLHColorPicker::TSLHColorPicker(QWidget* parent) : THSLPickSurface(parent)
{
    setObjectName("SLHColorPicker");
    setMinimumSize(120, 120 + HueBarHeight + HueBarGap);
}

QRectF TSLHColorPicker::SLArea() const
{
    return QRectF(1, 1, std::max(1, width() - 2), std::max(1, height() - HueBarHeight - HueBarGap - 2));
}

QRectF TSLHColorPicker::HueBar() const { return QRectF(1, height() - HueBarHeight - 1, std::max(1, width() - 2), HueBarHeight); }

bool TSLHColorPicker::PressAt(QPointF at, Qt::MouseButton)
{
    FOnHueBar = HueBar().adjusted(0, -HueBarGap, 0, 1).contains(at);
    if (FOnHueBar) {
        DragTo(at);
        return false;
    }
    if (!InSLArea(at)) return false;
    SetFromSL(at);
    return true;
}

void TSLHColorPicker::DragTo(QPointF at)
{
    if (FOnHueBar) {
        const QRectF b = HueBar();
        const double h = std::clamp((at.x() - b.left()) / b.width(), 0.0, 1.0);
        SetHue(h >= 1 ? 0 : h);
    } else if (Held()) {
        SetFromSL(at);
    }
}

void TSLHColorPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF b = HueBar();
    const int hues = std::max(1, int(b.width()));
    for (int i = 0; i < hues; ++i)
        p.fillRect(QRectF(b.left() + i, b.top(), 1.5, b.height()),
                   Shown(FromQColor(QColor::fromHslF(float(i) / float(hues), 1.0f, 0.5f))));
    p.setRenderHint(QPainter::Antialiasing);
    PaintSLArea(p, 32);
    p.setPen(QPen(Qt::black, 1.5));
    p.drawRect(QRectF(b.left() + b.width() * Hue_ - 2, b.top() - 1, 4, b.height() + 2));
}

// ---- palette -----------------------------------------------------------------------------------

TmbColorPalette::TmbColorPalette(QWidget* parent) : TPickSurface(parent)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(FCellSize);
}

int TmbColorPalette::Columns() const { return std::max(1, width() / FCellSize); }

QRect TmbColorPalette::CellRect(int i) const
{
    const int cols = Columns();
    return QRect((i % cols) * FCellSize, (i / cols) * FCellSize, FCellSize, FCellSize);
}

int TmbColorPalette::CellAt(QPointF at) const
{
    if (at.x() < 0 || at.y() < 0 || at.x() >= Columns() * FCellSize) return -1;
    const int i = int(at.y()) / FCellSize * Columns() + int(at.x()) / FCellSize;
    return i < int(Colors.size()) ? i : -1;
}

void TmbColorPalette::SetSelectedCell(int i)
{
    FSelected = i >= 0 && i < int(Colors.size()) ? i : -1;
    update();
}

void TmbColorPalette::SetCellSize(int v)
{
    FCellSize = std::max(8, v);
    Changed();
}

void TmbColorPalette::Changed()
{
    Names.resize(Colors.size());
    if (FSelected >= int(Colors.size())) FSelected = -1;
    const int rows = (int(Colors.size()) + Columns() - 1) / Columns();
    setMinimumHeight(std::max(1, rows) * FCellSize);
    update();
}

bool TmbColorPalette::PressAt(QPointF at, Qt::MouseButton button)
{
    const int cell = CellAt(at);
    FPressed = cell;
    if (button == Qt::RightButton) {
        if (OnRightClick) OnRightClick(cell, mapToGlobal(at.toPoint()));
        return false;
    }
    if (cell < 0) return false;
    SetSelectedCell(cell);
    return true;
}

void TmbColorPalette::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int i = 0; i < int(Colors.size()); ++i) {
        const QRect r = CellRect(i).adjusted(1, 1, -1, -1);
        p.fillRect(r, Shown(Colors[std::size_t(i)]));
        p.setPen(i == FSelected ? QPen(Qt::black, 2) : QPen(palette().color(QPalette::Mid), 1));
        p.drawRect(r);
    }
}

void TmbColorPalette::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Changed();
}

bool TmbColorPalette::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        const int cell = CellAt(h->pos());
        if (cell < 0) {
            QToolTip::hideText();
            return true;
        }
        const QColor c = ToQColor(Colors[std::size_t(cell)]);
        QString text = HintFormat;
        text.replace("%r", QString::number(c.red())).replace("%g", QString::number(c.green()));
        text.replace("%b", QString::number(c.blue())).replace("%hex", c.name().mid(1).toUpper());
        const std::string& name = Names[std::size_t(cell)];
        if (!name.empty()) text = QString::fromStdString(name) + "\n" + text;
        QToolTip::showText(h->globalPos(), text, this);
        return true;
    }
    return TPickSurface::event(e);
}

} // namespace quillora
