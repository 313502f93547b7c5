#pragma once
// Smooth curves through points: a Catmull-Rom style cubic Bezier chain through every point,
// flattened by recursive halving until each piece is flat within a tolerance, with pieces that
// lie wholly beyond one edge of the clip rectangle left unsplit. Coordinates are 16.16 fixed
// point, so the halving is exact integer arithmetic.

#include <cstdint>
#include <vector>

namespace quillora {

struct TFixedPoint {
    std::int32_t X = 0, Y = 0;
    bool operator==(const TFixedPoint&) const = default;
};
using TFixedPath = std::vector<TFixedPoint>;

constexpr std::int32_t FixedOne = 65536;
inline TFixedPoint FixedPoint(double x, double y)
{
    return {std::int32_t(x * FixedOne + (x < 0 ? -0.5 : 0.5)), std::int32_t(y * FixedOne + (y < 0 ? -0.5 : 0.5))};
}

struct TFixedRect {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Empty() const { return Right <= Left || Bottom <= Top; }
};

// Paths of fewer than 3 points give an empty chain. Open: 3n - 2 points; closed: 3n + 1,
// ending on the first point. k = (1 - tension) / 6.
TFixedPath MakeSmoothBezier(const TFixedPath& points, float tension, bool closed);

// 0 left, 1 right, 2 above, 3 below, 4 inside; beyond two edges the first of right, below,
// left, above.
int PointOutcode(TFixedPoint p, const TFixedRect& r);
// Sum of the absolute x and y steps between consecutive control points.
std::int64_t BezierFlatness(TFixedPoint p0, TFixedPoint p1, TFixedPoint p2, TFixedPoint p3);
// Appends the halved segment's points after P0 (control, control, on-curve per piece).
void SubdivideBezier(TFixedPoint p0, TFixedPoint p1, TFixedPoint p2, TFixedPoint p3, std::int64_t tolerance,
                     const TFixedRect& clip, TFixedPath& out);
// The chain flattened: the first point, then every piece's points. Chains whose length is not
// 3m + 1 give nothing.
TFixedPath FlattenBezierPath(const TFixedPath& chain, std::int64_t tolerance, const TFixedRect& clip);
// The on-curve points of a flattened chain (every third point): the polyline to draw. Empty
// when every point of the chain lies beyond the same edge of clip.
TFixedPath FlattenToPolyline(const TFixedPath& chain, std::int64_t tolerance, const TFixedRect& clip);

} // namespace quillora
