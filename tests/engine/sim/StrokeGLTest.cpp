// Strokes through the simulation's support objects: stroke begin and end with the undo step the
// brush saves, undo and redo leaving a consistent water state, a cancelled stroke, undo refused
// during a stroke, and the copies agreeing after the last dab.
#include "SimTestFixture.h"

#include "engine/support/SimSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace quillora {
namespace {

using enum TUndoAction;
using test::TMapState;

class StrokeGL : public test::TSimSuite {
protected:
    TSimSupport* Support = nullptr;
    int BrushDowns = 0, BrushUps = 0;
    // The support alone over a simulation of its own (see InitSupportWithoutPaper).
    std::unique_ptr<TSettingsModel> OwnModel;
    std::unique_ptr<TEngineSettings> OwnEngine;
    std::unique_ptr<TModPaintSim> OwnSim;
    std::unique_ptr<TSimSupport> OwnSupport;

    void TearDown() override
    {
        OwnSupport.reset();
        OwnSim.reset();
        OwnEngine.reset();
        OwnModel.reset();
        test::TSimSuite::TearDown();
    }
    void InitSupport(int w = 96, int h = 64, const std::function<void()>& beforeInit = {})
    {
        InitSim(w, h, 1, 1, beforeInit);
        Support = &Session->Support();
        WireBrush();
    }
    // The support without a paper: a restore brings the active maps back exactly as they were
    // saved. With the paper (the painting session) a restore also clears the paper's standing
    // water everywhere, as the paper's undo does.
    void InitSupportWithoutPaper(int w = 96, int h = 64)
    {
        OwnModel = std::make_unique<TSettingsModel>();
        OwnEngine = std::make_unique<TEngineSettings>(*OwnModel);
        OwnSim = std::make_unique<TModPaintSim>(*OwnModel, *OwnEngine);
        Model = OwnModel.get();
        Engine = OwnEngine.get();
        Sim = OwnSim.get();
        TPaintSimDimensons d;
        d.Assign(w, h, 1, 1, 1.0f);
        Sim->Init(d);
        OwnSupport = std::make_unique<TSimSupport>(*Sim);
        Support = OwnSupport.get();
        WireBrush();
    }
    void WireBrush()
    {
        // The brush head's part of stroke begin and end, as it saves the stroke's undo step.
        Support->OnBrushStrokeDown = [this](bool can) {
            ++BrushDowns;
            if (!can) return;
            Support->UndoManager().SaveToUndo(
                true, NewUndoOperation(uaActiveLayerSanSP, {}, false, TQuarter::qtUndefined, 0), false);
        };
        Support->OnBrushStrokeUp = [this](bool) {
            ++BrushUps;
            Support->UndoManager().SaveToUndoPart2(
                SceneRectToTexels(Sim->Brush.StrokeRect, Sim->PaperSize(), Sim->GridDim(TSimGrid::sgDryMask)));
        };
    }
    void PenDown(float x, float z)
    {
        StartStroke(0.8f);
        Disc = test::MakeDisc(x, z, 0.8f);
        Sim->ClearBrushMeshes();
        Sim->AddBrushMesh(*Disc);
        Sim->Brush.DepositRect = Sim->Brush.StrokeRect = {x - 0.8f, z - 0.8f, x + 0.8f, z + 0.8f};
        Support->DoStrokeDown(true);
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) Sim->Stepper().Progress(1.0 / 60.0, false);
    }
    void PenUp()
    {
        Support->DoStrokeUp();
        Sim->Brush.Stroking = Sim->Brush.TouchesPaper = false;
        Steps(1);
        ASSERT_TRUE(Support->FixLastDabRequest());
        Support->FixLastDab();
    }
    void Stroke(float x, float z)
    {
        PenDown(x, z);
        Steps(4);
        PenUp();
    }
    void SettleCopies()
    {
        for (auto* set : {&Sim->LBMSet(), &Sim->PaintMapSet(), &Sim->WetMaskSet(), &Sim->DryPaintSet()})
            set->CopyPingToPong();
    }
    static std::string FirstDifference(const TMapState& a, const TMapState& b)
    {
        for (const auto& [name, v] : a)
            if (b.at(name) != v) return name;
        return {};
    }
};

TEST_F(StrokeGL, StrokeUndoRedoAndTheWaterStateAfterEachRestore)
{
    InitSupportWithoutPaper();
    Stroke(-2.0f, 1.0f);
    SettleCopies();
    const TMapState before = test::StrokeStepMaps(*Sim);
    Stroke(2.0f, -1.0f);
    SettleCopies();
    const TMapState after = test::StrokeStepMaps(*Sim);
    ASSERT_FALSE(FirstDifference(before, after).empty());
    EXPECT_EQ(BrushDowns, 2);
    EXPECT_EQ(BrushUps, 2);

    for (bool undo : {true, false}) {
        TGLTexture& sdf = Sim->MLTempSDF().At(0).Texture();
        test::FillValue(sdf, glm::vec4(7.0f));  // stale: the restore must regenerate it
        ASSERT_TRUE(undo ? Support->UndoManager().UserUndo() : Support->UndoManager().UserRedo());
        const std::vector<float> field = test::ReadFloats(sdf);
        EXPECT_FALSE(std::all_of(field.begin(), field.end(), [](float v) { return v == 7.0f; }));
        Support->GenerateLayerSDF(0);
        EXPECT_EQ(test::ReadFloats(sdf), field) << "the distance field is that of the restored wet mask";
        EXPECT_EQ(FirstDifference(test::StrokeStepMaps(*Sim), undo ? before : after), "") << (undo ? "undo" : "redo");
        // The stroke supplement is empty and the populations are those of the restored Dist0Map.
        const std::vector<float> sup = test::ReadFloats(Sim->SupPaintMap());
        EXPECT_TRUE(std::all_of(sup.begin(), sup.end(), [](float v) { return v == 0.0f; }));
        TGLMatLibPingPong& lbm = Sim->LBMSet();
        const auto d1 = test::ReadFloats(lbm.Read("Dist1Map")), d2 = test::ReadFloats(lbm.Read("Dist2Map"));
        EXPECT_EQ(d1, test::ReadFloats(lbm.Write("Dist1Map")));
        EXPECT_EQ(d2, test::ReadFloats(lbm.Write("Dist2Map")));
        Support->RebuildDistMaps();
        EXPECT_EQ(test::ReadFloats(lbm.Read("Dist1Map")), d1);
        EXPECT_EQ(test::ReadFloats(lbm.Read("Dist2Map")), d2);
        // Where the restored map holds no water, no population is left either.
        const auto d0 = test::ReadFloats(lbm.Read("Dist0Map"));
        for (std::size_t t = 0; t < d0.size(); t += 4)
            if (d0[t] == 0.0f) {
                for (int c = 0; c < 4; ++c) ASSERT_EQ(d1[t + std::size_t(c)], 0.0f) << "texel " << t / 4;
            }
    }
}

TEST_F(StrokeGL, UndoWaitsForTheStrokeToEnd)
{
    InitSupport();
    Stroke(-2.0f, 0.0f);
    PenDown(2.0f, 0.0f);
    Steps(2);
    EXPECT_FALSE(Support->UndoManager().UserUndo());
    EXPECT_FALSE(Support->UndoManager().UserRedo());
    PenUp();
    EXPECT_TRUE(Support->UndoManager().UserUndo());
    // With the step saved at pen up instead, the pen-down state alone blocks undo.
    Support->UndoManager().SetFlagSaveUndoOnStrokeUp(true);
    Support->OnBrushStrokeDown = [](bool) {};
    PenDown(0.0f, 0.0f);
    EXPECT_FALSE(Support->UndoManager().UserUndo());
    PenUp();
    EXPECT_TRUE(Support->UndoManager().UserUndo());
}

TEST_F(StrokeGL, CancelledStrokeLeavesThePaperAsItWas)
{
    InitSupportWithoutPaper();
    Stroke(-2.0f, 0.0f);
    SettleCopies();
    const TMapState before = test::StrokeStepMaps(*Sim);
    PenDown(2.0f, 0.0f);
    Steps(3);
    Support->CancelStroke();
    SettleCopies();
    EXPECT_EQ(FirstDifference(test::StrokeStepMaps(*Sim), before), "");
    EXPECT_EQ(Support->UndoManager().UndoCount(), 1);
    EXPECT_FALSE(Support->UndoManager().CanRedo());
    EXPECT_FALSE(Support->FixLastDabRequest());
}

TEST_F(StrokeGL, UndoControlsOfTheSettingsWindowReachTheManager)
{
    using enum TSettingId;
    InitSupport(64, 64);
    TUndoManager& undo = Support->UndoManager();
    EXPECT_TRUE(undo.AutoUndoLevel()) << "the list starts at \"Auto\"";
    Stroke(0.0f, 0.0f);
    struct TLevelCase {
        int Item, Level;
    };
    for (TLevelCase c : {TLevelCase{6, 10}, TLevelCase{3, 2}, TLevelCase{1, 0}, TLevelCase{12, 50}}) {
        Model->SetItemIndex(sComboBox_UndoLevel, c.Item);
        EXPECT_EQ(undo.LevelOfUndo(), c.Level) << "item " << c.Item;
        EXPECT_EQ(undo.Enabled(), c.Level > 0);
        EXPECT_FALSE(undo.AutoUndoLevel());
    }
    Stroke(0.0f, 0.0f);
    ASSERT_EQ(undo.UndoCount(), 1);
    Model->SetChecked(sCheckBox_UndoSubCopy, !Model->Checked(sCheckBox_UndoSubCopy));  // a click
    EXPECT_EQ(undo.TotalBufferUsed(), 0) << "steps kept the other way are dropped";
    Model->SetChecked(sCheckBox_SaveUndo_StrokeUp, true);
    EXPECT_TRUE(undo.FlagSaveUndoOnStrokeUp());
}

TEST_F(StrokeGL, LastDabMakesBothCopiesAgree)
{
    for (bool lite : {false, true}) {
        SCOPED_TRACE(lite ? "lite" : "full");
        InitSupport(64, 64, [&] {
            if (lite) {
                Engine->SetSystemMode(TSystemMode::smLite);
                ApplySystemModeToSettings(*Model, TSystemMode::smLite);
            }
        });
        // Copies made to differ, as a scissored dab leaves them.
        test::FillValue(Sim->PaintMapSet().Write("PaintMap"), glm::vec4(0.25f));
        test::FillValue(Sim->DryPaintSet().Write("DryMaskMap"), glm::vec4(0.25f));
        Support->FixLastDab();
        EXPECT_EQ(test::ReadFloats(Sim->DryPaintSet().Read("DryMaskMap")),
                  test::ReadFloats(Sim->DryPaintSet().Write("DryMaskMap")));
        // The paint map is the Full mode's: the lite modes leave it alone.
        EXPECT_EQ(test::ReadFloats(Sim->PaintMapSet().Read("PaintMap")) ==
                      test::ReadFloats(Sim->PaintMapSet().Write("PaintMap")),
                  !lite);
    }
}

// "Depth Test" on: where two surfaces of the brush at different heights cover a texel, their
// depth decides which lays there, whichever is drawn first. Off: the one drawn last does.
TEST_F(StrokeGL, DepthTestBoxDecidesWhichOfTwoOverlappingSurfacesLays)
{
    const auto run = [&](bool depth, bool lowFirst) {
        InitSim(96, 64, 1, 1);
        Model->SetChecked(TSettingId::sCheckBox_Depth_Test, depth);
        StartStroke(0.8f);
        const std::unique_ptr<TGLMesh> low = test::MakeDisc(0.0f, 0.0f, 0.8f, 24, 0.01f);
        const std::unique_ptr<TGLMesh> high = test::MakeDisc(0.0f, 0.0f, 0.8f, 24, 0.3f);
        Sim->ClearBrushMeshes();
        Sim->AddBrushMesh(lowFirst ? *low : *high);
        Sim->AddBrushMesh(lowFirst ? *high : *low);
        for (int step = 0; step < 3; ++step) Sim->Stepper().Step(1.0 / 60.0, false);
        return test::StrokeStepMaps(*Sim);
    };
    test::ExpectSameMaps(run(true, true), run(true, false));
    EXPECT_NE(FirstDifference(run(false, true), run(false, false)), "") << "the order the surfaces are drawn in";
}

// A stroke too wet for dry-brush streaks draws the dry mask with the program's wet part alone:
// over a dry-brush mark it fills, the dry mask and every map a stroke changes come out bit for bit
// as with the whole program, from just past the streak rule's end to a full brush; at the rule's
// end itself (where every in-between wetness snaps) the whole program still draws.
TEST_F(StrokeGL, WetBrushDryMaskPartGivesTheWholeProgramsMaps)
{
    struct TCase {
        float Ws;         // the new-stroke wetness, set through its override
        bool WetPart;     // the wet part alone draws
    };
    for (const TCase c : {TCase{1.0f, true}, TCase{0.0752f, true}, TCase{0.074f, false}, TCase{0.02f, false}}) {
        SCOPED_TRACE(c.Ws);
        auto run = [&](bool wetPart) {
            InitSim(96, 64, 1, 2);
            Sim->UseStatePrograms = wetPart;
            Model->SetChecked(TSettingId::sCheckBox_ws_override, true);
            Model->SetValue(TSettingId::sFrameSlider_ws_Override, double(c.Ws));
            // A dry brush's mark, part coverage, over the left of the paper.
            test::FillWith(Sim->DryPaintSet().Read("DryMaskMap"),
                           [](int x, int) { return x < 96 ? glm::vec4(0.5f, 0.3f, 0.0f, 0.0f) : glm::vec4(0.5f, 0.0f, 0.0f, 0.0f); });
            StartStroke(0.5f);
            bool used = false;
            for (int step = 0; step < 10; ++step) {
                const float x = -1.5f + 0.3f * float(step);
                Disc = test::MakeDisc(x, 0.0f, 0.5f);
                Sim->ClearBrushMeshes();
                Sim->AddBrushMesh(*Disc);
                Sim->Brush.DepositRect = {x - 0.5f, -0.5f, x + 0.5f, 0.5f};
                Sim->Brush.StrokeRect = {-2.0f, -0.5f, x + 0.5f, 0.5f};
                Sim->Stepper().Step(1.0 / 60.0, false);
                const std::vector<std::string>& d = Sim->Shader("ShDryMask").Defines();
                used = used || std::find(d.begin(), d.end(), "QUILLORA_WET_BRUSH") != d.end();
            }
            EXPECT_EQ(used, wetPart && c.WetPart);
            return test::StrokeStepMaps(*Sim);
        };
        const test::TMapState whole = run(false);
        const test::TMapState part = run(true);
        test::ExpectSameMaps(whole, part);
        // The stroke did fill the mark's coverage where it passed (the pass drew).
        const std::vector<float>& dm = whole.at("DryMaskMap.read");
        EXPECT_GT(*std::max_element(dm.begin(), dm.end()), 0.3f + 1e-3f);
    }
}

// A wet brush leaves the dry-mask pass out on paper no dry brush marked, and every map a stroke
// changes (both copies) comes out bit for bit as with the pass drawn on every step (the general
// programs): wet strokes on a new paper, a dry stroke's marks, wet strokes away from them and
// across them, a settle, and an undo, after which the marks are not known and the pass draws
// again.
TEST_F(StrokeGL, WetBrushLeavesTheDryMaskOutAwayFromMarks)
{
    using enum TSettingId;
    std::vector<int> passes;  // dry-mask passes per stroke
    auto run = [&](bool statePrograms) {
        InitSupport(96, 64);
        Sim->UseStatePrograms = statePrograms;
        Model->SetChecked(sCheckBox_ws_override, true);
        passes.clear();
        TPassTrace trace;
        auto stroke = [&](float ws, float x) {
            Model->SetValue(sFrameSlider_ws_Override, double(ws));
            Sim->SetPassTrace(&trace);
            Stroke(x, 0.0f);
            Sim->SetPassTrace(nullptr);
            passes.push_back(int(std::count_if(trace.begin(), trace.end(), [](const TPassTraceEntry& e) {
                return e.Pass.starts_with("FBODryMaskUpdate");
            })));
            trace.clear();
        };
        stroke(1.0f, 2.5f);    // wet, on a new paper
        stroke(0.02f, -2.5f);  // dry: marks on the left
        const std::vector<float> marked = test::ReadFloats(Sim->DryPaintSet().Read("DryMaskMap"));
        stroke(1.0f, 2.5f);    // wet, far right of the marks
        stroke(1.0f, -2.0f);   // wet, across the marks
        const std::vector<float> crossed = test::ReadFloats(Sim->DryPaintSet().Read("DryMaskMap"));
        Support->PaintSettler().SettlePaint(0.5f, false, false);
        stroke(1.0f, 2.5f);    // wet, after the settle
        Support->UndoManager().UserUndo();
        stroke(1.0f, 2.5f);    // wet, after the undo
        // The dry stroke marked the paper; the wet one across the marks filled some coverage.
        float most = 0.0f;
        for (std::size_t i = 1; i < marked.size(); i += 4) most = std::max(most, marked[i]);
        EXPECT_GT(most, 0.0f);
        EXPECT_NE(marked, crossed);
        return test::StrokeStepMaps(*Sim);
    };
    const TMapState general = run(false);
    for (int n : passes) EXPECT_GT(n, 0) << "the general programs draw the pass on every stroke";
    const TMapState state = run(true);
    ASSERT_EQ(passes.size(), 6u);
    EXPECT_EQ(passes[0], 0) << "a new paper";
    EXPECT_GT(passes[1], 0) << "a dry brush marks";
    EXPECT_EQ(passes[2], 0) << "away from the marks";
    EXPECT_GT(passes[3], 0) << "across the marks";
    EXPECT_EQ(passes[4], 0) << "the settle keeps the marks known";
    EXPECT_GT(passes[5], 0) << "an undo writes maps the region does not know";
    test::ExpectSameMaps(general, state);
}

// Programs made for the step's state give the general programs' maps bit for bit, over a
// stroke's wash that spreads, roots hairs along the fibres, and then rests until its edge no
// longer feeds them: the predictor packs no drying edge's pull while the front does not
// evaporate (the corrector takes none), the colour programs release the stroke's pigment without
// reading an effect's colour map, the water program and the predictor take the hairs' lines (the
// predictor also the pool's band) and the pool's fresh edge from the wet-front pass, the
// predictor its sites as the wet-front pass packed them, and the wet-front and colour programs
// read a texel's water cell at the texel itself. With the front evaporating the general
// predictor draws; on a coarser water grid the general water program and the general sites and
// water cells.
TEST_F(StrokeGL, StateProgramsGiveTheGeneralProgramsMaps)
{
    struct TCase {
        double Boundary;   // front evaporation
        int LBMRatio;      // paint texels per water cell
        bool StillFront;   // expected: the predictor's still-front program
        bool SeepLines;    // expected: the water program and the predictor read the lines from SeepMap
    };
    const std::pair<const char*, const char*> programs[] = {
        {"ShColorFlow1", "QUILLORA_STILL_FRONT"}, {"ShColorFlow2", "QUILLORA_STROKE_SOURCE"},
        {"ShLBMFlow", "QUILLORA_SEEP_LINES"},     {"ShColorFlow1", "QUILLORA_SEEP_SITES"},
        {"ShMaskEvolve", "QUILLORA_SAME_GRID"},   {"ShColorFlow1", "QUILLORA_SAME_GRID"},
        {"ShColorFlow2", "QUILLORA_SAME_GRID"},   {"ShMaskEvolve", "QUILLORA_FRONT_SITES"},
        {"ShColorFlow1", "QUILLORA_FRONT_SITES"}};
    for (const TCase c : {TCase{0.0, 1, true, true}, TCase{1.0, 1, false, true}, TCase{0.0, 2, true, false}}) {
        SCOPED_TRACE(testing::Message() << "boundary " << c.Boundary << ", ratio " << c.LBMRatio);
        int tendrils = 0;
        auto run = [&](bool statePrograms) {
            InitSim(96, 64, c.LBMRatio);
            Sim->UseStatePrograms = statePrograms;
            Model->SetValue(TSettingId::sFrameSlider_EvaporBoundary, c.Boundary);
            StartStroke(0.6f);
            std::map<std::string, bool> used;  // program and define
            for (int step = 0; step < 120; ++step) {
                if (step == 8) {
                    Sim->Brush.Stroking = Sim->Brush.TouchesPaper = false;
                    Sim->ClearBrushMeshes();
                }
                Sim->Stepper().Step(1.0 / 60.0, false);
                for (const auto& [program, define] : programs) {
                    const std::vector<std::string>& d = Sim->Shader(program).Defines();
                    bool& u = used[std::string(program) + " " + define];
                    u = u || std::find(d.begin(), d.end(), define) != d.end();
                }
                if (step == 20 && statePrograms) {
                    const std::vector<float> mask = test::ReadFloats(Sim->WetMaskSet().Read("MaskMap"));
                    for (std::size_t i = 0; i < mask.size(); i += 4) tendrils += mask[i] > 1.125f && mask[i] < 1.75f ? 1 : 0;
                }
            }
            EXPECT_EQ(used["ShColorFlow1 QUILLORA_STILL_FRONT"], statePrograms && c.StillFront);
            EXPECT_EQ(used["ShColorFlow2 QUILLORA_STROKE_SOURCE"], statePrograms);
            EXPECT_EQ(used["ShLBMFlow QUILLORA_SEEP_LINES"], statePrograms && c.SeepLines);
            EXPECT_EQ(used["ShColorFlow1 QUILLORA_SEEP_SITES"], statePrograms && c.SeepLines);
            for (const char* program : {"ShMaskEvolve", "ShColorFlow1"})
                EXPECT_EQ(used[std::string(program) + " QUILLORA_FRONT_SITES"], statePrograms && c.SeepLines) << program;
            for (const char* program : {"ShMaskEvolve", "ShColorFlow1", "ShColorFlow2"})
                EXPECT_EQ(used[std::string(program) + " QUILLORA_SAME_GRID"], statePrograms && c.LBMRatio == 1) << program;
            return test::StrokeStepMaps(*Sim);
        };
        const test::TMapState general = run(false);
        const test::TMapState state = run(true);
        test::ExpectSameMaps(general, state);
        // The wash moved pigment (the passes ran over wet paint) and rooted hairs.
        const std::vector<float>& paint = general.at("PaintMap.read");
        EXPECT_GT(*std::max_element(paint.begin(), paint.end()), 0.0f);
        EXPECT_GT(tendrils, 0);
    }
}

} // namespace
} // namespace quillora
