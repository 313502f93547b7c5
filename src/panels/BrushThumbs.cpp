/*
 * Computes and paints the small preset pictures. BrushThumbGeometry turns the size and screen
 * scale into pixel boxes; PaintBrushThumbnail asks it for them, draws disc and tag bar, and has
 * BrushAspectPicture draw the tuft into the square between. The last two functions convert colours
 * between the settings' packed number and QColor. No state is kept between calls.
 */
#include "panels/BrushThumbs.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "foundation/ui/UIHelpers.h"
#include "params/BrushRules.h"

namespace quillora {

namespace {
} // namespace

TBrushThumbGeometry BrushThumbGeometry(double normalizedSize, double scale)
{
    TBrushThumbGeometry g;
    const int h = RoundPx(16 * scale), w = RoundPx((69 + 24) * scale);
    g.Size = {w, h};
    // At scale 1 and size 0.5, h is 16, so d is 10, the radius 5 and the disc spans 3 to 13 on
    // both axes. Sizes above 0.8 outgrow the height and are cut by the picture's edge.
    const int d = RoundPx(std::clamp(normalizedSize, 0.0, 1.0) * h * 1.25);
    const int radius = (d + 1) / 2;
    const int c = h / 2;
    g.Disc = QRect(QPoint(c - radius, c - radius), QPoint(c + radius, c + radius));
    g.AspectX = RoundPx(h * 1.25) + 1;
    g.AspectPicture = QRect(g.AspectX, (h - h) / 2, h, h);
    const int bar = RoundPx(8 * scale), margin = RoundPx(1 * scale);
    g.TagBar = QRect(w - bar, margin, bar, h - 2 * margin);
    return g;
}

QImage BrushAspectPicture(int aspectItem, int side)
{
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The tuft lies across the picture: its length fills it for the longest ratio.
    const double ratio = BrushAspectRatio(aspectItem);
    // A ratio of 0.75 at side 16 gives length 7; from 1.5 on it stays at 14.
    const double length = (side - 2) * std::min(1.0, ratio / 1.5);
    const double width = std::max(2.0, length / ratio * 0.35);
    const double x0 = (side - length) / 2, y = side / 2.0;
    QPainterPath tuft;
    tuft.moveTo(x0, y);
    tuft.quadTo(x0 + length * 0.35, y - width / 2, x0 + length, y);
    tuft.quadTo(x0 + length * 0.35, y + width / 2, x0, y);
    p.fillPath(tuft, QColor(0x40, 0x40, 0x40));
    return img;
}

QImage PaintBrushThumbnail(double normalizedSize, int aspectItem, const QColor& tag, double scale)
{
    const TBrushThumbGeometry g = BrushThumbGeometry(normalizedSize, scale);
    QImage img(g.Size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    p.setBrush(QColor(0xA4, 0xA0, 0xA0));
    // The disc's box spans 2 radius + 1 pixels; the pen draws on its last row and column.
    p.drawEllipse(g.Disc.adjusted(0, 0, -1, -1));
    p.drawImage(g.AspectPicture.topLeft(), BrushAspectPicture(aspectItem, g.AspectPicture.height()));
    p.fillRect(g.TagBar, tag);
    return img;
}

QColor ColorFromSetting(double value)
{
    // Red sits in the low byte: 0x3C14DC becomes red 0xDC, green 0x14, blue 0x3C.
    const unsigned v = unsigned(std::lround(value));
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

double SettingFromColor(const QColor& color)
{
    return double(unsigned(color.red()) | (unsigned(color.green()) << 8) | (unsigned(color.blue()) << 16));
}

} // namespace quillora
