#include "platform/SystemFeatures.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(SystemFeatures, CompSwitchTurnsTheNewerInterfacesOff)
{
    InitSystemFeatures({"a.qaw"});
    EXPECT_TRUE(Win8APIAvailable());
    InitSystemFeatures({"-comp"});
    EXPECT_FALSE(Win8APIAvailable());
    InitSystemFeatures({"/comp"});
    EXPECT_FALSE(Win8APIAvailable());
    InitSystemFeatures({"comp"});  // a bare word is a document name
    EXPECT_TRUE(Win8APIAvailable());
}

struct PreferenceCase {
    int Orientation;
    bool Flip;
    std::uint32_t Bits;
};

class OrientationPreference : public ::testing::TestWithParam<PreferenceCase> {};

TEST_P(OrientationPreference, Bits)
{
    SetOrientationPreference(GetParam().Orientation, GetParam().Flip);
    EXPECT_EQ(GetAutoRotationPreferences(), GetParam().Bits);
}

INSTANTIATE_TEST_SUITE_P(Orientations, OrientationPreference,
    ::testing::Values(PreferenceCase{0, false, 1}, PreferenceCase{0, true, 5}, PreferenceCase{1, false, 2},
                      PreferenceCase{1, true, 10}, PreferenceCase{2, false, 4}, PreferenceCase{2, true, 5},
                      PreferenceCase{3, false, 8}, PreferenceCase{3, true, 10}, PreferenceCase{7, false, 0},
                      PreferenceCase{-1, true, 0}));

TEST(DisplayOrientation, NativePortraitTabletHeldInLandscape)
{
    EXPECT_TRUE(IsNativePortrait(1, 1920, 1080));
    EXPECT_EQ(OrientationLandscapeBased(1, 1920, 1080), 2);
    EXPECT_FALSE(IsNativePortrait(0, 1920, 1080));
    EXPECT_EQ(OrientationLandscapeBased(0, 1920, 1080), 0);
    EXPECT_TRUE(IsNativePortrait(0, 1080, 1920));
    EXPECT_EQ(OrientationLandscapeBased(3, 1920, 1080), 0);
}

} // namespace
} // namespace quillora
