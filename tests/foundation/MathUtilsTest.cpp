/*
 * Checks the numeric helpers, colour conversions and rectangle arithmetic against literal results,
 * mostly worked out by hand. The scalar, vector and colour tests call one function at a time and
 * concentrate on ties, equal ends, out-of-range input and channel order. The rectangle operations
 * run from tables, where each row becomes a test named after its first field. RectMinus is also
 * compared texel by texel with a direct count, so its parts may come in whatever shape or order it
 * likes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/Colors.h"
#include "foundation/MathUtils.h"
#include "foundation/MyRect.h"

using namespace quillora;

namespace {

TEST(MathUtils, ClampCycleAndRound)
{
    EXPECT_EQ(ClampInt(5, 0, 3), 3);
    EXPECT_EQ(ClampInt(-1, 0, 3), 0);
    int v = 2;
    EXPECT_EQ(CheckedClamp(v, 0, 3), 2);
    EXPECT_TRUE(InRangeSingle(1.0f, 1.0f, 2.0f));
    EXPECT_FALSE(InRangeSingle(2.5f, 1.0f, 2.0f));
    // The second argument is the highest index, itself included, and the flag steps backwards: 2
    // goes on to 0, and 0 goes back to 2.
    EXPECT_EQ(CycleIndex(2, 2, false), 0);
    EXPECT_EQ(CycleIndex(0, 2, true), 2);
    EXPECT_EQ(CycleIndex(1, 2, false), 2);
    EXPECT_TRUE(IsDivisible(12, 4));
    EXPECT_FALSE(IsMultipleOf(13, 4));
    // Both quotients are ties and go to the even neighbour; rounding halves up would turn 10 into
    // 12.
    EXPECT_EQ(RoundToMultiple(10, 4), 8);   // 2.5 rounds to 2
    EXPECT_EQ(RoundToMultiple(14, 4), 16);  // 3.5 rounds to 4
    // The remainder keeps the sign of the dividend: -7.5 is -3 * 2 - 1.5. A floored modulo would
    // give 0.5.
    EXPECT_FLOAT_EQ(FloatMod(-7.5f, 2.0f), -1.5f);
    EXPECT_FLOAT_EQ(FloatMod(7.5f, 2.0f), 1.5f);
}

TEST(MathUtils, SmoothingAndRemappingNeverDivideByZero)
{
    EXPECT_FLOAT_EQ(SmoothStep(0, 1, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(SmoothStep(0, 1, 2), 1);
    EXPECT_FLOAT_EQ(SmoothStep(1, 1, 0.3f), 0);
    EXPECT_FLOAT_EQ(InverseLerp(2, 4, 3), 0.5f);
    EXPECT_FLOAT_EQ(InverseLerp(2, 2, 3), 0);  // equal ends: a defined value, not inf or NaN
    EXPECT_FLOAT_EQ(MapRangeClamped(5, 0, 10, 100, 200), 150);
    EXPECT_FLOAT_EQ(MapRangeClamped(-5, 0, 10, 100, 200), 100);
    EXPECT_FLOAT_EQ(MapRangeClamped(15, 0, 10, 100, 200), 200);
    // An input range of no width acts as a step: 4 lies below it and gives the low output, 5 has
    // reached it and gives the high one.
    EXPECT_FLOAT_EQ(MapRangeClamped(4, 5, 5, 100, 200), 100);
    EXPECT_FLOAT_EQ(MapRangeClamped(5, 5, 5, 100, 200), 200);
    TValueArray a;
    EXPECT_EQ(a.SetValues(0.5f, 3), (std::vector<float>{0.5f, 0.5f, 0.5f}));
}

TEST(MathUtils, Vectors)
{
    EXPECT_FLOAT_EQ(Distance2D({0, 0}, {3, 4}), 5);
    // Height is ignored: the 18 between the two y values adds nothing, and 3 and 4 give 5.
    EXPECT_FLOAT_EQ(DistanceXZ({0, 9, 0}, {3, -9, 4}), 5);
    // A positive quarter turn takes +x to -y. The tolerance is needed because a float cannot hold
    // pi / 2 exactly.
    const TVector2f r = RotatePoint2D({1, 0}, float(M_PI / 2));
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, -1, 1e-6);
    // Plane 1 drops the middle component; an unknown plane number gives the zero vector.
    EXPECT_EQ(PickPlaneComponents(1, 2, 3, 1), TVector2f(1, 3));
    EXPECT_EQ(PickPlaneComponents(1, 2, 3, 7), TVector2f(0, 0));
    EXPECT_EQ(OneMinusVector4fXYZ({0.25f, 1, 0, 9}), TVector3f(0.75f, 0, 1));
    TVector2f v{1, 1};
    AddScaledVector2f(v, {2, 4}, 0.5f);
    EXPECT_EQ(v, TVector2f(2, 3));
    EXPECT_EQ(AddScaledVector3f({1, 1, 1}, 2, {1, 0, -1}), TVector3f(3, 1, -1));
}

TEST(MathUtils, ProjectOntoFrameXZSatisfiesItsIdentity)
{
    const TVector3f origin{1, 0, 2};
    // The last direction is not of unit length (its square is 4.25), so the identity holds only if
    // the projection divides by the squared length.
    for (TVector3f dir : {TVector3f(0.6f, 0, 0.8f), TVector3f(0, 0, 1), TVector3f(-2, 0, 0.5f)}) {
        const TVector3f p{4, 0, -3};
        const TVector3f uw = ProjectOntoFrameXZ(p, origin, dir);
        // (d.x, d.z) = u (r, a) + w (-a, r)
        EXPECT_NEAR(uw.x * dir.x - uw.z * dir.z, p.x - origin.x, 1e-4) << dir.x << "," << dir.z;
        EXPECT_NEAR(uw.x * dir.z + uw.z * dir.x, p.z - origin.z, 1e-4) << dir.x << "," << dir.z;
    }
    // The offset is (3, -5) in x and z. With direction (-1, 0), -u = 3 and -w = -5, hence u = -3
    // and w = 5.
    EXPECT_EQ(ProjectOntoFrameXZ({4, 0, -3}, origin, {-1, 0, 0}), TVector3f(-3, 0, 5));
}

TEST(Colors, ConversionsClampAndKeepChannelsApart)
{
    // The packed order is alpha, red, green, blue from the top byte down, and 0.5 * 255 = 127.5
    // becomes 128, or 0x80.
    EXPECT_EQ(Vector4fToColor32({1, 0.5f, 0, 1}), 0xFFFF8000u);
    // A value above 1 stays in its channel instead of carrying into the next.
    EXPECT_EQ(Vector4fToColor32({0, 0, 1.5f, 0}), 0x000000FFu);
    EXPECT_EQ(Vector4fToColor32({-0.5f, 2, 0, 0.5f}), 0x8000FF00u);
    // TColor keeps red in the low byte, so 0x11 and 0x33 change places and alpha is dropped; the
    // way back fills alpha with 0xFF.
    EXPECT_EQ(Color32ToColor(0xFF112233u), 0x00332211);
    EXPECT_EQ(Vector3fToColor({1, 0, 0}), 0x000000FF);
    EXPECT_EQ(ColorToColor32(0x00332211), 0xFF112233u);
    const TVector4f c = Color32ToVector4f(0x80FF0000u);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_NEAR(c.w, 128 / 255.0, 1e-6);
    EXPECT_EQ(ColorToVector4f(0x0000FF).x, 255 * 0.003921569f);
    EXPECT_EQ(ColorToVector4fAlpha(0, 0.25f).w, 0.25f);
    EXPECT_EQ(ColorToRGB(TColor(0x80000005)), 0x00FFFFFF);  // the window colour: white
    EXPECT_EQ(InvertRGB({0.25f, 1, 0, 0.5f}), TVector4f(0.75f, 0, 1, 0.5f));
    // Each channel is c * a + (1 - a): 0 gives 0.5, 0.5 gives 0.75, and 1 stays 1.
    EXPECT_EQ(BlendOverWhite({0, 0.5f, 1, 0.5f}), TVector3f(0.5f, 0.75f, 1));
}

// Name becomes part of the test's name, so it must be unique in its table and made of letters,
// digits or underscores.
struct TRectCase { const char* Name; TMyRect A, B, Intersection, Union; };
std::ostream& operator<<(std::ostream& os, const TRectCase& c) { return os << c.Name; }

// Touching rectangles keep a zero-width intersection at the shared edge, while separate ones give
// all zeros. A union ignores an empty operand wherever it lies, and two empty ones give all zeros
// instead of a box around both.
const TRectCase RectCases[] = {
    {"SharedEdge", {0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, {0, 0, 20, 10}},
    {"Apart", {0, 0, 10, 10}, {11, 0, 20, 10}, {0, 0, 0, 0}, {0, 0, 20, 10}},
    {"EmptyFirst", {0, 0, 0, 0}, {10, 10, 20, 20}, {0, 0, 0, 0}, {10, 10, 20, 20}},
    {"EmptySecond", {10, 10, 20, 20}, {5, 5, 5, 5}, {0, 0, 0, 0}, {10, 10, 20, 20}},
    {"BothEmpty", {3, 3, 3, 9}, {5, 5, 5, 5}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"Overlap", {0, 0, 10, 10}, {5, -5, 15, 5}, {5, 0, 10, 5}, {0, -5, 15, 10}},
};

class MyRectCases : public ::testing::TestWithParam<TRectCase> {};
TEST_P(MyRectCases, IntersectAndUnion)
{
    const TRectCase& c = GetParam();
    EXPECT_EQ(TMyRect::Intersect(c.A, c.B), c.Intersection);
    EXPECT_EQ(c.A * c.B, c.Intersection);
    EXPECT_EQ(TMyRect::Union(c.A, c.B), c.Union);
    EXPECT_EQ(c.A + c.B, c.Union);
    TMyRect inPlace = c.A;
    inPlace.Union(c.B);
    EXPECT_EQ(inPlace, c.Union);
}
INSTANTIATE_TEST_SUITE_P(Rects, MyRectCases, ::testing::ValuesIn(RectCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Left is counted by hand, which guards the texel loop itself against a wrong idea of what is
// kept.
struct TMinusCase { const char* Name; TMyRect R; std::vector<TMyRect> Cuts; int Left; };  // Left: texels left
std::ostream& operator<<(std::ostream& os, const TMinusCase& c) { return os << c.Name; }

// Examples of the count: Hole leaves 48 - 3 * 2 = 42, RimOfShrunkBands 80 - 32 - 24 = 24. In
// OverlappingCuts the shared 2 x 3 texels must be taken off once: 48 - 30 - 15 + 6 = 9.
const TMinusCase MinusCases[] = {
    {"NoCuts", {0, 0, 8, 6}, {}, 48},
    {"Missed", {0, 0, 8, 6}, {{9, 0, 12, 6}, {0, 7, 8, 9}}, 48},
    {"Covered", {2, 2, 6, 5}, {{0, 0, 8, 6}}, 0},
    {"CoveredByBands", {0, 0, 8, 6}, {{0, 0, 8, 3}, {0, 3, 8, 6}}, 0},
    {"Hole", {0, 0, 8, 6}, {{2, 2, 5, 4}}, 42},
    {"RimOfShrunkBands", {0, 0, 10, 8}, {{1, 0, 9, 4}, {2, 4, 8, 8}}, 24},
    {"OverlappingCuts", {0, 0, 8, 6}, {{0, 0, 5, 6}, {3, 0, 8, 3}}, 9},
    {"EmptyRect", {4, 4, 4, 9}, {{0, 0, 2, 2}}, 0},
};

class RectMinusCases : public ::testing::TestWithParam<TMinusCase> {};
// Every texel of R outside the cuts lies in exactly one part, and no other texel in any.
TEST_P(RectMinusCases, PartsTileWhatTheCutsLeave)
{
    const TMinusCase& c = GetParam();
    const std::vector<TMyRect> parts = RectMinus(c.R, c.Cuts);
    int left = 0;
    // The grid reaches past every rectangle in the table, so a part that sticks out of R is
    // noticed too.
    for (int y = -2; y < 12; ++y)
        for (int x = -2; x < 14; ++x) {
            const TPoint t{x, y};
            const bool cut = std::any_of(c.Cuts.begin(), c.Cuts.end(), [&](const TMyRect& r) { return r.Contains(t); });
            const bool kept = c.R.Contains(t) && !cut;
            // Counting instead of asking for one match makes overlapping parts fail, as their
            // shared texels give 2.
            const long in = std::count_if(parts.begin(), parts.end(), [&](const TMyRect& r) { return r.Contains(t); });
            EXPECT_EQ(in, kept ? 1 : 0) << "texel " << x << ", " << y;
            left += kept ? 1 : 0;
        }
    EXPECT_EQ(left, c.Left);
    // An empty part holds no texel, so the grid above cannot notice it.
    for (const TMyRect& p : parts) EXPECT_FALSE(p.IsEmpty());
}
INSTANTIATE_TEST_SUITE_P(Rects, RectMinusCases, ::testing::ValuesIn(MinusCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MyRect, ContainsAndHelpers)
{
    const TMyRect r = TMyRect::Create(0, 0, 10, 10);
    EXPECT_TRUE(r.Contains(r));  // a rectangle contains itself
    EXPECT_TRUE(r.Contains(TMyRect::Create(2, 2, 10, 10)));
    EXPECT_FALSE(r.Contains(TMyRect::Create(2, 2, 11, 10)));
    EXPECT_TRUE(r.Contains(TPoint{0, 9}));
    // For points the right and bottom edges lie outside, although a rectangle that ends on the
    // same edge is contained.
    EXPECT_FALSE(r.Contains(TPoint{10, 5}));
    // Touching at the single corner (10, 10) counts as intersecting; a gap of one does not.
    EXPECT_TRUE(r.IntersectsWith(TMyRect::Create(10, 10, 20, 20)));
    EXPECT_FALSE(r.IntersectsWith(TMyRect::Create(11, 0, 20, 20)));

    // The corners come in reversed, and the last argument has them put in order.
    TMyRect n = TMyRect::Create(TPoint{5, 8}, TPoint{1, 2}, true);
    EXPECT_EQ(n, TMyRect::Create(1, 2, 5, 8));
    EXPECT_EQ(TMyRect::CreateWH(1, 2, 3, 4), TMyRect::Create(1, 2, 4, 6));
    EXPECT_EQ(n.MaxDim(), 6);
    EXPECT_EQ(n.CenterPoint(), (TPoint{3, 5}));
    n.Inflate(1, 2);
    EXPECT_EQ(n, TMyRect::Create(0, 0, 6, 10));
    const TPoint pts[] = {{3, 4}, {-1, 7}, {2, 0}};
    // The right and bottom are the largest coordinates themselves, not one beyond, so the point
    // (3, 4) lies on the excluded edge.
    EXPECT_EQ(TMyRect::Union(pts), TMyRect::Create(-1, 0, 3, 7));
    EXPECT_EQ(TMyRect::Union(std::span<const TPoint>{}), TMyRect::Empty());
    // The width of 1 grows to 4 by moving the right edge only; the height of 15 is already enough.
    EXPECT_EQ(EnsureMinRectSize(TMyRect::Create(5, 5, 6, 20), 4), TMyRect::Create(5, 5, 9, 20));
    EXPECT_EQ(RectToXYWH(TMyRect::Create(1, 2, 4, 6)), (TXYWH{1, 2, 3, 4}));
}

} // namespace
