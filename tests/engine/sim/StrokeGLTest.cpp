// Strokes through the simulation's support objects: stroke begin and end with the undo step the
// brush saves, undo and redo leaving a consistent water state, a cancelled stroke, undo refused
// during a stroke, and the copies agreeing after the last dab.
#include "SimTestFixture.h"

#include "engine/support/SimSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace
} // namespace quillora
