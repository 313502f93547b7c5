#pragma once
// The small pictures of brush presets (ILBrushThumbs): a disc as wide as the brush, the aspect
// picture of the brush's shape and a bar in its tag colour, painted with QPainter on a QImage so
// that no display is needed.

#include <QColor>
#include <QImage>
#include <QRect>

namespace quillora {

// Where a thumbnail's parts go, in device pixels of a picture of the given screen scale.
struct TBrushThumbGeometry {
    QSize Size;          // 93 x 16 (69 + 24 wide), times the scale
    QRect Disc;          // bounding box of the size disc
    int AspectX = 0;     // left edge of the aspect picture
    QRect AspectPicture;
    QRect TagBar;        // at the right edge, 8 wide, 1 .. height - 1 tall (all times the scale)
};

// normalizedSize is the brush's size across all brushes, 0..1 (TBrushHead::GetNormalizedSize).
TBrushThumbGeometry BrushThumbGeometry(double normalizedSize, double scale);

// The aspect list's pictures (VILBrushAvatar16): a tuft of the item's length to width ratio,
// side x side pixels on a transparent ground.
QImage BrushAspectPicture(int aspectItem, int side);

// The thumbnail: disc with a silver pen and medium-grey fill, the aspect picture, the tag bar.
QImage PaintBrushThumbnail(double normalizedSize, int aspectItem, const QColor& tag, double scale);

// A 0x00BBGGRR colour of the settings model as a QColor, and back.
QColor ColorFromSetting(double value);
double SettingFromColor(const QColor& color);

} // namespace quillora
