// The paper operations window as the main window makes it: shown by F4 and driven through its
// own widgets and the keys K and F, checked on the simulation's maps, the stepper and the undo
// history; and the wet-area lock recorded and played back.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "CanvasStroke.h"
#include "FormMainFixture.h"
#include "engine/display/PaintDisplay.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "engine/support/PaintSettler.h"
#include "engine/support/SimSupport.h"
#include "foundation/ui/FormDockable.h"
#include "input/StrokeRecorder.h"
#include "mainwindow/FormMainCommands.h"
#include "panels/FrBrush.h"
#include "panels/HUDSettlePaint.h"
#include "panels/paper/FrPaperOp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QProgressBar>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quillora {
namespace {

using test::WaitUntil;

class PaperOpWindow : public test::TFormMainFixture {
protected:
    void SetUp() override
    {
        MakeForm(false);
        ASSERT_TRUE(Panel()) << "the paper operations window is made with the painting";
        S().Undo().SetAutoUndoLevel(false);
        S().Undo().SetLevelOfUndo(20);
        QTest::keyClick(Form->Canvas(), Qt::Key_F4);
        ASSERT_TRUE(WaitUntil([&] { return Form->PaperOpWindow()->isVisible(); }));
    }
    TFrPaperOp* Panel() const { return Form->PaperOpPanel(); }
    TPaintingSession& S() { return *Form->Session(); }
    QToolButton* Button(const char* name) const { return Panel()->findChild<QToolButton*>(name); }
    QAction* Item(const char* name) const { return Panel()->findChild<QAction*>(name); }
    void Click(const char* name)
    {
        QToolButton* b = Button(name);
        ASSERT_TRUE(b) << name;
        // A split button's own part: left of its arrow.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
    }
    // The window's command of that name, as its menu item or key runs it.
    void Run(const char* action) { Form->Commands().Action(QString::fromLatin1(action))->trigger(); }
    // A key over the canvas of the active window, as a painter presses it.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        Form->activateWindow();
        QApplication::setActiveWindow(Form.get());
        (void)QTest::qWaitForWindowActive(Form.get());
        QTest::keyClick(Form->Canvas(), key, modifiers);
    }
    double Water()
    {
        Form->Canvas()->makeCurrent();
        return S().TotalWater();
    }
    bool Dry() { return Water() <= TPaintingSession::DryWaterLimit; }
    void Stroke(glm::vec2 from = {-0.6f, 0.0f}, glm::vec2 to = {-0.1f, 0.1f})
    {
        ASSERT_NO_FATAL_FAILURE(test::MouseStrokeOnCanvas(*Form, from, to, 10000));
        ASSERT_TRUE(RunFrames(3));
    }
    // Frames run until done holds (each frame steps the simulation).
    bool FramesUntil(const std::function<bool()>& done, int frames = 400)
    {
        for (int i = 0; i < frames; i += 5) {
            if (done()) return true;
            if (!RunFrames(5)) return false;
        }
        return done();
    }
    void DryAll()
    {
        Form->Commands().Action("Action_DryCompletely")->trigger();
        ASSERT_TRUE(FramesUntil([&] { return Dry(); }));
    }
    TMapDump Dump(const char* name)
    {
        Form->Canvas()->makeCurrent();
        for (TMapDump& m : S().ReadMaps())
            if (m.Name == name) return std::move(m);
        ADD_FAILURE() << "no map " << name;
        return {};
    }
    std::vector<float> Map(const char* name) { return Dump(name).Texels; }
};

TEST_F(PaperOpWindow, F4TogglesItAndItShowsThePaperSize)
{
    EXPECT_EQ(Panel()->SizeText(), QStringLiteral("3 x 2 units")) << "192 x 128 pixels in 64-pixel tiles";
    EXPECT_EQ(Panel()->findChild<QLabel*>("Label_Paper_SizeW")->toolTip(), QStringLiteral("Aspect Ratio 3 : 2"));
    EXPECT_FALSE(Panel()->RawUnit());
    EXPECT_EQ(Form->PaperOpWindow()->Caption(), QStringLiteral("Paper Operation"));
    Key(Qt::Key_F4);
    EXPECT_TRUE(WaitUntil([&] { return !Form->PaperOpWindow()->isVisible(); }));
    Form->Commands().Action("Action_Show_Paper_Operations")->trigger();
    EXPECT_TRUE(WaitUntil([&] { return Form->PaperOpWindow()->isVisible(); }));
}

// The wet and dry split buttons run the action their menu chose; the choice shows on the button.
TEST_F(PaperOpWindow, WetAndDryButtonsRunTheirMenusChoice)
{
    EXPECT_EQ(Button("scButton_WetPaper")->defaultAction(), Form->Commands().Action("Action_Rewet_Strokes"));
    EXPECT_EQ(Button("scButton_DryPaper")->defaultAction(), Form->Commands().Action("Action_DryPaper"));

    Item("W1")->trigger();
    EXPECT_EQ(Button("scButton_WetPaper")->text(), QStringLiteral("Wet Whole Paper"));
    ASSERT_TRUE(Dry());
    Click("scButton_WetPaper");
    ASSERT_TRUE(RunFrames(3));
    const double wet = Water();
    EXPECT_GT(wet, 1.0) << "the whole paper is wet";

    Item("MI_Dry")->trigger();
    Click("scButton_DryPaper");
    ASSERT_TRUE(FramesUntil([&] { return Water() < wet * 0.9; }));

    Item("MI_DryAll")->trigger();
    EXPECT_EQ(Button("scButton_DryPaper")->text(), QStringLiteral("Dry all"));
    Click("scButton_DryPaper");
    EXPECT_TRUE(FramesUntil([&] { return Dry(); }));

    Item("W2")->trigger();
    EXPECT_EQ(Button("scButton_WetPaper")->defaultAction(), Form->Commands().Action("Action_Rewet_Strokes"));
}

// The lock button, its menu, K and the flow hold (its button and F) reach the simulation.
TEST_F(PaperOpWindow, LockFreezeAndShowReachTheSimulation)
{
    TSimStepper& stepper = S().Sim().Stepper();
    struct TRow {
        const char* Name;
        std::function<void()> Do;
        int Lock;
        bool Hold, Show;
    };
    const std::vector<TRow> rows = {
        {"LockButton", [&] { Click("SpdBtn_WetArea_Lock"); }, 1, false, false},
        {"StrokeAlphaItem", [&] { Item("MILockAlpha")->trigger(); }, 2, false, false},
        {"KReleases", [&] { Run("Action_LockWetArea"); }, 0, false, false},
        {"KKeepsTheKind", [&] { Run("Action_LockWetArea"); }, 2, false, false},
        {"WetAreaItem", [&] { Item("MILockWetArea")->trigger(); }, 1, false, false},
        {"FreezeButton", [&] { Click("SpdBtn_Hold_Tilt_Flow"); }, 1, true, false},
        {"FReleases", [&] { Key(Qt::Key_F); }, 1, false, false},
        {"FHolds", [&] { Key(Qt::Key_F); }, 1, true, false},
        {"ShowWetArea", [&] { Click("SpdBtn_WetArea_Show"); }, 1, true, true},
        {"LockButtonReleases", [&] { Click("SpdBtn_WetArea_Lock"); }, 0, true, true},
    };
    for (const TRow& r : rows) {
        r.Do();
        EXPECT_EQ(stepper.WetAreaLock, r.Lock) << r.Name;
        EXPECT_EQ(Panel()->LockAreaMode(), r.Lock) << r.Name;
        EXPECT_EQ(Button("SpdBtn_WetArea_Lock")->isChecked(), r.Lock > 0) << r.Name;
        EXPECT_EQ(S().Support().SurfaceGravity.Hold(), r.Hold) << r.Name;
        EXPECT_EQ(S().Sim().Env.TiltHeld, r.Hold) << r.Name;
        EXPECT_EQ(Button("SpdBtn_Hold_Tilt_Flow")->isChecked(), r.Hold) << r.Name;
        EXPECT_EQ(S().Display().WetAreaVisOn, r.Show) << r.Name;
    }
}

// With the wet area locked the wet mask stops growing; releasing the lock dries the paper.
TEST_F(PaperOpWindow, LockedWetAreaDoesNotGrow)
{
    auto wetTexels = [&] {
        const TMapDump m = Dump("MaskMap");
        const std::size_t channels = m.Texels.size() / std::size_t(std::max(1, m.Width * m.Height));
        int n = 0;
        for (std::size_t i = 0; i < m.Texels.size(); i += channels) n += m.Texels[i] > 0.5f;
        return n;
    };
    ASSERT_NO_FATAL_FAILURE(Stroke({-0.5f, -0.1f}, {0.2f, 0.1f}));
    Click("SpdBtn_WetArea_Lock");
    ASSERT_EQ(S().Sim().Stepper().WetAreaLock, 1);
    const int locked = wetTexels();
    ASSERT_GT(locked, 0);
    ASSERT_TRUE(RunFrames(30));
    EXPECT_EQ(wetTexels(), locked) << "the locked wet area keeps its size";
    EXPECT_GT(Water(), TPaintingSession::DryWaterLimit);

    Click("SpdBtn_WetArea_Lock");
    EXPECT_EQ(S().Sim().Stepper().WetAreaLock, 0);
    EXPECT_TRUE(FramesUntil([&] { return Dry(); })) << "releasing the lock dries the paper";
}

// Settle at the panel's degree and lift at its degree, each one undo step.
TEST_F(PaperOpWindow, SettleAndLiftAtTheirDegrees)
{
    auto* settleDegree = Panel()->findChild<QSlider*>("scGPTrackBar_SettleDegree");
    auto* liftDegree = Panel()->findChild<QSlider*>("scGPTrackBar_LiftDegree");
    ASSERT_TRUE(settleDegree && liftDegree);
    EXPECT_EQ(Panel()->findChild<QLabel*>("scGPLabel_SettleDegree")->text(), QStringLiteral("Degree = 0.50"));

    ASSERT_NO_FATAL_FAILURE(Stroke());
    const double wet = Water();
    ASSERT_GT(wet, TPaintingSession::DryWaterLimit);

    // Half: the settler takes part of the wet paint and leaves the paper wet.
    const std::vector<float> settledBefore = Map("DryPaintMap");
    Click("Button_SettlePaint");
    ASSERT_TRUE(RunFrames(2));
    EXPECT_NE(Map("DryPaintMap"), settledBefore) << "paint settled";
    EXPECT_GT(Water(), TPaintingSession::DryWaterLimit) << "a partial settle keeps water";

    // All of it: no water stays; undo brings the water of before back.
    QTest::keyClick(settleDegree, Qt::Key_End);
    EXPECT_EQ(Panel()->findChild<QLabel*>("scGPLabel_SettleDegree")->text(), QStringLiteral("Degree = 1.00"));
    const double beforeFull = Water();
    Click("Button_SettlePaint");
    ASSERT_TRUE(RunFrames(2));
    EXPECT_TRUE(Dry());
    Run("Action_Undo");
    ASSERT_TRUE(RunFrames(2));
    EXPECT_NEAR(Water(), beforeFull, beforeFull * 0.2) << "one undo step";
    Run("Action_Redo");
    ASSERT_TRUE(RunFrames(2));
    ASSERT_TRUE(Dry());

    // A global lift brings settled paint back into the wet maps, as one undo step.
    QTest::mouseClick(Button("Button_GlobalLift"), Qt::LeftButton);
    EXPECT_TRUE(Button("Button_LiftPaint")->toolTip().startsWith(QStringLiteral("Rewet and lift settled paint")));
    QTest::keyClick(liftDegree, Qt::Key_End);
    EXPECT_FLOAT_EQ(S().Support().PaintLifter().LiftDegree, 1.0f);
    const std::vector<float> paintBefore = Map("PaintMap");
    Click("Button_LiftPaint");
    ASSERT_TRUE(RunFrames(2));
    EXPECT_NE(Map("PaintMap"), paintBefore) << "lifted paint is wet paint again";
    EXPECT_FLOAT_EQ(S().Support().PaintLifter().LastLiftDegree(), 1.0f);
    Run("Action_Undo");
    ASSERT_TRUE(RunFrames(2));
    EXPECT_EQ(Map("PaintMap"), paintBefore) << "undo takes the lift back";
}

// 'k' recorded as the lock was set, and replayed into the window's buttons.
TEST_F(PaperOpWindow, RecordedLockReplaysIntoTheButtons)
{
    TStrokeRecorder& recorder = Form->Recorder();
    recorder.StartRecording();
    Item("MILockAlpha")->trigger();
    Click("SpdBtn_WetArea_Lock");
    Item("MILockWetArea")->trigger();
    recorder.StopRecording();
    std::vector<int> recorded;
    for (int i = 0; i < recorder.GetFrameCount(); ++i) {
        const TStrokeFrame& f = recorder.StrokeFrameList()[i];
        if (f.Command == 'k') recorded.push_back(int(f.Params[0]));
    }
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back(), 1);
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), 2), recorded.end()) << "the stroke-alpha lock went in first";

    Click("SpdBtn_WetArea_Lock");
    Item("MILockAlpha")->trigger();
    ASSERT_EQ(S().Sim().Stepper().WetAreaLock, 0);
    ASSERT_TRUE(recorder.PlayLoadedStrokes());
    for (int guard = 0; recorder.IsInControl() && guard < 2000; ++guard) Form->AdvanceSimAndVisual();
    EXPECT_EQ(S().Sim().Stepper().WetAreaLock, 1);
    EXPECT_TRUE(Button("SpdBtn_WetArea_Lock")->isChecked());
    EXPECT_TRUE(Item("MILockWetArea")->isChecked());
}

} // namespace
} // namespace quillora

namespace quillora {
namespace {

// The settling timer with every panel: the brush panel's timer button shows it, its switch turns
// automatic settling on, and after a stroke its countdown counts the frames down to a settle.
class SettlingTimer : public test::TFormMainFixture {
protected:
    void SetUp() override
    {
        MakeForm(false, TWindowPanels{});
        ASSERT_TRUE(Form->BrushPanel() && Form->SettleTimerWindow());
    }
};

TEST_F(SettlingTimer, BrushPanelButtonShowsItAndItsCountdownSettles)
{
    auto* toggle = Form->BrushPanel()->findChild<QToolButton*>("Button_Toggle_HUDSettlePaintTimer");
    ASSERT_TRUE(toggle);
    toggle->click();
    ASSERT_TRUE(WaitUntil([&] { return Form->SettleTimerWindow()->isVisible(); }));
    auto* autoSwitch = Form->SettleTimerWindow()->findChild<QCheckBox*>("Switch_AutoSettle");
    ASSERT_TRUE(autoSwitch);
    autoSwitch->click();
    TPaintingSession& s = *Form->Session();
    const TAutoSettler& settler = s.Support().AutoSettler();
    ASSERT_TRUE(settler.AutoSettleEnabled()) << "an artwork with alpha settles automatically without asking";
    EXPECT_TRUE(s.Settings().Checked(TSettingId::sSwitch_AutoSettle)) << "the brush panel's switch follows";

    ASSERT_NO_FATAL_FAILURE(test::MouseStrokeOnCanvas(*Form, {-0.6f, 0.0f}, {-0.1f, 0.1f}, 10000));
    ASSERT_TRUE(WaitUntil([&] { return settler.IsCounting(); }));
    ASSERT_TRUE(WaitUntil([&] { return settler.Progress() > 0; }, 20000));
    ASSERT_TRUE(RunFrames(1));
    EXPECT_EQ(Form->SettleTimerWindow()->SettleButton()->text(), QString::number(settler.Progress()));
    EXPECT_EQ(Form->PaperOpPanel()->findChild<QProgressBar*>("ProgressBar_AutoSettle")->maximum(), settler.ProgressMax());
    const float settledBefore = s.Support().PaintSettler().LastUsedSettleDegree();
    ASSERT_TRUE(WaitUntil([&] { Form->ResetIdle(); return !settler.IsCounting(); }, 60000)) << "the countdown ends";
    EXPECT_NE(s.Support().PaintSettler().LastUsedSettleDegree(), settledBefore);
    ASSERT_TRUE(RunFrames(1));
    EXPECT_EQ(Form->SettleTimerWindow()->SettleButton()->text(), QStringLiteral("-"));

    // Closing the window releases the brush panel's button.
    Form->SettleTimerWindow()->close();
    EXPECT_FALSE(toggle->isChecked());
}

} // namespace
} // namespace quillora
