// The settings window as the program makes it: every row of its form has one control with the
// row's range showing the model's value; a key or click on the control writes the model once and
// a model write moves the control; F2 shows its menu page and rolls it; the user level shows the
// Debug page and reaches the main window.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "CanvasStroke.h"
#include "FormMainFixture.h"
#include "files/FileIOManager.h"
#include "files/FilesTestUtil.h"
#include "foundation/Finally.h"
#include "brush/BrushHead.h"
#include "brush/Effectors.h"
#include "engine/session/PaintingSession.h"
#include "engine/undo/UndoManager.h"
#include "engine/support/AlphaModeMan.h"
#include "engine/support/ImageImporter.h"
#include "engine/support/PaintSettler.h"
#include "engine/support/SimSupport.h"
#include "mainwindow/MainWindowRules.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "engine/gpu/GLMatLibPingPong.h"
#include "engine/brushlink/Stamp2DTextures.h"
#include "engine/brushlink/BrushMeshUpload.h"
#include "engine/brushlink/BrushSimLink.h"
#include "engine/display/PaintDisplay.h"
#include "gl/GLMaterialLibrary.h"
#include "gl/GLTextureTransfer.h"
#include "foundation/Language.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/FormThumbnail.h"
#include "panels/FrBrush.h"
#include "panels/HUDSettlePaint.h"
#include "panels/RollUpPanel.h"
#include "panels/colors/FrColors.h"
#include "panels/layers/FrLayers.h"
#include "panels/paper/FrPaperOp.h"
#include "panels/papermat/FrPaperMat.h"
#include "panels/colors/ColorPickers.h"
#include "panels/colors/ColorWindows.h"
#include "panels/colors/HUDColorPicker.h"
#include "gl/CanvasCamera.h"
#include "mainwindow/CursorManager.h"
#include "mainwindow/FrameLoopController.h"
#include "gl/GLCadencer.h"
#include "view/PaperGrid.h"
#include "view/QuickStroke.h"
#include "view/CacheManager.h"
#include "view/ViewCacheScene.h"
#include "engine/artwork/LayerManager.h"
#include "panels/widgets/BarSpinEdit.h"
#include "panels/widgets/FrameSlider.h"
#include "params/EngineSettings.h"
#include "params/SettingsPages.h"
#include "settings/FormSettings.h"
#include "settings/SettingsControlProbe.h"
#include "mainwindow/FormHUDPads.h"
#include "panels/oil/FrOilPaint.h"
#include "foundation/ui/ModalAnswerer.h"
#include "foundation/ui/TagRule.h"
#include "panels/devices/DialogSmartDeviceTilt.h"
#include "brush/Footprint.h"
#include "brush/SQPSolver.h"
#include "brush/TuftSurface.h"
#include "engine/support/FlowMaskGenerator.h"
#include "engine/sim/PigmentBlender.h"
#include "input/InputManager.h"
#include "input/StylusHandler.h"
#include "input/devices/TiltTarget.h"
#include "params/BrushDetails.h"
#include "params/SimulationSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QScrollBar>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QAction>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace quillora {
namespace {

using test::Nudge;
using test::Shown;
using test::TShown;
using test::WaitUntil;

// One program for the whole suite: the window and its settings window are made once.
class SettingsWindow : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TPaintingSessionOptions options;
        options.Width = 192;
        options.Height = 128;
        Form = MakeMainWindow(test::WithSceneScaleBrush(options), TWindowPanels{}).release();
        Form->resize(900, 700);
        Form->show();
        ASSERT_TRUE(WaitUntil([] { return Form->Session() != nullptr; }, 20000)) << "no painting session";
    }
    static void TearDownTestSuite()
    {
        delete Form;
        Form = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(Form && Form->Session());
        Settings = dynamic_cast<TFormSettings*>(Form->Commands().Hooks.Settings);
        ASSERT_TRUE(Settings) << "the program makes the settings window";
    }
    TSettingsModel& Model() { return Form->Session()->Settings(); }
    // The window told that it is on its screen (as when it is moved to one), and the DPI tick
    // past: it works with that screen's device pixels.
    void TakeTheScreensScale()
    {
        QWindow* shown = Settings->window()->windowHandle();
        ASSERT_TRUE(shown);
        emit shown->screenChanged(shown->screen());
        ASSERT_TRUE(WaitUntil([&] { return Settings->Caption() != "Updating DPI..."; }, 10000));
        ASSERT_FLOAT_EQ(Settings->DPIScale(), float(shown->screen()->devicePixelRatio()));
    }
    void PressF2() { QTest::keyClick(Form->Canvas(), Qt::Key_F2); }
    // "Save As" into the given file, the file chooser answered with it.
    void SaveAs(const QString& file)
    {
        TMainCommands& commands = Form->Commands();
        const auto chooser = std::exchange(commands.ChooseSaveFileName, [&](const std::string&, const std::string&) {
            return file.toStdString();
        });
        const TFinally restore{[&] { commands.ChooseSaveFileName = chooser; }};
        commands.SaveArtworkCommand(false, true, false);
        commands.WaitForSave();
        EXPECT_TRUE(QFileInfo::exists(file));
    }
    // F2 shows a hidden window on its menu page (and would hide a shown one).
    void ShowWindow()
    {
        if (!Settings->isVisible()) PressF2();
        ASSERT_TRUE(WaitUntil([&] { return Settings->isVisible(); }));
    }

    // The window shown on the page of the row's control, its section rolled down.
    void ShowRow(TSettingId id)
    {
        ShowWindow();
        for (const TSettingsPageSection& section : SettingsWindowPages())
            for (const TSettingsPageControl& c : section.Controls)
                if (c.Id == id) {
                    Settings->SetActiveTab(section.Page == "Debug" ? mtDebug : mtAppMenu);
                    if (TRollUpPanel* panel = Settings->Section(section.Name)) panel->SetRollUpState(false);
                }
    }

    // The window at the developer level with every beta feature, its Debug page showing the named
    // section rolled down; LeaveDeveloperLevel puts the level and beta features back.
    void OpenDeveloperSection(const char* section)
    {
        ShowWindow();
        Settings->SetDevModeEnabled(true);
        Settings->SetUserLevel(3);
        FBetaBefore = Model().ItemIndex(TSettingId::sComboBox_Beta_Level);
        Model().SetItemIndex(TSettingId::sComboBox_Beta_Level, MaxBetaLevel(TUserLevel::ulDeveloper));
        Settings->SetActiveTab(mtDebug);
        Settings->Section(section)->SetRollUpState(false);
    }
    void LeaveDeveloperLevel()
    {
        Model().SetItemIndex(TSettingId::sComboBox_Beta_Level, FBetaBefore);
        Settings->SetUserLevel(0);
        Settings->SetDevModeEnabled(false);
    }
    int FBetaBefore = 0;

    static TFormMain* Form;
    TFormSettings* Settings = nullptr;
};
TFormMain* SettingsWindow::Form = nullptr;

// The settings window's rows listed in SettingsWaiting.rows: waiting for work, or with no consumer.
std::set<std::string> WaitingRows()
{
    std::set<std::string> rows;
    std::ifstream list(std::string(QUILLORA_TEST_SOURCE_DIR) + "/../src/params/SettingsWaiting.rows");
    for (std::string line; std::getline(list, line);) {
        std::istringstream words(line);
        std::string form, control;
        if (line.empty() || line[0] == '#' || !(words >> form >> control) || form != "FormSettings") continue;
        rows.insert(control);
    }
    return rows;
}

TEST_F(SettingsWindow, EveryRowHasOneControlThatWritesTheModelOnceAndFollowsIt)
{
    ShowWindow();
    // Every section open and the Debug page shown, so that each control is on screen, the beta
    // features' too.
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    const int beta = Model().ItemIndex(TSettingId::sComboBox_Beta_Level);
    Model().SetItemIndex(TSettingId::sComboBox_Beta_Level, MaxBetaLevel(TUserLevel::ulDeveloper));
    for (const TSettingsPageSection& s : SettingsWindowPages())
        if (s.Page != "Menu") Settings->Section(s.Name)->SetRollUpState(false);
    int checked = 0;
    for (const TSettingsPageSection& s : SettingsWindowPages()) {
        Settings->SetActiveTab(s.Page == "Debug" ? mtDebug : mtAppMenu);
        for (const TSettingsPageControl& c : s.Controls) {
            const TSettingInfo& row = SettingInfo(c.Id);
            const QString name = QString::fromUtf8(row.Control.data(), qsizetype(row.Control.size()));
            SCOPED_TRACE(name.toStdString());
            if (s.Page == "Menu") continue;  // the caption menu's items: their own test
            if (c.Id == TSettingId::sComboBoxEx_UI_Language) continue;  // it switches the language: its own test
            // Kept for a control that is no row of the window (its page stack, a panel's unit,
            // the brush's wetness level): no control of its own; the restart test.
            if (c.Widget == TSettingsWidgetKind::swKept) continue;
            const QList<QWidget*> found = Settings->findChildren<QWidget*>(name);
            ASSERT_EQ(found.size(), 1);
            QWidget* w = found.front();
            EXPECT_EQ(w->accessibleName(), QString::fromStdString(c.Caption));
            const TShown shown = Shown(w);
            ASSERT_TRUE(shown.Known);
            const double before = Model().Value(c.Id);
            EXPECT_NEAR(shown.Value, before, 1e-6);
            if (row.Kind != TSettingKind::skColor) {
                EXPECT_NEAR(shown.Min, row.Min, 1e-9);
                EXPECT_NEAR(shown.Max, row.Max, 1e-9);
            }
            // A step by the painter: one write of the model, which the control shows.
            int writes = 0;
            const auto token = Model().Subscribe([&](TSettingId id, double) { writes += id == c.Id; }, true);
            if (c.Id != TSettingId::sComboBox_User_Mode && Nudge(w, before < row.Max)) {
                EXPECT_EQ(writes, 1);
                EXPECT_NE(Model().Value(c.Id), before);
                EXPECT_NEAR(Shown(w).Value, Model().Value(c.Id), 1e-6);
            }
            // A write of the model moves the control.
            const double other = before == row.Max ? row.Min : row.Max;
            Model().SetValue(c.Id, other);
            EXPECT_NEAR(Shown(w).Value, Model().Value(c.Id), 1e-6);
            Model().SetValue(c.Id, before);
            EXPECT_NEAR(Shown(w).Value, before, 1e-6);
            Model().Unsubscribe(token);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
    Model().SetItemIndex(TSettingId::sComboBox_Beta_Level, beta);
    Settings->SetUserLevel(0);
}

TEST_F(SettingsWindow, F2ShowsTheMenuPageThenRollsTheWindow)
{
    Settings->hide();
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    Settings->SetActiveTab(mtDebug);
    struct TStep {
        const char* What;
        bool Floating, Visible, RolledUp;
    };
    // Docked: from hidden, shown on the menu page, then hidden again; floating: shown, rolled
    // up to its caption bar, then down again.
    const TStep steps[] = {{"docked shows", false, true, false},  {"docked hides", false, false, false},
                           {"floating shows", true, true, false}, {"floating rolls up", true, true, true},
                           {"floating rolls down", true, true, false}};
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        if (step.Floating != Settings->isFloating()) Settings->setFloating(step.Floating);
        PressF2();
        EXPECT_TRUE(WaitUntil([&] { return Settings->isVisible() == step.Visible; }));
        EXPECT_EQ(Settings->ActiveTab(), mtAppMenu);
        EXPECT_EQ(Settings->RolledUp(), step.RolledUp);
    }
    Settings->setFloating(false);
    // From another page F2 activates the menu page without rolling.
    Settings->SetActiveTab(mtDebug);
    PressF2();
    EXPECT_EQ(Settings->ActiveTab(), mtAppMenu);
    EXPECT_FALSE(Settings->RolledUp());
    EXPECT_EQ(Settings->PageControlMain()->currentWidget()->objectName(), "TabSheet_App");
    EXPECT_EQ(Settings->Caption(), "App Menu");
    Settings->SetUserLevel(0);
}

TEST_F(SettingsWindow, TheViewMenusItemShowsAndHidesTheWindow)
{
    Settings->hide();
    auto* view = Form->findChild<QMenu*>("Menu_View");
    ASSERT_TRUE(view);
    QAction* item = nullptr;
    for (QAction* a : view->actions())
        if (a->text() == "Menu Page") item = a;
    ASSERT_TRUE(item) << "View > Menu Page";
    item->trigger();
    EXPECT_TRUE(WaitUntil([&] { return Settings->isVisible(); }));
    EXPECT_EQ(Settings->ActiveTab(), mtAppMenu);
    item->trigger();
    EXPECT_TRUE(WaitUntil([&] { return !Settings->isVisible(); }));
}

TEST_F(SettingsWindow, TheLevelListShowsTheDebugPageAndReachesTheMainWindow)
{
    ShowWindow();
    auto* list = Settings->findChild<QComboBox*>("ComboBox_User_Mode");
    ASSERT_TRUE(list);
    Settings->SetDevModeEnabled(true);
    struct TCase {
        int Level;
        bool Debug;
    };
    for (const TCase& c : {TCase{3, true}, TCase{1, false}, TCase{2, false}, TCase{3, true}, TCase{0, false}}) {
        SCOPED_TRACE(c.Level);
        if (c.Debug) Settings->SetActiveTab(mtAppMenu);
        list->setCurrentIndex(c.Level);  // as the painter picks an item
        EXPECT_EQ(Model().ItemIndex(TSettingId::sComboBox_User_Mode), c.Level);
        EXPECT_EQ(Form->Display().UserLevel(), c.Level);
        EXPECT_EQ(Settings->TabVisible(mtDebug), c.Debug);
        if (c.Debug) {
            Settings->SetActiveTab(mtDebug);  // left on the Debug page when the level drops
            test::GrabToPng(*Settings, "settings-debug");
        }
        else EXPECT_EQ(Settings->ActiveTab(), mtAppMenu);
    }
}

TEST_F(SettingsWindow, EmptyPanelSlotsKeepTheirTabsHidden)
{
    for (TMainTabs tab : {mtPaperMat, mtPaperOp, mtLayers, mtBrush, mtColors}) {
        SCOPED_TRACE(int(tab));
        EXPECT_FALSE(Settings->TabVisible(tab));
        Settings->SetActiveTab(tab);
        EXPECT_NE(Settings->ActiveTab(), tab);
    }
    EXPECT_TRUE(Settings->TabVisible(mtAppMenu));
    EXPECT_TRUE(qobject_cast<QScrollArea*>(Settings->findChild<QWidget*>("ScrollBox_AppMenu")));
    EXPECT_TRUE(qobject_cast<QScrollArea*>(Settings->findChild<QWidget*>("scScrollBox_Debug")));
}

// The panel of a slot tab, and the tool window it floats in when it is not in its slot.
QWidget* PanelOf(const TFormMain& form, TMainTabs tab)
{
    switch (tab) {
    case mtPaperMat: return form.Tools().PaperMatPanel();
    case mtPaperOp: return form.Tools().PaperOpPanel();
    case mtLayers: return form.Tools().LayersPanel();
    case mtBrush: return form.Tools().BrushPanel();
    case mtColors: return form.Tools().ColorPanel();
    default: return nullptr;
    }
}
TFormDockable* ToolWindowOf(QWidget* panel)
{
    for (QWidget* w = panel ? panel->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* form = dynamic_cast<TFormDockable*>(w)) return form;
    return nullptr;
}
int StripIndex(const QTabBar& strip, TMainTabs tab)
{
    for (int i = 0; i < strip.count(); ++i)
        if (strip.tabData(i).toInt() == int(tab)) return i;
    return -1;
}

// Each tool panel as the painter moves it: closing its window joins it into its slot (its tab
// shows); its function key then shows, and hides, the settings window on its page; dragging its
// tab out of the strip floats it again where it is dropped, and its key toggles its own window;
// the caption menu's "Separate Windows" item joins and floats it too.
TEST_F(SettingsWindow, APanelJoinsItsSlotWhenClosedAndFloatsWhenItsTabIsDraggedOut)
{
    struct TCase {
        TMainTabs Tab;
        Qt::Key Key;
        const char* MenuItem;
    };
    const TCase cases[] = {{mtPaperMat, Qt::Key_F3, "PaperMaterial1"},
                           {mtPaperOp, Qt::Key_F4, "PaperOperation1"},
                           {mtLayers, Qt::Key_F5, "Layers1"},
                           {mtBrush, Qt::Key_F6, "Brush1"},
                           {mtColors, Qt::Key_F7, "Colors1"}};
    auto key = [](Qt::Key k) { QTest::keyClick(Form->Canvas(), k); };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.MenuItem);
        Settings->hide();
        QWidget* panel = PanelOf(*Form, c.Tab);
        TFormDockable* window = ToolWindowOf(panel);
        ASSERT_TRUE(panel && window && window != Settings);
        const bool wasShown = window->isVisible(), wasFloating = window->isFloating();
        QAction* item = Settings->SeparateWindowsMenu()->findChild<QAction*>(c.MenuItem);
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isEnabled());
        EXPECT_TRUE(item->isChecked());
        EXPECT_TRUE(Settings->GetSeparateTabs(c.Tab));
        EXPECT_FALSE(Settings->TabVisible(c.Tab));

        // Its window, shown by its key, closed: the panel is in its slot.
        if (!window->isVisible()) key(c.Key);
        ASSERT_TRUE(WaitUntil([&] { return window->isVisible(); }));
        EXPECT_TRUE(window->isAncestorOf(panel));
        window->close();
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(Settings->TabVisible(c.Tab));
        EXPECT_TRUE(Settings->Page(c.Tab)->isAncestorOf(panel));
        EXPECT_FALSE(item->isChecked());
        EXPECT_FALSE(Settings->GetSeparateTabs(c.Tab));

        // Its key shows the settings window on its page, then hides it (docked).
        key(c.Key);
        ASSERT_TRUE(WaitUntil([&] { return Settings->isVisible(); }));
        EXPECT_EQ(Settings->ActiveTab(), c.Tab);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_FALSE(window->isVisible());
        if (c.Tab == mtBrush) test::GrabToPng(*Settings, "settings-brush-slot");
        key(c.Key);
        EXPECT_TRUE(WaitUntil([&] { return !Settings->isVisible(); }));
        EXPECT_FALSE(window->isVisible());

        // Its tab dragged out of the strip and dropped below it: the panel floats there.
        ShowWindow();
        Settings->SetActiveTab(c.Tab);
        QTabBar* strip = Settings->ChromeTabs();
        const int index = StripIndex(*strip, c.Tab);
        ASSERT_GE(index, 0);
        const QPoint from = strip->tabRect(index).center();
        const QPoint to = from + QPoint(40, strip->height() + 120);
        QTest::mousePress(strip, Qt::LeftButton, {}, from);
        QTest::mouseMove(strip, to);
        QTest::mouseRelease(strip, Qt::LeftButton, {}, to);
        ASSERT_TRUE(WaitUntil([&] { return window->isVisible(); }));
        EXPECT_TRUE(window->isFloating());
        EXPECT_TRUE(window->isAncestorOf(panel));
        EXPECT_LE((window->pos() - strip->mapToGlobal(to)).manhattanLength(), 2);
        EXPECT_FALSE(Settings->TabVisible(c.Tab));
        EXPECT_NE(Settings->ActiveTab(), c.Tab);
        EXPECT_TRUE(item->isChecked());

        // A floating panel's key toggles its own window.
        key(c.Key);
        EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
        EXPECT_TRUE(Settings->isVisible());
        key(c.Key);
        EXPECT_TRUE(WaitUntil([&] { return window->isVisible(); }));

        // The caption menu's item joins it and floats it again.
        item->trigger();
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(Settings->Page(c.Tab)->isAncestorOf(panel));
        EXPECT_TRUE(Settings->TabVisible(c.Tab));
        item->trigger();
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isAncestorOf(panel));
        EXPECT_FALSE(Settings->TabVisible(c.Tab));

        // As it was, for the other tests.
        if (!wasFloating) window->DockToPageControl(Form);
        window->setVisible(wasShown);
    }
    Settings->hide();
}

// The caption menu's "Separate Windows" items are rows of the model: each is one checkable item
// that writes its row once when clicked, and a write of the row floats or joins its panel.
// A tab dropped within ten logical pixels of the strip stays; beyond them it floats its panel.
// On a screen of two device pixels per logical one that margin is twenty device pixels (not
// forty, as a margin scaled once more would be); the drops are placed in device pixels.
TEST_F(SettingsWindow, ATabDroppedNearTheStripStaysAndBeyondItsMarginFloats)
{
    Settings->hide();
    QWidget* panel = PanelOf(*Form, mtBrush);
    TFormDockable* window = ToolWindowOf(panel);
    ASSERT_TRUE(panel && window && window != Settings);
    const bool wasShown = window->isVisible(), wasFloating = window->isFloating();
    // The panel in its slot, its tab on the strip.
    if (!window->isVisible()) QTest::keyClick(Form->Canvas(), Qt::Key_F6);
    ASSERT_TRUE(WaitUntil([&] { return window->isVisible(); }));
    window->close();
    ASSERT_TRUE(Settings->TabVisible(mtBrush));
    ShowWindow();
    ASSERT_NO_FATAL_FAILURE(TakeTheScreensScale());
    Settings->SetActiveTab(mtBrush);
    QTabBar* strip = Settings->ChromeTabs();
    const double ratio = strip->devicePixelRatioF();
    const double marginDevice = 10 * ratio;
    struct TCase {
        double BeyondDevice;  // device pixels beyond the margin below the strip (negative: within)
        bool Floats;
    };
    for (const TCase c : {TCase{-4, false}, TCase{4, true}}) {
        SCOPED_TRACE(c.BeyondDevice);
        const int index = StripIndex(*strip, mtBrush);
        ASSERT_GE(index, 0);
        const QPoint from = strip->tabRect(index).center();
        const int below = int(std::lround((marginDevice + c.BeyondDevice) / ratio));
        const QPoint to(from.x(), strip->rect().bottom() + below);
        ASSERT_GE((to - from).manhattanLength(), QApplication::startDragDistance()) << "a drag, not a click";
        QTest::mousePress(strip, Qt::LeftButton, {}, from);
        QTest::mouseMove(strip, to);
        QTest::mouseRelease(strip, Qt::LeftButton, {}, to);
        QApplication::processEvents();
        if (c.Floats) {
            ASSERT_TRUE(WaitUntil([&] { return window->isVisible(); }));
            EXPECT_TRUE(window->isFloating());
            EXPECT_FALSE(Settings->TabVisible(mtBrush));
        } else {
            EXPECT_FALSE(window->isVisible());
            EXPECT_TRUE(Settings->TabVisible(mtBrush));
            EXPECT_TRUE(Settings->Page(mtBrush)->isAncestorOf(panel));
        }
    }
    // As it was, for the other tests.
    if (!wasFloating) window->DockToPageControl(Form);
    window->setVisible(wasShown);
    Settings->hide();
}

// The actions grid takes as many columns as fit the page less a twelve-pixel edge, in logical
// pixels on any screen (twenty-four device pixels on a screen of two per logical one): a page exactly wide enough for some columns and that edge shows them
// all, a pixel narrower one column fewer.
TEST_F(SettingsWindow, TheActionsGridKeepsATwelvePixelEdgeOnAnyScreen)
{
    ShowWindow();
    Settings->SetActiveTab(mtAppMenu);
    Settings->setFloating(true);
    ASSERT_TRUE(WaitUntil([&] { return Settings->isFloating() && Settings->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(TakeTheScreensScale());
    Settings->Section("scExPanel_MainActions")->SetRollUpState(false);
    auto* page = Settings->findChild<QScrollArea*>("ScrollBox_AppMenu");
    auto* grid = Settings->findChild<QWidget*>("GridPanel_AppMenu");
    ASSERT_TRUE(page && grid);
    auto* layout = qobject_cast<QGridLayout*>(grid->layout());
    ASSERT_TRUE(layout);
    // Short enough that the page always scrolls: its viewport's width does not change with
    // the grid's height.
    Settings->resize(320, 300);
    ASSERT_TRUE(WaitUntil([&] { return page->verticalScrollBar()->isVisible(); }));
    // The columns the painter sees: the buttons' distinct left edges.
    auto columns = [&] {
        std::vector<int> lefts;
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget* w = layout->itemAt(i)->widget(); w && !w->isHidden()) lefts.push_back(w->x());
        std::sort(lefts.begin(), lefts.end());
        return int(std::unique(lefts.begin(), lefts.end()) - lefts.begin());
    };
    int widest = 0, shown = 0;
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* b = layout->itemAt(i)->widget(); b && !b->isHidden()) {
            widest = std::max(widest, b->sizeHint().width());
            ++shown;
        }
    const int fit = std::max(2, columns());
    ASSERT_GT(shown, fit);
    const int spacing = std::max(0, layout->horizontalSpacing());
    const int exact = fit * (widest + spacing) - spacing + 12;
    struct TCase {
        int Viewport;
        int Columns;
    };
    for (const TCase c : {TCase{exact, fit}, TCase{exact - 1, fit - 1}, TCase{exact, fit}}) {
        SCOPED_TRACE(c.Viewport);
        // The window's width for that viewport (its frame and scroll bar do not scale with it).
        for (int tries = 0; tries < 5 && page->viewport()->width() != c.Viewport; ++tries) {
            Settings->resize(Settings->width() + c.Viewport - page->viewport()->width(), Settings->height());
            WaitUntil([&] { return page->viewport()->width() == c.Viewport; }, 2000);
        }
        ASSERT_EQ(page->viewport()->width(), c.Viewport) << "the window does not get that narrow";
        EXPECT_TRUE(WaitUntil([&] { return columns() == c.Columns; })) << columns() << " columns";
    }
    page->ensureWidgetVisible(grid);
    test::GrabToPng(*Settings, "settings-actions-grid-x" + std::to_string(int(Settings->devicePixelRatioF())));
    Settings->setFloating(false);
    ASSERT_TRUE(WaitUntil([&] { return !Settings->isFloating(); }));
    Settings->hide();
}

TEST_F(SettingsWindow, TheSeparateWindowsItemsAreRowsThatMoveTheirPanels)
{
    Settings->hide();
    int checked = 0;
    for (const TSettingsPageSection& s : SettingsWindowPages()) {
        if (s.Page != "Menu") continue;
        for (const TSettingsPageControl& c : s.Controls) {
            const std::string_view control = SettingInfo(c.Id).Control;
            const QString name = QString::fromUtf8(control.data(), qsizetype(control.size()));
            SCOPED_TRACE(name.toStdString());
            // The effects and oil-paint windows have no slot (their items: the oil-paint test).
            if (c.Id == TSettingId::sSFX1 || c.Id == TSettingId::sOilPaint1) continue;
            const QList<QAction*> items = Settings->SeparateWindowsMenu()->findChildren<QAction*>(name);
            ASSERT_EQ(items.size(), 1);
            QAction* item = items.front();
            EXPECT_TRUE(item->isCheckable());
            EXPECT_EQ(item->text(), QString::fromStdString(c.Caption));
            if (name == "SFX1" || name == "OilPaint1") continue;  // windows without a tab: their own test
            ASSERT_TRUE(item->isChecked());
            ASSERT_TRUE(Model().Checked(c.Id));
            const int tab = int(Settings->SeparateWindowsMenu()->actions().indexOf(item));  // slot order
            ASSERT_TRUE(tab >= 0 && tab < PanelTabCount);
            QWidget* panel = PanelOf(*Form, TMainTabs(tab));
            TFormDockable* window = ToolWindowOf(panel);
            ASSERT_TRUE(window);
            const bool wasShown = window->isVisible(), wasFloating = window->isFloating();

            int writes = 0;
            const auto token = Model().Subscribe([&](TSettingId id, double) { writes += id == c.Id; }, true);
            item->trigger();
            EXPECT_EQ(writes, 1);
            EXPECT_FALSE(Model().Checked(c.Id));
            EXPECT_TRUE(Settings->Page(TMainTabs(tab))->isAncestorOf(panel));
            Model().SetChecked(c.Id, true);
            EXPECT_EQ(writes, 2);
            EXPECT_TRUE(item->isChecked());
            EXPECT_TRUE(window->isAncestorOf(panel));
            EXPECT_FALSE(Settings->TabVisible(TMainTabs(tab)));
            Model().SetChecked(c.Id, false);
            EXPECT_FALSE(item->isChecked());
            EXPECT_TRUE(Settings->TabVisible(TMainTabs(tab)));
            EXPECT_EQ(writes, 3) << "the join wrote nothing more";
            Model().SetChecked(c.Id, true);
            Model().Unsubscribe(token);
            if (!wasFloating) window->DockToPageControl(Form);
            window->setVisible(wasShown);
            ++checked;
        }
    }
    EXPECT_EQ(checked, PanelTabCount);
    Settings->hide();
}

// The oil-paint window's item of "Separate Windows" (the effects one stays hidden): shown at the
// developer level with beta level 3; ticked it floats the window, unticked hides it; closing the
// window or View > Oil Paint moves the tick and the row with it.
TEST_F(SettingsWindow, TheOilPaintItemFloatsAndHidesItsWindowAtTheDevelopersLevel)
{
    QAction* oil = Settings->SeparateWindowsMenu()->findChild<QAction*>("OilPaint1");
    QAction* effects = Settings->SeparateWindowsMenu()->findChild<QAction*>("SFX1");
    ASSERT_TRUE(oil && effects);
    EXPECT_EQ(oil->text(), QStringLiteral("Oil Paint"));
    EXPECT_FALSE(effects->isVisible());
    const int level = Settings->UserLevel();
    const bool devMode = Settings->DevModeEnabled();
    Settings->SetUserLevel(1);
    EXPECT_FALSE(oil->isVisible()) << "not below the developer level";
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    Model().SetItemIndex(TSettingId::sComboBox_Beta_Level, 2);
    EXPECT_FALSE(oil->isVisible()) << "not below beta level 3";
    Model().SetItemIndex(TSettingId::sComboBox_Beta_Level, 3);
    EXPECT_TRUE(oil->isVisible());
    EXPECT_TRUE(oil->isEnabled());
    if (TFormDockable* shown = Form->Tools().OilPaintWindow(); shown && !shown->isHidden()) shown->hide();
    EXPECT_FALSE(oil->isChecked());
    EXPECT_FALSE(Model().Checked(TSettingId::sOilPaint1));

    // The window is made by its first use, the item's.
    oil->trigger();
    TFormDockable* window = Form->Tools().OilPaintWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitUntil([&] { return window->isVisible(); }));
    EXPECT_TRUE(window->isAncestorOf(Form->Tools().OilPaintPanel()));
    EXPECT_TRUE(oil->isChecked());
    EXPECT_TRUE(Model().Checked(TSettingId::sOilPaint1));

    window->hide();
    EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    EXPECT_TRUE(WaitUntil([&] { return !oil->isChecked() && !Model().Checked(TSettingId::sOilPaint1); })) << "item and row follow";

    Form->Commands().Action("Action_Show_OilPaint")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return window->isVisible(); }));
    ASSERT_TRUE(WaitUntil([&] { return oil->isChecked() && Model().Checked(TSettingId::sOilPaint1); })) << "View > Oil Paint ticks the item";
    oil->trigger();
    EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    EXPECT_FALSE(Model().Checked(TSettingId::sOilPaint1));
    // The row written from elsewhere (a restored file) shows it too.
    Model().SetChecked(TSettingId::sOilPaint1, true);
    EXPECT_TRUE(WaitUntil([&] { return window->isVisible(); }));
    Model().SetChecked(TSettingId::sOilPaint1, false);
    EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    // The effects' item is hidden, but its row still shows and closes its window.
    Model().SetChecked(TSettingId::sSFX1, true);
    EXPECT_TRUE(WaitUntil([&] { return Form->Tools().SFXWindow() && Form->Tools().SFXWindow()->isVisible(); }));
    EXPECT_TRUE(effects->isChecked());
    Model().SetChecked(TSettingId::sSFX1, false);
    EXPECT_TRUE(WaitUntil([&] { return !Form->Tools().SFXWindow()->isVisible(); }));

    Model().SetItemIndex(TSettingId::sComboBox_Beta_Level, 0);
    Settings->SetUserLevel(level);
    Settings->SetDevModeEnabled(devMode);
}

// The Windows section's pad buttons: "Brush tilt control pad" opens the pad, on which a drag
// of 10 pixels to the right rolls the brush by -10 degrees and a click without movement keeps the
// drag's offset; "HUD Console" opens the console, whose switch is the quick-stroke mode. Closing a
// pad releases its button.
TEST_F(SettingsWindow, ThePadButtonsOpenTheTiltPadAndTheConsole)
{
    ShowWindow();
    auto* tiltButton = Settings->findChild<QToolButton*>("Button_Toggle_HUDBrushTilt");
    auto* consoleButton = Settings->findChild<QToolButton*>("Button_Toggle_HUDConsole");
    ASSERT_TRUE(tiltButton && consoleButton);
    EXPECT_TRUE(tiltButton->isEnabled());
    EXPECT_TRUE(consoleButton->isEnabled());
    const auto findPad = [](const char* name) { return Form->findChild<QWidget*>(QString::fromLatin1(name)); };

    tiltButton->click();
    auto* pad = dynamic_cast<TFormHUDBrushTilt*>(findPad("FormHUDBrushTilt"));
    ASSERT_TRUE(pad);
    ASSERT_TRUE(WaitUntil([&] { return pad->isVisible(); }));
    EXPECT_TRUE(tiltButton->isChecked());
    QWidget* area = pad->Pad();
    const auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(p), area->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(area, &e);
    };
    const TBrushPose before = Form->Session()->BrushPose();
    const QPoint at(40, 40);
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    for (int dx = 2; dx <= 10; dx += 2) send(QEvent::MouseMove, at + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at + QPoint(10, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_FLOAT_EQ(Form->Session()->BrushPose().Roll, std::clamp(before.Roll - 10.0f, -90.0f, 90.0f));
    EXPECT_FLOAT_EQ(Form->Session()->BrushPose().Pitch, before.Pitch) << "no vertical movement, no pitch";
    const QPoint kept = pad->KeptOffset();
    EXPECT_EQ(kept, QPoint(-10, 0));
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(pad->KeptOffset(), kept) << "a click keeps the offset";
    pad->close();
    EXPECT_TRUE(WaitUntil([&] { return !tiltButton->isChecked(); })) << "closing the pad releases its button";
    // Put the brush back for the other tests.
    Form->Canvas()->makeCurrent();
    RotateBrushDelta(*Form->Session(), before.Pitch - Form->Session()->BrushPose().Pitch,
                     before.Roll - Form->Session()->BrushPose().Roll, 0.0f);

    consoleButton->click();
    auto* console = dynamic_cast<TFormHUDConsole*>(findPad("FormHUDConsole"));
    ASSERT_TRUE(console);
    ASSERT_TRUE(WaitUntil([&] { return console->isVisible(); }));
    const bool quick = Model().Checked(TSettingId::sCheckBox_QuickStrokeMode);
    console->QuickStrokeSwitch()->click();
    EXPECT_EQ(Model().Checked(TSettingId::sCheckBox_QuickStrokeMode), !quick);
    Model().SetChecked(TSettingId::sCheckBox_QuickStrokeMode, quick);
    EXPECT_EQ(console->QuickStrokeSwitch()->isChecked(), quick) << "the switch follows the mode";
    consoleButton->click();
    EXPECT_TRUE(WaitUntil([&] { return !console->isVisible(); }));
    EXPECT_TRUE(WaitUntil([&] { return !consoleButton->isChecked(); }));
    Settings->hide();
}

// Whatever shows the window of a joined panel (a picture arriving shows the layers) shows its
// page instead; the empty window does not stay.
TEST_F(SettingsWindow, ShowingAJoinedPanelsWindowShowsItsPage)
{
    Settings->hide();
    TFormDockable* window = Form->Tools().LayersWindow();
    ASSERT_TRUE(window);
    const bool wasShown = window->isVisible(), wasFloating = window->isFloating();
    Settings->SetSeparateTabs(mtLayers, false);
    ASSERT_FALSE(window->isVisible());
    Form->Tools().ShowLayersWindow();
    EXPECT_TRUE(WaitUntil([&] { return Settings->isVisible() && !window->isVisible(); }));
    EXPECT_EQ(Settings->ActiveTab(), mtLayers);
    EXPECT_TRUE(Form->Tools().LayersPanel()->isVisible());
    Settings->SetSeparateTabs(mtLayers, true);
    EXPECT_TRUE(window->isAncestorOf(Form->Tools().LayersPanel()));
    if (!wasFloating) window->DockToPageControl(Form);
    window->setVisible(wasShown);
    Settings->hide();
}

// Without developer mode the level list stops at "Precise" (a stored developer level shows as
// Precise); each level shows its sections and rows, and offers its beta levels.
TEST_F(SettingsWindow, TheLevelDecidesSectionsRowsAndBetaLevels)
{
    ShowWindow();
    auto* level = Settings->findChild<QComboBox*>("ComboBox_User_Mode");
    auto* beta = Settings->findChild<QComboBox*>("ComboBox_Beta_Level");
    ASSERT_TRUE(level && beta);
    QWidget* uiAdv = Settings->Section("scExPanel_UI_Adv");
    QWidget* shadow = Settings->findChild<QWidget*>("CheckBox_Shadow");
    QWidget* systemMode = Settings->findChild<QWidget*>("ComboBoxEx_System_Mode");
    ASSERT_TRUE(uiAdv && shadow && systemMode);
    const auto shown = [&](QWidget* w) { return w->isVisibleTo(Settings); };

    Settings->SetDevModeEnabled(false);
    Settings->SetUserLevel(3);  // as a restored value would
    EXPECT_EQ(Model().ItemIndex(TSettingId::sComboBox_User_Mode), 2);
    EXPECT_EQ(level->count(), 3);
    EXPECT_EQ(level->currentText(), "Precise");
    EXPECT_FALSE(Settings->TabVisible(mtDebug));

    Settings->SetDevModeEnabled(true);
    EXPECT_EQ(level->count(), 4);
    EXPECT_EQ(level->itemText(3), "Developer");
    struct TCase {
        int Level;
        bool UiAdv, DevRows;
        int BetaItems;
    };
    const TCase cases[] = {{0, false, false, 2}, {1, true, false, 3}, {2, true, false, 3}, {3, true, true, 4}, {0, false, false, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Level);
        if (c.Level == 3) Model().SetItemIndex(TSettingId::sComboBox_Beta_Level, 0);
        level->setCurrentIndex(c.Level);  // as the painter picks it
        EXPECT_EQ(Form->Display().UserLevel(), c.Level);
        EXPECT_EQ(shown(uiAdv), c.UiAdv);
        EXPECT_EQ(shown(shadow), c.DevRows);
        EXPECT_EQ(shown(systemMode), c.DevRows);
        EXPECT_EQ(beta->count(), c.BetaItems);
        if (c.Level == 3) {
            beta->setCurrentIndex(3);
            EXPECT_EQ(Model().ItemIndex(TSettingId::sComboBox_Beta_Level), 3);
            test::GrabToPng(*Settings, "settings-developer-level");
        } else {
            EXPECT_LT(Model().ItemIndex(TSettingId::sComboBox_Beta_Level), c.BetaItems) << "kept within the list";
            EXPECT_EQ(beta->currentIndex(), Model().ItemIndex(TSettingId::sComboBox_Beta_Level));
        }
    }
    Model().SetItemIndex(TSettingId::sComboBox_Beta_Level, 0);
    Settings->SetDevModeEnabled(false);
}

// "~" on the brush-tilt list asks for the code: the right one turns developer mode on at the
// developer level, a wrong or cancelled one changes nothing.
TEST_F(SettingsWindow, TildeWithTheCodeTurnsOnDeveloperMode)
{
    ShowWindow();
    Settings->SetDevModeEnabled(false);
    Settings->SetUserLevel(0);
    auto* tilt = Settings->findChild<QComboBox*>("ComboBoxEx_BrushTiltControl");
    ASSERT_TRUE(tilt);
    struct TCase {
        QString Typed;  // "" cancels
        bool Developer;
    };
    for (const TCase& c : {TCase{"", false}, TCase{"abc", false}, TCase{"INK", false}, TCase{"ink", true}}) {
        SCOPED_TRACE(c.Typed.toStdString());
        QStringList asked;
        TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
            asked << q.Caption;
            return c.Typed;
        });
        tilt->setFocus();
        QTest::keyClick(tilt, '~');
        TModalAnswerer::SetHandler({});
        EXPECT_EQ(asked, QStringList{"?"});
        EXPECT_EQ(Settings->DevModeEnabled(), c.Developer);
        EXPECT_EQ(Form->Display().UserLevel(), c.Developer ? 3 : 0);
        EXPECT_EQ(Settings->TabVisible(mtDebug), c.Developer);
        EXPECT_EQ(tilt->currentIndex(), 0) << "the key picks no item";
    }
    Settings->SetUserLevel(0);
    Settings->SetDevModeEnabled(false);
}

// The map buttons of the Debug page: "Export" and "Import" of the settled-paint map write and read
// its picture; those of the dry-stroke map show the file dialog and stop there unless Shift is
// held. Before reading, unsaved work may be saved. A written map is announced as a "Texture
// map"; a read one is back on the paper, also after a repair ("Fix 1/255 DryMask") has exchanged
// the two copies of the settled paint alone.
TEST_F(SettingsWindow, TheMapFileButtonsWriteAndReadTheActiveLayersMaps)
{
    ShowWindow();
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    Settings->SetActiveTab(mtDebug);
    Settings->Section("scExPanel_Debug")->SetRollUpState(false);
    TPaintingSession& s = *Form->Session();
    ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
    const auto map = [&](const std::string& name) {
        for (TMapDump& d : s.ReadMaps())
            if (d.Name == name) return d;
        return TMapDump{};
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dryFile = folder.filePath("dry.png"), settledFile = folder.filePath("settled.png");
    Settings->findChild<QPushButton*>("Button_FixDryMaskValues")->click();
    ASSERT_TRUE(s.Sim().DryPaintSet().IsFlipped(s.Sim().DryPaintSet().IndexOf("DryPaintMap")));
    // Checkered corners in the dry mask and the settled paint.
    Form->Canvas()->makeCurrent();
    std::vector<float> checker(8 * 8 * 4);
    for (std::size_t i = 0; i < checker.size(); ++i) checker[i] = ((i / 4) + (i / 32)) % 2 ? 0.75f : 0.25f;
    TGLMatLibPingPong& dry = s.Sim().DryPaintSet();
    for (const char* name : {"DryMaskMap", "DryPaintMap"})
        for (TGLTexture* t : {&dry.Read(name), &dry.Write(name)})
            WriteTextureRect(*t, {0, 0, 8, 8}, GL_FLOAT, std::as_bytes(std::span(checker)));
    const TMapDump dryMask = map("DryMaskMap"), settled = map("DryPaintMap");
    ASSERT_FALSE(dryMask.Texels.empty());

    struct TCase {
        const char* Button;
        Qt::KeyboardModifiers Keys;
        const char* Clear;  // a button that empties the map first ("": none)
        const char* Logged;
        QString File;       // the file the dialog is answered with
        bool Written;       // the file exists afterwards
        const char* Map;    // the map that is back afterwards ("": none checked)
    };
    const TCase cases[] = {
        {"Button_Export_DryStokeMap", Qt::NoModifier, "", "Developer: SaveDryMaskMapToFile 0 1", dryFile, false, ""},
        {"Button_Export_DryStokeMap", Qt::ShiftModifier, "", "Developer: SaveDryMaskMapToFile 0 0", dryFile, true, ""},
        {"Button_Export_SettledPaintMap", Qt::NoModifier, "", "Developer: SaveDryMaskMapToFile 1 0", settledFile, true, ""},
        {"Button_Import_DryStokeMap", Qt::NoModifier, "Button_ClearDryMask", "Developer: LoadDryMaskMapFromFile 0 1", dryFile, true, ""},
        {"Button_Import_DryStokeMap", Qt::ShiftModifier, "Button_ClearDryMask", "Developer: LoadDryMaskMapFromFile 0 0", dryFile, true,
         "DryMaskMap"},
        {"Button_Import_SettledPaintMap", Qt::NoModifier, "Button_ClearDryPaintMap", "Developer: LoadDryMaskMapFromFile 1 0",
         settledFile, true, "DryPaintMap"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Button) + (c.Keys ? " with Shift" : ""));
        if (*c.Clear) Settings->findChild<QPushButton*>(c.Clear)->click();
        const TMapDump cleared = map(*c.Map ? c.Map : "DryMaskMap");
        auto* button = Settings->findChild<QPushButton*>(c.Button);
        ASSERT_TRUE(button);
        ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
        const std::size_t before = Form->Commands().LogLines().size();
        QStringList asked;
        bool askedToSave = false;
        TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
            if (q.Buttons.contains("Discard")) {
                askedToSave = true;
                return QString("Discard");
            }
            asked << q.Caption;
            return q.Buttons.contains("Close") ? QString("Close") : q.Buttons.isEmpty() || q.Caption.contains("Map") ? c.File : QString("OK");
        });
        QTest::mouseClick(button, Qt::LeftButton, c.Keys);
        TModalAnswerer::SetHandler({});
        const auto& log = Form->Commands().LogLines();
        ASSERT_EQ(log.size(), before + 1);
        EXPECT_EQ(log.back(), c.Logged);
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked.front(), button->toolTip()) << "the file dialog";
        const bool wrote = QString(c.Logged).startsWith("Developer: Save") && c.Written;
        EXPECT_EQ(asked.size(), wrote ? 2 : 1) << asked.join(" / ").toStdString();
        EXPECT_EQ(QFileInfo::exists(c.File), c.Written);
        // The painting has changed since it was last saved: a read asks first, a trial too.
        EXPECT_EQ(askedToSave, QString(c.Logged).startsWith("Developer: Load"));
        if (*c.Map) {
            // (Within a step of the picture's 8 bits.)
            const TMapDump back = map(c.Map), &kept = std::string(c.Map) == "DryMaskMap" ? dryMask : settled;
            ASSERT_EQ(back.Texels.size(), kept.Texels.size());
            float worst = 0;
            for (std::size_t i = 0; i < back.Texels.size(); ++i) worst = std::max(worst, std::abs(back.Texels[i] - kept.Texels[i]));
            EXPECT_LE(worst, 1.0f / 255) << "the map is back";
            EXPECT_NE(back, cleared);
        } else if (*c.Clear) {
            EXPECT_EQ(map("DryMaskMap"), cleared) << "a trial reads nothing";
        }
    }
    QImage picture(dryFile);
    EXPECT_EQ(picture.width(), dryMask.Width);
    EXPECT_EQ(picture.height(), dryMask.Height);
    Settings->SetUserLevel(0);
    Settings->SetDevModeEnabled(false);
}

// Each maintenance button of the Debug page runs its operation with the values of its
// settings, as the main window's log records it.
TEST_F(SettingsWindow, DeveloperButtonsRunTheirOperations)
{
    ShowWindow();
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    Settings->SetActiveTab(mtDebug);
    Model().SetValue(TSettingId::sSpinEdit_FixAggrePassCount, 4);
    Model().SetValue(TSettingId::sFrBarSpinEdit_FlowMask_PadCount, 7);
    Model().SetValue(TSettingId::sFrBarSpinEdit_GenApartPass, 6);
    Model().SetValue(TSettingId::sFrBarSpinEdit_FlowMask_passcount, 2);
    Model().SetValue(TSettingId::sFrBarSpinEdit_ConvertRGBA_Opaque, 0.25);
    Model().SetItemIndex(TSettingId::sComboBox_GenApart_Blur_Mode, 0);
    TAlphaModeMan& alpha = Form->Session()->Support().AlphaModeMan();
    ASSERT_EQ(alpha.Mode(), TArtworkAlphaMode::laPreMultipliedRGBA);
    ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
    struct TCase {
        const char* Button;
        const char* Logged;
        int UndoSteps = -1;       // saved by the click (-1: not counted here)
        const char* Message = ""; // the message it shows, if any
        TArtworkAlphaMode Mode = TArtworkAlphaMode::laPreMultipliedRGBA;  // the artwork's afterwards
    };
    const TArtworkAlphaMode rgb = TArtworkAlphaMode::laAlphaFromRGB;
    const TCase cases[] = {
        {"Button_Fix1over255Mask", "Developer: FixMaskMapShiftedValues"},
        {"Button_FixDryMaskValues", "Developer: RectifyDryMaskAfterLoad"},
        {"Button_ClearDryMaskzw", "Developer: ClearDryMaskZWChannels"},
        {"Button_ClearDryMask", "Developer: ClearDryMask"},
        {"Button_ClearDryPaintMap", "Developer: ClearDryPaintMap"},
        {"Button_ClearSupPaint", "Developer: ClearSupPaintMap"},
        {"ButtonFixDryMaskMap", "Developer: AssignDryMaskFromMaskMapTch"},
        {"Button_CopyPing2Pong", "Developer: FixLastDab"},
        {"Button_CleanFBHiddenColor", "Developer: CleanColorMaskedByFB", 1},
        {"Button_FixAggre", "Developer: SmoothenAggreMap 4", 1},
        {"Button_ToDamp", "Developer: RunDampPaintExchange"},
        {"Button_GenApartAllPasses", "Developer: GenerateAllPasses"},
        {"Button_FlowMaskClear", "Developer: ClearFlowMask"},
        {"Button_FlowMask_Generate_LIC", "Developer: GenerateLICPattern"},
        {"Button_FlowMask_Pad", "Developer: PadFlowMask 7"},
        {"Button11", "Developer: ClearPickup"},
        {"Button_UpdateDryMaskMipmap", "Developer: UpdateDryMaskMapMipmap"},
        {"Button_RemoveLaidPureWater", "Developer: RemoveLaidPureWater", 1},
        {"Button_Fix_mx_Rho", "Developer: FixMaskMap_mx_rho", 1},
        {"Button8", "Developer: ConvertToUseDryAttribMap"},
        {"Button_Convert_Apart", "Developer: ConvertFormatToUseDefaultApart"},
        {"Button_NegateColor", "Developer: NegateColor"},
        {"Button_NegateColor", "Developer: NegateColor"},  // and back
        {"Button_Merge_SP_Wet", "Developer: ConvertDryAttribMapMergeSP_WetIntoSP_FB_All"},
        {"Button_GenerateApart", "Developer: RunPass 6"},
        {"Button22", "Developer: RunPass 10"},
        {"Button16", "Developer: RunPass 1"},
        {"Button21", "Developer: RunPass 9"},
        {"Button19", "Developer: RunPass 8"},
        {"Button_GenApart_RunPass4", "Developer: RunPass4 1"},
        {"Button20", "Developer: RunPass4 2"},
        {"Button_GenFlowPattern", "Developer: GenerateFlowPattern 2"},
        {"Button_FixMipmap", "Developer: FixDryPaintMapMipmap"},
        {"Button18", "Developer: Generate 0 1"},
        {"Button_GenGuassian", "Developer: GenerateGaussian 128"},
        {"Button_SDFGen", "Developer: GenerateLayerSDF 1 2"},
        {"Button6", "Developer: ExpandSDF 1 0"},
        // Paint over white has no laid water to remove; the conversion back saves its own step.
        {"ButtonConvertToRGB", "Developer: ConvertFormatToRGB", 1, "", rgb},
        {"Button_RemoveLaidPureWater", "Developer: RemoveLaidPureWater", 0, "This op is for RGBA mode only.", rgb},
        {"ButtonConvertToRGBA", "Developer: ConvertToRGBAMode 0.25", 1},
    };
    for (const char* section : {"scExPanel_Debug", "scExPanel_Debug_Paint_Sim", "scExPanel_GenApart", "scExPanel_Stamp2D"}) {
        Settings->Section(section)->SetRollUpState(false);
        QApplication::processEvents();
        test::GrabToPng(*Settings->Section(section), std::string("settings-buttons-") + section);
    }
    TUndoManager& undo = Form->Session()->Undo();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Button);
        auto* button = Settings->findChild<QPushButton*>(c.Button);
        ASSERT_TRUE(button);
        const std::size_t before = Form->Commands().LogLines().size();
        const int steps = undo.UndoCount();
        QStringList shown;
        TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
            shown << q.Text;
            return QString("OK");
        });
        button->click();
        TModalAnswerer::SetHandler({});
        const auto& log = Form->Commands().LogLines();
        ASSERT_EQ(log.size(), before + 1);
        EXPECT_EQ(log.back(), c.Logged);
        if (c.UndoSteps >= 0) {
            EXPECT_EQ(undo.UndoCount(), std::min(steps + c.UndoSteps, undo.LevelOfUndo())) << "undo steps saved";
        }
        EXPECT_EQ(shown, *c.Message ? QStringList{c.Message} : QStringList{});
        EXPECT_EQ(alpha.Mode(), c.Mode);
    }
    Model().SetValue(TSettingId::sSpinEdit_FixAggrePassCount, 3);
    Model().SetValue(TSettingId::sFrBarSpinEdit_FlowMask_PadCount, 5);
    for (TSettingId id : {TSettingId::sFrBarSpinEdit_GenApartPass, TSettingId::sFrBarSpinEdit_FlowMask_passcount,
                          TSettingId::sFrBarSpinEdit_ConvertRGBA_Opaque, TSettingId::sComboBox_GenApart_Blur_Mode})
        Model().SetValue(id, SettingInfo(id).Default);
    Settings->SetUserLevel(0);
    Settings->SetDevModeEnabled(false);
}

// The Debug page's alpha-mode list sets the artwork's alpha mode as it is and shows the mode
// whoever sets it: the colour panel's RGBA switch follows the list, and the list the switch.
TEST_F(SettingsWindow, TheAlphaModeListAndTheRGBASwitchAgree)
{
    OpenDeveloperSection("scExPanel_PremulAlpha");
    TAlphaModeMan& alpha = Form->Session()->Support().AlphaModeMan();
    auto* list = Settings->findChild<QComboBox*>("ComboBox_ArtworkAlphaMode");
    ASSERT_TRUE(list);
    auto* rgba = Form->Tools().ColorPanel()->findChild<QAbstractButton*>("Switch_RGBAMode");
    ASSERT_TRUE(rgba);
    const TArtworkAlphaMode before = alpha.Mode();
    EXPECT_EQ(list->currentIndex(), int(before)) << "the list shows the painting's mode";
    ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
    const auto pick = [&](int item) {
        for (int i = 0; i < 4 && list->currentIndex() != item; ++i) ASSERT_TRUE(Nudge(list, list->currentIndex() < item));
        ASSERT_EQ(list->currentIndex(), item);
    };
    // Each item: the painting takes its mode; the switch is on for every mode with alpha.
    for (int item : {3, 2, 0, 1}) {
        SCOPED_TRACE(item);
        ASSERT_NO_FATAL_FAILURE(pick(item));
        EXPECT_EQ(int(alpha.Mode()), item);
        EXPECT_EQ(rgba->isChecked(), item != 0);
    }
    // In the RGB mode the switch turns the painting to its RGBA mode, and the list shows it.
    ASSERT_NO_FATAL_FAILURE(pick(0));
    ASSERT_FALSE(rgba->isChecked());
    rgba->click();
    EXPECT_EQ(alpha.Mode(), TFrColors::DefaultRGBAMode);
    EXPECT_EQ(list->currentIndex(), int(TFrColors::DefaultRGBAMode));
    QApplication::processEvents();
    test::GrabToPng(*Settings->Section("scExPanel_PremulAlpha"), "settings-alpha-mode-list");
    ASSERT_NO_FATAL_FAILURE(pick(int(before)));
    EXPECT_EQ(alpha.Mode(), before);
    LeaveDeveloperLevel();
}

// The View section's base colour paints the canvas around the paper: while the painter moves about
// its picker, and for good once OK takes the colour.
TEST_F(SettingsWindow, TheBaseColourPaintsTheCanvasAroundThePaper)
{
    ShowWindow();
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    Settings->SetActiveTab(mtAppMenu);
    Settings->Section("scExPanel_View")->SetRollUpState(false);
    auto* button = dynamic_cast<TFrameColorButton*>(Settings->findChild<QWidget*>("FrColorButton_PaperBaseColor"));
    ASSERT_TRUE(button);
    const TSettingId row = TSettingId::sFormSettings_FrColorButton_PaperBaseColor;
    const double before = Model().Value(row);
    const auto background = [](TColor c) { return glm::vec4(ColorToVector3f(c), 1.0f); };
    // The painter drops the picker down and presses in its colour square.
    QTest::mouseClick(button->Button(), Qt::LeftButton);
    TFormPopUpColorPicker& picker = TFrameColorButton::Picker();
    ASSERT_TRUE(WaitUntil([&] { return picker.isVisible(); }));
    const QRectF square = picker.Ring()->SLArea();
    QTest::mouseClick(picker.Ring(), Qt::LeftButton, {}, (square.center() + QPointF(square.width() / 4, -square.height() / 4)).toPoint());
    const TColor picking = picker.Ring()->SelectedColor();
    ASSERT_NE(picking, TColor(0xFFFFFF));
    EXPECT_EQ(Form->SceneBackgroundColor(), background(picking)) << "while picking";
    EXPECT_EQ(Model().Value(row), before) << "nothing taken yet";
    ASSERT_TRUE(test::RunFrames(*Form, 2, false));
    test::GrabToPng(*Form->Canvas(), "settings-base-colour-picking");
    picker.ButtonOK()->click();
    EXPECT_EQ(Model().IntValue(row), picking);
    EXPECT_EQ(Form->SceneBackgroundColor(), background(picking));
    // A colour the model takes (as a restore would) reaches the canvas too.
    Model().SetValue(row, double(0x3060C0));
    EXPECT_EQ(Form->SceneBackgroundColor(), background(0x3060C0));
    ASSERT_TRUE(test::RunFrames(*Form, 2, false));
    test::GrabToPng(*Form->Canvas(), "settings-base-colour-taken");
    Model().SetValue(row, before);
    // The rest of the suite paints on the workspace's colour.
    Form->SetGLSceneBackgroundColor(Vector3fToColor(glm::vec3(TFormMain::WorkspaceColor)));
    Settings->SetUserLevel(0);
    Settings->SetDevModeEnabled(false);
}

// "Run" of the import section imports the picture last imported as settled paint once more, at
// the stage its spin edit names alone, as one undo step: stage 0 lays the picture into emptied
// settled paint as the whole import laid it; a stage the import does not have changes nothing.
TEST_F(SettingsWindow, TheImportRunButtonImportsTheLastPictureAtItsStage)
{
    OpenDeveloperSection("scExPanel_Import");
    TPaintingSession& s = *Form->Session();
    const auto settled = [&] {
        for (TMapDump& d : s.ReadMaps())
            if (d.Name == "DryPaintMap") return d;
        return TMapDump{};
    };
    // A picture smaller than the dry mask, imported from the File menu.
    QTemporaryDir dir;
    const QString file = dir.filePath("stage.png");
    QImage picture(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixelColor(x, y, QColor(40 + 4 * x, 200 - 5 * y, 90));
    ASSERT_TRUE(picture.save(file));
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) { return q.Caption == "Import to Artwork" ? file : q.Default; });
    const TFinally noAnswers{[] { TModalAnswerer::SetHandler({}); }};
    ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
    QAction* importAction = Form->Commands().Action("Action_Import_To_Artwork");
    ASSERT_TRUE(importAction && importAction->isEnabled());
    importAction->trigger();
    const TMapDump imported = settled();
    ASSERT_FALSE(imported.Texels.empty());
    auto* run = Settings->findChild<QPushButton*>("Button_ImportRunStage");
    ASSERT_TRUE(run);
    QApplication::processEvents();
    test::GrabToPng(*Settings->Section("scExPanel_Import"), "settings-import-run");
    auto* clear = Settings->findChild<QPushButton*>("Button_ClearDryPaintMap");
    ASSERT_TRUE(clear);
    TUndoManager& undo = s.Undo();
    const auto runAt = [&](int stage) {
        Model().SetValue(TSettingId::sFrBarSpinEdit_Import_Stage, stage);
        const int steps = undo.UndoCount();
        run->click();
        EXPECT_EQ(undo.UndoCount(), std::min(steps + 1, undo.LevelOfUndo())) << "one undo step";
    };
    clear->click();
    const TMapDump empty = settled();
    ASSERT_NE(empty, imported);
    runAt(0);
    const TMapDump laid = settled();
    ASSERT_EQ(laid.Texels.size(), imported.Texels.size());
    double most = 0;
    for (std::size_t i = 0; i < laid.Texels.size(); ++i) most = std::max(most, double(std::abs(laid.Texels[i] - imported.Texels[i])));
    EXPECT_LE(most, 1.0 / 255.0) << "stage 0 lays the picture as the whole import did";
    runAt(7);
    EXPECT_EQ(settled(), laid) << "no such stage: nothing changes";
    Model().SetValue(TSettingId::sFrBarSpinEdit_Import_Stage, SettingInfo(TSettingId::sFrBarSpinEdit_Import_Stage).Default);
    LeaveDeveloperLevel();
}

// "Clear DryMask zw" clears the active dry mask's free channels (z, w) as a save begins, so the
// document holds them cleared; unticked, they travel with the document as they were.
TEST_F(SettingsWindow, ASaveClearsTheDryMasksFreeChannelsWhileItsBoxIsTicked)
{
    ShowWindow();
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    Settings->SetActiveTab(mtDebug);
    Settings->Section("scExPanel_Debug_Paint_Sim")->SetRollUpState(false);
    TPaintingSession& s = *Form->Session();
    auto* box = Settings->findChild<QCheckBox*>("CheckBox_ClearDryMaskzw");
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->isChecked()) << "ticked by default";
    // The largest value in the free channels of the active dry mask.
    const auto freeChannels = [&] {
        float most = 0;
        for (TMapDump& d : s.ReadMaps())
            if (d.Name == "DryMaskMap")
                for (std::size_t i = 0; i + 3 < d.Texels.size(); i += 4) most = std::max({most, d.Texels[i + 2], d.Texels[i + 3]});
        return most;
    };
    TModalAnswerer::SetHandler([](const TModalQuestion& q) { return q.Buttons.contains("No") ? QString("No") : q.Default; });
    const TFinally noAnswers{[] { TModalAnswerer::SetHandler({}); }};
    QTemporaryDir saves;
    for (bool ticked : {false, true}) {
        SCOPED_TRACE(ticked ? "ticked" : "unticked");
        if (box->isChecked() != ticked) {
            ASSERT_TRUE(Nudge(box, ticked));
        }
        ASSERT_EQ(Model().Checked(TSettingId::sCheckBox_ClearDryMaskzw), ticked);
        // A corner of the active dry mask with marks in its free channels, both copies.
        ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
        Form->Canvas()->makeCurrent();
        std::vector<float> marks(8 * 8 * 4);
        for (std::size_t i = 0; i < marks.size(); ++i) marks[i] = i % 4 == 0 ? 0.5f : i % 4 == 1 ? 0.0f : 0.75f;
        TGLMatLibPingPong& dry = s.Sim().DryPaintSet();
        for (TGLTexture* t : {&dry.Read("DryMaskMap"), &dry.Write("DryMaskMap")})
            WriteTextureRect(*t, {0, 0, 8, 8}, GL_FLOAT, std::as_bytes(std::span(marks)));
        ASSERT_GT(freeChannels(), 0.5f);
        const QString file = saves.filePath(ticked ? "cleared.qaw" : "kept.qaw");
        ASSERT_NO_FATAL_FAILURE(SaveAs(file));
        EXPECT_EQ(freeChannels() > 0.5f, !ticked) << "the painting's own map";
        // The document opened again: the wet state it keeps brings the dry mask back as saved.
        ASSERT_TRUE(Form->Commands().LoadArtworkWithChecking(file.toStdString(), false, true)) << Form->Commands().IO()->LastErrorMsg;
        EXPECT_EQ(freeChannels() > 0.5f, !ticked) << "the document's";
    }
}

// "Soften Aggre" saves an undo step first: Undo brings the maps back bit for bit.
TEST_F(SettingsWindow, SoftenAggreIsUndoneBitForBit)
{
    ShowWindow();
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    Settings->SetActiveTab(mtDebug);
    TPaintingSession& s = *Form->Session();
    ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
    const auto aggre = [&] {
        for (TMapDump& d : s.ReadMaps())
            if (d.Name.find("AggreMap") != std::string::npos) return d;
        return TMapDump{};
    };
    // A checkered corner in the aggregation map, which softening blurs.
    Form->Canvas()->makeCurrent();
    std::vector<float> checker(8 * 8 * 4);
    for (std::size_t i = 0; i < checker.size(); ++i) checker[i] = float(((i / 4) + (i / 32)) % 2);
    for (TGLTexture* t : {&s.Sim().LBMSet().Read("AggreMap"), &s.Sim().LBMSet().Write("AggreMap")})
        WriteTextureRect(*t, {0, 0, 8, 8}, GL_FLOAT, std::as_bytes(std::span(checker)));
    const TMapDump before = aggre();
    ASSERT_FALSE(before.Texels.empty());
    const int steps = s.Undo().UndoCount();
    auto* button = Settings->findChild<QPushButton*>("Button_FixAggre");
    ASSERT_TRUE(button);
    button->click();
    EXPECT_EQ(s.Undo().UndoCount(), steps + 1);
    EXPECT_NE(aggre(), before) << "the map is softened";
    Form->Commands().Action("Action_Undo")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return s.Undo().UndoCount() == steps; }));
    EXPECT_EQ(aggre(), before);
    Settings->SetUserLevel(0);
    Settings->SetDevModeEnabled(false);
}

// The settling rows of the Debug page reach the settle: typed into their controls, a wet
// threshold and range of 0 make new paint glaze over the settled paint beneath wherever the paper
// is wet at all, and a threshold and range above any wet state make it stack instead, so the same
// wet stroke over a settled one settles to more pigment.
TEST_F(SettingsWindow, TheSettlingRowsDecideWhetherNewPaintGlazesOverSettledPaint)
{
    Settings->hide();  // the strokes have the whole canvas
    TPaintingSession& s = *Form->Session();
    ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
    // A wet brush, whatever wetness earlier tests left it with (a dry one leaves little wet paint
    // to settle): easy level 10.
    const int kept = Model().IntValue(TSettingId::sEasyWetnessLevel);
    ASSERT_TRUE(Form->Session()->Head().BrushLoading->EasyWetnessLevels());
    Model().SetValue(TSettingId::sEasyWetnessLevel, 10);
    const TFinally keptBack{[&] { Model().SetValue(TSettingId::sEasyWetnessLevel, kept); }};
    const auto settledAmount = [&] {
        double sum = 0;
        for (const TMapDump& d : s.ReadMaps())
            if (d.Name == "DryPaintMap")
                for (std::size_t i = 3; i < d.Texels.size(); i += 4) sum += d.Texels[i];
        return sum;
    };
    // "Settle paint" (V) moves the wet paint into the settled paint.
    const auto settle = [&] {
        ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
        const double before = settledAmount();
        Form->Commands().Action("Action_SettlePaint")->trigger();
        ASSERT_NE(settledAmount(), before);
    };
    const auto type = [&](const char* name, double v) {
        auto* edit = Settings->findChild<TFrBarSpinEdit*>(name);
        ASSERT_TRUE(edit) << name;
        QDoubleSpinBox* box = edit->SpinEdit();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::number(v));
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_DOUBLE_EQ(Model().Value(*FindSetting("FormSettings", name)), v);
    };
    // A settled stroke, and a wet one along it.
    const glm::vec2 paper = s.Sim().PaperSize();
    const glm::vec2 from{-0.3f * paper.x, 0.0f}, to{0.3f * paper.x, 0.0f};
    ASSERT_NO_FATAL_FAILURE(test::BunchedMouseStrokeOnCanvas(*Form, from, to, 24, 1));
    ASSERT_NO_FATAL_FAILURE(settle());
    // The wet stroke at a painter's pace on frames stepped here, and no frame after it: on a quick
    // machine the paper would dry, and its paint settle by itself, while the values are typed in.
    ASSERT_NO_FATAL_FAILURE(test::BunchedMouseStrokeOnCanvas(*Form, from, to, 24, 1));
    Form->PushPauseGPU();
    const TFinally resume{[&] { Form->PopPauseGPU(); }};
    ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
    const double under = settledAmount();

    ShowWindow();
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    Settings->SetActiveTab(mtDebug);
    Settings->Section("scExPanel_PaintSettling")->SetRollUpState(false);
    // The settle of the wet stroke with the wet threshold and range typed in, then undone.
    const auto settledWith = [&](double threshold, double range, double& amount) {
        ASSERT_NO_FATAL_FAILURE(type("FrBarSpinEdit_SP_WetThres", threshold));
        ASSERT_NO_FATAL_FAILURE(type("FrBarSpinEdit_SP_WetRange", range));
        ASSERT_NO_FATAL_FAILURE(settle());
        amount = settledAmount();
        const int steps = s.Undo().UndoCount();
        Form->Commands().Action("Action_Undo")->trigger();
        ASSERT_TRUE(WaitUntil([&] { return s.Undo().UndoCount() == steps - 1 && Form->CanUndoRedoNow(); }));
    };
    // A glaze that halves both paints, over all settled paint ("Preserve FB" cleared).
    Model().SetValue(TSettingId::sFrBarSpinEdit_FB_reduce_multiplier_bottom, 0.5);
    Model().SetValue(TSettingId::sFrBarSpinEdit_FB_reduce_multiplier_top, 0.5);
    ASSERT_TRUE(Nudge(Settings->findChild<QWidget*>("CheckBox_SP_AlphaFix"), false));
    ASSERT_FALSE(Model().Checked(TSettingId::sCheckBox_SP_AlphaFix));
    double glazed = 0, stacked = 0;
    ASSERT_NO_FATAL_FAILURE(settledWith(0, 0, glazed));
    ASSERT_NO_FATAL_FAILURE(settledWith(1, 1, stacked));
    for (TSettingId id : {TSettingId::sFrBarSpinEdit_SP_WetThres, TSettingId::sFrBarSpinEdit_SP_WetRange,
                          TSettingId::sFrBarSpinEdit_FB_reduce_multiplier_bottom,
                          TSettingId::sFrBarSpinEdit_FB_reduce_multiplier_top, TSettingId::sCheckBox_SP_AlphaFix})
        Model().SetValue(id, SettingInfo(id).Default);
    Settings->SetUserLevel(0);
    Settings->SetDevModeEnabled(false);

    std::cerr << "settled before " << under << ", glazed " << glazed << ", stacked " << stacked << "\n";
    ASSERT_GT(stacked, under) << "the wet stroke settled";
    EXPECT_GT(stacked - glazed, 0.25 * (stacked - under)) << "stacking keeps more of the new paint and the old";
}

// While the paper dries ("Dry", D) the wet paint flashes lighter by the Debug page's "Drying
// Flash" amount; once the paper is dry the amount changes nothing.
TEST_F(SettingsWindow, TheDryingFlashLightensTheWetPaintWhileThePaperDries)
{
    Settings->hide();  // the canvas shows whole
    TPaintingSession& s = *Form->Session();
    ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
    const int kept = Model().IntValue(TSettingId::sEasyWetnessLevel);
    const double flash = Model().Value(TSettingId::sFrameSlider_Flash);
    const TFinally keptBack{[&] {
        Model().SetValue(TSettingId::sEasyWetnessLevel, kept);
        Model().SetValue(TSettingId::sFrameSlider_Flash, flash);
    }};
    Model().SetValue(TSettingId::sEasyWetnessLevel, 10);  // a wet brush
    const glm::vec2 paper = s.Sim().PaperSize();
    ASSERT_NO_FATAL_FAILURE(test::BunchedMouseStrokeOnCanvas(*Form, {-0.3f * paper.x, 0.0f}, {0.3f * paper.x, 0.0f}, 24, 1));
    ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
    const auto lightness = [&](const std::string& name) {
        const QImage image = test::GrabImage(*Form->Canvas(), name);
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
        return sum;
    };
    // How much lighter the canvas is with the whole flash than with none.
    const auto flashLightens = [&](const std::string& when) {
        Model().SetValue(TSettingId::sFrameSlider_Flash, 0);
        const double none = lightness("drying-flash-none-" + when);
        Model().SetValue(TSettingId::sFrameSlider_Flash, 1);
        return lightness("drying-flash-whole-" + when) - none;
    };
    Form->Commands().Action("Action_DryPaper")->trigger();
    ASSERT_TRUE(test::RunFrames(*Form, 1, false));
    ASSERT_TRUE(s.Dryer().DryingInProgress());
    const double drying = flashLightens("drying");
    for (int i = 0; i < 1000 && s.Dryer().DryingInProgress(); ++i) ASSERT_TRUE(test::RunFrames(*Form, 1, false));
    ASSERT_FALSE(s.Dryer().DryingInProgress());
    const double dry = flashLightens("dry");
    std::cerr << "the flash lightens the canvas by " << drying << " while drying, " << dry << " when dry\n";
    EXPECT_GT(drying, 0.0);
    EXPECT_LT(std::abs(dry), 0.05 * drying);
}

// The dot cursor: a dark dot with a light rim of the "Cursor Size" setting's size, centred on the
// pointer over the canvas at every brush-details level but "None", gone at size 0 and when the
// pointer leaves the canvas. Compared with the canvas at "None" (the brush hidden in both).
TEST_F(SettingsWindow, TheDotCursorFollowsThePointerOverTheCanvas)
{
    Settings->hide();
    auto* details = Settings->findChild<QComboBox*>("ComboBox_BrushDetails");
    ASSERT_TRUE(details);
    const int level = details->currentIndex();
    const double size = Model().Value(TSettingId::sFrameSlider_Cursor_Size);
    TGLSceneViewer* canvas = Form->Canvas();
    const glm::vec2 paper = Form->Session()->Sim().PaperSize();
    const QPointF at = Form->GetCursorPosFromScenePos({0.4f * paper.x, -0.35f * paper.y});
    const auto pointAt = [&] {
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
    };
    const auto grab = [&] { return canvas->grabFramebuffer().convertToFormat(QImage::Format_RGB32); };
    const double dpr = canvas->devicePixelRatioF();
    const double ppi = Form->screen() ? Form->screen()->logicalDotsPerInch() : 96.0;
    // Pixels of the box of side `side` view pixels around the pointer that differ from the
    // reference, and whether its centre is dark.
    struct TSeen {
        double Changed = 0;  // share of the box
        bool DarkCentre = false;
    };
    const auto look = [&](const QImage& shown, const QImage& reference, double side) {
        const int cx = int(std::lround(at.x() * dpr)), cy = int(std::lround(at.y() * dpr));
        const int half = std::max(1, int(side * dpr / 2 - 1));
        int changed = 0, all = 0;
        for (int y = cy - half; y <= cy + half; ++y)
            for (int x = cx - half; x <= cx + half; ++x) {
                ++all;
                const QRgb p = shown.pixel(x, y), q = reference.pixel(x, y);
                changed += std::abs(qGray(p) - qGray(q)) > 40;
            }
        return TSeen{double(changed) / all, qGray(shown.pixel(cx, cy)) < 70};
    };

    details->setCurrentIndex(0);
    pointAt();
    ASSERT_EQ(Form->HUD().DotCursorPixels(), 0) << "\"None\" has no dot";
    const QImage none = grab();
    struct TCase {
        const char* Name;
        int Level;
        double Size;
        bool Leave;  // the pointer left the canvas
        float Pixels;
    };
    const TCase cases[] = {
        {"dot, size 1", 1, 1, false, DotCursorPixels(1, ppi)},
        {"dot, size 5", 1, 5, false, DotCursorPixels(5, ppi)},
        {"dot, size 0", 1, 0, false, 0},
        {"pointer gone", 1, 5, true, DotCursorPixels(5, ppi)},
        {"none, size 5", 0, 5, false, 0},
        {"full, size 3", 5, 3, false, DotCursorPixels(3, ppi)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        details->setCurrentIndex(c.Level);
        Model().SetValue(TSettingId::sFrameSlider_Cursor_Size, c.Size);
        EXPECT_FLOAT_EQ(Form->HUD().DotCursorPixels(), c.Pixels);
        pointAt();
        if (c.Leave) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(canvas, &leave);
        }
        if (c.Level > 1) continue;  // the brush shows under the pointer: no picture to compare
        const QImage shown = grab();
        const TSeen seen = look(shown, none, std::max(9.0f, c.Pixels));
        if (c.Pixels > 0 && !c.Leave) {
            // Its dark middle: the light rim does not show on white paper.
            EXPECT_GT(seen.Changed, 0.3) << "the dot fills its square";
            EXPECT_TRUE(seen.DarkCentre);
            // Nothing of it beyond its square.
            EXPECT_LT(look(shown, none, 2 * c.Pixels + 8).Changed, seen.Changed / 2);
            if (c.Size == 5) shown.save(QString::fromStdString(test::ScreenshotPath("dot-cursor") + ".png"));
        } else {
            EXPECT_LT(seen.Changed, 0.05) << "no dot";
        }
    }
    details->setCurrentIndex(level);
    Model().SetValue(TSettingId::sFrameSlider_Cursor_Size, size);
}

// "Easy Wetness Levels" reaches the brush as the painter ticks it, and the level kept for the next
// run follows the loading rules: off keeps level 0; on again after that starts the brush at level
// 6 (and the colour panel's wetness shows it); a kept level (as a restart brings it) is the brush's.
TEST_F(SettingsWindow, TheEasyWetnessLevelsBoxReachesTheBrushAndKeepsItsLevel)
{
    ShowWindow();
    Settings->SetActiveTab(mtAppMenu);
    Settings->Section("scExPanel_UI_Adv")->SetRollUpState(false);
    auto* box = Settings->findChild<QCheckBox*>("CheckBox_Brush_Easy_Wetness_Levels");
    ASSERT_TRUE(box);
    TBrushLoading& loading = *Form->Session()->Head().BrushLoading;
    const int keptBefore = Model().IntValue(TSettingId::sEasyWetnessLevel);
    const int levelBefore = loading.MasterWetness().EasyLevel;
    if (!box->isChecked()) {
        ASSERT_TRUE(Nudge(box, true));
    }
    ASSERT_TRUE(loading.EasyWetnessLevels());

    struct TStep {
        const char* What;
        bool Tick;      // through the box, else the kept level is written
        int Kept;       // the level written (without a tick)
        bool Easy;      // the brush uses easy levels
        int KeptAfter;  // the level kept for the next run
        int Level;      // the brush's level (while easy)
    };
    const TStep steps[] = {
        {"unticked", true, 0, false, 0, 0},
        {"ticked after none kept", true, 0, true, 6, 6},
        {"a kept level", false, 3, true, 3, 3},
        {"unticked again", true, 0, false, 0, 0},
        {"a kept level while off", false, 9, false, 0, 0},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        if (step.Tick) {
            ASSERT_TRUE(Nudge(box, !box->isChecked()));
        } else {
            Model().SetValue(TSettingId::sEasyWetnessLevel, step.Kept);
        }
        EXPECT_EQ(loading.EasyWetnessLevels(), step.Easy);
        EXPECT_EQ(loading.MasterWetness().UseEasyLevel, step.Easy);
        EXPECT_EQ(Model().IntValue(TSettingId::sEasyWetnessLevel), step.KeptAfter);
        if (step.Easy) {
            EXPECT_EQ(loading.MasterWetness().EasyLevel, step.Level);
            EXPECT_FLOAT_EQ(Model().ValueF(TSettingId::sFrameSlider_Master_Wetness), loading.MasterWetness().Value);
        }
    }
    ASSERT_TRUE(Nudge(box, true));
    Model().SetValue(TSettingId::sEasyWetnessLevel, keptBefore > 0 ? keptBefore : levelBefore);
}

// The Debug page's "Tuft Mesh" and "Link Mesh" boxes keep the tube and the links out of the
// deposition: with both off a stroke lays (next to) no paint, with either on it lays paint.
TEST_F(SettingsWindow, TheMainAndLinkMeshBoxesDecideWhatTheStrokeLays)
{
    ShowWindow();
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    Settings->SetActiveTab(mtDebug);
    Settings->Section("scExPanel_Debug_Brush_Sim")->SetRollUpState(false);
    TPaintingSession& s = *Form->Session();
    const auto laid = [&] {
        double sum = 0;
        for (const TMapDump& d : s.ReadMaps())
            if (d.Name == "PaintMap" || d.Name == "SupPaintMap")
                for (std::size_t i = 3; i < d.Texels.size(); i += 4) sum += d.Texels[i];
        return sum;
    };
    const auto box = [&](const char* name) { return Settings->findChild<QCheckBox*>(name); };
    ASSERT_TRUE(box("CheckBox_Tuft_Mesh") && box("CheckBox_Link_Mesh"));
    // A wet brush, whatever earlier tests left it with, on paper without wet paint of theirs
    // (settled first), so what the paint maps gain is the stroke's.
    const int kept = Model().IntValue(TSettingId::sEasyWetnessLevel);
    ASSERT_TRUE(s.Head().BrushLoading->EasyWetnessLevels());
    Model().SetValue(TSettingId::sEasyWetnessLevel, 12);
    const TFinally keptBack{[&] { Model().SetValue(TSettingId::sEasyWetnessLevel, kept); }};
    ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
    Form->Commands().Action("Action_SettlePaint")->trigger();
    const glm::vec2 paper = s.Sim().PaperSize();
    struct TCase {
        const char* What;
        bool Tube, Links;
    };
    const TCase cases[] = {{"both", true, true}, {"the tube", true, false}, {"the links", false, true}, {"neither", false, false}};
    std::map<std::string, double> amounts;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        for (const auto& [name, on] : {std::pair{"CheckBox_Tuft_Mesh", c.Tube}, std::pair{"CheckBox_Link_Mesh", c.Links}}) {
            if (box(name)->isChecked() != on) {
                ASSERT_TRUE(Nudge(box(name), on));
            }
        }
        ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
        const double before = laid();
        const int steps = s.Undo().UndoCount();
        Settings->hide();
        ASSERT_NO_FATAL_FAILURE(test::BunchedMouseStrokeOnCanvas(*Form, {-0.3f * paper.x, 0.1f * paper.y}, {0.3f * paper.x, 0.1f * paper.y}, 16, 1));
        amounts[c.What] = laid() - before;
        ASSERT_TRUE(test::RunFrames(*Form, 2, false));
        test::GrabToPng(*Form->Canvas(), std::string("mesh_boxes_") + (c.Tube ? "tube" : "") + (c.Links ? "links" : ""));
        ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
        // The stroke's step undone (with a full stack the stroke's step pushed the oldest out).
        const int left = std::max(0, std::min(steps + 1, s.Undo().LevelOfUndo()) - 1);
        Form->Commands().Action("Action_Undo")->trigger();
        ASSERT_TRUE(WaitUntil([&] { return s.Undo().UndoCount() == left && Form->CanUndoRedoNow(); }));
        ShowWindow();
        Settings->SetActiveTab(mtDebug);
    }
    for (const char* name : {"CheckBox_Tuft_Mesh", "CheckBox_Link_Mesh"}) {
        if (!box(name)->isChecked()) {
            ASSERT_TRUE(Nudge(box(name), true));
        }
    }
    std::cerr << "laid: both " << amounts["both"] << ", tube " << amounts["the tube"] << ", links " << amounts["the links"]
              << ", neither " << amounts["neither"] << "\n";
    ASSERT_GT(amounts["both"], 0.0);
    EXPECT_GT(amounts["the tube"], 0.0);
    EXPECT_GT(amounts["the links"], 0.0);
    EXPECT_LT(amounts["neither"], 0.05 * amounts["both"]);
    Settings->SetUserLevel(0);
    Settings->SetDevModeEnabled(false);
}

// "Just active" shows the active layer's cache alone on the canvas: a stroke on the active layer
// shows, and once an empty layer above it is the active one the stroke is gone, while the
// ordinary composite shows it all along.
TEST_F(SettingsWindow, TheJustActiveBoxShowsTheActiveLayersCacheAlone)
{
    ShowWindow();
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    TPaintingSession& s = *Form->Session();
    auto* box = Settings->findChild<QCheckBox*>("CheckBox_Cache_Direct_Render");
    ASSERT_TRUE(box);
    ASSERT_FALSE(box->isChecked());
    const int kept = Model().IntValue(TSettingId::sEasyWetnessLevel);
    const int channel = Model().ItemIndex(TSettingId::sComboBox_Debug_Texture_Show_Channel);
    Model().SetItemIndex(TSettingId::sComboBox_Debug_Texture_Show_Channel, 6);  // the texture inspector off
    Model().SetValue(TSettingId::sEasyWetnessLevel, 12);  // a wet brush: a dark stroke
    const TFinally keptBack{[&] {
        Model().SetValue(TSettingId::sEasyWetnessLevel, kept);
        Model().SetItemIndex(TSettingId::sComboBox_Debug_Texture_Show_Channel, channel);
        Model().SetChecked(TSettingId::sCheckBox_Cache_Direct_Render, false);
        Settings->SetUserLevel(0);
        Settings->SetDevModeEnabled(false);
    }};
    ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
    const glm::vec2 paper = s.Sim().PaperSize();
    Settings->hide();  // the canvas shows whole
    ASSERT_NO_FATAL_FAILURE(test::BunchedMouseStrokeOnCanvas(*Form, {-0.3f * paper.x, 0.0f}, {0.3f * paper.x, 0.0f}, 16, 1));
    ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
    // How dark the stroke's band across the canvas is.
    const auto strokeDarkness = [&](const std::string& name) {
        EXPECT_TRUE(test::RunFrames(*Form, 3, false));
        const QImage image = test::GrabImage(*Form->Canvas(), name);
        const QPointF from = Form->GetCursorPosFromScenePos({-0.25f * paper.x, 0.0f});
        const QPointF to = Form->GetCursorPosFromScenePos({0.25f * paper.x, 0.0f});
        const double dpr = Form->Canvas()->devicePixelRatioF();
        double sum = 0;
        for (int x = int(from.x() * dpr); x < int(to.x() * dpr); ++x)
            for (int dy = -2; dy <= 2; ++dy) sum += 255 - qGray(image.pixel(x, int(from.y() * dpr) + dy));
        return sum;
    };
    const auto setJustActive = [&](bool on) {
        ShowRow(TSettingId::sCheckBox_Cache_Direct_Render);
        if (box->isChecked() != on) {
            ASSERT_TRUE(Nudge(box, on));
        }
        EXPECT_EQ(Form->DirectShowActiveLayerCache(), on);
        Settings->hide();
    };
    const double composed = strokeDarkness("just_active_off_stroke_layer");
    ASSERT_NO_FATAL_FAILURE(setJustActive(true));
    const double alone = strokeDarkness("just_active_on_stroke_layer");
    // An empty layer made the active one.
    const TCustomPaintLayer* strokeLayer = &s.Layers().ActiveLayer();
    const int layers = s.Layers().Count();
    Form->Commands().Action("Action_LayerAdd")->trigger();
    ASSERT_EQ(s.Layers().Count(), layers + 1);
    for (int i = 0; i <= layers && &s.Layers().ActiveLayer() == strokeLayer; ++i) Form->Commands().Action("ActionLayerCycle")->trigger();
    ASSERT_NE(&s.Layers().ActiveLayer(), strokeLayer);
    const double emptyAlone = strokeDarkness("just_active_on_empty_layer");
    ASSERT_NO_FATAL_FAILURE(setJustActive(false));
    const double emptyComposed = strokeDarkness("just_active_off_empty_layer");
    std::cerr << "stroke band darkness: composed " << composed << ", its layer alone " << alone << ", empty layer alone "
              << emptyAlone << ", composed over the empty layer " << emptyComposed << "\n";
    EXPECT_GT(alone, 0.5 * composed) << "the stroke's layer alone shows the stroke";
    EXPECT_LT(emptyAlone, 0.1 * alone) << "an empty active layer alone shows no stroke";
    EXPECT_GT(emptyComposed, 0.5 * composed) << "the composite shows the stroke under the empty layer";
    TModalAnswerer::SetHandler([](const TModalQuestion& q) { return q.Buttons.contains("Yes") ? QString("Yes") : q.Default; });
    const TFinally noAnswers{[] { TModalAnswerer::SetHandler({}); }};
    ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
    Form->Commands().Action("Action_LayerDelete")->trigger();
    EXPECT_TRUE(WaitUntil([&] { return s.Layers().Count() == layers; }));
}

// "Rendering Quality": high and mid draw the paint and its rim finely, low coarsely (one read for
// the paint, four around it); a picked quality shows over the whole canvas at once. "Auto Switch"
// draws coarse while a stroke paints and fine once it has ended, and fine all along where a paint
// texel covers more than one and a half screen pixels.
TEST_F(SettingsWindow, TheRenderingQualityDrawsTheStrokesEdgeFineOrCoarse)
{
    ShowWindow();
    TPaintingSession& s = *Form->Session();
    auto* list = Settings->findChild<QComboBox*>("ComboBox_HQ_Mode");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->currentText(), "Mid");
    const int kept = list->currentIndex();
    const int wetness = Model().IntValue(TSettingId::sEasyWetnessLevel);
    Model().SetValue(TSettingId::sEasyWetnessLevel, 12);  // a wet brush: a dark stroke with a rim
    const TFinally back{[&] {
        Model().SetChecked(TSettingId::sCheckBox_singleFrameProgress, false);
        Form->View().ResetView(0);
        list->setCurrentIndex(kept);
        Model().SetValue(TSettingId::sEasyWetnessLevel, wetness);
    }};
    const glm::vec2 paper = s.Sim().PaperSize();
    ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
    Settings->hide();  // the canvas shows whole
    ASSERT_NO_FATAL_FAILURE(test::BunchedMouseStrokeOnCanvas(*Form, {-0.3f * paper.x, 0.0f}, {0.3f * paper.x, 0.0f}, 16, 1));
    ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
    // The wet paint holds still while the qualities are compared (no simulation step without
    // Space), and the pointer, with the brush and the dot cursor, rests away from the stroke.
    Model().SetChecked(TSettingId::sCheckBox_singleFrameProgress, true);
    QTest::mouseMove(Form->Canvas(), Form->GetCursorPosFromScenePos({0.4f * paper.x, -0.4f * paper.y}).toPoint());
    const auto pick = [&](const char* item) {
        ShowRow(TSettingId::sComboBox_HQ_Mode);
        list->setCurrentIndex(list->findText(item));  // as picked
        Settings->hide();
        EXPECT_TRUE(test::RunFrames(*Form, 3, false));
        return Form->Canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    };
    const QImage high = pick("High");
    const QImage mid = pick("Mid");
    EXPECT_FLOAT_EQ(s.Display().RenderingQuality, 0.5f);
    const QImage low = pick("Low");
    EXPECT_FLOAT_EQ(s.Display().RenderingQuality, 0.0f);
    ASSERT_EQ(high.size(), low.size());
    // Pixels that differ from the high picture in the band of rows around the stroke, and in a
    // band of bare paper below it.
    const double dpr = Form->Canvas()->devicePixelRatioF();
    const int strokeRow = int(Form->GetCursorPosFromScenePos({0.0f, 0.0f}).y() * dpr);
    const int farRow = int(Form->GetCursorPosFromScenePos({0.0f, 0.3f * paper.y}).y() * dpr);
    const auto differing = [&](const QImage& image, int row) {
        int n = 0;
        for (int y = std::max(0, row - 40); y < std::min(high.height(), row + 40); ++y)
            for (int x = 0; x < high.width(); ++x) n += high.pixel(x, y) != image.pixel(x, y);
        return n;
    };
    EXPECT_EQ(differing(mid, strokeRow), 0) << "mid draws as finely as high";
    EXPECT_GT(differing(low, strokeRow), 50) << "low draws the stroke as high does";
    EXPECT_EQ(differing(low, farRow), 0) << "low changed the bare paper";
    EXPECT_EQ(differing(pick("High"), strokeRow), 0) << "back to high, the canvas is drawn finely again";

    // Automatic: coarse while a stroke paints, fine again once it has ended; zoomed in, fine.
    Model().SetChecked(TSettingId::sCheckBox_singleFrameProgress, false);
    Form->View().SetPixelScale(1.0f);
    pick("Auto Switch");
    EXPECT_TRUE(WaitUntil([&] { return s.Display().RenderingQuality == 1.0f; })) << "fine at rest";
    const auto qualityWhilePainting = [&] {
        TGLSceneViewer* canvas = Form->Canvas();
        const QPointF a = Form->GetCursorPosFromScenePos({-0.2f * paper.x, 0.1f * paper.y});
        const QPointF b = Form->GetCursorPosFromScenePos({0.2f * paper.x, 0.1f * paper.y});
        const auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent e(type, p, canvas->mapToGlobal(p), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(canvas, &e);
        };
        send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        Form->AdvanceSimAndVisual();
        send(QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton);
        Form->AdvanceSimAndVisual();
        EXPECT_TRUE(Form->Stroking());
        const float painting = s.Display().RenderingQuality;
        send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
        EXPECT_TRUE(WaitUntil([&] { return !Form->Stroking(); }));
        EXPECT_TRUE(test::RunFrames(*Form, 3, false));
        return painting;
    };
    EXPECT_FLOAT_EQ(qualityWhilePainting(), 0.0f) << "coarse while the stroke paints";
    EXPECT_TRUE(WaitUntil([&] { return s.Display().RenderingQuality == 1.0f; })) << "fine once it has ended";
    Form->View().SetPixelScale(3.0f * Form->DPIScale());
    EXPECT_FLOAT_EQ(qualityWhilePainting(), 1.0f) << "zoomed in, fine while the stroke paints";
}

// The texture inspector shows the halves of the ping-pong maps the passes read, following them
// as they swap; "Flip PingPong" shows the halves they write next instead, as they were when it was
// ticked, and unticked the inspector follows the read halves again.
TEST_F(SettingsWindow, TheFlipBoxShowsTheInspectorsPongHalves)
{
    ShowWindow();
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    TPaintingSession& s = *Form->Session();
    const int channel = Model().ItemIndex(TSettingId::sComboBox_Debug_Texture_Show_Channel);
    const TFinally back{[&] {
        Model().SetChecked(TSettingId::sCheckBox_Flip_PingPong, false);
        Model().SetItemIndex(TSettingId::sComboBox_Debug_Texture_Show_Channel, channel);
        Settings->SetUserLevel(0);
        Settings->SetDevModeEnabled(false);
    }};
    Model().SetItemIndex(TSettingId::sComboBox_Debug_Texture_Show_Channel, 0);  // the inspector on, all channels
    ASSERT_TRUE(Form->HUD().TextureInspectorVisible());
    auto* box = Settings->findChild<QCheckBox*>("CheckBox_Flip_PingPong");
    ASSERT_TRUE(box);
    // The texture the inspector shows for the wet mask's first map.
    TGLMatLibPingPong& wetMask = s.Sim().WetMaskSet();
    const auto shown = [&]() -> const TGLTexture* {
        for (const TTextureVisPlane& p : Form->HUD().Scene().TextureVis.Planes())
            if (p.TexName.find(wetMask.RawPing().At(0).Name()) != std::string::npos) return p.Texture;
        return nullptr;
    };
    struct TCase {
        const char* Name;
        bool Flip;
    };
    for (const TCase& c : {TCase{"pong", true}, TCase{"ping", false}}) {
        SCOPED_TRACE(c.Name);
        ShowRow(TSettingId::sCheckBox_Flip_PingPong);
        ASSERT_TRUE(Nudge(box, c.Flip));
        // The pong halves as the box found them (the halves swap at every step); the ping ones
        // as the last frame drew them.
        if (!c.Flip) {
            ASSERT_TRUE(test::RunFrames(*Form, 2, false));
            Form->Canvas()->grabFramebuffer();
        }
        ASSERT_TRUE(shown());
        EXPECT_EQ(shown(), &(c.Flip ? wetMask.RawPong() : wetMask.RawPing()).At(0).Texture());
        Settings->hide();
        test::GrabToPng(*Form->Canvas(), std::string("inspector_") + c.Name);
    }
}

// "Undo buf" keeps the texture inspector's undo and redo planes as the undo steps are: with the
// inspector showing the pong halves (rebuilt only when asked), an undo step shows its slot among
// the redo planes while the box is ticked; unticked, the undo planes go at the change rather than
// show slots that may have been freed (the next stroke frees the undone one). A new painting
// (File > New) keeps it so.
TEST_F(SettingsWindow, TheUndoBufferBoxKeepsTheInspectorsUndoPlanesCurrent)
{
    ShowWindow();
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    const int channel = Model().ItemIndex(TSettingId::sComboBox_Debug_Texture_Show_Channel);
    const bool ticked = Model().Checked(TSettingId::sCheckBox_DebugUndoBuffer);
    const TFinally back{[&] {
        Model().SetChecked(TSettingId::sCheckBox_Flip_PingPong, false);
        Model().SetChecked(TSettingId::sCheckBox_DebugUndoBuffer, ticked);
        Model().SetItemIndex(TSettingId::sComboBox_Debug_Texture_Show_Channel, channel);
        Settings->SetUserLevel(0);
        Settings->SetDevModeEnabled(false);
    }};
    Model().SetItemIndex(TSettingId::sComboBox_Debug_Texture_Show_Channel, 0);  // the inspector on, all channels
    ASSERT_TRUE(Form->HUD().TextureInspectorVisible());
    auto* box = Settings->findChild<QCheckBox*>("CheckBox_DebugUndoBuffer");
    ASSERT_TRUE(box);
    // The inspector's planes of the redo slots.
    const auto redoPlanes = [&] {
        int n = 0;
        for (const TTextureVisPlane& p : Form->HUD().Scene().TextureVis.UndoPlanes()) n += p.LibName.starts_with("Redo ");
        return n;
    };
    const auto ready = [&] { ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); })); };
    struct TCase {
        const char* Name;
        bool NewPainting, Ticked;
    };
    for (const TCase& c : {TCase{"ticked", false, true}, TCase{"unticked", false, false}, TCase{"ticked in a new painting", true, true}}) {
        SCOPED_TRACE(c.Name);
        if (c.NewPainting) {
            // The painting not saved: "Discard".
            TModalAnswerer::SetHandler([](const TModalQuestion& q) { return q.Buttons.contains("Discard") ? QString("Discard") : q.Default; });
            const TFinally noAnswers{[] { TModalAnswerer::SetHandler({}); }};
            ready();
            Form->Commands().Action("ActionNew")->trigger();
            ASSERT_EQ(Form->Session()->Undo().UndoCount(), 0) << "a new painting starts with no undo steps";
        }
        TPaintingSession& s = *Form->Session();
        ShowRow(TSettingId::sCheckBox_DebugUndoBuffer);
        if (box->isChecked() != c.Ticked) {
            ASSERT_TRUE(Nudge(box, c.Ticked));
        }
        ASSERT_EQ(Model().Checked(TSettingId::sCheckBox_DebugUndoBuffer), c.Ticked);
        const glm::vec2 paper = s.Sim().PaperSize();
        ASSERT_NO_FATAL_FAILURE(test::BunchedMouseStrokeOnCanvas(*Form, {-0.3f * paper.x, 0.0f}, {0.3f * paper.x, 0.0f}, 12, 1));
        ready();
        ASSERT_EQ(s.Undo().RedoCount(), 0);
        // The pong halves shown: the planes are rebuilt now, with no redo slot, and then hold.
        Model().SetChecked(TSettingId::sCheckBox_Flip_PingPong, false);
        Model().SetChecked(TSettingId::sCheckBox_Flip_PingPong, true);
        ASSERT_EQ(redoPlanes(), 0);
        Form->Commands().Action("Action_Undo")->trigger();
        ASSERT_TRUE(WaitUntil([&] { return s.Undo().RedoCount() == 1 && Form->CanUndoRedoNow(); }));
        ASSERT_TRUE(test::RunFrames(*Form, 2, false));
        if (c.Ticked) {
            EXPECT_GT(redoPlanes(), 0) << "the undone step's slot is not shown";
        } else {
            EXPECT_TRUE(Form->HUD().Scene().TextureVis.UndoPlanes().empty()) << "the planes of the slots before the undo stayed";
        }
        Settings->hide();
        if (c.Ticked && !c.NewPainting) test::GrabToPng(*Form->Canvas(), "inspector_undo_buffer");
    }
}

// The undo list: a number is the undo level, "0" turns undo off, and "Auto" works the level out
// again rather than keeping the number picked before, so after "0" a stroke is an undo step again.
TEST_F(SettingsWindow, TheUndoLevelListSetsTheLevelAndAutoTurnsUndoBackOn)
{
    ShowWindow();
    TPaintingSession& s = *Form->Session();
    auto* list = Settings->findChild<QComboBox*>("ComboBox_UndoLevel");
    ASSERT_TRUE(list);
    const int kept = list->currentIndex();
    const TFinally back{[&] { list->setCurrentIndex(kept); }};
    const glm::vec2 paper = s.Sim().PaperSize();
    struct TCase {
        const char* Item;
        int Level;  // -1: automatic, some level above 0
    };
    for (const TCase& c : {TCase{"0", 0}, TCase{"Auto", -1}, TCase{"3", 3}, TCase{"0", 0}, TCase{"Auto", -1}}) {
        SCOPED_TRACE(c.Item);
        ShowRow(TSettingId::sComboBox_UndoLevel);
        const int item = list->findText(c.Item);
        ASSERT_GE(item, 0);
        list->setCurrentIndex(item);  // as picked
        TUndoManager& undo = s.Undo();
        if (c.Level >= 0) {
            EXPECT_EQ(undo.LevelOfUndo(), c.Level);
        } else {
            EXPECT_GT(undo.LevelOfUndo(), 0);
        }
        const int before = undo.UndoCount();
        ASSERT_NO_FATAL_FAILURE(test::BunchedMouseStrokeOnCanvas(*Form, {-0.3f * paper.x, 0.0f}, {0.3f * paper.x, 0.0f}, 12, 1));
        ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
        if (c.Level == 0) {
            EXPECT_EQ(undo.UndoCount(), 0) << "a stroke was kept for undo with undo off";
        } else {
            EXPECT_EQ(undo.UndoCount(), std::min(before + 1, undo.LevelOfUndo())) << "the stroke is no undo step";
        }
    }
}

// While a stroke paints, the canvas shows the stroke through the screen cache's paced refreshes,
// in each of the four ways "Scene" and "Timer" set them: inside the canvas's frame or at once, on
// the cache's own timer or on the frames. The window's timer runs exactly when the cache is on it.
TEST_F(SettingsWindow, TheCacheSwitchesPaceTheCanvasWhileAStrokePaints)
{
    ShowWindow();
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    TPaintingSession& s = *Form->Session();
    auto* scene = Settings->findChild<QCheckBox*>("CheckBox_Cache_Use_EmbeddedRendering");
    auto* timer = Settings->findChild<QCheckBox*>("CheckBox_Cache_User_Timer");
    ASSERT_TRUE(scene && timer);
    // The factory's: inside the frame, paced by the frames.
    ASSERT_TRUE(scene->isChecked());
    ASSERT_FALSE(timer->isChecked());
    const int kept = Model().IntValue(TSettingId::sEasyWetnessLevel);
    const int channel = Model().ItemIndex(TSettingId::sComboBox_Debug_Texture_Show_Channel);
    Model().SetItemIndex(TSettingId::sComboBox_Debug_Texture_Show_Channel, 6);  // the texture inspector off
    Model().SetValue(TSettingId::sEasyWetnessLevel, 12);  // a wet brush: a dark stroke
    const TFinally keptBack{[&] {
        Model().SetValue(TSettingId::sEasyWetnessLevel, kept);
        Model().SetItemIndex(TSettingId::sComboBox_Debug_Texture_Show_Channel, channel);
        Model().SetChecked(TSettingId::sCheckBox_Cache_Use_EmbeddedRendering, true);
        Model().SetChecked(TSettingId::sCheckBox_Cache_User_Timer, false);
        Settings->SetUserLevel(0);
        Settings->SetDevModeEnabled(false);
    }};
    const auto tick = [&](QCheckBox* box, bool on) {
        ShowRow(TSettingId::sCheckBox_Cache_User_Timer);
        if (box->isChecked() != on) {
            ASSERT_TRUE(Nudge(box, on));
        }
    };
    const glm::vec2 paper = s.Sim().PaperSize();
    // Each way paints its own band of the paper.
    struct TCase {
        const char* Name;
        bool Embedded, OwnTimer;
        float Band;  // of the paper's height from its centre
    };
    for (const TCase& c : {TCase{"in_frame_on_frames", true, false, -0.3f}, TCase{"in_frame_on_timer", true, true, -0.1f},
                           TCase{"at_once_on_frames", false, false, 0.1f}, TCase{"at_once_on_timer", false, true, 0.3f}}) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(tick(scene, c.Embedded));
        ASSERT_NO_FATAL_FAILURE(tick(timer, c.OwnTimer));
        Settings->hide();
        TScreenCache& cache = *Form->ScreenCaching();
        EXPECT_EQ(cache.EmbeddedRendering, c.Embedded);
        EXPECT_EQ(cache.UsingSelfTimer(), c.OwnTimer);
        EXPECT_EQ(Form->TimerScreenCache().isActive(), c.OwnTimer);
        ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
        const int steps = s.Undo().UndoCount();
        TGLSceneViewer* canvas = Form->Canvas();
        const QPointF a = Form->GetCursorPosFromScenePos({-0.3f * paper.x, c.Band * paper.y});
        const QPointF b = Form->GetCursorPosFromScenePos({0.3f * paper.x, c.Band * paper.y});
        // How dark the first half of the band is on average (0 white, 255 black), away from the
        // brush held at its end.
        const double dpr = canvas->devicePixelRatioF();
        const auto darkness = [&] {
            const QImage image = canvas->grabFramebuffer();
            double sum = 0;
            int n = 0;
            for (int x = int(a.x() * dpr); x < int((a.x() + 0.5 * (b.x() - a.x())) * dpr); ++x)
                for (int dy = -2; dy <= 2; ++dy, ++n) sum += 255 - qGray(image.pixel(x, int(a.y() * dpr) + dy));
            return n > 0 ? sum / n : 0.0;
        };
        ASSERT_TRUE(test::RunFrames(*Form, 2, false));
        const double bare = darkness();
        // Pressed and moved along the band, then held there while the window runs its frames.
        QTest::mousePress(canvas, Qt::LeftButton, {}, a.toPoint());
        ASSERT_TRUE(WaitUntil([&] { return Form->Stroking(); }));
        for (int i = 1; i <= 12; ++i) {
            const QPointF p = a + (b - a) * (i / 12.0);
            QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
            ASSERT_TRUE(test::RunFrames(*Form, 1, false));
        }
        double shown = 0;
        EXPECT_TRUE(WaitUntil([&] {
            if (!test::RunFrames(*Form, 1, false)) return false;
            shown = darkness();
            return shown > bare + 30.0;
        })) << "the stroke shows on the canvas while it paints: " << shown << " over bare paper's " << bare;
        EXPECT_TRUE(Form->Stroking());
        test::GrabToPng(*canvas, std::string("cache_pace_") + c.Name);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, b.toPoint());
        ASSERT_TRUE(WaitUntil([&] { return !Form->Stroking() && Form->CanUndoRedoNow(); }));
        Form->Commands().Action("Action_Undo")->trigger();
        ASSERT_TRUE(WaitUntil([&] { return s.Undo().UndoCount() == steps && Form->CanUndoRedoNow(); }));
    }
}

// The "Cadencer" list sets the frame clock's mode as the pointer next moves over the canvas:
// "cmManual" stops the frames (the frame timer is not armed again), "cmASAP" runs them again,
// and "cmApplicationIdle" runs them too.
TEST_F(SettingsWindow, TheCadencerListStopsAndRunsTheFramesAtTheNextPointerMove)
{
    ShowWindow();
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    ShowRow(TSettingId::sComboBox_Cadencer);
    auto* list = Settings->findChild<QComboBox*>("ComboBox_Cadencer");
    ASSERT_TRUE(list);
    const TFinally back{[&] {
        Model().SetItemIndex(TSettingId::sComboBox_Cadencer, 1);
        QTest::mouseMove(Form->Canvas(), Form->GetCursorPosFromScenePos({0.0f, 0.0f}).toPoint());
        Settings->SetUserLevel(0);
        Settings->SetDevModeEnabled(false);
    }};
    ASSERT_EQ(list->currentIndex(), 1);  // "cmASAP"
    ASSERT_TRUE(test::RunFrames(*Form, 2, false));
    TFrameLoopController& frames = Form->Frames();
    int at = 0;
    const auto pointerMove = [&] {
        // A move over the canvas, a pixel further each time.
        const QPointF p = Form->GetCursorPosFromScenePos({0.0f, 0.0f}) + QPointF(++at, 0);
        QMouseEvent move(QEvent::MouseMove, p, Form->Canvas()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Form->Canvas(), &move);
    };
    ASSERT_TRUE(Nudge(list, false));
    ASSERT_EQ(list->currentIndex(), 0);  // "cmManual"
    // Nothing changes before the pointer moves.
    EXPECT_NE(frames.ClockMode(), TGLCadencerMode::cmManual);
    pointerMove();
    EXPECT_EQ(frames.ClockMode(), TGLCadencerMode::cmManual);
    EXPECT_FALSE(frames.FrameTimerArmed()) << "no next frame is timed";
    // The pending repaint runs: it times no frame either.
    QCoreApplication::processEvents();
    EXPECT_FALSE(frames.FrameTimerArmed());
    const int stopped = Form->CadencerCount();
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->CadencerCount(), stopped);
    for (const auto& [index, mode] : {std::pair{1, TGLCadencerMode::cmASAP}, std::pair{2, TGLCadencerMode::cmApplicationIdle}}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(Nudge(list, true));
        ASSERT_EQ(list->currentIndex(), index);
        pointerMove();
        EXPECT_EQ(frames.ClockMode(), mode);
        const int before = Form->CadencerCount();
        EXPECT_TRUE(WaitUntil([&] { return Form->CadencerCount() >= before + 3; })) << "the frames run again";
    }
}

// Every row the window pushes reaches what it is pushed to. The rows come from the table, so a new
// pushed row without a case here fails. Each is changed through its control as the painter changes
// it: the object it is pushed to holds the converted value (down and up again, and back to where it
// was); a row its consumer takes as it works shows in the model's read log while that work runs.
TEST_F(SettingsWindow, PushedRowsReachTheirObjects)
{
    ShowWindow();
    // The window binds its devices and the pen's settings at its first frames.
    ASSERT_TRUE(test::RunFrames(*Form, 2, false));
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    const int beta = Model().ItemIndex(TSettingId::sComboBox_Beta_Level);
    Model().SetItemIndex(TSettingId::sComboBox_Beta_Level, MaxBetaLevel(TUserLevel::ulDeveloper));
    const double ppi = Form->screen() ? Form->screen()->logicalDotsPerInch() : 96.0;
    TPaintingSession& s = *Form->Session();
    TSimStepper& stepper = s.Sim().Stepper();
    TInputManager& input = Form->InputManager();
    // What the object holds and what it should hold for the model's value; or, for a row taken
    // as its consumer works, the work during which it is read. Some objects are checked after this
    // row's changes only: one that follows other rows too (the last one changed wins), and one
    // the row sets when it changes, not at the start.
    struct TReach {
        std::function<double()> Held;
        std::function<double(double)> Expected;
        std::function<void()> Work;
        bool ChangesOnly = false;
    };
    const auto same = [](double v) { return v; };
    const auto flag = [](bool b) { return b ? 1.0 : 0.0; };
    // A period or count in whole steps, at least one.
    const auto whole = [](double v) { return std::max(1.0, std::nearbyint(v)); };
    const auto holds = [&](std::function<double()> held, std::function<double(double)> expected) {
        return TReach{std::move(held), std::move(expected), {}};
    };
    const auto holdsSame = [&](std::function<double()> held) { return holds(std::move(held), same); };
    const auto readBy = [](std::function<void()> work) { return TReach{{}, {}, std::move(work)}; };
    const auto changesOnly = [](TReach r) {
        r.ChangesOnly = true;
        return r;
    };
    const auto frames = [&] { ASSERT_TRUE(test::RunFrames(*Form, 3, false)); };
    const glm::vec2 paper = s.Sim().PaperSize();
    const auto stroke = [&] {
        ASSERT_NO_FATAL_FAILURE(test::BunchedMouseStrokeOnCanvas(*Form, {-0.3f * paper.x, 0.0f}, {0.3f * paper.x, 0.0f}, 12, 1));
    };
    // The brush drawn over the canvas: the pointer over it.
    const auto brushFrames = [&] {
        const QPointF centre = Form->GetCursorPosFromScenePos({0.0f, 0.0f});
        QTest::mouseMove(Form->Canvas(), centre.toPoint());
        frames();
    };
    // A drag of the pen with its barrel button held (moved, so no right click).
    const auto barrelDrag = [&] {
        static QPointingDevice pen("reach pen", 4344, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                                   QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
        const QPointF from = Form->GetCursorPosFromScenePos({0.0f, 0.0f});
        quint64 time = 5000;
        for (const auto& [type, at, buttons] : {std::tuple{QEvent::TabletPress, from, Qt::MouseButtons(Qt::RightButton)},
                                                std::tuple{QEvent::TabletMove, from + QPointF(30, 0), Qt::MouseButtons(Qt::RightButton)},
                                                std::tuple{QEvent::TabletRelease, from + QPointF(30, 0), Qt::MouseButtons()}}) {
            QTabletEvent e(type, &pen, at, Form->Canvas()->mapToGlobal(at), type == QEvent::TabletRelease ? 0.0 : 0.3, 0, 0, 0, 0,
                           0, Qt::NoModifier, type == QEvent::TabletMove ? Qt::NoButton : Qt::RightButton, buttons);
            e.setTimestamp(time += 7);
            QApplication::sendEvent(Form->Canvas(), &e);
        }
    };
    const auto lift = [&] {
        ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
        Form->Commands().Action("Action_LiftPaint")->trigger();
    };
    QTemporaryDir saves;
    // "Save As" to a file of the test's.
    const auto save = [&] { SaveAs(saves.filePath("reach.qaw")); };
    const auto click = [&](const char* button) {
        return [this, button] {
            auto* b = Settings->findChild<QPushButton*>(button);
            ASSERT_TRUE(b) << button;
            b->click();
        };
    };
    const auto brushShader = [&] { return double(int(Form->Display().BrushVisualShader())); };
    const auto skeletonShader = [](double v) { return double(int(v != 0 ? TBrushShader::bsMesh : TBrushShader::bsOutlined)); };
    // A level's look as the main window shows it, and as the level has it.
    const auto brushLook = [&] {
        return brushShader() + 4 * flag(Form->Display().DotCursorVisible()) + 8 * flag(Form->BrushVisuals().HandleIndicativeOnly) +
               16 * flag(Form->Display().UseBrushLayer()) + 32 * flag(Form->HUD().Scene().ObjectFader.Enabled());
    };
    const auto brushLookOf = [&](double v) {
        const int level = int(std::lround(v));
        const TBrushUILook look = BrushUILook(level);
        return double(int(look.Shader)) + 4 * flag(look.DotCursorVisible) + 8 * flag(look.HandleIndicativeOnly) +
               16 * flag(look.Transparent && level > 2) +
               32 * flag(look.FaderEnabled && Model().Checked(TSettingId::sCheckBox_Brush_AutoHide));
    };
    TBrushHead& head = s.Head();
    const auto surface = [&]() -> TTuftSurface& { return head.MainTuft().Surface; };
    const auto solver = [&]() -> const TSQPSettings& { return head.SQPSolver->Settings(); };
    TFlowMaskGenerator& flowMask = s.Support().FlowMaskGenerator();

    const std::map<std::string_view, TReach> reaches = {
        // Input.
        {"CheckBox_BarrelButton_AdjustBrushTilt", readBy(barrelDrag)},
        {"CheckBox_Stylus_Packet_Queuing", holds([&] { return flag(input.Stylus.Queue.Enabled); }, same)},
        {"FrameSlider_Tilt_Amplifier",
         holds([&] { return double(input.Stylus.TiltExaggerate); }, [](double v) { return double(TiltExaggerationFromSlider(float(v))); })},
        {"FrameSlider_Tilt_Stabilizer",
         holds([&] { return double(input.Stylus.FilteredTiltLerp); }, [](double v) { return double(TiltLerpFromSlider(float(v))); })},
        // The phone's listener runs while it drives the brush or the paper; a controller that
        // drives either is read.
        {"ComboBoxEx_BrushTiltControl",
         holds([&] { return flag(input.RemoteTiltSensor.Active()) + 2 * flag(input.Joystick.Enabled()); },
               [](double v) { return (v == BrushTiltSmartDevice ? 1.0 : 0.0) + (v == BrushTiltController ? 2.0 : 0.0); })},
        {"ComboBoxEx_SurfaceTiltMode",
         holds([&] { return flag(input.RemoteTiltSensor.Active()) + 2 * flag(input.Joystick.Enabled()); },
               [](double v) {
                   const int i = int(v);
                   return (i == SurfaceTiltSmartDevice ? 1.0 : 0.0) +
                          (i == SurfaceTiltControllerStick || i == SurfaceTiltControllerTilt || i == SurfaceTiltDroidmote ? 2.0 : 0.0);
               })},
        // Rendering.
        {"ComboBox_HQ_Mode", holdsSame([&] { return double(Form->UserHQMode()); })},
        {"ComboBox_Blur_Mode", holdsSame([&] {
             return double(stepper.BlurKernel.Mode == 2 ? stepper.BlurKernel.Level + 1 : stepper.BlurKernel.Mode);
         })},
        {"SpinEdit_Blur_Pass_Count", holdsSame([&] { return double(stepper.BlurKernel.PassCount); })},
        {"scGPSwitch_BlackAndWhite", readBy(frames)},
        // The three view caches refresh inside the canvas's frame, or at once; on their own
        // timer (the window's runs for the screen cache), or on the frames.
        {"CheckBox_Cache_Use_EmbeddedRendering", holdsSame([&] {
             const TCacheManager& caches = *Form->CacheManager();
             return (flag(caches.At(0)->EmbeddedRendering) + flag(caches.At(1)->EmbeddedRendering) +
                     flag(caches.At(2)->EmbeddedRendering)) / 3;
         })},
        {"CheckBox_Cache_User_Timer", holdsSame([&] {
             const TCacheManager& caches = *Form->CacheManager();
             return (flag(caches.At(0)->UsingSelfTimer()) + flag(caches.At(1)->UsingSelfTimer()) +
                     flag(caches.At(2)->UsingSelfTimer()) + flag(Form->TimerScreenCache().isActive())) / 4;
         })},
        // "Just active": the canvas draws the active layer's cache alone.
        {"CheckBox_Cache_Direct_Render",
         holdsSame([&] { return flag(Form->ViewScene()->ScreenCompositeProgram() == "ShCacheDirect"); })},
        // The grey scale is read only while the picture is grey.
        {"ComboBox_GrayScaleMode", readBy([&] {
             Model().SetChecked(TSettingId::sscGPSwitch_BlackAndWhite, true);
             frames();
             Model().SetChecked(TSettingId::sscGPSwitch_BlackAndWhite, false);
         })},
        // System.
        // The undo manager keeps sub-rectangles from its start; the box, off at first, sets it
        // (clearing the undo steps) when the painter changes it.
        {"CheckBox_UndoSubCopy", changesOnly(holdsSame([&] { return flag(s.Undo().UseSubCopy()); }))},
        {"ComboBox_Texture_Precision", holdsSame([&] { return flag(s.Engine().HighPrecisionTexture()); })},
        {"ComboBox_UndoLevel", holds([&] { return s.Undo().AutoUndoLevel() ? -1.0 : double(s.Undo().LevelOfUndo()); },
                                     [&](double) {
                                         const TUndoLevelSetting l = UndoLevelSetting(Model());
                                         return l.Auto ? -1.0 : double(l.Levels);
                                     })},
        {"ComboBoxEx_System_Mode", holdsSame([&] { return double(int(s.Engine().SystemMode())); })},
        // The two controls of one level: the main window shows the brush with that level's look
        // (its shader also follows the brush visual list).
        {"ComboBox_BrushDetails", changesOnly(holds(brushLook, brushLookOf))},
        {"FrameSlider_UI_Brush_Details", changesOnly(holds(brushLook, brushLookOf))},
        // UI.
        {"CheckBox_Brush_AutoHide", holds([&] { return flag(Form->HUD().Scene().ObjectFader.Enabled()); },
                                          [&](double v) { return flag(v != 0 && BrushUILook(Settings->UIBrushDetailLevel()).FaderEnabled); })},
        {"CheckBox_Brush_Easy_Wetness_Levels", holdsSame([&] { return flag(head.BrushLoading->EasyWetnessLevels()); })},
        {"ComboBoxEx_Brush_Visual", changesOnly(holdsSame(brushShader))},
        {"CheckBox_Display_Handle", readBy(brushFrames)},
        {"CheckBox_Shadow", readBy(brushFrames)},
        {"FrameSlider_BrushMesh_Divisions", holds([&] { return double(surface().Division()); }, whole)},
        {"FrameSlider_BrushMesh_Sectors",
         holds([&] { return double(surface().Slices()); }, [](double v) { return std::max(double(MinSurfaceSlices), std::nearbyint(v)); })},
        // View.
        {"CheckBox_Force_Hidden_Brush", holdsSame([&] { return flag(Form->HUD().Scene().ObjectFader.ForceHidden()); })},
        // Debug.
        {"CheckBox_Dotted_Line", holdsSame([&] { return flag(head.StripeSettings.DottedLine); })},
        {"FrameSlider_Dotted_Line", holds([&] { return double(head.StripeSettings.DashLength); }, [](double v) { return v * 0.1; })},
        {"ComboBox_Debug_Paper_Vis", holdsSame([&] { return double(s.Engine().DebugVisMode()); })},
        // The texture inspector shows the halves the passes write next, or follows the ones they read.
        {"CheckBox_Flip_PingPong",
         holdsSame([&] { return flag(Form->HUD().Scene().TextureVis.DisplayTarget == TPingPongDisplayMode::pdRawPong); })},
        // The brush's solver and meshes.
        {"CheckBox_ContHessianUpdate", holdsSame([&] { return flag(solver().ContUpdate); })},
        {"FrameSlider_SQP_IterationLimit", holds([&] { return double(solver().MaxIttSQP); }, whole)},
        {"SpinEdit_SQPTol", holdsSame([&] { return double(solver().SQPTol); })},
        {"SpinEdit_SQP_FD_Tol", holdsSame([&] { return double(solver().DTol); })},
        {"SpinEdit_SQP_Mach_EPS", holdsSame([&] { return double(solver().MachEps); })},
        // A skeleton view draws the tufts as a wireframe around it.
        {"CheckBox_Debug_Link", changesOnly(holds(brushShader, skeletonShader))},
        {"CheckBox_Debug_Skeleton", changesOnly(holds(brushShader, skeletonShader))},
        {"CheckBox_LinkStripe_Enabled", holdsSame([&] { return flag(head.TipStripeManager.MasterStripeEnabled); })},
        // The deposition draws the tufts' tubes before their links, or after them.
        {"CheckBox_MainBeforeLinkMesh", holdsSame([&] {
             const std::vector<TGLSceneObject*>& drawn = s.Sim().BrushMeshes();
             TBrushMeshUpload& tubes = s.Link().MainUpload();
             TBrushMeshUpload& links = s.Link().LinkUpload();
             if (tubes.Count() == 0 || links.Count() == 0) return -1.0;
             const auto at = [&](TGLSceneObject* mesh) { return std::find(drawn.begin(), drawn.end(), mesh) - drawn.begin(); };
             return flag(at(&tubes.Mesh(0)) < at(&links.Mesh(0)));
         })},
        {"FrameSlider_Depth_Max_Delta", holds([&] { return double(surface().LinkMesh.Settings().DepthMaxDelta); },
                                              [](double v) { return std::max(v, double(MinDepthMaxDelta)); })},
        {"FrameSlider_Motion_Thres", holds([&] { return double(head.MotionThreshold); }, [](double v) { return v * 0.1; })},
        {"FrameSlider_Motion_Vector_Lerp", holdsSame([&] { return double(head.MotionVector.Smoothed[0].LerpFactor); })},
        {"FrameSlider_Motion_Vector_Lerp_Feibai_Speed",
         holdsSame([&] { return double(head.MotionVector.Smoothed[1].LerpFactor); })},
        {"FrameSlider_Stripe_AA_Width", holdsSame([&] { return double(surface().LinkStripe.WidthAA()); })},
        {"FrameSlider_Stripe_Max_Width", holdsSame([&] { return double(surface().LinkStripe.MaxWidth()); })},
        {"FrameSlider_Stripe_Min_Width", holdsSame([&] { return double(surface().LinkStripe.MinWidth()); })},
        // Performance.
        {"CheckBox_FileIO_Ind_Zip", readBy(save)},
        {"CheckBox_FileIO_Pack_Zip", readBy(save)},
        {"CheckBox_ClearDryMaskzw", readBy(save)},
        {"CheckBox_FPS_Acc_Mod", readBy(stroke)},
        {"CheckBox_singleFrameProgress", holdsSame([&] { return flag(stepper.SingleFrameMode); })},
        {"ComboBox_CachedRendering", holdsSame([&] { return double(int(s.Engine().RenderCacheMode())); })},
        {"SpinEdit_LOD", holdsSame([&] { return double(Form->Tools().PaperMatPanel()->PaperTextureLOD()); })},
        {"CheckBox_SaveUndo_StrokeUp", holdsSame([&] { return flag(s.Undo().FlagSaveUndoOnStrokeUp()); })},
        {"CheckBox_Brush_Correct_Transparency",
         holds([&] { return flag(Form->Display().UseBrushLayer()); }, [&](double v) { return flag(v != 0 && Settings->UIBrushDetailLevel() > 2); })},
        {"ComboBoxEx_Advection_Scheme", holdsSame([&] { return double(stepper.AdvectionScheme); })},
        {"FrameSlider_AlphaMask_Modulation", readBy(frames)},
        // The imprint moves the paper's graininess and softness.
        {"FrameSlider_Imprint_Transit", holds([&] { return Model().Value(TSettingId::sFormSettings_FrameSlider_Graininess); },
                                              [](double v) { return 1.0 - 0.5 * v; })},
        // The flow mask.
        {"CheckBox_FlowMask_Enabled", holdsSame([&] { return flag(flowMask.Enabled); })},
        {"ComboBox_GenFlowPattern", holds([&] { return double(flowMask.PatternFrames); },
                                          [](double v) { return std::array{3.0, 5.0, 10.0, 15.0, 20.0}.at(std::size_t(v)); })},
        {"FrBarSpinEdit_FlowMask_passcount", holdsSame([&] { return double(flowMask.PassCount); })},
        {"FrBarSpinEdit_FlowMask_Thres", holdsSame([&] { return double(flowMask.Thres); })},
        {"FrBarSpinEdit_FlowMaskVelMul0", holdsSame([&] { return double(flowMask.VelMul0); })},
        {"FrBarSpinEdit_FlowMaskVelMul1", holdsSame([&] { return double(flowMask.VelMul1); })},
        {"FrBarSpinEdit_FlowPattern_u_Normalized", holdsSame([&] { return double(flowMask.PatternUNormalized); })},
        {"FrBarSpinEdit_FllodFillSrcThres", readBy(stroke)},
        // Lifting the settled paint ("Lift paint").
        {"FrBarSpinEdit_InteractiveLift_Thres_Wetness0", readBy(lift)},
        {"FrBarSpinEdit_InteractiveLift_Thres_Wetness1", readBy(lift)},
        {"FrBSE_InteractiveLift_Thres_SDF0", readBy(lift)},
        {"FrBSE_InteractiveLift_Thres_SDF1", readBy(lift)},
        // The settled paint's "apart" values.
        {"CheckBox_UseGeneratedApart", holdsSame([&] { return flag(s.Support().PaintSettler().UseGeneratedApart); })},
        {"FrBarSpinEdit_ApartDefaultValue0", readBy(click("Button_Convert_Apart"))},
        // Set before.
        {"CheckBox_Settle_Auto_Regional", holdsSame([&] { return flag(s.Support().PaintSettler().AutoRegional); })},
        {"FrBarSpinEdit_DryUpFlagFallOff", holdsSame([&] { return double(s.Support().PaintSettler().DryUpFlagFallOff); })},
        {"ComboBox_InteractiveLift", holds([&] { return double(s.Support().PaintLifter().LiftInterval()); },
                                           [](double v) { return std::array{5.0, 10.0, 20.0, 50.0, 100.0}.at(std::size_t(v)); })},
        {"FrameSlider_Cursor_Size", holds([&] { return double(Form->HUD().DotCursorPixels()); },
                                          [&](double v) { return double(DotCursorPixels(float(v), ppi)); })},
        {"CheckBox_DabEnabled", holdsSame([&] { return flag(head.DabEnabled()); })},
        {"FrBarSpinEdit_DabLoadStrength", holdsSame([&] { return double(head.BrushLoading->DabLoadStrength); })},
        {"CheckBox_RootTurn_Lock", holdsSame([&] { return flag(head.AutoRootTurnLock()); })},
        {"CheckBox_Fix_Cross_Chain", holdsSame([&] { return flag(surface().LinkMesh.Settings().FixCrossChain); })},
        {"FrameSlider_VeryEasyWetness", holdsSame([&] { return double(head.VeryEasyWetness.VeryEasyWetness); })},
        {"CheckBox_Paste_Replace",
         holdsSame([&] { return flag(s.Support().ImageImporter().ImportMode == TImportMode::imReplace); })},
        // (An import run meanwhile leaves the importer at its own last stage.)
        {"FrBarSpinEdit_Import_Stage", changesOnly(holdsSame([&] { return double(s.Support().ImageImporter().ProcessStage()); }))},
        // The artwork's alpha mode as it is (the colour panel's switch follows it: its own test).
        {"ComboBox_ArtworkAlphaMode", holdsSame([&] { return double(s.Support().AlphaModeMan().GetMode()); })},
        {"ComboBox_AlphaMode", holdsSame([&] { return double(s.Paper().ArtworkInfo.AlphaMode()); })},
        {"ComboBox_PaperTexMode", holdsSame([&] { return double(s.Paper().ArtworkInfo.PaperTexMode()); })},
        // The checker switch selects the transparent alpha mode, or no alpha.
        {"scGPSwitch_DisplayChecker", holdsSame([&] { return double(s.Paper().ArtworkInfo.AlphaMode()); })},
        // The simulation step's passes and periods.
        {"CheckBox_Color_Advection_Enabled", holdsSame([&] { return flag(stepper.AdvectionEnabled); })},
        {"CheckBox_Mask_Evolution_Enabled", holdsSame([&] { return flag(stepper.WetMaskEnabled); })},
        {"CheckBox_Dry_Mask_Evolution_Enabled", holdsSame([&] { return flag(stepper.DryMaskEnabled); })},
        {"CheckBox_WaterFlow_LBM_Enabled", holdsSame([&] { return flag(stepper.WaterFlowEnabled); })},
        {"FrameSlider_WetMask_Sync_Interval", holds([&] { return double(stepper.WetMaskSyncPeriod); }, whole)},
        {"CheckBox_ScissorFlow", holdsSame([&] { return flag(stepper.ScissorFlow); })},
        {"FrameSlider_FlowSimFreq", holds([&] { return double(stepper.FlowSimPeriod); }, whole)},
        {"CheckBox_BlurPassEnabled", holdsSame([&] { return flag(stepper.BlurKernel.Enabled); })},
        {"FrBarSpinEdit_Blender_StepInTexel",
         holds([&] { return double(s.Sim().PigmentBlender().Stroke2D.StepSizeInTexel); }, [](double v) { return std::nearbyint(v); })},
        // The brush's skeleton.
        {"CheckBox_NormalizeAngles", holdsSame([&] { return flag(head.Tufts->SkeletonSettings.NormalizeAngles); })},
        {"FrameSlider_Jump_Threshold", holdsSame([&] { return double(head.Tufts->SkeletonSettings.JumpThreshold); })},
        {"CheckBox_Tail_Lock", holdsSame([&] { return flag(head.Tufts->SkeletonSettings.TailLock); })},
        {"CheckBox_Brush_Avoid_Spread_Fluctuate",
         holdsSame([&] { return flag(head.Tufts->SkeletonSettings.AvoidSpreadFluctuate); })},
    };
    // Pushed rows whose effect a test of their own drives through the window, and where.
    const std::map<std::string_view, std::string_view> ownTest = {
        {"ComboBoxEx_UI_Language", "ALanguageChangeTranslatesCaptionsItemsAndTabs"},
        {"ComboBox_StylusAPI", "TheStylusAPILabelSwitchesThePointerPathAndShowsIt"},
        {"ComboBox_User_Mode", "TheLevelListShowsTheDebugPageAndReachesTheMainWindow"},
        {"FrBarSpinEdit_PickupSize", "StampProgram.PickupTakesThePaintUnderTheStampAndClearEmptiesIt (the program binds the stamp)"},
        {"CheckBox_Dial_Enabled", "PeripheralsProgram.TheDialDrivesItsMenuAndTheCapturePenLoadsItsColour (a scripted dial)"},
        {"ComboBox_Beta_Level", "TheLevelDecidesSectionsRowsAndBetaLevels"},
        {"SpdBtn_Show_Paper_Grid", "ThePaperGridAndTheDrawingAidFollowTheirButtons"},
        {"SpdBtn_Show_Rotation_Hint", "ThePaperGridAndTheDrawingAidFollowTheirButtons"},
        {"GeometricAidAngle", "ThePaperGridAndTheDrawingAidFollowTheirButtons"},
        {"Button_Toggle_WholeView", "TheViewAndWindowButtonsRunTheirActions"},
        {"SpdBtn_PopupColorPicker", "TheViewAndWindowButtonsRunTheirActions"},
        {"Button_Toggle_HUDConsole", "ThePadButtonsOpenTheTiltPadAndTheConsole"},
        {"Button_Toggle_HUDSettlePaintTimer", "TheViewAndWindowButtonsRunTheirActions"},
        {"Button_Toggle_HUDBrushTilt", "ThePadButtonsOpenTheTiltPadAndTheConsole"},
        {"EasyWetnessLevel", "TheEasyWetnessLevelsBoxReachesTheBrushAndKeepsItsLevel"},
        {"PageControlMain", "RestartProgram (the page comes back)"},
        {"rawUnit", "RestartProgram (the paper panel's unit comes back)"},
        {"FrColorButton_PaperBaseColor", "TheBaseColourPaintsTheCanvasAroundThePaper (a colour is picked in its picker)"},
    };
    // Rows that reach nothing yet, with the window they wait for, and rows with no consumer.
    const std::set<std::string> waiting = WaitingRows();
    ASSERT_FALSE(waiting.empty()) << "the waiting list";

    // A switch of the system mode from a lite mode to the full one asks whether to convert the
    // painting: yes.
    QStringList asked;
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        asked << q.Caption;
        return q.Buttons.contains("Yes") ? QStringLiteral("Yes") : q.Default;
    });
    const TFinally noAnswers{[] { TModalAnswerer::SetHandler({}); }};
    const auto showControl = [&](const TSettingsPageSection& section) {
        Settings->SetActiveTab(section.Page == "Debug" ? mtDebug : mtAppMenu);
        if (TRollUpPanel* panel = Settings->Section(section.Name)) panel->SetRollUpState(false);
    };
    for (const TSettingsPageSection& section : SettingsWindowPages())
        for (const TSettingsPageControl& c : section.Controls) {
            const TSettingInfo& row = SettingInfo(c.Id);
            if (row.Use != TSettingUse::suPushOnChange) continue;
            const std::string name(row.Control);
            SCOPED_TRACE(name);
            // The brush pen's rows need its library: its own program test walks that section.
            if (section.Name == "scExPanel_BrushPen" && c.Widget != TSettingsWidgetKind::swRollUp) continue;
            // The caption menu's items move their panels' windows: their own tests.
            if (section.Page == "Menu") continue;
            if (ownTest.contains(name) || waiting.contains(name)) {
                EXPECT_FALSE(reaches.contains(name)) << "checked twice";
                continue;
            }
            showControl(section);
            TReach reach;
            if (c.Widget == TSettingsWidgetKind::swRollUp) {
                // A section's roll-up row: the section itself rolls.
                TRollUpPanel* panel = Settings->findChild<TRollUpPanel*>(QString::fromStdString(name));
                ASSERT_TRUE(panel);
                reach = holdsSame([panel] { return panel->RollUpState() ? 1.0 : 0.0; });
            } else {
                const auto at = reaches.find(name);
                if (at == reaches.end()) {
                    ADD_FAILURE() << "a pushed row with no case: what does it reach?";
                    continue;
                }
                reach = at->second;
            }
            QWidget* control = Settings->findChild<QWidget*>(QString::fromStdString(name));
            ASSERT_TRUE(control);
            const double before = Model().Value(c.Id);
            const bool upFirst = before <= row.Min;
            if (reach.Work) {
                // Moved through its control, then read while its consumer works.
                ASSERT_TRUE(Nudge(control, upFirst));
                ASSERT_NE(Model().Value(c.Id), before);
                Model().StartReadLog();
                reach.Work();
                const std::vector<TSettingId> read = Model().StopReadLog();
                EXPECT_NE(std::find(read.begin(), read.end(), c.Id), read.end()) << "not read while its consumer works";
                Model().SetValue(c.Id, before);
                continue;
            }
            if (!reach.ChangesOnly) {
                EXPECT_FLOAT_EQ(float(reach.Held()), float(reach.Expected(before)));
            }
            // Down and up again; up first from the bottom of the range.
            for (bool up : {upFirst, !upFirst}) {
                const double was = Model().Value(c.Id);
                ASSERT_TRUE(Nudge(control, up));
                ASSERT_NE(Model().Value(c.Id), was);
                EXPECT_FLOAT_EQ(float(reach.Held()), float(reach.Expected(Model().Value(c.Id)))) << Model().Value(c.Id);
            }
            Model().SetValue(c.Id, before);
            EXPECT_FLOAT_EQ(float(reach.Held()), float(reach.Expected(before)));
        }
    EXPECT_TRUE(asked.empty() || asked == QStringList{"Confirmation"}) << asked.join(", ").toStdString();
    Model().SetItemIndex(TSettingId::sComboBox_Beta_Level, beta);
    Settings->SetUserLevel(0);
    Settings->SetDevModeEnabled(false);
}

// Every row the window leaves to its readers is read by them while they work. The rows come from
// the table, so a new read row without a case here fails. Each work runs once with the model's
// read log on, and every row of that work must show in it: the wet step (frames over wet paint),
// a stroke, the settle, the lift, the flow mask's step, a save, opening an older document, the
// pointer over the canvas, the debug views, and the developer buttons that take their values as
// they run.
TEST_F(SettingsWindow, ReadRowsAreReadWhileTheirConsumersWork)
{
    ShowWindow();
    ASSERT_TRUE(test::RunFrames(*Form, 2, false));
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    Settings->SetActiveTab(mtDebug);
    // A very-easy wetness an earlier test set (and set back to the factory's level 1) leaves the
    // brush at its driest and fully scratchy: the strokes here start from a middle level.
    const double veryEasy = Model().Value(TSettingId::sFrameSlider_VeryEasyWetness);
    Model().SetValue(TSettingId::sFrameSlider_VeryEasyWetness, 6);
    const TFinally veryEasyBack{[&] { Model().SetValue(TSettingId::sFrameSlider_VeryEasyWetness, veryEasy); }};
    TPaintingSession& s = *Form->Session();
    const glm::vec2 paper = s.Sim().PaperSize();
    const auto frames = [&] { ASSERT_TRUE(test::RunFrames(*Form, 3, false)); };
    const auto stroke = [&] {
        ASSERT_NO_FATAL_FAILURE(test::BunchedMouseStrokeOnCanvas(*Form, {-0.3f * paper.x, 0.0f}, {0.3f * paper.x, 0.0f}, 12, 1));
    };
    const auto ready = [&] { ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); })); };
    const auto action = [&](const char* name) {
        return [&, name] {
            ready();
            Form->Commands().Action(name)->trigger();
        };
    };
    const auto click = [&](const char* button) {
        return [this, button] {
            auto* b = Settings->findChild<QPushButton*>(button);
            ASSERT_TRUE(b) << button;
            b->click();
        };
    };
    // With a row set for the work's length.
    const auto with = [&](TSettingId id, double v, std::function<void()> work) {
        return [&, id, v, work] {
            const double was = Model().Value(id);
            Model().SetValue(id, v);
            work();
            Model().SetValue(id, was);
        };
    };
    QTemporaryDir saves;
    const auto save = [&] { SaveAs(saves.filePath("read.qaw")); };
    // The painting saved and then opened as a document of version 14 says it is (the oldest
    // this program opens); after, the painting as saved opened again.
    const QString current = saves.filePath("current.qaw"), older = saves.filePath("older.qaw");
    const auto open = [&](const QString& file) {
        return [&, file] {
            ready();
            ASSERT_TRUE(Form->Commands().LoadArtworkWithChecking(file.toStdString(), false, true))
                << Form->Commands().IO()->LastErrorMsg;
        };
    };
    const auto saveAsOlder = [&] {
        ASSERT_NO_FATAL_FAILURE(SaveAs(current));
        test::WriteDocumentAsVersion(current.toStdString(), older.toStdString(), 14);
    };
    // The pointer over the canvas, the brush not fading out meanwhile ("Auto hide" off: its
    // fade follows the clock).
    const auto pointer = [&] {
        QTest::mouseMove(Form->Canvas(), Form->GetCursorPosFromScenePos({0.0f, 0.0f}).toPoint());
        with(TSettingId::sCheckBox_Brush_AutoHide, 0, frames)();
        EXPECT_GT(Form->Display().BrushOpacity(), 0.0f) << "the brush shows";
    };
    // Each work: what runs before the read log starts, what runs in it, and what puts things
    // back after it stops.
    struct TWork {
        std::function<void()> Before, During, After = {};
    };
    using I = TSettingId;
    // A wet brush (easy level 10), whatever wetness earlier tests left it with.
    const auto wetStroke = with(I::sEasyWetnessLevel, 10, stroke);
    const auto convertToRGB = [&] {
        ready();
        click("ButtonConvertToRGB")();
    };
    // "Rubber" (G) cycles the pigment adjuster's modes round to off; "Pusher" toggles.
    const auto adjusterStroke = [&] {
        QAction* rubber = Form->Commands().Action("Action_Cycle_Pigment_Adjuster");
        rubber->trigger();
        ASSERT_NE(s.Head().PigmentAdjusterMode(), TPigmentAdjusterMode::paOff);
        const TFinally off{[&] {
            for (int i = 0; i < 4 && s.Head().PigmentAdjusterMode() != TPigmentAdjusterMode::paOff; ++i) rubber->trigger();
        }};
        stroke();
        frames();
    };
    const auto pusherStroke = [&] {
        // Its hint asks whether to rewet the strokes first: no.
        TModalAnswerer::SetHandler([](const TModalQuestion& q) { return q.Buttons.contains("No, thanks") ? QString("No, thanks") : q.Default; });
        const TFinally noAnswers{[] { TModalAnswerer::SetHandler({}); }};
        QAction* pusher = Form->Commands().Action("Action_Toggle_Pusher");
        pusher->trigger();
        ASSERT_TRUE(s.Head().PusherMode());
        const TFinally off{[&] { pusher->trigger(); }};
        stroke();
    };
    // Frames until the simulation has stepped past a wet-mask sync (a frame need not step).
    const auto wetSteps = [&] {
        TSimStepper& stepper = s.Sim().Stepper();
        const int until = stepper.StepCount + stepper.WetMaskSyncPeriod + 2;
        for (int i = 0; i < 100 && stepper.StepCount < until; ++i) ASSERT_TRUE(test::RunFrames(*Form, 1, false));
        EXPECT_GE(stepper.StepCount, until);
    };
    // The brush drawn outlined, its lit surface inside: the brush look set to it, then the
    // level's look again.
    const auto outlinedBrush = [&] {
        Model().SetItemIndex(I::sComboBoxEx_Brush_Visual, 1);
        Model().SetItemIndex(I::sComboBoxEx_Brush_Visual, 0);
        ASSERT_EQ(Form->Display().BrushVisualShader(), TBrushShader::bsOutlined);
        pointer();
        const int level = Model().ItemIndex(I::sComboBox_BrushDetails);
        Model().SetItemIndex(I::sComboBox_BrushDetails, level == 0 ? 1 : 0);
        Model().SetItemIndex(I::sComboBox_BrushDetails, level);
    };
    // A layer added, and merged down again.
    int layers = 0;
    const auto addLayer = [&] {
        ready();
        layers = s.Layers().Count();
        action("Action_LayerAdd")();
        ASSERT_EQ(s.Layers().Count(), layers + 1);
        // The upper layer active ("Cycle Layers", L), so there is one below it to merge into.
        for (int i = 0; i < layers + 1 && s.Layers().ActiveLayerIndex() + 1 >= s.Layers().Count(); ++i)
            action("ActionLayerCycle")();
        ASSERT_LT(s.Layers().ActiveLayerIndex() + 1, s.Layers().Count());
    };
    const auto mergeLayers = [&] {
        const int steps = s.Undo().UndoCount();
        action("Action_Layer_Merge")();
        EXPECT_EQ(s.Undo().UndoCount(), std::min(steps + 1, s.Undo().LevelOfUndo())) << "merged";
    };
    // The emptied upper layer deleted.
    const auto deleteLayer = [&] {
        TModalAnswerer::SetHandler([](const TModalQuestion& q) { return q.Buttons.contains("Yes") ? QString("Yes") : q.Default; });
        const TFinally noAnswers{[] { TModalAnswerer::SetHandler({}); }};
        action("Action_LayerDelete")();
        EXPECT_TRUE(WaitUntil([&] { return s.Layers().Count() == layers; }));
    };
    const std::vector<std::pair<std::string, TWork>> works = {
        {"stroke", {{}, stroke}},
        {"wet stroke", {{}, wetStroke}},
        {"wet step", {wetStroke, wetSteps}},
        {"settle", {stroke, action("Action_SettlePaint")}},
        {"lift", {stroke, action("Action_LiftPaint")}},
        {"flow mask", {{}, with(I::sCheckBox_FlowMask_Enabled, 1, [&] { stroke(); frames(); })}},
        {"save", {{}, save}},
        {"old document load", {saveAsOlder, open(older), open(current)}},
        {"pointer move", {{}, pointer}},
        {"dry", {wetStroke, [&] { action("Action_DryPaper")(); frames(); }}},
        {"rubber", {{}, adjusterStroke}},
        {"pusher", {{}, pusherStroke}},
        // The settled paint drawn another way than the default's.
        {"bicubic settled paint", {{}, with(I::sComboBox_SettledPaintRenderMode, 0, frames)}},
        {"checker", {{}, with(I::sscGPSwitch_DisplayChecker, 1, frames)}},
        {"wet area shown", {wetStroke, with(I::sSpdBtn_WetArea_Show, 1, frames)}},
        {"texture inspector", {{}, with(I::sComboBox_Debug_Texture_Show_Channel, 1, frames)}},
        // A stroke adds an undo step while the inspector shows.
        {"stroke under the texture inspector", {{}, with(I::sComboBox_Debug_Texture_Show_Channel, 1, [&] {
             stroke();
             ready();  // its undo step kept
         })}},
        {"paper debug view", {{}, with(I::sComboBox_Debug_Paper_Vis, 1, with(I::sCheckBox_useBiasScale, 1, frames))}},
        {"outlined brush", {{}, outlinedBrush}},
        // A wetness step shows the brush's loading beside it for a while.
        {"wetness step", {{}, [&] { action("Action_Wetness_More")(); frames(); }, action("Action_Wetness_Less")}},
        {"merge layers", {addLayer, mergeLayers, deleteLayer}},
        {"stain", {{}, with(I::sFrameImageSlider_Stain_fr_Bottom, 0.5, [&] { wetStroke(); frames(); })}},
        {"settle with FB remap", {stroke, with(I::sCheckBox_SP_FB_Remap, 1, action("Action_SettlePaint"))}},
        {"stroke with ws override", {{}, with(I::sCheckBox_ws_override, 1, stroke)}},
        {"Soften Aggre", {{}, click("Button_FixAggre")}},
        {"To Damp", {{}, click("Button_ToDamp")}},
        {"Clean FB Hidden Color", {stroke, click("Button_CleanFBHiddenColor")}},
        {"Mask max tch", {{}, click("ButtonFixDryMaskMap")}},
        {"Pad", {{}, click("Button_FlowMask_Pad")}},
        {"Gen Apart", {{}, click("Button_GenerateApart")}},
        {"Gen Apart with remap", {{}, with(I::sCheckBox_GenApart_Remap, 1, click("Button_GenerateApart"))}},
        {"Run all passes", {{}, click("Button_GenApartAllPasses")}},
        {"Run P1", {{}, click("Button_GenApart_RunPass4")}},
        {"Blur Run", {{}, click("Button18")}},
        {"Set Apart", {{}, click("Button_Convert_Apart")}},
        {"Convert to RGBA", {convertToRGB, click("ButtonConvertToRGBA")}},
        {"Gen Flow Pattern", {{}, click("Button_GenFlowPattern")}},
        {"Gen Gaussian", {{}, click("Button_GenGuassian")}},
    };
    std::map<std::string, std::set<TSettingId>> readIn;
    for (const auto& [name, work] : works) {
        SCOPED_TRACE(name);
        if (work.Before) {
            ASSERT_NO_FATAL_FAILURE(work.Before());
        }
        Model().StartReadLog();
        work.During();
        const std::vector<TSettingId> read = Model().StopReadLog();
        readIn[name].insert(read.begin(), read.end());
        if (work.After) {
            ASSERT_NO_FATAL_FAILURE(work.After());
        }
    }
    // The work each row is read in.
    const std::map<std::string_view, std::string_view> readBy = {
        // The simulation step, while the paper is wet.
        {"BMDSpinEdit_Fix_mx_rho_Max", "wet step"},
        {"BMDSpinEdit_Fix_mx_rho_thres", "wet step"},
        {"CheckBox_PatchEdgeColor", "wet step"},
        {"CheckBox_SoftenAggreAfterStroke", "wet step"},
        {"CheckBox_Stripe_Footprint_Center", "wet step"},
        {"FrBarSpinEdit_AggreSoften_Thres", "wet step"},
        {"FrBarSpinEdit_DryUpStrokeMaskingThress", "wet step"},
        {"FrBarSpinEdit_RemoveLaidPureWaterSpread", "wet step"},
        {"FrameSlider_Aggre_Update_Frequency", "wet step"},
        {"FrameSlider_Blur_Wetness_Thres", "wet step"},
        {"FrameSlider_Pusher_Deg", "wet step"},
        {"FrameSlider_Stripe_Pos_Lerp", "wet step"},
        {"FrameSlider_WetMask_Sync_F0_Multiplier", "wet step"},
        {"FrameSlider_WetMask_Sync_Thres", "wet step"},
        {"SpinEdit_PatchIndex", "wet step"},
        // The picture drawn: the settled paint's passes and the composite.
        {"CheckBox_ApplyPaperTex", "wet step"},
        {"CheckBox_FlowVector_Normalized", "wet step"},
        {"CheckBox_OneMoreBacking", "wet step"},
        {"CheckBox_Vexel_B", "wet step"},
        {"CheckBox_Vexel_DiamondSampling", "wet step"},
        {"CheckBox_Vexel_L", "wet step"},
        {"CheckBox_Vexel_O", "wet step"},
        {"CheckBox_Vexel_R", "wet step"},
        {"CheckBox_Vexel_T", "wet step"},
        {"CheckBox_Vexel_V4_5_BlendEnabled", "wet step"},
        {"ComboBox_Debug_Granulation", "wet step"},
        {"ComboBox_Granulation_AlphaMode", "wet step"},
        {"ComboBox_SettledPaintRenderMode", "wet step"},
        {"ComboBox_SettledPaintRenderMode2", "wet step"},
        {"FrBarSpinEditSettleKnob0", "wet step"},
        {"FrBarSpinEditSettleKnob1_vexel5", "wet step"},
        {"FrBarSpinEditSettleKnob2_Vexel5", "wet step"},
        {"FrBarSpinEditSettleKnob3", "wet step"},
        {"FrBarSpinEdit_Granulation_Debug_ClampThres", "wet step"},
        {"FrBarSpinEdit_Granulation_Mode", "wet step"},
        {"FrBarSpinEdit_SP_Apart", "wet step"},
        {"FrBarSpinEdit_SP_wetDryTransit", "wet step"},
        {"FrBarSpinEdit_Vexel45_Blend", "wet step"},
        {"FrBarSpinEdit_Vexel_central_mask", "wet step"},
        {"FrameSlider_Graininess", "wet step"},
        {"FrameSlider_NewRender_ColorDiffThres", "wet step"},
        {"FrameSlider_Softness", "wet step"},
        {"FrameSlider_wetDarkening", "wet step"},
        {"FrBarSpinEditSettleKnob1", "bicubic settled paint"},
        {"FrBarSpinEditSettleKnob2", "bicubic settled paint"},
        {"CheckBox_FullPageGranulation", "checker"},
        {"scGPSwitch_DisplayChecker", "checker"},
        {"CheckBox_WetAreaVis_combine", "wet area shown"},
        {"FrameSlider_WetVisThres", "wet area shown"},
        {"FrameSlider_WetVisWeight", "wet area shown"},
        {"FrameSlider_Flash", "dry"},
        {"ComboBox_Debug_Texture_Show_Channel", "texture inspector"},
        {"ComboBox_Cadencer", "stroke"},
        {"CheckBox_DebugUndoBuffer", "stroke under the texture inspector"},
        {"CheckBox_UseSpecialVis", "texture inspector"},
        {"CheckBox_UseSpecialVis_Negate", "texture inspector"},
        {"CheckBox_Vis_Tex_Interpolate", "texture inspector"},
        {"CheckBox_useBiasScale", "paper debug view"},
        {"SpinEdit_vis_bias", "paper debug view"},
        {"SpinEdit_vis_scale", "paper debug view"},
        // The brush over the canvas.
        {"CheckBox_Brush_Vis_Checker", "pointer move"},
        {"CheckBox_TuftMesh_Visible", "pointer move"},
        {"FrBarSpinEdit_alpha", "wetness step"},
        {"CheckBox_Brush_Vis_Tex", "outlined brush"},
        // The stroke's own steps.
        {"CheckBox_Depth_Test", "stroke"},
        {"CheckBox_ws_override", "stroke"},
        {"CheckBox_Link_Mesh", "stroke"},
        {"CheckBox_MultiPass_FB", "stroke"},
        {"CheckBox_MultiPass_Footprint", "stroke"},
        {"CheckBox_Scissoring", "stroke"},
        {"CheckBox_Tuft_Mesh", "stroke"},
        {"FrBarSpinEdit_Apart_Scale", "stroke"},
        {"FrBarSpinEdit_Apart_Scale_forStripe", "stroke"},
        {"FrameSlider_FPSMod", "stroke"},
        {"FrameSlider_Stripe_Rect_Thres", "stroke"},
        {"FrameSlider_Stripe_Rect_Thres_MainMesh", "stroke"},
        {"FrameSlider_FPSMod_PressMod", "stroke"},
        {"FrameSlider_ws_Override", "stroke with ws override"},
        {"FrameSlider_Stain_DryMask_Thres", "stain"},
        {"FrameSlider_Stain_Src_Multiplier", "stain"},
        // The pigment adjuster's strokes lay little water: they decide on the dry mask's update.
        {"CheckBoxAlwaysUpdateDryMask", "rubber"},
        {"FrameSlider_Rubber_Degree", "rubber"},
        {"FrameSlider_Rubber_Lerp", "rubber"},
        {"FrameSlider_rubber_Sync_Freq", "rubber"},
        {"CheckBox_PusherUpdatesAggre", "pusher"},
        // Settling, lifting, merging.
        {"CheckBox_ClearFBOnSettlingWetPaint", "settle"},
        {"CheckBox_onSettling_DryMaskFill", "settle"},
        {"CheckBox_SP_AlphaFix", "settle"},
        {"CheckBox_SP_AlphaFix_thinOnly", "settle"},
        {"CheckBox_SP_FB_Remap", "settle"},
        {"FrBarSpinEdit_ClearFB_onsettlingWetPaint_Thres", "settle"},
        {"FrBarSpinEdit_FB_reduce_multiplier_bottom", "settle"},
        {"FrBarSpinEdit_FB_reduce_multiplier_top", "settle"},
        {"FrBarSpinEdit_SP_Patch_Remap0", "settle"},
        {"FrBarSpinEdit_SP_Patch_Remap1", "settle"},
        {"FrBarSpinEdit_SP_SettleThre0", "settle"},
        {"FrBarSpinEdit_SP_SettleThre1", "settle"},
        {"FrBarSpinEdit_SP_SettleThre2", "settle"},
        {"FrBarSpinEdit_SP_WetRange", "settle"},
        {"FrBarSpinEdit_SP_WetThres", "settle"},
        {"FrBarSpinEdit_SP_FB_Remap0", "settle with FB remap"},
        {"FrBarSpinEdit_SP_FB_Remap1", "settle with FB remap"},
        {"FrBarSpinEdit_FB_reduce_multiplier_LayerMerge", "merge layers"},
        // The flow mask's step.
        {"ComboBox_FlowMaskVelocityMode", "flow mask"},
        {"FrBarSpinEdit_FlowMaskDiffuseMul", "flow mask"},
        {"FrBarSpinEdit_FlowMaskDissipateRate", "flow mask"},
        {"FrBarSpinEdit_FlowMaskVelDeltaMul", "flow mask"},
        {"FrBarSpinEdit_FlowMaskVelMapTCScale", "flow mask"},
        {"FrBarSpinEdit_FlowMask_SrcStrength", "flow mask"},
        {"FrBarSpinEdit_FlowMask_VelMapRemapScaleX", "flow mask"},
        {"FrBarSpinEdit_FlowMask_VelMapRemapScaleY", "flow mask"},
        {"FrBarSpinEdit_FlowMask_VelMapRemapShiftX", "flow mask"},
        {"FrBarSpinEdit_FlowMask_VelMapRemapShiftY", "flow mask"},
        // A save, and opening a document older than version 15.
        {"CheckBox_ExchangeFormat", "save"},
        {"CheckBox_SoftenAggreAfterArtworkLoad", "old document load"},
        // The developer buttons.
        {"SpinEdit_FixAggrePassCount", "Soften Aggre"},
        {"FrBarSpinEdit_ToDampDeg", "To Damp"},
        {"FrBarSpinEdit_ToDampWetThres", "To Damp"},
        {"CheckBox_CleanColorDebug", "Clean FB Hidden Color"},
        {"FrBarSpinEdit_CleanFBApart", "Clean FB Hidden Color"},
        {"FrBarSpinEdit_CleanFBHiddenColorT0", "Clean FB Hidden Color"},
        {"FrBarSpinEdit_CleanFBHiddenColorT1", "Clean FB Hidden Color"},
        {"FrBarSpinEdit_CleanFBHiddenColorWetThres", "Clean FB Hidden Color"},
        {"FrBarSpinEdit_CleanFBLOD", "Clean FB Hidden Color"},
        {"FrameSlider_Fill_Thres", "Mask max tch"},
        {"FrameSlider_Fill_Thres2", "Mask max tch"},
        {"FrBarSpinEdit_FlowMask_PadCount", "Pad"},
        {"FrBarSpinEdit_GenApartPass", "Gen Apart"},
        {"CheckBox_GenApart_Remap", "Gen Apart"},
        {"ComboBox_GenApart_Edge_Mode", "Gen Apart"},
        {"FrBarSpinEdit_GenApart_BlurClamp", "Gen Apart"},
        {"FrBarSpinEdit_GenApart_BlurDirCount", "Gen Apart"},
        {"FrBarSpinEdit_GenApart_BlurQual", "Gen Apart"},
        {"FrBarSpinEdit_GenApart_BlurSize", "Gen Apart"},
        {"FrBarSpinEdit_GenApart_Mask_Range0_p2", "Gen Apart"},
        {"FrBarSpinEdit_GenApart_Mask_Range1_p2", "Gen Apart"},
        {"FrBarSpinEdit_GenApart_Remap0", "Gen Apart"},
        {"FrBarSpinEdit_GenApart_Thres0", "Gen Apart"},
        {"FrBarSpinEdit_GenApart_Thres1", "Gen Apart"},
        {"FrBarSpinEdit_GenApart_laplace_mul", "Gen Apart"},
        {"FrBarSpinEdit_GenApart_Remap1", "Gen Apart with remap"},
        {"FrBarSpinEdit_GenApart_Mask_Range0", "Run P1"},
        {"FrBarSpinEdit_GenApart_Mask_Range1", "Run P1"},
        {"CheckBox_GenApart_Blur_AutoUpdate_Edge", "Blur Run"},
        {"ComboBox_GenApart_Blur_Mode", "Blur Run"},
        {"FrBarSpinEdit_ApartDefaultValue1", "Set Apart"},
        {"FrBarSpinEdit_ConvertRGBA_Opaque", "Convert to RGBA"},
        {"FrBarSpinEdit_FallOffP0", "Gen Gaussian"},
        {"FrBarSpinEdit_FallOffP1", "Gen Gaussian"},
    };
    // Rows an every-setting observer takes when they change (the object keeps its copy): what it
    // holds for the model's value.
    TBrushHead& head = s.Head();
    const std::map<std::string_view, std::pair<std::function<double()>, std::function<double(double)>>> takenOnChange = {
        {"FrameSlider_Stripe_Mul", {[&] { return double(head.StripeMul); }, [](double v) { return v; }}},
        {"FrameSlider_Stripe_Thres_Low", {[&] { return double(head.StripeThresLow); }, [](double v) { return v; }}},
        {"FrameSlider_Stripe_Thres_Up", {[&] { return double(head.StripeThresUp); }, [](double v) { return v; }}},
    };
    // Rows whose reader a test of its own drives, and where.
    const std::map<std::string_view, std::string_view> ownTest = {
        {"FrBarSpinEdit_Stamp2D_Scaling", "StampProgram.TheBrushTypeSwitchesBetweenTuftsAndTheStampsSquare (the program binds the stamp)"},
    };
    // A row no work here reads: the checker's shift, read by the uncached paint view program,
    // which the screen never draws with (its view caches keep their own programs in every
    // render mode).
    const std::set<std::string_view> unread = {"CheckBox_CheckerBoard_Shifting"};
    // Rows that wait for work or have no consumer (SettingsWaiting.rows).
    const std::set<std::string> waiting = WaitingRows();
    ASSERT_FALSE(waiting.empty()) << "the waiting list";
    std::set<std::string, std::less<>> visited;
    for (const TSettingsPageSection& section : SettingsWindowPages())
        for (const TSettingsPageControl& c : section.Controls) {
            const TSettingInfo& row = SettingInfo(c.Id);
            if (row.Use != TSettingUse::suReadEachUse) continue;
            const std::string name(row.Control);
            SCOPED_TRACE(name);
            if (takenOnChange.contains(name)) visited.insert(name);
            if (waiting.contains(name) || unread.contains(std::string_view(name)) || ownTest.contains(std::string_view(name))) {
                EXPECT_FALSE(readBy.contains(name) || takenOnChange.contains(name)) << "waits, yet has a case";
                continue;
            }
            if (const auto taken = takenOnChange.find(name); taken != takenOnChange.end()) {
                const auto& [held, expected] = taken->second;
                EXPECT_FALSE(readBy.contains(name)) << "checked twice";
                const double before = Model().Value(c.Id);
                for (double v : {row.Min, row.Max, before}) {
                    Model().SetValue(c.Id, v);
                    EXPECT_FLOAT_EQ(float(held()), float(expected(Model().Value(c.Id)))) << v;
                }
                continue;
            }
            visited.insert(name);
            std::string seen;
            for (const auto& [work, read] : readIn)
                if (read.contains(c.Id)) seen += (seen.empty() ? "" : ", ") + work;
            const auto at = readBy.find(name);
            if (at == readBy.end()) {
                ADD_FAILURE() << name << ": a read row with no case; read in: " << seen;
                continue;
            }
            EXPECT_TRUE(readIn[std::string(at->second)].contains(c.Id)) << name << " not read in " << at->second << "; read in: " << seen;
        }
    for (const auto& [name, work] : readBy) EXPECT_TRUE(visited.contains(name)) << name << " is no read row of the window";
    for (const auto& [name, taken] : takenOnChange) EXPECT_TRUE(visited.contains(name)) << name << " is no read row of the window";
    Settings->SetUserLevel(0);
    Settings->SetDevModeEnabled(false);
}

// The map buttons of the Debug page change the active layer's maps: "Clear DryMask" and
// "Clear DryPaintMap" leave their maps empty and the wet paint as it is; "Negate Color" turns
// the paint's colours over (1 - c, alpha kept), and a second click brings them back.
TEST_F(SettingsWindow, MapButtonsClearAndNegateTheActiveLayersMaps)
{
    ShowWindow();
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    Settings->SetActiveTab(mtDebug);
    TPaintingSession& s = *Form->Session();
    TModPaintSim& sim = s.Sim();
    ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
    const auto map = [&](const std::string& name) {
        for (TMapDump& d : s.ReadMaps())
            if (d.Name == name) return d;
        return TMapDump{};
    };
    const auto click = [&](const char* name) {
        auto* button = Settings->findChild<QPushButton*>(name);
        if (button) button->click();
        return button != nullptr;
    };
    // A checkered corner in each map.
    Form->Canvas()->makeCurrent();
    std::vector<float> checker(8 * 8 * 4);
    for (std::size_t i = 0; i < checker.size(); ++i) checker[i] = ((i / 4) + (i / 32)) % 2 ? 0.75f : 0.25f;  // 8-bit exact
    const std::pair<TGLMatLibPingPong*, const char*> maps[] = {
        {&sim.DryPaintSet(), "DryMaskMap"}, {&sim.DryPaintSet(), "DryPaintMap"}, {&sim.PaintMapSet(), "PaintMap"}};
    for (const auto& [set, name] : maps)
        for (TGLTexture* t : {&set->Read(name), &set->Write(name)})
            WriteTextureRect(*t, {0, 0, 8, 8}, GL_FLOAT, std::as_bytes(std::span(checker)));
    const TMapDump paint = map("PaintMap");
    ASSERT_FALSE(paint.Texels.empty());

    struct TCleared {
        const char* Button;
        const char* Map;
        glm::vec4 Empty;
    };
    const TCleared cleared[] = {
        {"Button_ClearDryMask", "DryMaskMap", glm::vec4(sim.DefaultApartValue(), 0.0f, 0.0f, 0.0f)},
        {"Button_ClearDryPaintMap", "DryPaintMap", sim.GetPaintMapClearColor()},
    };
    // (Within a step of an 8-bit map: the dry mask keeps bytes.)
    const auto notEmpty = [](const TMapDump& d, const glm::vec4& empty) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < d.Texels.size(); ++i) n += std::abs(d.Texels[i] - empty[int(i % 4)]) > 1.0f / 255;
        return n;
    };
    for (const TCleared& c : cleared) {
        SCOPED_TRACE(c.Button);
        ASSERT_GT(notEmpty(map(c.Map), c.Empty), 0u) << "the corner is painted";
        ASSERT_TRUE(click(c.Button));
        const TMapDump after = map(c.Map);
        ASSERT_FALSE(after.Texels.empty());
        EXPECT_EQ(notEmpty(after, c.Empty), 0u);
    }
    EXPECT_EQ(map("PaintMap").Texels, paint.Texels) << "the wet paint stays";

    ASSERT_TRUE(click("Button_NegateColor"));
    const TMapDump negated = map("PaintMap");
    ASSERT_EQ(negated.Texels.size(), paint.Texels.size());
    float worst = 0;
    for (std::size_t i = 0; i < paint.Texels.size(); ++i)
        worst = std::max(worst, std::abs(negated.Texels[i] - (i % 4 == 3 ? paint.Texels[i] : 1.0f - paint.Texels[i])));
    EXPECT_LE(worst, 1e-6f) << "colours turned over, alpha kept";
    ASSERT_TRUE(click("Button_NegateColor"));
    worst = 0;
    const TMapDump back = map("PaintMap");
    for (std::size_t i = 0; i < paint.Texels.size(); ++i) worst = std::max(worst, std::abs(back.Texels[i] - paint.Texels[i]));
    EXPECT_LE(worst, 1e-6f) << "and back";
    Settings->SetUserLevel(0);
    Settings->SetDevModeEnabled(false);
}

// "Fix Mipmap" leaves both copies of the settled paint sampled without mipmaps; "Gen. Gaussian"
// makes the stamp's height field a 128 x 128 Gaussian again, high in the middle and low at the
// edge; "SDFGen" makes the distance fields of layers 1 and 2 anew from those (unpainted) layers.
TEST_F(SettingsWindow, TheGeneratorButtonsRemakeTheirMaps)
{
    ShowWindow();
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    Settings->SetActiveTab(mtDebug);
    TPaintingSession& s = *Form->Session();
    ASSERT_TRUE(WaitUntil([&] { return Form->CanUndoRedoNow(); }));
    const auto click = [&](const char* name) {
        auto* button = Settings->findChild<QPushButton*>(name);
        if (button) button->click();
        Form->Canvas()->makeCurrent();
        return button != nullptr;
    };
    const auto texels = [](TGLTexture& t) {
        std::vector<float> v(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
        ReadTexture(t, GL_FLOAT, std::as_writable_bytes(std::span(v)));
        return v;
    };
    Form->Canvas()->makeCurrent();

    TGLMatLibPingPong& dry = s.Sim().DryPaintSet();
    for (TGLTexture* t : {&dry.Read("DryPaintMap"), &dry.Write("DryPaintMap")}) SetTextureMipmapping(*t, true);
    ASSERT_TRUE(click("Button_FixMipmap"));
    for (TGLTexture* t : {&dry.Read("DryPaintMap"), &dry.Write("DryPaintMap")})
        EXPECT_EQ(t->MinFilter(), TGLMinFilter::miLinear) << t->Label();

    TGLTexture& stamp = s.Support().Stamp2DTextures().HeightFieldTexture();
    stamp.SetSize(16, 16);
    ASSERT_TRUE(click("Button_GenGuassian"));
    ASSERT_EQ(stamp.Width(), 128);
    ASSERT_EQ(stamp.Height(), 128);
    const std::vector<float> field = texels(stamp);
    const float middle = field[(64 * 128 + 64) * 4], corner = field[0];
    EXPECT_GT(middle, 0.5f);
    EXPECT_LT(corner, middle / 2) << "middle " << middle;

    TSDFGenerator& sdf = s.Display().SDFGenerator();
    ASSERT_NE(sdf.LayerSDFMap(2), nullptr) << "three layers";
    std::vector<float> checker(8 * 8 * 4);
    for (std::size_t i = 0; i < checker.size(); ++i) checker[i] = ((i / 4) + (i / 32)) % 2 ? 0.75f : 0.25f;
    for (int layer : {1, 2}) WriteTextureRect(*sdf.LayerSDFMap(layer), {0, 0, 8, 8}, GL_FLOAT, std::as_bytes(std::span(checker)));
    ASSERT_TRUE(click("Button_SDFGen"));
    for (int layer : {1, 2}) {
        SCOPED_TRACE(layer);
        TGLTexture& map = *sdf.LayerSDFMap(layer);
        const std::vector<float> v = texels(map);
        const std::size_t far = ((std::size_t(map.Height()) / 2) * std::size_t(map.Width()) + std::size_t(map.Width()) / 2) * 4;
        float worst = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                worst = std::max(worst, std::abs(v[(std::size_t(y) * std::size_t(map.Width()) + std::size_t(x)) * 4] - v[far]));
        EXPECT_LE(worst, 1.0f / 255) << "the corner is an empty layer's field again";
    }
    Settings->SetUserLevel(0);
    Settings->SetDevModeEnabled(false);
}

// The actions grid of the menu page: each button runs the main window's action of its duty,
// and the drop-down menus list the related actions.
TEST_F(SettingsWindow, TheActionsGridRunsTheMainWindowsActions)
{
    ShowWindow();
    auto* grid = Settings->findChild<QWidget*>("GridPanel_AppMenu");
    ASSERT_TRUE(grid);
    struct TCase {
        const char* Button;
        const char* Action;
        std::vector<QString> Menu;  // the drop-down's items by objectName ("" a separator)
    };
    const TCase cases[] = {
        {"scButton_Load", "Action_Load_Artwork",
         {"Action_Load_Artwork_ActiveLayer", "Action_LoadFromAutoSaveFolder", "Action_LoadAsFolder", "",
          "Action_Import_To_Artwork"}},
        {"scButton_Save", "Action_Save_Artwork",
         {"Action_Save_Artwork", "Action_SaveAs", "Action_SaveAsFolder", "", "Action_Export_Snapshot"}},
        {"scButton_New", "ActionNew", {}},
        {"scButton_Export", "Action_Export_Snapshot", {}},
        {"scButton_Clear", "Action_Clear_Artwork", {"Action_Clear_Artwork", "Action_Clear_Active_Layer", ""}},
        {"scButton_Undo", "Action_Undo", {}},
        {"scButton_Redo", "Action_Redo", {}},
        {"scButton_Exit", "Action_Exit", {}},
        {"scButton_Paste", "Action_Paste", {}},
        {"scButton_Copy", "Action_Copy", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Button);
        auto* button = grid->findChild<QToolButton*>(c.Button);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->defaultAction(), Form->Commands().Action(c.Action));
        std::vector<QString> items;
        if (button->menu())
            for (QAction* a : button->menu()->actions()) items.push_back(a->isSeparator() ? QString() : a->objectName());
        EXPECT_EQ(items, c.Menu);
    }
    // "Clear part of active layer" holds the two partial clears.
    auto* part = grid->findChild<QMenu*>("MIClearPart");
    ASSERT_TRUE(part);
    ASSERT_EQ(part->actions().size(), 2);
    EXPECT_EQ(part->actions()[0], Form->Commands().Action("Action_ClearActiveLayerWetPaintOnly"));
    EXPECT_EQ(part->actions()[1], Form->Commands().Action("Action_ClearActiveLayerSettledPaintOnly"));

    // A click runs the action: a stroke's undo step is taken back by "Undo".
    auto* undo = grid->findChild<QToolButton*>("scButton_Undo");
    int runs = 0;
    const auto connection = QObject::connect(Form->Commands().Action("Action_Undo"), &QAction::triggered, [&] { ++runs; });
    Form->Commands().Action("Action_Undo")->setEnabled(true);
    QTest::mouseClick(undo, Qt::LeftButton);
    QObject::disconnect(connection);
    EXPECT_EQ(runs, 1);
    test::GrabToPng(*Settings, "settings-actions");
}

// The view and window buttons run the main window's actions; a button whose window is still to
// be built stays disabled; the recorder's button is for developers.
TEST_F(SettingsWindow, TheViewAndWindowButtonsRunTheirActions)
{
    Settings->hide();
    ShowWindow();
    struct TCase {
        const char* Button;
        const char* Action;
    };
    const TCase cases[] = {{"Button_View_Reset", "Action_View_Reset"},
                           {"SpdBtn_View_Fullscreen", "Action_View_Fullscreen"},
                           {"SpdBtn_AlignWindows", "Action_AlignWindows"},
                           {"Spd_Btn_Help", "Action_Help"},
                           {"SpeedButton_Show_Recorder", "Action_Show_Recorder"},
                           {"Button_LeapMotion", "Action_Leap_Motion"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Button);
        auto* button = Settings->findChild<QToolButton*>(c.Button);
        ASSERT_TRUE(button);
        const TActionEntry* row = Form->Commands().Registry().Find(c.Action);
        ASSERT_TRUE(row);
        const bool built = row->Handler && row->StandIn.empty();
        EXPECT_EQ(button->isEnabled(), built && Form->Commands().Action(c.Action)->isEnabled());
        EXPECT_EQ(button->defaultAction(), Form->Commands().Action(c.Action));
    }
    // "View Reset" through its button: the zoom returns from where it was put.
    auto* reset = Settings->findChild<QToolButton*>("Button_View_Reset");
    ASSERT_TRUE(reset->isEnabled());
    const float start = Form->GetPixelScaling();
    Form->View().SetPixelScale(Form->View().MaxPixelScale());
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return Form->GetPixelScaling() < Form->View().MaxPixelScale(); }));
    Form->View().SetPixelScale(start);
    // "Whole View" shows the navigator's window and hides it again.
    auto* wholeView = Settings->findChild<QToolButton*>("Button_Toggle_WholeView");
    ASSERT_TRUE(wholeView->isEnabled());
    auto navigatorShown = [&] { return Form->Tools().Navigator()->Window() && Form->Tools().Navigator()->Window()->isVisible(); };
    const bool navigatorWas = navigatorShown();
    QTest::mouseClick(wholeView, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return navigatorShown() != navigatorWas; }));
    QTest::mouseClick(wholeView, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return navigatorShown() == navigatorWas; }));
    // Its down state is its row: the toggle and the row follow the window when the window's own
    // button closes it, and a write of the row (a restored value) shows or closes it.
    ASSERT_FALSE(navigatorShown());
    QTest::mouseClick(wholeView, Qt::LeftButton);
    ASSERT_TRUE(navigatorShown());
    EXPECT_TRUE(wholeView->isChecked());
    EXPECT_TRUE(Model().Checked(TSettingId::sButton_Toggle_WholeView));
    Form->Tools().Navigator()->Window()->close();
    EXPECT_TRUE(WaitUntil([&] { return !wholeView->isChecked(); }));
    EXPECT_FALSE(Model().Checked(TSettingId::sButton_Toggle_WholeView));
    Model().SetChecked(TSettingId::sButton_Toggle_WholeView, true);
    EXPECT_TRUE(navigatorShown());
    EXPECT_TRUE(wholeView->isChecked());
    Model().SetChecked(TSettingId::sButton_Toggle_WholeView, false);
    EXPECT_FALSE(navigatorShown());
    // The quick colour picker, down, stays as a tool window; up, it closes.
    auto* picker = Settings->findChild<QToolButton*>("SpdBtn_PopupColorPicker");
    ASSERT_TRUE(picker && picker->isEnabled() && picker->isCheckable());
    QTest::mouseClick(picker, Qt::LeftButton);
    ASSERT_TRUE(FormHUDColorPicker());
    EXPECT_TRUE(FormHUDColorPicker()->isVisible());
    EXPECT_TRUE(Model().Checked(TSettingId::sSpdBtn_PopupColorPicker));
    QTest::mouseClick(picker, Qt::LeftButton);
    EXPECT_FALSE(FormHUDColorPicker()->isVisible());
    EXPECT_FALSE(Model().Checked(TSettingId::sSpdBtn_PopupColorPicker));
    // Closed on its own caption bar, the picker releases the toggle too.
    QTest::mouseClick(picker, Qt::LeftButton);
    ASSERT_TRUE(FormHUDColorPicker()->isVisible());
    QTest::mouseClick(FormHUDColorPicker()->CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(FormHUDColorPicker()->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return !picker->isChecked(); })) << "the toggle stayed down";
    EXPECT_FALSE(Model().Checked(TSettingId::sSpdBtn_PopupColorPicker));
    // "Settling Timer" shows the settling timer's window and hides it again; the brush panel's
    // button of the same name follows.
    auto* settle = Settings->Section("scExPanel_Windows")->findChild<QToolButton*>("Button_Toggle_HUDSettlePaintTimer");
    ASSERT_TRUE(settle && settle->isEnabled());
    auto* brushSettle = Form->Tools().BrushPanel()->findChild<QToolButton*>("Button_Toggle_HUDSettlePaintTimer");
    ASSERT_TRUE(brushSettle && Form->Tools().SettleTimerWindow());
    ASSERT_FALSE(Form->Tools().SettleTimerWindow()->isVisible());
    QTest::mouseClick(settle, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return Form->Tools().SettleTimerWindow()->isVisible(); }));
    EXPECT_TRUE(brushSettle->isChecked());
    QTest::mouseClick(settle, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return !Form->Tools().SettleTimerWindow()->isVisible(); }));
    EXPECT_FALSE(brushSettle->isChecked());
    // The brush panel's button shows it too: this toggle follows.
    brushSettle->click();
    ASSERT_TRUE(Form->Tools().SettleTimerWindow()->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return settle->isChecked(); }));
    EXPECT_TRUE(Model().Checked(TSettingId::sButton_Toggle_HUDSettlePaintTimer));
    brushSettle->click();
    EXPECT_TRUE(WaitUntil([&] { return !settle->isChecked(); }));
    // Windows this window has not got (the welcome window is the program's) leave their
    // toggles disabled, and the tip says so (the two pads: ThePadButtonsOpenTheTiltPadAndTheConsole).
    for (const char* name : {"SpeedButton_Show_Welcome"}) {
        auto* button = Settings->findChild<QToolButton*>(name);
        ASSERT_TRUE(button) << name;
        EXPECT_FALSE(button->isEnabled()) << name;
        EXPECT_TRUE(button->toolTip().endsWith("not available in this version")) << button->toolTip().toStdString();
    }
    // The recorder's button shows at the developer level only.
    auto* recorder = Settings->findChild<QToolButton*>("SpeedButton_Show_Recorder");
    Settings->SetUserLevel(0);
    EXPECT_FALSE(recorder->isVisibleTo(Settings));
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    EXPECT_TRUE(recorder->isVisibleTo(Settings));
    Settings->SetUserLevel(0);
    Settings->SetDevModeEnabled(false);
    auto* page = Settings->findChild<QScrollArea*>("ScrollBox_AppMenu");
    page->ensureWidgetVisible(Settings->Section("scExPanel_Windows"));
    test::GrabToPng(*Settings, "settings-view-windows");
}

// Docked in the main window's column of tool windows, the menu page fits the column: no sideways
// scroll, no caption or button cut, the button grids taking more rows in a narrower column, and
// its pages most of the column's height rather than a strip above the other windows.
TEST_F(SettingsWindow, TheMenuPageFitsTheColumnItIsDockedIn)
{
    Settings->hide();
    if (Settings->isFloating()) Settings->DockToPageControl(Form);
    Settings->hide();
    ShowWindow();
    ASSERT_FALSE(Settings->isFloating());
    EXPECT_GE(Settings->height(), Form->height() / 2) << "the pages get most of the column";
    auto* page = Settings->findChild<QScrollArea*>("ScrollBox_AppMenu");
    ASSERT_TRUE(page);
    for (const TSettingsPageSection& s : SettingsWindowPages())
        if (s.Page == "AppMenu") Settings->Section(s.Name)->SetRollUpState(false);
    for (const char* name : {"scExPanel_MainActions", "scExPanel_View", "scExPanel_Windows"})
        Settings->Section(name)->SetRollUpState(false);
    auto* actions = Settings->findChild<QWidget*>("GridPanel_AppMenu");
    ASSERT_TRUE(actions);
    // The design width, then as narrow as the brush and colour panels let the column go.
    for (int width : {286, 265}) {
        SCOPED_TRACE(width);
        Form->resizeDocks({Settings}, {width}, Qt::Horizontal);
        ASSERT_TRUE(WaitUntil([&] { return std::abs(Settings->width() - width) <= 4; })) << Settings->width();
        QApplication::processEvents();
        EXPECT_TRUE(WaitUntil([&] { return page->horizontalScrollBar()->maximum() == 0; }))
            << "the page scrolls sideways by " << page->horizontalScrollBar()->maximum();
        const QRect visible = page->viewport()->rect();
        for (QWidget* w : page->widget()->findChildren<QWidget*>()) {
            if (!w->isVisible() || (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QComboBox*>(w)))
                continue;
            SCOPED_TRACE(w->objectName().toStdString());
            const QRect at(w->mapTo(page->viewport(), QPoint(0, 0)), w->size());
            EXPECT_GE(at.left(), visible.left());
            EXPECT_LE(at.right(), visible.right());
            if (auto* b = qobject_cast<QToolButton*>(w)) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << "a cut caption";
                EXPECT_GE(b->height(), b->minimumSizeHint().height()) << "a squeezed row";
            }
            if (auto* l = qobject_cast<QLabel*>(w)) {
                EXPECT_GE(l->width(), l->minimumSizeHint().width());
            }
        }
        page->ensureWidgetVisible(actions);
        test::GrabToPng(*Form, "settings-menu-docked-" + std::to_string(Settings->width()));
    }
    Settings->hide();
}

// Align Windows (F12) with the settings window floating: it takes the work area's left edge and
// the main window the rest beside it; docked, the main window takes the whole width.
TEST_F(SettingsWindow, AlignWindowsPutsTheFloatingWindowBesideTheMainWindow)
{
    ShowWindow();
    const QRect work = Form->screen()->availableGeometry();
    const QRect before = Form->geometry();
    Settings->setFloating(true);
    ASSERT_TRUE(WaitUntil([&] { return Settings->isFloating() && Settings->isVisible(); }));
    Settings->resize(300, 400);
    QApplication::processEvents();
    Form->Commands().Action("Action_AlignWindows")->trigger();
    QApplication::processEvents();
    const QRect settings = Settings->frameGeometry();
    EXPECT_EQ(settings.left(), work.left());
    EXPECT_EQ(settings.top(), work.top());
    EXPECT_LE(settings.width(), work.width() / 2);
    EXPECT_EQ(Form->geometry().left(), work.left() + settings.width()) << "the main window beside it";
    EXPECT_EQ(Form->geometry().width(), work.width() - settings.width());
    Settings->setFloating(false);
    ASSERT_TRUE(WaitUntil([&] { return !Settings->isFloating(); }));
    Form->Commands().Action("Action_AlignWindows")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Form->geometry().left(), work.left());
    EXPECT_EQ(Form->geometry().width(), work.width());
    Form->setGeometry(before);
}

// A move to another screen shows "Updating DPI..." until the DPI timer's next tick; then the
// page's caption comes back with the screen's scale. The window that moves tells the toolkit,
// which passes it on to every widget in it: docked, that is the main window; floating, its own.
TEST_F(SettingsWindow, AScreenChangeShowsUpdatingDPIUntilTheNextTick)
{
    for (const bool floating : {false, true}) {
        SCOPED_TRACE(floating ? "floating" : "docked");
        Settings->hide();
        Settings->setFloating(floating);
        ShowWindow();
        const QString normal = Settings->Caption();
        QWindow* shown = Settings->window()->windowHandle();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown == Form->windowHandle(), !floating);
        Settings->SetDPIScale(0.5f);  // as if the window came from another screen
        emit shown->screenChanged(shown->screen());
        EXPECT_EQ(Settings->Caption(), "Updating DPI...");
        EXPECT_FLOAT_EQ(Settings->DPIScale(), 0.5f) << "the new scale waits for the tick";
        EXPECT_TRUE(WaitUntil([&] { return Settings->Caption() == normal; }, 5000));
        EXPECT_FLOAT_EQ(Settings->DPIScale(), float(shown->screen()->devicePixelRatio()));
    }
    Settings->setFloating(false);
}

// "Setup" shows while a tilt list names the phone and opens the phone's set-up; the phone
// serves one of the two lists at a time.
TEST_F(SettingsWindow, TheSetupButtonOpensThePhoneTiltSetUp)
{
    ShowWindow();
    QPushButton* setup = Settings->SmartDeviceButton();
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->objectName(), "Button_SmartDevice");
    auto* brush = Settings->findChild<QComboBox*>("ComboBoxEx_BrushTiltControl");
    auto* surface = Settings->findChild<QComboBox*>("ComboBoxEx_SurfaceTiltMode");
    ASSERT_TRUE(brush && surface);
    struct TStep {
        QComboBox* List;
        int Item;
        bool Shown;
        int Brush, Surface;
    };
    const TStep steps[] = {
        {brush, 0, false, 0, 0},   {brush, 1, true, 1, 0},   {surface, 3, true, 0, 3},
        {brush, 1, true, 1, 0},    {surface, 1, false, 1, 1} /* the brush keeps it */,
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(std::string(step.List->objectName().toStdString()) + " " + std::to_string(step.Item));
        step.List->setCurrentIndex(step.Item);  // as the painter picks an item
        EXPECT_EQ(Model().ItemIndex(TSettingId::sComboBoxEx_BrushTiltControl), step.Brush);
        EXPECT_EQ(Model().ItemIndex(TSettingId::sComboBoxEx_SurfaceTiltMode), step.Surface);
        EXPECT_EQ(brush->currentIndex(), step.Brush);
        EXPECT_EQ(surface->currentIndex(), step.Surface);
        EXPECT_EQ(setup->isVisibleTo(Settings), step.Shown || step.Brush == 1);
    }
    ASSERT_TRUE(setup->isVisibleTo(Settings));
    QStringList asked;
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        asked << q.Caption;
        return QString("OK");
    });
    QTest::mouseClick(setup, Qt::LeftButton);
    TModalAnswerer::SetHandler({});
    EXPECT_EQ(asked, QStringList{"Smart Device Tilt"});
    ASSERT_TRUE(Form->Devices().SmartDeviceTiltDialog());
    EXPECT_FALSE(Form->Devices().SmartDeviceTiltDialog()->isVisible());
    brush->setCurrentIndex(0);
    surface->setCurrentIndex(0);
    EXPECT_FALSE(setup->isVisibleTo(Settings));
}

// "Stylus API" of the input section: the window system's one stylus source plays Windows Ink, so
// the list stays there, disabled, its hint naming it. A double click on the label switches the
// pen's pointer path; the path's change of mode, from the label or from the stylus handler,
// turns the label blue (and back), its hint telling what the colour means.
TEST_F(SettingsWindow, TheStylusAPILabelSwitchesThePointerPathAndShowsIt)
{
    ShowRow(TSettingId::sComboBox_StylusAPI);
    auto* list = Settings->findChild<QComboBox*>("ComboBox_StylusAPI");
    auto* label = Settings->findChild<QLabel*>("Label_StylusAPI");
    ASSERT_TRUE(list && label);
    EXPECT_EQ(label->text(), "Stylus API");
    EXPECT_FALSE(list->isEnabled());
    EXPECT_EQ(list->currentText(), "Windows Ink");
    EXPECT_EQ(list->toolTip(), "Currently using: Windows Ink");
    EXPECT_EQ(label->toolTip(), "Currently using: Windows Ink\nThis lable turns blue when using sub-pixel accuracy");
    // A write of the other interface (a hand-edited file, say) comes back to the one in use.
    Model().SetItemIndex(TSettingId::sComboBox_StylusAPI, 0);
    EXPECT_EQ(Model().ItemIndex(TSettingId::sComboBox_StylusAPI), 1);
    EXPECT_EQ(list->currentText(), "Windows Ink");
    EXPECT_EQ(list->toolTip(), "Currently using: Windows Ink");

    TWMPointerHandler& path = Form->InputManager().Stylus.WMPointerHandler;
    ASSERT_FALSE(path.WMPointerMode()) << "the pointer path reads the pen only over the canvas";
    const TFinally off{[&] { path.SetWMPointerMode(false); }};
    const QColor plain = label->parentWidget()->palette().color(QPalette::WindowText);
    ASSERT_NE(plain, QColor(Qt::blue));
    const auto shown = [&] { return label->palette().color(QPalette::WindowText); };
    EXPECT_EQ(shown(), plain);
    struct TStep {
        const char* What;
        std::function<void()> Act;
        bool Mode;
    };
    const TStep steps[] = {
        {"double click", [&] { QTest::mouseDClick(label, Qt::LeftButton); }, true},
        {"double click again", [&] { QTest::mouseDClick(label, Qt::LeftButton); }, false},
        {"the handler switches it on", [&] { path.SetWMPointerMode(true); }, true},
        {"the handler switches it off", [&] { path.SetWMPointerMode(false); }, false},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        step.Act();
        EXPECT_EQ(path.WMPointerMode(), step.Mode);
        EXPECT_EQ(shown(), step.Mode ? QColor(Qt::blue) : plain);
        if (step.Mode) test::GrabToPng(*Settings, "settings-stylus-api-blue");
    }
    EXPECT_EQ(label->toolTip(), "Currently using: Windows Ink\nThis lable turns blue when using sub-pixel accuracy");
}

// "Specify numeric value..." of the zoom button sets the view's zoom to a number within its
// limits; anything else is refused with a message and the zoom stays.
TEST_F(SettingsWindow, TheNumericZoomTakesOnlyANumberWithinTheLimits)
{
    ShowWindow();
    auto* zoom = Settings->findChild<QToolButton*>("Button_View_Zoom");
    ASSERT_TRUE(zoom && zoom->menu());
    QAction* numeric = zoom->menu()->findChild<QAction*>("MIZoomEnterNumeric");
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->text(), "Specify numeric value...");
    const float min = Form->View().MinPixelScale(), max = Form->View().MaxPixelScale();
    const float base = std::min(min * 2, max / 2);
    const auto text = [](float v) { return QString::number(double(v), 'g', 9); };
    struct TCase {
        QString Typed;
        bool Taken;
        float Scale;
    };
    const TCase cases[] = {
        {text(base * 1.5f), true, base * 1.5f}, {" " + text(min) + " ", true, min}, {text(max), true, max},
        {"0", false, 0},   {"-3", false, 0},  {"nan", false, 0}, {"1e30", false, 0}, {"inf", false, 0},
        {"abc", false, 0}, {"  ", false, 0},  {text(max * 2), false, 0},            {text(min / 2), false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        Form->View().SetPixelScale(base);
        QStringList asked;
        TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
            asked << q.Caption;
            return q.Buttons.isEmpty() ? c.Typed : QString("OK");  // the number, then the message
        });
        numeric->trigger();
        TModalAnswerer::SetHandler({});
        EXPECT_FLOAT_EQ(Form->GetPixelScaling(), c.Taken ? c.Scale : base);
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked[0], "Specify Numerical Value");
        EXPECT_EQ(asked.size(), c.Taken ? 1 : 2) << "a refused number is explained";
    }
    // Cancelled, nothing changes and nothing is said.
    Form->View().SetPixelScale(base);
    int questions = 0;
    TModalAnswerer::SetHandler([&](const TModalQuestion&) {
        ++questions;
        return QString();
    });
    numeric->trigger();
    TModalAnswerer::SetHandler({});
    EXPECT_EQ(questions, 1);
    EXPECT_FLOAT_EQ(Form->GetPixelScaling(), base);
}

// The view section's pan, zoom and rotate buttons: while one is down a left drag on the canvas
// changes the view (and starts no stroke); one at a time; Escape raises the one down.
TEST_F(SettingsWindow, TheViewToolsPanZoomAndTurnTheViewInsteadOfPainting)
{
    Settings->hide();
    ShowWindow();
    TCanvasCamera& camera = Form->Camera();
    struct TCase {
        const char* Button;
        const char* Hint;
        QPoint From, To;  // from the canvas's centre
        bool Pans, Zooms, Turns;
    };
    const TCase cases[] = {{"Button_View_Pan", "Pan (Space / MMB)", {-40, 0}, {20, 30}, true, false, false},
                           {"Button_View_Zoom", "Interactive Zoom (Ctrl+Space)", {0, 0}, {60, 60}, false, true, false},
                           {"Button_View_Rotate", "Interactive Rotate (Alt+Space)", {-80, 0}, {0, -80}, false, false, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Button);
        auto* button = Settings->findChild<QToolButton*>(c.Button);
        ASSERT_TRUE(button && button->isCheckable() && button->isEnabled());
        EXPECT_EQ(button->toolTip(), c.Hint);
        camera.Reset();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->isChecked());
        EXPECT_TRUE(Form->CursorManager().InInteractState()) << "a press starts no stroke";
        const glm::vec2 center = camera.Center();
        const float scale = camera.SceneScale(), angle = camera.AngleDeg();
        const QPoint mid = Form->Canvas()->rect().center();
        QTest::mousePress(Form->Canvas(), Qt::LeftButton, {}, mid + c.From);
        for (int i = 1; i <= 8; ++i) QTest::mouseMove(Form->Canvas(), mid + c.From + (c.To - c.From) * i / 8);
        QTest::mouseRelease(Form->Canvas(), Qt::LeftButton, {}, mid + c.To);
        EXPECT_EQ(camera.Center() != center, c.Pans);
        EXPECT_EQ(camera.SceneScale() != scale, c.Zooms);
        EXPECT_EQ(camera.AngleDeg() != angle, c.Turns);
        // Only one tool is down.
        for (const TCase& other : cases)
            EXPECT_EQ(Settings->findChild<QToolButton*>(other.Button)->isChecked(), &other == &c) << other.Button;
    }
    // Escape on the canvas raises the tool; its button follows.
    auto* rotate = Settings->findChild<QToolButton*>("Button_View_Rotate");
    ASSERT_TRUE(rotate->isChecked());
    QTest::keyClick(Form->Canvas(), Qt::Key_Escape);
    EXPECT_FALSE(Form->CursorManager().RotateState());
    EXPECT_FALSE(rotate->isChecked());
    EXPECT_FALSE(Form->CursorManager().InInteractState());
    // "Specify numeric value..." sits on the zoom button's menu.
    auto* zoom = Settings->findChild<QToolButton*>("Button_View_Zoom");
    ASSERT_TRUE(zoom->menu());
    EXPECT_EQ(zoom->popupMode(), QToolButton::MenuButtonPopup);
    camera.Reset();
}

// "Paper Grid" lays lines over the paper once zoomed in far enough; "Geometric Drawing Aid"
// switches the drawing aid. Both are rows the button and the model share.
TEST_F(SettingsWindow, ThePaperGridAndTheDrawingAidFollowTheirButtons)
{
    Settings->hide();
    ShowWindow();
    auto* grid = Settings->findChild<QToolButton*>("SpdBtn_Show_Paper_Grid");
    auto* aid = Settings->findChild<QToolButton*>("SpdBtn_Show_Rotation_Hint");
    ASSERT_TRUE(grid && aid);
    EXPECT_TRUE(Settings->findChild<QWidget*>("GridPanel_View_Buttons")->isAncestorOf(grid));
    TCanvasCamera& camera = Form->Camera();
    auto differing = [](const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < std::min(a.height(), b.height()); ++y)
            for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                n += std::abs(qGray(p) - qGray(q)) > 12;
            }
        return n;
    };
    auto grab = [&] { return Form->Canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGB32); };
    struct TCase {
        float SceneScale;
        bool Drawn;
    };
    for (const TCase c : {TCase{4.0f, true}, TCase{1.0f, false}}) {
        SCOPED_TRACE(c.SceneScale);
        camera.Reset();
        camera.SetSceneScale(c.SceneScale);
        ASSERT_FALSE(grid->isChecked());
        const QImage off = grab();
        QTest::mouseClick(grid, Qt::LeftButton);
        EXPECT_TRUE(Model().Checked(TSettingId::sSpdBtn_Show_Paper_Grid));
        EXPECT_TRUE(Form->Tools().PaperGrid().Shown);
        const QImage on = grab();
        if (c.Drawn) {
            EXPECT_GT(differing(on, off), 300);
            test::GrabToPng(*Form, "settings-paper-grid");
        }
        else EXPECT_EQ(differing(on, off), 0);
        Model().SetChecked(TSettingId::sSpdBtn_Show_Paper_Grid, false);
        EXPECT_FALSE(grid->isChecked());
        EXPECT_FALSE(Form->Tools().PaperGrid().Shown);
    }
    camera.Reset();
    // The drawing aid.
    ASSERT_FALSE(Form->HUD().Scene().GeometricAid.Enabled);
    QTest::mouseClick(aid, Qt::LeftButton);
    EXPECT_TRUE(Model().Checked(TSettingId::sSpdBtn_Show_Rotation_Hint));
    EXPECT_TRUE(Form->HUD().Scene().GeometricAid.Enabled);
    QTest::mouseClick(aid, Qt::LeftButton);
    EXPECT_FALSE(Form->HUD().Scene().GeometricAid.Enabled);
}

// The grid's strength and lines for the zoom and the paper.
TEST(PaperGrid, FadesInWithTheZoomAndLinesEverySixteenAndSixtyFourPixels)
{
    struct TCase {
        float Scale, Alpha;
        bool Visible;
    };
    for (const TCase c : {TCase{1, 0.05f, false}, TCase{2, 0.1f, false}, TCase{2.5f, 0.125f, true}, TCase{8, 0.4f, true},
                          TCase{30, 0.4f, true}, TCase{-1, 0, false}}) {
        EXPECT_FLOAT_EQ(TPaperGrid::Alpha(c.Scale), c.Alpha) << c.Scale;
        EXPECT_EQ(TPaperGrid::VisibleAt(c.Scale), c.Visible) << c.Scale;
    }
    // A 192 x 128 paint map on a 3 x 2 paper: inner lines only.
    const std::vector<glm::vec3> fine = TPaperGrid::Lines({3.0f, 2.0f}, {192, 128}, 16);
    EXPECT_EQ(fine.size(), std::size_t(2 * (11 + 7)));
    const std::vector<glm::vec3> coarse = TPaperGrid::Lines({3.0f, 2.0f}, {192, 128}, 64);
    ASSERT_EQ(coarse.size(), std::size_t(2 * (2 + 1)));
    EXPECT_FLOAT_EQ(coarse[0].x, -0.5f);  // 64 of 192 pixels from the left edge at -1.5
    EXPECT_FLOAT_EQ(coarse[0].z, -1.0f);
    EXPECT_FLOAT_EQ(coarse[1].z, 1.0f);
    EXPECT_FLOAT_EQ(coarse[4].z, 0.0f);  // the one across, halfway
    EXPECT_TRUE(TPaperGrid::Lines({3.0f, 2.0f}, {0, 128}, 16).empty());
    EXPECT_TRUE(TPaperGrid::Lines({3.0f, 2.0f}, {192, 128}, 0).empty());
}

// Sections keep whether they are rolled up in rows of their own, the late ones (global presets,
// pen IDs) too.
TEST_F(SettingsWindow, SectionsRollUpStatesAreRows)
{
    Settings->hide();
    ShowWindow();
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    for (const char* name : {"scExPanel_View", "scExPanel_MainActions", "scExPanel_Windows", "scExPanel_Debug_Paint_Sim",
                             "Panel_Global_Desktop_Profile", "scExPanel_Debug_PenID"}) {
        SCOPED_TRACE(name);
        const std::optional<TSettingId> id = FindSetting("FormSettings", name);
        ASSERT_TRUE(id);
        auto* section = dynamic_cast<TRollUpPanel*>(Settings->findChild<QWidget*>(name));
        ASSERT_TRUE(section);
        Settings->SetActiveTab(Settings->Page(mtDebug)->isAncestorOf(section) ? mtDebug : mtAppMenu);
        ASSERT_FALSE(section->RollUpState());
        QTest::mouseClick(section->CaptionButton(), Qt::LeftButton);
        EXPECT_TRUE(section->RollUpState());
        EXPECT_TRUE(Model().Checked(*id));
        Model().SetChecked(*id, false);
        EXPECT_FALSE(section->RollUpState());
    }
    Settings->SetUserLevel(0);
    Settings->SetDevModeEnabled(false);
}

// The level rule reaches the tool panels' tagged parts, floating in their windows or in a slot.
TEST_F(SettingsWindow, TheLevelRuleReachesTheToolPanels)
{
    for (QWidget* panel : {static_cast<QWidget*>(Form->Tools().BrushPanel()), static_cast<QWidget*>(Form->Tools().LayersPanel())}) {
        ASSERT_TRUE(panel);
        SCOPED_TRACE(panel->objectName().toStdString());
        TRollUpPanel* section = nullptr;
        for (QWidget* w : panel->findChildren<QWidget*>())
            if ((section = dynamic_cast<TRollUpPanel*>(w))) break;
        ASSERT_TRUE(section);
        section->setProperty(TagProperty, 2);  // from the Precise level on
        const TMainTabs tab = panel == Form->Tools().BrushPanel() ? mtBrush : mtLayers;
        for (bool joined : {false, true}) {
            SCOPED_TRACE(joined ? "in its slot" : "in its window");
            Settings->SetSeparateTabs(tab, !joined);
            Settings->SetUserLevel(1);
            EXPECT_TRUE(section->isHidden());
            Settings->SetUserLevel(2);
            EXPECT_FALSE(section->isHidden());
            Settings->SetUserLevel(0);
            EXPECT_TRUE(section->isHidden());
        }
        Settings->SetSeparateTabs(tab, true);
        section->setProperty(TagProperty, QVariant());
        section->show();
    }
}

// Picking a language in the list re-translates the window's captions, composed list items and
// tabs; selections and the list's own native names stay.
TEST_F(SettingsWindow, ALanguageChangeTranslatesCaptionsItemsAndTabs)
{
    ShowWindow();
    Settings->SetActiveTab(mtAppMenu);
    // Made in the language in force, the window has translated nothing yet.
    EXPECT_EQ(Settings->Retranslations(), 0);
    const std::string folder = TranslationFolder();
    SetTranslationFolder(QUILLORA_TEST_LOCALE);
    Model().SetItemIndex(TSettingId::sComboBox_GrayScaleMode, 1);
    auto* gray = Settings->findChild<QComboBox*>("ComboBox_GrayScaleMode");
    auto* shadow = Settings->findChild<QCheckBox*>("CheckBox_Shadow");
    auto* cursor = dynamic_cast<TFrameSlider*>(Settings->findChild<QWidget*>("FrameSlider_Cursor_Size"));
    ASSERT_TRUE(gray && shadow && cursor);
    QLabel* grayLabel = nullptr;
    for (QLabel* l : Settings->findChildren<QLabel*>())
        if (l->buddy() == gray) grayLabel = l;
    ASSERT_TRUE(grayLabel);
    QComboBox* list = Settings->LanguageList();
    ASSERT_TRUE(list);
    const int appTab = [&] {
        for (int i = 0; i < Settings->ChromeTabs()->count(); ++i)
            if (Settings->ChromeTabs()->tabData(i).toInt() == mtAppMenu) return i;
        return -1;
    }();

    // The brush details at "Mid": the list keeps it and its hint names it in the new language.
    auto* details = Settings->findChild<QComboBox*>("ComboBox_BrushDetails");
    ASSERT_TRUE(details);
    details->setCurrentIndex(3);
    struct TLanguage {
        int Index;
        const char *System, *Shadow, *Cursor, *Gray, *Item0, *Item1, *AppMenu, *Details;
    };
    const TLanguage languages[] = {
        {8, "Systemeinstellungen", "Schatten", "Zeigergröße", "Graustufenmodus", "Helligkeit", "Mittelwert", "App-Menü",
         "Pinseldetails: Mittel"},
        {0, "System", "Shadow", "Cursor Size", "Gray Scale Mode", "Lightness", "Average", "App Menu", "Brush Details: Mid"},
    };
    int switches = 0;
    for (const TLanguage& l : languages) {
        SCOPED_TRACE(l.Index);
        list->setCurrentIndex(l.Index);  // as the painter picks it
        EXPECT_EQ(UILanguageSetting().Index, l.Index);
        EXPECT_EQ(Model().ItemIndex(TSettingId::sComboBoxEx_UI_Language), l.Index);
        EXPECT_EQ(Settings->Retranslations(), ++switches);
        EXPECT_EQ(Settings->Section("scExPanel_System")->CaptionButton()->text(), QString::fromUtf8(l.System));
        EXPECT_EQ(shadow->text(), QString::fromUtf8(l.Shadow));
        EXPECT_EQ(shadow->accessibleName(), QString::fromUtf8(l.Shadow));
        EXPECT_EQ(cursor->Caption(), QString::fromUtf8(l.Cursor));
        EXPECT_EQ(grayLabel->text(), QString::fromUtf8(l.Gray));
        EXPECT_EQ(gray->itemText(0), QString::fromUtf8(l.Item0));
        EXPECT_EQ(gray->itemText(1), QString::fromUtf8(l.Item1));
        EXPECT_EQ(gray->currentIndex(), 1);  // the selection stays
        EXPECT_EQ(details->currentIndex(), 3);
        EXPECT_EQ(Settings->BrushUILevel(), 3);
        EXPECT_EQ(details->toolTip(), QString::fromUtf8(l.Details));
        EXPECT_EQ(Settings->ChromeTabs()->tabText(appTab), QString::fromUtf8(l.AppMenu));
        EXPECT_EQ(Settings->Caption(), QString::fromUtf8(l.AppMenu));
        // The language list keeps its native names and shows the language in force.
        EXPECT_EQ(list->itemText(0), "English");
        EXPECT_EQ(list->itemText(8), "Deutsch");
        EXPECT_EQ(list->currentIndex(), l.Index);
    }
    // The model's value is the list's: a write switches the language, as a pick does.
    Model().SetItemIndex(TSettingId::sComboBoxEx_UI_Language, 8);
    EXPECT_EQ(UILanguageSetting().Index, 8);
    EXPECT_EQ(list->currentIndex(), 8);
    EXPECT_EQ(Settings->Retranslations(), ++switches);
    Model().SetItemIndex(TSettingId::sComboBoxEx_UI_Language, 0);
    EXPECT_EQ(Settings->Retranslations(), ++switches);
    SetTranslationFolder(folder);
    Model().SetItemIndex(TSettingId::sComboBox_GrayScaleMode, int(SettingInfo(TSettingId::sComboBox_GrayScaleMode).Default));
    details->setCurrentIndex(DefaultBrushUILevel);
}

// "Timer100" ticks every 100 ms; while the program is in the foreground each tick shows the
// brush's energies in the brush panel's bars, each bar's hint "part / whole" of the main tuft's
// evaluator. A stroke gives the brush energies to show.
TEST_F(SettingsWindow, TheHundredMillisecondTickShowsTheBrushsEnergies)
{
    ShowWindow();
    auto* timer = Settings->findChild<QTimer*>("Timer100");
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 100);
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form, 10000)) << "the program's window never came to the front";
    ASSERT_TRUE(Model().Checked(TSettingId::sCheckBox_Show_Realtime_EnergyPorportions));
    TFrBrush* brush = Form->Tools().BrushPanel();
    ASSERT_TRUE(brush);
    auto* friction = brush->findChild<QProgressBar*>("ProgressBar_Frciton");
    auto* twist = brush->findChild<QProgressBar*>("ProgressBar_Lat_Twist");
    ASSERT_TRUE(friction && twist);
    ASSERT_NO_FATAL_FAILURE(test::MouseStrokeOnCanvas(*Form, {-2.0f, -1.0f}, {2.0f, 1.0f}, 30000));
    const TEnergyEvaluator& e = Form->Session()->Head().MainTuft().EnergyEvaluator;
    EXPECT_GT(e.TotalEnergy, 0.0) << "a stroke leaves the brush some energy";
    const auto shown = [&] {
        return friction->toolTip() == EnergyBarOf(e.FrictEn, e.TotalEnergy).Hint &&
               friction->value() == std::clamp(EnergyBarOf(e.FrictEn, e.TotalEnergy).Position, 0, 100) &&
               twist->toolTip() == EnergyBarOf(e.LatTwistEn, e.RawLatEn).Hint;
    };
    EXPECT_TRUE(WaitUntil(shown, 20000)) << "friction bar " << friction->toolTip().toStdString() << ", the brush's "
                                         << EnergyBarOf(e.FrictEn, e.TotalEnergy).Hint.toStdString();
    EXPECT_FALSE(friction->toolTip().isEmpty()) << "the bar was never given a hint";
}

// "Sngle Frme Step" holds the simulation still; each Space on the canvas lets it take one step,
// and clearing the box lets it run again. Frames are stepped here, one by one.
TEST_F(SettingsWindow, SingleFrameSteppingStepsOncePerSpace)
{
    ShowWindow();
    Settings->SetDevModeEnabled(true);
    Settings->SetUserLevel(3);
    Settings->SetActiveTab(mtDebug);
    Settings->Section("scExPanel_Debug_Performance")->SetRollUpState(false);
    QWidget* box = Settings->findChild<QWidget*>("CheckBox_singleFrameProgress");
    ASSERT_TRUE(box);
    ASSERT_TRUE(Nudge(box, true));
    ASSERT_TRUE(Model().Checked(TSettingId::sCheckBox_singleFrameProgress));
    const TSimStepper& stepper = Form->Session()->Sim().Stepper();
    Form->PushPauseGPU();
    const TFinally resume{[&] { Form->PopPauseGPU(); }};
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) Form->AdvanceSimAndVisual();
    };
    const int steps = stepper.StepCount;
    frames(5);
    EXPECT_EQ(stepper.StepCount, steps) << "no step without Space";
    Form->Canvas()->setFocus();
    for (int press = 1; press <= 2; ++press) {
        QTest::keyClick(Form->Canvas(), Qt::Key_Space);
        frames(4);
        EXPECT_EQ(stepper.StepCount, steps + press) << "one step per Space";
    }
    ASSERT_TRUE(Nudge(box, false));
    frames(3);
    EXPECT_EQ(stepper.StepCount, steps + 5) << "running again";
    Settings->SetUserLevel(0);
    Settings->SetDevModeEnabled(false);
}

} // namespace
} // namespace quillora
