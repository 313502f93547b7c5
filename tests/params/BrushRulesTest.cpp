// The brush panel's derived rules on the settings model: what each easy control writes, that a
// rule's exact value survives the model, and that the binding runs them for any writer.

#include <gtest/gtest.h>

#include <string>

#include "params/BrushRules.h"
#include "params/SettingsModel.h"

namespace quillora {
namespace {

using enum TSettingId;

struct TStiffnessCase {
    const char* Name;
    double Value;
    int EffectorBefore;
    int EffectorAfter;
    double PlasticityAfter;  // the default 1 stays where the rule leaves it
};
std::ostream& operator<<(std::ostream& os, const TStiffnessCase& c) { return os << c.Name; }

// The columns are slider value, effector before, effector after and plasticity after. Rigid
// changes only effector 0, into 1, and keeps 2 and 4. The middle position is the one that sets
// plasticity to 0, and 0.4 is rounded to it.
const TStiffnessCase StiffnessCases[] = {
    {"FlexibleForcesDeformable", 0.0, 2, 0, 1.0},
    {"MediumForcesDeformablePlasticity0", 0.5, 3, 0, 0.0},
    {"RigidTurnsDeformableIntoRigidTuft", 1.0, 0, 1, 1.0},
    {"RigidKeepsStick", 1.0, 2, 2, 1.0},
    {"RigidKeepsSimpleBend", 1.0, 4, 4, 1.0},
    {"NearMediumRoundsToMedium", 0.4, 1, 0, 0.0},
};

class StiffnessRule : public ::testing::TestWithParam<TStiffnessCase> {};

TEST_P(StiffnessRule, SetsEffectorAndPlasticity)
{
    const TStiffnessCase& c = GetParam();
    TSettingsModel model;
    model.SetItemIndex(sComboBox_Effector_Type, c.EffectorBefore);
    // Plasticity starts at 1, so a 0 afterwards proves that the rule wrote it.
    model.SetValue(sFrameSlider_Brush_Plasticity, 1);
    ApplyStiffnessRule(model, c.Value);
    EXPECT_EQ(model.ItemIndex(sComboBox_Effector_Type), c.EffectorAfter);
    EXPECT_DOUBLE_EQ(model.Value(sFrameSlider_Brush_Plasticity), c.PlasticityAfter);
}
INSTANTIATE_TEST_SUITE_P(Positions, StiffnessRule, ::testing::ValuesIn(StiffnessCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BrushRules, EffectorListReachesSimpleBend)
{
    TSettingsModel model;
    // Index 4 must be accepted by the model, because the RigidKeepsSimpleBend case above starts
    // from it.
    EXPECT_TRUE(model.SetItemIndex(sComboBox_Effector_Type, 4));
    EXPECT_EQ(model.ItemIndex(sComboBox_Effector_Type), 4);
}

struct TSpreadCase {
    const char* Name;
    double X, Squeeze, Buckle, Manual;
};
std::ostream& operator<<(std::ostream& os, const TSpreadCase& c) { return os << c.Name; }
// Squeeze peaks in the middle at 0.15 and is 0 at both ends. Buckle equals the spread value
// itself, while manual spread is still 0 at the middle and reaches 0.7 when fully open.
const TSpreadCase SpreadCases[] = {
    {"Closed", 0.0, 0.0, 0.0, 0.0},
    {"Middle", 0.5, 0.15, 0.5, 0.0},
    {"Open", 1.0, 0.0, 1.0, 0.7},
};
class SpreadRule : public ::testing::TestWithParam<TSpreadCase> {};

TEST_P(SpreadRule, WritesSqueezeBuckleAndManualSpreadExactly)
{
    const TSpreadCase& c = GetParam();
    TSettingsModel model;
    ApplySpreadRule(model, c.X);
    // Exact: the model must not round 0.15 to the squeeze row's display decimals.
    EXPECT_DOUBLE_EQ(model.Value(sFrameSlider_Squeeze), c.Squeeze);
    EXPECT_DOUBLE_EQ(model.Value(sFrameSlider_Buckle_Factor), c.Buckle);
    EXPECT_DOUBLE_EQ(model.Value(sFrameSlider_Manual_Spread), c.Manual);
}
INSTANTIATE_TEST_SUITE_P(Positions, SpreadRule, ::testing::ValuesIn(SpreadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BrushRules, FeibaiOnADryBrushIsOneWhateverTheScratchiness)
{
    for (double e : {0.0, 0.3, 1.0}) EXPECT_DOUBLE_EQ(FeibaiFromScratchiness(e, 0), 1.0) << e;
}

TEST(BrushRules, FeibaiOnAWetBrushRunsFromPoint2ToPoint55)
{
    // From a wetness of 0.11 upwards the result depends on scratchiness alone: 0.2 at its low end
    // and 0.55 at its high end.
    for (double w : {0.11, 0.5, 1.0}) {
        EXPECT_DOUBLE_EQ(FeibaiFromScratchiness(0, w), 0.2) << w;
        EXPECT_DOUBLE_EQ(FeibaiFromScratchiness(1, w), 0.55) << w;
    }
    // Between the two thresholds only the low end has reached its wet value.
    EXPECT_DOUBLE_EQ(FeibaiFromScratchiness(0, 0.08), 0.2);
    // At wetness 0.08 the high end is still on its way down from the dry value 1 to 0.55, so it
    // lies above 0.55.
    EXPECT_GT(FeibaiFromScratchiness(1, 0.08), 0.55);
    TSettingsModel model;
    UpdateFeibai(model, 1, 0.5);
    EXPECT_DOUBLE_EQ(model.Value(sFrameSlider_Feibai), 0.55);
}

TEST(BrushRules, StreakinessAspectSpeedAndTipOnly)
{
    TSettingsModel model;
    ApplyStreakinessRule(model, 1);
    EXPECT_DOUBLE_EQ(model.Value(sFrameSlider_Feibai_SideStroke_Streak), 0.75);

    model.SetValue(sFrameSlider_BrushWidth, 0.3);
    // The expected length is ratio / 0.2 * width. With width 0.3 the items give 0.75, 1.125, 1.65
    // and 2.25, and the last is held at the limit of 2.
    const double ratios[] = {0.5, 0.75, 1.1, 1.5};
    for (int item = 0; item < 4; ++item) {
        ApplyAspectRule(model, item);
        EXPECT_NEAR(model.Value(sFrameSlider_BrushLength), std::min(2.0, ratios[item] / 0.2 * 0.3), 0.005) << item;
    }
    // An item outside the list gets 0.75, the ratio of item 1.
    EXPECT_DOUBLE_EQ(BrushAspectRatio(7), 0.75);

    ApplySpeedModulationRule(model, 0.8);
    EXPECT_DOUBLE_EQ(model.Value(sFrameSlider_Feibai_Speed), 0.8);

    ApplyTipOnlyRule(model, true);
    EXPECT_DOUBLE_EQ(model.Value(sFrameSlider_Press_Range), 0.25);
    // Switching off writes the fixed value 0.5; the range from before the switch is not
    // remembered.
    ApplyTipOnlyRule(model, false);
    EXPECT_DOUBLE_EQ(model.Value(sFrameSlider_Press_Range), 0.5);
}

TEST(BrushRuleBinding, RunsTheRulesForAnyWriterAndStopsWhenGone)
{
    TSettingsModel model;
    double wetness = 0.5;
    {
        // The binding asks for the wetness through this callback, which refers to the local
        // variable. That variable is declared outside the block so that it outlives the binding.
        TBrushRuleBinding binding(model, [&] { return wetness; });
        // The easy control is written straight into the model, and the rule runs without any call
        // to the binding.
        model.SetValue(sFrameImageSlider_Brush_Spread_Easy, 1);
        EXPECT_DOUBLE_EQ(model.Value(sFrameSlider_Manual_Spread), 0.7);
        model.SetValue(sFrameImageSlider_Brush_Stiffness, 0);
        EXPECT_DOUBLE_EQ(model.Value(sFrameSlider_Brush_Plasticity), 1);
        model.SetValue(sFrameImageSlider_Feibai_Easy, 1);
        EXPECT_DOUBLE_EQ(model.Value(sFrameSlider_Feibai), 0.55);
        wetness = 0;
        // The wetness is not a model setting here, so the binding has to be told that it changed.
        // It then works out Feibai again with the scratchiness still at 1: 0.55 becomes the dry
        // value 1.
        binding.MasterWetnessChanged();
        EXPECT_DOUBLE_EQ(model.Value(sFrameSlider_Feibai), 1);
        model.SetValue(sFrameSlider_WetnessMod_via_Speed, 0.9);
        EXPECT_DOUBLE_EQ(model.Value(sFrameSlider_Feibai_Speed), 0.9);
    }
    // With a live binding, closing the spread would set manual spread to 0. It stays at 0.7
    // because the binding is gone.
    model.SetValue(sFrameImageSlider_Brush_Spread_Easy, 0);
    EXPECT_DOUBLE_EQ(model.Value(sFrameSlider_Manual_Spread), 0.7);
}

} // namespace
} // namespace quillora
