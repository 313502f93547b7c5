// Values the simulation derives from the settings window's controls.
#include "params/SimulationSettings.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using enum TSettingId;

struct TBlurCase { const char* Name; int Item; TBlurKernelSettings Before, Expected; };
std::ostream& operator<<(std::ostream& os, const TBlurCase& c) { return os << c.Name; }
const TBlurCase BlurCases[] = {
    {"OffKeepsLevelAndFrames", 0, {2, 5, 15}, {0, 5, 15}},
    {"OnUpKeepsLevelAndFrames", 1, {2, 4, 11}, {1, 4, 11}},
    {"ThreeFrames", 2, {}, {2, 1, 3}},
    {"FiveFrames", 3, {}, {2, 2, 5}},
    {"SevenFrames", 4, {}, {2, 3, 7}},
    {"ElevenFrames", 5, {}, {2, 4, 11}},
    {"FifteenFrames", 6, {}, {2, 5, 15}},
    {"TwentyFiveFrames", 7, {}, {2, 6, 25}},
};
class BlurModeDecoding : public ::testing::TestWithParam<TBlurCase> {};
TEST_P(BlurModeDecoding, ItemGivesModeLevelAndFrames)
{
    const TBlurCase& c = GetParam();
    EXPECT_EQ(DecodeBlurMode(c.Item, c.Before), c.Expected);
}
INSTANTIATE_TEST_SUITE_P(Items, BlurModeDecoding, ::testing::ValuesIn(BlurCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BlurMode, DefaultIsSevenFrames)
{
    const TSettingsModel m;
    EXPECT_EQ(BlurKernelSettings(m), (TBlurKernelSettings{2, 3, 7}));
}

struct TBlurSpeedCase { const char* Name; int Item, Delta; TBlurKernelSettings Expected; int ItemAfter; };
std::ostream& operator<<(std::ostream& os, const TBlurSpeedCase& c) { return os << c.Name; }
const TBlurSpeedCase BlurSpeedCases[] = {
    {"PlusFiveFromLevelThreeStopsAtSix", 4, +5, {2, 6, 25}, 7},
    {"MinusOne", 4, -1, {2, 2, 5}, 3},
    {"BelowOneStopsAtOne", 3, -9, {2, 1, 3}, 2},
    {"OffIgnoresSpeed", 0, +1, {0, 1, 3}, 0},
    {"OnUpIgnoresSpeed", 1, +1, {1, 1, 3}, 1},
};
class BlurSpeed : public ::testing::TestWithParam<TBlurSpeedCase> {};
TEST_P(BlurSpeed, ChangesLevelOnlyInFrameMode)
{
    const TBlurSpeedCase& c = GetParam();
    TSettingsModel m;
    m.SetItemIndex(sComboBox_Blur_Mode, c.Item);
    EXPECT_EQ(AdjustBlurSpeed(m, c.Delta), c.Expected);
    EXPECT_EQ(m.ItemIndex(sComboBox_Blur_Mode), c.ItemAfter);
}
INSTANTIATE_TEST_SUITE_P(Deltas, BlurSpeed, ::testing::ValuesIn(BlurSpeedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SettlerAndBrushCopies, ScaledFromTheirControls)
{
    TSettingsModel m;
    EXPECT_FLOAT_EQ(FloodFillSrcThres(m), 0.01f);  // default 0.5
    m.SetValue(sFrBarSpinEdit_FllodFillSrcThres, 1.0);
    EXPECT_FLOAT_EQ(FloodFillSrcThres(m), 0.02f);
    EXPECT_FLOAT_EQ(MotionThreshold(m), 0.01f);  // default 0.1
    EXPECT_FLOAT_EQ(LiftDegree(m), 0.5f);        // default 10 of 20
}

struct TEvaporationCase { const char* Name; float Surface, FPS; TDryingState State; float Expected; };
std::ostream& operator<<(std::ostream& os, const TEvaporationCase& c) { return os << c.Name; }
const TEvaporationCase EvaporationCases[] = {
    {"AtTwoHundredFPS", 0.004f, 200.0f, TDryingState::dsNone, 0.004f},
    {"HalfTheFrameRateDoublesIt", 0.004f, 100.0f, TDryingState::dsNone, 0.008f},
    {"SixtyFPS", 0.003f, 60.0f, TDryingState::dsNone, 0.01f},
    {"UnmeasuredFPSUnscaled", 0.004f, 0.0f, TDryingState::dsNone, 0.004f},
    {"DryGraduallyFixedRate", 0.004f, 50.0f, TDryingState::dsDryGradually, 0.004f},
    {"DryCompletely", 0.004f, 50.0f, TDryingState::dsDryCompletely, 0.05f},
    {"WetWholePaper", 0.004f, 50.0f, TDryingState::dsWetWholePaper, -0.05f},
};
class Evaporation : public ::testing::TestWithParam<TEvaporationCase> {};
TEST_P(Evaporation, ScaledByTwoHundredOverFPS)
{
    const TEvaporationCase& c = GetParam();
    EXPECT_FLOAT_EQ(EvaporationValue(c.Surface, c.FPS, c.State), c.Expected);
}
INSTANTIATE_TEST_SUITE_P(States, Evaporation, ::testing::ValuesIn(EvaporationCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Stripes, ScaleAndMultiplier)
{
    EXPECT_FLOAT_EQ(StripeScale(1536.0f), 0.05f);
    EXPECT_FLOAT_EQ(StripeScale(1536.0f) * 0.15f, 0.0075f);
    EXPECT_FLOAT_EQ(StripeScale(0.0f), 0.1f);
    EXPECT_FLOAT_EQ(StripeMulForFeibai(1, 0.9f), 0.45f);
    EXPECT_FLOAT_EQ(StripeMulForFeibai(2, 0.66f), 0.5f);
    EXPECT_FLOAT_EQ(StripeMulForFeibai(3, 0.0f), 0.8f);
    EXPECT_FLOAT_EQ(StripeMulForFeibai(3, 2.0f), 0.5f);
}

TEST(Stripes, WidthsFollowThePaintMapHeight)
{
    TSettingsModel m;
    EXPECT_FLOAT_EQ(StripeWidths(m, 1536.0f).z, 0.0075f);
    EXPECT_FLOAT_EQ(StripeWidths(m, 768.0f).x, 0.004f);
    UpdateStripeSize(m, 0.5f);
    EXPECT_DOUBLE_EQ(m.Value(sFrameSlider_Stripe_Max_Width), 0.6);
    UpdateStripeParam(m, 2, 0.66f);
    EXPECT_DOUBLE_EQ(m.Value(sFrameSlider_Stripe_Mul), 0.5);
}

TEST(JumpCheck, OffAtTheSlidersMaximum)
{
    TSettingsModel m;
    EXPECT_TRUE(JumpCheckEnabled(m));
    m.SetValue(sFrameSlider_Jump_Threshold, 99.6);  // shows as 100: off
    EXPECT_FALSE(JumpCheckEnabled(m));
    m.SetValue(sFrameSlider_Jump_Threshold, 99.4);
    EXPECT_TRUE(JumpCheckEnabled(m));
}

TEST(FlowPattern, FramesOfItems)
{
    TSettingsModel m;
    const int expected[] = {3, 5, 10, 15, 20};
    for (int item = 0; item < 5; ++item) {
        m.SetItemIndex(sComboBox_GenFlowPattern, item);
        EXPECT_EQ(FlowPatternFrames(m), expected[item]) << item;
    }
}

TEST(SettingsWindowRules, TransitMovesGraininessAndSoftness)
{
    TSettingsModel m;
    TSettingsWindowRules rules(m);
    m.SetValue(sFrameSlider_Imprint_Transit, 1.0);
    EXPECT_DOUBLE_EQ(m.Value(sFormSettings_FrameSlider_Graininess), 0.5);
    EXPECT_DOUBLE_EQ(m.Value(sFormSettings_FrameSlider_Softness), 0.5);
    EXPECT_DOUBLE_EQ(m.Value(sFrPaperMat_FrameSlider_Graininess), 0.7) << "the paper panel's own control is another setting";
}

// The phone serves one target: the list just set keeps it, the other lets it go; other
// choices leave the other list alone.
TEST(SettingsWindowRules, ThePhoneTiltsOneTargetAtATime)
{
    struct TCase {
        int BrushBefore, SurfaceBefore;
        bool SetBrush;  // else the surface list is set
        int Set;
        int BrushAfter, SurfaceAfter;
    };
    const TCase cases[] = {
        {0, 3, true, 1, 1, 0},   // brush takes the phone from the surface
        {1, 0, false, 3, 0, 3},  // surface takes it from the brush
        {0, 3, true, 2, 2, 3},   // mouse tilt for the brush: the surface keeps the phone
        {1, 0, false, 1, 1, 1},  // another surface source: the brush keeps it
        {3, 5, true, 1, 1, 5},
    };
    for (const TCase& c : cases) {
        TSettingsModel m;
        m.SetItemIndex(sComboBoxEx_BrushTiltControl, c.BrushBefore);
        m.SetItemIndex(sComboBoxEx_SurfaceTiltMode, c.SurfaceBefore);
        TSettingsWindowRules rules(m);
        m.SetItemIndex(c.SetBrush ? sComboBoxEx_BrushTiltControl : sComboBoxEx_SurfaceTiltMode, c.Set);
        EXPECT_EQ(m.ItemIndex(sComboBoxEx_BrushTiltControl), c.BrushAfter) << c.BrushBefore << c.SurfaceBefore << c.Set;
        EXPECT_EQ(m.ItemIndex(sComboBoxEx_SurfaceTiltMode), c.SurfaceAfter) << c.BrushBefore << c.SurfaceBefore << c.Set;
    }
}

TEST(SettingsWindowRules, OilPaintStopsTheWaterPasses)
{
    TSettingsModel m;
    SetOilPaintMode(m, true);
    EXPECT_EQ(m.ItemIndex(sComboBox_CachedRendering), 2);
    EXPECT_FALSE(m.Checked(sCheckBox_WaterFlow_LBM_Enabled));
    EXPECT_FALSE(m.Checked(sCheckBox_Mask_Evolution_Enabled));
    EXPECT_FALSE(m.Checked(sCheckBox_Color_Advection_Enabled));
    SetOilPaintMode(m, false);
    EXPECT_EQ(m.ItemIndex(sComboBox_CachedRendering), 0);
    EXPECT_TRUE(m.Checked(sCheckBox_Mask_Evolution_Enabled));
}

TEST(UndoLevels, ListItems)
{
    TSettingsModel m;
    EXPECT_EQ(UndoLevelSetting(m), (TUndoLevelSetting{true, 0}));
    m.SetItemIndex(sComboBox_UndoLevel, 1);
    EXPECT_EQ(UndoLevelSetting(m), (TUndoLevelSetting{false, 0}));
    m.SetItemIndex(sComboBox_UndoLevel, 12);
    EXPECT_EQ(UndoLevelSetting(m), (TUndoLevelSetting{false, 50}));
}

TEST(GrayMode, FollowsBlackAndWhiteSwitch)
{
    TSettingsModel m;
    m.SetItemIndex(sComboBox_GrayScaleMode, 2);  // Luminosity
    EXPECT_EQ(GetGrayMode(m), 0);
    m.SetChecked(sscGPSwitch_BlackAndWhite, true);
    EXPECT_EQ(GetGrayMode(m), 3);
    m.SetItemIndex(sComboBox_GrayScaleMode, 0);
    EXPECT_EQ(GetGrayMode(m), 1);
}

struct TWetDarkCase { const char* Name; float Slider; glm::vec2 Expected; };
std::ostream& operator<<(std::ostream& os, const TWetDarkCase& c) { return os << c.Name; }
const TWetDarkCase WetDarkCases[] = {
    {"PointEight", 0.8f, {0.05f, 0.00020001f}},
    {"PointThree", 0.3f, {0.03f, 0.0005f}},
    {"Half", 0.5f, {0.05f, 0.0005f}},
    {"Full", 1.0f, {0.05f, 0.00000001f}},
    {"Zero", 0.0f, {0.0f, 0.0005f}},
};
class WetDarkeningVector : public ::testing::TestWithParam<TWetDarkCase> {};
TEST_P(WetDarkeningVector, Values)
{
    const TWetDarkCase& c = GetParam();
    const glm::vec2 v = WetDarkening(c.Slider);
    EXPECT_FLOAT_EQ(v.x, c.Expected.x);
    // The expected thresholds are written to five significant digits (0.8 gives 0.000200006).
    EXPECT_NEAR(v.y, c.Expected.y, 1e-8);
}
INSTANTIATE_TEST_SUITE_P(Sliders, WetDarkeningVector, ::testing::ValuesIn(WetDarkCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(WetDarkeningVector, DisabledReadsZero)
{
    TSettingsModel m;
    m.SetValue(sFrameSlider_wetDarkening, 0.8);
    EXPECT_FLOAT_EQ(WetDarkening(m, true).x, 0.0f);
    EXPECT_FLOAT_EQ(WetDarkening(m, false).x, 0.05f);
}

TEST(DampExchange, HoldsDefaultsBeforeAnyChange)
{
    const TSettingsModel m;
    const glm::vec2 v = DampExchangeVector(m);
    EXPECT_FLOAT_EQ(v.x, 0.1f);
    EXPECT_FLOAT_EQ(v.y, 0.5f * 0.099f + 0.001f);
}

struct TWetnessCase { const char* Name; TNewStrokeInputs In; float Feibai; bool Override; float Expected; };
std::ostream& operator<<(std::ostream& os, const TWetnessCase& c) { return os << c.Name; }
const TWetnessCase WetnessCases[] = {
    {"Eraser", {0.3f, true, false, false}, 0.0f, false, 10.4f},
    {"PigmentAdjuster", {0.3f, true, true, false}, 0.0f, false, 5.4f},
    {"DryBrushFull", {0.0f, false, false, false}, 0.0f, false, -0.1f},
    {"DryBrushLite", {0.0f, false, false, true}, 0.0f, false, -0.0001f},
    {"Modulated", {0.5f, false, false, false}, 0.5f, false, 0.4f * 0.5f},
    {"InsideGapSnapsUp", {0.25f, false, false, false}, 0.0f, false, 0.074f},
    {"BelowGapKept", {0.1f, false, false, false}, 0.0f, false, 0.02f},
    {"OverrideWins", {0.5f, false, false, false}, 0.5f, true, 0.0f},
};
class NewStrokeWetnessCases : public ::testing::TestWithParam<TWetnessCase> {};
TEST_P(NewStrokeWetnessCases, Value)
{
    const TWetnessCase& c = GetParam();
    TSettingsModel m;
    m.SetValue(sFrameSlider_Feibai, c.Feibai);
    m.SetChecked(sCheckBox_ws_override, c.Override);
    EXPECT_FLOAT_EQ(NewStrokeWetness(m, c.In), c.Expected);
}
INSTANTIATE_TEST_SUITE_P(Brush, NewStrokeWetnessCases, ::testing::ValuesIn(WetnessCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
