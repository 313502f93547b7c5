// Quarter mode remapping and colour negation, texel for texel on the headless context.
#include "EngineTestUtil.h"

#include "engine/artwork/ArtworkInfo.h"
#include "engine/artwork/Paper.h"

namespace quillora {
namespace {

using enum TGLTextureFormat;
using enum TQuarter;

// Quarter mode on an 8 x 8 map whose texels are all different. Row 0 is the bottom of the paper,
// so the top quarters are rows 4 to 7.
constexpr int N = 8;
glm::vec4 Distinct(int x, int y) { return {float(x), float(y), float(x + N * y), 1.0f}; }

bool IsRight(TQuarter q) { return q == qtTopRight || q == qtBottomRight; }
bool IsTop(TQuarter q) { return q == qtTopRight || q == qtTopLeft; }
TQuarter QuarterOf(int x, int y)
{
    if (y >= N / 2) return x >= N / 2 ? qtTopRight : qtTopLeft;
    return x >= N / 2 ? qtBottomRight : qtBottomLeft;
}
// Position of a quarter counter-clockwise from the top right.
int Turns(TQuarter q)
{
    switch (q) {
    case qtTopRight: return 0;
    case qtTopLeft: return 1;
    case qtBottomLeft: return 2;
    default: return 3;
    }
}
// Texel p turned a quarter clockwise about the map's centre.
glm::ivec2 Clockwise(glm::ivec2 p) { return {p.y, N - 1 - p.x}; }

// Which texel of the painted quarter a target texel shows: the flips mirror across the centre
// lines; the rotations turn the painted quarter about the centre into place; rotate-and-flip
// first flips the painted quarter about its own centre line (left to right for the top-right and
// bottom-left quarters, top to bottom for the other two), in the quarters it is turned into.
glm::ivec2 ExpectedSource(TQuarter painted, TQuarterMode mode, int x, int y)
{
    const TQuarter q = QuarterOf(x, y);
    if (mode == TQuarterMode::qmFlips)
        return {IsRight(q) == IsRight(painted) ? x : N - 1 - x, IsTop(q) == IsTop(painted) ? y : N - 1 - y};
    glm::ivec2 p{x, y};
    const int turns = (Turns(q) - Turns(painted) + 4) % 4;
    for (int i = 0; i < turns; ++i) p = Clockwise(p);
    if (mode == TQuarterMode::qmRotate90Flips && turns % 2 == 1) {
        const int h = N / 2;
        if (painted == qtTopRight || painted == qtBottomLeft)
            p.x = p.x < h ? h - 1 - p.x : N + h - 1 - p.x;
        else
            p.y = p.y < h ? h - 1 - p.y : N + h - 1 - p.y;
    }
    return p;
}

struct TQuarterCase {
    const char* Name;
    TQuarter Painted;
    TQuarterMode Mode;
};
std::ostream& operator<<(std::ostream& os, const TQuarterCase& c) { return os << c.Name; }

class QuarterRemap : public test::TTextureOpSuiteWithParam<TQuarterCase> {};

TEST_P(QuarterRemap, EveryQuarterShowsThePaintedOneInPlace)
{
    const TQuarterCase& c = GetParam();
    TQuarterModeMan man;
    man.SetQuarterMode(c.Mode);
    TQuarterParam param;
    man.GetParam(c.Painted, param);

    TGLTexture src(N, N, tfRGBAFloat32), dst(N, N, tfRGBAFloat32);
    test::FillExact(src, Distinct);
    Op->RemapToQuarter(dst, src, param);
    // In place (the quarter input is the target itself) gives the same result.
    TGLTexture inPlace(N, N, tfRGBAFloat16);
    test::FillExact(inPlace, Distinct);
    Op->RemapToQuarter(inPlace, inPlace, param);

    auto got = test::ReadFloats(dst), gotInPlace = test::ReadFloats(inPlace);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const glm::ivec2 s = ExpectedSource(c.Painted, c.Mode, x, y);
            ASSERT_EQ(QuarterOf(s.x, s.y), c.Painted) << "the expectation leaves the painted quarter";
            ASSERT_EQ(test::TexelAt(got, N, x, y), Distinct(s.x, s.y)) << "texel " << x << "," << y;
            ASSERT_EQ(test::TexelAt(gotInPlace, N, x, y), Distinct(s.x, s.y)) << "in place, texel " << x << "," << y;
        }
}

constexpr TQuarterCase QuarterCases[] = {
    {"FlipsTopRight", qtTopRight, TQuarterMode::qmFlips},
    {"FlipsBottomRight", qtBottomRight, TQuarterMode::qmFlips},
    {"FlipsTopLeft", qtTopLeft, TQuarterMode::qmFlips},
    {"FlipsBottomLeft", qtBottomLeft, TQuarterMode::qmFlips},
    {"Rotate90TopRight", qtTopRight, TQuarterMode::qmRotate90},
    {"Rotate90BottomRight", qtBottomRight, TQuarterMode::qmRotate90},
    {"Rotate90TopLeft", qtTopLeft, TQuarterMode::qmRotate90},
    {"Rotate90BottomLeft", qtBottomLeft, TQuarterMode::qmRotate90},
    {"Rotate90FlipTopRight", qtTopRight, TQuarterMode::qmRotate90Flips},
    {"Rotate90FlipBottomRight", qtBottomRight, TQuarterMode::qmRotate90Flips},
    {"Rotate90FlipTopLeft", qtTopLeft, TQuarterMode::qmRotate90Flips},
    {"Rotate90FlipBottomLeft", qtBottomLeft, TQuarterMode::qmRotate90Flips},
};
INSTANTIATE_TEST_SUITE_P(Modes, QuarterRemap, ::testing::ValuesIn(QuarterCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Before the brush has chosen a quarter the record names none: the map is kept, not collapsed
// onto one texel.
TEST_F(QuarterRemap, NoQuarterChosenKeepsTheMap)
{
    TQuarterModeMan man;
    const TQuarterParam none = man.GetParam();  // qtUndefined in qmFlips: zero vectors
    TGLTexture src(N, N, tfRGBA), dst(N, N, tfRGBA), inPlace(N, N, tfRGBA);
    test::FillExact(src, test::Pattern);
    test::FillExact(inPlace, test::Pattern);
    test::FillExact(dst, [](int, int) { return glm::vec4(0.0f); });
    Op->RemapToQuarter(dst, src, none);
    Op->RemapToQuarter(inPlace, inPlace, none);
    EXPECT_EQ(test::ReadRaw(dst), test::ReadRaw(src));
    EXPECT_EQ(test::ReadRaw(inPlace), test::ReadRaw(src));
}

// Negate Color on a small paper of three layers: the active layer's maps (half-float wet paint,
// 8-bit settled paint) and the other layers' 8-bit copies.
class NegateColor : public test::TTextureOpSuite {
protected:
    static constexpr int PW = 8, PH = 6, DW = 16, DH = 12;
    TGLMaterialLibrary MLPaintMap{"MLPaintMap"}, MLLBM{"MLLBM"}, MLWetMask{"MLWetMask"}, MLDryPaint{"MLDryPaint"};
    std::unique_ptr<TGLMatLibPingPong> PaintMap, LBM, WetMask, DryPaint;
    TCurrentArtworkFile File;
    TSettingsModel Settings;
    std::unique_ptr<TLayerPasses> Passes;
    std::unique_ptr<TPaper> Paper;

    void SetUp() override
    {
        test::TTextureOpSuite::SetUp();
        if (IsSkipped()) return;
        MLPaintMap.Add("PaintMap");
        for (const char* n : {"AggreMap", "Dist0Map", "Dist1Map", "Dist2Map"}) MLLBM.Add(n);
        MLWetMask.Add("MaskMap");
        for (const char* n : {"DryPaintMap", "DryMaskMap", "DryAttribMap"}) MLDryPaint.Add(n);
        PaintMap = std::make_unique<TGLMatLibPingPong>(MLPaintMap, *Op);
        LBM = std::make_unique<TGLMatLibPingPong>(MLLBM, *Op);
        WetMask = std::make_unique<TGLMatLibPingPong>(MLWetMask, *Op);
        DryPaint = std::make_unique<TGLMatLibPingPong>(MLDryPaint, *Op);
        PaintMap->SetSizeAndFormat(PW, PH, tfRGBAFloat16);
        LBM->SetSizeAndFormat(PW, PH, tfRGBAFloat16);
        WetMask->SetSizeAndFormat(PW, PH, tfRGBAFloat16);
        DryPaint->SetSizeAndFormat(DW, DH, tfRGBA);
        Passes = std::make_unique<TLayerPasses>(Maps(), *Shaders, *Op, File, Settings);
        Paper = std::make_unique<TPaper>();
        Paper->Init(*Passes);
    }
    void TearDown() override
    {
        Paper.reset();
        Passes.reset();
        PaintMap.reset();
        LBM.reset();
        WetMask.reset();
        DryPaint.reset();
        test::TTextureOpSuite::TearDown();
    }
    TActiveLayerMLPPSet Maps() const { return {PaintMap.get(), LBM.get(), WetMask.get(), DryPaint.get(), nullptr}; }
};

// Wet paint in steps of 1/64, which half floats hold on both sides of the inversion.
glm::vec4 WetPaint(int x, int y)
{
    return {float((x * 7 + y * 3) % 65) / 64.0f, float((x * 5 + y * 11) % 65) / 64.0f, float((x + y) % 65) / 64.0f,
            float((x * 3 + y) % 9) / 8.0f};
}
glm::vec4 Inverted(glm::vec4 c) { return {1.0f - c.r, 1.0f - c.g, 1.0f - c.b, c.a}; }

TEST_F(NegateColor, InvertsEveryLayersPaintAndASecondTimeGivesItBack)
{
    using namespace layer_maps;
    ASSERT_EQ(Paper->LayerManager.Count(), 3);
    ASSERT_TRUE(Paper->ActiveLayer().IsActive());
    TCustomPaintLayer& below = Paper->LayerManager.Layer(1);
    const auto settledA = [](int x, int y) { return test::Pattern(x, y); };
    const auto settledB = [](int x, int y) { return test::Pattern(y + 3, x); };

    test::FillExact(PaintMap->Read(layer_maps::PaintMap), WetPaint);
    test::FillExact(PaintMap->Write(layer_maps::PaintMap), [](int, int) { return glm::vec4(0.5f); });
    test::FillExact(DryPaint->Read(DryPaintMap), settledA);
    test::FillExact(DryPaint->Read(DryMaskMap), settledB);
    test::FillExact(below.BufferTex(LyPaintMap), settledB);
    test::FillExact(below.BufferTex(LyDryPaintMap), settledA);
    const auto dryMask = test::ReadRaw(DryPaint->Read(DryMaskMap));
    const auto belowPaint = test::ReadFloats(below.BufferTex(LyPaintMap));
    const auto belowDry = test::ReadRaw(below.BufferTex(LyDryPaintMap));
    const auto activeDry = test::ReadRaw(DryPaint->Read(DryPaintMap));

    Paper->NegateColor(*Op, Maps());

    // Active layer: both copies of each paint map hold the inverted colour, amounts kept.
    for (TGLTexture* t : {&PaintMap->Read(layer_maps::PaintMap), &PaintMap->Write(layer_maps::PaintMap)}) {
        const auto got = test::ReadFloats(*t);
        for (int y = 0; y < PH; ++y)
            for (int x = 0; x < PW; ++x)
                ASSERT_EQ(test::TexelAt(got, PW, x, y), Inverted(WetPaint(x, y))) << "wet paint " << x << "," << y;
    }
    // 8-bit maps: each colour byte b becomes 255 - b, nothing clamps to zero.
    const auto inverted8 = [](std::vector<std::byte> raw) {
        for (std::size_t i = 0; i < raw.size(); ++i)
            if (i % 4 != 3) raw[i] = std::byte(255 - std::to_integer<int>(raw[i]));
        return raw;
    };
    EXPECT_EQ(test::ReadRaw(DryPaint->Read(DryPaintMap)), inverted8(activeDry));
    EXPECT_EQ(test::ReadRaw(DryPaint->Write(DryPaintMap)), inverted8(activeDry));
    // The stored wet paint is in half floats: its colour becomes 1 - c, to half-float precision.
    const auto nearly = [&](const std::vector<glm::vec4>& got, const std::vector<glm::vec4>& want, bool invert, const char* what) {
        for (int y = 0; y < PH; ++y)
            for (int x = 0; x < PW; ++x) {
                const glm::vec4 w = invert ? Inverted(test::TexelAt(want, PW, x, y)) : test::TexelAt(want, PW, x, y);
                const glm::vec4 g = test::TexelAt(got, PW, x, y);
                for (int k = 0; k < 4; ++k) ASSERT_NEAR(g[k], w[k], 1e-3f) << what << " " << x << "," << y;
            }
    };
    nearly(test::ReadFloats(below.BufferTex(LyPaintMap)), belowPaint, true, "stored wet paint");
    EXPECT_EQ(test::ReadRaw(below.BufferTex(LyDryPaintMap)), inverted8(belowDry));
    EXPECT_EQ(test::ReadRaw(DryPaint->Read(DryMaskMap)), dryMask) << "the dry mask is no colour";

    Paper->NegateColor(*Op, Maps());
    const auto wet = test::ReadFloats(PaintMap->Read(layer_maps::PaintMap));
    for (int y = 0; y < PH; ++y)
        for (int x = 0; x < PW; ++x) ASSERT_EQ(test::TexelAt(wet, PW, x, y), WetPaint(x, y)) << x << "," << y;
    EXPECT_EQ(test::ReadRaw(PaintMap->Write(layer_maps::PaintMap)), test::ReadRaw(PaintMap->Read(layer_maps::PaintMap)));
    EXPECT_EQ(test::ReadRaw(DryPaint->Read(DryPaintMap)), activeDry);
    nearly(test::ReadFloats(below.BufferTex(LyPaintMap)), belowPaint, false, "stored wet paint back");
    EXPECT_EQ(test::ReadRaw(below.BufferTex(LyDryPaintMap)), belowDry);
}

} // namespace
} // namespace quillora
