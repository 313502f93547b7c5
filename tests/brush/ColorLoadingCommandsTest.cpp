// The loading as recorded commands: a recording starts with one 'l' per base stop and four 'a';
// replaying the 'l' frames re-applies the adjustments once, at the last stop; 'a' and 'd' set
// what the panel would set.
#include <gtest/gtest.h>

#include <cmath>

#include "brush/ColorLoadingCommands.h"
#include "params/SettingsModel.h"

namespace quillora {
namespace {

// Every stop gets the same colour and the positions run evenly from 0 to 1, so stop 3 sits at 3/8
// = 0.375.
std::vector<TGradientStop> NineStops(TColor32 c)
{
    std::vector<TGradientStop> stops;
    for (int i = 0; i < 9; ++i) stops.push_back({c, float(i) / 8.0f});
    return stops;
}

struct TLoading {
    TBrushLoading L;
    explicit TLoading(TColor32 c)
    {
        L.Base().SetGradient(NineStops(c));
        L.ResetAdjustment(true);
        L.SetInitialized(true);
    }
};

TEST(ColorLoadingCommands, RecordingIsOneLoadPerStopThenFourAdjustments)
{
    TLoading rig(0xFF204060u);
    rig.L.SetAdjustColorGrdient(-0.25f);
    rig.L.SetAdjustColorGrdientHue(0.5f);
    const auto loads = ColorLoadingCommands(rig.L);
    ASSERT_EQ(loads.size(), 9u);
    // The parameters are the stop index and the three colour bytes without the alpha: 0xFF204060
    // at stop 3 gives {3, 0x20, 0x40, 0x60}.
    EXPECT_EQ(loads[3], (TLoadingCommand{'l', {3, 0x20, 0x40, 0x60}}));
    const auto adjustments = AdjustmentCommands(rig.L);
    ASSERT_EQ(adjustments.size(), 4u);
    EXPECT_EQ(adjustments[0], (TLoadingCommand{'a', {0, -0.25f}}));
    EXPECT_EQ(adjustments[2], (TLoadingCommand{'a', {2, 0.5f}}));
    // An adjustment nobody touched is recorded too, as 0, so a replay also overwrites whatever
    // value the target held there.
    EXPECT_EQ(adjustments[3], (TLoadingCommand{'a', {3, 0}}));
}

TEST(ColorLoadingCommands, ReplayingNineStopsReappliesTheAdjustmentOnce)
{
    TLoading source(0xFFC02010u), target(0xFFFFFFFFu);
    // The 'l' frames carry base colours only. Without the same adjustment on the target, the two
    // working gradients could not match at the end.
    for (TBrushLoading* l : {&source.L, &target.L}) l->SetAdjustColorGrdient(-0.3f);
    // What one re-application gives: the source's base with the adjustment.
    source.L.UpdateAdjustment(false);
    // The version and the copied gradient together show whether a replayed frame rebuilt anything
    // before the last stop.
    const std::uint64_t before = target.L.RampVersion();
    const TColorGradient workingBefore = target.L.Working();
    const auto loads = ColorLoadingCommands(source.L);
    for (std::size_t i = 0; i + 1 < loads.size(); ++i) {
        const auto& p = loads[i].Params;
        ASSERT_TRUE(LoadColorLoadingNode(target.L, int(p[0]), int(p[1]), int(p[2]), int(p[3])));
    }
    EXPECT_EQ(target.L.RampVersion(), before) << "no re-application before the last stop";
    EXPECT_EQ(target.L.Working(), workingBefore);
    const auto& last = loads.back().Params;
    ASSERT_TRUE(LoadColorLoadingNode(target.L, int(last[0]), int(last[1]), int(last[2]), int(last[3])));
    EXPECT_EQ(target.L.Base(), source.L.Base());
    EXPECT_EQ(target.L.Working(), source.L.Working());
    EXPECT_EQ(target.L.AdjustmentLightness.Value(), -0.3f) << "the adjustment is re-applied, not reset";
    // Nine stops have the indices 0 to 8, so 9 is the first one that must be refused.
    EXPECT_FALSE(LoadColorLoadingNode(target.L, 9, 1, 2, 3)) << "a stop beyond the base";
    EXPECT_FALSE(LoadColorLoadingNode(target.L, -1, 1, 2, 3));
}

TEST(ColorLoadingCommands, AdjustAndDepositionCommandsSetTheirTargets)
{
    TLoading rig(0xFF808080u);
    EXPECT_TRUE(PerformAdjustComand(rig.L, 1, 0.4f));
    EXPECT_TRUE(PerformAdjustComand(rig.L, 3, -0.2f));
    EXPECT_FLOAT_EQ(rig.L.AdjustmentSaturation.Value(), 0.4f);
    EXPECT_FLOAT_EQ(rig.L.AdjustmentShift.Value(), -0.2f);
    // The valid indices are 0 to 3. A value that is not a number is refused even at a valid index.
    EXPECT_FALSE(PerformAdjustComand(rig.L, 4, 0.1f));
    EXPECT_FALSE(PerformAdjustComand(rig.L, 0, std::nanf("")));
    TSettingsModel model;
    EXPECT_TRUE(SetDepositionParam(model, 0, 0.7f));
    EXPECT_TRUE(SetDepositionParam(model, 1, 0.25f));
    // This comparison allows four double steps. Plain widening of 0.7f gives about 0.69999999,
    // which is too far off, so the model has to return the decimal value.
    EXPECT_DOUBLE_EQ(model.Value(TSettingId::sFrameImageSlider_Color_Blend), 0.7);
    EXPECT_DOUBLE_EQ(model.Value(TSettingId::sFrameImageSlider_Color_Deposit_On_Saturated_Paper), 0.25);
    EXPECT_FALSE(SetDepositionParam(model, 2, 1));
}

} // namespace
} // namespace quillora
