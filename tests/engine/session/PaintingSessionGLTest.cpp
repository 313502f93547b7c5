// The painting session as it is put together: the paper it is made with, the sheets it refuses,
// panel commands that name something that does not exist changing nothing, and a fresh brush.
#include "SimTestFixture.h"

#include "brush/BrushHead.h"
#include "brush/BrushLoading.h"
#include "brush/BrushMesh.h"
#include "engine/brushlink/BrushSimLink.h"
#include "engine/artwork/Paper.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "foundation/GlobalPaths.h"
#include "foundation/QuilloraError.h"
#include "params/SimulationSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace quillora {
namespace {

struct TPaperCase {
    const char* Name;
    bool FactoryPaper;
    int Sheet;
    bool Relief;   // the height field varies (a factory sheet), else one flat value everywhere
};
std::ostream& operator<<(std::ostream& os, const TPaperCase& c) { return os << c.Name; }

const TPaperCase PaperCases[] = {
    {"FactoryFirstSheet", true, 1, true},
    {"FactoryThirdSheet", true, 3, true},
    {"Flat", false, 1, false},
    {"FlatWhateverTheSheet", false, 2, false},
};

class SessionPaper : public test::TSimSuiteWithParam<TPaperCase> {};

TEST_P(SessionPaper, IsTheFactorySheetOrFlat)
{
    const TPaperCase& c = GetParam();
    if (c.FactoryPaper && FindDefaultDataFolder().empty()) GTEST_SKIP() << "no data folder with the factory paper";
    TPaintingSessionOptions options = Options(64, 64);
    options.FactoryPaper = c.FactoryPaper;
    options.PaperSheet = c.Sheet;
    InitSim(options);
    const std::vector<float> height = test::ReadFloats(Sim->InputTexture("PaperHeightField"));
    bool varies = false;
    for (std::size_t i = 4; i < height.size(); i += 4) varies = varies || height[i] != height[0];
    EXPECT_EQ(varies, c.Relief);
}
INSTANTIATE_TEST_SUITE_P(Papers, SessionPaper, ::testing::ValuesIn(PaperCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class SessionGL : public test::TSimSuite {};

// The session's brush reads the painting's paper: its width in paint texels is the same on a
// paper of every size and shape, made so or resized to it, and on a fresh brush.
TEST_F(SessionGL, TheBrushKeepsItsWidthInTexelsOnEveryPaper)
{
    const auto widthInTexels = [&] {
        const float texelsPerUnit = float(Sim->GridDim(TSimGrid::sgPaint).Width) / Sim->PaperSize().x;
        return Session->Head().Width() * texelsPerUnit;
    };
    InitSim(768, 512);
    const float reference = widthInTexels();
    ASSERT_GT(reference, 0.0f);
    struct TRow {
        int W, H;
        float Scale;   // the brush's sizes against the scene are divided by it
    };
    const TRow rows[] = {{1536, 1024, 2.0f}, {1024, 1024, 4.0f / 3}, {512, 768, 1.0f}, {384, 256, 0.5f}};
    for (const TRow& r : rows) {
        SCOPED_TRACE(testing::Message() << r.W << " x " << r.H);
        InitSim(r.W, r.H);
        EXPECT_FLOAT_EQ(Session->Head().PaperRelativeScale(), r.Scale);
        EXPECT_NEAR(widthInTexels(), reference, 1e-3f * reference) << "made at this size";
        Session->ResetBrush();
        EXPECT_NEAR(widthInTexels(), reference, 1e-3f * reference) << "a fresh brush";
    }
    // A paper resized under the brush: the brush follows it.
    TPaintSimDimensons d = Session->Paper().PaintSimDimensons;
    d.Assign(1536, 1024, d.LBMRatio, d.DryMaskRatio, d.OutputScale);
    ASSERT_TRUE(Session->Paper().ApplyPaintSimDimensons(d));
    EXPECT_NEAR(widthInTexels(), reference, 1e-3f * reference) << "resized to 1536 x 1024";
}

TEST_F(SessionGL, SheetBeyondTheFactorySetIsRefused)
{
    for (int sheet : {0, FactoryPaperSheetCount + 1}) {
        TPaintingSessionOptions options = Options(64, 64);
        options.PaperSheet = sheet;
        EXPECT_THROW(InitSim(options), EQuilloraError) << "sheet " << sheet;
    }
}

// A command naming a layer, stop, control or moisture code that does not exist is refused, and
// the paper keeps its layers in their order.
TEST_F(SessionGL, CommandsNamingNothingAreRefused)
{
    InitSim(64, 64);
    const struct {
        const char* Name;
        std::function<bool()> Command;
    } refused[] = {
        {"swap with a missing layer", [&] { return Session->SwapLayers(0, 3); }},
        {"swap with a negative layer", [&] { return Session->SwapLayers(-1, 1); }},
        {"move to a missing layer", [&] { return Session->MoveLayer(2, 3); }},
        {"eraser control 3", [&] { return Session->SetEraserControl(3); }},
        {"loading stop beyond the gradient", [&] { return Session->SetLoadingStopColor(1000, 1, 2, 3); }},
        {"moisture code 0", [&] { return Session->Moisten(0); }},
    };
    std::vector<const TCustomPaintLayer*> order;
    for (int i = 0; i < Session->Layers().Count(); ++i) order.push_back(&Session->Layers().Layer(i));
    for (const auto& r : refused) EXPECT_FALSE(r.Command()) << r.Name;
    for (int i = 0; i < Session->Layers().Count(); ++i) EXPECT_EQ(&Session->Layers().Layer(i), order[std::size_t(i)]) << i;
    Session->Layers().SetLayerCount(2);
    EXPECT_FALSE(Session->CycleLayers(true)) << "cycling takes three layers";
    EXPECT_TRUE(Session->SwapLayers(0, 1));
}

// Every vertex of the brush's meshes, in order.
std::vector<TVector3f> MeshVertices(const TPaintingSession& session)
{
    std::vector<TVector3f> all;
    for (const TBrushMesh* mesh : {&session.MainMesh(), &session.LinkMesh()})
        for (int i = 0; i < mesh->ObjectCount(); ++i)
            all.insert(all.end(), mesh->Object(i).Vertices.begin(), mesh->Object(i).Vertices.end());
    return all;
}

// After a stroke has bent the brush and used its paint, a reset brush is the one the session
// started with: the same meshes at rest above the paper's centre, no stroke behind it, and wired
// as before (its paint load is the one the support reads, the next stroke paints).
TEST_F(SessionGL, ResetBrushIsTheBrushTheSessionStartedWith)
{
    InitSim(96, 64);
    const std::vector<TVector3f> atStart = MeshVertices(*Session);
    ASSERT_FALSE(atStart.empty());

    auto stroke = [&] {
        Session->SetBrushPose({{-1.0f, 0.0f, 0.0f}, 0, 0, 0, 0.8f}, true);
        Session->StrokeDown();
        for (int f = 0; f < 20; ++f) {
            Session->SetBrushPose({{-1.0f + 0.1f * float(f), 0.0f, 0.0f}, 0, 0, 0, 0.8f}, true);
            Session->Step();
        }
        Session->StrokeUp();
        Session->Step();
    };
    stroke();
    ASSERT_NE(MeshVertices(*Session), atStart) << "the stroke moved and bent the brush";
    ASSERT_NE(Session->Head().GetFrameState().StrokeRect, glm::vec4(0.0f));

    TBrushHead& fresh = Session->ResetBrush();
    EXPECT_EQ(&fresh, &Session->Head());
    EXPECT_EQ(MeshVertices(*Session), atStart);
    EXPECT_FALSE(fresh.IsStroking());
    EXPECT_EQ(fresh.GetFrameState().StrokeRect, glm::vec4(0.0f));
    EXPECT_EQ(Session->Support().BrushLoading, fresh.BrushLoading.get());
    EXPECT_EQ(Session->BrushPose().Pressure, 0.0f);

    Session->ClearPaper();
    const double dry = Session->TotalWater();
    stroke();
    EXPECT_GT(Session->TotalWater(), dry + 1e-3) << "the fresh brush paints";
}


// The painter's tilt: clamped to -1..1, a twentieth of it becomes the gravity, and it is recorded
// as clamped; values that are not numbers keep the tilt there was.
TEST_F(SessionGL, UserTiltIsClampedScaledAndRecorded)
{
    InitSim(64, 64);
    TSimSupport& support = Session->Support();
    std::vector<std::vector<float>> recorded;
    support.OnRecordCommand = [&](char command, std::initializer_list<float> values) {
        if (command == 't') recorded.emplace_back(values);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct TCase {
        const char* Name;
        float X, Y;
        bool Taken;
        glm::vec2 Gravity;  // the user vector after the call
    };
    const TCase cases[] = {
        {"Within", 0.2f, -0.1f, true, {0.01f, -0.005f}},
        {"Clamped", 2.0f, -3.0f, true, {0.05f, -0.05f}},
        {"NotANumberKeeps", nan, 0.5f, false, {0.05f, -0.05f}},
        {"InfinityKeeps", 0.5f, -inf, false, {0.05f, -0.05f}},
        {"Level", 0.0f, 0.0f, true, {0.0f, 0.0f}},
    };
    for (const TCase& c : cases) {
        const std::size_t before = recorded.size();
        EXPECT_EQ(support.SetUserTilt(c.X, c.Y), c.Taken) << c.Name;
        EXPECT_NEAR(support.SurfaceGravity.UserVector().x, c.Gravity.x, 1e-6f) << c.Name;
        EXPECT_NEAR(support.SurfaceGravity.UserVector().y, c.Gravity.y, 1e-6f) << c.Name;
        EXPECT_EQ(recorded.size(), before + (c.Taken ? 1 : 0)) << c.Name;
        EXPECT_TRUE(std::isfinite(Session->Sim().Env.ViewRotatedGravity.x) && std::isfinite(Session->Sim().Env.ViewRotatedGravity.y)) << c.Name;
    }
    ASSERT_GE(recorded.size(), 2u);
    EXPECT_EQ(recorded[1], (std::vector<float>{1.0f, -1.0f}));
}

// Automatic settling counts the steps that ran after a stroke: a brush of wetness 0.5 waits
// 17 x 17 steps, then its paint settles fully as one undo step; the paper is not quiet meanwhile.
TEST_F(SessionGL, AutoSettleCountsSteps)
{
    InitSim(96, 64);
    Session->Undo().SetAutoUndoLevel(false);
    Session->Undo().SetLevelOfUndo(20);
    Session->Head().BrushLoading->MasterWetness().Value = 0.5f;
    TAutoSettler& settler = Session->Support().AutoSettler();
    settler.SetAutoSettleEnabled(true);
    Session->SetBrushPose({{-1.0f, 0.0f, 0.0f}, 0, 0, 0, 0.8f}, true);
    Session->StrokeDown();
    for (int f = 0; f < 20; ++f) {
        Session->SetBrushPose({{-1.0f + 0.1f * float(f), 0.0f, 0.0f}, 0, 0, 0, 0.8f}, true);
        Session->Step();
        EXPECT_FALSE(settler.IsCounting()) << "no countdown while the brush paints";
    }
    Session->SetBrushPose({{1.0f, 0.5f, 0.0f}, 0, 0, 0, 0.0f}, true);
    Session->StrokeUp();
    ASSERT_TRUE(settler.IsCounting());
    EXPECT_EQ(settler.ProgressMax(), 17);
    const TPaintSettler& paintSettler = Session->Support().PaintSettler();
    Session->Settle(288);
    EXPECT_TRUE(settler.IsCounting());
    EXPECT_FALSE(Session->Quiet());
    EXPECT_EQ(paintSettler.LastUsedSettleDegree(), 0.0f) << "nothing settled one step before";
    const int steps = Session->Undo().UndoCount();
    Session->Step();
    EXPECT_FALSE(settler.IsCounting());
    EXPECT_EQ(paintSettler.LastUsedSettleDegree(), 1.0f) << "settled at step 289";
    EXPECT_EQ(Session->Undo().UndoCount(), steps + 1);
    EXPECT_LE(Session->TotalWater(), TPaintingSession::DryWaterLimit);
}

// After a stroke the flow aggregate is softened, a pass every few frames, while the "After
// stroke" box is ticked; the box is read on those frames. The same stroke and steps with the box
// ticked and not leave different aggregates, and the ticked session is not quiet until the
// passes have run.
TEST_F(SessionGL, AggregateIsSoftenedAfterAStrokeWhileTheBoxIsTicked)
{
    const TSettingId box = TSettingId::sCheckBox_SoftenAggreAfterStroke;
    const int frames = TSimSupport::SoftenAggrePassesAfterStroke * TSimSupport::SoftenAggreFrameInterval;
    const auto run = [&](bool ticked) {
        InitSim(96, 64);
        Model->SetChecked(box, ticked);
        Session->Head().BrushLoading->MasterWetness().Value = 0.8f;
        Session->SetBrushPose({{-1.0f, 0.0f, 0.0f}, 0, 0, 0, 0.8f}, true);
        Session->StrokeDown();
        for (int f = 0; f < 20; ++f) {
            Session->SetBrushPose({{-1.0f + 0.1f * float(f), 0.0f, 0.0f}, 0, 0, 0, 0.8f}, true);
            Session->Step();
        }
        Session->SetBrushPose({{1.0f, 0.5f, 0.0f}, 0, 0, 0, 0.0f}, true);
        Session->StrokeUp();
        // A rough aggregate: speeds alternating between texels, far apart beyond the threshold.
        test::FillWith(Sim->LBMSet().Read("AggreMap"), [](int x, int y) { return glm::vec4(float((x + y) % 2), 0.0f, 0.0f, 0.0f); });
        EXPECT_EQ(Session->Support().AggreSofteningPending(), ticked);
        Model->StartReadLog();
        for (int f = 0; f < frames; ++f) Session->Step();
        const std::vector<TSettingId> read = Model->StopReadLog();
        EXPECT_NE(std::find(read.begin(), read.end(), box), read.end()) << "the box is read after the stroke";
        EXPECT_FALSE(Session->Support().AggreSofteningPending()) << "every pass has run";
        return test::ReadFloats(Sim->LBMSet().Read("AggreMap"));
    };
    const std::vector<float> softened = run(true);
    const std::vector<float> kept = run(false);
    ASSERT_EQ(softened.size(), kept.size());
    double change = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) change += std::abs(double(softened[i]) - double(kept[i]));
    EXPECT_GT(change, 0.0) << "softening changed the aggregate";
}

// The tip stripe's place during a stroke follows the settings window's position lerp and
// footprint-centre box, both read as the brush moves: a slow lerp leaves the stripe behind the
// same stroke's at the defaults. (The centre takes over only on a footprint wider than a tenth
// of a scene unit, which this small paper's brush does not reach: that row checks the read.)
TEST_F(SessionGL, TipStripeFollowsThePositionLerpAndFootprintCentre)
{
    struct TCase {
        const char* Name;
        TSettingId Id;
        double Value;
        bool Moves;  // the stripe ends elsewhere than at the defaults
    };
    const TCase defaults{"defaults", TSettingId::sFrameSlider_Stripe_Pos_Lerp, 1.0, false};
    const TCase cases[] = {
        {"slow lerp", TSettingId::sFrameSlider_Stripe_Pos_Lerp, 0.1, true},
        {"footprint centre", TSettingId::sCheckBox_Stripe_Footprint_Center, 1.0, false},
    };
    const auto strokeEnd = [&](const TCase& c) {
        InitSim(96, 64);
        Model->SetValue(c.Id, c.Value);
        Session->Head().BrushLoading->MasterWetness().Value = 0.8f;
        Session->SetBrushPose({{-1.0f, 0.0f, 0.0f}, 0, 0, 0, 0.9f}, true);
        Session->StrokeDown();
        Model->StartReadLog();
        for (int f = 0; f < 12; ++f) {
            Session->SetBrushPose({{-1.0f + 0.15f * float(f), 0.0f, 0.1f * float(f)}, 0, 0, 0, 0.9f}, true);
            Session->Step();
        }
        const std::vector<TSettingId> read = Model->StopReadLog();
        EXPECT_NE(std::find(read.begin(), read.end(), c.Id), read.end()) << c.Name << " is read while the brush moves";
        const TVector3f p = Session->Head().Tufts->MainTuft().Surface.CurrPos();
        Session->StrokeUp();
        return p;
    };
    const TVector3f reference = strokeEnd(defaults);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TVector3f p = strokeEnd(c);
        if (c.Moves) {
            EXPECT_GT(std::hypot(double(p.x - reference.x), double(p.z - reference.z)), 0.1) << "the stripe lags";
        }
    }
}

// Each step chooses between the tip stripe and the tubes by the main tuft's tight footprint on
// the dry-mask grid, reading the settings window's sliders: a footprint under "Stripe Thres"
// texels lays the stripe with its front surfaces (none with "Stripe Mul" at 0), and the tubes
// dab only above "MainMsh Thres".
TEST_F(SessionGL, SmallFootprintsLayTheTipStripe)
{
    struct TRun {
        double StripeThres, MainMeshThres, StripeMul;
        bool Moving;
    };
    struct TOutcome {
        test::TMapState Maps;
        int Stripes = 0, Dabs = 0;
    };
    const auto stroke = [&](const TRun& r) {
        InitSim(192, 128);
        Model->SetValue(TSettingId::sFrameSlider_Stripe_Rect_Thres, r.StripeThres);
        Model->SetValue(TSettingId::sFrameSlider_Stripe_Rect_Thres_MainMesh, r.MainMeshThres);
        Model->SetValue(TSettingId::sFrameSlider_Stripe_Mul, r.StripeMul);
        // A plain brush: a plastic one as large as the factory brush lays no stripe.
        Session->Head().SetPlasticity(0);
        Session->Head().BrushLoading->MasterWetness().Value = 0.8f;
        // Moving, the brush presses in (a footprint of 14 to 16 texels); standing, it barely
        // touches the paper (8 or 9 texels) and dabs.
        const auto pose = [&](int f) -> TBrushPose {
            if (r.Moving) return {{-1.0f + 0.12f * float(f), 0.0f, 0.05f * float(f)}, 0, 0, 0, 0.3f};
            return {{-1.0f, 0.05f, 0.0f}, 0, 0, 0, 0.3f};
        };
        Session->SetBrushPose(pose(0), true);
        Session->StrokeDown();
        TOutcome out;
        Model->StartReadLog();
        for (int f = 0; f < 16; ++f) {
            Session->SetBrushPose(pose(f), true);
            Session->Step();
            out.Stripes += Session->Head().StripeRendering.ShouldRenderStripe ? 1 : 0;
            out.Dabs += Session->Link().Selection().MainMesh ? 1 : 0;
        }
        const std::vector<TSettingId> read = Model->StopReadLog();
        for (TSettingId id : {TSettingId::sFrameSlider_Stripe_Rect_Thres, TSettingId::sFrameSlider_Stripe_Rect_Thres_MainMesh})
            EXPECT_NE(std::find(read.begin(), read.end(), id), read.end()) << "read by the step";
        Session->StrokeUp();
        out.Maps = test::StrokeStepMaps(*Sim);
        return out;
    };
    const auto differ = [](const test::TMapState& a, const test::TMapState& b) {
        for (const auto& [name, v] : a)
            if (b.at(name) != v) return true;
        return false;
    };
    const TOutcome tubes = stroke({3, 5, 1, true});
    const TOutcome stripe = stroke({30, 5, 1, true});
    const TOutcome noMul = stroke({30, 5, 0, true});
    EXPECT_EQ(tubes.Stripes, 0);
    EXPECT_EQ(stripe.Stripes, 16);
    EXPECT_EQ(noMul.Stripes, 0);
    EXPECT_TRUE(differ(tubes.Maps, stripe.Maps)) << "the stripe laid nothing";
    test::ExpectSameMaps(tubes.Maps, noMul.Maps);

    const TOutcome dab = stroke({30, 3, 1, false});
    const TOutcome noDab = stroke({30, 10, 1, false});
    EXPECT_GT(dab.Dabs, 0);
    EXPECT_EQ(noDab.Dabs, 0);
    EXPECT_TRUE(differ(dab.Maps, noDab.Maps)) << "the tubes' dab laid nothing";
}

// A stroke that starts where the brush jumped to (a press away from where it rested) starts its
// tip stripe there: no stripe reaches back to where the brush was.
TEST_F(SessionGL, TheTipStripeStartsWhereTheStrokeDoes)
{
    InitSim(192, 128);
    Session->Head().SetPlasticity(0);  // a plain brush lays the stripe
    Session->Head().BrushLoading->MasterWetness().Value = 0.8f;
    for (int f = 0; f < 5; ++f) {
        Session->SetBrushPose({{3.0f, 0.3f, 2.0f}, 0, 0, 0, 0.0f}, true);  // resting, lifted
        Session->Step();
    }
    Session->SetBrushPose({{-2.0f, 0.0f, 0.0f}, 0, 0, 0, 0.3f}, true);
    Session->StartStroke();
    int stripes = 0;
    for (int f = 0; f < 10; ++f) {
        Session->SetBrushPose({{-2.0f + 0.1f * float(f), 0.0f, 0.0f}, 0, 0, 0, 0.3f}, true);
        Session->Step();
        stripes += Session->Head().StripeRendering.ShouldRenderStripe ? 1 : 0;
    }
    Session->StrokeUp();
    ASSERT_GT(stripes, 0);
    // The paper's columns right of the middle, between the stroke and the resting place.
    const TDim2D P = Sim->GridDim(TSimGrid::sgPaint);
    const std::vector<float> paint = test::ReadFloats(Sim->PaintMapSet().Read("PaintMap"));
    double left = 0, right = 0;
    for (int y = 0; y < P.Height; ++y)
        for (int x = 0; x < P.Width; ++x) {
            const float a = paint[(std::size_t(y) * std::size_t(P.Width) + std::size_t(x)) * 4 + 3];
            (x < P.Width / 2 ? left : right) += double(a);
        }
    EXPECT_GT(left, 0.0) << "the stroke laid paint";
    EXPECT_EQ(right, 0.0) << "paint towards where the brush rested";
    // The stripe keeps its width in paint texels on this paper.
    EXPECT_FLOAT_EQ(Session->Head().Tufts->MainTuft().Surface.LinkStripe.WidthScale(), StripeScale(float(P.Height)));
}

} // namespace
} // namespace quillora
