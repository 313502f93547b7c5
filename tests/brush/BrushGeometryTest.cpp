/*
 * Checks the brush's geometry types against values worked out by hand: paper rectangles and their
 * texel rectangles, chained 3D frames, the fast arctangent, smoothed pointer motion and the tuft
 * vertex record. Rectangles and smoothing factors run as tables of named cases, while frames and
 * arctangent are swept over grids of angles. Exact equality is asked for where the arithmetic
 * comes out exact in float, a tolerance elsewhere. The tests share no state, so each can run alone
 * and in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <glm/geometric.hpp>

#include "brush/BrushGeometry.h"

namespace quillora {
namespace {

// Compares unequal even to itself, so it serves as an input here and never as an expected value.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// ---------------------------------------------------------------- rectangles

struct TTexelCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    const char* Name;
    // The member order differs from TTexelRect's: here Top comes before Left, there Left before
    // Top.
    TSceneSpaceRect Scene;   // Top, Left, Right, Bottom
    int MapW, MapH;
    float PaperW, PaperH;
    TTexelRect Expected;     // Left, Top, Right, Bottom
};
// Lets a failing case print its name; without it GoogleTest would dump the struct's bytes.
std::ostream& operator<<(std::ostream& os, const TTexelCase& c) { return os << c.Name; }

// The origin is the middle of the paper and rows count down from its top edge. On the 200 x 150
// map of a 2 x 1.5 paper a unit is 100 texels, so Interior gives Left (-0.5 + 1) * 100 = 50 and
// Top (0.75 - 0.25) * 100 = 50. The far-off sides lie beyond the range of int, so they must be
// clipped before they become integers. One side that is no number empties the whole rectangle.
const TTexelCase TexelCases[] = {
    {"WholePaperIsTheWholeMap", {0.75f, -1, 1, -0.75f}, 200, 150, 2, 1.5f, {0, 0, 200, 150}},
    {"Interior", {0.25f, -0.5f, 0.5f, -0.25f}, 200, 150, 2, 1.5f, {50, 50, 150, 100}},
    {"ClippedOnEverySide", {3, -2, 5, -4}, 200, 150, 2, 1.5f, {0, 0, 200, 150}},
    {"ClippedLeftOnly", {0.25f, -1.5f, 0.5f, -0.25f}, 200, 150, 2, 1.5f, {0, 50, 150, 100}},
    // On a 4 x 4 map of a 4 x 4 paper, texel = scene + 2, so these sides land on halves.
    {"HalvesGoToTheEvenNeighbour", {1.5f, -1.5f, 1.5f, -0.5f}, 4, 4, 4, 4, {0, 0, 4, 2}},
    {"HalvesUpToTheEvenNeighbour", {0.5f, -0.5f, 1.5f, -1.5f}, 4, 4, 4, 4, {2, 2, 4, 4}},
    {"WhollyOutsideIsZero", {0.5f, 5, 6, -0.5f}, 200, 150, 2, 1.5f, {0, 0, 0, 0}},
    {"FarOffSidesAreClipped", {1e30f, -1e30f, 1e30f, -1e30f}, 200, 150, 2, 1.5f, {0, 0, 200, 150}},
    {"NonFiniteSideIsZero", {0.25f, NaN, 0.5f, -0.25f}, 200, 150, 2, 1.5f, {0, 0, 0, 0}},
};

class TexelRectConversion : public ::testing::TestWithParam<TTexelCase> {};

TEST_P(TexelRectConversion, RoundsHalfToEvenAndClipsToTheMap)
{
    const TTexelCase& c = GetParam();
    EXPECT_EQ(c.Scene.AsTexelRect(c.MapW, c.MapH, c.PaperW, c.PaperH), c.Expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, TexelRectConversion, ::testing::ValuesIn(TexelCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TexelRect, AssignIsTheInverseOfAsTexelRect)
{
    const TTexelRect texels{13, 7, 151, 99};
    TSceneSpaceRect scene;
    // Left becomes 13 / 100 - 1 = -0.87 and Top 0.75 - 7 / 100 = 0.68. The way back lands within
    // float error of whole texels, so rounding restores them exactly.
    scene.Assign(texels, 200, 150, 2, 1.5f);
    EXPECT_LT(scene.Bottom, scene.Top);
    EXPECT_EQ(scene.AsTexelRect(200, 150, 2, 1.5f), texels);
}

TEST(TexelRect, ExpandSizeAndScissorBox)
{
    TTexelRect r{10, 20, 30, 60};
    // The box is 20 wide and 40 high; the longer side is reported.
    EXPECT_EQ(r.Size(), 40);
    // A scissor box is x, y, width, height, not two corners.
    EXPECT_EQ(r.AsScissorBox(), TVector4i(10, 20, 20, 40));
    r.Expand(2);
    EXPECT_EQ(r, (TTexelRect{8, 18, 32, 62}));
    r.Zero();
    EXPECT_EQ(r, TTexelRect{});
}

TEST(SceneSpaceRect, GrowsFromThePreparedStateAndUnionIgnoresEmpty)
{
    TSceneSpaceRect r;
    r.PrepareForUpdate();
    EXPECT_TRUE(r.IsEmpty());
    r.UpdateBounds(0.5f, -0.25f);
    // A single point has bounds but no area, so the rectangle still counts as empty; the second
    // point gives it both width and height.
    EXPECT_EQ(r.Width(), 0);
    EXPECT_EQ(r.Height(), 0);
    EXPECT_TRUE(r.IsEmpty());
    r.UpdateBounds(TVector2f{1.5f, 0.75f});
    EXPECT_FALSE(r.IsEmpty());
    EXPECT_EQ(r.AsDim(), TVector2f(1, 1));
    EXPECT_EQ(r.Center(), TVector2f(1, 0.25f));
    EXPECT_EQ(r.TopLeft(), TVector2f(0.5f, 0.75f));

    const TSceneSpaceRect before = r;
    TSceneSpaceRect empty;
    empty.PrepareForUpdate();
    // A prepared rectangle that took no point must leave the other side of a union untouched.
    r.Union(empty);
    EXPECT_EQ(r, before);

    TSceneSpaceRect box;
    box.PrepareForUpdate();
    box.UpdateBounds(3, 4, 2, 1);   // centre (3, 4), 2 wide, 1 high
    EXPECT_EQ(box, (TSceneSpaceRect{4.5f, 2, 4, 3.5f}));
    r.Union(box);
    EXPECT_EQ(r, (TSceneSpaceRect{4.5f, 0.5f, 4, -0.25f}));
    // Bottom is exactly -0.25, a tie at one decimal, and the tie goes to the even digit: -0.2, not
    // -0.3.
    EXPECT_EQ(r.AsString(), "Top 4.5 Left 0.5 Right 4.0 Bottom -0.2");
}

// ---------------------------------------------------------------- frames

TEST(Frame, ChainedFramesStayOrthonormalOverAGridOfAngles)
{
    // Both angles run from -180 to 180 degrees in steps of 30, so quarter and half turns are
    // included.
    for (int it = -6; it <= 6; ++it)
        for (int ib = -6; ib <= 6; ++ib) {
            const float turn = float(it) * Pi / 6, bend = float(ib) * Pi / 6;
            T3DFrame f;
            for (int depth = 0; depth < 8; ++depth) {
                // Each frame is derived from the one before, so rounding errors add up along the
                // chain; eight links must still stay within 1e-5.
                f = f.DeriveNextFrame(turn, bend);
                SCOPED_TRACE(testing::Message() << "turn " << turn << " bend " << bend << " depth " << depth);
                EXPECT_NEAR(glm::length(f.e0), 1, 1e-5);
                EXPECT_NEAR(glm::length(f.e1), 1, 1e-5);
                EXPECT_NEAR(glm::length(f.e2), 1, 1e-5);
                EXPECT_NEAR(glm::dot(f.e0, f.e1), 0, 1e-5);
                EXPECT_NEAR(glm::dot(f.e1, f.e2), 0, 1e-5);
                EXPECT_NEAR(glm::dot(f.e0, f.e2), 0, 1e-5);
                // A mirrored frame would pass the length and right-angle checks above; only the
                // sign of this product tells it apart.
                EXPECT_NEAR(glm::dot(glm::cross(f.e0, f.e1), f.e2), 1, 1e-5);   // stays right-handed
            }
        }
}

TEST(Frame, BendTurnsTheSpineTowardE0)
{
    // A quarter bend carries e1 from +y to +x, where e0 was, and e0 to -y.
    const T3DFrame f = T3DFrame{}.DeriveNextFrame(0, Pi / 2);
    EXPECT_NEAR(f.e1.x, 1, 1e-6);
    EXPECT_NEAR(f.e0.y, -1, 1e-6);
    const T3DFrame same = T3DFrame{}.DeriveNextFrame(0, 0);
    // Zero angles must give back the very same numbers, hence no tolerance.
    EXPECT_EQ(same.e0, T3DFrame{}.e0);
    EXPECT_EQ(same.e1, T3DFrame{}.e1);
    EXPECT_EQ(same.e2, T3DFrame{}.e2);
}

// ---------------------------------------------------------------- angles and motion

TEST(FastArcTan, ErrorStaysWithinBoundAndZeroVectorGivesHalfPi)
{
    double worst = 0;
    for (int k = 0; k < 20000; ++k) {
        const double a = -Pi + 2.0 * Pi * k / 20000;
        for (double r : {1e-3, 1.0, 1e3}) {
            const float x = float(r * std::cos(a)), y = float(r * std::sin(a));
            // The reference takes the same rounded x and y, not the angle a, so float rounding of
            // the input is not counted as error. Three lengths per direction show that the bound
            // does not depend on the vector's size.
            double d = double(FastArcTan2(y, x)) - std::atan2(double(y), double(x));
            d = std::remainder(d, 2 * 3.14159265358979323846);   // +pi and -pi are one direction
            worst = std::max(worst, std::fabs(d));
        }
    }
    EXPECT_LE(worst, 0.0712);   // the rational form's worst case is 0.07111 rad, near 17 degrees off an axis
    EXPECT_GT(worst, 0.05);   // it is an approximation, not atan2 itself
    // Unlike std::atan2, which gives 0 here, a zero vector reads as a quarter turn; a motion
    // vector at rest relies on that for its angle.
    EXPECT_FLOAT_EQ(FastArcTan2(0, 0), Pi / 2);
}

struct TLerpCase {
    const char* Name;
    float Factor;
    TVector3f Expected;   // smoothed vector after one update from 0 to (2, 4, -6)
};
std::ostream& operator<<(std::ostream& os, const TLerpCase& c) { return os << c.Name; }

// Each result is Factor * (2, 4, -6). The exception is 0.9995: plain blending would give 1.999 for
// x, but a factor this close to one must copy the raw motion exactly.
const TLerpCase LerpCases[] = {
    {"OneFollowsTheRawMotion", 1, {2, 4, -6}},
    {"AlmostOneFollowsToo", 0.9995f, {2, 4, -6}},
    {"HalfGoesHalfway", 0.5f, {1, 2, -3}},
    {"ZeroFreezes", 0, {0, 0, 0}},
};

class MotionSmoothing : public ::testing::TestWithParam<TLerpCase> {};

TEST_P(MotionSmoothing, MovesEachSmoothedCopyByItsFactor)
{
    TMotionVector3f m;
    m.Smoothed[0].LerpFactor = GetParam().Factor;
    m.Smoothed[1].LerpFactor = GetParam().Factor;
    m.Update({2, 4, -6});
    EXPECT_EQ(m.Vector, TVector3f(2, 4, -6));
    EXPECT_EQ(m.Smoothed[0].Vector, GetParam().Expected);
    EXPECT_EQ(m.Smoothed[1].Vector, GetParam().Expected);
}
INSTANTIATE_TEST_SUITE_P(Factors, MotionSmoothing, ::testing::ValuesIn(LerpCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The same gesture, 0.012 scene units per nominal step along a slant for one second, sampled
// once every span nominal steps: the speed copy reads the same at every frame rate, during the
// ramp and at its end; the footprint copy keeps the plain per-update reading.
struct TSpanCase {
    const char* Name;
    // Nominal steps covered by one update: 2 means half as many updates, each with twice the
    // motion.
    float Span;
    float Factor;
};
std::ostream& operator<<(std::ostream& os, const TSpanCase& c) { return os << c.Name; }

const TSpanCase SpanCases[] = {
    {"SixtyFramesSmoothed", 1, 0.2f},
    {"ThirtyFramesSmoothed", 2, 0.2f},
    {"TenFramesSmoothed", 6, 0.2f},
    {"FifteenFramesLightlySmoothed", 4, 0.05f},
    {"HundredTwentyFramesSmoothed", 0.5f, 0.2f},
    {"TenFramesRaw", 6, 1},
};

class MotionSpan : public ::testing::TestWithParam<TSpanCase> {};

TEST_P(MotionSpan, TheSpeedCopyReadsThePointersTimeNotTheUpdates)
{
    const TSpanCase& c = GetParam();
    // The slant (0.6, -0.8) has length one and lies in the x-z plane, so the horizontal speed is
    // 0.012 per step.
    const TVector3f perStep{0.012f * 0.6f, 0, -0.012f * 0.8f};
    auto smoothed = [&](int steps, float span, bool withSpan) {
        TMotionVector3f m;
        m.Smoothed[0].LerpFactor = m.Smoothed[1].LerpFactor = c.Factor;
        // The gesture's total motion stays the same whatever the span: 12 steps at span 6 are 2
        // updates of six steps' motion, at span 0.5 they are 24 updates of half a step.
        for (int k = 0; k < int(std::lround(steps / span)); ++k) m.Update(perStep * span, withSpan ? span : 1.0f);
        return m;
    };
    for (int steps : {12, 60}) {
        const TMotionVector3f nominal = smoothed(steps, 1, false), sampled = smoothed(steps, c.Span, true),
                              perUpdate = smoothed(steps, c.Span, false);
        // With factor 0.2, twelve nominal steps reach 0.012 * (1 - 0.8^12), about 0.0112. Two
        // updates of span 6 match this only if the motion is read per step and the remainder
        // shrinks by 0.8^6 each time.
        EXPECT_NEAR(sampled.GetSmoothedHorizontalSpeed(1), nominal.GetSmoothedHorizontalSpeed(1), 2e-5f)
            << "after " << steps << " steps";
        // The span must act on copy 1 alone; copy 0 and the raw vector keep the whole motion of
        // the update.
        EXPECT_EQ(sampled.Smoothed[0].Vector, perUpdate.Smoothed[0].Vector) << "the footprint copy reads per update";
        EXPECT_EQ(sampled.Vector, perStep * c.Span);
        // Only the long gesture separates the readings clearly. At span 4 and factor 0.05 the
        // ratio is about 1.24 after 12 steps, still in the ramp, but about 2.25 after 60.
        if (c.Span >= 2 && steps == 60) {  // what the plain per-update reading makes of the same gesture
            EXPECT_GT(perUpdate.GetSmoothedHorizontalSpeed(1), 1.5f * nominal.GetSmoothedHorizontalSpeed(1));
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Rates, MotionSpan, ::testing::ValuesIn(SpanCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MotionVector, AStepWithoutANewPointerSampleHoldsTheSpeedAndTheDefaultSpanIsThePlainReading)
{
    TMotionVector3f plain, spanned;
    for (TMotionVector3f* m : {&plain, &spanned}) m->Smoothed[1].LerpFactor = 0.3f;
    plain.Update({0.5f, 0, 0.25f});
    spanned.Update({0.5f, 0, 0.25f}, 1.0f);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(plain.Smoothed[i].Vector, spanned.Smoothed[i].Vector) << "a span of one is bit for bit the per-update reading";
    const TVector3f held = spanned.Smoothed[1].Vector;
    // No motion over no time says nothing about speed, so copy 1 keeps its value while the raw
    // vector drops to zero.
    spanned.Update({0, 0, 0}, 0.0f);
    EXPECT_EQ(spanned.Smoothed[1].Vector, held);
    EXPECT_EQ(spanned.Vector, TVector3f(0, 0, 0));
    spanned.Update({1, 0, 0}, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(spanned.Smoothed[1].Vector, held) << "no number is no span";
}

TEST(MotionVector, ClearGivesZeroAndHalfPiWhileSmoothedCopiesDecay)
{
    TMotionVector3f m;
    m.Smoothed[0].LerpFactor = 0.5f;
    m.Smoothed[1].LerpFactor = 0;
    m.Update({4, 2, 0});
    // Clearing also counts as an update toward zero: copy 0 went to (2, 1, 0) and now halves to
    // (1, 0.5, 0), while copy 1, with factor 0, never left zero.
    m.ClearMotionVector();
    EXPECT_EQ(m.Vector, TVector3f(0, 0, 0));
    EXPECT_FLOAT_EQ(m.Angle, Pi / 2);
    EXPECT_TRUE(m.ZeroHorizontalMovement());
    EXPECT_EQ(m.HorizontalSpeed(), 0);
    EXPECT_EQ(m.Smoothed[0].Vector, TVector3f(1, 0.5f, 0));
    EXPECT_EQ(m.Smoothed[1].Vector, TVector3f(0, 0, 0));
    EXPECT_TRUE(m.IsUpward());
    // The copy is (1, 0.5, 0); its height y does not count toward horizontal speed.
    EXPECT_FLOAT_EQ(m.GetSmoothedHorizontalSpeed(0), 1);
}

TEST(MotionVector, AngleMapsTheMotionOntoMinusXAndNonFiniteKeepsTheLastAngle)
{
    TMotionVector3f m;
    m.Update({0, 0, 1});   // along +z
    EXPECT_FLOAT_EQ(m.Angle, Pi / 2);
    // Rotating (0, 1) by a quarter turn gives (-1, 0): the angle is the turn that lays the motion
    // along -x.
    const TVector2f r = RotatePoint2D(0, 1, m.GetSmoothedAngle(0));
    EXPECT_NEAR(r.x, -1, 1e-6);
    EXPECT_NEAR(r.y, 0, 1e-6);
    EXPECT_FLOAT_EQ(m.HorizontalSpeed(), 1);

    // A motion that is no number must not reach the angles, raw or smoothed; both keep the last
    // good value.
    m.Update({NaN, 0, NaN});
    EXPECT_FLOAT_EQ(m.Angle, Pi / 2);
    EXPECT_FLOAT_EQ(m.GetSmoothedAngle(0), Pi / 2);
}

// ---------------------------------------------------------------- vertex record

TTuftMeshVertexData Vertex(float base)
{
    // Seventeen consecutive values, one per component, so a component left out or swapped shows
    // up. Halfway between Vertex(0) and Vertex(10) is exactly Vertex(5).
    TTuftMeshVertexData v;
    v.Vertex = {base, base + 1, base + 2};
    v.Color = {base + 3, base + 4, base + 5, base + 6};
    v.TexCoord = {base + 7, base + 8, base + 9};
    v.Attrib = {base + 10, base + 11, base + 12, base + 13};
    v.Normal = {base + 14, base + 15, base + 16};
    return v;
}

TEST(TuftMeshVertexData, LerpWithInterpolatesAllSeventeenComponents)
{
    const TTuftMeshVertexData a = Vertex(0), b = Vertex(10);
    EXPECT_EQ(a.LerpWith(b, 0), a);
    EXPECT_EQ(a.LerpWith(b, 1), b);
    EXPECT_EQ(a.LerpWith(b, 0.5f), Vertex(5));
}

TEST(TuftMeshVertexData, AccessorsNameTheirComponents)
{
    TTuftMeshVertexData v;
    v.SetR(-1);
    EXPECT_TRUE(v.IsCrossEdge());
    v.SetDepth(0.25f);
    EXPECT_EQ(v.Normal.y, 0.25f);
    v.SetT(0.5f);
    EXPECT_EQ(v.TexCoord.y, 0.5f);
    v.SetX(2);
    v.SetZ(3);
    // SetX and SetZ leave the height y at its initial zero.
    EXPECT_EQ(v.Vertex, TVector3f(2, 0, 3));
}

#ifndef NDEBUG
// The refusal is expected only in builds without NDEBUG, so the test exists only there.
TEST(TuftMeshVertexDataDeathTest, LerpWithOutsideZeroToOneIsRefused)
{
    const TTuftMeshVertexData a = Vertex(0), b = Vertex(10);
    // NaN fails every comparison, so the check has to demand that t lies inside the range; asking
    // whether it lies outside would let NaN through. The ends 0 and 1 themselves are allowed.
    for (float t : {-0.01f, 1.01f, NaN})
        EXPECT_DEATH((void)a.LerpWith(b, t), "LerpWith") << t;
}
#endif

} // namespace
} // namespace quillora
