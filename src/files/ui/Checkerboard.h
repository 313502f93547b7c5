#pragma once
// The transparency checkerboard the picture views draw under their pictures.

#include <QColor>
#include <QRect>

class QPainter;

namespace quillora {

// Squares of `cell` pixels from the rectangle's top-left corner: `even` where row and column
// parity agree, `odd` elsewhere.
void PaintCheckerboard(QPainter& p, const QRect& r, int cell, const QColor& even = QColor(242, 242, 242),
                       const QColor& odd = Qt::white);

} // namespace quillora
