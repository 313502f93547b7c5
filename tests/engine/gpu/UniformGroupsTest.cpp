// Uniform group values computed from the settings and engine inputs (no GL needed).
#include "engine/gpu/UniformGroups.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using enum TSettingId;

// Each scale is the map size over the texture size, component by component, times its slider:
// 1024/512 and 768/512 give 2 and 1.5 at slider 1.0, and 6 and 4.5 at slider 3.0.
TEST(DisorderGroup, ScalesAreRatiosOfPaintMapToTexture)
{
    TSettingsModel m;
    m.SetValue(sFrameSlider_DisorderMap_Scale, 1.0);
    m.SetValue(sFrameSlider_PinningTextureScale, 3.0);
    const TDisorderGroup g = DisorderGroup(m, {1024, 768}, {512, 512});
    EXPECT_EQ(g.DisorderScale, glm::vec2(2.0f, 1.5f));
    EXPECT_EQ(g.PinningScale, glm::vec2(6.0f, 4.5f));
    // Nothing above sets this pair, so the check also holds the defaults it depends on.
    EXPECT_EQ(g.Pinning, glm::vec2(0.2f, 0.0f));
}

// State is filled by position, so reordering the fields of TUnderlayState would silently change
// what each row means.
struct TUnderlayCase { const char* Name; TUnderlayState State; glm::vec4 Expected; };
// Lets a failing case print its name instead of a raw byte dump of the struct.
std::ostream& operator<<(std::ostream& os, const TUnderlayCase& c) { return os << c.Name; }
// The rows fix an order of precedence: the stack texture puts 2 in x even while snapped, and
// snapping puts 1 there even when nothing is loaded. Otherwise x carries the alpha, 0.5 in
// "Loaded", and the three trailing flags follow as 1 or 0. The last three rows keep their alpha
// and flags set, to show that one state alone clears the whole vector.
const TUnderlayCase UnderlayCases[] = {
    {"StackTexture", {true, false, false, true, false, 0.5f, true, true, true}, {2, 0, 0, 0}},
    {"StackTextureWhileSnapped", {true, true, false, true, false, 0.5f, true, true, true}, {2, 0, 0, 0}},
    {"SnappedWithoutStack", {false, true, false, true, false, 0.5f, true, true, true}, {1, 0, 0, 0}},
    {"SnappedEvenWhenNotLoaded", {false, true, false, false, false, 0.0f, false, false, false}, {1, 0, 0, 0}},
    {"Loaded", {false, false, false, true, false, 0.5f, true, false, true}, {0.5f, 1, 0, 1}},
    {"NotLoaded", {false, false, false, false, false, 0.5f, true, true, true}, {0, 0, 0, 0}},
    {"LiteOnly", {false, false, true, true, false, 0.5f, true, true, true}, {0, 0, 0, 0}},
    {"TopStack", {false, false, false, true, true, 0.5f, true, true, true}, {0, 0, 0, 0}},
};
class UnderlayControl : public ::testing::TestWithParam<TUnderlayCase> {};
TEST_P(UnderlayControl, Vector)
{
    EXPECT_EQ(UnderlayControlVector(GetParam().State), GetParam().Expected);
}
// The generator turns each row's Name into part of the test name, so names must be unique within
// the table and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(States, UnderlayControl, ::testing::ValuesIn(UnderlayCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TOverlayCase { const char* Name; TOverlayState State; glm::vec4 Expected; };
std::ostream& operator<<(std::ostream& os, const TOverlayCase& c) { return os << c.Name; }
// When shown, alpha lands in x and the trailing integer in w. An alpha of exactly zero clears the
// other components too, so the 2 in that row does not survive; not loaded and lite only do the
// same with alpha still at 0.4.
const TOverlayCase OverlayCases[] = {
    {"Shown", {false, true, false, true, 0.4f, 2}, {0.4f, 1, 1, 2}},
    {"IgnoreTextureAlpha", {false, true, true, false, 0.4f, 0}, {0.4f, 0, 0, 0}},
    {"AlphaExactlyZero", {false, true, false, true, 0.0f, 2}, {0, 0, 0, 0}},
    {"NotLoaded", {false, false, false, true, 0.4f, 2}, {0, 0, 0, 0}},
    {"LiteOnly", {true, true, false, true, 0.4f, 2}, {0, 0, 0, 0}},
};
class OverlayControl : public ::testing::TestWithParam<TOverlayCase> {};
TEST_P(OverlayControl, Vector)
{
    EXPECT_EQ(OverlayControlVector(GetParam().State), GetParam().Expected);
}
INSTANTIATE_TEST_SUITE_P(States, OverlayControl, ::testing::ValuesIn(OverlayCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RefImages, AlphaAndAspectFit)
{
    // Up to 1 the first argument multiplies the second, as in 0.5 x 0.8 = 0.4. Above 1 it is no
    // longer a plain product: 1.5 with 0.2 gives full opacity, not 0.3.
    EXPECT_EQ(RefImageAlpha(1.5f, 0.2f), 1.0f);
    EXPECT_EQ(RefImageAlpha(1.0f, 0.2f), 0.2f);
    EXPECT_EQ(RefImageAlpha(0.5f, 0.8f), 0.4f);
    // The relatively longer side is stretched and the other stays at 1: 2:1 against 1:1 gives (2,
    // 1), and swapping the shapes' roles gives (1, 2).
    EXPECT_EQ(AspectFit({200, 100}, {100, 100}), glm::vec2(2.0f, 1.0f));
    EXPECT_EQ(AspectFit({100, 100}, {200, 100}), glm::vec2(1.0f, 2.0f));
    EXPECT_EQ(AspectFit({100, 100}, {100, 100}), glm::vec2(1.0f, 1.0f));
}

// Only the three boxes are set, so the non-zero numbers expected below rest on defaults; a changed
// default breaks this test as well as a changed formula.
TEST(BoundaryGroup, SwitchesZeroTheirTerms)
{
    TSettingsModel m;
    m.SetChecked(sCheckBox_boundaryTrimming, false);
    m.SetChecked(sCheckBox_Fibrous_Edge, false);
    m.SetChecked(sCheckBox_Edge_Rougher, false);
    const TBoundaryGroup g = BoundaryGroup(m, 0.5f, {100, 100});
    EXPECT_EQ(g.Bt, glm::vec4(0.0f, 1.4f, 0.8f, 0.0f));
    EXPECT_EQ(g.Br, glm::vec3(0.02f, 0.0f, 3.5f));
    EXPECT_EQ(g.Darkening.x, 0.0f) << "no darkening without trimming";
}

struct TRenderModeCase { const char* Name; bool OptForSpeed; TSettledPaintInputs In; float R; };
std::ostream& operator<<(std::ostream& os, const TRenderModeCase& c) { return os << c.Name; }
// An R of 4 is what the untouched mode list yields, and 1 is the bilinear fallback. Small pixels
// (1.5) fall back unless the second input is set, and panning falls back only with the speed
// option ticked, which then outranks that second input.
const TRenderModeCase RenderModeCases[] = {
    {"LargePixelsUseTheList", false, {false, false, 4.0f}, 4.0f},
    {"SmallPixelsUseBilinear", false, {false, false, 1.5f}, 1.0f},
    {"SavingKeepsTheList", false, {false, true, 1.5f}, 4.0f},
    {"PanningWithSpeedOption", true, {true, true, 4.0f}, 1.0f},
    {"PanningWithoutSpeedOption", false, {true, true, 4.0f}, 4.0f},
};
class SettledPaintRenderMode : public ::testing::TestWithParam<TRenderModeCase> {};
TEST_P(SettledPaintRenderMode, FirstComponent)
{
    const TRenderModeCase& c = GetParam();
    TSettingsModel m;
    m.SetChecked(sCheckBox_OptForSpeedWhePanningOrZooming, c.OptForSpeed);
    EXPECT_EQ(SettledPaintRenderGroup(m, c.In).DF.x, c.R);
}
INSTANTIATE_TEST_SUITE_P(Cases, SettledPaintRenderMode, ::testing::ValuesIn(RenderModeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The checks share one model and build on each other: the last still has index 3 chosen in the
// first list when it sets the second.
TEST(SettledPaintRenderGroup, KnobsFollowTheRenderMode)
{
    TSettingsModel m;
    // Not panning and with large pixels, so the mode comes from the list and not from the bilinear
    // fallback.
    const TSettledPaintInputs in{false, true, 4.0f};
    TSettledPaintRenderGroup g = SettledPaintRenderGroup(m, in);  // Vexel5: its own knobs
    EXPECT_FLOAT_EQ(g.DF.y, 1.0f - 0.15f);
    EXPECT_FLOAT_EQ(g.DF2.x, 0.2001f);
    m.SetItemIndex(sComboBox_SettledPaintRenderMode, 3);
    g = SettledPaintRenderGroup(m, in);
    EXPECT_FLOAT_EQ(g.DF.y, 0.5f);
    EXPECT_FLOAT_EQ(g.DF2.x, 1.0001f);
    m.SetItemIndex(sComboBox_SettledPaintRenderMode2, 0);  // "Single": no cross transition
    EXPECT_FLOAT_EQ(SettledPaintRenderGroup(m, in).DF.y, 1.0f);
}

TEST(StreakGroup, FloatingInkZeroesTheStreaks)
{
    const TSettingsModel m;
    // The two calls differ only in the third argument, which clears the whole vector, including
    // the 2 in w that is there without it.
    EXPECT_EQ(StreakGroup(m, {0.005f, 0.0025f}, true, false).Em, glm::vec4(0.0f));
    EXPECT_EQ(StreakGroup(m, {0.005f, 0.0025f}, false, false).Em, glm::vec4(0.005f, 0.0025f, 0.0f, 2.0f));
}

TEST(GlazeBlend, ColourPanelOnlyWhenTicked)
{
    TSettingsModel m;
    const glm::vec3 panel{0.1f, 0.2f, 0.3f}, artwork{0.5f, 0.5f, 0.5f};
    // Relies on the box being unticked in a fresh model.
    EXPECT_EQ(GlazeBlend(m, panel, artwork), artwork);
    m.SetChecked(sCheckBox_CurrentGlazeSeparateBlend, true);
    EXPECT_EQ(GlazeBlend(m, panel, artwork), panel);
}

TEST(TipSplit, ManualOnlyWhenTicked)
{
    TSettingsModel m;
    // The manual value is set before the box is ticked, to show that it has no effect by itself: y
    // stays at the passed 1.5 and becomes 3 only after ticking.
    m.SetValue(sFrameSlider_Tip_Split_Manual, 3.0);
    EXPECT_EQ(TipSplitVector(m, 1.5f), glm::vec2(5.0f, 1.5f));
    m.SetChecked(sCheckBox_Tip_Split_Manual, true);
    EXPECT_EQ(TipSplitVector(m, 1.5f), glm::vec2(5.0f, 3.0f));
}

} // namespace
} // namespace quillora

namespace quillora {
namespace {

TEST(SmallGroups, AlphaSurfaceGravityAndMixing)
{
    EXPECT_EQ(AlphaModeMask(0), glm::vec4(1, 1, 1, 0));
    EXPECT_EQ(AlphaModeMask(3), glm::vec4(0.0f));
    // The flag arrives inverted in x, while the other two arguments pass through to y and z.
    EXPECT_EQ(SurfaceVector(false, 1.0f, 2), glm::vec3(1, 1, 2));
    EXPECT_EQ(SurfaceVector(true, 0.0f, 0), glm::vec3(0, 0, 0));
    EXPECT_EQ(SurfaceVector(false, 0.5f, 1), glm::vec3(1, 0.5f, 1));
    // The z part is derived from the tilt, 0.15 for (0.3, -0.2), and the flag drops it without
    // touching x and y.
    EXPECT_EQ(GravityVector({0.3f, -0.2f}, false), glm::vec3(0.3f, -0.2f, 0.15f));
    EXPECT_EQ(GravityVector({0.3f, -0.2f}, true), glm::vec3(0.3f, -0.2f, 0.0f));
    EXPECT_EQ(ColourMixingMode(true), 2);
    EXPECT_EQ(ColourMixingMode(false), 0);
}

struct TLayerBlendCase { const char* Name; TLayerBlendInputs In; float Alpha; };
std::ostream& operator<<(std::ostream& os, const TLayerBlendCase& c) { return os << c.Name; }
// Snapping is decided first and gives 0, then lite only gives 1, and only then does the layer's
// own 0.6 count. The colour passes through in every row.
const TLayerBlendCase LayerBlendCases[] = {
    {"ActiveLayerAlpha", {{0.5f, 0.4f, 0.3f}, false, false, 0.6f}, 0.6f},
    {"SnappedHidesTheLayer", {{0.5f, 0.4f, 0.3f}, true, false, 0.6f}, 0.0f},
    {"LiteOnlyIsOpaque", {{0.5f, 0.4f, 0.3f}, false, true, 0.6f}, 1.0f},
    {"SnappedWinsOverLite", {{0.5f, 0.4f, 0.3f}, true, true, 0.6f}, 0.0f},
};
class LayerBlend : public ::testing::TestWithParam<TLayerBlendCase> {};
TEST_P(LayerBlend, AlphaComponent)
{
    const TLayerBlendCase& c = GetParam();
    EXPECT_EQ(LayerBlendVector(c.In), glm::vec4(0.5f, 0.4f, 0.3f, c.Alpha));
}
INSTANTIATE_TEST_SUITE_P(Cases, LayerBlend, ::testing::ValuesIn(LayerBlendCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SmallGroups, PaperTint)
{
    const glm::vec3 tint{0.9f, 0.8f, 0.7f};
    // The first flag picks the tint or white. The second enables w, where 0.5 becomes 0.125, and
    // the last flips its sign, so the two halves vary independently.
    EXPECT_EQ(PaperTintVector(tint, true, false, 0.5f, false), glm::vec4(tint, 0.0f));
    EXPECT_EQ(PaperTintVector(tint, false, true, 0.5f, false), glm::vec4(1, 1, 1, 0.125f));
    EXPECT_EQ(PaperTintVector(tint, true, true, 0.5f, true), glm::vec4(tint, -0.125f));
}

TEST(SmallGroups, CheckerStackAndThumbnails)
{
    const float snapshot = 2.0f, exportScale = 3.0f;
    // The first non-null pointer wins, snapshot before export, and 4 is used when both are null.
    EXPECT_EQ(CheckerScale(&snapshot, &exportScale), 2.0f);
    EXPECT_EQ(CheckerScale(nullptr, &exportScale), 3.0f);
    EXPECT_EQ(CheckerScale(nullptr, nullptr), 4.0f);
    // The first component needs both the flag and an index above 0; the second drops to 0 when the
    // index reaches the last argument, as with 3 and 3.
    EXPECT_EQ(LayerStackFlags(false, 2, 3), glm::vec2(0, 1));
    EXPECT_EQ(LayerStackFlags(true, 0, 3), glm::vec2(0, 1));
    EXPECT_EQ(LayerStackFlags(true, 2, 3), glm::vec2(1, 1));
    EXPECT_EQ(LayerStackFlags(true, 3, 3), glm::vec2(1, 0));
    // Both components move together here: only the first flag, on its own, turns them on.
    EXPECT_EQ(ThumbnailFlags(true, false, false), glm::vec2(1, 1));
    EXPECT_EQ(ThumbnailFlags(false, true, false), glm::vec2(0, 0));
    EXPECT_EQ(ThumbnailFlags(false, false, true), glm::vec2(0, 0));
}

} // namespace
} // namespace quillora
