// Water and pigment physics on a 256 x 256 paper: what a painter relies on, measured.
// QUILLORA_TEST_PICTURES=<folder> makes the scenarios write pictures of wetness and pigment.
#include "PhysicsTestUtil.h"

#include "engine/support/SimSupport.h"
#include "foundation/GlobalPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace quillora {
namespace {

using namespace test;
using enum TSettingId;

// Fibres laid along x: ridges two texels wide every six rows, broken now and then, over a
// lower sheet.
TRGBAImage AlignedFibrePaper()
{
    return GreyImage(128, 128, [](int x, int y) {
        const bool fibre = y % 6 < 2 && (x + 17 * (y / 6)) % 40 < 34;
        return fibre ? 0.9f : 0.35f;
    });
}

// One simulation on the paper with the helpers of the scenarios.
struct TPaperSim {
    TModPaintSim& Sim;
    TSettingsModel& Model;

    std::vector<float> Read(TGLMatLibPingPong& set, const char* name) { return ReadFloats(set.Read(name)); }
    TField Water()
    {
        const auto d0 = Read(Sim.LBMSet(), "Dist0Map");
        TField f = Channel(d0, PaperSide, PaperSide, 0);
        for (std::size_t i = 0; i < f.V.size(); ++i) f.V[i] += d0[i * 4 + 2];
        return f;
    }
    TField Wet() { return Channel(Read(Sim.WetMaskSet(), "MaskMap"), PaperSide, PaperSide, 0); }
    // Wet paper the water itself reached, without the tendrils the fibres' wicking alone wetted
    // beyond it (their wet state in MaskMap x is above the pool's 1).
    TField Pool()
    {
        const auto mask = Read(Sim.WetMaskSet(), "MaskMap");
        TField f = Channel(mask, PaperSide, PaperSide, 0);
        for (std::size_t i = 0; i < f.V.size(); ++i) f.V[i] = f.V[i] > 0.5f && mask[i * 4] < 1.125f ? 1.0f : 0.0f;
        return f;
    }
    TField Pigment(int c = 3) { return Channel(Read(Sim.PaintMapSet(), "PaintMap"), PaperSide, PaperSide, c); }

    void UsePaper(const TRGBAImage& image)
    {
        UploadImage(Sim.InputTexture("PaperHeightField"), image, true, true);
        Sim.PrepPaperTextureMap();
    }
    // Paper of even height and sizing: no fibres, no disorder.
    void UseFlatPaper()
    {
        const TRGBAImage flat = GreyImage(64, 64, [](int, int) { return 0.5f; });
        UploadImage(Sim.InputTexture("DisorderMap"), flat, true, false);
        UsePaper(flat);
    }
    void NoEvaporation()
    {
        Model.SetValue(sFrameSlider_EvaporBoundary, 0.0);
        Model.SetValue(sFrameSlider_evapor_Surf, 0.0);
    }
    // Evaporation everywhere as well as at the front: scenarios that need paper dry soon.
    void FastDrying() { Model.SetValue(sFrameSlider_evapor_Surf, 0.3); }
    // The water passes render only inside this texel box (the scissored flow of a stroke box).
    void LimitFlowTo(int x0, int y0, int x1, int y1)
    {
        Model.SetChecked(sCheckBox_ScissorFlow, true);
        Sim.Stepper().ReadSettings();
        const float s = 10.0f / float(PaperSide);  // scene units per texel; row 0 at z = +5
        Sim.Brush.StrokeRect = {float(x0) * s - 5.0f, 5.0f - float(y1) * s, float(x1) * s - 5.0f, 5.0f - float(y0) * s};
    }
    // Standing water and pigment over a disc of radius r texels at (cx, cy).
    void Drop(float cx, float cy, float r, float water, glm::vec4 pigment = glm::vec4(0.0f))
    {
        TGLTexture& d0 = Sim.LBMSet().Read("Dist0Map");
        TGLTexture& pm = Sim.PaintMapSet().Read("PaintMap");
        auto w = ReadFloats(d0);
        auto p = ReadFloats(pm);
        for (int y = 0; y < PaperSide; ++y)
            for (int x = 0; x < PaperSide; ++x) {
                if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) > r) continue;
                const std::size_t i = (std::size_t(y) * PaperSide + std::size_t(x)) * 4;
                w[i + 2] += water;
                for (int c = 0; c < 4; ++c) p[i + std::size_t(c)] += pigment[c];
            }
        WriteTextureRect(d0, {0, 0, PaperSide, PaperSide}, GL_FLOAT, std::as_bytes(std::span(w)));
        WriteTextureRect(pm, {0, 0, PaperSide, PaperSide}, GL_FLOAT, std::as_bytes(std::span(p)));
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) Sim.Stepper().Step(1.0 / 60.0, false);
    }
    // Steps in blocks until no texel is wet; the number of steps, or -1 past `limit`.
    int StepsUntilDry(int limit, TField* everWet = nullptr)
    {
        for (int n = 0; n < limit; n += 25) {
            Steps(25);
            const TField wet = Wet();
            if (everWet)
                for (std::size_t i = 0; i < wet.V.size(); ++i) everWet->V[i] = std::max(everWet->V[i], wet.V[i]);
            if (Shape(wet).Area == 0) return n + 25;
        }
        return -1;
    }
    // Every map of the step is finite, and water, populations, wetness and pigment are >= 0.
    bool MapsSound()
    {
        bool ok = AllFiniteNonNegative(Read(Sim.LBMSet(), "Dist0Map"), {0, 2}) &&
                  AllFiniteNonNegative(Read(Sim.LBMSet(), "Dist1Map")) &&
                  AllFiniteNonNegative(Read(Sim.LBMSet(), "Dist2Map")) &&
                  AllFiniteNonNegative(Read(Sim.LBMSet(), "AggreMap"), {0}) &&
                  AllFiniteNonNegative(Read(Sim.WetMaskSet(), "MaskMap")) &&
                  AllFiniteNonNegative(Read(Sim.PaintMapSet(), "PaintMap"));
        return ok;
    }
};

// Mean pigment amount in a band of `band` texels along the inside of the region's rim, and over
// the rest of the region.
std::pair<double, double> RimAndInterior(const TField& region, const TField& pigment, int band)
{
    double rim = 0, nRim = 0, in = 0, nIn = 0;
    for (int y = band; y < PaperSide - band; ++y)
        for (int x = band; x < PaperSide - band; ++x) {
            if (region.At(x, y) < 0.5f) continue;
            bool nearEdge = false;
            for (int dy = -band; dy <= band && !nearEdge; ++dy)
                for (int dx = -band; dx <= band; ++dx) nearEdge = nearEdge || region.At(x + dx, y + dy) < 0.5f;
            (nearEdge ? rim : in) += pigment.At(x, y);
            (nearEdge ? nRim : nIn) += 1;
        }
    return {nRim > 0 ? rim / nRim : 0.0, nIn > 0 ? in / nIn : 0.0};
}

// Mean of a field over the ring r0 <= distance < r1 around (cx, cy).
double RingMean(const TField& f, double cx, double cy, double r0, double r1)
{
    double sum = 0, n = 0;
    for (int y = 0; y < f.H; ++y)
        for (int x = 0; x < f.W; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d >= r0 && d < r1) {
                sum += f.At(x, y);
                n += 1;
            }
        }
    return n > 0 ? sum / n : 0.0;
}

class PhysicsGL : public TSimSuite {
protected:
    std::unique_ptr<TPaperSim> P;
    void SetUp() override
    {
        TSimSuite::SetUp();
        if (IsSkipped()) return;
        InitSim(PaperSide, PaperSide, 1, 1);
        P = std::make_unique<TPaperSim>(TPaperSim{*Sim, *Model});
    }
    void TearDown() override
    {
        P.reset();
        TSimSuite::TearDown();
    }
};

// With nothing added and nothing evaporating, the water and the pigment stay; a drop on flat
// paper wets a near-round area that grows, then stops: the front at rest pins harder, so it
// comes to a hard stop rather than creeping on as its water slowly evens out.
TEST_F(PhysicsGL, DropOnFlatPaperKeepsItsWaterAndPigmentAndSpreadsRoundUntilItStops)
{
    P->UseFlatPaper();
    P->NoEvaporation();
    P->LimitFlowTo(64, 64, 192, 192);
    P->Drop(128, 128, 12, 0.6f, {0.3f, 0.2f, 0.1f, 0.5f});
    const double water0 = P->Water().Sum();
    const double pigment0[4] = {P->Pigment(0).Sum(), P->Pigment(1).Sum(), P->Pigment(2).Sum(), P->Pigment(3).Sum()};
    P->Steps(100);
    const double area100 = Shape(P->Wet()).Area;
    P->Steps(300);
    const TField wet400 = P->Wet();
    const double area400 = Shape(wet400).Area;
    P->Steps(100);
    const TField wet500 = P->Wet();
    const TShape s = Shape(wet500);

    EXPECT_NEAR(P->Water().Sum() / water0, 1.0, 0.01);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(P->Pigment(c).Sum() / pigment0[c], 1.0, 0.02) << "channel " << c;
    const double area0 = 3.14159 * 12 * 12;
    EXPECT_GT(area100, area0 * 1.2) << "the drop spread";
    // The front slows as the water runs short and comes to rest: the last 100 steps add under
    // 2 % of the area and under a tenth of what the first 100 did.
    EXPECT_LT(s.Area - area400, 0.02 * s.Area) << "still growing after 400 steps";
    EXPECT_LT(s.Area - area400, 0.1 * (area100 - area0)) << "still growing after 400 steps";
    // And it stops for good: from step 400 to 500 not one texel wets or dries.
    EXPECT_EQ(s.Area, area400) << "the front crawls on";
    EXPECT_EQ(wet500.V, wet400.V) << "the wet area changed shape at rest";
    EXPECT_GE(s.Aspect, 0.95);
    EXPECT_LE(s.Aspect, 1.05);
    EXPECT_NEAR(s.Cx, 127.5, 0.25) << "the drop is centred between texels 127 and 128";
    EXPECT_NEAR(s.Cy, 127.5, 0.25);
    EXPECT_TRUE(P->MapsSound());
    WritePicture("flat_drop_wet", P->Wet(), 1.0f);
    WritePicture("flat_drop_pigment", P->Pigment(), 1.0f);
}

// The paper's fibres shape the wet area: the factory paper tears its front into a ragged edge
// (perimeter^2 / area far above a disc's, whose 4-connected count is about 20), and fibres laid
// along x carry the water farther along x.
struct TPaperCase {
    const char* Name;
    bool Factory;          // the factory sheet (else the aligned-fibre paper)
    double MinRoughness;   // perimeter^2 / area
    double MinElongation;  // spread along x / spread along y
};
std::ostream& operator<<(std::ostream& os, const TPaperCase& c) { return os << c.Name; }

class PhysicsPaperGL : public TSimSuiteWithParam<TPaperCase> {};

TEST_P(PhysicsPaperGL, FibresShapeTheWetFront)
{
    const TPaperCase& c = GetParam();
    InitSim(PaperSide, PaperSide, 1, 1);
    TPaperSim p{*Sim, *Model};
    if (c.Factory) {
        const std::string folder = FindDefaultDataFolder();
        ASSERT_TRUE(p.Sim.LoadFactoryPaper(folder)) << "no factory paper under \"" << folder << "\"";
    } else {
        p.UsePaper(AlignedFibrePaper());
    }
    p.NoEvaporation();
    p.LimitFlowTo(64, 64, 192, 192);
    p.Drop(128, 128, 12, 0.6f);
    p.Steps(250);
    const TShape s = Shape(p.Wet());
    EXPECT_GT(s.Roughness(), c.MinRoughness) << "4 pi = 12.6";
    EXPECT_GT(s.SigmaX / s.SigmaY, c.MinElongation);
    EXPECT_TRUE(p.MapsSound());
    WritePicture(std::string("paper_") + c.Name + "_wet", p.Wet(), 1.0f);
}

const TPaperCase PaperCases[] = {
    {"Factory", true, 3.0 * 4.0 * 3.14159, 1.0},
    {"AlignedFibres", false, 2.0 * 4.0 * 3.14159, 1.3},
};
INSTANTIATE_TEST_SUITE_P(Papers, PhysicsPaperGL, ::testing::ValuesIn(PaperCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A brush stroke with the default evaporation dries within a bounded number of steps; as it
// dries, the front's stronger evaporation draws water and pigment to the rim (edge darkening);
// once dry, its pigment stays where it is.
TEST_F(PhysicsGL, StrokeDriesWithDarkerRimAndDriedPigmentStays)
{
    P->UseFlatPaper();
    P->LimitFlowTo(80, 80, 176, 176);
    StartStroke(0.6f);  // a disc of about 15 texels
    Sim->Brush.StrokeRect = {-1.875f, -1.875f, 1.875f, 1.875f};
    P->Steps(8);
    Sim->Brush.Stroking = Sim->Brush.TouchesPaper = false;
    ASSERT_GT(P->Pigment().Sum(), 0.0) << "the stroke laid pigment";
    TField everWet = P->Wet();
    const int steps = P->StepsUntilDry(1500, &everWet);
    EXPECT_GT(steps, 0) << "still wet after 1500 steps";

    const TField dried = P->Pigment();
    const auto [rim, interior] = RimAndInterior(everWet, dried, 2);
    EXPECT_GT(rim, interior * 1.3) << "rim " << rim << ", interior " << interior;

    P->Steps(50);
    const TField later = P->Pigment();
    EXPECT_EQ(std::memcmp(later.V.data(), dried.V.data(), later.V.size() * sizeof(float)), 0) << "dried pigment moved";
    EXPECT_TRUE(P->MapsSound());
    WritePicture("stroke_dried_pigment", dried, 2.0f);
}

// A blot drying with the default evaporation keeps its front where the water took it, as a wash
// on paper does: the front loses water faster than the inside, water flows out to replace it and
// carries pigment to the edge, and the front gives way only late in the drying. Thin washes
// matter most: their edge holds the least water and is the first to give way. On the absorbent
// factory paper the fibres at a brush's edge also wick its water beyond the front into fine
// tendrils (a blot written in has no brush edge and none);
// the front and its dark rim are those of the blot's own pool (the paper its water reached), and
// the tendrils, which the fibres feed with little pigment, dry lighter than that rim.
struct TBlotCase {
    const char* Name;
    bool Brush;         // laid by a brush stroke (else standing water and pigment written in)
    bool FactoryPaper;  // the factory sheet (else flat paper, which has no fibres to wick)
    float Water;        // standing water written in (unused for brush blots)
};
std::ostream& operator<<(std::ostream& os, const TBlotCase& c) { return os << c.Name; }

class PhysicsBlotGL : public TSimSuiteWithParam<TBlotCase> {};

TEST_P(PhysicsBlotGL, DryingBlotKeepsItsFrontAndDarkensAtTheRim)
{
    const TBlotCase& c = GetParam();
    InitSim(PaperSide, PaperSide, 1, 1);
    TPaperSim p{*Sim, *Model};
    if (c.FactoryPaper)
        ASSERT_TRUE(Sim->LoadFactoryPaper(FindDefaultDataFolder()));
    else
        p.UseFlatPaper();
    p.LimitFlowTo(64, 64, 192, 192);
    if (c.Brush) {
        StartStroke(0.6f);  // a disc of about 15 texels
        Sim->Brush.StrokeRect = {-2.5f, -2.5f, 2.5f, 2.5f};
        p.Steps(8);
        Sim->Brush.Stroking = Sim->Brush.TouchesPaper = false;
    } else {
        p.Drop(128, 128, 16, c.Water, {0.3f, 0.2f, 0.1f, 0.5f});
    }
    ASSERT_GT(p.Pigment().Sum(), 0.0) << "the blot holds pigment";
    // The pool's area every few steps until dry. Over the first 60 % of the drying time the
    // front may not give way by more than a few percent of the widest area it reached; after
    // that, with the water running out, it may.
    TField everWet = p.Wet(), pool = p.Pool();
    std::vector<double> areas;
    for (double wetArea = 1.0; wetArea > 0.0 && areas.size() < 120;) {
        p.Steps(25);
        const TField wet = p.Wet(), wetPool = p.Pool();
        for (std::size_t i = 0; i < wet.V.size(); ++i) {
            everWet.V[i] = std::max(everWet.V[i], wet.V[i]);
            pool.V[i] = std::max(pool.V[i], wetPool.V[i]);
        }
        wetArea = Shape(wet).Area;
        areas.push_back(Shape(wetPool).Area);
    }
    ASSERT_EQ(areas.back(), 0.0) << "still wet after 3000 steps";
    double peak = 0.0, smallest = 0.0;
    for (std::size_t i = 0; i < areas.size() * 6 / 10; ++i) {
        if (areas[i] >= peak) peak = smallest = areas[i];
        smallest = std::min(smallest, areas[i]);
    }
    EXPECT_GT(smallest, 0.95 * peak) << "the front gave way while the blot dried (" << areas.size() * 25 << " steps in all)";

    const TField dried = p.Pigment();
    const auto [rim, interior] = RimAndInterior(pool, dried, 2);
    EXPECT_GT(rim, interior * 1.3) << "rim " << rim << ", interior " << interior;
    // Beyond the pool: the tendrils the fibres wicked (none on flat paper).
    double tendrils = 0.0, nTendril = 0.0;
    for (std::size_t i = 0; i < everWet.V.size(); ++i)
        if (everWet.V[i] > 0.5f && pool.V[i] < 0.5f) tendrils += dried.V[i], nTendril += 1;
    std::printf("    blot %s: rim %.3f, interior %.3f, tendrils %.3f over %.0f texels\n", c.Name, rim, interior,
                nTendril > 0 ? tendrils / nTendril : 0.0, nTendril);
    if (c.FactoryPaper && c.Brush) {
        ASSERT_GT(nTendril, 0.0) << "the fibres wicked no water beyond the blot";
    }
    if (nTendril > 0) {
        EXPECT_LT(tendrils / nTendril, 0.7 * rim) << "the tendrils are not lighter than the rim (rim " << rim << ")";
    }
    EXPECT_TRUE(p.MapsSound());
    WritePicture(std::string("blot_") + c.Name + "_pigment", dried, 1.0f);
}

const TBlotCase BlotCases[] = {
    {"BrushOnFlatPaper", true, false, 0.0f},
    {"ThinOnFlatPaper", false, false, 0.2f},
    {"BrushOnFactoryPaper", true, true, 0.0f},
    {"ThinOnFactoryPaper", false, true, 0.25f},
};
INSTANTIATE_TEST_SUITE_P(Blots, PhysicsBlotGL, ::testing::ValuesIn(BlotCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Water dropped on a damp pigmented area pushes the pigment outwards: after drying, the centre
// is lighter than before and a fringe darker than the centre rings it (a bloom).
TEST_F(PhysicsGL, WaterOnDampPaintLeavesPaleCentreAndDarkFringe)
{
    P->UseFlatPaper();
    P->FastDrying();
    P->LimitFlowTo(64, 64, 192, 192);
    P->Drop(128, 128, 30, 0.5f, {0.3f, 0.2f, 0.1f, 0.5f});
    P->Steps(60);
    const TField damp = P->Pigment();
    const double centreBefore = RingMean(damp, 128, 128, 0, 4);
    ASSERT_GT(Shape(P->Wet()).Area, 0.0) << "the area is still damp";
    P->Drop(128, 128, 8, 0.8f);
    EXPECT_GT(P->StepsUntilDry(1000), 0);

    const TField pig = P->Pigment();
    const double centre = RingMean(pig, 128, 128, 0, 4);
    double fringe = 0.0;
    for (double r = 6; r < 24; r += 2) fringe = std::max(fringe, RingMean(pig, 128, 128, r, r + 2));
    EXPECT_LT(centre, centreBefore * 0.8) << "the centre did not pale";
    EXPECT_GT(fringe, centre * 1.3) << "no fringe";
    EXPECT_TRUE(P->MapsSound());
    WritePicture("bloom_pigment", pig, 1.0f);
}

// A stroke's pigment that still waits to be released enters only with the brush's standing
// water: once that has soaked in, water running down a tilted paper carries the released
// pigment along and nothing makes it up behind it, so the paper holds no more pigment than before.
TEST_F(PhysicsGL, WaitingStrokePigmentIsNotMadeUpOnceTheStandingWaterSoakedIn)
{
    P->UseFlatPaper();
    P->NoEvaporation();
    P->LimitFlowTo(64, 64, 192, 192);
    const glm::vec4 ink{0.1f, 0.1f, 0.1f, 0.8f};
    P->Drop(128, 128, 14, 0.6f, ink);
    FillValue(Sim->SupPaintMap(), ink);
    P->Steps(120);
    EXPECT_GT(Shape(P->Wet()).Area, 0.0) << "the water is held in the paper";
    const double before = P->Pigment().Sum();
    Sim->Env.ViewRotatedGravity = {0.0f, -1.0f};
    P->Steps(200);
    EXPECT_LE(P->Pigment().Sum(), before * 1.02);
    EXPECT_TRUE(P->MapsSound());
}

// On rough paper the pigment settles in the valleys: after drying, the amount of pigment
// correlates with how far a texel lies below its neighbourhood.
TEST_F(PhysicsGL, PigmentSettlesInPaperValleys)
{
    P->FastDrying();
    P->LimitFlowTo(64, 64, 192, 192);
    P->Drop(128, 128, 40, 0.5f, {0.3f, 0.2f, 0.1f, 0.5f});
    EXPECT_GT(P->StepsUntilDry(1000), 0);

    TGLTexture& paperTex = Sim->InputTexture("PaperHeightField");
    const auto paper = ReadFloats(paperTex);
    const int pw = paperTex.Width(), ph = paperTex.Height();
    auto height = [&](int x, int y) { return paper[(std::size_t((y + ph) % ph) * std::size_t(pw) + std::size_t((x + pw) % pw)) * 4]; };
    TField valley{PaperSide, PaperSide, std::vector<float>(std::size_t(PaperSide) * PaperSide)};
    std::vector<bool> inside(valley.V.size());
    for (int y = 0; y < PaperSide; ++y)
        for (int x = 0; x < PaperSide; ++x) {
            float mean = 0.0f;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) mean += height(x + dx, y + dy) / 25.0f;
            const std::size_t i = std::size_t(y) * PaperSide + std::size_t(x);
            valley.V[i] = mean - height(x, y);
            inside[i] = std::hypot(x + 0.5 - 128, y + 0.5 - 128) < 30;
        }
    const TField pig = P->Pigment();
    EXPECT_GT(Correlation(pig, valley, inside), 0.15);
    WritePicture("granulation_pigment", pig, 1.0f);
}

// Tilting the paper moves the water downhill; without tilt the centroid stays.
TEST_F(PhysicsGL, TiltMovesTheWaterDownhill)
{
    P->UseFlatPaper();
    P->NoEvaporation();
    P->LimitFlowTo(64, 64, 192, 192);
    P->Drop(128, 128, 12, 0.6f);
    Session->Support().SetTilt({0.0f, -1.0f});  // downhill: towards row 0
    P->Steps(150);
    const TShape tilted = Shape(P->Wet());
    EXPECT_LT(tilted.Cy, 127.5 - 2.0);
    EXPECT_NEAR(tilted.Cx, 127.5, 0.25) << "tilt along y moved the water sideways";
}

// Extreme inputs leave every map finite and water, wetness and pigment non-negative.
struct TExtremeCase {
    const char* Name;
    float Water;       // standing water over the whole paper
    double Omega;      // omega slider
    double AdvectMod;  // advection modifier slider
    bool ZeroStroke;   // a stroke whose footprint has no area
};
std::ostream& operator<<(std::ostream& os, const TExtremeCase& c) { return os << c.Name; }

class PhysicsExtremeGL : public TSimSuiteWithParam<TExtremeCase> {};

TEST_P(PhysicsExtremeGL, NoNaNAndNothingNegative)
{
    const TExtremeCase& c = GetParam();
    InitSim(PaperSide, PaperSide, 1, 1);
    TPaperSim p{*Sim, *Model};
    Model->SetValue(sFrameSlider_Omega, c.Omega);
    Model->SetValue(sFrameSlider_AdvectMod, c.AdvectMod);
    p.Drop(128, 128, c.Water > 1.0f ? 400.0f : 20.0f, c.Water, {0.4f, 0.3f, 0.2f, 0.9f});
    Sim->Env.ViewRotatedGravity = {1.0f, 1.0f};
    if (c.ZeroStroke) {
        StartStroke(0.0f);
        Sim->Brush.StrokeRect = {-1.0f, -1.0f, 1.0f, 1.0f};
    }
    p.Steps(40);
    EXPECT_TRUE(p.MapsSound());
}

const TExtremeCase ExtremeCases[] = {
    {"Flood", 16.0f, 0.5, 0.24, false},
    {"OmegaLow", 0.8f, 0.0, 0.24, false},
    {"OmegaHigh", 0.8f, 1.0, 1.0, false},
    {"ZeroSizeDeposit", 0.0f, 0.5, 0.24, true},
};
INSTANTIATE_TEST_SUITE_P(Inputs, PhysicsExtremeGL, ::testing::ValuesIn(ExtremeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Texels that met a fault (NaN or an infinity) are read as numbers again by every pass: a band
// of them across a pigmented drop, in each map the step reads, leaves every map finite and
// nothing negative after two whole-paper steps.
TEST_F(PhysicsGL, FaultyTexelsAreReadAsNumbers)
{
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        InitSim(PaperSide, PaperSide, 1, 1);
        TPaperSim p{*Sim, *Model};
        p.Drop(128, 128, 40.0f, 0.8f, {0.4f, 0.3f, 0.2f, 0.9f});
        p.Steps(2);
        auto spoil = [bad](TGLTexture& t) {
            std::vector<float> v = test::ReadFloats(t);
            for (std::size_t i = std::size_t(120) * std::size_t(t.Width()) * 4; i < std::size_t(136) * std::size_t(t.Width()) * 4; ++i)
                v[i] = bad;
            WriteTextureRect(t, {0, 0, t.Width(), t.Height()}, GL_FLOAT, std::as_bytes(std::span(v)));
        };
        for (const char* name : {"Dist0Map", "Dist1Map", "Dist2Map"}) spoil(Sim->LBMSet().Read(name));
        spoil(Sim->WetMaskSet().Read("MaskMap"));
        spoil(Sim->PaintMapSet().Read("PaintMap"));
        Sim->Stepper().LimitToActiveRegion = false;
        p.Steps(2);
        EXPECT_TRUE(p.MapsSound());
    }
}

// The same inputs give the same maps, bit for bit.
TEST_F(PhysicsGL, RerunGivesBitIdenticalMaps)
{
    auto run = [this] {
        InitSim(PaperSide, PaperSide, 1, 1);
        TModPaintSim& sim = *Sim;
        TPaperSim p{sim, *Model};
        p.LimitFlowTo(64, 64, 192, 192);
        p.Drop(128, 128, 14, 0.6f, {0.3f, 0.2f, 0.1f, 0.5f});
        p.Drop(140, 120, 6, 0.8f);
        p.Steps(60);
        std::vector<std::vector<float>> maps;
        for (TGLTexture* t : sim.StepMaps()) maps.push_back(ReadFloats(*t));
        return maps;
    };
    const auto first = run();
    const auto second = run();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(std::memcmp(first[i].data(), second[i].data(), first[i].size() * sizeof(float)), 0) << "map " << i;
}

// Pigment fading out to nothing at a drop's rim: amounts that small reach the subnormal numbers,
// which the rasteriser's threads do not treat alike (some flush them to zero), so a map holding
// them differed from run to run. The colour passes leave none of them: an amount is either none
// or at least the scant limit.
TEST_F(PhysicsGL, PigmentTooScantToKeepIsNone)
{
    for (const int scheme : {0, 1}) {  // the one-pass advection, and the predictor with its corrector
        SCOPED_TRACE(scheme);
        InitSim(PaperSide, PaperSide, 1, 1);
        TPaperSim p{*Sim, *Model};
        Sim->Stepper().SetAdvectionScheme(scheme);
        p.NoEvaporation();
        p.Drop(128, 128, 40, 0.8f);
        TGLTexture& pm = Sim->PaintMapSet().Read("PaintMap");
        std::vector<float> paint = ReadFloats(pm);
        for (int y = 0; y < PaperSide; ++y)
            for (int x = 0; x < PaperSide; ++x) {
                // 0.5 at the centre down to the smallest subnormal number at 36 texels.
                const float r = std::hypot(x + 0.5f - 128.0f, y + 0.5f - 128.0f);
                const float amount = r < 36.0f ? 0.5f * std::exp(-r * 2.9f) : 0.0f;
                paint[(std::size_t(y) * PaperSide + std::size_t(x)) * 4 + 3] = amount;
            }
        WriteTextureRect(pm, {0, 0, PaperSide, PaperSide}, GL_FLOAT, std::as_bytes(std::span(paint)));
        p.Steps(6);
        const TField pigment = p.Pigment();
        int scant = 0, kept = 0;
        for (float v : pigment.V) {
            scant += v != 0.0f && std::fabs(v) < 1e-28f ? 1 : 0;
            kept += v >= 1e-28f ? 1 : 0;
        }
        EXPECT_EQ(scant, 0) << "amounts between none and the scant limit";
        EXPECT_GT(kept, 100) << "the drop's pigment is still there";
    }
}

// Rebuilding the populations from Dist0Map alone lets the flow go on as it would have: the
// next steps' water matches the uninterrupted run closely, with the same total.
TEST_F(PhysicsGL, RebuiltPopulationsContinueTheFlow)
{
    auto run = [this](bool rebuild) {
        InitSim(PaperSide, PaperSide, 1, 1);
        TModPaintSim& sim = *Sim;
        TPaperSim p{sim, *Model};
        p.NoEvaporation();
        p.LimitFlowTo(64, 64, 192, 192);
        p.Drop(128, 128, 14, 0.8f);
        p.Drop(150, 128, 6, 1.5f);
        p.Steps(30);
        if (rebuild) sim.RebuildDistributions();
        p.Steps(30);
        return p.Water();
    };
    const TField plain = run(false), rebuilt = run(true);
    double maxDiff = 0.0, maxWater = 0.0;
    for (std::size_t i = 0; i < plain.V.size(); ++i) {
        maxDiff = std::max(maxDiff, double(std::fabs(plain.V[i] - rebuilt.V[i])));
        maxWater = std::max(maxWater, double(plain.V[i]));
    }
    EXPECT_NEAR(rebuilt.Sum() / plain.Sum(), 1.0, 0.002);
    EXPECT_LT(maxDiff, 0.05 * maxWater);
}

// The factory paper prepares into blocking, pinning and grain that follow its fibres.
TEST_F(PhysicsGL, FactoryPaperPreparesBlockingPinningAndGrain)
{
    ASSERT_TRUE(Sim->LoadFactoryPaper(FindDefaultDataFolder()));
    const auto paper = ReadFloats(Sim->InputTexture("PaperHeightField"));
    double grain = 0.0, n = 0.0;
    float kMin = 1, kMax = 0;
    for (std::size_t i = 0; i < paper.size(); i += 4) {
        grain += paper[i + 3];
        kMin = std::min(kMin, paper[i + 1]);
        kMax = std::max(kMax, paper[i + 1]);
        n += 1;
    }
    EXPECT_GT(grain / n, 0.55) << "the sheet was drawn along x";
    EXPECT_GT(kMax - kMin, 0.2) << "blocking follows the fibre density";
    // A second preparation changes nothing.
    Sim->PrepPaperTextureMap();
    EXPECT_EQ(ReadFloats(Sim->InputTexture("PaperHeightField")), paper);
}

} // namespace
} // namespace quillora
