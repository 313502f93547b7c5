// The paint display: a known state against its reference picture, wet paper darker than dry,
// subtractive mixing in both artwork alpha modes, layer order, opacity and visibility, clamping of
// out-of-range paint, unsigned 8-bit dry maps, every display handler binding only what its
// program declares, and the inspection program's channels and special values.

#include "DisplayTestFixture.h"

#include "engine/gpu/ShaderCatalogue.h"
#include "gl/GLFBORenderer.h"
#include "foundation/TestTempDir.h"
#include "WriteAsideTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <fstream>
#include <numeric>
#include <set>

namespace quillora {
namespace {

using enum TSettingId;
using test::Luminance;
using test::OverWhite;
using test::Premultiplied;

std::string DataPath(const std::string& name) { return std::string(QUILLORA_TEST_SOURCE_DIR) + "/engine/data/" + name; }

const glm::vec3 Ink{0.05f, 0.05f, 0.09f};     // a blue-black ink
const glm::vec3 Blue{0.15f, 0.35f, 0.85f};
const glm::vec3 Yellow{0.95f, 0.85f, 0.1f};
const glm::vec3 Red{0.9f, 0.1f, 0.1f};
const glm::vec3 Green{0.1f, 0.7f, 0.2f};

class DisplayRender : public test::TDisplaySuite {};

// A dried blot: round, its edge ragged where the paper rises, darker in a rim band (pigment
// carried outward while it dried) and a little darker in the paper's valleys.
glm::vec4 DriedBlot(float h, int x, int y)
{
    const float r = std::hypot(float(x) - 31.5f, float(y) - 31.5f);
    const float edge = 15.0f + 3.0f * (h - 0.5f);
    if (r > edge) return glm::vec4(0.0f);
    float amount = 0.22f + 0.28f * std::max(0.0f, (r - (edge - 4.0f)) / 4.0f);
    amount *= 1.0f + 0.4f * (0.5f - h);
    return Premultiplied(Ink, amount);
}

// Pixel differences a different GL implementation may bring: exp and pow are not exact across
// drivers (about one step in 255), and the dither noise of faint washes may fall on the other
// side of a rounding step. Anything beyond three steps, or more than a sliver of pixels off by
// two, is a change of the display itself.
constexpr int MaxChannelStep = 3;
constexpr double MaxShareOffByTwo = 0.01;

TEST_F(DisplayRender, DriedInkBlotMatchesItsReferencePicture)
{
    if (FindDefaultDataFolder().empty()) GTEST_SKIP() << "the reference shows the factory paper, and no data folder was found";
    InitDisplay(64, 64);
    test::Fill(ActivePaint(), [&](int x, int y) { return DriedBlot(Height(x, y), x, y); });
    const TBitmap32 picture = Renderer->RenderBitmap();
    const std::string reference = DataPath("display/DriedInkBlot.png");
    if (std::getenv("QUILLORA_WRITE_REFERENCE") != nullptr || !std::filesystem::exists(reference)) {
        std::filesystem::create_directories(std::filesystem::path(reference).parent_path());
        SaveBitmap32ToPNG(picture, reference);
        FAIL() << "reference written to " << reference << ": look at it before keeping it";
    }
    TBitmap32 expected;
    bool alpha = false;
    LoadPNGFileIntoBitmap32(expected, reference, alpha, MaxSimTextureSize());
    ASSERT_EQ(expected.Width(), picture.Width());
    ASSERT_EQ(expected.Height(), picture.Height());
    int worst = 0, offByTwo = 0;
    for (std::size_t i = 0; i < picture.Pixels().size(); ++i)
        for (int shift : {0, 8, 16, 24}) {
            const int d = std::abs(int((picture.Pixels()[i] >> shift) & 0xFF) - int((expected.Pixels()[i] >> shift) & 0xFF));
            worst = std::max(worst, d);
            if (d >= 2) ++offByTwo;
        }
    EXPECT_LE(worst, MaxChannelStep);
    EXPECT_LE(double(offByTwo) / double(picture.Pixels().size()), MaxShareOffByTwo);
}

TEST_F(DisplayRender, BlotIsDarkerAtItsRimThanInsideAndPaperStaysPaper)
{
    InitDisplay(64, 64);
    test::Fill(ActivePaint(), [&](int x, int y) { return DriedBlot(Height(x, y), x, y); });
    const auto px = RenderFloats();
    const float centre = Luminance(At(px, 32, 32)), rim = Luminance(At(px, 32 + 13, 32)), paper = Luminance(At(px, 2, 2));
    EXPECT_LT(rim, centre);
    EXPECT_LT(centre, paper);
    EXPECT_GT(paper, 0.85f) << "clean paper with a relief stays light";
}

struct TWetCase {
    const char* Name;
    double Slider;
    bool Disabled;
    float Darkening;  // expected share of light taken by wet paper
};
std::ostream& operator<<(std::ostream& os, const TWetCase& c) { return os << c.Name; }

const TWetCase WetCases[] = {
    {"Default", -1.0, false, 0.02f},  // slider at its default, 0.2
    {"Half", 0.5, false, 0.05f},
    {"Strong", 0.9, false, 0.05f},    // the darkening stops at half the slider
    {"Disabled", 0.5, true, 0.0f},
};

class DisplayWetDark : public test::TDisplaySuite, public ::testing::WithParamInterface<TWetCase> {};

TEST_P(DisplayWetDark, WetPaperAndPigmentDarkenByTheWetDarkening)
{
    const TWetCase& c = GetParam();
    InitDisplay(64, 64);
    if (c.Slider >= 0.0) Model->SetValue(sFrameSlider_wetDarkening, c.Slider);
    Display->WetDarkeningDisabled = c.Disabled;
    test::Fill(ActivePaint(), [](int x, int) { return x < 32 ? Premultiplied(Blue, 0.5f) : glm::vec4(0.0f); });
    const auto dry = RenderFloats();
    test::Fill(ActiveWater(), [](int, int) { return glm::vec4(0.6f, 0.0f, 0.1f, 0.0f); });
    const auto wet = RenderFloats();
    for (auto [x, what] : {std::pair{10, "pigment"}, std::pair{50, "paper"}})
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(At(wet, x, 16)[ch] / At(dry, x, 16)[ch], 1.0f - c.Darkening, 2e-3f) << what << " channel " << ch;
}
INSTANTIATE_TEST_SUITE_P(Sliders, DisplayWetDark, ::testing::ValuesIn(WetCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DisplayRender, ExportedPictureShowsNoWetness)
{
    InitDisplay(64, 64);
    test::Fill(ActivePaint(), [](int, int) { return Premultiplied(Blue, 0.5f); });
    const auto dry = RenderFloats(true);
    test::Fill(ActiveWater(), [](int, int) { return glm::vec4(0.6f, 0.0f, 0.1f, 0.0f); });
    const auto wet = RenderFloats(true);
    EXPECT_EQ(At(wet, 10, 10), At(dry, 10, 10));
}

// Two pigments side by side overlapping in the middle third: the overlap is darker than either
// pigment alone, in each channel and in luminance, whether they meet in one layer (wet over
// settled paint) or in two layers, and whichever way the artwork stores its paint.
struct TMixCase {
    const char* Name;
    int ArtworkAlphaMode;
    bool TwoLayers;
};
std::ostream& operator<<(std::ostream& os, const TMixCase& c) { return os << c.Name; }

const TMixCase MixCases[] = {
    {"PremultipliedOneLayer", 1, false},
    {"PremultipliedTwoLayers", 1, true},
    {"AlphaFromRGBOneLayer", 0, false},
    {"AlphaFromRGBTwoLayers", 0, true},
};

class DisplayMix : public test::TDisplaySuite, public ::testing::WithParamInterface<TMixCase> {};

TEST_P(DisplayMix, OverlappingPigmentsRenderDarkerThanEither)
{
    const TMixCase& c = GetParam();
    InitDisplay(64, 64, c.ArtworkAlphaMode);
    const auto encode = [&](glm::vec3 color) {
        return c.ArtworkAlphaMode == 0 ? OverWhite(color, 0.6f) : Premultiplied(color, 0.6f);
    };
    const glm::vec4 empty = Sim->GetPaintMapClearColor();
    test::Fill(ActivePaint(), [&](int x, int) { return x < 40 ? encode(Blue) : empty; });
    TGLTexture& second = c.TwoLayers ? StoredPaint(1) : ActiveSettled();
    test::Fill(second, [&](int x, int) { return x >= 24 ? encode(Yellow) : empty; });
    const auto px = RenderFloats();
    const glm::vec4 blue = At(px, 8, 12), yellow = At(px, 56, 12), both = At(px, 32, 12);
    for (int ch = 0; ch < 3; ++ch) EXPECT_LE(both[ch], std::min(blue[ch], yellow[ch]) + 1e-3f) << "channel " << ch;
    EXPECT_LT(Luminance(both), std::min(Luminance(blue), Luminance(yellow)) - 0.05f);
}
INSTANTIATE_TEST_SUITE_P(Modes, DisplayMix, ::testing::ValuesIn(MixCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Three layers over one another: layer 0 (top, active) red, layer 1 blue, layer 2 (bottom) green.
class DisplayLayers : public test::TDisplaySuite {
protected:
    void PaintThree()
    {
        test::Fill(ActivePaint(), [](int x, int) { return x >= 8 ? Premultiplied(Red, 0.7f) : glm::vec4(0.0f); });
        test::Fill(StoredPaint(1), [](int x, int) { return x >= 16 ? Premultiplied(Blue, 0.7f) : glm::vec4(0.0f); });
        test::Fill(StoredPaint(2), [](int x, int) { return x >= 24 ? Premultiplied(Green, 0.7f) : glm::vec4(0.0f); });
    }
    TPaintLayerInfo& Info(int i) { return Paper->LayerManager.Layer(i).PaintLayerInfo; }
};

TEST_F(DisplayLayers, CoveringBlendShowsTheTopLayerOverTheOnesBelow)
{
    InitDisplay(64, 64);
    Paper->ArtworkInfo.LayerBlend = {1.0f, 0.0f, 0.0f};
    PaintThree();
    const auto px = RenderFloats();
    const glm::vec4 all = At(px, 32, 8);
    EXPECT_GT(all.r, all.g + 0.2f) << "red on top covers blue and green";
    EXPECT_GT(all.r, all.b + 0.2f);
    // Move the green layer to the top: now green covers.
    Paper->LayerManager.MoveLayer(2, 0);
    const auto moved = RenderFloats();
    EXPECT_GT(At(moved, 32, 8).g, At(moved, 32, 8).r + 0.1f);
}

TEST_F(DisplayLayers, GlazesMultiplyInAnyOrder)
{
    InitDisplay(64, 64);
    Paper->ArtworkInfo.LayerBlend = {0.0f, 0.0f, 0.0f};
    PaintThree();
    const auto before = RenderFloats();
    Paper->LayerManager.SwapLayers(1, 2);
    const auto after = RenderFloats();
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(At(before, 32, 8)[ch], At(after, 32, 8)[ch], 2e-3f);
    EXPECT_LT(Luminance(At(before, 32, 8)), Luminance(At(before, 20, 8)));
}

struct TVisibilityCase {
    const char* Name;
    float Alpha[3];
    bool Visible[3];
};
std::ostream& operator<<(std::ostream& os, const TVisibilityCase& c) { return os << c.Name; }

const TVisibilityCase VisibilityCases[] = {
    {"AllShown", {1, 1, 1}, {true, true, true}},
    {"MiddleHidden", {1, 1, 1}, {true, false, true}},
    {"TopHidden", {1, 1, 1}, {false, true, true}},
    {"TopHalf", {0.5f, 1, 1}, {true, true, true}},
    {"BottomHalfMiddleHidden", {1, 1, 0.5f}, {true, false, true}},
};

class DisplayVisibility : public test::TDisplaySuite, public ::testing::WithParamInterface<TVisibilityCase> {};

// A layer counts by its opacity and only while visible: the picture equals the one where each
// layer's paint is scaled by its effective opacity and all are fully opaque (for glazes, a layer
// at opacity o lets through mix(1, T, o)).
TEST_P(DisplayVisibility, LayersCountByOpacityOnlyWhileVisible)
{
    const TVisibilityCase& c = GetParam();
    InitDisplay(64, 64);
    Paper->ArtworkInfo.LayerBlend = {0.0f, 0.0f, 0.0f};
    Paper->ArtworkInfo.SetTextureDegree(0.0f);  // flat paper: the picture is the paper times the layers
    const glm::vec3 colors[3] = {Red, Blue, Green};
    // Reference: every layer shown fully; each pixel column holds one layer alone.
    test::Fill(ActivePaint(), [&](int x, int) { return x / 10 == 1 ? Premultiplied(colors[0], 0.7f) : glm::vec4(0.0f); });
    for (int i = 1; i < 3; ++i)
        test::Fill(StoredPaint(i), [&, i](int x, int) { return x / 10 == i + 1 ? Premultiplied(colors[i], 0.7f) : glm::vec4(0.0f); });
    const auto full = RenderFloats();
    for (int i = 0; i < 3; ++i) {
        Paper->LayerManager.Layer(i).PaintLayerInfo.LayerAlpha = c.Alpha[i];
        Paper->LayerManager.Layer(i).PaintLayerInfo.LayerVisible = c.Visible[i];
    }
    const auto shown = RenderFloats();
    const glm::vec4 paper = At(full, 5, 8);
    for (int i = 0; i < 3; ++i) {
        const float o = c.Visible[i] ? c.Alpha[i] : 0.0f;
        for (int ch = 0; ch < 3; ++ch) {
            const float t = At(full, 10 * (i + 1) + 5, 8)[ch] / paper[ch];  // the layer's transmittance
            EXPECT_NEAR(At(shown, 10 * (i + 1) + 5, 8)[ch], paper[ch] * (1.0f + o * (t - 1.0f)), 3e-3f)
                << "layer " << i << " channel " << ch;
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Layers, DisplayVisibility, ::testing::ValuesIn(VisibilityCases),
                         [](const auto& info) { return std::string(info.param.Name); });

int DifferingTexels(const std::vector<glm::vec4>& a, const std::vector<glm::vec4>& b)
{
    if (a.size() != b.size()) return int(std::max(a.size(), b.size()));
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// The renderer draws the lowest layer of a stack over no stack at all: the layer program must show
// exactly what it shows over a stack cleared to the empty one.
TEST_F(DisplayLayers, ALayerOverNoStackIsTheLayerOverTheEmptyStack)
{
    InitDisplay(64, 64);
    Paper->ArtworkInfo.LayerBlend = {0.5f, 0.0f, 0.0f};
    PaintThree();
    TGLTexture empty(64, 64, TGLTextureFormat::tfRGBAFloat16), overEmpty(64, 64, TGLTextureFormat::tfRGBAFloat16),
        overNone(64, 64, TGLTextureFormat::tfRGBAFloat16);
    Sim->TextureOp().ClearTexture(empty, glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
    Display->ViewCache.HasActiveCache = true;
    Display->ViewCache.ThreeStackMode = true;
    for (int layer = 0; layer < 3; ++layer) {
        Display->ViewCache.CurrentLayerIndex = layer;
        Display->ViewCache.RenderingInactiveLayer = layer != 0;
        Display->LayerUnderlayOverride = &empty;
        TGLTexture* a[1] = {&overEmpty};
        Sim->TextureOp().ProcessTexture(a, Sim->Shader("ShLayerRender"));
        Display->LayerUnderlayOverride = nullptr;
        Display->LayerUnderlayNone = true;
        TGLTexture* b[1] = {&overNone};
        Sim->TextureOp().ProcessTexture(b, Sim->Shader("ShLayerRender"));
        Display->LayerUnderlayNone = false;
        const auto painted = test::ReadTexels(overEmpty);
        EXPECT_EQ(DifferingTexels(test::ReadTexels(overNone), painted), 0) << "layer " << layer;
        EXPECT_GT(painted[std::size_t(8 * 64 + 40)].a, 0.1f) << "layer " << layer << " shows its paint";
    }
    Display->ViewCache = TDisplayViewCache();
}

struct TStackCase {
    const char* Name;
    int Before, After;  // the active layer while the stacks were filled, and now
};
std::ostream& operator<<(std::ostream& os, const TStackCase& c) { return os << c.Name; }

const TStackCase StackCases[] = {
    {"TopAfterMiddle", 1, 0},
    {"BottomAfterTop", 0, 2},
    {"MiddleAfterBottom", 2, 1},
};

class DisplayStacks : public DisplayLayers, public ::testing::WithParamInterface<TStackCase> {};

// Stacks a stack left unused or uncleared are never read: after pictures of other paint with
// another active layer, the picture equals the one a new renderer makes.
TEST_P(DisplayStacks, PictureNeverShowsWhatTheStacksHeldBefore)
{
    const TStackCase& c = GetParam();
    InitDisplay(64, 64);
    Paper->ArtworkInfo.LayerBlend = {0.5f, 0.0f, 0.0f};
    const auto green = [](int, int) { return Premultiplied({0.1f, 0.8f, 0.2f}, 0.9f); };
    test::Fill(ActivePaint(), green);
    test::Fill(StoredPaint(1), green);
    test::Fill(StoredPaint(2), green);
    Paper->LayerManager.SetActiveLayerIndex(c.Before);
    RenderFloats(true);
    Paper->LayerManager.SetActiveLayerIndex(0);
    PaintThree();
    Paper->LayerManager.SetActiveLayerIndex(c.After);
    const auto picture = RenderFloats(true);
    TArtworkRenderer fresh(*Sim, *Paper, *Display);
    fresh.Render(FloatTarget, TArtworkRenderOptions{true});
    EXPECT_EQ(DifferingTexels(picture, test::ReadTexels(FloatTarget)), 0);
    EXPECT_LT(Luminance(At(picture, 40, 8)), Luminance(At(picture, 4, 8)) - 0.1f) << "the paint is shown";
}
INSTANTIATE_TEST_SUITE_P(ActiveLayers, DisplayStacks, ::testing::ValuesIn(StackCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DisplayRender, OutOfRangeAndBrokenPaintRendersFiniteWithoutSpilling)
{
    InitDisplay(64, 64);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    test::Fill(ActivePaint(), [&](int x, int) {
        switch (x / 8) {
        case 0: return glm::vec4(4.0f, 0.0f, 0.0f, 5.0f);  // red far above 1
        case 1: return glm::vec4(-3.0f, 0.2f, 0.2f, 0.4f);
        case 2: return glm::vec4(nan, inf, 0.1f, -inf);
        default: return glm::vec4(0.0f);
        }
    });
    test::Fill(ActiveWater(), [&](int x, int) { return x < 16 ? glm::vec4(nan, 0.0f, inf, 0.0f) : glm::vec4(0.0f); });
    const auto px = RenderFloats();
    for (const glm::vec4& p : px)
        for (int ch = 0; ch < 4; ++ch) {
            ASSERT_TRUE(std::isfinite(p[ch]));
            ASSERT_GE(p[ch], 0.0f);
            ASSERT_LE(p[ch], 1.0f);
        }
    // The red overflow stays in red: green and blue are absorbed as by any amount-5 red pigment.
    EXPECT_GT(At(px, 4, 8).r, At(px, 4, 8).g);
    const TBitmap32 picture = Renderer->RenderBitmap();
    const TColor32 c = picture.Pixel(4, 8);
    EXPECT_GT((c >> 16) & 0xFF, (c >> 8) & 0xFF);
}

// The dry maps are 8-bit: values above one half must come back as written, never read as signed.
TEST_F(DisplayRender, EightBitDryMapsKeepTheirUpperHalf)
{
    InitDisplay(64, 64);
    TGLTexture& dryMask = Sim->DryPaintSet().Read("DryMaskMap");
    ASSERT_EQ(dryMask.Format(), TGLTextureFormat::tfRGBA);
    test::Fill(dryMask, [](int x, int) { return glm::vec4(230.0f / 255.0f, float(128 + x) / 255.0f, 0.0f, 0.0f); });
    Display->DryMaskFillMode = TDryMaskFillMode::dfJustRectify;
    Display->DryMaskUpdateSrcTexture = &dryMask;
    TGLTexture& out = Sim->DryPaintSet().Write("DryMaskMap");
    TGLTexture* target[1] = {&out};
    Sim->LoadShaders();
    Sim->TextureOp().ProcessTexture(target, Sim->Shader("ShDryMaskFill"));
    const auto back = test::ReadTexels(out);
    for (int x = 0; x < 32; ++x) {
        EXPECT_NEAR(back[std::size_t(x)].x, 230.0f / 255.0f, 0.1f / 255.0f);
        EXPECT_NEAR(back[std::size_t(x)].y, float(128 + x) / 255.0f, 0.1f / 255.0f);
    }
    // Settled paint in the upper half of the byte range shows heavier than in the lower half.
    test::Fill(ActiveSettled(), [](int x, int) {
        return x < 16 ? Premultiplied(glm::vec3(0.0f), 100.0f / 255.0f) : Premultiplied(glm::vec3(0.0f), 250.0f / 255.0f);
    });
    const auto px = RenderFloats();
    EXPECT_LT(Luminance(At(px, 24, 8)), Luminance(At(px, 8, 8)) - 0.1f);
}

TEST_F(DisplayRender, DryMaskFillRemovesMarksWhereWaterSpread)
{
    InitDisplay(64, 64);
    TGLTexture& dryMask = Sim->DryPaintSet().Read("DryMaskMap");
    test::Fill(dryMask, [](int, int) { return glm::vec4(0.5f, 200.0f / 255.0f, 0.0f, 0.0f); });
    test::Fill(Sim->WetMaskSet().Read("MaskMap"), [](int x, int) { return glm::vec4(1.0f, x < 16 ? 0.0f : 0.95f, 0.0f, 0.0f); });
    Display->DryMaskFillMode = TDryMaskFillMode::dfFillFromMxRho;
    Display->DryMaskUpdateSrcTexture = &dryMask;
    TGLTexture& out = Sim->DryPaintSet().Write("DryMaskMap");
    TGLTexture* target[1] = {&out};
    Sim->TextureOp().ProcessTexture(target, Sim->Shader("ShDryMaskFill"));
    const auto back = test::ReadTexels(out);
    EXPECT_NEAR(back[4].y, 200.0f / 255.0f, 0.5f / 255.0f) << "no water: the marks stay";
    EXPECT_EQ(back[28].y, 0.0f) << "water beyond the fill threshold: the gaps are filled";
    EXPECT_EQ(back[28].x, back[4].x) << "the apart value is kept";
}

TEST_F(DisplayRender, PicturesRoundTripThroughPNGAndFailedWritesKeepTheOldFile)
{
    InitDisplay(64, 64);
    test::Fill(ActivePaint(), [](int x, int y) { return Premultiplied(Blue, float(x + y) / 48.0f); });
    const TBitmap32 picture = Renderer->RenderBitmap();
    const std::string dir = std::filesystem::temp_directory_path() / "quillora-display-test";
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/picture.png";
    SaveBitmap32ToPNG(picture, file);
    TBitmap32 back;
    bool alpha = false;
    LoadPNGFileIntoBitmap32(back, file, alpha, MaxSimTextureSize());
    EXPECT_EQ(back, picture);
    EXPECT_THROW(SaveBitmap32ToPNG(picture, dir + "/missing-folder/picture.png"), EQuilloraError);
    EXPECT_THROW(SaveBitmap32ToPNG(TBitmap32(), file), EQuilloraError);
    LoadPNGFileIntoBitmap32(back, file, alpha, MaxSimTextureSize());
    EXPECT_EQ(back, picture) << "a refused write leaves the earlier file";
    std::filesystem::remove_all(dir);
}

// The picture writer goes through a private temporary file: a link planted at the name it once
// used is never followed, and a write that fails part-way leaves the old picture whole.
TEST(PictureFile, WriterNeverFollowsLinksAndKeepsTheOldFileOnFailure)
{
    TBitmap32 picture(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) picture.SetPixel(x, y, 0xFF000000u | TColor32(x * 4 << 16) | TColor32(y * 4));
    const TTempDir dir;
    const std::filesystem::path file = std::filesystem::path(dir.Path()) / "OUT.png";
    ExpectPlantedLinksUntouched(file, [&] { SaveBitmap32ToPNG(picture, file.string()); });
    ExpectFailedWriteLeavesTarget<EQuilloraError>(file, "an older picture", [&] { SaveBitmap32ToPNG(picture, file.string()); });
}

TEST_F(DisplayRender, TransparentPaperExportsAlphaFromTheColour)
{
    InitDisplay(64, 64);
    Paper->ArtworkInfo.SetAlphaMode(TAlphaMode::amTranslucent);
    test::Fill(ActivePaint(), [](int x, int) { return x < 16 ? Premultiplied(Blue, 0.5f) : glm::vec4(0.0f); });
    const auto file = RenderFloats(true);
    EXPECT_EQ(At(file, 24, 8).a, 0.0f) << "clean paper is left out";
    const glm::vec4 p = At(file, 8, 8);
    EXPECT_GT(p.a, 0.3f);
    // The picture over white looks as painted over white paper.
    Paper->ArtworkInfo.SetAlphaMode(TAlphaMode::amNoAlpha);
    const auto opaque = RenderFloats(true);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(p[ch] * p.a + (1.0f - p.a), At(opaque, 8, 8)[ch], 0.02f);
}

// Wet-laid paint darkens toward its boundary with clean paper (the boundary-darkening setting),
// and its outermost pigment thins where the paper lies low (the edge rougher), so a band of even
// paint is darker along its edges than in its middle, and its outermost column uneven there.
struct TBoundaryCase {
    const char* Name;
    bool Darkening, Rougher;
    bool EdgeDarker, EdgeRagged;
};
std::ostream& operator<<(std::ostream& os, const TBoundaryCase& c) { return os << c.Name; }

const TBoundaryCase BoundaryCases[] = {
    {"Default", true, true, true, true},
    {"DarkeningOnly", true, false, true, false},
    {"RougherOnly", false, true, false, true},
    {"Off", false, false, false, false},
};

class DisplayBoundary : public DisplayRender, public ::testing::WithParamInterface<TBoundaryCase> {};

TEST_P(DisplayBoundary, EvenPaintShowsItsEdge)
{
    const TBoundaryCase& c = GetParam();
    InitDisplay(64, 64);
    Paper->ArtworkInfo.SetTextureDegree(0.0f);
    Model->SetChecked(sCheckBox_BoundaryDarkening, c.Darkening);
    Model->SetChecked(sCheckBox_Edge_Rougher, c.Rougher);
    test::Fill(ActivePaint(), [](int x, int) { return x >= 16 && x < 48 ? Premultiplied(Ink, 0.5f) : glm::vec4(0.0f); });
    const auto px = RenderFloats();
    // Mean red of the painted pixels one to three texels inside the left edge, and of the middle;
    // the spread of the outermost column's tone, which is painted all along (anti-aliased).
    double edge = 0, middle = 0;
    int edgeCount = 0, middleCount = 0, outerPainted = 0;
    std::vector<float> outer;
    for (int y = 0; y < 64; ++y) {
        for (int x = 17; x < 20; ++x)
            if (At(px, x, y).r < 0.99f) edge += At(px, x, y).r, ++edgeCount;
        for (int x = 28; x < 36; ++x) middle += At(px, x, y).r, ++middleCount;
        if (At(px, 16, y).r < 0.99f) ++outerPainted;
        outer.push_back(At(px, 16, y).r);
    }
    const float outerMean = std::accumulate(outer.begin(), outer.end(), 0.0f) / 64.0f;
    float outerSpread = 0.0f;
    for (float v : outer) outerSpread = std::max(outerSpread, std::abs(v - outerMean));
    EXPECT_EQ(outerPainted, 64);
    ASSERT_GT(edgeCount, 0);
    edge /= edgeCount;
    middle /= middleCount;
    if (c.EdgeDarker)
        EXPECT_LT(edge, middle - 0.03) << "the rim is darker than the middle";
    else
        EXPECT_GE(edge, middle - 1e-3) << "no rim (the rougher only ever takes paint away)";
    if (c.EdgeRagged)
        EXPECT_GT(outerSpread, 0.05f) << "the outermost column thins where the paper is low";
    else
        EXPECT_LT(outerSpread, 0.01f) << "even paint on even paper keeps an even edge";
}
INSTANTIATE_TEST_SUITE_P(Settings, DisplayBoundary, ::testing::ValuesIn(BoundaryCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A faint wash rounded to 8 bits would band into flat steps; dithered, its pixels straddle the
// steps and their mean keeps the exact tone. Clean paper and solid paint stay exact.
TEST_F(DisplayRender, FaintWashesAreDitheredInEightBits)
{
    InitDisplay(64, 64);
    Paper->ArtworkInfo.SetTextureDegree(0.0f);
    // The solid band's edges darken by design where it meets clean paper; this is about rounding.
    Model->SetChecked(sCheckBox_BoundaryDarkening, false);
    Model->SetChecked(sCheckBox_Edge_Rougher, false);
    test::Fill(ActivePaint(), [](int x, int) {
        return x < 32 ? Premultiplied(Blue, 0.004f) : (x < 48 ? Premultiplied(Blue, 0.6f) : glm::vec4(0.0f));
    });
    const auto exact = RenderFloats();
    const TBitmap32 picture = Renderer->RenderBitmap();
    double sum = 0.0, exactSum = 0.0;
    std::set<int> levels, solidLevels, paperLevels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int red = int((picture.Pixel(x, 63 - y) >> 16) & 0xFF);
            // Away from the bands' anti-aliased edges.
            if (x < 30) {
                sum += red;
                exactSum += At(exact, x, y).r * 255.0;
                levels.insert(red);
            } else if (x >= 34 && x < 46) {
                solidLevels.insert(red);
            } else if (x >= 50) {
                paperLevels.insert(red);
            }
        }
    EXPECT_GE(levels.size(), 2u) << "the faint wash is dithered";
    EXPECT_NEAR(sum / (30.0 * 64.0), exactSum / (30.0 * 64.0), 0.25) << "and keeps its tone on average";
    EXPECT_EQ(solidLevels.size(), 1u);
    EXPECT_EQ(paperLevels, std::set<int>{255});
}

// The layer render without an active view cache reports it and renders layer 0; a layer index
// beyond the list renders nothing of its own, only the stack below.
TEST_F(DisplayRender, LayerRenderFallsBackSafely)
{
    InitDisplay(64, 64);
    std::vector<std::string> console;
    Display->OnConsole = [&](const std::string& s) { console.push_back(s); };
    test::Fill(StoredPaint(1), [](int, int) { return Premultiplied(Red, 0.8f); });
    test::Fill(ActivePaint(), [](int, int) { return Premultiplied(Blue, 0.8f); });
    TGLTexture below(64, 64, TGLTextureFormat::tfRGBAFloat16), out(64, 64, TGLTextureFormat::tfRGBAFloat16);
    test::Fill(below, [](int, int) { return glm::vec4(0.5f, 0.6f, 0.7f, 0.25f); });
    Display->LayerUnderlayOverride = &below;
    TGLTexture* target[1] = {&out};
    Display->ViewCache.HasActiveCache = true;
    Display->ViewCache.CurrentLayerIndex = 7;
    Sim->TextureOp().ProcessTexture(target, Sim->Shader("ShLayerRender"));
    glm::vec4 p = test::ReadTexels(out)[100];
    EXPECT_NEAR(p.r, 0.5f, 1e-3f);
    EXPECT_NEAR(p.g, 0.6f, 1e-3f);
    EXPECT_NEAR(p.b, 0.7f, 1e-3f);
    EXPECT_NEAR(p.a, 0.25f, 1e-3f);
    EXPECT_TRUE(console.empty());
    Display->ViewCache.HasActiveCache = false;
    Sim->TextureOp().ProcessTexture(target, Sim->Shader("ShLayerRender"));
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], "ShLayerRenderApply(): CacheManager.ActiveCache is nil");
    p = test::ReadTexels(out)[100];
    EXPECT_GT(p.b, p.r) << "layer 0, the active blue one, is drawn";
    Display->LayerUnderlayOverride = nullptr;
}

// The paper plane's one-pass view and the view cache's layer stacks show the same picture.
TEST_F(DisplayRender, PaperPlaneViewMatchesTheCachedRender)
{
    InitDisplay(64, 64);
    Paper->ArtworkInfo.LayerBlend = {0.5f, 0.0f, 0.0f};
    Paper->LayerManager.Layer(1).PaintLayerInfo.LayerAlpha = 0.6f;
    test::Fill(ActivePaint(), [](int x, int) { return x >= 8 ? Premultiplied(Red, 0.5f) : glm::vec4(0.0f); });
    test::Fill(StoredPaint(1), [](int x, int) { return x >= 24 ? Premultiplied(Blue, 0.6f) : glm::vec4(0.0f); });
    test::Fill(StoredPaint(2), [](int, int y) { return y >= 32 ? Premultiplied(Green, 0.6f) : glm::vec4(0.0f); });
    test::Fill(ActiveWater(), [](int x, int) { return x < 40 ? glm::vec4(0.4f, 0.0f, 0.0f, 0.0f) : glm::vec4(0.0f); });
    const auto cached = RenderFloats();
    TGLTexture plane(64, 64, TGLTextureFormat::tfRGBAFloat32);
    TGLTexture* target[1] = {&plane};
    Sim->TextureOp().ProcessTexture(target, Sim->Shader("ShPaintVis"));
    const auto direct = test::ReadTexels(plane);
    float worst = 0.0f;
    for (std::size_t i = 0; i < direct.size(); ++i)
        for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::fabs(direct[i][ch] - cached[i][ch]));
    EXPECT_LT(worst, 2e-3f);
}

TEST_F(DisplayRender, LightBoxFadesTheReferenceTowardWhiteAndShowsItsDegree)
{
    InitDisplay(64, 64);
    TGLTexture picture(4, 4, TGLTextureFormat::tfRGBA), lit(4, 4, TGLTextureFormat::tfRGBA);
    test::Fill(picture, [](int, int) { return glm::vec4(0.2f, 0.4f, 0.6f, 0.8f); });
    std::vector<std::pair<std::string, float>> shown;
    Display->OnDisplayValue = [&](std::string_view name, float v) { shown.emplace_back(std::string(name), v); };
    Display->LightBoxSource = &picture;
    Display->LightBoxDegree = 0.5f;
    TGLTexture* target[1] = {&lit};
    Sim->TextureOp().ProcessTexture(target, Sim->Shader("ShOpLightBox"));
    const glm::vec4 p = test::ReadTexels(lit)[5];
    EXPECT_NEAR(p.r, 0.6f, 1.0f / 255.0f);
    EXPECT_NEAR(p.b, 0.8f, 1.0f / 255.0f);
    EXPECT_NEAR(p.a, 0.8f, 1.0f / 255.0f) << "the picture's alpha stays";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "LightBoxDegree");
    EXPECT_EQ(shown[0].second, 0.5f);
}

// Where a dry brush passed, pigment shows only where its bristles touched: rows the bristles
// skipped stay near paper white, touched rows show the paint; without dry-brush marks the same
// paint shows evenly.
TEST_F(DisplayRender, DryBrushMarksShowAsStreaks)
{
    InitDisplay(64, 64);
    test::Fill(ActivePaint(), [](int, int) { return Premultiplied(Ink, 0.5f); });
    const auto even = RenderFloats();
    test::Fill(Sim->DryPaintSet().Read("DryMaskMap"), [](int, int y) {
        return glm::vec4(0.5f, (y / 4) % 2 == 0 ? 1.0f / 255.0f : 1.0f, 0.0f, 0.0f);
    });
    const auto streaked = RenderFloats();
    float gap = 0.0f, touched = 0.0f, plain = 0.0f;
    for (int x = 0; x < 64; ++x) {
        gap += Luminance(At(streaked, x, 1)) / 64.0f;
        touched += Luminance(At(streaked, x, 5)) / 64.0f;
        plain += Luminance(At(even, x, 5)) / 64.0f;
    }
    EXPECT_GT(gap, 0.9f) << "skipped rows stay near paper white";
    EXPECT_NEAR(touched, plain, 0.05f) << "touched rows show the paint";
    EXPECT_LT(touched, gap - 0.4f);
}

// A float uniform of the program that is current after Apply.
float CurrentUniform(const char* name)
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    const GLint location = glGetUniformLocation(GLuint(program), name);
    float v = -1.0f;
    if (location >= 0) glGetUniformfv(GLuint(program), location, &v);
    return v;
}

struct TWetAreaCase {
    const char* Name;
    bool Erasing, ResidueHint, Shift, WetAreaVis;
    float Mode;
};
std::ostream& operator<<(std::ostream& os, const TWetAreaCase& c) { return os << c.Name; }

const TWetAreaCase WetAreaCases[] = {
    {"ErasingWithHint", true, true, false, false, 2.0f},
    {"ErasingWithHintShiftHeld", true, true, true, true, 1.0f},
    {"ErasingShiftInvertsNoHint", true, false, true, false, 2.0f},
    {"ErasingShiftHeldNoWetArea", true, true, true, false, 0.0f},
    {"WetAreaShown", false, true, false, true, 1.0f},
    {"Nothing", false, false, false, false, 0.0f},
};

class DisplayWetArea : public test::TDisplaySuite, public ::testing::WithParamInterface<TWetAreaCase> {};

TEST_P(DisplayWetArea, CompositeHintModeFollowsEraserHintAndShift)
{
    const TWetAreaCase& c = GetParam();
    InitDisplay(64, 64);
    Model->SetChecked(sCheckBox_Show_Hint_Eraser_Residue, c.ResidueHint);
    Display->EraserErasing = c.Erasing;
    Display->ShiftPressed = c.Shift;
    Display->WetAreaVisOn = c.WetAreaVis;
    ASSERT_TRUE(Sim->Shader("ShCacheCompositeEx").Apply());
    EXPECT_EQ(CurrentUniform("uWetAreaMode"), c.Mode);
    glUseProgram(0);
}
INSTANTIATE_TEST_SUITE_P(Hints, DisplayWetArea, ::testing::ValuesIn(WetAreaCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DisplayRender, BrushOutlineDrawsAtFixedOpacities)
{
    InitDisplay(64, 64);
    Display->BrushDisplay.Opacity = 0.3f;
    for (bool outline : {false, true}) {
        Display->BrushDisplay.OutlineDrawn = outline;
        ASSERT_TRUE(Sim->Shader("ShTuftVis").Apply());
        EXPECT_EQ(CurrentUniform("uBrushOpacity"), outline ? 1.0f : 0.3f);
        ASSERT_TRUE(Sim->Shader("ShTuftSimple").Apply());
        EXPECT_EQ(CurrentUniform("uBrushOpacity"), outline ? 0.95f : 0.3f);
    }
    glUseProgram(0);
}

// Every display, brush-display and dry-mask-repair handler binds only names its program declares
// (an undeclared name throws here), walking the catalogue for the components it handles.
TEST_F(DisplayRender, EveryDisplayHandlerBindsItsProgram)
{
    InitDisplay(64, 64);
    Sim->LoadShadersForLiteMode();
    Display->ViewCache.HasActiveCache = true;
    TGLTexture stack(32, 16, TGLTextureFormat::tfRGBAFloat16);
    test::Fill(stack, [](int, int) { return glm::vec4(1.0f); });
    for (auto& s : Display->ViewCache.Stack) s = &stack;
    Display->ViewCache.CacheMaterialCount = 3;
    Display->WetAreaShowDown = true;
    Display->EraserErasing = true;
    int applied = 0;
    for (const auto& row : ShaderCatalogue) {
        const auto& mine = TPaintDisplay::HandledComponents();
        if (std::find(mine.begin(), mine.end(), row.Name) == mine.end()) continue;
        TGLSLShader& sh = Sim->Shader(row.Name);
        if (!sh.HasProgram()) continue;
        EXPECT_NO_THROW(sh.Apply()) << row.Name;
        ++applied;
    }
    glUseProgram(0);
    EXPECT_GT(applied, 0);
    stack = TGLTexture();
}

// ---- texture inspection: the channel shown and what special values look like

struct TInspectionRow {
    const char* Name;
    glm::vec4 Texel;
    int Channel;
    bool SpecialValues;
    glm::vec3 Expected;
};
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();
const glm::vec4 Mixed{0.2f, 0.4f, 0.6f, 0.8f};
const auto& Special = TPaintDisplay::SpecialValueColours;
const TInspectionRow InspectionRows[] = {
    {"Colour", Mixed, 0, true, {0.2f, 0.4f, 0.6f}},
    {"Red", Mixed, 1, true, glm::vec3(0.2f)},
    {"Green", Mixed, 2, true, glm::vec3(0.4f)},
    {"Blue", Mixed, 3, true, glm::vec3(0.6f)},
    {"Alpha", Mixed, 4, true, glm::vec3(0.8f)},
    {"BelowZeroStandsOut", {-1.0f, 0.5f, 0.5f, 1.0f}, 0, true, glm::vec3(Special[0])},
    {"BelowZeroClampedOtherwise", {-1.0f, 0.5f, 0.5f, 1.0f}, 0, false, {0.0f, 0.5f, 0.5f}},
    {"AboveOneStandsOut", {0.5f, 2.0f, 0.5f, 1.0f}, 0, true, glm::vec3(Special[1])},
    {"AboveOneInAChannelNotShown", {0.5f, 2.0f, 0.5f, 1.0f}, 1, true, glm::vec3(0.5f)},
    {"NotANumber", {NaN, 0.5f, 0.5f, 1.0f}, 0, true, glm::vec3(Special[2])},
    {"NotANumberInAlphaLeftOutOfColour", {0.2f, 0.4f, 0.6f, NaN}, 0, true, {0.2f, 0.4f, 0.6f}},
    {"NotANumberInTheAlphaShown", {0.2f, 0.4f, 0.6f, NaN}, 4, true, glm::vec3(Special[2])},
    {"NotANumberBlackOtherwise", {NaN, 0.5f, 0.5f, 1.0f}, 1, false, glm::vec3(0.0f)},
    {"Infinite", {0.5f, Inf, 0.5f, 1.0f}, 2, true, glm::vec3(Special[3])},
};

class DisplayInspection : public test::TDisplaySuite, public ::testing::WithParamInterface<TInspectionRow> {};

// The texture drawn over the middle of a cleared target: the middle shows the row's value, the
// corners stay as they were.
TEST_P(DisplayInspection, ShowsTheChosenChannelAndMarksSpecialValues)
{
    const TInspectionRow& row = GetParam();
    InitDisplay(64, 64);
    Model->SetValue(sCheckBox_UseSpecialVis, row.SpecialValues ? 1 : 0);
    Display->DebugTexChannel = row.Channel;
    TGLTexture source(4, 4, TGLTextureFormat::tfRGBAFloat32);
    test::Fill(source, [&](int, int) { return row.Texel; });
    TGLTexture target(8, 8, TGLTextureFormat::tfRGBAFloat32);
    TGLFBORenderer fbo("FBOInspect");
    fbo.ClearColor = glm::vec4(0.0f);
    fbo.SetTextureTargets = [&](TGLFBORenderer& r) { r.SetColorTarget(TColorTarget{0}, target); };
    fbo.OnDraw = [&](TGLFBORenderer&) { Display->DrawInspectedTexture(source, {-0.5f, -0.5f}, {0.5f, 0.5f}); };
    fbo.Render();
    const std::vector<glm::vec4> px = test::ReadTexels(target);
    const glm::vec4 middle = px[4 * 8 + 4];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(middle[c], row.Expected[c], 0.006f) << "channel " << c;
    EXPECT_EQ(middle.a, 1.0f);
    EXPECT_EQ(px[0], glm::vec4(0.0f));
    EXPECT_EQ(px[63], glm::vec4(0.0f));
    EXPECT_EQ(Display->InspectedTexture, nullptr) << "nothing is left pointing at the source";
    source = TGLTexture();
    target = TGLTexture();
}

INSTANTIATE_TEST_SUITE_P(Rows, DisplayInspection, ::testing::ValuesIn(InspectionRows),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
