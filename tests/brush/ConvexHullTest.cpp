/*
 * Checks the hull code for brush footprints in the x-z plane, along with the list, insertion and
 * splitting helpers built around it. Random point sets go through duplicate removal and
 * ConvertConvexHull and are compared with an independent reference hull, while a table fixes the
 * exact node order for degenerate input. The later tests treat z as the lateral position:
 * TInsertion first finds which source positions fall inside a destination, then interpolates nodes
 * there. The expected lists are ordered, so a change of starting node or direction fails even when
 * the shape is right.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "brush/BrushGeometry.h"

namespace quillora {
namespace {

// The hull works on x and z alone, so y is 0 here and the tests that care about it set it
// themselves.
TTuftMeshVertexData P(float x, float z)
{
    TTuftMeshVertexData v;
    v.Vertex = {x, 0, z};
    return v;
}

TCHPointList List(std::initializer_list<std::pair<float, float>> points)
{
    TCHPointList l;
    for (const auto& [x, z] : points) l.Add(P(x, z));
    return l;
}

// Keeps the list order, so comparing the result also checks the direction and the starting node.
std::vector<std::pair<float, float>> XZ(const TCHPointList& l)
{
    std::vector<std::pair<float, float>> r;
    for (int i = 0; i < l.Count(); ++i) r.emplace_back(l[i].X(), l[i].Z());
    return r;
}

// Twice the signed area of the triangle a, b, c: positive for a left turn with x to the right and
// z up. For (0,0), (1,0), (1,1) it is 1 * 1 - 0 * 1 = 1. The float coordinates are widened before
// subtracting, which keeps rounding from flipping the sign of nearly straight turns.
double Orient(std::pair<float, float> a, std::pair<float, float> b, std::pair<float, float> c)
{
    return (double(b.first) - a.first) * (double(c.second) - a.second) -
           (double(b.second) - a.second) * (double(c.first) - a.first);
}

// Reference hull: Andrew's monotone chain with strict turns, as an unordered set of vertices.
std::vector<std::pair<float, float>> ReferenceHull(std::vector<std::pair<float, float>> pts)
{
    // The chain needs its points ordered by x, then z. The sort also has to come before unique,
    // which removes only neighbouring equals.
    std::sort(pts.begin(), pts.end());
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return pts;
    // The forward pass stores at most n points and the backward pass at most n - 1 more, so 2n
    // entries are enough.
    std::vector<std::pair<float, float>> h(2 * pts.size());
    std::size_t k = 0;
    // First pass, left to right, builds the lower chain. Popping on zero as well as on negative
    // turns is what drops points lying in the middle of an edge.
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && Orient(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    // The rightmost point is already stored, so the way back starts one before it. The bound t = k
    // + 1 keeps the pops from eating into the finished lower chain.
    for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Orient(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
        h[k++] = pts[i - 1];
    }
    // The second pass ends by storing the leftmost point again, so the last entry repeats the
    // first and is cut. For (0,0), (1,1), (2,2) k ends at 3 and the two end points remain.
    h.resize(k - 1);
    // Sorting gives up the order round the hull; the property test checks that separately with
    // Orient.
    std::sort(h.begin(), h.end());
    return h;
}

// ---------------------------------------------------------------- property test

struct THullSetCase {
    const char* Name;
    unsigned Seed;
    float Grid;   // 0: continuous coordinates; else snapped, which makes collinear and equal points
    float Offset; // far from the origin (z above 1000 included)
};
std::ostream& operator<<(std::ostream& os, const THullSetCase& c) { return os << c.Name; }

// A grid of 0.25 leaves nine values per axis, so 81 positions for up to 40 points, and equal or
// collinear points come up often.
const THullSetCase HullSetCases[] = {
    {"Continuous", 1, 0, 0},
    {"ContinuousOtherSeed", 2, 0, 0},
    {"CoarseGridWithCollinearAndDuplicates", 3, 0.25f, 0},
    {"FineGrid", 4, 0.05f, 0},
    {"FarFromTheOrigin", 5, 0, 2500},
};

class ConvexHullProperty : public ::testing::TestWithParam<THullSetCase> {};

TEST_P(ConvexHullProperty, IsTheStrictlyConvexCounterClockwiseHullEndingWithThePivot)
{
    const THullSetCase& c = GetParam();
    // A fixed seed per case repeats the same point sets on each run with a given standard library,
    // so a failing round can be reproduced from its number.
    std::mt19937 rng(c.Seed);
    std::uniform_real_distribution<float> coord(-1, 1);
    std::uniform_int_distribution<int> size(3, 40);
    for (int round = 0; round < 300; ++round) {
        TCHPointList list;
        std::vector<std::pair<float, float>> input;
        const int n = size(rng);
        for (int i = 0; i < n; ++i) {
            float x = coord(rng), z = coord(rng);
            if (c.Grid > 0) {
                x = std::round(x / c.Grid) * c.Grid;
                z = std::round(z / c.Grid) * c.Grid;
            }
            x += c.Offset;
            z += c.Offset;
            list.Add(P(x, z));
            input.emplace_back(x, z);
        }
        // Duplicates are removed only from the list under test. The reference gets the raw input
        // and removes them by itself.
        list.DeleteDuplicates();
        SCOPED_TRACE(testing::Message() << "round " << round << " points " << n);
        const auto reference = ReferenceHull(input);
        if (reference.size() < 3) continue;   // all collinear: covered by the edge cases
        ASSERT_TRUE(list.ConvertConvexHull());
        const auto hull = XZ(list);
        const int m = int(hull.size());

        // The reference has no meaningful start, so both sides are sorted before they are compared
        // as sets.
        auto sorted = hull;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, reference);
        // Takes three consecutive nodes, wrapping at the end, so the corners at the seam are
        // tested too. The turn must be strictly positive, while an input point may lie exactly on
        // an edge and give 0.
        for (int i = 0; i < m; ++i) {
            const auto& a = hull[std::size_t(i)];
            const auto& b = hull[std::size_t((i + 1) % m)];
            const auto& d = hull[std::size_t((i + 2) % m)];
            EXPECT_GT(Orient(a, b, d), 0) << "strictly convex and counter-clockwise at " << i;
            for (const auto& p : input) EXPECT_GE(Orient(a, b, p), 0) << "point outside edge " << i;
        }
        // The pivot is the point with the lowest z, and among equals the one with the largest x:
        // of (0,0) and (1,0) it is (1,0).
        const auto pivot = *std::min_element(input.begin(), input.end(), [](const auto& a, const auto& b) {
            return a.second < b.second || (a.second == b.second && a.first > b.first);
        });
        EXPECT_EQ(hull.back(), pivot);
    }
}
INSTANTIATE_TEST_SUITE_P(RandomSets, ConvexHullProperty, ::testing::ValuesIn(HullSetCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- edge cases

struct THullCase {
    const char* Name;
    TCHPointList Input;
    bool Result;
    std::vector<std::pair<float, float>> Expected;   // in order
};
std::ostream& operator<<(std::ostream& os, const THullCase& c) { return os << c.Name; }

// The expected order ends with the pivot and runs counter-clockwise. In the square the pivot is
// (1,0), so the list goes (1,1), (0,1), (0,0), (1,0) and the inner point is gone. Three collinear
// points come back as they were, but four shrink to the two ends.
const THullCase HullCases[] = {
    {"SquareWithInnerPointEndsWithLowRightCorner",
     List({{0, 0}, {0.5f, 0.5f}, {1, 1}, {0, 1}, {1, 0}}), true, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
    {"ThreeCollinearUnchanged", List({{0, 0}, {2, 2}, {1, 1}}), true, {{0, 0}, {2, 2}, {1, 1}}},
    {"FourCollinearReduceToTheEnds", List({{1, 1}, {0, 0}, {3, 3}, {2, 2}}), true, {{3, 3}, {0, 0}}},
    {"ThreeClockwiseComeOutCounterClockwise", List({{0, 0}, {0, 1}, {1, 0}}), true, {{0, 1}, {0, 0}, {1, 0}}},
    {"ThreeCounterClockwiseEndWithThePivot", List({{0, 1}, {0, 0}, {1, 0}}), true, {{0, 1}, {0, 0}, {1, 0}}},
    {"CollinearOnAnEdgeDropped", List({{0, 0}, {1, 0}, {2, 0}, {1, 1}}), true, {{1, 1}, {0, 0}, {2, 0}}},
    {"AllAboveTheOldSentinel", List({{0, 1500}, {1, 1500}, {0.5f, 1501}, {0.5f, 1500.5f}}), true,
     {{0.5f, 1501}, {0, 1500}, {1, 1500}}},
    {"TwoPointsRefused", List({{0, 0}, {1, 1}}), false, {{0, 0}, {1, 1}}},
    {"EmptyRefused", List({}), false, {}},
};

class ConvexHullEdge : public ::testing::TestWithParam<THullCase> {};

TEST_P(ConvexHullEdge, GivesTheDocumentedList)
{
    TCHPointList list;
    // The table is const and the conversion works in place, so each case runs on its own copy. For
    // refused input the same comparison shows that the list was left alone.
    list.Assign(GetParam().Input);
    EXPECT_EQ(list.ConvertConvexHull(), GetParam().Result);
    EXPECT_EQ(XZ(list), GetParam().Expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, ConvexHullEdge, ::testing::ValuesIn(HullCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- list helpers

TEST(PointList, DeleteDuplicatesKeepsTheFirstOfEach)
{
    TCHPointList l = List({{0, 0}, {1, 0}, {0, 0}, {1, 0}, {0, 0}, {2, 2}});
    l[2].Vertex.y = 5;   // only x and z decide
    // The return value is the number of points removed, here 6 - 3, and not the number left.
    EXPECT_EQ(l.DeleteDuplicates(), 3);
    EXPECT_EQ(XZ(l), (std::vector<std::pair<float, float>>{{0, 0}, {1, 0}, {2, 2}}));
}

TEST(PointList, ApexIndicesFindAndWrapping)
{
    TCHPointList l = List({{0, 1}, {0, -2}, {0, 3}, {0, -2}, {0, 3}});
    int a0 = -1, a1 = -1;
    // The first result is the index of the smallest z and the second that of the largest. Here -2
    // stands at 1 and 3, and 3 stands at 2 and 4.
    l.FindApexIndices(a0, a1);
    EXPECT_EQ(a0, 1);   // first index wins a tie
    EXPECT_EQ(a1, 2);
    TCHPointList empty;
    // An empty list yields 0 for both, overwriting the earlier results. A returned 0 therefore
    // does not prove that node 0 exists.
    empty.FindApexIndices(a0, a1);
    EXPECT_EQ(a0, 0);
    EXPECT_EQ(a1, 0);

    // Find compares z with a tolerance: a difference of 0.00005 still matches and one of 0.001
    // does not. The first match is returned, so 2 and not 4.
    EXPECT_EQ(l.Find(3.00005f), 2);
    EXPECT_EQ(l.Find(3.001f), -1);
    EXPECT_EQ(l.NextIndexWrap(4), 0);
    EXPECT_EQ(l.PrevIndexWrap(0), 4);
    EXPECT_EQ(l.PrevIndexWrap(3), 2);

    TCHPointList target;
    target.Assign(l);
    // Each node gets its z as a fraction of the span between the two given nodes: for node 0 that
    // is (1 - -2) / (3 - -2) = 0.6.
    l.AssignLateralColorIndices(1, 2, target);
    EXPECT_FLOAT_EQ(target[0].Attrib.x, 0.6f);
    EXPECT_FLOAT_EQ(target[1].Attrib.x, 0);
    EXPECT_FLOAT_EQ(target[2].Attrib.x, 1);
    // Giving the same node twice makes the span zero. The result is then 0 instead of a division
    // by zero, and node 2 falls back from 1 to 0.
    l.AssignLateralColorIndices(0, 0, target);   // no span
    EXPECT_EQ(target[2].Attrib.x, 0);
}

TEST(PointList, RotatePointsTurnsOnlyXAndZ)
{
    TCHPointList l = List({{1, 0}});
    l[0].Vertex.y = 7;
    l[0].Color = {1, 2, 3, 4};
    TCHPointList r;
    // A quarter turn takes (1,0) to (0,1), that is from +x to +z. The height and the colour have
    // to travel along unchanged.
    l.RotatePoints(Pi / 2, r);
    EXPECT_NEAR(r[0].X(), 0, 1e-7);
    EXPECT_NEAR(r[0].Z(), 1, 1e-7);
    EXPECT_EQ(r[0].Vertex.y, 7);
    EXPECT_EQ(r[0].Color, TVector4f(1, 2, 3, 4));
}

TEST(Insertion, AddsTheSourceLateralPositionsStrictlyInsideTheDestination)
{
    const TCHPointList dst = List({{0, 0}, {0, 1}, {0, 2}});
    // The source lies at x = 5 and the destination at x = 0, so only the lateral position z can
    // decide what is inserted. The positions -1 and 3 fall outside 0 to 2, which leaves the
    // indices 1 to 4.
    const TCHPointList src = List({{5, -1}, {5, 0.25f}, {5, 0.5f}, {5, 1}, {5, 1.5f}, {5, 3}});
    TInsertion ins;
    ins.FindInsertPoints(src, dst);
    EXPECT_EQ(ins.SourceRange.StartInd, 1);
    EXPECT_EQ(ins.SourceRange.EndInd, 4);
    // There is one entry per source node in the range, including the one that ends up unused.
    ASSERT_EQ(ins.Points.size(), 4u);
    EXPECT_FALSE(ins.Points[2].Used());   // z = 1 is a node already, not strictly inside an edge
    TCHPointList nodes;
    nodes.Assign(dst);
    // The points must have been found against these same nodes, since interpolation only carries
    // out what FindInsertPoints has stored.
    ins.InterpolateNodes(nodes);
    std::vector<float> zs;
    for (int i = 0; i < nodes.Count(); ++i) zs.push_back(nodes[i].Z());
    EXPECT_EQ(zs, (std::vector<float>{0, 0.25f, 0.5f, 1, 1.5f, 2}));

    TInsertion none;
    // With no source node inside the span, the range stays invalid and no entries are made.
    none.FindInsertPoints(List({{0, 5}, {0, 6}}), dst);
    EXPECT_FALSE(none.SourceRange.IsValid());
    EXPECT_TRUE(none.Points.empty());
}

// What an insertion leaves in a destination hull at lateral positions 0, 1, 2: every source
// position strictly inside that span joins it, one alone as much as several (the link between
// two footprints is split at such a shared position, so a missed one drops the link's frame).
struct TInsertCase {
    const char* Name;
    std::vector<float> Source;     // lateral positions (z) of the source hull, increasing
    std::vector<float> Expected;   // the destination's lateral positions afterwards
};
std::ostream& operator<<(std::ostream& os, const TInsertCase& c) { return os << c.Name; }

const TInsertCase InsertCases[] = {
    {"OneInside", {0.5f}, {0, 0.5f, 1, 2}},
    {"OneInsideAmongOutside", {-1, 1.5f, 3}, {0, 1, 1.5f, 2}},
    {"OneOnANode", {-1, 1, 3}, {0, 1, 2}},
    {"TwoInside", {0.25f, 1.75f}, {0, 0.25f, 1, 1.75f, 2}},
    {"AllOutside", {-2, -1, 3}, {0, 1, 2}},
};

class InsertionCases : public ::testing::TestWithParam<TInsertCase> {};

TEST_P(InsertionCases, AddsEverySourcePositionStrictlyInside)
{
    const TInsertCase& c = GetParam();
    const TCHPointList dst = List({{0, 0}, {0, 1}, {0, 2}});
    TCHPointList src;
    for (float z : c.Source) src.Add(P(5, z));
    TInsertion ins;
    ins.FindInsertPoints(src, dst);
    TCHPointList nodes;
    nodes.Assign(dst);
    ins.InterpolateNodes(nodes);
    std::vector<float> zs;
    for (int i = 0; i < nodes.Count(); ++i) zs.push_back(nodes[i].Z());
    // Exact comparison works because the positions in the table are multiples of a quarter, which
    // floats hold without rounding.
    EXPECT_EQ(zs, c.Expected);
}
INSTANTIATE_TEST_SUITE_P(Sources, InsertionCases, ::testing::ValuesIn(InsertCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(LinkPartNodes, SplitsAtTheMiddleAndMarksR)
{
    const TCHPointList src = List({{0, 0}, {0, 1}, {0, 2}, {0, 3}});
    TLinkPartNodes parts;
    // Both indices are 1, so node 1 starts both parts. The upper part then walks down to node 0
    // and the lower one up to node 3.
    parts.FillParts(src, 1, 1);
    EXPECT_EQ(XZ(parts.Upper), (std::vector<std::pair<float, float>>{{0, 1}, {0, 0}}));
    EXPECT_EQ(XZ(parts.Lower), (std::vector<std::pair<float, float>>{{0, 1}, {0, 2}, {0, 3}}));
    EXPECT_EQ(parts.Upper[0].R(), 1);
    // A negative index is refused without clearing, so the parts still hold the previous split.
    parts.FillParts(src, -1, 0);
    EXPECT_EQ(parts.Upper.Count(), 2);   // untouched
}

} // namespace
} // namespace quillora
