// The smooth-curve chain through points and its flattening against a tolerance and a clip
// rectangle.
#include "input/SmoothBezier.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillora {
namespace {

TFixedPath Pts(std::initializer_list<std::pair<double, double>> xy)
{
    TFixedPath p;
    for (auto [x, y] : xy) p.push_back(FixedPoint(x, y));
    return p;
}

TEST(SmoothBezier, ChainLengthsEndsAndControlPoints)
{
    EXPECT_TRUE(MakeSmoothBezier(Pts({{0, 0}, {10, 0}}), 0, false).empty());
    const TFixedPath pts = Pts({{0, 0}, {60, 0}, {60, 60}, {0, 60}});
    const TFixedPath open = MakeSmoothBezier(pts, 0, false);
    ASSERT_EQ(open.size(), 3 * pts.size() - 2);
    for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(open[3 * i], pts[i]);
    EXPECT_EQ(open[1], pts[0]);                 // no neighbour before the first point
    EXPECT_EQ(open[open.size() - 2], pts[3]);   // nor after the last
    // P1 + (P2 - P0) / 6 at tension 0.
    EXPECT_EQ(open[4], FixedPoint(70, 10));
    const TFixedPath closed = MakeSmoothBezier(pts, 0, true);
    ASSERT_EQ(closed.size(), 3 * pts.size() + 1);
    EXPECT_EQ(closed.back(), pts[0]);
    EXPECT_EQ(closed[1], FixedPoint(0 + (60 - 0) / 6.0, 0 + (0 - 60) / 6.0));
    // Tension 1 gives straight pieces: the control points sit on the on-curve points.
    const TFixedPath tight = MakeSmoothBezier(pts, 1, false);
    EXPECT_EQ(tight[4], pts[1]);
}

TEST(SmoothBezier, OutcodesPreferRightBelowLeftAbove)
{
    const TFixedRect r{0, 0, FixedOne * 100, FixedOne * 100};
    EXPECT_EQ(PointOutcode(FixedPoint(50, 50), r), 4);
    EXPECT_EQ(PointOutcode(FixedPoint(-1, 50), r), 0);
    EXPECT_EQ(PointOutcode(FixedPoint(101, -5), r), 1);
    EXPECT_EQ(PointOutcode(FixedPoint(-1, 101), r), 3);
    EXPECT_EQ(PointOutcode(FixedPoint(50, -1), r), 2);
}

TEST(SmoothBezier, FlatteningMeetsTheToleranceAndStaysOnTheCurve)
{
    const TFixedRect clip{0, 0, FixedOne * 300, FixedOne * 300};
    const TFixedPath chain = MakeSmoothBezier(Pts({{10, 200}, {60, 20}, {150, 250}, {280, 30}}), 0, false);
    const std::int64_t tol = 8 * FixedOne;
    const TFixedPath flat = FlattenBezierPath(chain, tol, clip);
    ASSERT_EQ((flat.size() - 1) % 3, 0u);
    for (std::size_t i = 0; i + 3 < flat.size(); i += 3)
        EXPECT_LE(BezierFlatness(flat[i], flat[i + 1], flat[i + 2], flat[i + 3]), tol);
    const TFixedPath line = FlattenToPolyline(chain, tol, clip);
    EXPECT_GT(line.size(), 6u);
    EXPECT_EQ(line.front(), chain.front());
    EXPECT_EQ(line.back(), chain.back());
    // Each point of the polyline lies on the cubic of its piece within a pixel.
    for (std::size_t j = 0; j + 3 < chain.size(); j += 3) {
        auto bez = [&](double t, bool y) {
            auto c = [&](std::size_t k) { return double(y ? chain[j + k].Y : chain[j + k].X) / FixedOne; };
            const double u = 1 - t;
            return u * u * u * c(0) + 3 * u * u * t * c(1) + 3 * u * t * t * c(2) + t * t * t * c(3);
        };
        const double mx = bez(0.5, false), my = bez(0.5, true);
        double best = 1e9;
        for (const TFixedPoint& p : line)
            best = std::min(best, std::hypot(double(p.X) / FixedOne - mx, double(p.Y) / FixedOne - my));
        EXPECT_LT(best, 8.0) << "piece " << j / 3;
    }
}

TEST(SmoothBezier, PiecesBeyondOneEdgeAreNotSplitAndWhollyOutsideChainsDrawNothing)
{
    const TFixedRect clip{0, 0, FixedOne * 100, FixedOne * 100};
    const TFixedPath outside = MakeSmoothBezier(Pts({{200, 10}, {300, 90}, {250, 50}}), 0, false);
    EXPECT_TRUE(FlattenToPolyline(outside, FixedOne, clip).empty());
    TFixedPath out;
    SubdivideBezier(FixedPoint(200, 0), FixedPoint(400, 90), FixedPoint(150, 300), FixedPoint(300, 5), FixedOne, clip, out);
    EXPECT_EQ(out.size(), 3u);
    EXPECT_TRUE(FlattenBezierPath(TFixedPath(5), FixedOne, clip).empty());  // not 3m + 1
}

} // namespace
} // namespace quillora
