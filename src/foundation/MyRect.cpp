#include "foundation/MyRect.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace quillora {

TMyRect TMyRect::Create(TPoint p1, TPoint p2, bool normalize)
{
    TMyRect r{p1.X, p1.Y, p2.X, p2.Y};
    if (normalize) r.NormalizeRect();
    return r;
}

TMyRect TMyRect::Create(const TMyRect& rValue, bool normalize)
{
    TMyRect r = rValue;
    if (normalize) r.NormalizeRect();
    return r;
}

void TMyRect::NormalizeRect()
{
    if (Bottom < Top) std::swap(Top, Bottom);
    if (Right < Left) std::swap(Left, Right);
}

bool TMyRect::Contains(const TMyRect& r) const
{
    return Left <= r.Left && Top <= r.Top && r.Right <= Right && r.Bottom <= Bottom;
}

bool TMyRect::IntersectsWith(const TMyRect& r) const
{
    return Right >= r.Left && Bottom >= r.Top && r.Right >= Left && r.Bottom >= Top;
}

TMyRect TMyRect::Intersect(const TMyRect& r1, const TMyRect& r2)
{
    TMyRect r{std::max(r1.Left, r2.Left), std::max(r1.Top, r2.Top), std::min(r1.Right, r2.Right),
              std::min(r1.Bottom, r2.Bottom)};
    if (r.Right < r.Left || r.Bottom < r.Top) return {};
    return r;
}

TMyRect TMyRect::Union(const TMyRect& r1, const TMyRect& r2)
{
    if (r2.IsEmpty()) return r1.IsEmpty() ? TMyRect{} : r1;
    if (r1.IsEmpty()) return r2;
    return {std::min(r1.Left, r2.Left), std::min(r1.Top, r2.Top), std::max(r1.Right, r2.Right),
            std::max(r1.Bottom, r2.Bottom)};
}

TMyRect TMyRect::Union(std::span<const TPoint> points)
{
    if (points.empty()) return {};
    TMyRect r{points[0].X, points[0].Y, points[0].X, points[0].Y};
    for (const TPoint& p : points) {
        r.Left = std::min(r.Left, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    return r;
}

TMyRect EnsureMinRectSize(const TMyRect& rValue, int minSize)
{
    TMyRect r = rValue;
    if (r.GetWidth() < minSize) r.SetWidth(minSize);
    if (r.GetHeight() < minSize) r.SetHeight(minSize);
    return r;
}

std::vector<TMyRect> RectMinus(const TMyRect& r, std::span<const TMyRect> cuts)
{
    std::vector<TMyRect> parts, next;
    if (!r.IsEmpty()) parts.push_back(r);
    for (const TMyRect& c : cuts) {
        next.clear();
        for (const TMyRect& p : parts) {
            const TMyRect i = TMyRect::Intersect(p, c);
            if (i.IsEmpty()) {
                next.push_back(p);
                continue;
            }
            // Above and below the cut across the whole part, then beside it within its rows.
            if (p.Top < i.Top) next.push_back({p.Left, p.Top, p.Right, i.Top});
            if (i.Bottom < p.Bottom) next.push_back({p.Left, i.Bottom, p.Right, p.Bottom});
            if (p.Left < i.Left) next.push_back({p.Left, i.Top, i.Left, i.Bottom});
            if (i.Right < p.Right) next.push_back({i.Right, i.Top, p.Right, i.Bottom});
        }
        parts.swap(next);
        if (parts.empty()) break;
    }
    return parts;
}

std::vector<TMyRect> RectsIntersect(std::span<const TMyRect> a, std::span<const TMyRect> b)
{
    std::vector<TMyRect> pieces;
    for (const TMyRect& p : a)
        for (const TMyRect& q : b)
            if (const TMyRect r = TMyRect::Intersect(p, q); !r.IsEmpty()) pieces.push_back(r);
    std::sort(pieces.begin(), pieces.end(), [](const TMyRect& x, const TMyRect& y) {
        return std::tie(x.Left, x.Right, x.Top) < std::tie(y.Left, y.Right, y.Top);
    });
    std::vector<TMyRect> joined;
    for (const TMyRect& r : pieces)
        if (!joined.empty() && joined.back().Left == r.Left && joined.back().Right == r.Right && joined.back().Bottom == r.Top)
            joined.back().Bottom = r.Bottom;
        else
            joined.push_back(r);
    return joined;
}

TXYWH RectToXYWH(const TMyRect& r) { return {r.Left, r.Top, r.GetWidth(), r.GetHeight()}; }

} // namespace quillora
