/*
 * Does the small conversions and adjustments that windows and panels share, from rounding and
 * window placement to control values and preview images. The placement code works on plain
 * rectangles, so it needs no window; the overload that takes a widget gathers the monitors and
 * moves it. Right and bottom edges are computed as position plus size, one more than QRect's own
 * right() and bottom().
 */
#include "foundation/ui/UIHelpers.h"

#include "foundation/Language.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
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

int Rnd(double value) { return int(std::nearbyint(value)); }  // the default rounding mode: ties to even
// Halves go away from zero here, unlike in Rnd: 2.5 gives 3 and -2.5 gives -3, where Rnd gives 2
// and -2.
int RoundPx(double value) { return int(std::lround(value)); }

QString Tr(const char* msgid) { return QString::fromStdString(Translate(msgid)); }

TWaitCursor::TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
TWaitCursor::~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const QString& text, bool checked)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setChecked(checked);
    return c;
}

void ScaleImageList(TImageList& list, double scale, bool forceStretch)
{
    if (scale == 1.0) return;
    const QSize old = list.Size;
    const QSize now(Rnd(old.width() * scale), Rnd(old.height() * scale));
    for (QImage& image : list.Images) {
        QImage cell(now, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::transparent);
        QPainter p(&cell);
        // Up to 1.5 the image keeps its pixels and is centred in the cell: a 16 pixel image at
        // 1.25 sits at (2, 2) in a 20 pixel cell. Above that, or when forced, it is stretched to
        // fill the cell.
        if (scale <= 1.5 && !forceStretch) {
            p.drawImage(QPoint((now.width() - old.width()) / 2, (now.height() - old.height()) / 2), image);
        } else {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRect(QPoint(), now), image);
        }
        p.end();
        image = cell;
    }
    list.Size = now;
}

int WheelLineSteps(int ppi, int wheelScrollLines) { return Rnd(double(ppi) * wheelScrollLines / 96.0); }

int ScrollBoxMouseWheel(QAbstractScrollArea& area, bool shift, int wheelDelta, int ppi, int wheelScrollLines)
{
    QScrollBar* bar = shift ? area.horizontalScrollBar() : area.verticalScrollBar();
    const int n = WheelLineSteps(ppi, wheelScrollLines);
    // Only the sign of the wheel delta counts, and 0 scrolls forward like a negative one.
    const auto action = wheelDelta <= 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub;
    for (int i = 0; i < n; ++i) bar->triggerAction(action);
    return n;
}

// The rectangle around all monitors counts as the screen, so a form may lie in a gap between
// unequal monitors. Left and top are tested last, so a form too large for the area starts at its
// top left corner. With one monitor 1920 wide, a form 300 wide at x 1800 moves to 1620.
QRect KeepFormOnScreen(const QRect& form, const QList<QRect>& monitors)
{
    QRect u;
    for (const QRect& m : monitors) u = u.united(m);
    QRect f = form;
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

void KeepFormOnScreen(QWidget& form)
{
    const QRect f = KeepFormOnScreen(form.frameGeometry(), MonitorRects());
    form.move(f.topLeft());
}

QRect FitPlacementOnScreen(const QRect& placement, const QList<QRect>& monitors, const QRect& primary)
{
    // Enough of the window to grab it by its caption must show on one monitor.
    const int needW = std::min(placement.width(), 48), needH = std::min(placement.height(), 24);
    for (const QRect& m : monitors) {
        const QRect common = m.intersected(placement);
        // A window narrower than 48 or lower than 24 must show whole in that direction, and an
        // empty placement never qualifies.
        if (common.width() >= needW && common.height() >= needH && needW > 0 && needH > 0) return placement;
    }
    // Bounding the size to the primary monitor first keeps each upper limit below from falling
    // under its lower one, which std::clamp requires.
    QRect f(placement.topLeft(), placement.size().boundedTo(primary.size()));
    f.moveLeft(std::clamp(f.x(), primary.x(), primary.x() + primary.width() - f.width()));
    f.moveTop(std::clamp(f.y(), primary.y(), primary.y() + primary.height() - f.height()));
    return f;
}

bool IsFormAtTop(const QRect& form, const QRect& r) { return form.y() == r.y(); }
bool IsFormAtRight(const QRect& form, const QRect& r) { return form.x() + form.width() == r.x() + r.width(); }
bool IsFormAtBottom(const QRect& form, const QRect& r) { return form.y() + form.height() == r.y() + r.height(); }
bool IsFormAtLeft(const QRect& form, const QRect& r) { return form.x() == r.x(); }

bool IsFormInsideRect(const QRect& form, const QRect& r)
{
    return form.x() >= r.x() && form.x() + form.width() <= r.x() + r.width() && form.y() >= r.y() &&
           form.y() + form.height() <= r.y() + r.height();
}

namespace {
struct TEdges {
    int L, T, R, B;
};
TEdges Edges(const QRect& r, int grow) { return {r.x() - grow, r.y() - grow, r.x() + r.width() + grow, r.y() + r.height() + grow}; }
} // namespace

// Touching edges count, so with margin 0 a form ending at 100 overlaps a main window starting at
// 100. A margin of -1 shrinks main by a pixel on each side and so asks for a real overlap of at
// least one pixel.
bool IsFormOverlapping(const QRect& form, const QRect& main, int margin)
{
    const TEdges f = Edges(form, 0), m = Edges(main, margin);
    return std::min(f.R, m.R) >= std::max(f.L, m.L) && std::min(f.B, m.B) >= std::max(f.T, m.T);
}

// The far edges are exclusive: with main from 100 to 500 and a margin of 15, a form's left and
// right must both lie in 85 to 514.
bool IsFormWithin(const QRect& form, const QRect& main, int margin)
{
    const TEdges f = Edges(form, 0), m = Edges(main, margin);
    auto in = [](int v, int lo, int hi) { return v >= lo && v < hi; };
    return in(f.L, m.L, m.R) && in(f.R, m.L, m.R) && in(f.T, m.T, m.B) && in(f.B, m.T, m.B);
}

// Modes 1 and 2 test the forms, still at their old places, against main at its new one; a mode
// other than 0, 1 or 2 moves nothing. oldPos is updated in each case, so the next call measures
// from here.
void MoveAttachedForms(const QRect& main, QPoint& oldPos, QList<QRect>& forms, int mode)
{
    const QPoint delta = main.topLeft() - oldPos;
    for (QRect& f : forms) {
        const bool qualifies = mode == 0 || (mode == 1 && IsFormOverlapping(f, main, -1)) || (mode == 2 && IsFormWithin(f, main, 15));
        if (qualifies) f.translate(delta);
    }
    oldPos = main.topLeft();
}

bool IsPointInHUDSprite(const QPointF& spriteCentre, const QSizeF& spriteSize, double x, double y)
{
    return std::abs(x - spriteCentre.x()) < spriteSize.width() / 2 && std::abs(y - spriteCentre.y()) < spriteSize.height() / 2;
}

// A control without room to spare on both sides is shrunk, keeping its aspect: 400 by 200 in a 300
// by 300 parent gets left 1 and width 296, so height 148 and top 76.
QRect CenterControlKeepAspect(const QRect& control, const QSize& parent, bool horizontalOnly)
{
    QRect c = control;
    const double aspect = c.height() == 0 ? 1.0 : double(c.width()) / c.height();
    if (parent.width() == 0) return c;
    int left = (parent.width() - c.width()) / 2;
    if (left <= 0) {
        left = 1;
        c.setWidth(parent.width() - 2 * left - 2);
        c.setHeight(Rnd(c.width() / aspect));
    }
    c.moveLeft(left);
    if (!horizontalOnly) {
        int top = parent.height() == 0 ? 0 : (parent.height() - c.height()) / 2;
        if (top <= 0) {
            top = 1;
            c.setHeight(parent.height() - 2 * top - 2);
            c.setWidth(Rnd(c.height() * aspect));
        }
        c.moveTop(top);
    }
    return c;
}

namespace {
// NaN gives 0; everything else is held to 0..1.
double SafeRatio(float ratio) { return std::isnan(ratio) ? 0.0 : std::clamp(double(ratio), 0.0, 1.0); }
} // namespace

float GetTrackBarRatio(const QSlider& trackBar)
{
    const int span = trackBar.maximum() - trackBar.minimum();
    return span <= 0 ? 0.0f : float(trackBar.value() - trackBar.minimum()) / float(span);
}

// A NaN ratio becomes 0 before the conversion to int, which is undefined for NaN. On a slider from
// 10 to 20, 0.25 gives 2.5, rounds to 2 and sets 12.
void SetTrackBarRatio(QSlider& trackBar, float ratio)
{
    trackBar.setValue(trackBar.minimum() + Rnd(SafeRatio(ratio) * (trackBar.maximum() - trackBar.minimum())));
}

void SetProgressBarRatio(QProgressBar& progressBar, float ratio)
{
    progressBar.setValue(progressBar.minimum() + Rnd(SafeRatio(ratio) * (progressBar.maximum() - progressBar.minimum())));
}

QString GetComboBoxSelectedText(const QComboBox& comboBox)
{
    return comboBox.currentIndex() < 0 ? QString() : comboBox.itemText(comboBox.currentIndex());
}

int FindComboBoxItem(const QComboBox& comboBox, const QString& caption)
{
    for (int i = 0; i < comboBox.count(); ++i)
        if (comboBox.itemText(i) == caption) return i;
    return -1;
}

void CycleComboBox(QComboBox& comboBox, bool reverse)
{
    if (comboBox.count() == 0) return;
    // CycleIndex gets the last index, not the count, which is why an empty box returns early.
    comboBox.setCurrentIndex(CycleIndex(comboBox.currentIndex(), comboBox.count() - 1, reverse));
}

void TranslateComboItems(QComboBox& comboBox, const QStringList& captions)
{
    auto tr = [](const QString& s) { return QString::fromStdString(Translate(s.toUtf8().constData())); };
    // Captions are matched to items by position, and items beyond the list keep their text. The
    // tool tip is instead translated from its current text.
    for (int i = 0; i < captions.size() && i < comboBox.count(); ++i) comboBox.setItemText(i, tr(captions[i]));
    if (!comboBox.toolTip().isEmpty()) comboBox.setToolTip(tr(comboBox.toolTip()));
}

void HidePageTabs(QTabWidget& pageControl, int activeIndex)
{
    for (int i = 0; i < pageControl.count(); ++i) pageControl.setTabVisible(i, false);
    // Hiding the current tab makes Qt select another, so the page is chosen after all tabs are
    // hidden.
    pageControl.setCurrentIndex(activeIndex);
}

int CountVisibleTabs(const QTabWidget& pageControl)
{
    int n = 0;
    for (int i = 0; i < pageControl.count(); ++i) n += pageControl.isTabVisible(i) ? 1 : 0;
    return n;
}

QImage MakeThumbnail(const QImage& src, int maxSize, bool square, const QColor& fill)
{
    // A source that already fits comes back as it is, without being enlarged or, in square mode,
    // padded.
    if (maxSize >= src.width() && maxSize >= src.height()) return src;
    int w, h;
    // The longer side becomes maxSize: a 400 by 300 source at 100 becomes 100 by 75, and in square
    // mode is drawn at (0, 12).
    if (src.height() < src.width()) {
        w = maxSize;
        h = Rnd(double(src.height()) * maxSize / src.width());
    } else {
        h = maxSize;
        w = Rnd(double(src.width()) * maxSize / src.height());
    }
    QImage dst;
    QPoint at;
    if (square) {
        dst = QImage(maxSize, maxSize, QImage::Format_ARGB32);
        dst.fill(fill);
        at = QPoint(std::abs(maxSize - w) / 2, std::abs(maxSize - h) / 2);
    } else {
        dst = QImage(w, h, QImage::Format_ARGB32);
        dst.fill(Qt::transparent);
    }
    QPainter p(&dst);
    p.setRenderHint(QPainter::SmoothPixmapTransform);  // averaging, not pixel dropping
    p.drawImage(QRect(at, QSize(w, h)), src);
    return dst;
}

QImage LoadPreviewBitmap(const QString& fileName, int maxSize, bool square)
{
    QImageReader reader(fileName);
    const QImage image = reader.read();
    if (image.isNull() || maxSize < 1) return {};
    return MakeThumbnail(image, maxSize, square, QGuiApplication::palette().color(QPalette::Window));
}

QImage LoadPreviewThumbnail(const QString& fileName, int maxSize, int allocationLimitMB)
{
    if (maxSize < 1) return {};
    QImageReader reader(fileName);
    reader.setAutoTransform(false);
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty()) return {};
    QSize fit = full;
    if (full.width() > maxSize || full.height() > maxSize) fit = full.scaled(maxSize, maxSize, Qt::KeepAspectRatio);
    fit = fit.expandedTo(QSize(1, 1));
    // The JPEG decoder shrinks while decoding; other readers that offer a scaled size decode the
    // whole picture first.
    const bool scalesWhileDecoding = reader.format() == "jpeg" && reader.supportsOption(QImageIOHandler::ScaledSize);
    const QSize decoded = scalesWhileDecoding ? fit : full;
    // Checked before decoding, and in double so that large sizes cannot overflow an int. A 6000 by
    // 4000 picture at 200 needs 106,400 bytes as a JPEG shrunk to 200 by 133, but 96 million when
    // decoded whole.
    const double bytes = double(decoded.width()) * double(decoded.height()) * 4.0;
    if (bytes > double(allocationLimitMB) * 1024.0 * 1024.0) return {};
    if (scalesWhileDecoding) reader.setScaledSize(fit);
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (image.size() != fit) image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

void FrameBitmap(QImage& image, const QColor& color, const QColor& fill)
{
    if (image.isNull()) return;
    QPainter p(&image);
    p.setPen(color);
    p.setBrush(fill.isValid() ? QBrush(fill) : Qt::NoBrush);
    // A one pixel pen also draws the line just past the given width and height, so both are one
    // less to stay inside the image.
    p.drawRect(0, 0, image.width() - 1, image.height() - 1);
}

QImage CreateNoPreviewBitmap(int size, int fontSize)
{
    assert(size >= 1 && "CreateNoPreviewBitmap: Size must be at least 1");
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(192, 192, 192));
    p.drawRect(0, 0, size - 1, size - 1);
    QFont font = p.font();
    font.setPointSize(fontSize);
    p.setFont(font);
    const QString text = QStringLiteral("No preview");
    const QFontMetrics fm(font);
    p.setPen(QColor(128, 128, 128));
    // The text is centred by 1.2 times the font height, and the ascent turns its top into the
    // baseline drawText expects: size 100, height 20 and ascent 16 give 38 + 16 = 54.
    p.drawText(QPoint((size - fm.horizontalAdvance(text)) / 2, Rnd((size - 1.2 * fm.height()) / 2) + fm.ascent()), text);
    return image;
}

} // namespace quillora
