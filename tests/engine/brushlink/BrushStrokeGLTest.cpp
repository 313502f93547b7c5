// The brush joined to the simulation: the brush head's meshes, frame state and loading ramp drive
// the deposition passes, and a scripted stroke paints where the brush went.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BrushStrokeRig.h"
#include "SceneScaleBrush.h"
#include "SimTestFixture.h"
#include "engine/sim/LaidPigment.h"
#include "engine/brushlink/BrushSimLink.h"
#include "engine/brushlink/EyeDropperProbes.h"
#include "engine/brushlink/PaperSampler.h"
#include "engine/sim/ModPaintSim.h"
#include "gl/GLTextureTransfer.h"
#include "engine/sim/SimStepper.h"
#include "engine/brushlink/SimStrokeHost.h"
#include "engine/support/SimSupport.h"
#include "gl/GLTestContext.h"

namespace quillora {
namespace {

// Level 0 of a texture as floats, rows from z = +h/2 (texel row 0) down.
std::vector<float> ReadBack(TGLTexture& t)
{
    std::vector<float> data(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
    ReadTexture(t, GL_FLOAT, std::as_writable_bytes(std::span(data)));
    return data;
}

struct TPainted {
    std::vector<float> Data;
    int W = 0, H = 0;
    glm::vec4 At(int x, int y) const
    {
        const std::size_t i = (std::size_t(y) * std::size_t(W) + std::size_t(x)) * 4;
        return {Data[i], Data[i + 1], Data[i + 2], Data[i + 3]};
    }
    bool Painted(int x, int y) const
    {
        const glm::vec4 v = At(x, y);
        return v.r + v.g + v.b + v.a > 1e-3f;
    }
    // Bounding box of painted texels; empty when none.
    TMyRect Box() const
    {
        return test::MarkedBox(W, H, [this](int x, int y) { return Painted(x, y); });
    }
    int ColumnCount(int x) const
    {
        int n = 0;
        for (int y = 0; y < H; ++y) n += Painted(x, y) ? 1 : 0;
        return n;
    }
};

class BrushStrokeGL : public test::TSimSuite {
protected:
    TBrushSimLink* Link = nullptr;

    void SetUp() override
    {
        TSimSuite::SetUp();
        if (IsSkipped()) return;
        // A 10 x 5 paper: 25.6 texels per scene unit; the strokes are laid out for the brush's
        // size on the default paper.
        InitSim(test::WithSceneScaleBrush(Options(256, 128)));
        Link = &Session->Link();
    }

    void Step(test::TBrushStrokeRig& rig)
    {
        Link->Frame(rig.State(), rig.MainMesh(), rig.LinkMesh(), rig.Loading());
        Sim->Stepper().Step(1.0 / 60.0, false);
    }

    // A straight stroke along +x at height z: pressed down on the spot, drawn, lifted.
    void StraightStroke(test::TBrushStrokeRig& rig, float x0, float x1, float z, float pressure,
                        float endPressure = -1)
    {
        rig.StraightStroke(x0, x1, z, pressure, endPressure < 0 ? pressure : endPressure, [&] { Step(rig); });
    }

    TPainted Pigment()
    {
        TPainted p;
        TGLTexture& t = Sim->SupPaintMap();
        p.W = t.Width();
        p.H = t.Height();
        p.Data = ReadBack(t);
        return p;
    }
};

TEST_F(BrushStrokeGL, LoadingTextureEqualsTheRamp)
{
    TBrushLoading loading;
    loading.SetSourceAlphaMode(TSourceAlphaMode::aaUserAlpha);
    loading.Base().SetGradient({{0xFFFF0000, 0}, {0x8000FF00, 0.5f}, {0xFF0000FF, 1}});
    loading.ResetAdjustment(true);
    TLoadingTexture tex;
    ASSERT_TRUE(tex.Update(loading));
    EXPECT_FALSE(tex.Update(loading)) << "an unchanged ramp is not uploaded again";
    ASSERT_EQ(tex.Texture().Width(), LoadingRampWidth);
    ASSERT_EQ(tex.Texture().Height(), 1);
    std::vector<std::uint8_t> bytes(LoadingRampWidth * 4);
    glBindTexture(GL_TEXTURE_2D, tex.Texture().Handle());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const std::vector<TColor32>& ramp = loading.LoadingRamp();
    for (int i = 0; i < LoadingRampWidth; ++i) {
        const TColor32 c = ramp[std::size_t(i)];
        const TColor32 gpu = (TColor32(bytes[std::size_t(i) * 4 + 3]) << 24) | (TColor32(bytes[std::size_t(i) * 4]) << 16) |
                             (TColor32(bytes[std::size_t(i) * 4 + 1]) << 8) | TColor32(bytes[std::size_t(i) * 4 + 2]);
        ASSERT_EQ(gpu, c) << "texel " << i;
    }
    loading.SetColorMode(TLoadingColorMode::mcMonoSeparate);
    loading.UpdateDepositColor(0xFF123456, true);
    EXPECT_TRUE(tex.Update(loading));
    EXPECT_EQ(tex.Texture().Width(), 1);
}

TEST_F(BrushStrokeGL, PressedBrushPaintsUnderItselfOnly)
{
    test::TBrushStrokeRig rig(*Session);
    rig.Hover(1, 0.5f);
    rig.StrokeDown(0.8f);
    for (int f = 1; f <= 20; ++f) {
        rig.Frame(1, 0.5f, 0.8f * float(f) / 20);
        Step(rig);
    }
    const TPainted p = Pigment();
    const TMyRect box = p.Box();
    ASSERT_FALSE(box.IsEmpty()) << "a pressed wet brush paints";
    const TMyRect expected = SceneRectToTexels(rig.StrokeRect(), Sim->PaperSize(), {p.W, p.H});
    EXPECT_NEAR(box.Left, expected.Left, 2);
    EXPECT_NEAR(box.Right, expected.Right, 2);
    EXPECT_NEAR(box.Top, expected.Top, 2);
    EXPECT_NEAR(box.Bottom, expected.Bottom, 2);
    EXPECT_FALSE(p.Painted(128, 64)) << "nothing at the paper's centre, away from the brush";
}

TEST_F(BrushStrokeGL, StraightStrokePaintsItsRectangle)
{
    test::TBrushStrokeRig rig(*Session);
    StraightStroke(rig, -2.5f, 2.5f, 0.25f, 0.7f);
    const TPainted p = Pigment();
    const TMyRect box = p.Box();
    const TMyRect expected = SceneRectToTexels(rig.StrokeRect(), Sim->PaperSize(), {p.W, p.H});
    ASSERT_FALSE(box.IsEmpty());
    EXPECT_NEAR(box.Left, expected.Left, 2);
    EXPECT_NEAR(box.Right, expected.Right, 2);
    EXPECT_NEAR(box.Top, expected.Top, 2);
    EXPECT_NEAR(box.Bottom, expected.Bottom, 2);
    EXPECT_GT(box.Right - box.Left, int(5 * 25.6f) - 4) << "the stroke runs its whole length";
    // A continuous trail: every column between the ends holds paint.
    for (int x = box.Left + 2; x < box.Right - 2; ++x) EXPECT_GT(p.ColumnCount(x), 0) << "gap at column " << x;
}

// Where the brush first touches the paper it lays paint over the whole of its footprint: no
// texel inside the stroke's start is left bare between painted ones along the stroke, whichever
// way the stroke runs and however hard it presses.
TEST_F(BrushStrokeGL, StrokeStartHasNoBareTexelInside)
{
    struct TCase {
        float X0, X1, Z, Pressure;
    };
    const TCase cases[] = {{-3.5f, 0.5f, 1.25f, 0.7f}, {3.5f, -0.5f, -1.25f, 0.7f}, {-3.5f, 0.5f, -1.25f, 0.35f},
                           {3.5f, -0.5f, 1.25f, 0.95f}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "stroke " << c.X0 << " -> " << c.X1 << " at z " << c.Z << ", pressure " << c.Pressure);
        Sim->ClearMaps();
        test::TBrushStrokeRig rig(*Session);
        StraightStroke(rig, c.X0, c.X1, c.Z, c.Pressure);
        const TPainted p = Pigment();
        const TMyRect box = p.Box();
        ASSERT_FALSE(box.IsEmpty());
        // The start: as long along the stroke as the stroke is wide, at the end where it began.
        const int span = box.Bottom - box.Top;
        const bool forward = c.X1 > c.X0;
        const int x0 = forward ? box.Left : std::max(box.Left, box.Right - span);
        const int x1 = forward ? std::min(box.Right, box.Left + span) : box.Right;
        // A bare texel with paint on both sides of it along the stroke and on both sides across
        // it lies inside the painted area (a notch in the ragged rim has bare texels beside it).
        auto paintedBetween = [&](int x, int y, int dx, int dy, int n) {
            for (int k = 1; k <= n; ++k)
                if (p.Painted(x + k * dx, y + k * dy)) return true;
            return false;
        };
        for (int y = box.Top; y < box.Bottom; ++y)
            for (int x = x0; x < x1; ++x)
                if (!p.Painted(x, y) && paintedBetween(x, y, -1, 0, x - x0) && paintedBetween(x, y, 1, 0, x1 - 1 - x) &&
                    paintedBetween(x, y, 0, -1, y - box.Top) && paintedBetween(x, y, 0, 1, box.Bottom - 1 - y))
                    ADD_FAILURE() << "bare texel (" << x << ", " << y << ") inside the start of the stroke";
    }
}

TEST_F(BrushStrokeGL, OwnHullJoinsTheDabOfAWetBrushOnly)
{
    for (const float wetness : {1.0f, 0.0f}) {
        SCOPED_TRACE(testing::Message() << "wetness " << wetness);
        test::TBrushStrokeRig rig(*Session, 6, wetness);
        TBrushFrameState state = rig.State();
        state.MainMeshDab = true;
        Link->Frame(state, rig.MainMesh(), rig.LinkMesh(), rig.Loading());
        Link->SelectMeshes(TMeshInUse::uhFront, TStripeUse::usNone);
        EXPECT_TRUE(Link->Selection().MainMesh);
        EXPECT_EQ(Link->Selection().Self, wetness > 0.5f) << "a dry brush's marks follow its bristles alone";
    }
}

TEST_F(BrushStrokeGL, StrokeWidthGrowsWithPressure)
{
    std::vector<int> widths;
    for (float pressure : {0.3f, 0.6f, 0.95f}) {
        Sim->ClearMaps();
        test::TBrushStrokeRig rig(*Session);
        StraightStroke(rig, -2, 2, 0, pressure);
        const TPainted p = Pigment();
        int w = 0;
        for (int x = 118; x < 138; ++x) w = std::max(w, p.ColumnCount(x));   // across the middle
        widths.push_back(w);
    }
    EXPECT_GT(widths[0], 0);
    EXPECT_GE(widths[1], widths[0]);
    EXPECT_GT(widths[2], widths[0]) << widths[0] << " " << widths[1] << " " << widths[2];
}

TEST_F(BrushStrokeGL, LoadedGradientShowsAlongAStrokeOfRisingPressure)
{
    test::TBrushStrokeRig rig(*Session);
    TBrushLoading& loading = rig.Loading();
    loading.SetSourceAlphaMode(TSourceAlphaMode::aaUserAlpha);
    loading.Base().SetGradient({{0xFFFF0000, 0}, {0xFF0000FF, 1}});   // red tip, blue root
    loading.ResetAdjustment(true);
    StraightStroke(rig, -2.5f, 2.5f, 0, 0.2f, 1.0f);
    const TPainted p = Pigment();
    const TMyRect box = p.Box();
    ASSERT_FALSE(box.IsEmpty());
    // The blue share of the pigment where the stroke began and where it ended.
    auto blueShare = [&](int x0, int x1) {
        double r = 0, b = 0;
        for (int y = box.Top; y < box.Bottom; ++y)
            for (int x = x0; x < x1; ++x) {
                r += p.At(x, y).r;
                b += p.At(x, y).b;
            }
        return r + b > 0 ? b / (r + b) : -1.0;
    };
    const int third = (box.Right - box.Left) / 3;
    const double start = blueShare(box.Left, box.Left + third), end = blueShare(box.Right - third, box.Right);
    EXPECT_GE(start, 0);
    EXPECT_GT(end, start) << "pressing harder lays colour from further up the bristles: " << start << " -> " << end;
}

// Dry-brush marks from the brush itself: a brush low on water (below the dry threshold) lays no
// water and leaves streaks in the dry mask across its stroke (bristles that touched, gaps between
// them); a wet brush lays water and leaves no marks.
TEST_F(BrushStrokeGL, DryBrushLeavesStreaksAWetOneWater)
{
    std::vector<std::vector<float>> profiles;
    std::vector<float> water;
    for (float wetness : {0.6f, 0.05f}) {
        Sim->ClearMaps();
        test::TBrushStrokeRig rig(*Session, 6, wetness);
        StraightStroke(rig, -2.5f, 2.5f, 0, 0.8f);
        const std::vector<float> d0 = ReadBack(Sim->LBMSet().Read("Dist0Map"));
        // Water held in the paper and standing on it: a wet brush's water soaks in as it goes.
        float most = 0;
        for (std::size_t i = 0; i < d0.size(); i += 4) most = std::max(most, d0[i] + d0[i + 2]);
        water.push_back(most);
        TGLTexture& dm = Sim->DryPaintSet().Read("DryMaskMap");
        const std::vector<float> px = ReadBack(dm);
        const int w = dm.Width(), h = dm.Height();
        std::vector<float> profile;   // coverage across the stroke at its middle
        for (int y = 0; y < h; ++y) profile.push_back(px[(std::size_t(y) * std::size_t(w) + std::size_t(w / 2)) * 4 + 1]);
        profiles.push_back(profile);
    }
    EXPECT_GT(water[0], 0) << "a wet brush lays water";
    EXPECT_EQ(water[1], 0) << "a brush below the dry threshold lays none";
    for (float v : profiles[0]) ASSERT_EQ(v, 0.0f) << "a wet brush marks nothing";
    const std::vector<float>& dry = profiles[1];
    std::vector<float> touched;
    for (float v : dry)
        if (v > 0) touched.push_back(v);
    ASSERT_GT(touched.size(), 4u) << "the dry brush passed here";
    const float lo = *std::min_element(touched.begin(), touched.end()), hi = *std::max_element(touched.begin(), touched.end());
    // Streaks show as gaps that keep only a trace between bristles that mark several times as
    // much.
    EXPECT_GT(hi, 5 * lo) << "streaks: some bristles touched, others skipped";
    int streaks = 0;
    for (std::size_t y = 1; y < dry.size(); ++y)
        if (dry[y] > 0.5f * hi && !(dry[y - 1] > 0.5f * hi)) ++streaks;
    EXPECT_GE(streaks, 2) << "more than one streak across the stroke";
}

// A real brush deposits at full strength, whatever its size (its inking level grows with it):
// pressed on the spot, the stroke's pigment under the footprint's centre reaches the footprint
// colour, and wherever the next footprint lays water the standing water rises to the brush's
// wetness.
struct TInkingCase {
    const char* Name;
    int Size;
};
std::ostream& operator<<(std::ostream& os, const TInkingCase& c) { return os << c.Name; }

const TInkingCase InkingCases[] = {
    {"Small", 3},
    {"Default", 6},
    {"Large", 12},
};

class BrushInkingGL : public BrushStrokeGL, public ::testing::WithParamInterface<TInkingCase> {};

TEST_P(BrushInkingGL, PressedBrushDepositsAtFullStrength)
{
    test::TBrushStrokeRig rig(*Session, GetParam().Size, 0.6f);
    TBrushLoading& loading = rig.Loading();
    loading.SetSourceAlphaMode(TSourceAlphaMode::aaUserAlpha);
    loading.Base().SetGradient({{0xFF3366CC, 0}, {0xFF3366CC, 1}});   // one colour along the bristles
    loading.ResetAdjustment(true);
    rig.Hover(0, 0);
    rig.StrokeDown(0.8f);
    for (int f = 1; f <= 40; ++f) {
        rig.Frame(0, 0, 0.8f * float(std::min(f, 20)) / 20);
        Step(rig);
    }
    // One more footprint pass alone, as the brush moves on (the link meshes join the last
    // footprint to the current one): every texel whose surface water it changed shows the
    // deposit itself, before the water flows or soaks in.
    rig.Frame(0.1f, 0, 0.8f);
    Link->Frame(rig.State(), rig.MainMesh(), rig.LinkMesh(), rig.Loading());
    Link->SelectMeshes(TMeshInUse::uhFront, TStripeUse::usNone);
    const std::vector<float> before = ReadBack(Sim->LBMSet().Read("Dist0Map"));
    Sim->Render(Sim->FBOFootprintUpdate);

    const TPainted p = Pigment();
    const TMyRect box = SceneRectToTexels(rig.StrokeRect(), Sim->PaperSize(), {p.W, p.H});
    ASSERT_FALSE(box.IsEmpty());
    // The pigment that dries to the loading's colour in one pass.
    const glm::vec4 colour = LaidPigment(Sim->Brush.ColorAt(0.5f), Sim->Env.ArtworkAlphaMode);
    const glm::vec4 centre = p.At((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
    // The footprint colour eases in by 15 % a frame; after 40 frames and 8-bit storage it is
    // within two steps of that pigment.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(centre[c], colour[c], 2.0f / 255) << "channel " << c;

    const std::vector<float> after = ReadBack(Sim->LBMSet().Read("Dist0Map"));
    TNewStrokeInputs in;
    in.Wetness = Sim->Brush.WetnessOrStrength;
    const float ws = NewStrokeWetness(*Model, in);
    ASSERT_GT(ws, 0.0f);
    int wetted = 0;
    for (std::size_t i = 2; i < after.size(); i += 4) {
        if (after[i] == before[i]) continue;
        ++wetted;
        // Half-float storage: within a unit of the last place.
        ASSERT_GE(after[i], ws * 0.999f) << "surface water at texel " << i / 4 << " rose only part of the way";
    }
    EXPECT_GT(wetted, 4) << "the footprint lays water under the brush";
}
INSTANTIATE_TEST_SUITE_P(Sizes, BrushInkingGL, ::testing::ValuesIn(InkingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Heights reach the deposition passes relative to the brush's ground level, the paper surface it
// collides with and takes its footprints at: a footprint lying on a raised ground deposits fully.
TEST_F(BrushStrokeGL, FootprintOnARaisedGroundDepositsFully)
{
    TBrushMesh main, links;
    TTuftMeshComponent front;
    front.Init(links, "LinkMeshFront");
    const float ground = 0.05f;
    for (const auto& [x, z] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}}) {
        TTuftMeshVertexData v;
        v.Vertex = {x, ground, z};
        front.Add(v);
    }
    TBrushFrameState state;
    state.Stroking = state.TouchesPaper = true;
    state.GroundLevel = ground;
    state.Inking = 0.05f;   // the footprint would sit at the inking level above a paper at y = 0
    state.WetnessOrStrength = state.MasterWetnessOrStrength = 0.6f;
    state.TipColor = {0.2f, 0.4f, 0.8f, 1.0f};
    state.DepositRect = state.StrokeRect = {-0.6f, -0.6f, 0.6f, 0.6f};
    TBrushLoading loading;
    Link->Frame(state, main, links, loading);
    Sim->FootprintColorResetRequest = true;
    Sim->Render(Sim->FBOFootprintUpdate);
    const TPainted p = Pigment();
    const glm::vec4 centre = p.At(p.W / 2, p.H / 2);
    const glm::vec4 laid = LaidPigment(state.TipColor, Sim->Env.ArtworkAlphaMode);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(centre[c], laid[c], 1.0f / 255) << "channel " << c;
}

// The eye-dropper is made with the simulation's support objects and rides on its stroke begin
// and end: made with the brush hint's dropper display off; while enabled, a stroke holds
// StrokeDown from pen down to pen up, the paint load starts half-way toward the colour sampled
// off the paper, and picks during the stroke load that colour onto the brush. Disabled, a stroke
// leaves the dropper alone and starts the paint load as usual.
TEST_F(BrushStrokeGL, EyeDropperRidesOnARealStroke)
{
    Host.Calls.clear();
    TSimSupport support(*Sim);
    EXPECT_EQ(Host.Calls, std::vector<std::string>{"hint brush"});
    TSimStrokeHost strokeHost(support);
    test::TBrushStrokeRig rig(*Session);
    rig.SetStrokeHost(&strokeHost);
    TBrushLoading& loading = rig.Loading();
    support.BrushLoading = &loading;
    support.OnBrushStrokeDown = [&](bool can) { rig.StrokeDown(0.7f, can); };
    support.OnBrushStrokeUp = [&](bool scissoring) { rig.StrokeUp(scissoring); };

    // Ochre paint on the paper where the dropper samples.
    const glm::vec4 ochre{0.8f, 0.6f, 0.2f, 1.0f};
    Sim->TextureOp().ClearTexture(Sim->PaintMapSet().Read("PaintMap"), ochre);
    TEyeDropper& dropper = support.EyeDropper;
    int colourChanges = 0, picks = 0;
    dropper.OnColorChange = [&] { ++colourChanges; };
    dropper.OnColorPicked = [&] { ++picks; };
    dropper.SetEnabled(true);
    dropper.SetSampleHalfWay(true);
    EXPECT_EQ(Host.Calls.back(), "hint dropper");
    TPaperSampler sampler(Sim->TextureOp());
    const TEyeDropperSources sources;
    ASSERT_GE(dropper.SampleColor(MakeEyeDropperProbes(sampler, *Sim, nullptr, sources, {-1.0f, 0.0f}),
                                  Sim->GetPaintMapClearColor(), false),
              0);
    EXPECT_EQ(colourChanges, 1);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(dropper.CurrentColor()[c], ochre[c], 1.5f / 255) << "channel " << c;

    const std::vector<TColor32> rampBefore = loading.LoadingRamp();
    rig.Hover(-1, 0);
    EXPECT_FALSE(dropper.StrokeDown());
    support.DoStrokeDown(true);
    EXPECT_TRUE(dropper.StrokeDown());
    EXPECT_TRUE(loading.StrokeDown());
    EXPECT_EQ(dropper.Ring().SweepAngleDeg, 105.0f) << "the half-way arc of a stroke";
    ASSERT_EQ(int(loading.TargetColors().size()), loading.Base().StopCount());
    for (int i = 0; i < loading.Base().StopCount(); ++i) {
        const glm::vec4 base = Color32ToVector4f(loading.Base().GetColor(i));
        const glm::vec4 target = Color32ToVector4f(loading.TargetColors()[std::size_t(i)]);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(target[c], 0.5f * (base[c] + dropper.CurrentColor()[c]), 1.5f / 255) << "stop " << i;
    }
    for (int f = 0; f <= 20; ++f) {
        rig.Frame(-1 + 0.05f * float(f), 0, 0.7f);
        Step(rig);
        dropper.PickColor(0.7f, 1.0 / 60.0, 1.0f, loading, TArtworkAlphaMode::laPreMultipliedRGBA);
        EXPECT_TRUE(dropper.StrokeDown());
    }
    support.DoStrokeUp();
    EXPECT_FALSE(dropper.StrokeDown());
    EXPECT_FALSE(loading.StrokeDown());
    EXPECT_EQ(dropper.Ring().SweepAngleDeg, 90.0f);
    EXPECT_EQ(picks, 21);
    EXPECT_NE(loading.LoadingRamp(), rampBefore) << "the picks loaded the sampled colour";

    dropper.SetEnabled(false);
    EXPECT_EQ(Host.Calls.back(), "hint brush");
    support.DoStrokeDown(true);
    EXPECT_FALSE(dropper.StrokeDown());
    EXPECT_TRUE(loading.StrokeDown());
    support.DoStrokeUp();
}

// The stroke's undo step goes through the real undo manager: one step per stroke, and undoing it
// gives back the paper as it was before the stroke, the settled paint a dry brush lays included.
struct TUndoCase {
    const char* Name;
    float Wetness;
};
std::ostream& operator<<(std::ostream& os, const TUndoCase& c) { return os << c.Name; }

const TUndoCase UndoCases[] = {
    {"WetBrush", 0.6f},
    {"DryBrush", 0.05f},
};

class BrushStrokeUndoGL : public BrushStrokeGL, public ::testing::WithParamInterface<TUndoCase> {};

TEST_P(BrushStrokeUndoGL, UndoTakesTheWholeStrokeBack)
{
    TSimSupport& support = Session->Support();
    TSimStrokeHost& host = Session->StrokeHost();
    test::TBrushStrokeRig rig(*Session, 6, GetParam().Wetness);
    rig.SetStrokeHost(&host);
    support.OnBrushStrokeDown = [&](bool can) { rig.StrokeDown(0.7f, can); };
    support.OnBrushStrokeUp = [&](bool scissoring) { rig.StrokeUp(scissoring); };
    auto maps = [&] {
        return std::vector<std::vector<float>>{ReadBack(Sim->PaintMapSet().Read("PaintMap")),
                                               ReadBack(Sim->LBMSet().Read("Dist0Map")),
                                               ReadBack(Sim->DryPaintSet().Read("DryMaskMap")), ReadBack(Sim->SupPaintMap()),
                                               ReadBack(Sim->DryPaintSet().Read("DryPaintMap"))};
    };
    const auto before = maps();
    rig.Hover(-1, 0);
    support.DoStrokeDown(true);
    for (int f = 0; f <= 30; ++f) {
        rig.Frame(-1 + 0.06f * float(f), 0, 0.7f);
        Step(rig);
    }
    support.DoStrokeUp();
    rig.Frame(0.8f, 0, 0);
    Step(rig);
    if (support.FixLastDabRequest()) support.FixLastDab();
    ASSERT_NE(maps(), before) << "the stroke painted";
    ASSERT_TRUE(support.UndoManager().UserUndo());
    const auto after = maps();
    for (std::size_t m = 0; m < before.size(); ++m) {
        ASSERT_EQ(after[m].size(), before[m].size());
        float worst = 0;
        for (std::size_t i = 0; i < before[m].size(); ++i) worst = std::max(worst, std::fabs(after[m][i] - before[m][i]));
        EXPECT_LT(worst, 1e-3f) << "map " << m << " differs after undo";
    }
    EXPECT_FALSE(support.UndoManager().UserUndo()) << "one stroke, one step";
}
INSTANTIATE_TEST_SUITE_P(Brushes, BrushStrokeUndoGL, ::testing::ValuesIn(UndoCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
