// The pigment tools and the smaller generators on a small paper: the blender's pickup and smudge,
// the adjust vector, the flow mask (with its pad flag reset after a failed round), the apart
// passes, the hidden-colour cleaning with its undo step, flattening and the damp-paint exchange.
#include "SimTestFixture.h"

#include "brush/Effectors.h"
#include "engine/display/ArtworkRenderer.h"
#include "engine/sim/PigmentBlender.h"
#include "engine/support/ApartGenerator.h"
#include "engine/support/FlowMaskGenerator.h"
#include "engine/support/ImageImporter.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

namespace quillora::test {
namespace {

using enum TSettingId;

constexpr int PaperSide = 64;
constexpr int DryRatio = 2;

void WriteBoth(TGLMatLibPingPong& set, std::string_view name, const std::vector<float>& texels)
{
    for (TGLTexture* t : {&set.Read(name), &set.Write(name)})
        WriteTextureRect(*t, {0, 0, t->Width(), t->Height()}, GL_FLOAT, std::as_bytes(std::span(texels)));
}

// A w x h map of value(x, y).
template <class TValue>
std::vector<float> Texels(int w, int h, TValue value)
{
    std::vector<float> v(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const glm::vec4 c = value(x, y);
            for (int k = 0; k < 4; ++k) v[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + std::size_t(k)] = c[k];
        }
    return v;
}

std::array<double, 4> Totals(const std::vector<float>& texels)
{
    std::array<double, 4> t{};
    for (std::size_t i = 0; i < texels.size(); ++i) t[i % 4] += double(texels[i]);
    return t;
}

glm::vec4 At(const std::vector<float>& t, int w, int x, int y)
{
    const std::size_t i = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
    return {t[i], t[i + 1], t[i + 2], t[i + 3]};
}

class PigmentTools : public TSimSuite {
protected:
    void SetUp() override
    {
        TSimSuite::SetUp();
        InitSim(PaperSide, PaperSide, 1, DryRatio);
    }
    TSimSupport& Support() { return Session->Support(); }
    int D() const { return PaperSide * DryRatio; }
    // The 2-D stamp of scale `scale` (scene units) at (x, z), as the pickup and the stamp
    // passes place it.
    TStamp2D PlaceStamp(float scale, float x, float z)
    {
        TStamp2D stamp;
        stamp.Init();
        stamp.SetTargetMode(TStamp2DTargetMode::stBrush);
        stamp.SetScale(scale);
        stamp.SetScenePos({x, z});
        Sim->Brush.EffectorMatrix = stamp.GetEffectorModelMatrix();
        return stamp;
    }
};

// ---- pickup ----

// One colour of settled paint over the whole paper: the pickup, wherever on the paper the stamp
// stands, holds exactly that colour (8 bits to 8 bits); off the paper it holds empty paint.
struct TPickupCase {
    const char* Name;
    float X, Z;        // stamp centre, scene units (the paper spans -5..5)
    bool OnPaper;
    float Scale = 20;  // brush mode: a stamp of a tenth of it
    int Side = 256;    // the pickup maps' side: the cover, at most the largest pickup size
};

class PickupPlaces : public PigmentTools, public ::testing::WithParamInterface<TPickupCase> {};

TEST_P(PickupPlaces, PickupHoldsThePaintUnderTheStamp)
{
    const glm::vec4 colour{60 / 255.0f, 120 / 255.0f, 30 / 255.0f, 200 / 255.0f};
    WriteBoth(Sim->DryPaintSet(), "DryPaintMap", Texels(D(), D(), [&](int, int) { return colour; }));
    // Scale 20 in brush mode is a stamp of 2 scene units; its cover on the dry-mask grid is
    // scale / plane height x the grid's height = 256 texels, also off the paper. Scale 200 would
    // cover 2560 texels.
    TStamp2D stamp = PlaceStamp(GetParam().Scale, GetParam().X, GetParam().Z);
    TPigmentBlender& blender = Sim->PigmentBlender();
    blender.PickupPaint(stamp);
    EXPECT_EQ(blender.Dimensions().Width, GetParam().Side);
    EXPECT_EQ(blender.Dimensions().Height, GetParam().Side);
    EXPECT_EQ(stamp.TargetMode(), TStamp2DTargetMode::stBrush);
    const std::vector<float> pickup = ReadFloats(blender.GetPickupMap(false));
    const glm::vec4 want = GetParam().OnPaper ? colour : glm::vec4(0.0f);
    int off = 0;
    for (std::size_t i = 0; i < pickup.size(); ++i) off += std::fabs(pickup[i] - want[int(i % 4)]) > 0.5f / 255.0f;
    EXPECT_EQ(off, 0) << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(Stamps, PickupPlaces,
                         ::testing::Values(TPickupCase{"centre", 0.0f, 0.0f, true}, TPickupCase{"corner", -3.5f, 3.5f, true},
                                           TPickupCase{"off_paper", 9.0f, -9.0f, false},
                                           TPickupCase{"huge_stamp_within_the_paper", 0.0f, 0.0f, true, 90.0f, 1152},
                                           TPickupCase{"huge_stamp_capped", 100.0f, 100.0f, false, 200.0f, 2048}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PigmentTools, PickupTakesThePaintWhereTheStampStands)
{
    // Left half red, right half blue (premultiplied, full amount); the stamp over the left half.
    WriteBoth(Sim->DryPaintSet(), "DryPaintMap", Texels(D(), D(), [&](int x, int) {
                  return x < D() / 2 ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 0, 1, 1);
              }));
    TStamp2D stamp = PlaceStamp(20.0f, -2.5f, 0.0f);
    Sim->PigmentBlender().PickupPaint(stamp);
    const std::vector<float> pickup = ReadFloats(Sim->PigmentBlender().GetPickupMap(false));
    for (std::size_t i = 0; i < pickup.size(); i += 4) ASSERT_GT(pickup[i], 0.99f) << i / 4;
    Sim->PigmentBlender().ClearPickup();
    EXPECT_EQ(Totals(ReadFloats(Sim->PigmentBlender().GetPickupMap(false)))[3], 0.0);
}

// ---- the stroke record ----

TEST(Stroke2D, SegmentAndStep)
{
    TStroke2D s;
    s.FrNode.AssignPosPressure({1.0f, 7.0f, 2.0f}, 0.3f);
    s.ToNode.AssignPosPressure({4.0f, 7.0f, 6.0f}, 0.6f);
    EXPECT_EQ(s.vDelta(), TVector2f(3.0f, 4.0f));  // the paper plane is x-z
    EXPECT_FLOAT_EQ(s.Length(), 5.0f);
    EXPECT_FLOAT_EQ(s.ToNode.Pressure, 0.6f);
    std::vector<std::string> lines;
    s.OnDebugLine = [&](const std::string& l) { lines.push_back(l); };
    s.SetStepSizeInTexel(4);  // no paper height yet: stored, no step
    EXPECT_EQ(s.StepSizeInTexel, 4);
    EXPECT_EQ(s.StepInSceneSpace, 0.0f);
    s.CurrentPaperDim = {800, 500};
    s.SetStepSizeInTexel(4);  // unchanged: nothing
    EXPECT_EQ(s.StepInSceneSpace, 0.0f);
    s.SetStepSizeInTexel(5);
    EXPECT_FLOAT_EQ(s.StepInSceneSpace, 0.1f);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("StepInSceneSpace"), std::string::npos);
}

// ---- the adjust vector ----

struct TAdjustCase {
    const char* Name;
    bool Darken;
    float Pressure, Degree;
    bool ApplyToActive;
    glm::vec2 Want;  // with lerp 0.5 and a step of 0.02 s
};

class AdjustVector : public ::testing::TestWithParam<TAdjustCase> {};

TEST_P(AdjustVector, FollowsPressureDegreeAndSwitch)
{
    const TAdjustCase& c = GetParam();
    const glm::vec2 v = TModPaintSim::PigmentAdjustVector(c.Darken, c.Pressure, c.Degree, 0.5f, 0.02, c.ApplyToActive);
    EXPECT_FLOAT_EQ(v.x, c.Want.x);
    EXPECT_FLOAT_EQ(v.y, c.Want.y);
}

INSTANTIATE_TEST_SUITE_P(Rows, AdjustVector,
                         ::testing::Values(TAdjustCase{"no_pressure_darken", true, 0.0f, 1.0f, true, {1.0f, 0.01f}},
                                           TAdjustCase{"no_pressure_lighten", false, 0.0f, 1.0f, true, {1.0f, 0.01f}},
                                           TAdjustCase{"full_darken", true, 1.0f, 1.0f, true, {4.0f, 0.01f}},
                                           TAdjustCase{"full_lighten", false, 1.0f, 1.0f, true, {-2.0f, 0.01f}},
                                           TAdjustCase{"half_degree", true, 1.0f, 0.0f, true, {2.5f, 0.01f}},
                                           TAdjustCase{"switch_off", true, 1.0f, 1.0f, false, {4.0f, 0.0f}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- smudge ----

class Smudging : public PigmentTools {
protected:
    std::unique_ptr<TGLMesh> StampMesh;
    // The blender's stamp down at the centre with full pressure; the stamp's unit square.
    void BlenderDown()
    {
        StampMesh = std::make_unique<TGLMesh>(std::vector<TGLVertexAttribute>{{0, 3}, {1, 2}});
        StampMesh->SetVertices({-0.5f, 0, -0.5f, 0, 1, 0.5f, 0, -0.5f, 1, 1, 0.5f, 0, 0.5f, 1, 0,
                                -0.5f, 0, -0.5f, 0, 1, 0.5f, 0, 0.5f, 1, 0, -0.5f, 0, 0.5f, 0, 0});
        Sim->ClearBrushMeshes();
        Sim->AddBrushMesh(*StampMesh);
        TSimBrushInput& b = Sim->Brush;
        b.Stroking = b.TouchesPaper = b.BlenderMode = true;
        b.Pressure = 1.0f;
        b.DepositRect = {-1.5f, -1.5f, 1.5f, 1.5f};
        Sim->Stepper().DeltaTime = 1.0 / 30.0;
    }
    void TearDown() override
    {
        StampMesh.reset();
        PigmentTools::TearDown();
    }
};

TEST_F(Smudging, LaysThePickedUpColourUnderTheStampOnly)
{
    // Wet blue paint everywhere, red settled paint picked up.
    const std::vector<float> wet = Texels(PaperSide, PaperSide, [](int, int) { return glm::vec4(0, 0, 0.5f, 0.5f); });
    WriteBoth(Sim->PaintMapSet(), "PaintMap", wet);
    WriteBoth(Sim->DryPaintSet(), "DryPaintMap", Texels(D(), D(), [](int, int) { return glm::vec4(1, 0, 0, 1); }));
    TStamp2D stamp = PlaceStamp(20.0f, 0.0f, 0.0f);  // 2 scene units: 13 paint texels
    Sim->PigmentBlender().PickupPaint(stamp);
    BlenderDown();
    Model->SetChecked(sSwitch_Brush_ApplyTo_ActivePaint, false);
    Sim->RenderPass(TSimPass::spStamp2D);
    EXPECT_EQ(ReadFloats(Sim->PaintMapSet().Read("PaintMap")), wet) << "not applied to the active paint: untouched";

    Model->SetChecked(sSwitch_Brush_ApplyTo_ActivePaint, true);
    Sim->RenderPass(TSimPass::spStamp2D);
    const std::vector<float> after = ReadFloats(Sim->PaintMapSet().Read("PaintMap"));
    const glm::vec4 centre = At(after, PaperSide, PaperSide / 2, PaperSide / 2);
    EXPECT_GT(centre.r, 0.05f) << "red laid at the centre";
    EXPECT_LT(centre.b, 0.5f);
    for (int y = 0; y < PaperSide; ++y)
        for (int x = 0; x < PaperSide; ++x)
            if (std::abs(x - PaperSide / 2) > 8 || std::abs(y - PaperSide / 2) > 8) {
                ASSERT_EQ(At(after, PaperSide, x, y), glm::vec4(0, 0, 0.5f, 0.5f)) << x << "," << y;
            }
}

// A stroke of the blender across a wet wash, after picking up settled red: the paint along the
// path turns toward red and is dragged along; beside the path it stays. With
// QUILLORA_TEST_PICTURES set the artwork is written as smudge-stroke.png for a look.
TEST_F(Smudging, AStrokeDragsAndTintsTheWashAlongItsPath)
{
    // Settled red in the left quarter; a wet blue wash over the middle band.
    WriteBoth(Sim->DryPaintSet(), "DryPaintMap", Texels(D(), D(), [&](int x, int) {
                  return x < D() / 4 ? glm::vec4(0.9f, 0.1f, 0.1f, 0.9f) : glm::vec4(0.0f);
              }));
    const std::vector<float> wet = Texels(PaperSide, PaperSide, [](int, int y) {
        return y > 20 && y < 44 ? glm::vec4(0.05f, 0.1f, 0.35f, 0.4f) : glm::vec4(0.0f);
    });
    WriteBoth(Sim->PaintMapSet(), "PaintMap", wet);
    TStamp2D stamp = PlaceStamp(12.0f, -4.0f, 0.0f);
    Sim->PigmentBlender().PickupPaint(stamp);
    BlenderDown();
    TStroke2D& s = Sim->PigmentBlender().Stroke2D;
    s.ToNode.AssignPosPressure({-3.0f, 0.0f, 0.0f}, 1.0f);
    for (int i = 0; i < 40; ++i) {
        const float x = -3.0f + 0.15f * float(i), z = 0.8f * std::sin(0.3f * float(i));
        s.FrNode = s.ToNode;
        s.ToNode.AssignPosPressure({x, 0.0f, z}, 1.0f);
        stamp.SetScenePos({x, z});
        Sim->Brush.EffectorMatrix = stamp.GetEffectorModelMatrix();
        Sim->Brush.DepositRect = {x - 1.0f, z - 1.0f, x + 1.0f, z + 1.0f};
        Sim->RenderPass(TSimPass::spStamp2D);
    }
    const std::vector<float> after = ReadFloats(Sim->PaintMapSet().Read("PaintMap"));
    const glm::vec4 onPath = At(after, PaperSide, PaperSide / 2, PaperSide / 2);
    EXPECT_GT(onPath.r / std::max(onPath.a, 1e-6f), 0.2f) << "tinted toward the picked-up red";
    EXPECT_EQ(At(after, PaperSide, PaperSide / 2, 16), At(wet, PaperSide, PaperSide / 2, 16)) << "beside the path";
    if (const char* dir = std::getenv("QUILLORA_TEST_PICTURES"); dir && *dir)
        Session->Renderer().RenderToPNG(std::string(dir) + "/smudge-stroke.png");
}

// ---- flow mask ----

class FlowMask : public PigmentTools {
protected:
    TFlowMaskGenerator& Gen() { return Support().FlowMaskGenerator(); }
    int FlowPasses(const TPassTrace& trace)
    {
        return int(std::count_if(trace.begin(), trace.end(), [](const TPassTraceEntry& e) { return e.Pass == "FBOFlowMaskUpdate"; }));
    }
};

TEST_F(FlowMask, PatternFramesAndDueSteps)
{
    // The level list and an unknown level, which switches the automatic update off.
    struct TRow {
        int Level, Frames;
    };
    for (TRow r : {TRow{0, 3}, TRow{1, 5}, TRow{2, 10}, TRow{3, 15}, TRow{4, 20}, TRow{7, 0}, TRow{-1, 0}}) {
        Gen().SetPatternLevel(r.Level);
        EXPECT_EQ(Gen().PatternFrames, r.Frames) << r.Level;
        if (r.Frames == 0) {
            for (int step = 0; step < 40; ++step) EXPECT_FALSE(Gen().IsStepDue(step));
        }
    }
    EXPECT_FLOAT_EQ(Gen().PatternUNormalized, 0.5f);
}

TEST_F(FlowMask, RoundsMakeAFiniteFieldAndClearEmptiesIt)
{
    TPassTrace trace;
    Sim->SetPassTrace(&trace);
    Gen().GenerateFlowPattern(0);
    EXPECT_EQ(FlowPasses(trace), 0);
    Gen().GenerateFlowPattern(3);
    Sim->SetPassTrace(nullptr);
    EXPECT_EQ(FlowPasses(trace), 3);
    const std::vector<float> vel = ReadFloats(Sim->FlowMaskSet().Read("FlowMaskVelMap"));
    ASSERT_EQ(vel.size(), std::size_t(4 * PaperSide) * std::size_t(4 * PaperSide) * 4);
    double speed = 0;
    for (std::size_t i = 0; i < vel.size(); ++i) {
        ASSERT_TRUE(std::isfinite(vel[i]));
        if (i % 4 == 2) speed += vel[i];
    }
    EXPECT_GT(speed, 0.0) << "the noise source seeds a field";
    Gen().ClearFlowMask();
    for (auto* t : {&Sim->FlowMaskSet().Read("FlowMaskVelMap"), &Sim->FlowMaskSet().Write("FlowMaskMap")})
        EXPECT_EQ(Totals(ReadFloats(*t))[2], 0.0);
    EXPECT_FALSE(Sim->FlowMaskMapsMade()) << "clearing gives the maps' memory back";
}

TEST_F(FlowMask, ProgressUpdatesOnDueStepsOnlyWhenEnabled)
{
    Model->SetItemIndex(sComboBox_GenFlowPattern, 1);  // every 5 steps
    EXPECT_EQ(Gen().PatternFrames, 5);
    Gen().PassCount = 1;
    TPassTrace trace;
    Sim->SetPassTrace(&trace);
    for (int step = 0; step <= 12; ++step) Gen().Progress(step);
    EXPECT_EQ(FlowPasses(trace), 0) << "disabled";
    Model->SetChecked(sCheckBox_FlowMask_Enabled, true);
    for (int step = 0; step <= 12; ++step) Gen().Progress(step);
    Sim->SetPassTrace(nullptr);
    EXPECT_EQ(FlowPasses(trace), 3) << "steps 0, 5 and 10";
}

// On a paper whose flow mask the GPU cannot make, generating and padding report it once and
// run nothing; the maps stay small and blank, and a paper that fits makes them again.
TEST_F(FlowMask, MapsTheGPURefusesAreReportedOnceAndNothingRuns)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const int savedMax = MaxSimTextureSize();
    SetMaxSimTextureSize(maxSize * 8);  // let the flow-mask size through to the driver
    TPaintSimDimensons wide = Sim->Dimensons();
    wide.Assign(maxSize / 4 + 64, 64, 1, 1, 1.0f);
    SetMaxSimTextureSize(savedMax);
    ASSERT_TRUE(Sim->InitTextures(wide, true, false)) << "the paper itself fits";
    Console.clear();

    TPassTrace trace;
    Sim->SetPassTrace(&trace);
    Gen().GenerateFlowPattern(2);
    Gen().PadFlowMask(2);
    Model->SetChecked(sCheckBox_FlowMask_Enabled, true);
    for (int step = 0; step <= 6; ++step) Gen().Progress(step);
    Sim->SetPassTrace(nullptr);
    TakeGLError();  // the refused allocation's error was the point of the test
    EXPECT_EQ(FlowPasses(trace), 0);
    ASSERT_EQ(Console.size(), 1u) << "reported once for this paper";
    EXPECT_NE(Console[0].find("flow mask"), std::string::npos) << Console[0];
    EXPECT_FALSE(Sim->FlowMaskMapsMade());
    EXPECT_EQ(Sim->FlowMaskSet().Read("FlowMaskVelMap").AllocatedWidth(), 1);
    EXPECT_EQ(Gen().PadFlag, 0.0f);

    TPaintSimDimensons fits = Sim->Dimensons();
    fits.Assign(PaperSide, PaperSide, 1, DryRatio, 1.0f);
    ASSERT_TRUE(Sim->InitTextures(fits, true, false));
    Gen().GenerateFlowPattern(1);
    EXPECT_TRUE(Sim->FlowMaskMapsMade());
}

// A pad round that fails leaves the pad flag off, so the next generation does not pad.
TEST_F(FlowMask, PadFlagIsResetAfterAFailedRound)
{
    TGLSLShader& second = Sim->Shader("ShFlowMask2");
    const auto handler = second.OnApply;
    std::vector<float> padFlags;
    int calls = 0;
    second.OnApply = [&](TGLSLShader& sh) {
        padFlags.push_back(Sim->Effects.FlowMask2Params.y);
        if (++calls == 2) throw EGLError("injected fault");
        handler(sh);
    };
    EXPECT_THROW(Gen().PadFlowMask(3), EGLError);
    EXPECT_EQ(Gen().PadFlag, 0.0f);
    EXPECT_EQ(Sim->Effects.FlowMask2Params.y, 0.0f);
    Gen().GenerateFlowPattern(1);
    second.OnApply = handler;
    ASSERT_EQ(padFlags.size(), 3u);
    EXPECT_EQ(padFlags[0], 1.0f);
    EXPECT_EQ(padFlags[1], 1.0f);
    EXPECT_EQ(padFlags[2], 0.0f) << "the generation after the failed pad does not pad";
}

TEST_F(FlowMask, PaddingGrowsTheFieldIntoEmptyTexels)
{
    // A field in the left half of the flow-mask grid only.
    const int F = 4 * PaperSide;
    ASSERT_TRUE(Sim->MakeFlowMaskMaps());
    WriteBoth(Sim->FlowMaskSet(), "FlowMaskVelMap", Texels(F, F, [&](int x, int) {
                  return x < F / 2 ? glm::vec4(0.5f, 0.25f, 0.56f, 1) : glm::vec4(0.0f);
              }));
    Gen().PadFlowMask(4);
    const std::vector<float> v = ReadFloats(Sim->FlowMaskSet().Read("FlowMaskVelMap"));
    EXPECT_EQ(At(v, F, F / 2 + 3, F / 2).w, 1.0f) << "four rounds reach four texels";
    EXPECT_EQ(At(v, F, F / 2 + 8, F / 2).w, 0.0f);
    EXPECT_FLOAT_EQ(At(v, F, F / 2 + 2, F / 2).x, 0.5f);
    EXPECT_FLOAT_EQ(At(v, F, 10, 10).y, 0.25f) << "the field itself stays";
}

TEST_F(FlowMask, LICPatternWritesOnlyTheFreeAttributeChannel)
{
    const std::vector<float> da = Texels(D(), D(), [](int x, int y) { return glm::vec4(0.5f, (x % 3) / 3.0f, 0, y % 2); });
    WriteBoth(Sim->DryPaintSet(), "DryAttribMap", da);
    WriteBoth(Sim->LBMSet(), "Dist0Map", Texels(PaperSide, PaperSide, [](int, int) { return glm::vec4(0.5f, 0.02f, 0, 0.01f); }));
    Gen().GenerateLICPattern();
    const std::vector<float> after = ReadFloats(Sim->DryPaintSet().Read("DryAttribMap"));
    EXPECT_EQ(after, ReadFloats(Sim->DryPaintSet().Write("DryAttribMap"))) << "both copies agree";
    double pattern = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i % 4 == 2) pattern += after[i];
        else ASSERT_NEAR(after[i], da[i], 1.0f / 255.0f) << i;
    }
    EXPECT_GT(pattern, 0.0);
}

// ---- apart values ----

TEST_F(PigmentTools, ApartPassesRunInTheirOrder)
{
    std::vector<int> passes;
    TApartGenerator& g = Support().ApartGenerator();
    g.OnPass = [&](int p) { passes.push_back(p); };
    g.Generate(false, false);
    EXPECT_EQ(passes, (std::vector<int>{5}));
    passes.clear();
    g.Generate(true, true);
    EXPECT_EQ(passes, (std::vector<int>{6, 7, 3}));
    passes.clear();
    g.GenerateAllPasses();
    EXPECT_EQ(passes, (std::vector<int>{1, 2}));
    g.RunPass4(true);
    EXPECT_TRUE(g.Pass4Flag());
    EXPECT_EQ(g.Pass(), 4);
    EXPECT_EQ(Sim->Effects.ApartPass4Flag, 1);
}

TEST_F(PigmentTools, SettlingRegeneratesApartValuesWhenAsked)
{
    std::vector<int> passes;
    Support().ApartGenerator().OnPass = [&](int p) { passes.push_back(p); };
    ASSERT_TRUE(Support().PaintSettler().SettlePaint(1.0f, false, false));
    EXPECT_TRUE(passes.empty());
    Model->SetChecked(sCheckBox_UseGeneratedApart, true);
    Model->SetItemIndex(sComboBox_GenApart_Blur_Mode, 1);
    Model->SetChecked(sCheckBox_GenApart_Blur_AutoUpdate_Edge, true);
    ASSERT_TRUE(Support().PaintSettler().SettlePaint(1.0f, false, false));
    EXPECT_EQ(passes, (std::vector<int>{6, 7, 3, 4}));
}

TEST_F(PigmentTools, ApartRisesAtTheEdgeOfASettledPatch)
{
    // A settled square in the middle; attributes at their clear value.
    WriteBoth(Sim->DryPaintSet(), "DryPaintMap", Texels(D(), D(), [&](int x, int y) {
                  const bool in = x >= D() / 4 && x < 3 * D() / 4 && y >= D() / 4 && y < 3 * D() / 4;
                  return in ? glm::vec4(0.1f, 0.2f, 0.3f, 0.8f) : glm::vec4(0.0f);
              }));
    WriteBoth(Sim->DryPaintSet(), "DryAttribMap", Texels(D(), D(), [](int, int) { return glm::vec4(0.5f, 0.25f, 0, 0); }));
    Support().ApartGenerator().RunPass(1, true);
    const std::vector<float> da = ReadFloats(Sim->DryPaintSet().Read("DryAttribMap"));
    EXPECT_GT(At(da, D(), D() / 4, D() / 2).x, 0.6f) << "edge";
    EXPECT_NEAR(At(da, D(), D() / 2, D() / 2).x, 0.5f, 1.0f / 255) << "inside";
    EXPECT_NEAR(At(da, D(), 2, 2).x, 0.5f, 1.0f / 255) << "clean paper";
    EXPECT_NEAR(At(da, D(), D() / 4, D() / 2).y, 0.25f, 1.0f / 255) << "other channels kept";
}

// ---- hidden colour ----

class HiddenColour : public PigmentTools {
protected:
    // Wet paint everywhere; the left half wet paper, the right half dry; dry-brush coverage 0.3
    // in the top half, none in the bottom half.
    void Paint()
    {
        WriteBoth(Sim->PaintMapSet(), "PaintMap", Texels(PaperSide, PaperSide, [](int, int) { return glm::vec4(0.1f, 0.2f, 0.3f, 0.6f); }));
        WriteBoth(Sim->WetMaskSet(), "MaskMap", Texels(PaperSide, PaperSide, [](int x, int) {
                      return glm::vec4(x < PaperSide / 2 ? 1.0f : 0.0f, 0, 0, 0);
                  }));
        WriteBoth(Sim->DryPaintSet(), "DryMaskMap", Texels(D(), D(), [&](int, int y) {
                      return glm::vec4(0.5f, y < D() / 2 ? 0.3f : 0.0f, 0, 0);
                  }));
    }
};

TEST_F(HiddenColour, RemovesPaintOnlyInDryBrushGapsOnDryPaper)
{
    Paint();
    const int steps = Session->Undo().UndoCount();
    Support().CleanColorMaskedByFB(false);
    EXPECT_EQ(Session->Undo().UndoCount(), steps) << "no undo step asked";
    const std::vector<float> after = ReadFloats(Sim->PaintMapSet().Read("PaintMap"));
    EXPECT_EQ(after, ReadFloats(Sim->PaintMapSet().Write("PaintMap")));
    const glm::vec4 full{0.1f, 0.2f, 0.3f, 0.6f};
    EXPECT_EQ(At(after, PaperSide, 10, 10), full) << "wet paper keeps its paint";
    EXPECT_EQ(At(after, PaperSide, 50, 50), full) << "no dry brush there";
    const glm::vec4 gap = At(after, PaperSide, 50, 10);
    EXPECT_LT(gap.a, 0.6f);
    EXPECT_GT(gap.a, 0.0f);
    EXPECT_NEAR(gap.r / gap.a, full.r / full.a, 1e-4f) << "the colour stays, the amount goes";
}

TEST_F(HiddenColour, UndoStepPutsThePaintBackBitForBit)
{
    Paint();
    const std::vector<float> before = ReadFloats(Sim->PaintMapSet().Read("PaintMap"));
    const int steps = Session->Undo().UndoCount();
    Support().CleanColorMaskedByFB(true);
    EXPECT_EQ(Session->Undo().UndoCount(), steps + 1);
    ASSERT_NE(ReadFloats(Sim->PaintMapSet().Read("PaintMap")), before);
    ASSERT_TRUE(Session->Undo().UserUndo());
    EXPECT_EQ(ReadFloats(Sim->PaintMapSet().Read("PaintMap")), before);
}

// ---- flattening and the damp-paint exchange ----

TEST_F(PigmentTools, FlatteningEvensSettledPaintAndKeepsItsTotal)
{
    // A checkerboard of two amounts of one colour.
    const std::vector<float> board = Texels(D(), D(), [](int x, int y) {
        const float a = (x + y) % 2 ? 0.8f : 0.4f;
        return glm::vec4(0.5f * a, 0.25f * a, 0.0f, a);
    });
    WriteBoth(Sim->DryPaintSet(), "DryPaintMap", board);
    Model->SetValue(sFrBarSpinEdit_SP_Patch_Remap1, 1.0);
    TGLTexture* readBefore = &Sim->DryPaintSet().Read("DryPaintMap");
    Support().ImageImporter().FlattenSettledPaint();
    EXPECT_NE(&Sim->DryPaintSet().Read("DryPaintMap"), readBefore) << "the written copy becomes the read copy";
    const std::vector<float> after = ReadFloats(Sim->DryPaintSet().Read("DryPaintMap"));
    EXPECT_NEAR(At(after, D(), 20, 20).a, At(after, D(), 21, 20).a, 0.1f);
    EXPECT_NEAR(Totals(after)[3], Totals(board)[3], 0.002 * Totals(board)[3]);
}

TEST_F(PigmentTools, DampPaintExchangeRendersThePaintMapAlone)
{
    const std::vector<float> wet = Texels(PaperSide, PaperSide, [](int x, int y) { return glm::vec4(0.01f * x, 0.02f * y, 0.1f, 0.3f); });
    WriteBoth(Sim->PaintMapSet(), "PaintMap", wet);
    WriteBoth(Sim->LBMSet(), "Dist0Map", Texels(PaperSide, PaperSide, [](int, int) { return glm::vec4(0.9f, 0, 0.2f, 0); }));
    TPassTrace trace;
    Sim->SetPassTrace(&trace);
    Sim->RunDampPaintExchange();
    Sim->SetPassTrace(nullptr);
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].Targets.size(), 1u);
    EXPECT_NE(trace[0].Targets[0].find("PaintMap"), std::string::npos);
    EXPECT_EQ(ReadFloats(Sim->PaintMapSet().Read("PaintMap")), wet);
}

} // namespace
} // namespace quillora::test
