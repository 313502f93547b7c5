#include "files/ui/Checkerboard.h"

#include <QPainter>

#include <algorithm>

namespace quillora {

void PaintCheckerboard(QPainter& p, const QRect& r, int cell, const QColor& even, const QColor& odd)
{
    cell = std::max(1, cell);
    for (int y = r.top(), row = 0; y <= r.bottom(); y += cell, ++row)
        for (int x = r.left(), col = 0; x <= r.right(); x += cell, ++col)
            p.fillRect(QRect(x, y, cell, cell).intersected(r), (row + col) % 2 == 0 ? even : odd);
}

} // namespace quillora
