// The paper operations window as the main window makes it: shown by F4 and driven through its
// own widgets and the keys K and F, checked on the simulation's maps, the stepper and the undo
// history; the wet-area lock recorded and played back; and the paper size dialog, alone and
// through "Change Dimensions".
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "CanvasStroke.h"
#include "FormMainFixture.h"
#include "engine/artwork/CurrentArtworkFile.h"
#include "engine/artwork/Paper.h"
#include "engine/display/PaintDisplay.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "engine/support/PaintSettler.h"
#include "engine/support/PaperDryer.h"
#include "engine/support/SimSupport.h"
#include "foundation/ui/FormDockable.h"
#include "input/StrokeRecorder.h"
#include "mainwindow/FormMainCommands.h"
#include "panels/FrBrush.h"
#include "panels/HUDSettlePaint.h"
#include "panels/colors/FrColors.h"
#include "panels/paper/DialogSetPaperSize.h"
#include "panels/paper/FrPaperOp.h"
#include "panels/paper/ThumbMoisture.h"
#include "gl/CanvasCamera.h"
#include "panels/widgets/FrameProfileManager.h"
#include "foundation/Formatting.h"
#include "engine/gpu/TextureOp.h"
#include "engine/undo/UndoManager.h"
#include "input/InputManager.h"
#include "input/devices/TiltTarget.h"
#include "params/SettingsModel.h"
#include "params/SettingsTable.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QProgressBar>
#include <QPushButton>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>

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
        MakeForm(false, Panels());
        ASSERT_TRUE(Panel()) << "the paper operations window is made with the painting";
        S().Undo().SetAutoUndoLevel(false);
        S().Undo().SetLevelOfUndo(20);
        QTest::keyClick(Form->Canvas(), Qt::Key_F4);
        ASSERT_TRUE(WaitUntil([&] { return Form->Tools().PaperOpWindow()->isVisible(); }));
    }
    virtual TWindowPanels Panels() const { return TWindowPanels::None(); }
    TFrPaperOp* Panel() const { return Form->Tools().PaperOpPanel(); }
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
        // Dry, and done drying: the dryer would dry the next stroke too.
        ASSERT_TRUE(FramesUntil([&] { return Dry() && !S().Dryer().DryingInProgress(); }));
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
    EXPECT_EQ(Form->Tools().PaperOpWindow()->Caption(), QStringLiteral("Paper Operation"));
    Key(Qt::Key_F4);
    EXPECT_TRUE(WaitUntil([&] { return !Form->Tools().PaperOpWindow()->isVisible(); }));
    Form->Commands().Action("Action_Show_Paper_Operations")->trigger();
    EXPECT_TRUE(WaitUntil([&] { return Form->Tools().PaperOpWindow()->isVisible(); }));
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

// A stroke beside a locked wet area paints nothing outside it: the wet mask there stays as it
// was (no new wet paper, nothing marked as touched), and no paint reaches that paper; inside the
// area the stroke still paints. Releasing the lock lets the next stroke wet new paper again.
TEST_F(PaperOpWindow, StrokeBesideALockedWetAreaLeavesTheMaskOutside)
{
    ASSERT_NO_FATAL_FAILURE(Stroke({-0.7f, -0.1f}, {-0.4f, 0.1f}));
    Click("SpdBtn_WetArea_Lock");
    ASSERT_EQ(S().Sim().Stepper().WetAreaLock, 1);
    ASSERT_TRUE(RunFrames(5));
    const TMapDump before = Dump("MaskMap");
    const TMapDump paintBefore = Dump("PaintMap");
    ASSERT_NO_FATAL_FAILURE(Stroke({0.2f, -0.1f}, {0.6f, 0.1f}));
    ASSERT_TRUE(RunFrames(10));
    const TMapDump after = Dump("MaskMap");
    const TMapDump paintAfter = Dump("PaintMap");
    ASSERT_EQ(after.Texels.size(), before.Texels.size());
    ASSERT_EQ(paintAfter.Width, after.Width);
    int outside = 0, changedWet = 0, changedTouched = 0, paintedOutside = 0;
    for (std::size_t i = 0; i + 3 < before.Texels.size(); i += 4) {
        if (before.Texels[i] >= 0.5f) continue;  // inside the locked area
        ++outside;
        changedWet += after.Texels[i] >= 0.5f;
        changedTouched += after.Texels[i + 2] != before.Texels[i + 2];
        bool painted = false;
        for (std::size_t k = 0; k < 4; ++k) painted |= std::fabs(paintAfter.Texels[i + k] - paintBefore.Texels[i + k]) > 1.0f / 255.0f;
        paintedOutside += painted;
    }
    ASSERT_GT(outside, 0);
    EXPECT_EQ(changedWet, 0) << "no new wet paper under the stroke";
    EXPECT_EQ(changedTouched, 0) << "the paper outside is not marked as touched";
    EXPECT_EQ(paintedOutside, 0) << "no paint outside the locked area";

    Click("SpdBtn_WetArea_Lock");
    ASSERT_EQ(S().Sim().Stepper().WetAreaLock, 0);
    ASSERT_TRUE(FramesUntil([&] { return Dry(); }));
    ASSERT_NO_FATAL_FAILURE(Stroke({0.2f, -0.1f}, {0.6f, 0.1f}));
    const TMapDump unlocked = Dump("MaskMap");
    int wet = 0;
    for (std::size_t i = 0; i < unlocked.Texels.size(); i += 4) wet += unlocked.Texels[i] >= 0.5f;
    EXPECT_GT(wet, 0) << "without the lock a stroke wets the paper";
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

// A partial settle needs the artwork's alpha. On an artwork without it the settle asks for the
// RGBA mode as the colour panel's switch gives it (or the window itself before that panel
// exists): a new artwork switches at once, one of an older format is converted only when the
// painter agrees, and a refusal settles nothing.
struct PartialSettleCase {
    const char* Name;
    bool ColourPanel;
    int FileVersion;       // the artwork's format; -1 a new one
    const char* Answer;    // to the conversion's question; empty: none may come
    bool Settles;
};

class PartialSettle : public PaperOpWindow, public ::testing::WithParamInterface<PartialSettleCase> {
protected:
    TWindowPanels Panels() const override
    {
        TWindowPanels panels = TWindowPanels::None();
        panels.Colors = GetParam().ColourPanel;
        return panels;
    }
};

TEST_P(PartialSettle, AnArtworkWithoutAlphaSwitchesToRGBAFirst)
{
    const PartialSettleCase& c = GetParam();
    ASSERT_EQ(Form->Tools().ColorPanel() != nullptr, c.ColourPanel);
    ASSERT_TRUE(Form->ApplyArtworkAlphaMode(TArtworkAlphaMode::laAlphaFromRGB));
    S().ArtworkFile().SetFileVersion(c.FileVersion);
    QStringList asked;
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        asked << q.Text;
        return QString::fromLatin1(c.Answer);
    });

    ASSERT_NO_FATAL_FAILURE(Stroke());
    const std::vector<float> settledBefore = Map("DryPaintMap");
    const int undoBefore = S().Undo().UndoCount();
    Click("Button_SettlePaint");  // at the panel's degree, 0.5
    ASSERT_TRUE(RunFrames(2));

    EXPECT_EQ(asked.size(), *c.Answer ? 1 : 0) << "only a conversion asks";
    const auto mode = TArtworkAlphaMode(S().Paper().ArtworkInfo.ArtworkAlphaMode);
    EXPECT_EQ(mode != TArtworkAlphaMode::laAlphaFromRGB, c.Settles);
    EXPECT_EQ(Map("DryPaintMap") != settledBefore, c.Settles) << "paint settled";
    if (!c.Settles) {
        EXPECT_EQ(S().Undo().UndoCount(), undoBefore) << "a refused settle leaves no step";
    }
    if (c.ColourPanel) {
        auto* rgba = Form->Tools().ColorPanel()->findChild<QAbstractButton*>("Switch_RGBAMode");
        ASSERT_TRUE(rgba);
        EXPECT_EQ(rgba->isChecked(), c.Settles) << "the colour panel's switch shows the mode";
    }
}

const PartialSettleCase PartialSettleCases[] = {
    {"NewArtwork", false, TCurrentArtworkFile::NewArtworkVersion, "", true},
    {"NewArtworkThroughTheColourPanel", true, TCurrentArtworkFile::NewArtworkVersion, "", true},
    {"OlderFormatConverted", true, TCurrentArtworkFile::LegacySaveVersion, "OK", true},
    {"OlderFormatRefused", true, TCurrentArtworkFile::LegacySaveVersion, "Cancel", false},
    {"OlderFormatRefusedWithoutColourPanel", false, TCurrentArtworkFile::LegacySaveVersion, "Cancel", false},
};
INSTANTIATE_TEST_SUITE_P(Table, PartialSettle, ::testing::ValuesIn(PartialSettleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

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
        ASSERT_TRUE(Form->Tools().BrushPanel() && Form->Tools().SettleTimerWindow());
    }
};

TEST_F(SettlingTimer, BrushPanelButtonShowsItAndItsCountdownSettles)
{
    auto* toggle = Form->Tools().BrushPanel()->findChild<QToolButton*>("Button_Toggle_HUDSettlePaintTimer");
    ASSERT_TRUE(toggle);
    toggle->click();
    ASSERT_TRUE(WaitUntil([&] { return Form->Tools().SettleTimerWindow()->isVisible(); }));
    auto* autoSwitch = Form->Tools().SettleTimerWindow()->findChild<QCheckBox*>("Switch_AutoSettle");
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
    EXPECT_EQ(Form->Tools().SettleTimerWindow()->SettleButton()->text(), QString::number(settler.Progress()));
    EXPECT_EQ(Form->Tools().PaperOpPanel()->findChild<QProgressBar*>("ProgressBar_AutoSettle")->maximum(), settler.ProgressMax());
    const float settledBefore = s.Support().PaintSettler().LastUsedSettleDegree();
    ASSERT_TRUE(WaitUntil([&] { Form->ResetIdle(); return !settler.IsCounting(); }, 60000)) << "the countdown ends";
    EXPECT_NE(s.Support().PaintSettler().LastUsedSettleDegree(), settledBefore);
    ASSERT_TRUE(RunFrames(1));
    EXPECT_EQ(Form->Tools().SettleTimerWindow()->SettleButton()->text(), QStringLiteral("-"));

    // Closing the window releases the brush panel's button.
    Form->Tools().SettleTimerWindow()->close();
    EXPECT_FALSE(toggle->isChecked());
}

// ---------------------------------------------------------------- the paper's size

// The size dialog driven through its widgets: sizes typed in the combos, margins in their edits,
// the unit switch and the orientation buttons, each row read back as the paper's margins.
struct TSizeDialogCase {
    const char* Name;
    int OldW, OldH;     // pixels
    int UserLevel;
    bool Raw;
    std::function<void(TDialogSetPaperSize&)> Edit;
    TMargin4i Out;      // pixels, texture order (Top: the picture's bottom)
    int NewW, NewH;     // pixels
    const char* Warning;  // "" for none
    bool OKEnabled = true;
};

QComboBox* Combo(TDialogSetPaperSize& d, const char* name) { return d.findChild<QComboBox*>(name); }
QSpinBox* Spin(TDialogSetPaperSize& d, const char* name) { return d.findChild<QSpinBox*>(name); }
void Type(TDialogSetPaperSize& d, const char* combo, const char* text)
{
    QLineEdit* e = Combo(d, combo)->lineEdit();
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);  // Enter takes the value
}

// A size combo's step button clicked, n times.
void Step(TDialogSetPaperSize& d, const char* spin, const char* button, int n = 1)
{
    auto* b = d.findChild<QWidget*>(spin)->findChild<QToolButton*>(button);
    ASSERT_TRUE(b && b->isVisible()) << spin << " " << button;
    for (int i = 0; i < n; ++i) QTest::mouseClick(b, Qt::LeftButton);
}

class PaperSizeDialog : public testing::TestWithParam<TSizeDialogCase> {
protected:
    void TearDown() override { TModalAnswerer::SetHandler({}); }
};

TEST_P(PaperSizeDialog, EditsGiveTheMargins)
{
    const TSizeDialogCase& c = GetParam();
    QStringList warnings;
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        warnings << q.Text;
        return QStringLiteral("OK");
    });
    TDialogSetPaperSize::TInit init;
    init.PaperDim = {c.OldW, c.OldH};
    init.UserLevel = c.UserLevel;
    init.RawUnit = c.Raw;
    TDialogSetPaperSize d(init);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    if (c.Edit) c.Edit(d);
    EXPECT_EQ(d.OutDeltaInRawUnit(), c.Out);
    EXPECT_EQ(d.Choice().WidthNew(), c.NewW);
    EXPECT_EQ(d.Choice().HeightNew(), c.NewH);
    EXPECT_EQ(warnings.join(QStringLiteral("|")), QString::fromLatin1(c.Warning));
    EXPECT_EQ(d.findChild<QPushButton*>("OKBtn")->isEnabled(), c.OKEnabled);
    if (!c.OKEnabled) return;
    // The widgets show what the paper gets.
    if (d.Choice().Raw()) {
        EXPECT_EQ(Spin(d, "FrBarSpinEdit_Width")->value(), c.NewW);
        EXPECT_EQ(Spin(d, "FrBarSpinEdit_Height")->value(), c.NewH);
    } else {
        EXPECT_EQ(Combo(d, "ComboBox_Width")->currentText(), QString::number(d.Choice().NewSide(true)));
        EXPECT_EQ(Combo(d, "ComboBox_Height")->currentText(), QString::number(d.Choice().NewSide(false)));
    }
}

const TSizeDialogCase SizeDialogCases[] = {
    {"UnchangedIsNothing", 1024, 768, 1, false, nullptr, {}, 1024, 768, ""},
    {"WiderSplitsNearHalf", 1024, 768, 1, false, [](auto& d) { Type(d, "ComboBox_Width", "19"); },
     {64, 0, 128, 0}, 19 * 64, 768, ""},
    {"NarrowerCropsBothSides", 1024, 768, 1, false, [](auto& d) { Type(d, "ComboBox_Width", "13"); },
     {-64, 0, -128, 0}, 13 * 64, 768, ""},
    {"BelowMinimumWarnsAndTakesIt", 1024, 768, 1, false, [](auto& d) { Type(d, "ComboBox_Width", "2"); },
     {-384, 0, -384, 0}, 256, 768, "Minimum dimension is 4 units."},
    {"AboveLevelMaximumWarnsAndTakesIt", 1024, 768, 0, false, [](auto& d) { Type(d, "ComboBox_Width", "30"); },
     {256, 0, 256, 0}, 24 * 64, 768, "Maximum dimension is 24 units."},
    {"NotANumberChangesNothing", 1024, 768, 1, false, [](auto& d) { Type(d, "ComboBox_Width", "x"); },
     {}, 1024, 768, "", false},
    // A paper that is not whole units, OK without a change: nothing is trimmed.
    {"OddPaperUnchangedKeepsItsPixels", 1000, 768, 1, false, nullptr, {}, 1000, 768, ""},
    // Changed along one axis only: that axis becomes whole units, the other keeps its pixels.
    {"OddPaperTallerKeepsItsWidth", 1000, 768, 1, false, [](auto& d) { Type(d, "ComboBox_Height", "14"); },
     {0, 64, 0, 64}, 1000, 14 * 64, ""},
    {"TopMarginIsTheTextureBottom", 1024, 768, 1, false, [](auto& d) { Spin(d, "Edit_Delta_Top")->setValue(2); },
     {0, 0, 0, 128}, 1024, 896, ""},
    {"MarginBeyondTheMaximumRefused", 1024, 768, 0, false, [](auto& d) { Spin(d, "Edit_Delta_Left")->setValue(9); },
     {}, 1024, 768, ""},
    {"MarginBelowTheMinimumRefused", 1024, 768, 1, false, [](auto& d) { Spin(d, "Edit_Delta_Bottom")->setValue(-9); },
     {}, 1024, 768, ""},
    // Pixels: the edit holds only what the paper can take (level 0: 24 units, 1536 px).
    {"PixelsTypedBeyondTheMaximumAreRefused", 1024, 768, 0, true,
     [](auto& d) {
         QSpinBox* w = Spin(d, "FrBarSpinEdit_Width");
         w->setFocus();
         w->selectAll();
         QTest::keyClicks(w, "3000");
         QTest::keyClick(w, Qt::Key_Return);
     },
     {-362, 0, -362, 0}, 300, 768, ""},
    {"PixelsWithinRange", 1024, 768, 0, true, [](auto& d) { Spin(d, "FrBarSpinEdit_Height")->setValue(800); },
     {0, 16, 0, 16}, 1024, 800, ""},
    {"UnitSwitchKeepsTheMargins", 1024, 768, 1, false,
     [](auto& d) {
         Spin(d, "Edit_Delta_Left")->setValue(1);
         Combo(d, "ComboBox_unit")->setCurrentIndex(1);
     },
     {64, 0, 0, 0}, 1088, 768, ""},
    {"StepButtonsAddUnits", 1024, 768, 1, false, [](auto& d) { Step(d, "FrSpinButtons_Width", "Button_Up", 3); },
     {64, 0, 128, 0}, 19 * 64, 768, ""},
    {"StepButtonsTakeUnits", 1024, 768, 1, false, [](auto& d) { Step(d, "FrSpinButtons_Height", "Button_Down", 2); },
     {0, -64, 0, -64}, 1024, 10 * 64, ""},
    {"StepBelowTheMinimumStays", 256, 768, 1, false, [](auto& d) { Step(d, "FrSpinButtons_Width", "Button_Down", 2); },
     {}, 256, 768, ""},
    {"StepAboveTheLevelMaximumStays", 1472, 768, 0, false, [](auto& d) { Step(d, "FrSpinButtons_Width", "Button_Up", 3); },
     {0, 0, 64, 0}, 24 * 64, 768, ""},
    {"StepAfterTypingStepsTheTypedSize", 1024, 768, 1, false,
     [](auto& d) {
         QLineEdit* e = Combo(d, "ComboBox_Width")->lineEdit();
         e->selectAll();
         QTest::keyClicks(e, "10");
         Step(d, "FrSpinButtons_Width", "Button_Up");
     },
     {-128, 0, -192, 0}, 11 * 64, 768, ""},
    {"PortraitSwapsTheSides", 1024, 768, 1, false,
     [](auto& d) { QTest::mouseClick(d.template findChild<QToolButton*>("Button_Portrait"), Qt::LeftButton); },
     {-128, 128, -128, 128}, 768, 1024, ""},
};
INSTANTIATE_TEST_SUITE_P(Table, PaperSizeDialog, ::testing::ValuesIn(SizeDialogCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PaperSizeDialogLook, OrientationNewPaperAndPreview)
{
    TDialogSetPaperSize::TInit init;
    init.PaperDim = {768, 768};
    init.HasContent = true;
    init.RenderThumbnail = [](int w, int h) {
        QImage i(w, h, QImage::Format_ARGB32);
        i.fill(QColor(40, 60, 200));
        return i;
    };
    TDialogSetPaperSize d(init);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_TRUE(d.findChild<QToolButton*>("Button_Portrait")->isChecked()) << "12 x 12: portrait";
    EXPECT_FALSE(d.findChild<QToolButton*>("Button_Landscape")->isChecked());
    EXPECT_TRUE(d.findChild<QWidget*>("Panel_Delta_Top")->isVisible());
    EXPECT_TRUE(d.findChild<QToolButton*>("SpdBtn_Clear")->isVisible());
    Spin(d, "Edit_Delta_Right")->setValue(4);
    EXPECT_TRUE(d.findChild<QToolButton*>("Button_Landscape")->isChecked());
    test::GrabToPng(d, "paper-size-dialog");

    TDialogSetPaperSize::TInit fresh = init;
    fresh.AsNewPaper = true;
    TDialogSetPaperSize n(fresh);
    n.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&n));
    for (const char* name : {"Panel_Delta_Top", "Panel_Delta_Bottom", "Panel_Delta_Left", "Panel_Delta_Right"})
        EXPECT_FALSE(n.findChild<QWidget*>(name)->isVisible()) << name;
    EXPECT_FALSE(n.findChild<QToolButton*>("SpdBtn_Clear")->isVisible());
    EXPECT_TRUE(n.ClearContent()) << "a new paper starts empty";
}

// Typing is taken a moment after the last key without Enter: a size, a margin, a pixel size.
TEST(PaperSizeDialogTyping, TakenAfterThePause)
{
    TModalAnswerer::SetHandler([](const TModalQuestion&) { return QStringLiteral("OK"); });
    TDialogSetPaperSize::TInit init;
    init.PaperDim = {1024, 768};
    init.UserLevel = 1;
    TDialogSetPaperSize d(init);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.EditRelay()->interval(), TDialogSetPaperSize::TypingDelayMs);

    QLineEdit* e = Combo(d, "ComboBox_Width")->lineEdit();
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, "19");
    EXPECT_TRUE(d.EditRelay()->isActive()) << "typing waits";
    EXPECT_TRUE(WaitUntil([&] { return d.Choice().WidthNew() == 19 * 64; }, 10000)) << "taken after the pause";
    EXPECT_EQ(d.OutDeltaInRawUnit(), (TMargin4i{64, 0, 128, 0}));

    QSpinBox* top = Spin(d, "Edit_Delta_Top");
    top->setFocus();
    top->selectAll();
    QTest::keyClicks(top, "2");
    EXPECT_TRUE(d.DeltaEditReady()->isActive());
    EXPECT_TRUE(WaitUntil([&] { return d.Choice().HeightNew() == 14 * 64; }, 10000));
    EXPECT_EQ(d.OutDeltaInRawUnit(), (TMargin4i{64, 0, 128, 128}));

    Combo(d, "ComboBox_unit")->setCurrentIndex(1);
    QSpinBox* px = Spin(d, "FrBarSpinEdit_Height");
    px->setFocus();
    px->selectAll();
    QTest::keyClicks(px, "900");
    EXPECT_TRUE(WaitUntil([&] { return d.Choice().HeightNew() == 900; }, 10000));
    TModalAnswerer::SetHandler({});
}

// "Change Dimensions" in the window: two units on top grow the maps by 128 rows above the
// picture, the rest of every map as it was; the view, the size display and the undo history
// follow, and undo brings the old size and maps back. Clearing adds one more step.
TEST_F(PaperOpWindow, ChangeDimensionsGrowsThePaperAndUndoRestoresIt)
{
    ASSERT_NO_FATAL_FAILURE(Stroke());
    ASSERT_NO_FATAL_FAILURE(DryAll());
    const std::vector<float> paintBefore = Map("DryPaintMap");
    const TMapDump dryBefore = Dump("DryPaintMap");
    const int stepsBefore = S().Undo().UndoCount();
    auto answer = [&](std::function<void(TDialogSetPaperSize&)> edit, const char* button) {
        TModalAnswerer::SetHandler([edit, button](const TModalQuestion& q) {
            TDialogSetPaperSize* d = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* c = dynamic_cast<TDialogSetPaperSize*>(w); c && c->isVisible()) d = c;
            if (d) {
                edit(*d);
                test::GrabToPng(*d, "paper-size-dialog-in-window");
                return QString::fromLatin1(button);
            }
            ADD_FAILURE() << "unexpected question: " << q.Caption.toStdString() << " | " << q.Text.toStdString();
            return q.Default;
        });
    };

    // Cancel, and OK without a change: nothing.
    answer([](TDialogSetPaperSize& d) { Spin(d, "Edit_Delta_Top")->setValue(2); }, "Cancel");
    Click("Button_Change_Paper_Size");
    EXPECT_EQ(S().Sim().GridDim(TSimGrid::sgPaint), (TDim2D{192, 128}));
    answer([](TDialogSetPaperSize&) {}, "OK");
    Click("Button_Change_Paper_Size");
    EXPECT_EQ(S().Sim().GridDim(TSimGrid::sgPaint), (TDim2D{192, 128}));
    EXPECT_EQ(S().Undo().UndoCount(), stepsBefore);

    answer([](TDialogSetPaperSize& d) { Spin(d, "Edit_Delta_Top")->setValue(2); }, "OK");
    Click("Button_Change_Paper_Size");
    ASSERT_TRUE(RunFrames(2));
    EXPECT_EQ(S().Sim().GridDim(TSimGrid::sgPaint), (TDim2D{192, 256}));
    EXPECT_EQ(S().Paper().PaintSimDimensons.TargetPaintMapDim, (TDim2D{192, 256}));
    EXPECT_EQ(Panel()->SizeText(), QStringLiteral("3 x 4 units"));
    EXPECT_EQ(S().Undo().UndoCount(), stepsBefore + 1);
    EXPECT_TRUE(Form->Commands().NeedPromptSave());
    EXPECT_FLOAT_EQ(Form->Camera().PaperSize().y / Form->Camera().PaperSize().x, 256.0f / 192.0f)
        << "the view holds the new sheet";
    const TMapDump dryAfter = Dump("DryPaintMap");
    ASSERT_EQ(dryAfter.Width, dryBefore.Width);
    ASSERT_EQ(dryAfter.Height, dryBefore.Height * 2);
    const std::size_t row = std::size_t(dryBefore.Width) * 4;
    const std::vector<float> kept(dryAfter.Texels.begin(), dryAfter.Texels.begin() + std::ptrdiff_t(row * dryBefore.Height));
    EXPECT_EQ(kept, dryBefore.Texels) << "the picture's rows as they were";
    const std::vector<float> added(dryAfter.Texels.begin() + std::ptrdiff_t(row * dryBefore.Height), dryAfter.Texels.end());
    const std::vector<float> blankRow(dryAfter.Texels.end() - std::ptrdiff_t(row), dryAfter.Texels.end());
    for (std::size_t y = 0; y < std::size_t(dryBefore.Height); ++y)
        EXPECT_TRUE(std::equal(blankRow.begin(), blankRow.end(), added.begin() + std::ptrdiff_t(y * row)))
            << "row " << y << " of the new top is blank";
    test::GrabToPng(*Form, "paper-grown-on-top");

    Run("Action_Undo");
    ASSERT_TRUE(RunFrames(2));
    EXPECT_EQ(S().Sim().GridDim(TSimGrid::sgPaint), (TDim2D{192, 128}));
    EXPECT_EQ(Map("DryPaintMap"), paintBefore) << "undo restores the maps";
    EXPECT_EQ(Panel()->SizeText(), QStringLiteral("3 x 2 units"));

    // Clear with the new size: the crop and the clear, two steps; the paper is empty.
    answer([](TDialogSetPaperSize& d) {
        Spin(d, "Edit_Delta_Right")->setValue(1);
        d.findChild<QToolButton*>("SpdBtn_Clear")->click();
    }, "OK");
    const int steps = S().Undo().UndoCount();
    Click("Button_Change_Paper_Size");
    ASSERT_TRUE(RunFrames(2));
    EXPECT_EQ(S().Sim().GridDim(TSimGrid::sgPaint), (TDim2D{256, 128}));
    EXPECT_EQ(S().Undo().UndoCount(), steps + 2);
    EXPECT_FALSE(S().Paper().HasContent());
    Run("Action_Undo");
    ASSERT_TRUE(RunFrames(2));
    EXPECT_TRUE(S().Paper().HasContent()) << "undoing the clear brings the paint back";
}

// The visible size dialog, when one is up.
TDialogSetPaperSize* OpenSizeDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<TDialogSetPaperSize*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// A format chosen in the quick-access list, as a painter clicks it.
void ClickFormat(TFrPaperOp& panel, int index)
{
    QTreeWidget* tree = panel.PaperUsagePresets()->QuickAccess();
    QTreeWidgetItem* item = tree->topLevelItem(index);
    ASSERT_TRUE(item) << index;
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Formats: another sheet size after the save prompt; the painting goes, and with it its history;
// a profile no paper can take changes nothing and says which file and profile it was.
TEST_F(PaperOpWindow, FormatPresetsResizeTheSheetAfterTheSavePrompt)
{
    TProfileSet& set = Panel()->PaperUsageSet();
    ASSERT_TRUE(Panel()->PaperUsagePresets());
    ASSERT_EQ(set.ProfileCount(), 1) << "a first format: the paper as it is";
    EXPECT_EQ(set.ProfileName(0), "Custom");
    TPaperUsageValues v;
    std::string why;
    ASSERT_TRUE(ReadPaperUsage(set, 0, v, why)) << why;
    EXPECT_EQ(v.Width, 192);
    EXPECT_EQ(v.Height, 128);
    for (const auto& [key, value] : set.Storage().ReadSectionEntries("Profile 0"))
        EXPECT_EQ(key.find("PaintMapDim"), std::string::npos) << "value names are scrambled: " << key;
    EXPECT_TRUE(set.Storage().ValueExists("Profile 0", EncryptString("PaintMapDim.Width", ProfileKeyScrambleKey)));

    // Formats as a presets file brings them.
    const std::string widthKey = EncryptString("PaintMapDim.Width", ProfileKeyScrambleKey);
    const int square = set.AddProfile("Square");
    WritePaperUsage(set, square, {256, 256, 1, 4, 1.0f});
    struct TBad {
        const char* Name;
        const char* Key;
        const char* Value;
    };
    const TBad bad[] = {{"Not a number", "PaintMapDim.Width", "NaN"}, {"Too wide", "PaintMapDim.Width", "1000000"},
                        {"No width", "PaintMapDim.Width", "0"},      {"Ratio 9", "LBMRatio", "9"},
                        {"Ratio 0", "DMRatio", "0"},                 {"Scale 1e308", "OutputScale", "1e308"},
                        {"Scale NaN", "OutputScale", "nan"}};
    for (const TBad& b : bad) {
        const int i = set.AddProfile(b.Name);
        WritePaperUsage(set, i, {256, 256, 1, 4, 1.0f});
        set.EditStorage().WriteString(TProfileSet::SectionName(i), EncryptString(b.Key, ProfileKeyScrambleKey), b.Value);
    }
    Panel()->PaperUsagePresets()->RebuildList();
    ASSERT_NO_FATAL_FAILURE(Stroke());
    ASSERT_TRUE(S().Paper().HasContent());
    ASSERT_TRUE(Form->Commands().NeedPromptSave());

    QStringList asked;
    auto reply = [&](const char* button) {
        TModalAnswerer::SetHandler([&asked, button](const TModalQuestion& q) {
            asked << q.Caption + " | " + q.Text;
            return q.Buttons.contains(button) ? QString::fromLatin1(button) : q.Default;
        });
    };
    // Cancel at the save prompt: the painting and its format stay.
    reply("Cancel");
    ASSERT_NO_FATAL_FAILURE(ClickFormat(*Panel(), square));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("Changes not yet saved")) << asked[0].toStdString();
    EXPECT_EQ(S().Sim().GridDim(TSimGrid::sgPaint), (TDim2D{192, 128}));
    EXPECT_TRUE(S().Paper().HasContent());
    EXPECT_EQ(set.CurrentProfile(), 0);
    EXPECT_EQ(Panel()->PaperUsagePresets()->ProfileCombo()->currentIndex(), 0);

    // Discard: an empty square sheet that needs no saving and has no way back to the old size.
    asked.clear();
    reply("Discard");
    ASSERT_NO_FATAL_FAILURE(ClickFormat(*Panel(), square));
    ASSERT_TRUE(RunFrames(2));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(S().Sim().GridDim(TSimGrid::sgPaint), (TDim2D{256, 256}));
    EXPECT_EQ(S().Paper().PaintSimDimensons.TargetPaintMapDim, (TDim2D{256, 256}));
    EXPECT_FALSE(S().Paper().HasContent());
    EXPECT_FALSE(Form->Commands().NeedPromptSave());
    EXPECT_EQ(S().Undo().UndoCount(), 0);
    EXPECT_EQ(Panel()->SizeText(), QStringLiteral("4 x 4 units"));
    EXPECT_FLOAT_EQ(Form->Camera().PaperSize().y / Form->Camera().PaperSize().x, 1.0f) << "the view holds the new sheet";
    EXPECT_EQ(set.CurrentProfile(), square);
    test::GrabToPng(*Form->Tools().PaperOpWindow(), "paper-format-presets");

    // Refused formats: nothing changes, and the painter reads which profile of which file.
    ASSERT_NO_FATAL_FAILURE(Stroke());
    ASSERT_NO_FATAL_FAILURE(DryAll());
    Form->Commands().SetNeedPromptSave(false);
    const std::vector<float> paint = Map("DryPaintMap");
    for (const TBad& b : bad) {
        SCOPED_TRACE(b.Name);
        asked.clear();
        reply("OK");
        const int index = set.ProfileCount() - int(std::size(bad)) + int(&b - bad);
        ASSERT_NO_FATAL_FAILURE(ClickFormat(*Panel(), index));
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].contains("PaperUsage.cfg")) << asked[0].toStdString();
        EXPECT_TRUE(asked[0].contains(QString::fromLatin1(b.Name))) << asked[0].toStdString();
        EXPECT_EQ(S().Sim().GridDim(TSimGrid::sgPaint), (TDim2D{256, 256}));
        EXPECT_EQ(set.CurrentProfile(), square);
    }
    EXPECT_EQ(Map("DryPaintMap"), paint) << "the painting is untouched";
    TModalAnswerer::SetHandler({});
}

// New asks the new sheet's size; a cancelled size keeps the painting.
TEST_F(PaperOpWindow, NewAsksTheSizeOfTheSheet)
{
    ASSERT_NO_FATAL_FAILURE(Stroke());
    Form->Commands().SetNeedPromptSave(false);
    bool sawNewMode = false;
    auto answer = [&](std::function<void(TDialogSetPaperSize&)> edit, const char* button) {
        TModalAnswerer::SetHandler([&sawNewMode, edit, button](const TModalQuestion& q) {
            TDialogSetPaperSize* d = OpenSizeDialog();
            if (!d) {
                ADD_FAILURE() << "unexpected question: " << q.Caption.toStdString() << " | " << q.Text.toStdString();
                return q.Default;
            }
            // A new sheet has no old one to crop or clear.
            sawNewMode = !d->findChild<QToolButton*>("SpdBtn_Clear")->isVisible() &&
                         !d->findChild<QWidget*>("Panel_Delta_Top")->isVisible();
            edit(*d);
            test::GrabToPng(*d, "paper-size-dialog-new");
            return QString::fromLatin1(button);
        });
    };
    answer([](TDialogSetPaperSize& d) { Type(d, "ComboBox_Width", "5"); }, "Cancel");
    Run("ActionNew");
    EXPECT_TRUE(sawNewMode);
    EXPECT_TRUE(S().Paper().HasContent()) << "a cancelled size keeps the painting";
    EXPECT_EQ(S().Sim().GridDim(TSimGrid::sgPaint), (TDim2D{192, 128}));

    sawNewMode = false;
    answer([](TDialogSetPaperSize& d) {
        Type(d, "ComboBox_Width", "5");
        Type(d, "ComboBox_Height", "6");
    }, "OK");
    Run("ActionNew");
    ASSERT_TRUE(RunFrames(2));
    EXPECT_TRUE(sawNewMode);
    EXPECT_EQ(S().Sim().GridDim(TSimGrid::sgPaint), (TDim2D{320, 384}));
    EXPECT_FALSE(S().Paper().HasContent());
    EXPECT_EQ(S().Undo().UndoCount(), 0);
    EXPECT_FALSE(Form->Commands().NeedPromptSave());
    EXPECT_EQ(S().ArtworkFile().ArtworkName, "New Artwork");
    EXPECT_EQ(Panel()->SizeText(), QStringLiteral("5 x 6 units"));

    // The same size again: an empty sheet of that size.
    ASSERT_NO_FATAL_FAILURE(Stroke());
    Form->Commands().SetNeedPromptSave(false);
    answer([](TDialogSetPaperSize&) {}, "OK");
    Run("ActionNew");
    EXPECT_EQ(S().Sim().GridDim(TSimGrid::sgPaint), (TDim2D{320, 384}));
    EXPECT_FALSE(S().Paper().HasContent());
    TModalAnswerer::SetHandler({});
}

class MoistureView : public PaperOpWindow {
protected:
    void SetUp() override
    {
        PaperOpWindow::SetUp();
        ASSERT_TRUE(View());
        ASSERT_TRUE(WaitUntil([&] { return View()->isVisible(); })) << "the view shows in the open panel";
    }
    TThumbMoisture* View() const { return Panel()->MoistureView(); }
    glm::vec2 UserTilt() { return S().Support().SurfaceGravity.UserVector(); }
    // A drag on the view from its centre by (dx, dy) pixels.
    void Drag(int dx, int dy)
    {
        const QPoint c = View()->rect().center();
        QTest::mousePress(View(), Qt::LeftButton, {}, c);
        QTest::mouseMove(View(), c + QPoint(dx / 2, dy / 2));
        QTest::mouseMove(View(), c + QPoint(dx, dy));
        QTest::mouseRelease(View(), Qt::LeftButton, {}, c + QPoint(dx, dy));
    }
};

// The tilt rule through the view: clamped, 0.05 of it the gravity, the plane at 75 degrees a
// full tilt; values that are no numbers keep the tilt.
TEST_F(MoistureView, TiltValuesAndTheirLimits)
{
    struct TCase {
        float X, Y;
        bool Taken;
        glm::vec2 Gravity;
        float DegX, DegY;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const TCase cases[] = {
        {2.0f, -3.0f, true, {0.05f, -0.05f}, 75.0f, -75.0f},
        {0.5f, 0.25f, true, {0.025f, 0.0125f}, 37.5f, 18.75f},
        {nan, 0.0f, false, {0.025f, 0.0125f}, 37.5f, 18.75f},
        {0.0f, inf, false, {0.025f, 0.0125f}, 37.5f, 18.75f},
        {-inf, -inf, false, {0.025f, 0.0125f}, 37.5f, 18.75f},
        {0.0f, 0.0f, true, {0.0f, 0.0f}, 0.0f, 0.0f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y);
        EXPECT_EQ(View()->SetGravityUI(c.X, c.Y), c.Taken);
        EXPECT_NEAR(UserTilt().x, c.Gravity.x, 1e-6);
        EXPECT_NEAR(UserTilt().y, c.Gravity.y, 1e-6);
        EXPECT_NEAR(View()->TiltXDeg(), c.DegX, 1e-3);
        EXPECT_NEAR(View()->TiltYDeg(), c.DegY, 1e-3);
        EXPECT_TRUE(std::isfinite(S().Sim().Env.ViewRotatedGravity.x) && std::isfinite(S().Sim().Env.ViewRotatedGravity.y));
    }
    View()->SetGravityUI(2.0f, -3.0f);
    EXPECT_FLOAT_EQ(View()->TiltX(), 1.0f);
    EXPECT_FLOAT_EQ(View()->TiltY(), -1.0f);
}

// A drag tilts and the tilt stays; a press and release 3 pixels apart is a click and levels;
// the menu's "Level" levels; the next drag goes on from the kept tilt.
TEST_F(MoistureView, DragTiltsAClickLevels)
{
    const float w = float(View()->width());
    Drag(40, 0);
    EXPECT_NEAR(UserTilt().x, 0.05f * std::min(1.0f, 40 / w), 1e-4) << "dragged right: tilted right";
    EXPECT_NEAR(UserTilt().y, 0.0f, 1e-6);
    EXPECT_FALSE(View()->IsTiltDragging());
    Drag(0, -20);  // on from the kept tilt, and up
    EXPECT_NEAR(UserTilt().x, 0.05f * std::min(1.0f, 40 / w), 1e-4) << "the kept tilt goes on";
    EXPECT_NEAR(UserTilt().y, 0.05f * std::min(1.0f, 20 / w), 1e-4);
    Drag(4, 0);
    EXPECT_GT(UserTilt().x, 0.0f) << "4 pixels: a drag, the tilt stays";
    test::GrabToPng(*View(), "moisture-view-tilted");
    Drag(2, 1);
    EXPECT_EQ(UserTilt(), glm::vec2(0.0f)) << "3 pixels: a click levels";
    EXPECT_TRUE(S().Support().SurfaceGravity.IsZero());
    test::GrabToPng(*View(), "moisture-view-level");

    View()->SetGravityUI(0.3f, 0.3f);
    QAction* level = View()->findChild<QAction*>("Level1");
    ASSERT_TRUE(level);
    level->trigger();
    EXPECT_EQ(UserTilt(), glm::vec2(0.0f));
}

// The view shows the paper's moisture: a wet left half and a dry right one tell apart on the
// plane the view draws.
TEST_F(MoistureView, ShowsWhereThePaperIsWet)
{
    // The paper spans -5..5 across.
    ASSERT_NO_FATAL_FAILURE(Stroke({-4.0f, -2.0f}, {-1.5f, 2.0f}));
    ASSERT_NO_FATAL_FAILURE(Stroke({-4.0f, 2.0f}, {-1.5f, -2.0f}));
    View()->Follow(true);
    ASSERT_TRUE(View()->HasPicture());
    const QImage grab = View()->grabFramebuffer();
    const QRect sheet = View()->SheetRect();
    ASSERT_FALSE(sheet.isEmpty());
    int wetOnScreen = 0, dryOnScreen = 0;
    for (int y = sheet.top() + 6; y < sheet.bottom() - 6; ++y)
        for (int x = sheet.left() + 6; x < sheet.right() - 6; ++x) {
            const QRgb c = grab.pixel(x, y);
            if (qBlue(c) - qRed(c) > 10) ++(x < sheet.center().x() ? wetOnScreen : dryOnScreen);
        }
    EXPECT_GT(wetOnScreen, 50) << "the strokes show on the left";
    EXPECT_EQ(dryOnScreen, 0) << "the dry half is white";
    test::GrabToPng(*View(), "moisture-view-wet-left");
    test::GrabToPng(*Form->Tools().PaperOpWindow(), "paper-op-window-moisture");
}

// The plane the view draws follows the tilt: level, it fills the sheet's rectangle with four
// black corner marks; tilted right, its right edge is farther away (shorter) than its left one
// and the marks are gone; tilted up, its top edge is the shorter; the view's turn rolls it.
TEST_F(MoistureView, PlaneFollowsTheTiltInPerspective)
{
    View()->Follow(true);
    const QRect sheet = View()->SheetRect();
    ASSERT_GT(sheet.width(), 20);
    ASSERT_GT(sheet.height(), 20);
    const QRgb background = qRgb(0x50, 0x50, 0x50);
    auto isSheet = [&](const QImage& g, int x, int y) {
        const QRgb c = g.pixel(x, y);
        return std::abs(qRed(c) - qRed(background)) + std::abs(qGreen(c) - qGreen(background)) + std::abs(qBlue(c) - qBlue(background)) > 30;
    };
    // Rows of the sheet in a column, columns of the sheet in a row.
    auto column = [&](const QImage& g, int x) {
        int n = 0;
        for (int y = 0; y < g.height(); ++y) n += isSheet(g, x, y);
        return n;
    };
    auto row = [&](const QImage& g, int y) {
        int n = 0;
        for (int x = 0; x < g.width(); ++x) n += isSheet(g, x, y);
        return n;
    };
    auto black = [](const QImage& g, int x, int y) { return qGray(g.pixel(x, y)) < 20; };

    const QImage level = View()->grabFramebuffer();
    EXPECT_TRUE(black(level, sheet.left(), sheet.top())) << "top-left corner mark";
    EXPECT_TRUE(black(level, sheet.left() + 4, sheet.top() + 1));
    EXPECT_TRUE(black(level, sheet.right() - 1, sheet.bottom() - 1)) << "bottom-right mark, a pixel inside";
    EXPECT_FALSE(black(level, sheet.center().x(), sheet.center().y()));
    EXPECT_NEAR(column(level, sheet.left() + 8), sheet.height(), 2);
    EXPECT_NEAR(row(level, sheet.center().y()), sheet.width(), 2);
    EXPECT_FALSE(isSheet(level, sheet.left() - 3, sheet.center().y()));

    ASSERT_TRUE(View()->SetGravityUI(0.6f, 0.0f));
    const QImage right = View()->grabFramebuffer();
    test::GrabToPng(*View(), "moisture-view-right");
    EXPECT_FALSE(black(right, sheet.left(), sheet.top())) << "no marks while tilted";
    const int rightWidth = row(right, sheet.center().y());
    EXPECT_LT(rightWidth, sheet.width() - 4) << "turned: narrower";
    // Outermost columns of the plane, a few pixels in.
    int first = 0, last = right.width() - 1;
    while (first < right.width() && column(right, first) == 0) ++first;
    while (last > 0 && column(right, last) == 0) --last;
    EXPECT_GT(column(right, first + 3), column(right, last - 3) + 2) << "the right edge is farther away";

    ASSERT_TRUE(View()->SetGravityUI(0.0f, 0.6f));
    const QImage up = View()->grabFramebuffer();
    int top = 0, bottom = up.height() - 1;
    while (top < up.height() && row(up, top) == 0) ++top;
    while (bottom > 0 && row(up, bottom) == 0) --bottom;
    EXPECT_LT(bottom - top + 1, sheet.height() - 2) << "pitched: lower";
    EXPECT_LT(row(up, top + 2), row(up, bottom - 2) - 2) << "the top edge is farther away";

    View()->LevelSurface();
    View()->SetViewRotateAngle(90.0f);
    const QImage turned = View()->grabFramebuffer();
    EXPECT_FALSE(isSheet(turned, sheet.left() + 2, sheet.center().y())) << "a quarter turn stands the wide sheet up";
    EXPECT_TRUE(isSheet(turned, sheet.center().x(), sheet.center().y()));
    View()->SetViewRotateAngle(0.0f);
}

// A tilt to the right through the view is the water pass's gravity; with the view turned a
// quarter, the same tilt on screen is turned with it, along the paper's other axis.
TEST_F(MoistureView, TiltReachesTheWaterAndTurnsWithTheView)
{
    Drag(View()->width(), 0);
    ASSERT_TRUE(RunFrames(2));
    EXPECT_NEAR(S().Sim().Env.ViewRotatedGravity.x, 0.05f, 1e-6);
    EXPECT_NEAR(S().Sim().Env.ViewRotatedGravity.y, 0.0f, 1e-6);
    Form->Camera().SetAngleDeg(90.0f);
    ASSERT_TRUE(RunFrames(2));
    EXPECT_FLOAT_EQ(View()->ViewRotateAngle(), 90.0f);
    EXPECT_NEAR(S().Sim().Env.ViewRotatedGravity.x, 0.0f, 1e-6);
    EXPECT_NEAR(std::abs(S().Sim().Env.ViewRotatedGravity.y), 0.05f, 1e-6);
    EXPECT_NEAR(UserTilt().x, 0.05f, 1e-6) << "the painter's tilt stays as dragged";
    test::GrabToPng(*View(), "moisture-view-turned");
    Form->Camera().SetAngleDeg(0.0f);
    ASSERT_TRUE(RunFrames(2));
    EXPECT_NEAR(S().Sim().Env.ViewRotatedGravity.x, 0.05f, 1e-6);
    EXPECT_FLOAT_EQ(View()->ViewRotateAngle(), 0.0f);
}

// Water runs the way the painter tilts the sheet: a wet blot's water (held and standing, from
// Dist0Map) moves its centre to the right of the screen under a right tilt dragged on the view,
// at least five times as far as it drifts sideways on level paper in as many frames; with the view
// turned a quarter the same drag still runs it to the right of the screen, which is now along
// the paper's other axis.
TEST_F(MoistureView, RightTiltRunsAWetBlotRightOnScreen)
{
    struct TCase {
        const char* Name;
        float ViewDeg;
        bool Tilted;
    };
    const TCase cases[] = {{"level", 0.0f, false}, {"tilted right", 0.0f, true}, {"tilted right, view turned", 90.0f, true}};
    const glm::vec2 paper = Form->Camera().PaperSize();
    const glm::vec2 blot{0.5f, -1.0f};  // off the centre in both directions, so a mirrored axis would show
    // The water's centre in scene units.
    auto waterCentre = [&] {
        const TMapDump d = Dump("Dist0Map");
        double sum = 0, sx = 0, sy = 0;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const std::size_t i = (std::size_t(y) * std::size_t(d.Width) + std::size_t(x)) * 4;
                const double w = std::max(0.0f, d.Texels[i]) + std::max(0.0f, d.Texels[i + 2]);
                sum += w;
                sx += w * (x + 0.5);
                sy += w * (y + 0.5);
            }
        EXPECT_GT(sum, 0.0) << "the blot is wet";
        // The map's first row is the paper's bottom edge; the scene's y grows downwards.
        return glm::vec2(float((sx / sum / d.Width - 0.5) * paper.x), float((0.5 - sy / sum / d.Height) * paper.y));
    };
    auto onScreen = [&](glm::vec2 scene) {
        const QPointF p = Form->GetCursorPosFromScenePos(scene);
        return glm::vec2(float(p.x()), float(p.y()));
    };
    constexpr int Frames = 120;
    float levelDrift = 0.0f;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Form->Camera().SetAngleDeg(c.ViewDeg);
        View()->LevelSurface();
        ASSERT_NO_FATAL_FAILURE(DryAll());
        // A dab: round, so that no direction of the paper holds more of its water than another,
        // and held long enough to leave a pool that outlasts the frames below. On held frames, as
        // are the frames after it, so that each case runs the same steps on any machine.
        ASSERT_NO_FATAL_FAILURE(test::BunchedMouseStrokeOnCanvas(*Form, blot, blot, 24, 1));
        ASSERT_GT(Water(), TPaintingSession::DryWaterLimit) << "the stroke wets the paper";
        const glm::vec2 from = waterCentre();
        ASSERT_LT(glm::length(from - blot), 0.4f) << "the water lies where it was painted: " << from.x << ", " << from.y;
        if (c.Tilted) Drag(View()->width(), 0);
        test::HeldFrames(*Form, Frames);
        const glm::vec2 to = waterCentre();
        const glm::vec2 moved = onScreen(to) - onScreen(from);
        if (c.Tilted) test::GrabToPng(*Form, c.ViewDeg == 0.0f ? "tilted-blot" : "tilted-blot-view-turned");
        View()->LevelSurface();
        if (!c.Tilted) {
            levelDrift = std::abs(moved.x);
            continue;
        }
        EXPECT_GT(moved.x, 5.0f * levelDrift) << "to the right on screen, against a level drift of " << levelDrift << " px";
        EXPECT_GT(moved.x, 1.0f) << "at least a pixel";
        EXPECT_LT(std::abs(moved.y), 0.5f * moved.x) << "and mostly to the right";
        if (c.ViewDeg != 0.0f) {
            const glm::vec2 inScene = to - from;
            EXPECT_GT(std::abs(inScene.y), 2.0f * std::abs(inScene.x)) << "along the paper's other axis";
        }
    }
    Form->Camera().SetAngleDeg(0.0f);
}

// Quarter mode: the combo picks the mode, the button turns it on for the brush's quarter; a mode
// that turns the sheet asks for a square one, and only Yes makes it square (one undo step).
// The surface tilt's source chosen in the paper window is the settings' own, and its LED goes on
// with it; only while the LED is on does the source (here a gravity sensor read from a made-up
// sysfs tree) tilt the paper, and without a source the LED stays off.
TEST_F(PaperOpWindow, TiltControllerLedLetsTheChosenSourceTiltThePaper)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("iio:device0"));
    for (const auto& [file, text] : {std::pair{"in_accel_scale", "0.00980665"}, std::pair{"in_accel_x_raw", "-400"},
                                     std::pair{"in_accel_y_raw", "300"}}) {
        QFile f(root.path() + "/iio:device0/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    ASSERT_TRUE(RunFrames(1));
    Form->InputManager().GravitySensor.Root = root.path().toStdString();
    QToolButton* led = Panel()->TiltControllerButton();
    QComboBox* source = Panel()->TiltSourceBox();
    ASSERT_TRUE(led && source);
    EXPECT_EQ(source->currentIndex(), 0);
    EXPECT_EQ(source->itemText(0), "No controller");
    EXPECT_EQ(source->itemText(SurfaceTiltGSensor), "G-Sensor");
    EXPECT_FALSE(led->isChecked());
    // Without a source the LED does not stay on.
    QTest::mouseClick(led, Qt::LeftButton);
    EXPECT_FALSE(led->isChecked());

    // Chosen with the keyboard, as a painter picks it.
    source->setFocus();
    for (int i = 0; i < SurfaceTiltGSensor; ++i) QTest::keyClick(source, Qt::Key_Down);
    EXPECT_EQ(int(S().Settings().Value(TSettingId::sComboBoxEx_SurfaceTiltMode)), SurfaceTiltGSensor);
    EXPECT_TRUE(led->isChecked()) << "a chosen source switches the LED on";
    Form->Tools().PaperOpWindow()->resize(340, 900);
    if (auto* scroll = Panel()->findChild<QScrollArea*>()) scroll->ensureWidgetVisible(led);
    test::GrabToPng(*Form->Tools().PaperOpWindow(), "paperop-tilt-controller");
    const auto gravity = [&] { return S().Support().SurfaceGravity.UserVector(); };
    ASSERT_TRUE(WaitUntil([&] { return gravity().x < 0.0f && gravity().y > 0.0f; }))
        << gravity().x << ", " << gravity().y;

    // LED off: the sensor still reads, the paper stays as the painter levels it.
    QTest::mouseClick(led, Qt::LeftButton);
    EXPECT_FALSE(S().Settings().Checked(TSettingId::sBtn_Tilt_Controller));
    Panel()->MoistureView()->LevelSurface();
    ASSERT_TRUE(RunFrames(20));
    EXPECT_EQ(gravity(), glm::vec2(0.0f)) << "the sensor no longer tilts the paper";
    QTest::mouseClick(led, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return gravity().x < 0.0f; }));

    // The settings' own choice reaches the window: no source, LED off.
    S().Settings().SetItemIndex(TSettingId::sComboBoxEx_SurfaceTiltMode, 0);
    EXPECT_EQ(source->currentIndex(), 0);
    EXPECT_FALSE(led->isChecked());
}

TEST_F(PaperOpWindow, QuarterModeAsksForASquareSheet)
{
    TQuarterModeMan& q = S().Paper().ArtworkInfo.QuarterModeMan;
    auto* combo = Panel()->findChild<QComboBox*>("scGPComboBox_Quater_Mode");
    QToolButton* on = Button("SpeedButton_QuarterMode");
    ASSERT_TRUE(combo && on);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_FALSE(q.Enabled());
    QStringList asked;
    const char* answer = "No";
    TModalAnswerer::SetHandler([&](const TModalQuestion& question) {
        asked << question.Text;
        return QString::fromLatin1(answer);
    });
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(q.QuarterMode(), TQuarterMode::qmRotate90);
    EXPECT_TRUE(asked.isEmpty()) << "off: nothing to ask";

    const int steps = S().Undo().UndoCount();
    on->click();
    EXPECT_TRUE(q.Enabled());
    EXPECT_EQ(q.CurrentQuarter(), Form->BrushQuarter());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("requires square paper")) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains("3 x 3")) << asked[0].toStdString();
    EXPECT_EQ(S().Sim().GridDim(TSimGrid::sgPaint), (TDim2D{192, 128})) << "No keeps the sheet";

    on->click();
    EXPECT_FALSE(q.Enabled());
    EXPECT_EQ(q.CurrentQuarter(), TQuarter::qtUndefined);
    answer = "Yes";
    on->click();
    ASSERT_TRUE(RunFrames(2));
    EXPECT_EQ(S().Sim().GridDim(TSimGrid::sgPaint), (TDim2D{192, 192}));
    EXPECT_EQ(Panel()->SizeText(), QStringLiteral("3 x 3 units"));
    EXPECT_EQ(S().Undo().UndoCount(), steps + 1);

    // The controls follow the manager (a painting opened with another mode).
    q.SetQuarterMode(TQuarterMode::qmRotate90Flips);
    EXPECT_EQ(combo->currentIndex(), 2);
    q.SetEnabled(false);
    Panel()->OnQuarterModeChange();
    EXPECT_FALSE(on->isChecked());
    TModalAnswerer::SetHandler({});
}

} // namespace
} // namespace quillora
