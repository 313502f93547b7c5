#include "foundation/ui/UIHelpers.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QGuiApplication>
#include <QImageReader>
#include <QPalette>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <cassert>
#include <cmath>

#include "foundation/Language.h"
#include "foundation/MathUtils.h"

namespace quillora {

int Rnd(double Value) { return int(std::nearbyint(Value)); }  // the default rounding mode: ties to even

void ScaleImageList(TImageList& List, double Scale, bool ForceStretch)
{
    if (Scale == 1.0) return;
    const QSize old = List.Size;
    const QSize now(Rnd(old.width() * Scale), Rnd(old.height() * Scale));
    for (QImage& image : List.Images) {
        QImage cell(now, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::transparent);
        QPainter p(&cell);
        if (Scale <= 1.5 && !ForceStretch) {
            p.drawImage(QPoint((now.width() - old.width()) / 2, (now.height() - old.height()) / 2), image);
        } else {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRect(QPoint(), now), image);
        }
        p.end();
        image = cell;
    }
    List.Size = now;
}

int WheelLineSteps(int PPI, int WheelScrollLines) { return Rnd(double(PPI) * WheelScrollLines / 96.0); }

int ScrollBoxMouseWheel(QAbstractScrollArea& Area, bool Shift, int WheelDelta, int PPI, int WheelScrollLines)
{
    QScrollBar* bar = Shift ? Area.horizontalScrollBar() : Area.verticalScrollBar();
    const int n = WheelLineSteps(PPI, WheelScrollLines);
    const auto action = WheelDelta <= 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub;
    for (int i = 0; i < n; ++i) bar->triggerAction(action);
    return n;
}

QRect KeepFormOnScreen(const QRect& Form, const QList<QRect>& Monitors)
{
    QRect u;
    for (const QRect& m : Monitors) u = u.united(m);
    QRect f = Form;
    if (u.isEmpty()) return f;
    const int uRight = u.x() + u.width(), uBottom = u.y() + u.height();
    if (f.x() > uRight - f.width()) f.moveLeft(uRight - f.width());
    if (f.x() < u.x()) f.moveLeft(u.x());
    if (f.y() > uBottom - f.height()) f.moveTop(uBottom - f.height());
    if (f.y() < u.y()) f.moveTop(u.y());
    return f;
}

namespace {
QList<QRect> MonitorRects()
{
    QList<QRect> rects;
    for (QScreen* s : QGuiApplication::screens()) rects << s->geometry();
    return rects;
}
} // namespace

void KeepFormOnScreen(QWidget& Form)
{
    const QRect f = KeepFormOnScreen(Form.frameGeometry(), MonitorRects());
    Form.move(f.topLeft());
}

QRect FitPlacementOnScreen(const QRect& Placement, const QList<QRect>& Monitors, const QRect& Primary)
{
    // Enough of the window to grab it by its caption must show on one monitor.
    const int needW = std::min(Placement.width(), 48), needH = std::min(Placement.height(), 24);
    for (const QRect& m : Monitors) {
        const QRect common = m.intersected(Placement);
        if (common.width() >= needW && common.height() >= needH && needW > 0 && needH > 0) return Placement;
    }
    QRect f(Placement.topLeft(), Placement.size().boundedTo(Primary.size()));
    f.moveLeft(std::clamp(f.x(), Primary.x(), Primary.x() + Primary.width() - f.width()));
    f.moveTop(std::clamp(f.y(), Primary.y(), Primary.y() + Primary.height() - f.height()));
    return f;
}

bool IsFormAtTop(const QRect& Form, const QRect& R) { return Form.y() == R.y(); }
bool IsFormAtRight(const QRect& Form, const QRect& R) { return Form.x() + Form.width() == R.x() + R.width(); }
bool IsFormAtBottom(const QRect& Form, const QRect& R) { return Form.y() + Form.height() == R.y() + R.height(); }
bool IsFormAtLeft(const QRect& Form, const QRect& R) { return Form.x() == R.x(); }

bool IsFormInsideRect(const QRect& Form, const QRect& R)
{
    return Form.x() >= R.x() && Form.x() + Form.width() <= R.x() + R.width() && Form.y() >= R.y() &&
           Form.y() + Form.height() <= R.y() + R.height();
}

namespace {
struct TEdges {
    int L, T, R, B;
};
TEdges Edges(const QRect& r, int grow) { return {r.x() - grow, r.y() - grow, r.x() + r.width() + grow, r.y() + r.height() + grow}; }
} // namespace

bool IsFormOverlapping(const QRect& Form, const QRect& Main, int Margin)
{
    const TEdges f = Edges(Form, 0), m = Edges(Main, Margin);
    return std::min(f.R, m.R) >= std::max(f.L, m.L) && std::min(f.B, m.B) >= std::max(f.T, m.T);
}

bool IsFormWithin(const QRect& Form, const QRect& Main, int Margin)
{
    const TEdges f = Edges(Form, 0), m = Edges(Main, Margin);
    auto in = [](int v, int lo, int hi) { return v >= lo && v < hi; };
    return in(f.L, m.L, m.R) && in(f.R, m.L, m.R) && in(f.T, m.T, m.B) && in(f.B, m.T, m.B);
}

void MoveAttachedForms(const QRect& Main, QPoint& OldPos, QList<QRect>& Forms, int Mode)
{
    const QPoint delta = Main.topLeft() - OldPos;
    for (QRect& f : Forms) {
        const bool qualifies = Mode == 0 || (Mode == 1 && IsFormOverlapping(f, Main, -1)) || (Mode == 2 && IsFormWithin(f, Main, 15));
        if (qualifies) f.translate(delta);
    }
    OldPos = Main.topLeft();
}

bool IsPointInHUDSprite(const QPointF& SpriteCentre, const QSizeF& SpriteSize, double x, double y)
{
    return std::abs(x - SpriteCentre.x()) < SpriteSize.width() / 2 && std::abs(y - SpriteCentre.y()) < SpriteSize.height() / 2;
}

QRect CenterControlKeepAspect(const QRect& Control, const QSize& Parent, bool HorizontalOnly)
{
    QRect c = Control;
    const double aspect = c.height() == 0 ? 1.0 : double(c.width()) / c.height();
    if (Parent.width() == 0) return c;
    int left = (Parent.width() - c.width()) / 2;
    if (left <= 0) {
        left = 1;
        c.setWidth(Parent.width() - 2 * left - 2);
        c.setHeight(Rnd(c.width() / aspect));
    }
    c.moveLeft(left);
    if (!HorizontalOnly) {
        int top = Parent.height() == 0 ? 0 : (Parent.height() - c.height()) / 2;
        if (top <= 0) {
            top = 1;
            c.setHeight(Parent.height() - 2 * top - 2);
            c.setWidth(Rnd(c.height() * aspect));
        }
        c.moveTop(top);
    }
    return c;
}

namespace {
// NaN gives 0; everything else is held to 0..1.
double SafeRatio(float Ratio) { return std::isnan(Ratio) ? 0.0 : std::clamp(double(Ratio), 0.0, 1.0); }
} // namespace

float GetTrackBarRatio(const QSlider& TrackBar)
{
    const int span = TrackBar.maximum() - TrackBar.minimum();
    return span <= 0 ? 0.0f : float(TrackBar.value() - TrackBar.minimum()) / float(span);
}

void SetTrackBarRatio(QSlider& TrackBar, float Ratio)
{
    TrackBar.setValue(TrackBar.minimum() + Rnd(SafeRatio(Ratio) * (TrackBar.maximum() - TrackBar.minimum())));
}

void SetProgressBarRatio(QProgressBar& ProgressBar, float Ratio)
{
    ProgressBar.setValue(ProgressBar.minimum() + Rnd(SafeRatio(Ratio) * (ProgressBar.maximum() - ProgressBar.minimum())));
}

QString GetComboBoxSelectedText(const QComboBox& ComboBox)
{
    return ComboBox.currentIndex() < 0 ? QString() : ComboBox.itemText(ComboBox.currentIndex());
}

int FindComboBoxItem(const QComboBox& ComboBox, const QString& Caption)
{
    for (int i = 0; i < ComboBox.count(); ++i)
        if (ComboBox.itemText(i) == Caption) return i;
    return -1;
}

void CycleComboBox(QComboBox& ComboBox, bool Reverse)
{
    if (ComboBox.count() == 0) return;
    ComboBox.setCurrentIndex(CycleIndex(ComboBox.currentIndex(), ComboBox.count() - 1, Reverse));
}

void TranslateComboItems(QComboBox& ComboBox, const QStringList& Captions)
{
    auto tr = [](const QString& s) { return QString::fromStdString(Translate(s.toUtf8().constData())); };
    for (int i = 0; i < Captions.size() && i < ComboBox.count(); ++i) ComboBox.setItemText(i, tr(Captions[i]));
    if (!ComboBox.toolTip().isEmpty()) ComboBox.setToolTip(tr(ComboBox.toolTip()));
}

void HidePageTabs(QTabWidget& PageControl, int ActiveIndex)
{
    for (int i = 0; i < PageControl.count(); ++i) PageControl.setTabVisible(i, false);
    PageControl.setCurrentIndex(ActiveIndex);
}

int CountVisibleTabs(const QTabWidget& PageControl)
{
    int n = 0;
    for (int i = 0; i < PageControl.count(); ++i) n += PageControl.isTabVisible(i) ? 1 : 0;
    return n;
}

QImage MakeThumbnail(const QImage& Src, int MaxSize, bool Square, const QColor& Fill)
{
    if (MaxSize >= Src.width() && MaxSize >= Src.height()) return Src;
    int w, h;
    if (Src.height() < Src.width()) {
        w = MaxSize;
        h = Rnd(double(Src.height()) * MaxSize / Src.width());
    } else {
        h = MaxSize;
        w = Rnd(double(Src.width()) * MaxSize / Src.height());
    }
    QImage dst;
    QPoint at;
    if (Square) {
        dst = QImage(MaxSize, MaxSize, QImage::Format_ARGB32);
        dst.fill(Fill);
        at = QPoint(std::abs(MaxSize - w) / 2, std::abs(MaxSize - h) / 2);
    } else {
        dst = QImage(w, h, QImage::Format_ARGB32);
        dst.fill(Qt::transparent);
    }
    QPainter p(&dst);
    p.setRenderHint(QPainter::SmoothPixmapTransform);  // averaging, not pixel dropping
    p.drawImage(QRect(at, QSize(w, h)), Src);
    return dst;
}

QImage LoadPreviewBitmap(const QString& FileName, int MaxSize, bool Square)
{
    QImageReader reader(FileName);
    const QImage image = reader.read();
    if (image.isNull() || MaxSize < 1) return {};
    return MakeThumbnail(image, MaxSize, Square, QGuiApplication::palette().color(QPalette::Window));
}

void FrameBitmap(QImage& Image, const QColor& Color, const QColor& Fill)
{
    if (Image.isNull()) return;
    QPainter p(&Image);
    p.setPen(Color);
    p.setBrush(Fill.isValid() ? QBrush(Fill) : Qt::NoBrush);
    p.drawRect(0, 0, Image.width() - 1, Image.height() - 1);
}

QImage CreateNoPreviewBitmap(int Size, int FontSize)
{
    assert(Size >= 1 && "CreateNoPreviewBitmap: Size must be at least 1");
    QImage image(Size, Size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(192, 192, 192));
    p.drawRect(0, 0, Size - 1, Size - 1);
    QFont font = p.font();
    font.setPointSize(FontSize);
    p.setFont(font);
    const QString text = QStringLiteral("No preview");
    const QFontMetrics fm(font);
    p.setPen(QColor(128, 128, 128));
    p.drawText(QPoint((Size - fm.horizontalAdvance(text)) / 2, Rnd((Size - 1.2 * fm.height()) / 2) + fm.ascent()), text);
    return image;
}

} // namespace quillora
