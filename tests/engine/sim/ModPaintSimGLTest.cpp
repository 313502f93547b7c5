// The simulation module: map sizes and formats per grid, crop and expand, texture failures,
// the paper size from an image, and the small geometric helpers of the passes.
#include "SimTestFixture.h"

#include "engine/gpu/TextureOp.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillora {
namespace {

using test::TSimSuite;
using test::TSimSuiteWithParam;
using enum TGLTextureFormat;

// ---- no GL ----

struct TRectCase { const char* Name; glm::vec4 Scene; TDim2D Map; TMyRect Texels; };
std::ostream& operator<<(std::ostream& os, const TRectCase& c) { return os << c.Name; }
// Derives from the plain GoogleTest base, not the simulation suite, so these cases need no GL
// context.
class SceneRectToTexelsCases : public ::testing::TestWithParam<TRectCase> {};
TEST_P(SceneRectToTexelsCases, RoundsOutwardsAndClips)
{
    // Paper plane 10 x 5 scene units; row 0 lies at z = +2.5.
    EXPECT_EQ(SceneRectToTexels(GetParam().Scene, {10.0f, 5.0f}, GetParam().Map), GetParam().Texels);
}
const TRectCase RectCases[] = {
    {"WholePaper", {-5.0f, -2.5f, 5.0f, 2.5f}, {100, 50}, {0, 0, 100, 50}},
    {"BottomLeftQuarterIsRowZero", {-5.0f, 0.0f, 0.0f, 2.5f}, {100, 50}, {0, 0, 50, 25}},
    {"FractionsGrowOutwards", {-0.05f, -0.05f, 0.05f, 0.05f}, {100, 50}, {49, 24, 51, 26}},
    {"CornersInAnyOrder", {0.0f, 2.5f, -5.0f, 0.0f}, {100, 50}, {0, 0, 50, 25}},
    {"ClippedToTheMap", {-20.0f, -20.0f, -4.0f, 20.0f}, {100, 50}, {0, 0, 10, 50}},
    {"OffThePaperIsEmpty", {6.0f, 0.0f, 7.0f, 1.0f}, {100, 50}, {}},
};
INSTANTIATE_TEST_SUITE_P(Rects, SceneRectToTexelsCases, ::testing::ValuesIn(RectCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RescaleTexelRect, LatticeOfHalfSizeCoversTheSameArea)
{
    // Halving gives 1.5, 2.5, 4.5 and 5. The near edges round down and the far edges up, so no
    // texel of the source area is lost; the enlargement below is an exact factor of 4.
    EXPECT_EQ(RescaleTexelRect({3, 5, 9, 10}, {64, 48}, {32, 24}), (TMyRect{1, 2, 5, 5}));
    EXPECT_EQ(RescaleTexelRect({3, 5, 9, 10}, {64, 48}, {256, 192}), (TMyRect{12, 20, 36, 40}));
    // An empty rectangle must stay empty; rounding outwards may not turn it into a texel.
    EXPECT_TRUE(RescaleTexelRect({}, {64, 48}, {32, 24}).IsEmpty());
}

TEST(LatticeMargins, LatticeEndsAtTheRoundedSizeOfTheNewPaper)
{
    // 96 -> 98 texels at ratio 2: lattice 48 -> 49 although each margin of 1 rounds to 0.
    EXPECT_EQ(LatticeMargins({1, 0, 1, 0}, 2, {48, 32}, {49, 32}), (TMargin4i{0, 0, 1, 0}));
    // Margins run left, top, right, bottom, and a negative one crops. Halved they are -2, 1, 3 and
    // -1, which meets the new lattice exactly: 48 - 2 + 3 = 49 and 32 + 1 - 1 = 32.
    EXPECT_EQ(LatticeMargins({-4, 2, 6, -2}, 2, {48, 32}, {49, 32}), (TMargin4i{-2, 1, 3, -1}));
    EXPECT_EQ(LatticeMargins({3, 3, 3, 3}, 1, {48, 32}, {54, 38}), (TMargin4i{3, 3, 3, 3}));
}

TEST(PushDirection, MotionlessBrushPushesNowhere)
{
    // With no motion there is no direction to normalise, so the last argument decides the answer:
    // a fixed unit vector along x when true, zero when false.
    EXPECT_EQ(PushDirection({0.0f, 0.0f, 0.0f}, 0.5f, true), glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(PushDirection({0.0f, 0.0f, 0.0f}, 0.5f, false), glm::vec3(0.0f));
    // A moving brush pushes along its motion with length 0.75; z becomes -y on the paper.
    const glm::vec3 p = PushDirection({3.0f, 0.0f, 4.0f}, 1.0f, false);
    // The motion (3, 0, 4) has length 5, so its unit vector is (0.6, 0, 0.8). Scaled by 0.75 that
    // is 0.45 and 0.6, found in y and z of the result, with the second one negated.
    EXPECT_NEAR(p.y, 0.45f, 1e-6f);
    EXPECT_NEAR(p.z, -0.6f, 1e-6f);
}

TEST(DepositAcceleration, FrameRateModulationWhenTicked)
{
    TSettingsModel m;
    using enum TSettingId;
    m.SetChecked(sCheckBox_FPS_Acc_Mod, true);
    m.SetValue(sFrameSlider_FPSMod, 0.5);
    m.SetValue(sFrameSlider_FPSMod_PressMod, 0.0);  // full pressure weight at any pressure
    // The base is 0.5 with these inputs, so the ticked modulation should give 0.5 * 2.5 = 1.25 and
    // the unticked one 0.5.
    const float base = (1.0f * 0.45f + 0.05f) * 1.0f;
    EXPECT_NEAR(DepositAcceleration(m, 1.0f, 1.0f, 1.0f, 40.0f), base * 2.5f, 1e-5f);
    m.SetChecked(sCheckBox_FPS_Acc_Mod, false);
    EXPECT_NEAR(DepositAcceleration(m, 1.0f, 1.0f, 1.0f, 40.0f), base, 1e-6f);
    // The result is exactly zero, so the 0.05 offset in the base does not survive a zero first
    // argument.
    EXPECT_EQ(DepositAcceleration(m, 0.0f, 1.0f, 1.0f, 40.0f), 0.0f);  // a dry brush lays nothing
}

TEST(WetAreaLockState, OffCtrlAndLocked)
{
    // State 0 stays 0 even with the flag set, and -1 with the flag clear also counts as 0. States
    // 1 and 2 come back unchanged as floats.
    EXPECT_EQ(WetAreaLockState(0, true), 0.0f);
    EXPECT_EQ(WetAreaLockState(-1, false), 0.0f);
    EXPECT_EQ(WetAreaLockState(1, true), 1.0f);
    EXPECT_EQ(WetAreaLockState(2, false), 2.0f);
}

// ---- GL ----

struct TSizeCase { const char* Name; int W, H, LBM, DryMask; bool HighPrecision; };
std::ostream& operator<<(std::ostream& os, const TSizeCase& c) { return os << c.Name; }
class ModPaintSimSizes : public TSimSuiteWithParam<TSizeCase> {};

TEST_P(ModPaintSimSizes, EveryMapHasItsGridSizeAndFormatInBothCopies)
{
    const TSizeCase& c = GetParam();
    // The precision is set in the hook given to InitSim, not afterwards, because the paint format
    // checked below depends on it.
    InitSim(c.W, c.H, c.LBM, c.DryMask, [&] { Sim->SetHighPrecisionTexture(c.HighPrecision); });
    // In order: paper, water lattice, dry-paint grid and flow-mask grid. For 96 x 64 with ratios 2
    // and 4 they are 96 x 64, 48 x 32, 384 x 256 and 384 x 256.
    const TDim2D P{c.W, c.H}, L = Sim->Dimensons().GetLBMDim(), D{c.W * c.DryMask, c.H * c.DryMask},
                 F{c.W * 4, c.H * 4};
    auto expect = [](TGLTexture& t, TDim2D d, TGLTextureFormat f) {
        EXPECT_EQ(t.AllocatedWidth(), d.Width) << t.Label();
        EXPECT_EQ(t.AllocatedHeight(), d.Height) << t.Label();
        EXPECT_EQ(t.Format(), f) << t.Label();
    };
    // Walks the raw ping and pong sides instead of Read and Write, so both copies are checked
    // whichever one is current.
    auto expectSet = [&](TGLMatLibPingPong& set, TDim2D d, TGLTextureFormat f) {
        for (int i = 0; i < set.TextureCount(); ++i) {
            expect(set.RawPing().At(i).Texture(), d, f);
            expect(set.RawPong().At(i).Texture(), d, f);
        }
    };
    // The precision switch changes only the paint maps and PaintMapBar; the other sets keep their
    // format in every case.
    const TGLTextureFormat paint = c.HighPrecision ? tfRGBAFloat32 : tfRGBAFloat16;
    expectSet(Sim->PaintMapSet(), P, paint);
    expectSet(Sim->LBMSet(), L, tfRGBAFloat16);
    expectSet(Sim->WetMaskSet(), P, tfRGBAFloat16);
    expectSet(Sim->DryPaintSet(), D, tfRGBA);
    expectSet(Sim->FlowMaskSet(), {1, 1}, tfRGBAFloat16);  // small until the flow mask is generated
    // The flow-mask maps are 1 x 1 until this call, so the full-size check after it depends on its
    // success.
    ASSERT_TRUE(Sim->MakeFlowMaskMaps());
    expectSet(Sim->FlowMaskSet(), F, tfRGBAFloat16);
    expect(Sim->SeepMap(), L, tfRGBA);
    expect(Sim->SupPaintMap(), P, tfRGBA);
    expect(Sim->PaintMapBar(), P, paint);
    // Under the default rounding mode nearbyint sends halves to the even number, so 97 / 2 = 48.5
    // gives a lattice width of 48, not 49.
    EXPECT_EQ(L.Width, int(std::nearbyint(double(c.W) / c.LBM)));
    // The streamed Console.front() is evaluated only when the expectation fails, which means the
    // console holds at least one message.
    EXPECT_TRUE(Console.empty()) << Console.front();
}
const TSizeCase SizeCases[] = {
    {"Lbm1Dry1", 96, 64, 1, 1, true},
    {"Lbm2Dry1", 96, 64, 2, 1, true},
    {"Lbm1Dry4", 96, 64, 1, 4, true},
    {"Lbm2Dry4", 96, 64, 2, 4, true},
    {"OddSidesLbm2", 97, 65, 2, 2, true},
    {"HalfFloatPaint", 96, 64, 1, 1, false},
};
INSTANTIATE_TEST_SUITE_P(Grids, ModPaintSimSizes, ::testing::ValuesIn(SizeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class ModPaintSimGL : public TSimSuite {};

TEST_F(ModPaintSimGL, InitClearsToTheEmptyPaperValues)
{
    InitSim();
    const std::vector<float> dry = test::ReadFloats(Sim->DryPaintSet().Read("DryMaskMap"));
    // 0.5 has no exact 8-bit value (127/255 is about 0.498, 128/255 about 0.502), hence the
    // tolerance of one step.
    EXPECT_NEAR(dry[0], 0.5f, 1.0f / 255.0f);  // the default apart value
    const std::vector<float> water = test::ReadFloats(Sim->LBMSet().Read("Dist0Map"));
    EXPECT_EQ(*std::max_element(water.begin(), water.end()), 0.0f);
}

TEST_F(ModPaintSimGL, OddCropExpandKeepsTheLatticeAtItsGridSize)
{
    InitSim(96, 64, 2, 1);
    TPaintSimDimensons d = Sim->Dimensons();
    // The width grows by 1 on each side to 98, the height by 1 to 65. At ratio 2 each margin
    // rounds to nothing on the lattice, yet the width must go from 48 to 49, so the lattice size
    // has to follow the new paper and not the sum of its margins.
    d.Assign(98, 65, 2, 1, 1.0f);
    TCropExpandOp op;
    op.ResizeFlag = true;
    op.Delta = {1, 1, 1, 0};
    ASSERT_TRUE(Sim->InitTextures(d, true, false, op));
    for (TGLTexture* t : {&Sim->LBMSet().Read(0), &Sim->LBMSet().Write(0), &Sim->SeepMap()}) {
        EXPECT_EQ(t->Width(), d.GetLBMDim().Width) << t->Label();
        EXPECT_EQ(t->Height(), d.GetLBMDim().Height) << t->Label();
    }
    StartStroke();
    // A full step during a stroke works on the maps in their new sizes, beyond the size checks
    // above.
    EXPECT_NO_THROW(Sim->Stepper().Step(0.0, false));
}

TEST_F(ModPaintSimGL, CropExpandKeepsContentAndScalesMarginsPerGrid)
{
    InitSim(96, 64, 2, 2);
    ASSERT_TRUE(Sim->MakeFlowMaskMaps());
    test::FillValue(Sim->PaintMapSet().Read("PaintMap"), {0.25f, 0.5f, 0.75f, 1.0f});
    // 0.125 is exact in half floats, as are the paint values above, so the checks after the resize
    // can compare for equality.
    test::FillValue(Sim->LBMSet().Read("Dist0Map"), {0.125f, 0.0f, 0.0f, 0.0f});
    TPaintSimDimensons d = Sim->Dimensons();
    d.Assign(96 + 16, 64, 2, 2, 1.0f);
    TCropExpandOp op;
    op.ResizeFlag = true;
    // Margins are given in paper texels, 8 on the left and 8 on the right, and must add up to the
    // 16 in the new width. Each grid scales them itself: the lattice grows 48 to 56, the dry maps
    // 192 to 224, the flow mask 384 to 448.
    op.Delta = {8, 0, 8, 0};
    ASSERT_TRUE(Sim->InitTextures(d, true, false, op));
    TGLTexture& paint = Sim->PaintMapSet().Read("PaintMap");
    EXPECT_EQ(paint.Width(), 112);
    EXPECT_EQ(Sim->LBMSet().Read("Dist0Map").Width(), 56);
    EXPECT_EQ(Sim->DryPaintSet().Read("DryMaskMap").Width(), 224);
    EXPECT_EQ(Sim->FlowMaskSet().Read(0).Width(), 448);
    const std::vector<float> p = test::ReadFloats(paint);
    // Row times width plus column, times four floats a texel. Column 40 lies in the old content,
    // now columns 8 to 103; column 2 lies in the new left margin.
    const std::size_t inside = (std::size_t(10) * 112 + 40) * 4, margin = (std::size_t(10) * 112 + 2) * 4;
    EXPECT_EQ(p[inside], 0.25f);   // the content survives, shifted by the margin
    EXPECT_NE(p[margin], 0.25f);   // the new margin takes the clear colour
    const std::vector<float> w = test::ReadFloats(Sim->LBMSet().Read("Dist0Map"));
    // The same spot on the lattice: paper texel (40, 10) halved is (20, 5), and the content there
    // starts at column 4.
    EXPECT_EQ(w[(std::size_t(5) * 56 + 20) * 4], 0.125f);
}

// A size the GPU cannot make is reported and every map keeps its size and content.
TEST_F(ModPaintSimGL, TextureFailureKeepsThePreviousMaps)
{
    InitSim(96, 64, 1, 1);
    test::FillValue(Sim->PaintMapSet().Read("PaintMap"), {0.25f, 0.5f, 0.75f, 1.0f});
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const int savedMax = MaxSimTextureSize();
    SetMaxSimTextureSize(maxSize * 8);  // let the dimensions through to the driver
    TPaintSimDimensons huge;
    // 64 texels wider than the driver's own limit, so the allocation must be refused on whatever
    // GPU runs the test.
    huge.Assign(maxSize + 64, 64, 1, 1, 1.0f);
    // The limit is set through a free function and so outlives this test; it is put back before
    // the checks, once the dimensions are assigned.
    SetMaxSimTextureSize(savedMax);
    EXPECT_FALSE(Sim->InitTextures(huge, true, false));
    EXPECT_FALSE(Console.empty());
    // The dimensions must stay as they were along with the maps, or later passes would work with
    // sizes that the textures do not have.
    EXPECT_EQ(Sim->Dimensons().GetPaintMapDim(), (TDim2D{96, 64}));
    EXPECT_EQ(Sim->PaintMapSet().Read("PaintMap").AllocatedWidth(), 96);
    EXPECT_EQ(Sim->LBMSet().Read("Dist0Map").AllocatedWidth(), 96);
    EXPECT_EQ(test::ReadFloats(Sim->PaintMapSet().Read("PaintMap"))[0], 0.25f);
    TakeGLError();  // the refused allocation's error was the point of the test
}

// The flow-mask maps (four times the paper along each side: 8 GiB at 4096 a side) take their
// size only when made; a crop or expansion carries made maps with their content, a plain
// resize gives the memory back, and small maps stay small through both.
TEST_F(ModPaintSimGL, FlowMaskMapsHaveTheirSizeOnlyOnceMade)
{
    InitSim(96, 64, 1, 1);
    // Lists the allocated size of both copies of every flow-mask map, so one comparison covers the
    // whole set.
    auto sizes = [this] {
        std::vector<TDim2D> s;
        TGLMatLibPingPong& set = Sim->FlowMaskSet();
        for (int i = 0; i < set.TextureCount(); ++i)
            for (TGLTexture* t : {&set.RawPing().At(i).Texture(), &set.RawPong().At(i).Texture()})
                s.push_back({t->AllocatedWidth(), t->AllocatedHeight()});
        return s;
    };
    // Four entries are two maps with two copies each. Comparing whole vectors also fails if the
    // set gains or loses a map.
    auto all = [](TDim2D d) { return std::vector<TDim2D>(4, d); };
    EXPECT_EQ(sizes(), all({1, 1}));
    EXPECT_FALSE(Sim->FlowMaskMapsMade());

    TPaintSimDimensons d = Sim->Dimensons();
    TCropExpandOp op;
    op.ResizeFlag = true;
    d.Assign(112, 64, 1, 1, 1.0f);
    op.Delta = {8, 0, 8, 0};
    ASSERT_TRUE(Sim->InitTextures(d, true, false, op));
    // The paper is now 112 wide, but the expansion must not give the small maps their full size.
    EXPECT_EQ(sizes(), all({1, 1})) << "expanded while small";

    ASSERT_TRUE(Sim->MakeFlowMaskMaps());
    EXPECT_TRUE(Sim->FlowMaskMapsMade());
    // Four times the current 112 x 64 paper, so the size follows the expansion made while the maps
    // were small.
    EXPECT_EQ(sizes(), all({448, 256}));
    for (int i = 0; i < Sim->FlowMaskSet().TextureCount(); ++i)
        for (TGLTexture* t : {&Sim->FlowMaskSet().Read(i), &Sim->FlowMaskSet().Write(i)}) {
            const std::vector<float> v = test::ReadFloats(*t);
            EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](float x) { return x == 0.0f; })) << t->Label() << " made blank";
        }
    test::FillValue(Sim->FlowMaskSet().Read("FlowMaskVelMap"), {0.5f, 0.25f, 0.5f, 1.0f});
    d.Assign(96, 64, 1, 1, 1.0f);
    // Negative margins crop 8 texels from each side, back to 96, and the made maps shrink with
    // them to 4 * 96 = 384. The map was filled evenly, so its first texel still holds 0.5 after
    // the shift.
    op.Delta = {-8, 0, -8, 0};
    ASSERT_TRUE(Sim->InitTextures(d, true, false, op));
    EXPECT_EQ(sizes(), all({384, 256})) << "cropped when made";
    EXPECT_EQ(test::ReadFloats(Sim->FlowMaskSet().Read("FlowMaskVelMap"))[0], 0.5f);

    d.Assign(128, 64, 1, 1, 1.0f);
    // Leaving out the crop operation makes this a plain resize, which is what drops the maps back
    // to 1 x 1.
    ASSERT_TRUE(Sim->InitTextures(d, true, false));
    EXPECT_EQ(sizes(), all({1, 1})) << "a plain resize";
    EXPECT_FALSE(Sim->FlowMaskMapsMade());
    EXPECT_TRUE(Console.empty()) << Console.front();
}

TEST_F(ModPaintSimGL, DistanceFieldPassRendersTheSourceIntoTheGeneratorsTarget)
{
    InitSim();
    test::FillValue(Sim->WetMaskSet().Read("MaskMap"), {1.0f, 0.0f, 0.0f, 0.0f});
    // The pass takes its source and target from these two pointers, so both must be set before
    // Render.
    Sim->SDFSourceMask = &Sim->WetMaskSet().Read("MaskMap");
    Sim->SDFTarget = &Sim->MLTempSDF().At(0).Texture();
    TPassTrace trace;
    Sim->SetPassTrace(&trace);
    Sim->Render(Sim->FBOSDFGen);
    // The trace is a local, so the simulation must let go of its address before the test ends.
    Sim->SetPassTrace(nullptr);
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].Program, "ShSDFGen");
    // The pass writes to the generator's own target, so it must not swap any ping-pong set.
    EXPECT_TRUE(trace[0].Flips.empty());
    EXPECT_EQ(test::ReadFloats(*Sim->SDFTarget)[0], 1.0f);
}

// W and H are the image's size in pixels; Paint is the paper size expected once they are divided
// by the dry-mask ratio.
struct TPaperDimCase { const char* Name; int DryMask; int W, H; TDim2D Paint; };
std::ostream& operator<<(std::ostream& os, const TPaperDimCase& c) { return os << c.Name; }
class ModPaintSimPaperDim : public TSimSuiteWithParam<TPaperDimCase> {};
TEST_P(ModPaintSimPaperDim, ImageSizeIsDividedByTheDryMaskRatio)
{
    const TPaperDimCase& c = GetParam();
    InitSim(64, 64, 1, c.DryMask);
    ASSERT_TRUE(Sim->SetPaperDim(c.W, c.H));
    EXPECT_EQ(Sim->Dimensons().GetPaintMapDim(), c.Paint);
    EXPECT_EQ(Sim->PaintMapSet().Read(0).Width(), c.Paint.Width);
}
// 1026 / 4 = 256.5 and 770 / 4 = 192.5 become 256 and 192. At ratio 2 the division is exact but
// leaves odd sides, and at ratio 1 the size passes through.
const TPaperDimCase PaperDimCases[] = {
    {"Ratio4", 4, 1026, 770, {256, 192}},
    {"Ratio2", 2, 258, 194, {129, 97}},
    {"Ratio1", 1, 130, 96, {130, 96}},
};
INSTANTIATE_TEST_SUITE_P(Ratios, ModPaintSimPaperDim, ::testing::ValuesIn(PaperDimCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Every program of the pass table builds, and every uniform its handler binds is one the program
// declares (strict names throw otherwise).
TEST_F(ModPaintSimGL, EveryStepProgramBuildsAndTakesItsBinding)
{
    InitSim();
    Sim->LoadShadersForLiteMode();
    int applied = 0;
    for (const TSimPassRow& row : TModPaintSim::PassRows())
        for (const TSimPassProgram& program : row.Programs) {
            // A row may hold slots without a program; they have nothing to bind.
            if (program.Component.empty()) continue;
            const TShaderComponentInfo* info = FindShaderComponent(program.Component);
            ASSERT_NE(info, nullptr) << program.Component;
            // A program with either stage still pending cannot be built, so it is passed over and
            // not counted.
            if (IsPendingShaderResource(info->Vertex) || IsPendingShaderResource(info->Fragment)) continue;
            SCOPED_TRACE(program.Component);
            ++applied;
            TGLSLShader& sh = Sim->Shader(program.Component);
            ASSERT_TRUE(sh.HasProgram());
            // Erasing, settled paint, effects and the wet-area lock are all switched on before
            // Apply, so the handlers bind with these features active.
            Sim->Brush.EraserControl = TEraserControl::ecErase;
            Model->SetChecked(TSettingId::sSwitch_Brush_ApplyTo_SettledPaint, true);
            Sim->Env.SFXApply = true;
            Sim->Stepper().WetAreaLock = 1;
            EXPECT_NO_THROW({
                ASSERT_TRUE(sh.Apply());
                sh.UnApply();
            });
        }
    // Guards against an empty success: if the skips above let too few programs through, the test
    // fails instead of passing with little checked.
    EXPECT_GE(applied, 20);  // the deposition, water and colour programs at least
}

// Whatever the brush and the paper are doing, a pass draws only programs of its own row of the
// pass table: a program picked outside it would draw without its handler.
struct TPlanState {
    // One state of brush, paper and engine; each flag is copied to the matching field before the
    // plans are asked for.
    const char* Name;
    bool Lite, Eraser, Quick, Pusher, Adjuster, SFX;
    float FlowVector;
};
std::ostream& operator<<(std::ostream& os, const TPlanState& c) { return os << c.Name; }
class PassPlanPrograms : public test::TSimSuiteWithParam<TPlanState> {};
TEST_P(PassPlanPrograms, APassDrawsOnlyTheProgramsOfItsRow)
{
    const TPlanState& c = GetParam();
    // Lite mode is set on the engine in InitSim's hook, while the other states are plain fields
    // set on the finished simulation.
    InitSim(96, 64, 1, 1, [&] {
        if (c.Lite) Engine->SetSystemMode(TSystemMode::smLite);
    });
    Sim->Brush.EraserControl = c.Eraser ? TEraserControl::ecErase : TEraserControl::ecOff;
    Sim->Brush.PusherMode = c.Pusher;
    Sim->Brush.PigmentAdjusterMode = c.Adjuster;
    Sim->Env.QuickStrokeMode = c.Quick;
    Sim->Env.SFXApply = c.SFX;
    Sim->Env.FlowVectorMultiplier = c.FlowVector;
    int drawn = 0;
    for (const TSimPassRow& row : TModPaintSim::PassRows()) {
        // Renderer is a pointer to member, so the shared static table can name a renderer and this
        // line picks that renderer from the test's own simulation.
        const TSimPassPlan plan = Sim->PlanFor((*Sim).*row.Renderer);
        for (const TGLSLShader* sh : {plan.PaperProgram, plan.TuftProgram}) {
            // A plan may leave out its paper or tuft program, so a null here is normal.
            if (sh == nullptr) continue;
            const TShaderComponentInfo* info = FindShaderComponent(sh->Name());
            ASSERT_NE(info, nullptr) << sh->Name();
            if (IsPendingShaderResource(info->Fragment)) continue;  // its handler comes with its program
            ++drawn;
            // The program's name is compared with the components of the row that planned it; being
            // listed in another row is not enough.
            EXPECT_TRUE(std::any_of(row.Programs.begin(), row.Programs.end(),
                                    [&](const TSimPassProgram& p) { return p.Component == sh->Name(); }))
                << sh->Name() << " drawn by row " << int(row.Pass);
        }
    }
    // Without this, a state in which every plan came back empty would pass unchecked.
    EXPECT_GT(drawn, 0);
}
// The states combine modes that can change the choice of program, such as the eraser with quick
// strokes or in lite mode. Only EraserWithEffects has a flow-vector multiplier other than 1.
const TPlanState PlanStates[] = {
    {"Brush", false, false, false, false, false, false, 1.0f},
    {"QuickEraser", false, true, true, false, false, false, 1.0f},
    {"EraserWithEffects", false, true, false, false, false, true, 2.0f},
    {"QuickBrushPusher", false, false, true, true, false, false, 1.0f},
    {"Adjuster", false, false, false, false, true, false, 1.0f},
    {"LiteBrush", true, false, false, false, false, false, 1.0f},
    {"LiteEraser", true, true, false, false, false, false, 1.0f},
};
INSTANTIATE_TEST_SUITE_P(States, PassPlanPrograms, ::testing::ValuesIn(PlanStates),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
