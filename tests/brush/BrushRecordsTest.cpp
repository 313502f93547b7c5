// Brush state records: rectangles, pressure range, eraser, dry-brush streaks, dotted-line dashes,
// speed modulation, stroke distance and the very-easy wetness with ink consumption.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brush/BrushRecords.h"

namespace quillora {
namespace {

// The tests here drive brush state records through short scripted sequences of calls and compare
// the results with numbers worked out by hand. A test builds its own record, so state carries over
// between calls but not between tests, and the order of calls inside a body matters. Table-driven
// cases pair a struct of inputs and expected values with a parameterised fixture. Where a record
// reports changes through a callback, a lambda captures the values so that the number of
// notifications can be checked as well as the final state.
TSceneSpaceRect Rect(float left, float bottom, float right, float top)
{
    TSceneSpaceRect r;
    r.Left = left;
    r.Bottom = bottom;
    r.Right = right;
    r.Top = top;
    return r;
}

// ---- rectangles ----

TEST(BrushBoundingRect, DepositCoversLastAndCurrentFootprintAndStrokeRestarts)
{
    TBrushBoundingRect b;
    b.Init();
    b.PrepareForStrokeRectUpdate();
    b.UpdateSceneRects(Rect(1, 1, 2, 2));
    EXPECT_EQ(b.DepositRectScene, Rect(1, 1, 2, 2)) << "the first footprint alone: no box back to the origin";
    EXPECT_EQ(b.StrokeRectScene, Rect(1, 1, 2, 2)) << "a restarted stroke rectangle is its first footprint";
    // Joining (1, 1, 2, 2) with this footprint takes the outermost edge on each side: left 1,
    // bottom 0, right 4, top 2.
    b.UpdateSceneRects(Rect(3, 0, 4, 1.5f));
    EXPECT_EQ(b.DepositRectScene, Rect(1, 0, 4, 2));
    b.UpdateSceneRects(Rect(5, 0, 6, 1));
    EXPECT_EQ(b.DepositRectScene, Rect(3, 0, 6, 1.5f)) << "only the last and the current footprint";
    EXPECT_EQ(b.StrokeRectScene, Rect(1, 0, 6, 2)) << "the stroke holds every footprint";
    // Restarting in mid-sequence must drop the accumulated box. Otherwise the next stroke
    // rectangle would still reach right to 6 and up to 2.
    b.PrepareForStrokeRectUpdate();
    b.UpdateSceneRects(Rect(-1, -1, 0, 0));
    EXPECT_EQ(b.StrokeRectScene, Rect(-1, -1, 0, 0));
}

// One footprint in scene units with its expected texel box. Columns are 50 + 10x and rows are 25 -
// 10z, so the top edge gives the smaller row. For "ExpandedAndClipped", x 4..5 and z 2..2.5 give
// columns 90..100 and rows 0..5; widening by 10 gives 80..110 and -10..15, and clipping to the map
// leaves 80..100 and 0..15. A box that misses the map even after widening is expected as all
// zeros.
struct TTexelCase {
    const char* Name;
    TSceneSpaceRect Footprint;
    int Expansion;
    TTexelRect Deposit;
};
// Lets googletest print the case name on failure instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const TTexelCase& c) { return os << c.Name; }

// A 100 x 50 map on a 10 x 5 paper: 10 texels per scene unit, row 0 at z = +2.5.
const TTexelCase TexelCases[] = {
    {"Inside", Rect(-1, -1, 1, 1), 0, {40, 15, 60, 35}},
    {"Expanded", Rect(-1, -1, 1, 1), 3, {37, 12, 63, 38}},
    {"ExpandedAndClipped", Rect(4, 2, 5, 2.5f), 10, {80, 0, 100, 15}},
    {"OverTheEdge", Rect(4.5f, -1, 7, 1), 0, {95, 15, 100, 35}},
    {"Outside", Rect(6, 3, 7, 4), 5, {0, 0, 0, 0}},
};

class BrushBoundingRectTexels : public ::testing::TestWithParam<TTexelCase> {};

TEST_P(BrushBoundingRectTexels, DepositRectangleIsExpandedThenClipped)
{
    const TTexelCase& c = GetParam();
    TBrushBoundingRect b;
    b.Init();
    b.UpdateSceneRects(c.Footprint);
    EXPECT_EQ(b.GetDepositRect({100, 50}, 10, 5, c.Expansion), c.Deposit);
}
INSTANTIATE_TEST_SUITE_P(Table, BrushBoundingRectTexels, ::testing::ValuesIn(TexelCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BrushBoundingRect, ApertureGrowsWithTheMainTuftAndFollowsTheMapSize)
{
    TBrushBoundingRect b;
    b.Init();
    b.UpdateSceneRects(Rect(-1, -1, 1, 1));
    b.UpdateTexelRects({100, 50}, 10, 5, 0);
    EXPECT_FLOAT_EQ(b.Aparture(), 0.0078125f);
    b.UpdateTexelRects({100, 50}, 10, 5, 10);
    EXPECT_FLOAT_EQ(b.Aparture(), 0.0078125f) << "clean rectangles are not recomputed";
    // No footprint was added, so the new map size alone has to trigger the recomputation, and only
    // now does the expansion of 10 take effect.
    b.UpdateTexelRects({200, 100}, 10, 5, 10);
    EXPECT_FLOAT_EQ(b.Aparture(), 1.0078125f);
    // At 20 texels per scene unit the 2 x 2 footprint spans 40 texels around the centre (100, 50).
    // The stroke rectangle does not include the expansion passed above.
    EXPECT_EQ(b.GetStrokeRect({200, 100}, 10, 5), (TTexelRect{80, 30, 120, 70}));
}

// ---- pressure range ----

struct TPressCase {
    const char* Name;
    float Pressure, Slant, Expected;
};
std::ostream& operator<<(std::ostream& os, const TPressCase& c) { return os << c.Name; }
const TPressCase PressCases[] = {
    {"Zero", 0, 0, 0.25f},
    {"AtLoPoint", 0.5f, 0, 0.25f},
    {"Midway", 0.75f, 0, 0.295f},
    {"Full", 1, 0, 0.34f},
    {"SlantedFully", 0.3f, 1, 0.8f},
    {"SlantedFullyAtFullPressure", 1, 1, 0.8f},
    {"HalfSlanted", 1, 0.5f, 0.57f},
};
class PressRange : public ::testing::TestWithParam<TPressCase> {};
TEST_P(PressRange, RangeFollowsPressureAndSlant)
{
    const TPressCase& c = GetParam();
    TPressRange r;
    // The last argument, 7, is above full pressure and must end up as 1. That limit shapes the
    // ramp: pressure 0.75 lies halfway between 0.5 and 1, giving 0.25 + 0.5 * 0.09 = 0.295. Slant
    // then blends towards 0.8, so half slant at full pressure gives 0.34 + 0.5 * 0.46 = 0.57.
    r.Init(0.25f, 0.34f, 0.5f, 7);
    EXPECT_EQ(r.HiPt, 1);
    EXPECT_NEAR(r.GetPressRange(c.Pressure, c.Slant), c.Expected, 1e-6f);
}
INSTANTIATE_TEST_SUITE_P(Table, PressRange, ::testing::ValuesIn(PressCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(GroundLevel, LevelsScaleWithTheBrush)
{
    TGroundLevel g;
    g.SetCollision(0.1f);
    EXPECT_FLOAT_EQ(g.GetCollision(), 0.1f) << "unbound: scale 1";
    // The scale is bound after the collision level was set, so the doubled result shows that it is
    // applied on reading and not stored with the level.
    g.MaxDimScale = [] { return 2.0f; };
    EXPECT_FLOAT_EQ(g.GetCollision(), 0.2f);
    EXPECT_FLOAT_EQ(g.GetScaledInking(), 0.1f);
}

// ---- eraser ----

TEST(Eraser, CycleAndEvents)
{
    TEraser e;
    std::vector<std::pair<TEraserControl, bool>> events;
    // The flag is true for rubbing as well as erasing, so it matches IsOn() rather than
    // IsErasing().
    e.EraserModeChange = [&](TEraserControl c, bool on) { events.emplace_back(c, on); };
    e.CycleMode();
    EXPECT_TRUE(e.IsErasing());
    e.CycleMode();
    EXPECT_FALSE(e.IsOn());
    e.SetControl(TEraserControl::ecRub);
    EXPECT_TRUE(e.IsOn());
    EXPECT_FALSE(e.IsErasing());
    e.CycleMode();
    EXPECT_TRUE(e.IsErasing()) << "rubbing cycles to erasing";
    e.SetControl(TEraserControl::ecErase);   // unchanged: no event
    const std::vector<std::pair<TEraserControl, bool>> expected{
        {TEraserControl::ecErase, true}, {TEraserControl::ecOff, false}, {TEraserControl::ecRub, true}, {TEraserControl::ecErase, true}};
    EXPECT_EQ(events, expected);
}

TEST(Eraser, TipEventFiresOnlyWhenTheEffectiveTipChanges)
{
    TEraser e;
    std::vector<bool> tips;
    e.EraserTipModeChange = [&](bool on) { tips.push_back(on); };
    e.SetStylusTipMode(true);
    // The tip counts as on while either the stylus or the override asks for it. Five calls
    // therefore yield two events: on at the first, off at the fourth.
    e.SetEraserOverride(true);
    e.SetStylusTipMode(false);   // still on through the override
    e.SetEraserOverride(false);
    e.SetStylusTipMode(false);
    EXPECT_EQ(tips, (std::vector<bool>{true, false}));
}

// ---- dry brush ----

TEST(Feibai, ModulationIsOneForAWetBrushAndStreakyForADryOne)
{
    TFeibai f;
    EXPECT_FLOAT_EQ(f.GetFeibaiModulation(0.5f, 0.5f, 0.5f, 0, 0), 1);
    // Dry brush, feibai easy 0.5, no variation: almost no coverage left but the paper's absorbance.
    EXPECT_NEAR(f.GetFeibaiModulation(0.5f, 0.05f, 0.5f, 0, 0), 0.0001f, 1e-6f);
    // Absorbance fills half of what the streaks left open: 0.0001 + 0.5 * 0.9999 = 0.50005.
    EXPECT_NEAR(f.GetFeibaiModulation(0.5f, 0.05f, 0.5f, 0, 0.5f), 0.50005f, 1e-6f);
    f.PressVarDeg = 1;
    EXPECT_GT(f.GetFeibaiModulation(0, 0.05f, 0.9f, 0, 0), f.GetFeibaiModulation(0, 0.05f, 0.1f, 0, 0))
        << "light pressure streaks more";
}

TEST(Feibai, SideStreakinessSpansItsRangeWithTheSideStrokeDegree)
{
    EXPECT_FLOAT_EQ(TFeibai::GetSideStreakiness(0.3f, 0), 0.3f);
    // A positive degree moves the base towards 1 and a negative one towards 0, so degree 0.5 on
    // base 0 gives 0.5.
    EXPECT_FLOAT_EQ(TFeibai::GetSideStreakiness(0.3f, 1), 1);
    EXPECT_FLOAT_EQ(TFeibai::GetSideStreakiness(0, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(TFeibai::GetSideStreakiness(1, -1), 0);
    TFeibai f;
    f.SideStrokeStreakiness = 1;
    f.UpdateFeibaiVariation(0.5f, 0, 0.2f, 0.7f);
    f.SaveLastFeibaiVariation();
    EXPECT_FLOAT_EQ(f.LastSideStreakiness, 1);
    EXPECT_FLOAT_EQ(f.LastAparture, 0.7f);
}

// ---- dotted line ----

class StripeDashes : public ::testing::TestWithParam<float> {};

TEST_P(StripeDashes, DashLengthDoesNotDependOnTheStepSize)
{
    const float step = GetParam();
    TStripeSettings s;
    s.SetScale(0.01f);
    s.DottedLine = true;
    int flips = 0;
    bool phase = s.DashPhase;
    // Rounding to nearest matters because the float step makes the quotient slightly inexact, and
    // truncation could drop a step. The four step sizes give 200, 100, 40 and 20 steps.
    const int steps = int(std::lround(0.1 / step));
    for (int i = 1; i <= steps; ++i) {
        s.Advance(float(i) * step, 0);
        // At most one flip is counted per step. This is enough because the largest step, 0.005, is
        // half a dash and cannot cross two boundaries.
        if (s.DashPhase != phase) ++flips;
        phase = s.DashPhase;
    }
    // 0.1 of travel in dashes of 0.01: ten flips whatever the step (rounding of the summed
    // steps may cost the last one).
    EXPECT_GE(flips, 9);
    EXPECT_LE(flips, 10);
    EXPECT_EQ(s.GetStripeValue(0.7f), s.DashPhase ? 0.7f : 0.0f);
}
INSTANTIATE_TEST_SUITE_P(Steps, StripeDashes, ::testing::Values(0.0005f, 0.001f, 0.0025f, 0.005f));

// ---- expression and distances ----

TEST(Expression, SpeedModulationSlowsWetnessAndIsZeroForADryBrush)
{
    TExpression e;
    e.Init();
    EXPECT_FLOAT_EQ(e.SpeedModulated(10, 0.4f), 0.4f) << "degree 0: unmodulated";
    e.SpeedModDegree = 1;
    // Starts outside the expected values, so the check for 0 also proves that the callback ran.
    float indicator = -1;
    e.OnSpeedModIndicator = [&](float v) { indicator = v; };
    EXPECT_FLOAT_EQ(e.SpeedModulated(0, 0.4f), 0.4f);
    EXPECT_FLOAT_EQ(indicator, 0);
    EXPECT_FLOAT_EQ(e.SpeedModulated(0.4f, 0.4f), 0);
    EXPECT_FLOAT_EQ(indicator, 1);
    const float dry = e.SpeedModulated(0.1f, 0);
    EXPECT_EQ(dry, 0);
    // Zero wetness must not leave a NaN or infinity in the factor, since Tick() carries it over as
    // the last factor.
    EXPECT_TRUE(std::isfinite(e.SpeedModFactor));
    e.Tick();
    EXPECT_EQ(e.LastSpeedModFactor, e.SpeedModFactor);
}

TEST(StrokeDistance, StepsBelowTheJitterLimitAddNothing)
{
    TStrokeDistance d;
    d.OnStrokeProgress(0.001f);
    // Only this step counts. If the small ones were saved up, the total would be 0.0059 instead of
    // 0.003.
    d.OnStrokeProgress(0.003f);
    d.OnStrokeProgress(0.0019f);
    EXPECT_FLOAT_EQ(d.Value(), 0.003f);
    d.Reset();
    EXPECT_EQ(d.Value(), 0);
}

// ---- very easy wetness ----

TEST(VeryEasyWetness, LevelsAreClampedAndStepped)
{
    TVeryEasyWetness v;
    v.Init(TMasterWetness{});
    std::vector<float> changes;
    v.OnVeryEasyWetnessChange = [&](float l) { changes.push_back(l); };
    v.SetVeryEasyWetness(0);
    EXPECT_EQ(v.VeryEasyWetness, 1);
    v.SetVeryEasyWetness(20);
    EXPECT_EQ(v.VeryEasyWetness, 12);
    v.DecrementByOneStep();
    EXPECT_EQ(v.VeryEasyWetness, 11);
    // A fractional level steps to a whole one: 4.4 goes to 5, not 5.4.
    v.SetVeryEasyWetness(4.4f);
    v.IncrementByOneStep();
    EXPECT_EQ(v.VeryEasyWetness, 5);
    EXPECT_FLOAT_EQ(v.ConsumeDistanceDenom, 15);
    EXPECT_FALSE(changes.empty());
}

// One starting level and one travel step. At level 12 a still brush is charged 0.002, at 11 two
// thirds of that and at 9 nothing, while larger travel is charged as it is.
struct TConsumeCase {
    const char* Name;
    float Level;
    float Delta;
    float ExpectedDistance;   // after one update
};
std::ostream& operator<<(std::ostream& os, const TConsumeCase& c) { return os << c.Name; }
const TConsumeCase ConsumeCases[] = {
    {"Level12StillBrushConsumesTheMinimum", 12, 0.0001f, 0.002f},
    {"Level12MovingBrushConsumesItsTravel", 12, 0.01f, 0.01f},
    {"Level11StillBrush", 11, 0, 0.002f * 2 / 3},
    {"Level9StillBrushConsumesNothing", 9, 0.001f, 0},
    {"Level5Moving", 5, 0.05f, 0.05f},
};
class VeryEasyConsumption : public ::testing::TestWithParam<TConsumeCase> {};
TEST_P(VeryEasyConsumption, OneUpdateConsumesAsTheLevelAsks)
{
    const TConsumeCase& c = GetParam();
    TVeryEasyWetness v;
    v.Init(TMasterWetness{});
    v.UseConsumption = true;
    v.SetVeryEasyWetness(c.Level);
    float consumed = -1;
    v.OnVeryEasyLevelConsumed = [&](float l) { consumed = l; };
    v.ConsumeProgress(c.Delta);
    EXPECT_NEAR(v.StrokeDistance, c.ExpectedDistance, 1e-7f);
    const float factor = 1 - c.ExpectedDistance / 15;
    EXPECT_NEAR(v.ConsumptionFactor, factor, 1e-6f);
    // Only the part of the level above 1 shrinks. For level 5 and travel 0.05, the factor is 1 -
    // 0.05 / 15 = 0.99667 and the level becomes 4 * 0.99667 + 1 = 4.98667.
    EXPECT_NEAR(v.VeryEasyWetness, (c.Level - 1) * factor + 1, 1e-5f);
    if (c.ExpectedDistance > 0) {
        EXPECT_EQ(consumed, v.VeryEasyWetness);
    }
}
INSTANTIATE_TEST_SUITE_P(Table, VeryEasyConsumption, ::testing::ValuesIn(ConsumeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(VeryEasyWetness, ConsumptionRunsDryAndResets)
{
    TVeryEasyWetness v;
    v.Init(TMasterWetness{});
    v.UseConsumption = true;
    v.SetConsumptionRate(1);   // 5 scene units of stroke empty the brush
    v.SetVeryEasyWetness(8);
    // The 10 units of travel are twice what empties the brush, so the factor has to stop at 0.
    // Unlimited, it would reach -1 and the level 7 * -1 + 1 = -6.
    for (int i = 0; i < 100; ++i) v.ConsumeProgress(0.1f);
    EXPECT_EQ(v.ConsumptionFactor, 0);
    EXPECT_EQ(v.VeryEasyWetness, 1);
    // The level that was set must survive consumption, because the reset brings back 8 without
    // another call to set it.
    v.ResetConsumption();
    EXPECT_EQ(v.VeryEasyWetness, 8);
}

} // namespace
} // namespace quillora
