#include "input/SmoothBezier.h"

#include <cmath>
#include <cstdlib>

namespace quillora {

namespace {

constexpr int MaxDepth = 24;  // integer halving converges long before; a bound all the same

TFixedPoint Mid(TFixedPoint a, TFixedPoint b)
{
    return {std::int32_t((std::int64_t(a.X) + b.X) / 2), std::int32_t((std::int64_t(a.Y) + b.Y) / 2)};
}

bool AllBeyondOneEdge(const TFixedPoint* p, int count, const TFixedRect& r)
{
    const int first = PointOutcode(p[0], r);
    if (first == 4) return false;
    for (int i = 1; i < count; ++i)
        if (PointOutcode(p[i], r) != first) return false;
    return true;
}

void Subdivide(TFixedPoint p0, TFixedPoint p1, TFixedPoint p2, TFixedPoint p3, std::int64_t tol, const TFixedRect& clip,
               TFixedPath& out, int depth)
{
    const TFixedPoint seg[4] = {p0, p1, p2, p3};
    if ((p0 == p1 && p2 == p3) || (!clip.Empty() && AllBeyondOneEdge(seg, 4, clip)) || depth >= MaxDepth) {
        out.insert(out.end(), {p1, p2, p3});
        return;
    }
    const TFixedPoint q0 = Mid(p0, p1), q1 = Mid(p1, p2), q2 = Mid(p2, p3);
    const TFixedPoint r0 = Mid(q0, q1), r1 = Mid(q1, q2), s = Mid(r0, r1);
    if (BezierFlatness(p0, q0, r0, s) > tol) Subdivide(p0, q0, r0, s, tol, clip, out, depth + 1);
    else out.insert(out.end(), {q0, r0, s});
    if (BezierFlatness(s, r1, q2, p3) > tol) Subdivide(s, r1, q2, p3, tol, clip, out, depth + 1);
    else out.insert(out.end(), {r1, q2, p3});
}

} // namespace

TFixedPath MakeSmoothBezier(const TFixedPath& points, float tension, bool closed)
{
    const int n = int(points.size());
    TFixedPath out;
    if (n < 3) return out;
    const double k = (1.0 - double(tension)) / 6.0;
    auto at = [&](int i) -> const TFixedPoint* {
        if (closed) return &points[std::size_t(((i % n) + n) % n)];
        if (i < 0 || i >= n) return nullptr;
        return &points[std::size_t(i)];
    };
    auto offset = [&](TFixedPoint base, const TFixedPoint* a, const TFixedPoint* b, double sign) {
        if (!a || !b) return base;
        return TFixedPoint{base.X + std::int32_t(std::lround(sign * k * double(std::int64_t(a->X) - b->X))),
                           base.Y + std::int32_t(std::lround(sign * k * double(std::int64_t(a->Y) - b->Y)))};
    };
    const int segments = closed ? n : n - 1;
    out.reserve(std::size_t(3 * segments + 1));
    for (int i = 0; i < segments; ++i) {
        const TFixedPoint& p = *at(i);
        const TFixedPoint& q = *at(i + 1);
        out.push_back(p);
        out.push_back(offset(p, at(i + 1), at(i - 1), 1));
        out.push_back(offset(q, at(i + 2), at(i), -1));
    }
    out.push_back(*at(segments));
    return out;
}

int PointOutcode(TFixedPoint p, const TFixedRect& r)
{
    if (p.X > r.Right) return 1;
    if (p.Y > r.Bottom) return 3;
    if (p.X < r.Left) return 0;
    if (p.Y < r.Top) return 2;
    return 4;
}

std::int64_t BezierFlatness(TFixedPoint p0, TFixedPoint p1, TFixedPoint p2, TFixedPoint p3)
{
    auto d = [](TFixedPoint a, TFixedPoint b) {
        return std::llabs(std::int64_t(a.X) - b.X) + std::llabs(std::int64_t(a.Y) - b.Y);
    };
    return d(p0, p1) + d(p1, p2) + d(p2, p3);
}

void SubdivideBezier(TFixedPoint p0, TFixedPoint p1, TFixedPoint p2, TFixedPoint p3, std::int64_t tolerance,
                     const TFixedRect& clip, TFixedPath& out)
{
    Subdivide(p0, p1, p2, p3, tolerance, clip, out, 0);
}

TFixedPath FlattenBezierPath(const TFixedPath& chain, std::int64_t tolerance, const TFixedRect& clip)
{
    TFixedPath out;
    if (chain.size() < 4 || (chain.size() - 1) % 3 != 0) return out;
    out.reserve(512);
    out.push_back(chain[0]);
    for (std::size_t j = 0; j + 3 < chain.size(); j += 3)
        SubdivideBezier(chain[j], chain[j + 1], chain[j + 2], chain[j + 3], tolerance, clip, out);
    return out;
}

TFixedPath FlattenToPolyline(const TFixedPath& chain, std::int64_t tolerance, const TFixedRect& clip)
{
    if (chain.empty() || (!clip.Empty() && AllBeyondOneEdge(chain.data(), int(chain.size()), clip))) return {};
    const TFixedPath flat = FlattenBezierPath(chain, tolerance, clip);
    TFixedPath line;
    for (std::size_t i = 0; i < flat.size(); i += 3) line.push_back(flat[i]);
    return line;
}

} // namespace quillora
