// Paint loading: dab weights along the bristles, gradient adjustments, alpha rules, wetness levels
// and stored gradients.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brush/BrushLoading.h"
#include "foundation/IniFile.h"
#include "foundation/QuilloraError.h"
#include "CommaLocale.h"

namespace quillora {
namespace {

// About 0.004. Stops are stored with 8 bits per channel, so a computed colour can come back up to
// one step off; the small addition absorbs float error.
constexpr float Tol8 = 1.0f / 255.0f + 1e-4f;   // one step of an 8-bit stop colour

// Compares all four channels, alpha included, and names the failing one in the message.
void ExpectColorNear(const TVector4f& a, const TVector4f& b, float tol, const std::string& what)
{
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k], b[k], tol) << what << " channel " << k;
}

// Spreads the colours from position 0 to 1: three colours lie at 0, 0.5 and 1. At least two are
// needed, since the divisor is the number of colours less one.
std::vector<TGradientStop> EvenStops(const std::vector<TColor32>& colors)
{
    std::vector<TGradientStop> s;
    for (std::size_t i = 0; i < colors.size(); ++i) s.push_back({colors[i], float(i) / float(colors.size() - 1)});
    return s;
}

// A loading whose colours pass the alpha rule unchanged.
struct TLoadingRig {
    TBrushLoading L;
    explicit TLoadingRig(const std::vector<TColor32>& colors)
    {
        // The default mode is auto alpha, which would derive a new alpha for every stop and spoil
        // exact comparisons.
        L.SetSourceAlphaMode(TSourceAlphaMode::aaUserAlpha);
        L.Base().SetGradient(EvenStops(colors));
        // The base has been set directly, so the adjustments are reset and applied here. Once the
        // rig is built, the working gradient and the ramp follow the base without further calls.
        L.ResetAdjustment(true);
        L.SetInitialized(true);
    }
};

// ---- dab weights ----

struct TDabCase {
    const char* Name;
    float Pressure;
    double DeltaTime;
    // The weight is the strength times the dwell, at most 1, scaled by a smooth fall along the
    // ramp. For pressure 0.9, stop 0.5 lies 0.0775 of the way from 0.458 to 1, where the smooth
    // step leaves 0.983; times 15 x 0.02 = 0.3 that is 0.29487. Stop 0.75 keeps 0.442 and gets
    // 0.1326.
    std::vector<float> Weights;   // expected weight of stops 0..3 (stop 4, the root, never loads)
};
std::ostream& operator<<(std::ostream& os, const TDabCase& c) { return os << c.Name; }

// Stops at 0, 0.25, 0.5, 0.75, 1; load strength 15.
const TDabCase DabCases[] = {
    // p^3 = 0.125: the ramp ends at 0.25, so only the tip takes paint, with weight 15 x dt.
    {"Pressure05", 0.5f, 0.02, {0.3f, 0, 0, 0}},
    {"Pressure05LongDwell", 0.5f, 1.0, {1, 0, 0, 0}},
    // p^3 = 0.729: the ramp runs from 0.458 to 1.
    {"Pressure09", 0.9f, 0.02, {0.3f, 0.3f, 0.29487f, 0.13260f}},
    {"Pressure2LoadsAllButRoot", 2.0f, 0.0, {1, 1, 1, 1}},
    {"Pressure0LoadsNothing", 0.0f, 1.0, {0, 0, 0, 0}},
};

class BrushLoadingDab : public ::testing::TestWithParam<TDabCase> {};

TEST_P(BrushLoadingDab, LoadsTipEndByPressureAndDwellNeverTheRoot)
{
    const TDabCase& c = GetParam();
    TLoadingRig rig({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    rig.L.UserLoadDabLoading({0, 0, 0, 1}, c.Pressure, c.DeltaTime, TArtworkAlphaMode::laAlphaFromRGB, false, false, 15);
    // Black paint over white stops leaves each channel at 1 less the weight, so reading red alone
    // is enough to recover the weight.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(Color32ToVector4f(rig.L.Base().GetColor(i)).r, 1 - c.Weights[std::size_t(i)], Tol8) << "stop " << i;
    // Compared exactly, without the tolerance, because the root must not change by even one colour
    // step.
    EXPECT_EQ(rig.L.Base().GetColor(4), 0xFFFFFFFFu) << "the root stop is never loaded";
}
INSTANTIATE_TEST_SUITE_P(Table, BrushLoadingDab, ::testing::ValuesIn(DabCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BrushLoading, SingleColourOnTwoStopsChangesOnlyTheTip)
{
    TLoadingRig rig({0xFF000000, 0xFF0000FF});
    rig.L.ArtworkAlphaMode = TArtworkAlphaMode::laAlphaFromRGB;
    rig.L.UserSetSingleColor(TVector4f{1, 0, 0, 1});
    // Colours are packed with alpha in the top byte, then red, green and blue, so opaque red is
    // 0xFFFF0000.
    EXPECT_EQ(rig.L.Base().GetColor(0), 0xFFFF0000u);
    EXPECT_EQ(rig.L.Base().GetColor(1), 0xFF0000FFu);
    EXPECT_EQ(rig.L.Working().GetColor(0), 0xFFFF0000u) << "the working gradient follows";
}

// The same light dab is given twice, before and after the timer has run, so the delay alone
// explains the different results.
TEST(BrushLoading, DelayedLoadingIgnoresLightDabsUntilTheTimerRuns)
{
    TLoadingRig rig({0xFFFFFFFF, 0xFFFFFFFF});
    rig.L.SetNeedDelay(true);
    EXPECT_TRUE(rig.L.DelayTimerEnabled());
    rig.L.UserLoadDabLoading({0, 0, 0, 1}, 0.3f, 1, TArtworkAlphaMode::laAlphaFromRGB, false, false, 15);
    EXPECT_EQ(rig.L.Base().GetColor(0), 0xFFFFFFFFu);
    // Called directly in place of waiting for the timer to fire.
    rig.L.OnDelayTimer();
    EXPECT_FALSE(rig.L.DelayTimerEnabled());
    rig.L.UserLoadDabLoading({0, 0, 0, 1}, 0.3f, 1, TArtworkAlphaMode::laAlphaFromRGB, false, false, 15);
    // Pressure 0.3 cubed is 0.027, which reaches hardly past the tip, but a dwell of 1 at strength
    // 15 caps the weight at 1 and the tip turns fully black.
    EXPECT_EQ(rig.L.Base().GetColor(0), 0xFF000000u);
}

TEST(BrushLoading, HalfWayLoadsTowardTheTargetsOnlyWhileAStrokeIsDown)
{
    TLoadingRig rig({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    rig.L.UserLoadDabLoading({0, 0, 0, 1}, 2, 1, TArtworkAlphaMode::laAlphaFromRGB, false, true, 15);
    EXPECT_EQ(rig.L.Base().GetColor(0), 0xFFFFFFFFu) << "no stroke, no half-way targets";
    // Fixes the target for the stroke: half way from the white stop to black paint, which is 0.5
    // grey.
    rig.L.OnStrokeDown({0, 0, 0, 1}, 0.5f);
    // The dab is red on purpose. Since the stop still turns grey, half-way loading goes to the
    // targets set at stroke down and not to the colour of the dab.
    rig.L.UserLoadDabLoading({1, 0, 0, 1}, 2, 1, TArtworkAlphaMode::laAlphaFromRGB, false, true, 15);
    ExpectColorNear(Color32ToVector4f(rig.L.Base().GetColor(0)), {0.5f, 0.5f, 0.5f, 1}, Tol8, "half-way grey");
}

TEST(BrushLoading, PremultipliedPaintIsUnpremultipliedAndLaidOverWhiteInAutoAlpha)
{
    // TLoadingRig is not used here because it switches to user alpha, and the test depends on the
    // auto alpha default.
    TBrushLoading L;   // auto alpha by default
    L.Base().SetGradient(EvenStops({0xFFFFFFFF, 0xFFFFFFFF}));
    L.UserLoadDabLoading({0.1f, 0.1f, 0.1f, 0.5f}, 2, 1, TArtworkAlphaMode::laPreMultipliedRGBA, true, false, 15);
    // (0.2, 0.2, 0.2) at alpha 0.5 over white is 0.6 grey.
    ExpectColorNear(L.LastDabColor(), {0.6f, 0.6f, 0.6f, 1}, 1e-5f, "last dab");
}

// ---- adjustments ----

constexpr TColor32 R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF;

struct TShiftCase {
    const char* Name;
    // A fraction of the whole gradient. With four stops, 0.25 corresponds to one place.
    float Shift;
    bool Flipped;
    TLoadingColorMode Mode;
    std::vector<TColor32> Expected;
};
std::ostream& operator<<(std::ostream& os, const TShiftCase& c) { return os << c.Name; }

// A shift of s makes working stop i take base stop i + 4s, wrapping around: with 0.5, stop 0 takes
// stop 2, which is B. A negative shift goes the other way, so -0.25 brings the last stop, W, to
// the front. The flip reverses the order, and the mono mode repeats stop 0 as it is after the
// shift.
const TShiftCase ShiftCases[] = {
    {"NoShift", 0, false, TLoadingColorMode::mcGradient, {R, G, B, W}},
    {"HalfRotatesByTwo", 0.5f, false, TLoadingColorMode::mcGradient, {B, W, R, G}},
    {"QuarterBackRotatesByOne", -0.25f, false, TLoadingColorMode::mcGradient, {W, R, G, B}},
    {"Flipped", 0, true, TLoadingColorMode::mcGradient, {W, B, G, R}},
    {"HalfAndFlipped", 0.5f, true, TLoadingColorMode::mcGradient, {G, R, W, B}},
    {"MonoTakesStop0", 0, false, TLoadingColorMode::cmMonoFromGradient, {R, R, R, R}},
    {"MonoTakesShiftedStop0", 0.5f, false, TLoadingColorMode::cmMonoFromGradient, {B, B, B, B}},
};

class BrushLoadingShift : public ::testing::TestWithParam<TShiftCase> {};

TEST_P(BrushLoadingShift, WorkingStopsFollowShiftFlipAndMode)
{
    const TShiftCase& c = GetParam();
    TLoadingRig rig({R, G, B, W});
    rig.L.SetColorMode(c.Mode);
    if (c.Flipped) rig.L.SetFlipped(true);
    rig.L.SetAdjustColorGrdientShift(c.Shift);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.L.Working().GetColor(i), c.Expected[std::size_t(i)]) << "stop " << i;
    // Each update starts again from the base gradient, so shifts and flips do not pile up. That
    // works only while the base stays as it was loaded.
    EXPECT_EQ(rig.L.Base().GetColor(0), R) << "adjustments never touch the base gradient";
}
INSTANTIATE_TEST_SUITE_P(Table, BrushLoadingShift, ::testing::ValuesIn(ShiftCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TAlphaCase {
    const char* Name;
    TSourceAlphaMode Mode;
    // Expected for both stops, because the no-colour state discards whatever colour they had.
    TVector4f Expected;
};
std::ostream& operator<<(std::ostream& os, const TAlphaCase& c) { return os << c.Name; }

// Lightness -1 is the no-colour state: every stop becomes opaque white before the alpha rule,
// which then decides what the brush lays.
const TAlphaCase NoColorCases[] = {
    {"UserAlphaKeepsOpaqueWhite", TSourceAlphaMode::aaUserAlpha, {1, 1, 1, 1}},
    {"AutoAlphaLaysNoInk", TSourceAlphaMode::aaAutoAlpha, {1, 1, 1, 0}},
    {"RGBOnlyIsOpaque", TSourceAlphaMode::aaRGBOnly, {1, 1, 1, 1}},
};

class BrushLoadingNoColor : public ::testing::TestWithParam<TAlphaCase> {};

TEST_P(BrushLoadingNoColor, LightnessMinusOneGivesWhite)
{
    const TAlphaCase& c = GetParam();
    TBrushLoading L;
    L.SetInitialized(true);
    L.SetSourceAlphaMode(c.Mode);
    // The two stops differ in colour and in alpha, so a trace of either surviving in the result
    // would be noticed.
    L.Base().SetGradient(EvenStops({0x80204060, 0xFF000000}));
    L.SetTempNoColor(true);
    for (int i = 0; i < 2; ++i) ExpectColorNear(Color32ToVector4f(L.Working().GetColor(i)), c.Expected, Tol8, c.Name);
    // The switch has to restore the lightness it replaced, here the initial 0, and not leave -1
    // behind.
    L.SetTempNoColor(false);
    EXPECT_FLOAT_EQ(L.AdjustmentLightness.Adjustment, 0) << "the remembered lightness comes back";
}
INSTANTIATE_TEST_SUITE_P(Table, BrushLoadingNoColor, ::testing::ValuesIn(NoColorCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TKeepAlphaCase {
    const char* Name;
    // Each row moves one adjustment only, so a failure names the one that disturbed the alpha.
    float Sat, Val, Hue;
};
std::ostream& operator<<(std::ostream& os, const TKeepAlphaCase& c) { return os << c.Name; }
const TKeepAlphaCase KeepAlphaCases[] = {
    {"Hue", 0, 0, 0.3f},
    {"SaturationUp", 0.5f, 0, 0},
    {"SaturationDown", -0.5f, 0, 0},
    {"Lightness", 0, 0.4f, 0},
};

class BrushLoadingKeepsAlpha : public ::testing::TestWithParam<TKeepAlphaCase> {};

TEST_P(BrushLoadingKeepsAlpha, ColourAdjustmentsKeepTheUsersAlpha)
{
    const TKeepAlphaCase& c = GetParam();
    TLoadingRig rig({0x80C04020, 0x40208040});
    rig.L.SetAdjustments(c.Sat, c.Val, c.Hue, 0, 1);
    // The shift by 24 bits leaves the alpha byte alone. The two stops have different alphas, so a
    // constant written into both would fail.
    EXPECT_EQ(rig.L.Working().GetColor(0) >> 24, 0x80u);
    EXPECT_EQ(rig.L.Working().GetColor(1) >> 24, 0x40u);
}
INSTANTIATE_TEST_SUITE_P(Table, BrushLoadingKeepsAlpha, ::testing::ValuesIn(KeepAlphaCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BrushLoading, HueHalfTurnAndSaturationMoveTheColour)
{
    TLoadingRig rig({R, W});
    rig.L.SetAdjustments(0, 0, 1, 0, 1);   // a hue of 1 turns by half the circle: red to cyan
    EXPECT_EQ(rig.L.Working().GetColor(0), 0xFF00FFFFu);
    // The values replace the earlier ones and are not added to them, so the hue is back at 0. Red
    // has lightness (1 + 0) / 2 = 0.5, which is 127.5 of 255 and rounds to 0x80.
    rig.L.SetAdjustments(-1, 0, 0, 0, 1);  // no saturation: grey of the same lightness
    EXPECT_EQ(rig.L.Working().GetColor(0) & 0xFFFFFF, 0x808080u) << std::hex << rig.L.Working().GetColor(0);
}

TEST(BrushLoading, AdjustmentsAreClampedAndRoundedToTwoDecimals)
{
    TLoadingRig rig({R, W});
    // The arguments are saturation, lightness and hue, in that order. The first two lie outside
    // the range of -1 to 1 and are cut to its ends; the hue is inside and only loses decimals.
    rig.L.SetAdjustments(3, -7, 0.12345f, 0, 1);
    EXPECT_FLOAT_EQ(rig.L.AdjustmentSaturation.Adjustment, 1);
    EXPECT_FLOAT_EQ(rig.L.AdjustmentLightness.Adjustment, -1);
    EXPECT_FLOAT_EQ(rig.L.AdjustmentHue.Value(), 0.12f);
    EXPECT_EQ(rig.L.GetAdjustmentSatHueString(), "S + 1.00   H + 0.12");
    // Lightness comes first in the combined text although it is the second argument of
    // SetAdjustments. The sign stands apart from the number, and the padding spaces belong to the
    // expected string.
    EXPECT_EQ(rig.L.ConsolidatedAdjustmentAsString(), "   L - 1.00   S + 1.00   H + 0.12   ");
}

TEST(BrushLoading, MasterAlphaScalesEveryStopsAlpha)
{
    TLoadingRig rig({R, W});
    rig.L.MasterAlpha = 0.5f;
    // MasterAlpha is a plain field, so assigning it recomputes nothing; the working gradient
    // changes only with this call.
    rig.L.UpdateAdjustment(false);
    EXPECT_NEAR(Color32ToVector4f(rig.L.Working().GetColor(0)).a, 0.5f, Tol8);
}

// ---- colour forms ----

class BrushLoadingAlphaRoundTrip : public ::testing::TestWithParam<TVector4f> {};

// Splits an opaque colour into ink with an alpha and composes it again. The range of the alpha is
// checked separately, because an alpha outside 0 to 1 could still lead back to the right colour.
TEST_P(BrushLoadingAlphaRoundTrip, ReverseOfDerivedAlphaIsTheColour)
{
    const TVector4f c = GetParam();
    const TVector4f ink = DeriveAlphaFromRGB(c);
    EXPECT_GE(ink.a, 0);
    EXPECT_LE(ink.a, 1);
    ExpectColorNear(ReverseSimulatedAlpha(ink), c, 1e-6f, "round trip");
}
// Runs from black through grey, pure and mixed colours to white and near white. The light end
// matters most, since little ink remains there from which to recover the colour.
INSTANTIATE_TEST_SUITE_P(Colours, BrushLoadingAlphaRoundTrip,
                         ::testing::Values(TVector4f{0, 0, 0, 1}, TVector4f{1, 1, 1, 1}, TVector4f{0.5f, 0.5f, 0.5f, 1},
                                           TVector4f{1, 0, 0, 1}, TVector4f{0.2f, 0.5f, 0.9f, 1},
                                           TVector4f{0.95f, 0.99f, 0.97f, 1}));

TEST(BrushLoading, RampAndDepositColourFollowTheWorkingGradient)
{
    TLoadingRig rig({0x80FF0000, 0xFF0000FF});
    const auto& ramp = rig.L.LoadingRamp();
    ASSERT_EQ(ramp.size(), std::size_t(LoadingRampWidth));
    EXPECT_EQ(ramp.front(), 0x80FF0000u);
    EXPECT_EQ(ramp.back(), 0xFF0000FFu);
    // The deposit colour is that of the tip, stop 0: red with an alpha of 0x80, which is 128 / 255
    // or about 0.502.
    ExpectColorNear(rig.L.DepositColorRGBA(), {1, 0, 0, 128 / 255.0f}, 1e-6f, "deposit");
    ExpectColorNear(rig.L.DepositColorRGBAPM(), {128 / 255.0f, 0, 0, 128 / 255.0f}, 1e-6f, "premultiplied");
    // Cyan, magenta and yellow are 1 less red, green and blue, so red becomes (0, 1, 1). Alpha
    // passes through unchanged.
    ExpectColorNear(rig.L.DepositColorCMYA(), {0, 1, 1, 128 / 255.0f}, 1e-6f, "CMYA");

    const auto version = rig.L.RampVersion();
    rig.L.SetColorMode(TLoadingColorMode::mcMonoSeparate);
    rig.L.UpdateDepositColor(0xFF00FF00, false);
    // In this mode the ramp shrinks from LoadingRampWidth entries to the one deposit colour, so
    // code that reads it must go by its size.
    ASSERT_EQ(rig.L.LoadingRamp().size(), 1u);
    EXPECT_EQ(rig.L.LoadingRamp()[0], 0xFF00FF00u);
    // The version rises when the ramp changes, which lets a user of the ramp notice that a copy it
    // holds is out of date.
    EXPECT_GT(rig.L.RampVersion(), version);
}

TEST(BrushLoading, PremultipliedAlphaModeScalesColourAt)
{
    TLoadingRig rig({0x80FFFFFF, 0x80FFFFFF});
    rig.L.SetPreMultiplyAlphaMode(true);
    // Both stops are equal, so the position 0.3 has no influence and only the multiplication by
    // alpha is measured.
    ExpectColorNear(rig.L.GetColorAt(0.3f), {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 128 / 255.0f}, 1e-6f, "pm");
}

// ---- wetness ----

TEST(MasterWetness, EasyLevelsAsTheTableGives)
{
    TMasterWetness w;
    // A fractional level gives a wetness between those of its neighbours, while EasyLevel itself
    // stays a whole number.
    w.SetFloatingPointEasyWetness(2.5f);
    EXPECT_NEAR(w.Value, 0.035f, 1e-6f);
    EXPECT_EQ(w.EasyLevel, 2) << "2.5 rounds to the even level";
    w.SetEasyLevel(0);
    EXPECT_EQ(w.EasyLevel, 1);
    EXPECT_NEAR(w.Value, 0.01f, 1e-6f);
    w.SetEasyLevel(20);
    EXPECT_EQ(w.EasyLevel, 12);
    EXPECT_NEAR(w.Value, 1.0f, 1e-6f);
    // Lite mode ends the table at level 10, so the same request for 12 now stops at a wetness of
    // 0.40 instead of 1.
    w.SetLiteMode(true);
    w.SetEasyLevel(12);
    EXPECT_EQ(w.EasyLevel, 10);
    EXPECT_NEAR(w.Value, 0.40f, 1e-6f);
    // The reverse lookup gives the first level whose wetness reaches the value asked for. If none
    // does, as with 0.9 in Lite mode, it gives the last.
    EXPECT_EQ(w.GetEasyLevelFromWetness(0.05f), 4);
    EXPECT_EQ(w.GetEasyLevelFromWetness(0.9f), 10) << "none reached: the last level of Lite mode";
}

TEST(MasterWetness, EasyLevelStepsNeedMoreThanAQuarterStepOfDrag)
{
    TMasterWetness w;
    w.UseEasyLevel = true;
    w.SetEasyLevel(5);
    // The drag grows by the time multiplied by a rate that depends on pressure: 0.025 at pressure
    // 0 and 0.525 at pressure 1.
    const float step = 0.5f * 0.025f;   // pressure 0, time 0.5
    w.AdjustWetness(1, 0, 0.5);
    w.AdjustWetness(1, 0, 0.5);
    EXPECT_EQ(w.EasyLevel, 5) << "exactly 0.025 is not above it";
    EXPECT_NEAR(w.UserDelta, 2 * step, 1e-7f);
    // The third call brings the sum to 0.0375, above 0.025. The level moves and the sum restarts
    // at 0, so the remainder is not carried over.
    w.AdjustWetness(1, 0, 0.5);
    EXPECT_EQ(w.EasyLevel, 6);
    EXPECT_EQ(w.UserDelta, 0);
    // 0.525 is 21 times the threshold, yet the level falls by one only: a single call changes it
    // by one step at most.
    w.AdjustWetness(-1, 1, 1);   // 0.525 down at once
    EXPECT_EQ(w.EasyLevel, 5);
}

TEST(MasterWetness, ValueIsClampedAndMappedForTheSimulation)
{
    TMasterWetness w;
    std::vector<float> seen;
    w.OnMasterWetnessChange = [&](float v) { seen.push_back(v); };
    w.SetValue(5);
    w.SetValue(-1);
    // Listeners receive the clamped value, 1 or 0.01, and not the 5 or -1 that was asked for.
    EXPECT_EQ(seen, (std::vector<float>{1.0f, 0.01f}));
    EXPECT_EQ(w.AsSimInput(), 0) << "below the dry threshold";
    w.SetValue(0.535f);
    EXPECT_NEAR(w.AsSimInput(), 0.5f, 1e-6f);
    w.SetValue(0.875f);
    EXPECT_NEAR(w.GetSoakedness(), 0.5f, 1e-6f);
}

TEST(BrushLoading, WetnessChangesRelayAndSetTheFineSplit)
{
    TBrushLoading L;
    float relayed = -1;
    L.OnMasterWetnessChange = [&](float v) { relayed = v; };
    L.MasterWetness().SetValue(0.01f);
    EXPECT_EQ(relayed, 0.01f);
    // Both expected values fit 0.9 / (d + 0.01), where d is 0.8 at the lowest wetness and 0 at
    // 0.5. The 0.01 keeps the divisor above zero and so limits the result to 90.
    EXPECT_NEAR(L.FineSplitTCMultipler(), 0.9f / (0.8f + 0.01f), 1e-4f);
    L.MasterWetness().SetValue(0.5f);
    EXPECT_NEAR(L.FineSplitTCMultipler(), 90.0f, 1e-3f);
}

TEST(BrushLoading, WetnessStepsGoToTheVeryEasyLevelsWhenTheyTakeThem)
{
    TBrushLoading L;
    int taken = 0;
    // Returning true means that the step has been taken, and the master wetness must then stay as
    // it is.
    L.OnVeryEasyWetnessStep = [&](int dir) { taken += dir; return true; };
    const float before = L.MasterWetness().Value;
    L.UserWetnessAddOneStep();
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(L.MasterWetness().Value, before);
    // With no listener the step falls back to the master wetness.
    L.OnVeryEasyWetnessStep = nullptr;
    std::vector<float> recorded;
    L.OnRecordWetness = [&](float v) { recorded.push_back(v); };
    L.UserWetnessAddOneStep();
    // One step amounts to a drag at pressure 1 lasting 0.02: 0.02 x 0.525 = 0.0105.
    EXPECT_NEAR(L.MasterWetness().Value, before + 0.02f * 0.525f, 1e-6f);
    ASSERT_EQ(recorded.size(), 1u);
    // What gets recorded is the wetness after the step, not the size of the step.
    EXPECT_EQ(recorded[0], L.MasterWetness().Value);
}

// ---- stored gradients ----

struct TPresetCase {
    const char* Name;
    const char* Ini;
    bool Loads;
};
std::ostream& operator<<(std::ostream& os, const TPresetCase& c) { return os << c.Name; }

// Colours may be written as hex after a dollar sign or as plain decimal: 4278190335 is 0xFF0000FF.
// Positions may use a comma as the decimal sign. The rejected rows each break one rule: a count
// that is a positive number of reasonable size, a readable colour and position for every node, and
// positions within 0 to 1 that do not fall.
const TPresetCase PresetCases[] = {
    {"Valid", "[P]\nGradientEditor_Color_NodeCount=2\nGradientEditor_Color_Color0=$FF102030\n"
              "GradientEditor_Color_Stop0=0.000\nGradientEditor_Color_Color1=4278190335\nGradientEditor_Color_Stop1=1,000\n", true},
    {"BinaryPosition", "[P]\nGradientEditor_Color_NodeCount=1\nGradientEditor_Color_Color0=$FF102030\n"
                       "GradientEditor_Color_Stop0=0000003F\n", true},
    {"HugeCount", "[P]\nGradientEditor_Color_NodeCount=1000000000\n", false},
    {"ZeroCount", "[P]\nGradientEditor_Color_NodeCount=0\n", false},
    {"NegativeCount", "[P]\nGradientEditor_Color_NodeCount=-5\n", false},
    {"MissingColour", "[P]\nGradientEditor_Color_NodeCount=1\nGradientEditor_Color_Stop0=0.5\n", false},
    {"NegativeColour", "[P]\nGradientEditor_Color_NodeCount=1\nGradientEditor_Color_Color0=-1\nGradientEditor_Color_Stop0=0.5\n", false},
    {"BadHexColour", "[P]\nGradientEditor_Color_NodeCount=1\nGradientEditor_Color_Color0=$XYZ\nGradientEditor_Color_Stop0=0.5\n", false},
    {"MissingPosition", "[P]\nGradientEditor_Color_NodeCount=1\nGradientEditor_Color_Color0=$FF000000\n", false},
    {"PositionAboveOne", "[P]\nGradientEditor_Color_NodeCount=1\nGradientEditor_Color_Color0=$FF000000\nGradientEditor_Color_Stop0=2\n", false},
    {"PositionNotANumber", "[P]\nGradientEditor_Color_NodeCount=1\nGradientEditor_Color_Color0=$FF000000\nGradientEditor_Color_Stop0=abc\n", false},
    {"FallingPositions", "[P]\nGradientEditor_Color_NodeCount=2\nGradientEditor_Color_Color0=$FF000000\nGradientEditor_Color_Stop0=0.8\n"
                         "GradientEditor_Color_Color1=$FF000000\nGradientEditor_Color_Stop1=0.2\n", false},
    {"SecondNodeMissing", "[P]\nGradientEditor_Color_NodeCount=2\nGradientEditor_Color_Color0=$FF000000\nGradientEditor_Color_Stop0=0\n", false},
    {"CountNotANumber", "[P]\nGradientEditor_Color_NodeCount=abc\n", false},
    {"CountMinusOne", "[P]\nGradientEditor_Color_NodeCount=-1\n", false},
    {"PositionNaN", "[P]\nGradientEditor_Color_NodeCount=1\nGradientEditor_Color_Color0=$FF000000\nGradientEditor_Color_Stop0=nan\n", false},
};

class BrushLoadingPreset : public ::testing::TestWithParam<TPresetCase> {};

TEST_P(BrushLoadingPreset, LoadsOrKeepsThePreviousGradient)
{
    const TPresetCase& c = GetParam();
    TLoadingRig rig({R, G, B});
    // Copies, not references, so they still hold the old gradients after the failed load.
    const TColorGradient base = rig.L.Base(), working = rig.L.Working();
    TMemIniFile ini;
    ini.SetText(c.Ini);
    if (c.Loads) {
        EXPECT_NO_THROW(rig.L.LoadColorGradient(ini, "P"));
        // The rows that load all have this colour in their first node, so one check serves them
        // all.
        EXPECT_EQ(rig.L.Base().GetColor(0), 0xFF102030u);
        EXPECT_EQ(rig.L.Working().GetColor(0), 0xFF102030u);
        return;
    }
    // A failed load is all or nothing: the nodes have to be read and checked in full before either
    // gradient is replaced, or a bad second node would leave the first one behind.
    EXPECT_THROW(rig.L.LoadColorGradient(ini, "P"), EQuilloraError);
    EXPECT_EQ(rig.L.Base(), base);
    EXPECT_EQ(rig.L.Working(), working);
}
INSTANTIATE_TEST_SUITE_P(Table, BrushLoadingPreset, ::testing::ValuesIn(PresetCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BrushLoading, SavedGradientLoadsBackAndAMissingCountChangesNothing)
{
    TLoadingRig saved({0xFF102030, 0x80405060, 0xFFFFFFFF});
    TMemIniFile ini;
    saved.L.SaveColorGradient(ini, "Colors");
    EXPECT_EQ(ini.ReadString("Colors", "GradientEditor_Color_Color1", ""), "$80405060");
    // Positions are written with three decimals. The three even stops at 0, 0.5 and 1 come through
    // that unchanged, so the gradients can be compared exactly below.
    EXPECT_EQ(ini.ReadString("Colors", "GradientEditor_Color_Stop1", ""), "0.500");
    // Starts with other colours and fewer stops, so the load has to replace the number of stops as
    // well.
    TLoadingRig loaded({R, G});
    loaded.L.LoadColorGradient(ini, "Colors");
    EXPECT_EQ(loaded.L.Base(), saved.L.Base());
    const TColorGradient before = loaded.L.Base();
    // A section without a count is no error and keeps the gradient, whereas a count that is
    // present but malformed throws.
    loaded.L.LoadColorGradient(ini, "Elsewhere");
    EXPECT_EQ(loaded.L.Base(), before);
}

TEST(BrushLoading, GradientStopsSurviveADecimalCommaLocale)
{
    test::TCommaLocale comma;
    // Depends on what the machine offers, so without such a locale the test is skipped rather than
    // failed.
    if (!comma.Active) GTEST_SKIP() << "no locale with a decimal comma could be made (localedef missing)";
    TLoadingRig saved({0xFF102030, 0x80405060, 0xFFFFFFFF});
    TMemIniFile ini;
    saved.L.SaveColorGradient(ini, "Colors");
    // The decisive check: number formatting that followed the locale would write 0,500 here. The
    // reload alone might not reveal it, since the loader accepts a comma too.
    EXPECT_EQ(ini.ReadString("Colors", "GradientEditor_Color_Stop1", ""), "0.500");
    TLoadingRig loaded({R, G});
    loaded.L.LoadColorGradient(ini, "Colors");
    EXPECT_EQ(loaded.L.Base(), saved.L.Base());
}

} // namespace
} // namespace quillora
