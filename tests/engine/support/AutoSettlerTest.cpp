// The settle countdown without a GPU: its length from the brush's wetness, counted in steps, the
// repeated passes of a partial settle, and when the frame loop may go idle.
#include "engine/support/AutoSettler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quillora {
namespace {

// One call of OnSettle with its arguments, so a test can check the number, order and values of the
// settles after the countdown has run.
struct TSettle {
    bool SaveUndo;
    float Degree;
};

// A settler whose settles are written down, automatic, its brush lifted after a stroke.
class AutoSettler : public ::testing::Test {
protected:
    TAutoSettler S;
    std::vector<TSettle> Settles;
    void SetUp() override
    {
        // The callback runs inside Tick and appends to Settles, which is how StepsToSettle notices
        // that a settle happened.
        S.OnSettle = [this](bool saveUndo, float degree) { Settles.push_back({saveUndo, degree}); };
    }
    void StrokeWith(float wetness)
    {
        // The wetness goes in before the lift, because the lift starts the countdown. The brush is
        // put down first so that raising it counts as the end of a stroke.
        S.UpdateBrushStatus(wetness);
        S.SetBrushIsUp(false);
        S.SetBrushIsUp(true);
    }
    // Steps until the first settle (at most limit); the count of steps taken.
    int StepsToSettle(int limit = 5000)
    {
        // Only growth beyond this size counts, so the helper can be called again after earlier
        // settles. A settle in the very first Tick returns 1, and -1 means the limit ran out.
        const std::size_t before = Settles.size();
        for (int i = 1; i <= limit; ++i) {
            S.Tick();
            if (Settles.size() > before) return i;
        }
        return -1;
    }
};

struct TLengthCase {
    const char* Name;
    float Wetness, Speed;
    bool Fast;
    int Steps;
};

TEST(AutoSettlerLength, FollowsWetnessSpeedAndFastMode)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Speed 0 is the neutral setting: 0.5 wetness gives 17, and speed 1 stretches that to 33. A
    // speed of 5 gives the same 33 as 1, and a NaN speed the same 17 as 0, while a NaN wetness
    // gives no countdown.
    const TLengthCase cases[] = {
        {"DryBrush", 0.075f, 0.0f, false, 0},
        {"HalfWet", 0.5f, 0.0f, false, 17},
        {"HalfWetSlowest", 0.5f, 1.0f, false, 33},
        {"FastestIsZero", 0.9f, -1.0f, false, 0},
        {"FastestInFastMode", 0.9f, -1.0f, true, 2},
        {"FullyWet", 1.0f, 0.0f, false, 33},
        {"WetnessNotANumber", nan, 0.0f, false, 0},
        {"SpeedNotANumber", 0.5f, nan, false, 17},
        {"SpeedPastRange", 0.5f, 5.0f, false, 33},
    };
    for (const TLengthCase& c : cases)
        EXPECT_EQ(TAutoSettler::CountdownSteps(c.Wetness, c.Speed, c.Fast), c.Steps) << c.Name;
}

TEST_F(AutoSettler, HalfWetBrushSettlesAfter289Steps)
{
    S.SetAutoSettleEnabled(true);
    StrokeWith(0.5f);
    EXPECT_TRUE(S.IsCounting());
    EXPECT_FALSE(S.CanGoIdle());
    EXPECT_EQ(S.ProgressMax(), 17);
    // 289 is 17 * 17, the square of ProgressMax, so a small change in the length moves this number
    // a lot.
    EXPECT_EQ(StepsToSettle(), 289);
    ASSERT_EQ(Settles.size(), 1u);
    EXPECT_TRUE(Settles[0].SaveUndo);
    EXPECT_FLOAT_EQ(Settles[0].Degree, 1.0f);
    EXPECT_TRUE(S.CanGoIdle()) << "a full settle does not repeat";
    EXPECT_EQ(S.Progress(), 0);
}

TEST_F(AutoSettler, DryBrushSettlesAfterOneStepWithoutUndo)
{
    S.SetAutoSettleEnabled(true);
    StrokeWith(0.05f);
    // CountdownSteps gives 0 for a brush this dry, yet the running countdown has a length of at
    // least 1, so the settle comes on the first Tick.
    EXPECT_EQ(S.ProgressMax(), 1);
    EXPECT_EQ(StepsToSettle(), 1);
    ASSERT_EQ(Settles.size(), 1u);
    EXPECT_FALSE(Settles[0].SaveUndo);
}

TEST_F(AutoSettler, PartialSettleRepeatsUpToThreePasses)
{
    S.SetAutoSettleEnabled(true);
    S.SetSettleDegree(0.5f);
    StrokeWith(0.5f);
    // Six rounds leave room for more than the four expected settles; the last two rounds run out
    // their 400 steps without one.
    for (int pass = 0; pass < 6; ++pass) StepsToSettle(400);
    ASSERT_EQ(Settles.size(), 4u) << "the first settle and three repeats";
    EXPECT_TRUE(Settles[0].SaveUndo);
    for (std::size_t i = 1; i < Settles.size(); ++i) EXPECT_FALSE(Settles[i].SaveUndo) << "pass " << i;
    EXPECT_TRUE(S.CanGoIdle());
    // The next stroke counts its passes afresh.
    StrokeWith(0.5f);
    EXPECT_EQ(S.PassCount(), 0);
    EXPECT_EQ(StepsToSettle(), 289);
}

TEST_F(AutoSettler, StrokeUndoAndSwitchStopTheCountdown)
{
    S.SetAutoSettleEnabled(true);
    StrokeWith(0.5f);
    for (int i = 0; i < 100; ++i) S.Tick();
    S.SetBrushIsUp(false);  // the next stroke starts
    EXPECT_TRUE(S.CanGoIdle());
    EXPECT_EQ(S.Progress(), 0);
    S.SetBrushIsUp(true);
    // The 100 steps already counted are dropped: the result is 289, not 189.
    EXPECT_EQ(StepsToSettle(), 289) << "a stroke end starts a whole countdown";

    StrokeWith(0.5f);
    S.ReStartTimer(true);  // an undo or a lift
    EXPECT_TRUE(S.CanGoIdle());
    // 400 steps exceed the 289 a running countdown would need, so -1 shows that it really stopped.
    EXPECT_EQ(StepsToSettle(400), -1);

    StrokeWith(0.5f);
    S.SetAutoSettleEnabled(false);
    EXPECT_TRUE(S.CanGoIdle());
    S.SetBrushIsUp(false);
    S.SetBrushIsUp(true);
    EXPECT_EQ(StepsToSettle(400), -1) << "no countdown while automatic settling is off";
}

TEST(MyTimer, FiresAtMaxCountOrMore)
{
    TMyTimer t;
    int fired = 0;
    t.OnTimer = [&] { ++fired; };
    t.Tick();
    EXPECT_EQ(fired, 0) << "disabled";
    t.SetEnabled(true);
    t.SetMaxCount(0);
    t.Tick();
    EXPECT_EQ(fired, 1);
    // The count starts over after each firing, so six ticks fire at the third and the sixth,
    // taking fired from 1 to 3.
    t.SetMaxCount(3);
    for (int i = 0; i < 6; ++i) t.Tick();
    EXPECT_EQ(fired, 3);
    t.StopTimer();
    EXPECT_FALSE(t.IsCounting());
    EXPECT_EQ(t.Counter(), 0);
}

} // namespace
} // namespace quillora
