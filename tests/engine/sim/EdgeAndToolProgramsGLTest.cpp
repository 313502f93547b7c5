// The smaller programs, each drawn by its handler over a small target and read back: the
// boundary walls of the wet mask, the water lattice and the paint map, the stamp's Gaussian, the
// wet mask regenerated from loaded dry-brush marks, the disorder operation, the effects display
// and the handle's wetness indicator.
#include "SimTestFixture.h"

#include "brush/Effectors.h"

#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace quillora::test {
namespace {

using enum TSettingId;

glm::vec4 At(const std::vector<float>& t, int w, int x, int y)
{
    const std::size_t i = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
    return {t[i], t[i + 1], t[i + 2], t[i + 3]};
}

void ExpectNear(const glm::vec4& got, const glm::vec4& want, float tol, const std::string& what)
{
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], tol) << what << " channel " << k;
}

class EdgeAndToolPrograms : public TSimSuite {
protected:
    void SetUp() override
    {
        TSimSuite::SetUp();
        InitSim(64, 64, 1, 2);
    }
    // The program of `component` (its handler binding its inputs) over a w x h float target.
    std::vector<float> Draw(const char* component, int w = 8, int h = 8)
    {
        TGLTexture target(w, h, TGLTextureFormat::tfRGBAFloat32);
        Sim->TextureOp().ProcessTexture(target, Sim->Shader(component), false);
        return ReadFloats(target);
    }
};

// ---- boundary walls

TEST_F(EdgeAndToolPrograms, PaintMapWallHoldsNoPigment)
{
    TGLTexture target(8, 8, TGLTextureFormat::tfRGBAFloat32);
    FillValue(target, {0.3f, 0.2f, 0.1f, 0.5f});
    Sim->TextureOp().ProcessTexture(target, Sim->Shader("ShBCPaintMap"), false);
    const std::vector<float> v = ReadFloats(target);
    ExpectNear(At(v, 8, 3, 4), glm::vec4(0.0f), 0.0f, "wall texel");
}

// The blocking wall is dry paper that never wets, whatever the mask held.
TEST_F(EdgeAndToolPrograms, MaskWallIsDryPaper)
{
    TGLTexture target(8, 8, TGLTextureFormat::tfRGBAFloat32);
    FillValue(target, {1.0f, 0.6f, 1.0f, 0.5f});
    Sim->TextureOp().ProcessTexture(target, Sim->Shader("ShBCMask"), false);
    ExpectNear(At(ReadFloats(target), 8, 0, 7), glm::vec4(0.0f), 0.0f, "wall texel");
}

// The inflow wall's populations are the state the flow pass itself stores for saturated water at
// rest: rebuilding them from its water map alone gives the same numbers, and f0 = rho - sum stays
// positive.
TEST_F(EdgeAndToolPrograms, InflowWallHoldsSaturatedWaterAtRest)
{
    std::array<TGLTexture, 3> wall{TGLTexture(4, 4, TGLTextureFormat::tfRGBAFloat32),
                                   TGLTexture(4, 4, TGLTextureFormat::tfRGBAFloat32),
                                   TGLTexture(4, 4, TGLTextureFormat::tfRGBAFloat32)};
    std::array<TGLTexture*, 3> targets{&wall[0], &wall[1], &wall[2]};
    Sim->TextureOp().ProcessTexture(targets, Sim->Shader("ShBCLBM"));
    const glm::vec4 d0 = At(ReadFloats(wall[0]), 4, 1, 1);
    const glm::vec4 d1 = At(ReadFloats(wall[1]), 4, 1, 1);
    const glm::vec4 d2 = At(ReadFloats(wall[2]), 4, 1, 1);
    EXPECT_FLOAT_EQ(d0.x, 1.0f) << "saturated";
    EXPECT_EQ(d0.y, 0.0f);
    EXPECT_EQ(d0.w, 0.0f);
    const float moving = d1.x + d1.y + d1.z + d1.w + d2.x + d2.y + d2.z + d2.w;
    EXPECT_GT(d0.x - moving, 0.0f) << "f0";

    // The lattice's own rebuild from that water map.
    TGLMatLibPingPong& lbm = Sim->LBMSet();
    FillValue(lbm.Read("Dist0Map"), d0);
    Sim->RebuildDistributions();
    const std::vector<float> r1 = ReadFloats(lbm.Read("Dist1Map")), r2 = ReadFloats(lbm.Read("Dist2Map"));
    // Within the half-float rounding of the lattice maps.
    ExpectNear(At(r1, lbm.Read("Dist1Map").Width(), 5, 5), d1, 1e-4f, "Dist1Map");
    ExpectNear(At(r2, lbm.Read("Dist2Map").Width(), 5, 5), d2, 1e-4f, "Dist2Map");
}

// ---- the stamp's Gaussian

TEST_F(EdgeAndToolPrograms, GaussianAtTheDefaultFallOffIsTheStampsField)
{
    constexpr int N = 128;
    const std::vector<float> v = Draw("ShGenGaussian", N, N);
    const std::vector<float> cpu = TStamp2D::GaussianHeightField(N);
    float worst = 0.0f;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const glm::vec4 t = At(v, N, x, y);
            worst = std::max(worst, std::fabs(t.x - cpu[std::size_t(y * N + x)]));
            EXPECT_EQ(t.x, t.w) << "height in alpha too";
        }
    EXPECT_LT(worst, 1e-4f);
}

struct TFallOff {
    const char* Name;
    float P0, P1;
    float R;          // distance from the centre in half-sides
    float Expected;
};
std::ostream& operator<<(std::ostream& os, const TFallOff& c) { return os << c.Name; }
class GaussianFallOff : public TSimSuiteWithParam<TFallOff> {};

TEST_P(GaussianFallOff, ShapesTheField)
{
    const TFallOff& c = GetParam();
    InitSim(64, 64);
    Model->SetValue(sFrBarSpinEdit_FallOffP0, c.P0);
    Model->SetValue(sFrBarSpinEdit_FallOffP1, c.P1);
    constexpr int N = 200;
    TGLTexture target(N, N, TGLTextureFormat::tfRGBAFloat32);
    Sim->TextureOp().ProcessTexture(target, Sim->Shader("ShGenGaussian"), false);
    // The texel whose centre lies at R along the x axis (N even: the centre is between texels).
    const int x = int(std::lround(N / 2.0 + c.R * N / 2.0 - 0.5));
    const float r = (2.0f * (float(x) + 0.5f) / float(N) - 1.0f);
    ASSERT_NEAR(r, c.R, 0.01f);
    EXPECT_NEAR(At(ReadFloats(target), N, x, N / 2).x, c.Expected, 0.02f);
}
const TFallOff FallOffs[] = {
    {"DefaultOneSigma", 0.0f, 0.5f, 1.0f / 3.0f, 0.6065f},      // exp(-1/2)
    {"PlateauIsFlat", 0.5f, 0.5f, 0.45f, 1.0f},
    {"PlateauShiftsTheFall", 0.5f, 0.5f, 0.5f + 1.0f / 6.0f, 0.6065f},
    {"NarrowerFallsSooner", 0.0f, 0.25f, 1.0f / 3.0f, 0.1353f},  // exp(-2)
    {"NoWidthIsADisc", 0.3f, 0.0f, 0.5f, 0.0f},
};
INSTANTIATE_TEST_SUITE_P(Stamp, GaussianFallOff, ::testing::ValuesIn(FallOffs),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- wet mask from loaded dry-brush marks

// Each paint-map texel is as wet as the marks cover its 2 x 2 dry-mask texels; what the mask
// held before is replaced in both copies.
TEST_F(EdgeAndToolPrograms, WetMaskFollowsTheLoadedMarks)
{
    TGLMatLibPingPong& mask = Sim->WetMaskSet();
    FillValue(mask.Read("MaskMap"), {1.0f, 1.0f, 1.0f, 0.5f});
    FillValue(mask.Write("MaskMap"), {1.0f, 1.0f, 1.0f, 0.5f});
    TGLTexture& dm = Sim->DryPaintSet().Read("DryMaskMap");
    ASSERT_EQ(dm.Width(), 128);
    // Coverage: full in the left quarter, a checker of full and none in the next, none beyond.
    FillWith(dm, [](int x, int y) {
        const float cover = x < 32 ? 1.0f : x < 64 ? float((x + y) % 2) : 0.0f;
        return glm::vec4(0.5f, cover, 0.0f, 1.0f);
    });
    Sim->RegenerateWetMaskFromDryMask();
    for (const char* copy : {"read", "write"}) {
        TGLTexture& t = copy[0] == 'r' ? mask.Read("MaskMap") : mask.Write("MaskMap");
        const std::vector<float> v = ReadFloats(t);
        ExpectNear(At(v, 64, 5, 40), {1.0f, 0.0f, 0.0f, 0.0f}, 1e-6f, std::string(copy) + " covered");
        ExpectNear(At(v, 64, 20, 7), {0.5f, 0.0f, 0.0f, 0.0f}, 1e-6f, std::string(copy) + " checker");
        ExpectNear(At(v, 64, 50, 60), {0.0f, 0.0f, 0.0f, 0.0f}, 1e-6f, std::string(copy) + " bare");
    }
}

// ---- disorder operation

struct TDisorderCase {
    const char* Name;
    glm::vec4 Disorder;
    float Pinning;
    glm::vec4 Expected;
};
std::ostream& operator<<(std::ostream& os, const TDisorderCase& c) { return os << c.Name; }
class DisorderOperation : public TSimSuiteWithParam<TDisorderCase> {};

TEST_P(DisorderOperation, PinningScalesTheDisorderAroundMiddleGrey)
{
    const TDisorderCase& c = GetParam();
    InitSim(64, 64);
    TGLTexture& disorder = Sim->InputTexture("DisorderMap");
    TGLTexture& pinning = Sim->InputTexture("PinningMap");
    disorder.SetSize(1, 1);
    pinning.SetSize(1, 1);
    FillWith(disorder, [&](int, int) { return c.Disorder; });
    FillWith(pinning, [&](int, int) { return glm::vec4(c.Pinning, 0.0f, 0.0f, 1.0f); });
    TGLTexture target(4, 4, TGLTextureFormat::tfRGBAFloat32);
    Sim->TextureOp().ProcessTexture(target, Sim->Shader("ShOpDisorderMap"), false);
    ExpectNear(At(ReadFloats(target), 4, 2, 2), c.Expected, 1.0f / 255.0f, c.Name);
}
const TDisorderCase DisorderCases[] = {
    {"MiddleKeeps", {0.4f, 0.6f, 0.2f, 0.8f}, 128.0f / 255.0f, {0.4f, 0.6f, 0.2f, 0.8f}},
    {"FreeClears", {0.4f, 0.6f, 0.2f, 0.8f}, 0.0f, {0.0f, 0.0f, 0.0f, 0.8f}},
    {"PinnedDoublesUpToOne", {0.4f, 0.6f, 0.2f, 0.8f}, 1.0f, {0.8f, 1.0f, 0.4f, 0.8f}},
};
INSTANTIATE_TEST_SUITE_P(Paper, DisorderOperation, ::testing::ValuesIn(DisorderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- effects display

struct TSFXDisplayCase {
    const char* Name;
    int Mode;
    bool HasControl, HasColor;
    glm::vec4 SourceSink, Block;
    glm::vec4 Expected;
};
std::ostream& operator<<(std::ostream& os, const TSFXDisplayCase& c) { return os << c.Name; }
class SFXDisplay : public TSimSuiteWithParam<TSFXDisplayCase> {};

// Control picture (0.8, 0.4, 0, 1), colour picture (0.2, 0.6, 1, 0.5); alphas 0.5 and 0.25.
TEST_P(SFXDisplay, ShowsWhatTheModeAsks)
{
    const TSFXDisplayCase& c = GetParam();
    InitSim(64, 64);
    FillWith(Sim->MLSFX().At(0).Texture(), [](int, int) { return glm::vec4(0.8f, 0.4f, 0.0f, 1.0f); });
    FillWith(Sim->MLSFX().At(1).Texture(), [](int, int) { return glm::vec4(0.2f, 0.6f, 1.0f, 0.5f); });
    Sim->Effects.SFXImageAlphas = {0.5f, 0.25f};
    Sim->Effects.SFXSavedDisplayMode = c.Mode;
    Sim->Effects.SFXHasControlMap = c.HasControl;
    Sim->Effects.SFXHasColorMap = c.HasColor;
    Sim->Env.SFXSourceSink = c.SourceSink;
    Sim->Env.SFXChannels = c.Block;
    TGLTexture target(4, 4, TGLTextureFormat::tfRGBAFloat32);
    Sim->TextureOp().ProcessTexture(target, Sim->Shader("ShSFXVis"), false);
    ExpectNear(At(ReadFloats(target), 4, 1, 2), c.Expected, 2.0f / 255.0f, c.Name);
}
const TSFXDisplayCase SFXDisplayCases[] = {
    {"Off", 0, true, true, {}, {}, {0, 0, 0, 0}},
    {"ControlPicture", 1, true, true, {}, {}, {0.8f, 0.4f, 0.0f, 0.5f}},
    {"ControlPictureMissing", 1, false, true, {}, {}, {0, 0, 0, 0}},
    // A source of 0.5 on red: 0.4 of source; a sink of 1 on green: 0.4 of sink.
    {"SourcesAndSinks", 2, true, false, {0.5f, -1.0f, 0.0f, 1.0f}, {}, {0.48f, 0.26f, 0.46f, 0.4f}},
    {"Blocks", 2, true, false, {}, {1.0f, 0.0f, 0.0f, 1.0f}, {0.4f, 0.4f, 0.4f, 0.4f}},
    {"ColourPicture", 3, false, true, {}, {}, {0.2f, 0.6f, 1.0f, 0.125f}},
    {"ColourPictureMissing", 3, true, false, {}, {}, {0, 0, 0, 0}},
};
INSTANTIATE_TEST_SUITE_P(Effects, SFXDisplay, ::testing::ValuesIn(SFXDisplayCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- the handle's wetness indicator

// Drawn on a band whose texture v runs 0 (bottom row) to 1 (top row).
TEST_F(EdgeAndToolPrograms, HandleIndicatorFillsToTheWetness)
{
    TGLSLShader& sh = Sim->Shader("ShHandleWaterVis");
    const auto handler = sh.OnApply;
    sh.OnApply = [&](TGLSLShader& s) {
        handler(s);
        // A scene object's matrices; the band covers the whole target.
        s.SetUniform("uViewProjection", glm::mat4(1.0f));
        s.SetUniform("uModel", glm::mat4(1.0f));
    };
    Sim->Effects.WetnessIndicatorAlpha = 0.75f;
    const glm::vec3 water(0.2f, 0.4f, 0.7f), base(0.5f);
    struct TRow {
        float Wetness;
        bool FerruleTop;
        glm::vec3 Low, High;  // rows 2 and 17 of 20
    };
    for (const TRow& row : {TRow{0.7f, false, water, base}, TRow{0.0f, false, base, base}, TRow{1.0f, false, water, water},
                            TRow{0.5f, true, glm::mix(base, water, 0.5f), glm::mix(base, water, 0.5f)}}) {
        Sim->Effects.DisplayWetness = row.Wetness;
        Sim->Effects.FerruleTopRendering = Sim->Effects.FerruleTopHookVisible = row.FerruleTop;
        const std::vector<float> v = Draw("ShHandleWaterVis", 4, 20);
        const std::string what = "wetness " + std::to_string(row.Wetness) + (row.FerruleTop ? " top" : "");
        ExpectNear(At(v, 4, 1, 2), glm::vec4(row.Low, 0.75f), 1e-5f, what + " low");
        ExpectNear(At(v, 4, 1, 17), glm::vec4(row.High, 0.75f), 1e-5f, what + " high");
    }
    sh.OnApply = handler;
}

} // namespace
} // namespace quillora::test
