#include "platform/Manipulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace quillora {
namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// Two fingers about a centre: at Radius, the pair's direction at Angle (radians).
struct TPose {
    float CX, CY, Radius, Angle;
};

struct TRecorder {
    std::vector<TManipulationValues> Deltas;
    std::vector<TManipulationValues> Ends;
    int Starts = 0;
    bool RotationSeen = false;
    void Attach(TManipulator& m)
    {
        m.OnManipulateStart = [this](TManipulator&, float, float) { ++Starts; };
        m.OnManipulate = [this](TManipulator& s, const TManipulationValues& v) {
            Deltas.push_back(v);
            RotationSeen |= s.StartedWithRotation();
        };
        m.OnManipulateEnd = [this](TManipulator&, const TManipulationValues& v) { Ends.push_back(v); };
    }
};

void Place(TManipulator& m, const TPose& p, TTouchMessage msg)
{
    const float dx = p.Radius * std::cos(p.Angle), dy = p.Radius * std::sin(p.Angle);
    m.DoTouch(int(std::lround(p.CX - dx)), int(std::lround(p.CY - dy)), 1, msg);
    m.DoTouch(int(std::lround(p.CX + dx)), int(std::lround(p.CY + dy)), 2, msg);
}

// Fingers down at from, moved in steps equal steps to to, lifted.
TRecorder Gesture(const TPose& from, const TPose& to, int steps)
{
    TManipulator m;
    TRecorder r;
    r.Attach(m);
    Place(m, from, TTouchMessage::tmDown);
    for (int i = 1; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        Place(m, {from.CX + (to.CX - from.CX) * t, from.CY + (to.CY - from.CY) * t,
                  from.Radius + (to.Radius - from.Radius) * t, from.Angle + (to.Angle - from.Angle) * t},
              TTouchMessage::tmMove);
    }
    Place(m, to, TTouchMessage::tmUp);
    EXPECT_FALSE(m.IsManipulating());
    return r;
}

struct GestureCase {
    std::string Name;
    TPose From, To;
    int Steps;
    float Tx, Ty, Scale, Expansion, Rotation;
    bool StartedWithRotation;
};

class Gestures : public ::testing::TestWithParam<GestureCase> {};

TEST_P(Gestures, GiveTheirCumulativeValues)
{
    const GestureCase& c = GetParam();
    TRecorder r = Gesture(c.From, c.To, c.Steps);
    EXPECT_EQ(r.Starts, 1);
    ASSERT_EQ(r.Ends.size(), 1u);
    ASSERT_FALSE(r.Deltas.empty());
    const TManipulationValues& e = r.Ends[0];
    EXPECT_NEAR(e.CumulativeTranslationX, c.Tx, 1.5f);
    EXPECT_NEAR(e.CumulativeTranslationY, c.Ty, 1.5f);
    EXPECT_NEAR(e.CumulativeScale, c.Scale, 0.02f);
    EXPECT_NEAR(e.CumulativeExpansion, c.Expansion, 2.0f);
    EXPECT_NEAR(e.CumulativeRotation, c.Rotation, 0.02f);
    EXPECT_EQ(r.RotationSeen, c.StartedWithRotation);
    EXPECT_EQ(e.TranslationDeltaX, 0.0f);
    EXPECT_EQ(e.RotationDelta, 0.0f);
    // The last delta carries the same sums the end reports.
    EXPECT_FLOAT_EQ(r.Deltas.back().CumulativeRotation, e.CumulativeRotation);
}

INSTANTIATE_TEST_SUITE_P(Scripted, Gestures,
    ::testing::Values(
        GestureCase{"pan", {400, 300, 100, 0}, {430, 290, 100, 0}, 10, 30, -10, 1, 0, 0, false},
        GestureCase{"pinch_out", {400, 300, 50, 0}, {400, 300, 100, 0}, 20, 0, 0, 2, 100, 0, false},
        GestureCase{"pinch_in", {400, 300, 100, 0.5f}, {400, 300, 50, 0.5f}, 20, 0, 0, 0.5f, -100, 0, false},
        GestureCase{"rotate_90", {400, 300, 150, 0}, {400, 300, 150, Pi / 2}, 30, 0, 0, 1, 0, Pi / 2, true},
        GestureCase{"rotate_back", {400, 300, 150, 0}, {400, 300, 150, -Pi / 2}, 30, 0, 0, 1, 0, -Pi / 2, true},
        GestureCase{"zoom_slight_turn", {400, 300, 60, 0}, {400, 300, 120, 0.2f}, 30, 0, 0, 2, 120, 0.2f, false},
        // Turning past the threshold only after 40 deltas is a zoom that drifted, not a rotation.
        GestureCase{"late_turn", {400, 300, 150, 0}, {400, 300, 150, 0.45f}, 60, 0, 0, 1, 0, 0.45f, false}),
    [](const auto& info) { return info.param.Name; });

TEST(Manipulator, CancelSilencesDeltasUntilTheNextDown)
{
    TManipulator m;
    TRecorder r;
    r.Attach(m);
    Place(m, {400, 300, 100, 0}, TTouchMessage::tmDown);
    Place(m, {410, 300, 100, 0}, TTouchMessage::tmMove);
    const std::size_t before = r.Deltas.size();
    m.DoTouch(0, 0, 1, TTouchMessage::tmCancel);
    EXPECT_TRUE(m.Cancelled());
    EXPECT_FALSE(m.IsManipulating());
    EXPECT_EQ(r.Ends.size(), 1u);
    Place(m, {450, 300, 100, 0}, TTouchMessage::tmMove);
    Place(m, {480, 300, 120, 0.4f}, TTouchMessage::tmMove);
    EXPECT_EQ(r.Deltas.size(), before);
    Place(m, {400, 300, 100, 0}, TTouchMessage::tmDown);
    EXPECT_FALSE(m.Cancelled());
    Place(m, {420, 300, 100, 0}, TTouchMessage::tmMove);
    EXPECT_GT(r.Deltas.size(), before);
    EXPECT_NEAR(r.Deltas.back().CumulativeTranslationX, 20, 1);  // sums started afresh
}

TEST(Manipulator, ASecondFingerJoiningCausesNoJump)
{
    TManipulator m;
    TRecorder r;
    r.Attach(m);
    m.DoTouch(100, 100, 1, TTouchMessage::tmDown);
    m.DoTouch(110, 100, 1, TTouchMessage::tmMove);
    m.DoTouch(300, 100, 2, TTouchMessage::tmDown);
    m.DoTouch(320, 100, 2, TTouchMessage::tmMove);
    ASSERT_EQ(r.Deltas.size(), 2u);
    EXPECT_NEAR(r.Deltas[1].TranslationDeltaX, 10, 0.01f);  // the centre moved half the finger's 20
    EXPECT_NEAR(r.Deltas[1].CumulativeTranslationX, 20, 0.01f);
    m.DoTouch(320, 100, 2, TTouchMessage::tmUp);
    EXPECT_TRUE(m.IsManipulating());
    m.DoTouch(110, 100, 1, TTouchMessage::tmUp);
    EXPECT_FALSE(m.IsManipulating());
    EXPECT_EQ(r.Ends.size(), 1u);
}

} // namespace
} // namespace quillora
