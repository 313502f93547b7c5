// Eye-dropper: acceptance tests of the probes, their order, the ring and picking into the paint load.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "brush/EyeDropper.h"

namespace quillora {
namespace {

struct TAcceptCase {
    const char* Name;
    TProbeTest Test;
    TVector4f Value;
    bool Accepted;
};
std::ostream& operator<<(std::ostream& os, const TAcceptCase& c) { return os << c.Name; }
// Both tests use strict limits: an alpha of exactly 0.2 is not opaque. A tinted sample needs some
// alpha and at least one channel below white, so red 0.9 passes even at alpha 0.01. A NaN alpha
// makes "greater than" false, so the test must be phrased to accept and not to reject.
const TAcceptCase AcceptCases[] = {
    {"OpaqueAboveLimit", TProbeTest::ptOpaque, {1, 1, 1, 0.21f}, true},
    {"OpaqueAtLimit", TProbeTest::ptOpaque, {0, 0, 0, 0.2f}, false},
    {"TintedWhiteRejected", TProbeTest::ptTinted, {1, 1, 1, 1}, false},
    {"TintedEmptyRejected", TProbeTest::ptTinted, {0.5f, 0.5f, 0.5f, 0}, false},
    {"TintedFaintAccepted", TProbeTest::ptTinted, {0.9f, 0.95f, 1, 0.01f}, true},
    {"NotANumberRejected", TProbeTest::ptOpaque, {0, 0, 0, std::numeric_limits<float>::quiet_NaN()}, false},
};
class EyeDropperAccept : public ::testing::TestWithParam<TAcceptCase> {};
TEST_P(EyeDropperAccept, ProbeTest)
{
    EXPECT_EQ(ProbeAccepts(GetParam().Test, GetParam().Value), GetParam().Accepted);
}
INSTANTIATE_TEST_SUITE_P(Table, EyeDropperAccept, ::testing::ValuesIn(AcceptCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(EyeDropper, FirstAcceptedProbeWinsAndLaterOnesAreNotRead)
{
    std::vector<std::string> read;
    // The probe is only read when its function is called, and each call notes the name. The name
    // and value are captured by copy because the function outlives this helper's parameters; the
    // log is shared by reference.
    auto probe = [&](const char* name, TProbeTest t, std::optional<TVector4f> v) {
        return TEyeDropperProbe{name, t, [&read, name, v] { read.push_back(name); return v; }};
    };
    const std::vector<TEyeDropperProbe> probes{
        probe("overlay", TProbeTest::ptTinted, TVector4f{1, 1, 1, 1}),          // white in multiply mode
        probe("missing", TProbeTest::ptTinted, std::nullopt),                  // a map that is not there
        probe("layer0.wet", TProbeTest::ptTinted, TVector4f{0.2f, 0.3f, 0.4f, 0.5f}),
        probe("layer0.dry", TProbeTest::ptTinted, TVector4f{0, 0, 0, 1}),
    };
    TEyeDropper e;
    // The result is the index of the accepted probe. A probe without a value is passed over like a
    // rejected one and does not end the search.
    EXPECT_EQ(e.SampleColor(probes, {1, 1, 1, 0}, false), 2);
    EXPECT_EQ(read, (std::vector<std::string>{"overlay", "missing", "layer0.wet"}));
    EXPECT_EQ(e.CurrentColor(), (TVector4f{0.2f, 0.3f, 0.4f, 0.5f}));
    // The flag is off after a hit and on again once the fallback colour is used.
    EXPECT_FALSE(e.SampleTextureEnabled());
    EXPECT_EQ(e.SampleColor(probes, {1, 1, 1, 0}, true), 2);
    EXPECT_EQ(e.CurrentColor().a, 1) << "alpha from RGB: opaque";
    EXPECT_EQ(e.SampleColor({}, {1, 1, 1, 0}, false), -1);
    EXPECT_EQ(e.CurrentColor(), (TVector4f{1, 1, 1, 0})) << "nothing accepted: the empty paper";
    EXPECT_TRUE(e.SampleTextureEnabled());
}

TEST(EyeDropper, RingFollowsModesAndCursor)
{
    TEyeDropper e;
    int enabledChanges = 0;
    e.OnEnabledChange = [&] { ++enabledChanges; };
    e.SetEnabled(true);
    // Setting the same state again must not fire the callback a second time.
    e.SetEnabled(true);
    EXPECT_EQ(enabledChanges, 1);
    EXPECT_TRUE(e.Ring().Visible);
    // The half-way mode shows a 90 degree arc starting at 45 degrees, and pressing the stroke
    // widens it to 105. Without the mode the ring is a full circle, even while the stroke is down.
    e.SetSampleHalfWay(true);
    EXPECT_EQ(e.Ring().SweepAngleDeg, 90);
    EXPECT_EQ(e.Ring().StartAngleDeg, 45);
    e.SetStrokeDown(true);
    EXPECT_EQ(e.Ring().SweepAngleDeg, 105);
    EXPECT_EQ(e.Ring().OuterRadius, 0.55f);
    e.SetSampleHalfWay(false);
    EXPECT_EQ(e.Ring().SweepAngleDeg, 360);
    // The mode is switched on again before disabling, so the marker must vanish because of the
    // disabled state alone.
    e.SetSampleHalfWay(true);
    e.SetEnabled(false);
    EXPECT_FALSE(e.Ring().HalfWayMarkerVisible);
    e.UpdatePosition({1, 2}, 4);
    EXPECT_EQ(e.Ring().Position, (TVector2f{1, 2}));
    EXPECT_EQ(e.Ring().Scale, 0.5f);
}

struct TPickCase {
    const char* Name;
    TVector4f Sampled;
    float MasterAlpha;
    TVector4f Loaded;
};
std::ostream& operator<<(std::ostream& os, const TPickCase& c) { return os << c.Name; }
// The sample is divided by the master alpha and then clamped to 1. For the first row 0.2 / 0.5 =
// 0.4 and 0.5 / 0.5 = 1; in the last 0.3 / 0.25 = 1.2 becomes 1. A master alpha of 0 leaves the
// sample as it is.
const TPickCase PickCases[] = {
    {"HalfMasterAlphaUndone", {0.2f, 0.2f, 0.2f, 0.5f}, 0.5f, {0.4f, 0.4f, 0.4f, 1}},
    {"FullMasterAlphaUnchanged", {0.2f, 0.2f, 0.2f, 1}, 1, {0.2f, 0.2f, 0.2f, 1}},
    {"ZeroMasterAlphaNotDivided", {0.2f, 0.2f, 0.2f, 1}, 0, {0.2f, 0.2f, 0.2f, 1}},
    {"BeyondOneIsClamped", {0.9f, 0.6f, 0.3f, 0.8f}, 0.25f, {1, 1, 1, 1}},
};
class EyeDropperPick : public ::testing::TestWithParam<TPickCase> {};
TEST_P(EyeDropperPick, LoadsTheSampleWithTheMasterAlphaUndone)
{
    const TPickCase& c = GetParam();
    TEyeDropper e;
    TEyeDropperProbe probe{"layer", TProbeTest::ptTinted, [&] { return std::optional<TVector4f>(c.Sampled); }};
    // Sampling has to come first, because PickColor takes no colour and works from the last
    // sample.
    e.SampleColor({probe}, {1, 1, 1, 0}, false);
    TBrushLoading loading;
    loading.SetSourceAlphaMode(TSourceAlphaMode::aaUserAlpha);
    int picked = 0;
    e.OnColorPicked = [&] { ++picked; };
    e.PickColor(0.5f, 0.1, c.MasterAlpha, loading, TArtworkAlphaMode::laStraightRGBA);
    EXPECT_EQ(picked, 1);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(loading.LastDabColor()[k], c.Loaded[k], 1e-6f) << "channel " << k;
}
INSTANTIATE_TEST_SUITE_P(Table, EyeDropperPick, ::testing::ValuesIn(PickCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(EyeDropper, PressureZeroLoadsNothing)
{
    TEyeDropper e;
    // Red differs from the black load, so a pick that goes through is visible in the base
    // gradient.
    TEyeDropperProbe probe{"layer", TProbeTest::ptTinted, [] { return std::optional<TVector4f>(TVector4f{1, 0, 0, 1}); }};
    e.SampleColor({probe}, {1, 1, 1, 0}, false);
    TBrushLoading loading;   // black at the tip
    const TColorGradient before = loading.Base();
    int picked = 0;
    e.OnColorPicked = [&] { ++picked; };
    // With no pressure neither the load nor the callback may react, although a valid colour has
    // been sampled.
    e.PickColor(0, 1, 1, loading, TArtworkAlphaMode::laPreMultipliedRGBA);
    EXPECT_EQ(picked, 0);
    EXPECT_EQ(loading.Base(), before);
    // The same sample at full pressure does load, which proves that the pressure stopped the first
    // pick.
    e.PickColor(1, 1, 1, loading, TArtworkAlphaMode::laPreMultipliedRGBA);
    EXPECT_EQ(picked, 1);
    EXPECT_NE(loading.Base(), before);
}

} // namespace
} // namespace quillora
