#include "foundation/MyRect.h"

#include <algorithm>
#include <utility>

namespace quillora {

TMyRect TMyRect::Create(TPoint P1, TPoint P2, bool Normalize)
{
    TMyRect r{P1.X, P1.Y, P2.X, P2.Y};
    if (Normalize) r.NormalizeRect();
    return r;
}

TMyRect TMyRect::Create(const TMyRect& R, bool Normalize)
{
    TMyRect r = R;
    if (Normalize) r.NormalizeRect();
    return r;
}

void TMyRect::NormalizeRect()
{
    if (Bottom < Top) std::swap(Top, Bottom);
    if (Right < Left) std::swap(Left, Right);
}

bool TMyRect::Contains(const TMyRect& R) const
{
    return Left <= R.Left && Top <= R.Top && R.Right <= Right && R.Bottom <= Bottom;
}

bool TMyRect::IntersectsWith(const TMyRect& R) const
{
    return Right >= R.Left && Bottom >= R.Top && R.Right >= Left && R.Bottom >= Top;
}

TMyRect TMyRect::Intersect(const TMyRect& R1, const TMyRect& R2)
{
    TMyRect r{std::max(R1.Left, R2.Left), std::max(R1.Top, R2.Top), std::min(R1.Right, R2.Right),
              std::min(R1.Bottom, R2.Bottom)};
    if (r.Right < r.Left || r.Bottom < r.Top) return {};
    return r;
}

TMyRect TMyRect::Union(const TMyRect& R1, const TMyRect& R2)
{
    if (R2.IsEmpty()) return R1.IsEmpty() ? TMyRect{} : R1;
    if (R1.IsEmpty()) return R2;
    return {std::min(R1.Left, R2.Left), std::min(R1.Top, R2.Top), std::max(R1.Right, R2.Right),
            std::max(R1.Bottom, R2.Bottom)};
}

TMyRect TMyRect::Union(std::span<const TPoint> Points)
{
    if (Points.empty()) return {};
    TMyRect r{Points[0].X, Points[0].Y, Points[0].X, Points[0].Y};
    for (const TPoint& p : Points) {
        r.Left = std::min(r.Left, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    return r;
}

TMyRect EnsureMinRectSize(const TMyRect& R, int MinSize)
{
    TMyRect r = R;
    if (r.GetWidth() < MinSize) r.SetWidth(MinSize);
    if (r.GetHeight() < MinSize) r.SetHeight(MinSize);
    return r;
}

TXYWH RectToXYWH(const TMyRect& R) { return {R.Left, R.Top, R.GetWidth(), R.GetHeight()}; }

} // namespace quillora
