// Values the display handlers compute from the settings and the view cache, without GL.
#include "engine/display/PaintDisplay.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using enum TSettingId;

struct TStackCase {
    const char* Name;
    bool ThreeStack;
    int Active, Count, CacheLayers;
    int Expected[4];  // stack texture per layer 0..3, -1 none
};
std::ostream& operator<<(std::ostream& os, const TStackCase& c) { return os << c.Name; }

const TStackCase StackCases[] = {
    {"ThreeStackActive0", true, 0, 4, 4, {3, 3, 2, -1}},
    {"ThreeStackActive1", true, 1, 4, 4, {-1, 0, 3, -1}},
    {"ThreeStackActive2", true, 2, 4, 4, {3, -1, 3, -1}},
    {"TwoStackFourLayers", false, 0, 4, 4, {-1, 2, 3, -1}},  // a view cache keeps four stacks
    {"TwoStackFewerCacheLayers", false, 2, 4, 2, {-1, 2, -1, -1}},
};

class LayerRenderStack : public ::testing::TestWithParam<TStackCase> {};

TEST_P(LayerRenderStack, PicksTheStackBelowEachLayer)
{
    const TStackCase& c = GetParam();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(LayerRenderStackIndex(c.ThreeStack, i, c.Active, c.Count, c.CacheLayers), c.Expected[i]) << "layer " << i;
    EXPECT_EQ(LayerRenderStackIndex(c.ThreeStack, c.Count, c.Active, c.Count, c.CacheLayers), -1) << "beyond the list";
}
INSTANTIATE_TEST_SUITE_P(Layouts, LayerRenderStack, ::testing::ValuesIn(StackCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DisplayValues, WetDarkeningFollowsTheSliderAndItsSwitch)
{
    TSettingsModel m;
    m.SetValue(sFrameSlider_wetDarkening, 0.8);
    EXPECT_FLOAT_EQ(WetDarkeningVector(m, false).x, 0.05f);
    EXPECT_NEAR(WetDarkeningVector(m, false).y, 0.00020001f, 1e-8f);
    m.SetValue(sFrameSlider_wetDarkening, 0.3);
    EXPECT_FLOAT_EQ(WetDarkeningVector(m, false).x, 0.03f);
    EXPECT_FLOAT_EQ(WetDarkeningVector(m, false).y, 0.0005f);
    EXPECT_EQ(WetDarkeningVector(m, true).x, 0.0f) << "disabled wet darkening shows wet paper as dry";
}

TEST(DisplayValues, CheckerShiftOnlyWhileTicked)
{
    TSettingsModel m;
    m.SetChecked(sCheckBox_CheckerBoard_Shifting, false);
    EXPECT_EQ(CheckerShift(m, 5000), 0.0f);
    m.SetChecked(sCheckBox_CheckerBoard_Shifting, true);
    EXPECT_EQ(CheckerShift(m, 1024), 1.0f);
}

TEST(DisplayValues, DryingFlashNeedsHintDryerAndWetDarkening)
{
    TSettingsModel m;
    m.SetChecked(sCheckBox_Hint_Drying, true);
    const float flash = m.ValueF(sFrameSlider_Flash);
    EXPECT_EQ(DryingFlash(m, true, false), flash);
    EXPECT_EQ(DryingFlash(m, false, false), 0.0f);
    EXPECT_EQ(DryingFlash(m, true, true), 0.0f);
    m.SetChecked(sCheckBox_Hint_Drying, false);
    EXPECT_EQ(DryingFlash(m, true, false), 0.0f);
}

TEST(DisplayValues, BrushToolModeAndStripeTone)
{
    EXPECT_EQ(BrushToolMode(true, 1, false), 4.0f) << "pusher wins over the eraser";
    EXPECT_EQ(BrushToolMode(false, 0, true), 3.0f);
    EXPECT_EQ(BrushToolMode(false, 0, false), 0.0f);
    EXPECT_EQ(BrushToolMode(false, 2, true), 2.0f);
    EXPECT_EQ(StripeTone(true), glm::vec2(0.3f, 0.8f));
    EXPECT_EQ(glm::vec2(1.0f) - StripeTone(false), glm::vec2(0.0f, 1.0f - 0.8f));
}

TEST(DisplayValues, VisualScaleAndDryEdge)
{
    TSettingsModel m;
    EXPECT_EQ(VisualScale(m, 2.0f), glm::vec3(1.0f, 0.0f, 0.5f));
    m.SetChecked(sCheckBox_useBiasScale, true);
    EXPECT_EQ(VisualScale(m, 1.0f).x, m.ValueF(sSpinEdit_vis_scale));
    const glm::vec3 e = DryEdgeVector(m, 0.6f);
    EXPECT_EQ(e.y, 1.0f);
    EXPECT_EQ(e.z, 1.0f);
}

} // namespace
} // namespace quillora
