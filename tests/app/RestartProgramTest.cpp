// The assembled program quit by the painter and started again in the same user folder: what the
// painter set in the first run is back in the second, in the painting as well as in the widgets.
// (An executable of its own: its user folder starts fresh and no other test's choices meet it.)
#include "ProgramFixture.h"

#include "brush/BrushHead.h"
#include "brush/BrushLoading.h"
#include "engine/artwork/Paper.h"
#include "files/ui/FrameImageLoader.h"
#include "foundation/LastUsed.h"
#include "foundation/ui/FormDockable.h"
#include "gl/CanvasCamera.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/StoredSettings.h"
#include "foundation/IniFile.h"
#include "params/SettingsStore.h"
#include "mainwindow/FormRecorder.h"
#include "engine/support/SimSupport.h"
#include "mainwindow/FormThumbnail.h"
#include "panels/FrBrush.h"
#include "panels/HUDSettlePaint.h"
#include "panels/RollUpPanel.h"
#include "panels/effects/FrSFX.h"
#include "panels/oil/FrOilPaint.h"
#include "panels/widgets/BarSpinEdit.h"
#include "panels/widgets/FrameProfileManager.h"
#include "panels/layers/FrLayers.h"
#include "panels/paper/DialogSetPaperSize.h"
#include "panels/paper/FrPaperOp.h"
#include "panels/papermat/FrPaperMat.h"
#include "panels/colors/ColorPickers.h"
#include "panels/colors/ColorWindows.h"
#include "panels/colors/FrColors.h"
#include "panels/refimage/UIRefImage.h"
#include "panels/widgets/FrameSlider.h"
#include "params/BrushDetails.h"
#include "params/EngineSettings.h"
#include "params/SettingsModel.h"
#include "params/SettingsPages.h"
#include "settings/SettingsControlProbe.h"
#include "foundation/GlobalPaths.h"
#include "settings/FormSettings.h"

#include <QAction>
#include <QApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QProcess>
#include <QTreeWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTabBar>
#include <QTabWidget>

#include <filesystem>

namespace quillora::test {
namespace {

namespace fs = std::filesystem;
using enum TSettingId;

class ProgramRestart : public TProgramFixture {
protected:
    TSettingsModel& Model() { return Window().Session()->Settings(); }
    TBrushHead& Head() { return Window().Session()->Head(); }
    TFrameSlider* Slider(const char* name) { return dynamic_cast<TFrameSlider*>(Window().findChild<QWidget*>(name)); }
    // Quits from the File menu as the painter does, and ends the run.
    void Quit() { QuitFromTheFileMenu(); }
};

// The start of a Python script that reads a settings file (its first argument) with a strict
// INI reader, names kept and no interpolation, into s: the window's section.
constexpr const char* StrictSettingsReader = "import configparser, sys\n"
                                             "c = configparser.ConfigParser(strict=True, interpolation=None)\n"
                                             "c.optionxform = str\n"
                                             "c.read(sys.argv[1], encoding='utf-8')\n"
                                             "s = c['FormSettings']\n";

// A start with no dock layout stored (a first start) gives the colour and brush windows equal
// shares of the column beside the canvas, the column as wide as their contents ask.
TEST_F(ProgramRestart, WithNoStoredLayoutTheColourAndBrushWindowsShareTheColumn)
{
    // Whatever earlier runs in this home arranged, the stored dock layout goes.
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(Quit());
    {
        TMemIniFile ini(MainConfigStore().FileName());
        ini.DeleteKey("FormMain", "DockState");
        ini.UpdateFile();
    }
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    auto window = [&](const char* name) { return dynamic_cast<TFormDockable*>(Window().findChild<QWidget*>(name)); };
    TFormDockable* colours = window("FormColors");
    TFormDockable* brush = window("FormBrush");
    ASSERT_TRUE(colours && brush);
    ASSERT_TRUE(colours->isVisible() && brush->isVisible());
    ASSERT_FALSE(colours->isFloating() || brush->isFloating());
    ASSERT_EQ(Window().dockWidgetArea(colours), Window().dockWidgetArea(brush));
    EXPECT_TRUE(WaitUntil([&] { return std::abs(colours->height() - brush->height()) <= 1; }, 5000))
        << colours->height() << " above " << brush->height();
    EXPECT_GE(brush->width(), brush->widget()->sizeHint().width()) << "the column narrower than the brush panel asks";
    EXPECT_EQ(colours->width(), brush->width());
    GrabToPng(Window(), "program-first-column");
}

// A start that keeps no easy wetness level (a first start) leaves the brush's wetness as it is
// and starts the levels from the one that wetness falls in: the first "more water" makes the brush
// wetter, the first "less water" drier.
TEST_F(ProgramRestart, WithNoKeptWetnessLevelTheFirstStepGoesFromTheBrushsWetness)
{
    // Whatever level earlier runs in this home kept, this run keeps none.
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    Model().SetValue(sEasyWetnessLevel, -1);
    ASSERT_NO_FATAL_FAILURE(Quit());
    struct TRow {
        Qt::Key Key;
        bool Wetter;
    };
    for (const TRow& r : {TRow{Qt::Key_W, true}, TRow{Qt::Key_Q, false}}) {
        SCOPED_TRACE(r.Wetter ? "more water" : "less water");
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        const TMasterWetness& wetness = Head().BrushLoading->MasterWetness();
        ASSERT_TRUE(Head().BrushLoading->EasyWetnessLevels());
        ASSERT_EQ(Model().IntValue(sEasyWetnessLevel), -1);
        const float start = wetness.Value;
        EXPECT_EQ(wetness.EasyLevel, wetness.GetEasyLevelFromWetness(start));
        PressKey(r.Key);
        ASSERT_TRUE(WaitUntil([&] { return wetness.Value != start; }, 5000)) << "the key did not change the wetness";
        EXPECT_EQ(wetness.Value > start, r.Wetter) << start << " to " << wetness.Value;
        // The next start keeps no level again.
        Model().SetValue(sEasyWetnessLevel, -1);
        ASSERT_NO_FATAL_FAILURE(Quit());
    }
}

// A start on a machine without a pen (this display has no tablet) tells the painter so once its
// start-up is done, and again at every start until "Don't show again" is ticked: kept in the main
// settings file, the starts after that ask nothing.
TEST_F(ProgramRestart, TheNoStylusNoticeShowsAtEveryStartUntilToldNotTo)
{
    const auto notices = [&] {
        return std::count_if(Asked.begin(), Asked.end(), [](const TModalQuestion& q) { return q.Text.startsWith("No stylus detected\n"); });
    };
    struct TStart {
        const char* What;
        bool Tick;        // the painter ticks "Don't show again" before OK
        int Notices;      // the notices this start shows
        bool StoredAfter; // the settings file keeps the choice after quitting
    };
    const TStart starts[] = {
        {"OK alone", false, 1, false},
        {"asked again, told not to", true, 1, true},
        {"not asked", false, 0, true},
    };
    for (const TStart& start : starts) {
        SCOPED_TRACE(start.What);
        Asked.clear();
        Reply = [tick = start.Tick](const TModalQuestion& q) -> QString {
            if (!q.Text.startsWith("No stylus detected\n")) return {};
            if (tick)
                if (QWidget* dialog = QApplication::activeModalWidget())
                    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
                        if (box->text() == "Don't show again") box->click();
            return QStringLiteral("OK");
        };
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        EXPECT_FALSE(Window().Pointer().PenDetected());
        ASSERT_EQ(notices(), start.Notices);
        if (start.Notices > 0) {
            const auto q = std::find_if(Asked.begin(), Asked.end(), [](const TModalQuestion& a) { return a.Text.startsWith("No stylus detected"); });
            EXPECT_EQ(q->Caption, "Quillora");
            EXPECT_EQ(q->Buttons, QStringList{"OK"});
            EXPECT_TRUE(q->Text.contains("This app is designed for use with stylus. You can still use a mouse to draw. Touch input would be used for manipulating the page."))
                << q->Text.toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(Quit());
        EXPECT_EQ(TMemIniFile(GetConfigFilePath()).ReadBool("FormMain", "WarnStylus", false), start.StoredAfter);
    }
}

TEST_F(ProgramRestart, WhatThePainterSetIsBackAfterQuittingAndStartingAgain)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TFormMain& w = Window();
    ASSERT_TRUE(WaitUntil([&] { return w.Tools().BrushPanel() && w.Tools().BrushPanel()->Initialized(); }, 20000));

    // Brush size and the eraser's strength by keys on their sliders, the colour panel's master
    // opacity, the brush panel's advanced page.
    TFrameSlider* size = Slider("FrameSlider_Brush_Size");
    TFrameSlider* eraser = Slider("FrameSlider_Eraser_Strength");
    TFrameSlider* alpha = Slider("FrameSlider_MasterAlpha");
    ASSERT_TRUE(size && eraser && alpha);
    const int sizeDefault = Head().Size();
    QTest::keyClick(size->GaugeBar(), Qt::Key_PageDown);
    QTest::keyClick(eraser->GaugeBar(), Qt::Key_End);
    QTest::keyClick(alpha->GaugeBar(), Qt::Key_PageDown);
    const double sizeSet = Model().Value(sFrameSlider_Brush_Size);
    const double eraserSet = Model().Value(sFrameSlider_Eraser_Strength);
    const double alphaSet = Model().Value(sFrameSlider_MasterAlpha);
    ASSERT_NE(Head().Size(), sizeDefault);
    auto* params = w.Tools().BrushPanel()->findChild<QTabWidget*>("PageControl_Brush_Advanced_Params");
    ASSERT_TRUE(params);
    QTest::mouseClick(params->tabBar(), Qt::LeftButton, {}, params->tabBar()->tabRect(2).center());
    ASSERT_EQ(params->currentIndex(), 2);
    auto* structure = w.Tools().BrushPanel()->findChild<QTabWidget*>("PageControl_Brush_Structure_Advanced");
    QTest::mouseClick(structure->tabBar(), Qt::LeftButton, {}, structure->tabBar()->tabRect(1).center());
    ASSERT_EQ(structure->currentIndex(), 1);
    // The panel scrolled a page down (its window as tall as the test's screen allows).
    QScrollBar* bar = w.Tools().BrushPanel()->findChild<QScrollArea*>("scScrollBox_Brush")->verticalScrollBar();
    ASSERT_TRUE(WaitUntil([&] { return bar->maximum() > 40; }, 5000)) << "nothing to scroll";
    QTest::keyClick(bar, Qt::Key_PageDown);
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);

    // A paper setting the painter's settings file keeps (its panel is still to come, so it is
    // set in the model the panel will show).
    ASSERT_TRUE(Model().SetValue(sFrameSlider_Dry_Thin_Focus, 7.5));
    // A colour loaded into the brush: the pen held on a pan of the colour panel.
    TFrColors& colours = *w.Tools().ColorPanel();
    colours.ShowPans();
    TmbColorPalette& pans = *colours.mbColorPalette();
    const TColor32 before = Head().BrushLoading->Working().GetColor(0);
    const QPointF at = pans.CellRect(2).center();
    const QPointingDevice* pen = QPointingDevice::primaryPointingDevice();
    QTabletEvent press(QEvent::TabletPress, pen, at, pans.mapToGlobal(at), 1.0, 0, 0, 0, 0, 0, {}, Qt::LeftButton, Qt::LeftButton);
    QApplication::sendEvent(&pans, &press);
    for (int i = 0; i < 30; ++i) colours.HeadsUpStep(0.05);
    QTabletEvent release(QEvent::TabletRelease, pen, at, pans.mapToGlobal(at), 0, 0, 0, 0, 0, 0, {}, Qt::LeftButton, Qt::NoButton);
    QApplication::sendEvent(&pans, &release);
    const TColor32 loaded = Head().BrushLoading->Working().GetColor(0);
    ASSERT_NE(loaded, before) << "the pan's colour was not loaded";

    // The current brush as a new preset, named in the dialog.
    Reply = [](const TModalQuestion&) {
        if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) d->setTextValue("My Round");
        return QStringLiteral("OK");
    };
    const int presets = w.Tools().BrushPanel()->QuickAccess()->topLevelItemCount();  // the factory brushes
    w.Tools().BrushPanel()->findChild<QAction*>("AddNewProfile1")->trigger();
    Reply = nullptr;
    ASSERT_EQ(w.Tools().BrushPanel()->QuickAccess()->topLevelItemCount(), presets + 1);
    const int added = w.Tools().BrushPanel()->BrushProfileManager().Set().CurrentProfile();
    ASSERT_EQ(w.Tools().BrushPanel()->QuickAccess()->topLevelItem(added)->text(0), "My Round");

    // The recorder window's option to skip undo during playback.
    ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_Recorder"));
    ASSERT_TRUE(WaitUntil([] { return RecorderForm() && RecorderForm()->isVisible(); }, 5000));
    QAction* skipUndo = RecorderForm()->findChild<QAction*>("Skipundoforstrokeplayback1");
    ASSERT_TRUE(skipUndo && !skipUndo->isChecked());
    skipUndo->trigger();

    // The brush window dragged off the main window and set to roll up by itself.
    auto* brushWindow = dynamic_cast<TFormDockable*>(w.findChild<QWidget*>("FormBrush"));
    ASSERT_TRUE(brushWindow);
    brushWindow->setFloating(true);
    brushWindow->move(310, 140);
    LayOut();
    brushWindow->AutoRollup1()->trigger();
    const QPoint placed = brushWindow->pos();

    // A picture imported as the overlay through the file dialog; the overlay panel's flip.
    const QString pictures = QString::fromStdString(Home() + "/pictures");
    fs::create_directories(pictures.toStdString());
    QImage dot(16, 16, QImage::Format_RGB32);
    dot.fill(Qt::darkBlue);
    ASSERT_TRUE(dot.save(pictures + "/dot.png"));
    Reply = [&](const TModalQuestion&) {
        return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) ? pictures + "/dot.png" : QStringLiteral("OK");
    };
    Commands().Action("Action_Import_To_Artwork")->trigger();
    Reply = nullptr;
    ASSERT_EQ(LastUsed().LastOverlayPath, pictures.toStdString());
    TUIRefImage* overlay = w.Aids().OverlayPanel();
    ASSERT_TRUE(overlay);
    overlay->findChild<QToolButton*>("SpdBtn_Flip")->click();
    overlay->MenuAction("Autoreload1")->trigger();
    overlay->SetSeqPanelRolledUp(false);
    ASSERT_TRUE(overlay->Flipped() && overlay->AutoReload());
    // Another picture loaded from the panel's own menu: its dialog starts in that folder next time.
    const QString refs = QString::fromStdString(Home() + "/refs");
    fs::create_directories(refs.toStdString());
    ASSERT_TRUE(dot.save(refs + "/dot2.png"));
    Reply = [&](const TModalQuestion&) {
        return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) ? refs + "/dot2.png" : QStringLiteral("OK");
    };
    overlay->MenuAction("Load1")->trigger();
    Reply = nullptr;
    ASSERT_EQ(overlay->Loader()->InitDir, refs.toStdString()) << "the picture's folder";

    // The view zoomed in and turned.
    const float scaleBefore = w.Camera().SceneScale();
    Commands().Action("Action_View_Rotate_Left")->trigger();
    Commands().Action("Action_ZoomIn")->trigger();
    // The frame loop turns and zooms the view; it is read once it has come to rest.
    ASSERT_TRUE(WaitUntil([&] { return w.Camera().AngleDeg() != 0.0f && w.Camera().SceneScale() != scaleBefore; }, 10000))
        << "the view did not turn and zoom";
    TCanvasCamera camera = w.Camera();
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(RunFrames(3));
        const TCanvasCamera now = w.Camera();
        if (now.SceneScale() == camera.SceneScale() && now.AngleDeg() == camera.AngleDeg() && now.Center() == camera.Center()) break;
        camera = now;
    }

    ASSERT_NO_FATAL_FAILURE(Quit());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TFormMain& again = Window();
    ASSERT_TRUE(WaitUntil([&] { return again.Tools().BrushPanel() && again.Tools().BrushPanel()->Initialized(); }, 20000));

    EXPECT_EQ(Model().Value(sFrameSlider_Brush_Size), sizeSet);
    EXPECT_EQ(Model().Value(sFrameSlider_Eraser_Strength), eraserSet);
    EXPECT_EQ(Model().Value(sFrameSlider_MasterAlpha), alphaSet);
    EXPECT_EQ(Slider("FrameSlider_Brush_Size")->Value(), sizeSet);
    EXPECT_EQ(Slider("FrameSlider_Eraser_Strength")->Value(), eraserSet);
    EXPECT_EQ(Slider("FrameSlider_MasterAlpha")->Value(), alphaSet);
    EXPECT_NE(Head().Size(), sizeDefault) << "the brush itself has the size back";
    EXPECT_FLOAT_EQ(Head().Eraser.Strength, float(eraserSet));
    EXPECT_EQ(again.Tools().BrushPanel()->findChild<QTabWidget*>("PageControl_Brush_Advanced_Params")->currentIndex(), 2);
    EXPECT_EQ(again.Tools().BrushPanel()->findChild<QTabWidget*>("PageControl_Brush_Structure_Advanced")->currentIndex(), 1);
    EXPECT_EQ(Model().ItemIndex(sPageControl_Brush_Advanced_Params), 2);
    bar = again.Tools().BrushPanel()->findChild<QScrollArea*>("scScrollBox_Brush")->verticalScrollBar();
    EXPECT_TRUE(WaitUntil([&] { return bar->value() == scrolled; }, 5000)) << bar->value() << " against " << scrolled;

    EXPECT_EQ(Model().Value(sFrameSlider_Dry_Thin_Focus), 7.5);
    EXPECT_EQ(Head().BrushLoading->Working().GetColor(0), loaded) << "the brush carries the colour it was left with";

    ASSERT_EQ(again.Tools().BrushPanel()->QuickAccess()->topLevelItemCount(), presets + 1);
    EXPECT_EQ(again.Tools().BrushPanel()->QuickAccess()->topLevelItem(added)->text(0), "My Round");
    EXPECT_EQ(again.Tools().BrushPanel()->BrushProfileManager().Set().CurrentProfile(), added) << "the preset in use";

    ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_Recorder"));
    ASSERT_TRUE(WaitUntil([] { return RecorderForm() && RecorderForm()->isVisible(); }, 5000));
    EXPECT_TRUE(RecorderForm()->findChild<QAction*>("Skipundoforstrokeplayback1")->isChecked());

    brushWindow = dynamic_cast<TFormDockable*>(again.findChild<QWidget*>("FormBrush"));
    ASSERT_TRUE(brushWindow);
    EXPECT_TRUE(brushWindow->isFloating());
    EXPECT_EQ(brushWindow->pos(), placed);
    EXPECT_TRUE(brushWindow->AutoRollUp());

    EXPECT_EQ(LastUsed().LastOverlayPath, refs.toStdString()) << "the last picture's folder";
    overlay = again.Aids().OverlayPanel();
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->Flipped());
    EXPECT_TRUE(overlay->AutoReload());
    EXPECT_FALSE(overlay->SeqPanelRolledUp());
    EXPECT_TRUE(Model().Checked(sUIRefImageOverlay_SpdBtn_Flip));
    EXPECT_EQ(overlay->Loader()->InitDir, refs.toStdString());
    EXPECT_FALSE(again.Aids().UnderlayPanel()->Flipped()) << "each panel keeps its own";
    EXPECT_FALSE(again.Aids().UnderlayPanel()->AutoReload());

    EXPECT_FLOAT_EQ(again.Camera().SceneScale(), camera.SceneScale());
    EXPECT_FLOAT_EQ(again.Camera().AngleDeg(), camera.AngleDeg());
    EXPECT_FLOAT_EQ(again.Camera().Center().x, camera.Center().x);
    EXPECT_FLOAT_EQ(again.Camera().Center().y, camera.Center().y);
    GrabToPng(again, "program-restarted");
}

// The layers and effects panels and the navigator open as the painter left them: roll-ups,
// scrolling, the big reference's place, the effects' values and map file, the navigator's place.
TEST_F(ProgramRestart, PanelsAndTheNavigatorOpenAsThePainterLeftThem)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TFormMain& w = Window();
    // The layers window floated and made short, its sections unrolled and rolled, scrolled down.
    TFrLayers* layers = w.Tools().LayersPanel();
    ASSERT_TRUE(layers && w.Tools().LayersWindow());
    w.Tools().LayersWindow()->setFloating(true);
    w.Tools().LayersWindow()->resize(320, 260);
    w.Tools().LayersWindow()->show();
    // Clicked on their captions into: the underlay rolled up, the others down.
    const auto setRolled = [&](const char* name, bool rolled) {
        TRollUpPanel* s = layers->Section(name);
        if (s->RollUpState() != rolled) s->CaptionButton()->click();
        ASSERT_EQ(s->RollUpState(), rolled) << name;
    };
    setRolled("scExPanel_Underlay", true);
    setRolled("scExPanel_Layers_Controls", false);
    setRolled("scExPanel_Overlay", false);
    setRolled("scExPanel_Layers", false);
    setRolled("scExPanel_BigRef", false);
    setRolled("scExPanel_RefImage_PosScale", true);
    // The big reference's place, scale and angle edits.
    const std::pair<const char*, double> bigRefEdits[] = {
        {"BMDSpinEdit_BigRef_Pos_X", 2.5}, {"BMDSpinEdit_BigRef_Pos_Y", -1.5}, {"BMDSpinEdit_BigRef_Scale", 0.75}, {"BMDSpinEdit_BigRef_Angle", -32.5}};
    for (const auto& [name, value] : bigRefEdits) layers->BigRefEdit(name)->setValue(value);
    QScrollBar* bar = layers->findChild<QScrollArea*>("ScrollBox")->verticalScrollBar();
    ASSERT_TRUE(WaitUntil([&] { return bar->maximum() > 60; }, 5000)) << "nothing to scroll";
    bar->setValue(50);
    ASSERT_EQ(bar->value(), 50);
    // Made tall for a while, the window has nothing to scroll; made short again, the column is
    // back where the painter left it, and that place is the one kept.
    w.Tools().LayersWindow()->resize(320, 1200);
    ASSERT_TRUE(WaitUntil([&] { return bar->maximum() < 50; }, 5000)) << bar->maximum();
    EXPECT_EQ(bar->value(), bar->maximum());
    w.Tools().LayersWindow()->resize(320, 260);
    ASSERT_TRUE(WaitUntil([&] { return bar->maximum() > 60; }, 5000));
    EXPECT_EQ(bar->value(), 50);

    // The effects window: a value, the display, a map typed into its file box, a section rolled up.
    ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_SFX"));
    TFrSFX* sfx = w.Tools().SFXPanel();
    ASSERT_TRUE(sfx);
    sfx->findChild<QSpinBox*>("BMDSpinEdit_SFX_MaxFrameCount")->setValue(321);
    sfx->DisplayCombo()->setCurrentIndex(1);
    QImage map(64, 48, QImage::Format_RGB32);
    map.fill(Qt::green);
    const QString mapFile = QString::fromStdString(Home() + "/map.png");
    ASSERT_TRUE(map.save(mapFile));
    sfx->ControlMapPanel()->FilenameEdit()->setText(mapFile);
    emit sfx->ControlMapPanel()->FilenameEdit()->editingFinished();
    ASSERT_TRUE(w.Session()->Support().SFXMan.SFXMapTextureLoaded);
    sfx->Section("scExPanel_Misc")->CaptionButton()->click();
    ASSERT_TRUE(sfx->Section("scExPanel_Misc")->RollUpState());

    // The navigator moved and made larger.
    ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_WholeView"));
    ASSERT_TRUE(WaitUntil([&] { return w.Tools().Navigator()->Window() && w.Tools().Navigator()->Window()->isVisible(); }, 5000));
    w.Tools().Navigator()->Window()->move(420, 260);
    w.Tools().Navigator()->Window()->resize(280, 210);
    LayOut();
    const QRect navigator = w.Tools().Navigator()->Window()->geometry();

    ASSERT_NO_FATAL_FAILURE(Quit());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TFormMain& again = Window();
    layers = again.Tools().LayersPanel();
    ASSERT_TRUE(layers);
    EXPECT_TRUE(layers->Section("scExPanel_Underlay")->RollUpState());
    EXPECT_FALSE(layers->Section("scExPanel_Layers_Controls")->RollUpState());
    EXPECT_FALSE(layers->Section("scExPanel_Overlay")->RollUpState());
    EXPECT_FALSE(layers->Section("scExPanel_Layers")->RollUpState());
    EXPECT_FALSE(layers->Section("scExPanel_BigRef")->RollUpState());
    EXPECT_TRUE(layers->Section("scExPanel_RefImage_PosScale")->RollUpState());
    for (const auto& [name, value] : bigRefEdits) EXPECT_DOUBLE_EQ(layers->BigRefEdit(name)->value(), value) << name;
    bar = layers->findChild<QScrollArea*>("ScrollBox")->verticalScrollBar();
    EXPECT_TRUE(WaitUntil([&] { return bar->value() == 50; }, 5000)) << bar->value();

    sfx = again.Tools().SFXPanel();
    ASSERT_TRUE(sfx);
    EXPECT_EQ(sfx->findChild<QSpinBox*>("BMDSpinEdit_SFX_MaxFrameCount")->value(), 321) << "through the last preset";
    EXPECT_EQ(sfx->DisplayCombo()->currentIndex(), 1);
    EXPECT_EQ(sfx->ControlMapPanel()->ImageFilename(), mapFile.toStdString()) << "the map file comes back";
    EXPECT_TRUE(again.Session()->Support().SFXMan.SFXMapTextureLoaded);
    EXPECT_TRUE(sfx->Section("scExPanel_Misc")->RollUpState());
    EXPECT_TRUE(fs::is_regular_file(sfx->PresetSet().FilePath())) << "the presets' own file";

    // Left showing, the navigator shows again by itself.
    ASSERT_TRUE(WaitUntil([&] { return again.Tools().Navigator()->Window() && again.Tools().Navigator()->Window()->isVisible(); }, 5000));
    EXPECT_EQ(again.Tools().Navigator()->Window()->geometry().size(), navigator.size());
    EXPECT_EQ(again.Tools().Navigator()->Window()->geometry().topLeft(), navigator.topLeft());
    GrabToPng(again, "program-restarted-panels");
}

// The paper panel's main values are the paper's: they reach the artwork's information at start and
// on change, and an opened artwork's own paper comes back into them.
TEST_F(ProgramRestart, PaperValuesReachThePaperAndFollowAnOpenedArtwork)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TArtworkInfo& info = Window().Session()->Paper().ArtworkInfo;
    EXPECT_FLOAT_EQ(info.TextureDegree(), Model().ValueF(sFrameImageSlider_Paper_Texture));
    EXPECT_FLOAT_EQ(info.GranulationParam.UserGranulation, Model().ValueF(sFrameImageSlider_Granulation));
    Model().SetValue(sFrameImageSlider_Paper_Texture, 0.9);
    Model().SetValue(sFrameImageSlider_Granulation, 0.25);
    Model().SetValue(sFrameImageSlider_GranulationBias, 0.75);
    Model().SetChecked(sSwitch_DrySampleRemap, false);
    EXPECT_FLOAT_EQ(info.TextureDegree(), 0.9f);
    EXPECT_FLOAT_EQ(info.GranulationParam.UserGranulation, 0.25f);
    EXPECT_FLOAT_EQ(info.GranulationParam.TexBias, 0.75f);
    EXPECT_EQ(info.PaperDryTouchRemap, 0.0f);
    EXPECT_FALSE(Model().Checked(sCheckBox_DrySampleRemap));

    // Saved with these values, the paper changed again, the artwork opened: its paper is back.
    const std::string file = Home() + "/paper.qaw";
    Commands().ChooseSaveFileName = [&](const std::string&, const std::string&) { return file; };
    ASSERT_TRUE(Commands().UserSaveArtWork(false, true, false));
    Commands().WaitForSave();
    ASSERT_TRUE(fs::exists(file));
    Model().SetValue(sFrameImageSlider_Paper_Texture, 0.1);
    Model().SetValue(sFrameImageSlider_Granulation, 0.6);
    ASSERT_FLOAT_EQ(info.TextureDegree(), 0.1f);
    Commands().ChooseLoadFileName = [&](const std::string&, bool) { return file; };
    Commands().UserLoadArtWork(false, false, false);
    ASSERT_TRUE(WaitUntil([&] { return Model().Value(sFrameImageSlider_Granulation) == 0.25; }, 20000));
    EXPECT_EQ(Model().Value(sFrameImageSlider_Paper_Texture), 0.9);
    EXPECT_FLOAT_EQ(Window().Session()->Paper().ArtworkInfo.TextureDegree(), 0.9f);
    EXPECT_FALSE(Model().Checked(sSwitch_DrySampleRemap));
}

// The layers window's blend sliders and base colour, set there, are the painting's at the next
// start, in the artwork and in the window.
TEST_F(ProgramRestart, TheLayersWindowsBlendAndBaseColourComeBackIntoTheNextStartsPainting)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const std::pair<const char*, int> sliders[] = {{"FrameImageSlider_Layer_Overall_Blend", 30},
                                                   {"FrameImageSlider_Layer_Pale_Transparency", 70},
                                                   {"FrameImageSlider_Pale_Color_Fade_Thres", 20}};
    const TColor base = 0x5080C0;
    {
        TFrLayers* layers = Window().Tools().LayersPanel();
        ASSERT_TRUE(layers);
        for (const auto& [name, value] : sliders) {
            auto* slider = layers->findChild<QSlider*>(name);
            ASSERT_TRUE(slider) << name;
            slider->setValue(value);
        }
        layers->BaseColorButton()->SetSelectedColor(base);
        const TArtworkInfo& a = Window().Session()->Paper().ArtworkInfo;
        ASSERT_FLOAT_EQ(a.LayerBlend[0], 0.3f);
        ASSERT_EQ(a.BaseColor.UserColor(), base);
    }
    ASSERT_NO_FATAL_FAILURE(Quit());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TFrLayers* layers = Window().Tools().LayersPanel();
    ASSERT_TRUE(layers);
    const TArtworkInfo& a = Window().Session()->Paper().ArtworkInfo;
    for (std::size_t k = 0; k < std::size(sliders); ++k) {
        SCOPED_TRACE(sliders[k].first);
        EXPECT_FLOAT_EQ(a.LayerBlend[k], float(sliders[k].second) / 100.0f);
        EXPECT_EQ(layers->findChild<QSlider*>(sliders[k].first)->value(), sliders[k].second);
    }
    EXPECT_EQ(a.BaseColor.UserColor(), base);
    EXPECT_EQ(layers->BaseColorButton()->SelectedColor(), base);
    GrabToPng(*Window().window(), "restart-layers-blend-base-colour");
}

// The paper panels' sections open rolled up or out as the painter left them by their captions.
TEST_F(ProgramRestart, PaperPanelSectionsAreRolledAsThePainterLeftThem)
{
    struct TCase {
        bool Material;  // the paper material panel, else the paper operations one
        const char* Name;
        bool Rolled;
    };
    const TCase cases[] = {
        {true, "scExPanel_Controls", true},         {true, "scExPanel_Tint", false},
        {true, "scExPanel_Paper_Texture_Adv", true}, {true, "scExPanel_Boundary", false},
        {true, "scExPanel_Edge", true},             {true, "scExPanel_Rendering", false},
        {true, "scExPanel_WaterFlow", true},        {true, "scExPanel_Wet_Enhancement", true},
        {false, "scExPanel_Edit", false},           {false, "scExPanel_Format", true},
        {false, "scExPanel_Mode", true},            {false, "scExPanel_Moisture", false},
        {false, "scExPanel_Settle", true},
    };
    auto section = [&](const TCase& c) -> TRollUpPanel* {
        QWidget* panel = c.Material ? static_cast<QWidget*>(Window().Tools().PaperMatPanel()) : static_cast<QWidget*>(Window().Tools().PaperOpPanel());
        return panel ? panel->findChild<TRollUpPanel*>(c.Name) : nullptr;
    };
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRollUpPanel* s = section(c);
        ASSERT_TRUE(s);
        // Earlier runs in this home may have left it so already: the click is what sets it.
        if (s->RollUpState() == c.Rolled) s->CaptionButton()->click();
        ASSERT_NE(s->RollUpState(), c.Rolled);
        s->CaptionButton()->click();
        ASSERT_EQ(s->RollUpState(), c.Rolled);
    }
    ASSERT_NO_FATAL_FAILURE(Quit());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRollUpPanel* s = section(c);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->RollUpState(), c.Rolled);
        EXPECT_EQ(s->Content()->isHidden(), c.Rolled);
    }
}

// Which tool panels float in their own windows and which sit in the settings window's tabs is
// the painter's choice, kept across runs: a window closed (its panel joined into its tab) or a
// panel joined from the caption menu's "Separate Windows" starts in its tab the next time, and
// a panel floated again starts in its own window.
TEST_F(ProgramRestart, PanelsJoinedIntoTheSettingsWindowStayThereAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    auto settings = [&] { return dynamic_cast<TFormSettings*>(Window().Commands().Hooks.Settings); };
    auto window = [&](const char* name) { return dynamic_cast<TFormDockable*>(Window().findChild<QWidget*>(name)); };
    auto menuItem = [&](const char* name) { return settings()->SeparateWindowsMenu()->findChild<QAction*>(name); };
    ASSERT_TRUE(settings());
    ASSERT_TRUE(WaitUntil([&] { return Window().Tools().BrushPanel() && Window().Tools().BrushPanel()->Initialized(); }, 20000));
    for (TMainTabs tab : {mtPaperMat, mtPaperOp, mtLayers, mtBrush, mtColors})
        EXPECT_TRUE(settings()->GetSeparateTabs(tab)) << "a fresh start floats every panel";

    // The brush window closed; the colour and layer panels joined from the menu, the layers
    // floated again.
    TFormDockable* brush = window("FormBrush");
    ASSERT_TRUE(brush && brush->isVisible());
    brush->close();
    ASSERT_TRUE(settings()->TabVisible(mtBrush));
    menuItem("Colors1")->trigger();
    menuItem("Layers1")->trigger();
    menuItem("Layers1")->trigger();
    ASSERT_FALSE(settings()->GetSeparateTabs(mtColors));
    ASSERT_TRUE(settings()->GetSeparateTabs(mtLayers));
    ASSERT_NO_FATAL_FAILURE(Quit());

    // Both files read by a strict INI reader (names kept, no interpolation): the choice is in
    // each, the items in the window's order.
    for (const char* file : {"Norvik.cfg", "Norvik_extra.cfg"}) {
        SCOPED_TRACE(file);
        QProcess python;
        python.start("/usr/bin/python3", {"-c", QString(StrictSettingsReader) +
                                          "k = [n for n in s if n in ('Colors1.Checked', 'Brush1.Checked', 'Layers1.Checked')]\n"
                                          "print(' '.join(k), s['Brush1.Checked'], s['Colors1.Checked'], s['Layers1.Checked'])\n",
                                          QString::fromStdString(GlobalPaths().INIFileCustomPath + file)});
        ASSERT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.readAllStandardOutput().trimmed().toStdString(), "Colors1.Checked Brush1.Checked Layers1.Checked 0 0 1")
            << python.readAllStandardError().toStdString();
    }

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(settings());
    ASSERT_TRUE(WaitUntil([&] { return Window().Tools().BrushPanel() && Window().Tools().BrushPanel()->Initialized(); }, 20000));
    struct TCase {
        TMainTabs Tab;
        const char* Window;
        const char* MenuItem;
        bool Joined;
    };
    const TCase cases[] = {{mtBrush, "FormBrush", "Brush1", true},
                           {mtColors, "FormColors", "Colors1", true},
                           {mtLayers, "FormLayers", "Layers1", false},
                           {mtPaperOp, "FormPaperOp", "PaperOperation1", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.MenuItem);
        TFormDockable* form = window(c.Window);
        ASSERT_TRUE(form);
        EXPECT_EQ(settings()->GetSeparateTabs(c.Tab), !c.Joined);
        EXPECT_EQ(settings()->TabVisible(c.Tab), c.Joined);
        EXPECT_EQ(menuItem(c.MenuItem)->isChecked(), !c.Joined);
        ASSERT_TRUE(form->ContentFrame());
        EXPECT_EQ(settings()->Page(c.Tab)->isAncestorOf(form->ContentFrame()), c.Joined);
        if (c.Joined) {
            EXPECT_FALSE(form->isVisible()) << "an empty window does not show";
        }
    }
    // F6 shows the joined brush panel on its page of the settings window.
    QTest::keyClick(Window().Canvas(), Qt::Key_F6);
    ASSERT_TRUE(WaitUntil([&] { return settings()->isVisible(); }, 5000));
    EXPECT_EQ(settings()->ActiveTab(), mtBrush);
    EXPECT_TRUE(Window().Tools().BrushPanel()->isVisible());
    EXPECT_TRUE(settings()->Page(mtBrush)->isAncestorOf(Window().Tools().BrushPanel()));
    GrabToPng(*settings(), "restart-brush-joined");
}

// What the settings window's toggles showed, which of its sections were rolled up and the
// oil-paint window its caption menu showed are back after a restart. Each is in the file that
// keeps it (the toggles in the casual one, the oil-paint item in the main one, the sections of
// the main list in both), in the window's order.
TEST_F(ProgramRestart, WindowTogglesSectionsAndTheOilPaintItemAreBackAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    auto settings = [&] { return dynamic_cast<TFormSettings*>(Window().Commands().Hooks.Settings); };
    auto toggle = [&](const char* name) { return settings()->Section("scExPanel_Windows")->findChild<QToolButton*>(name); };
    auto shown = [&](const QWidget* w) { return w && w->isVisible(); };
    ASSERT_TRUE(settings());
    ASSERT_TRUE(WaitUntil([&] { return Window().Tools().BrushPanel() && Window().Tools().BrushPanel()->Initialized(); }, 20000));
    ASSERT_TRUE(toggle("Button_Toggle_WholeView") && toggle("Button_Toggle_HUDSettlePaintTimer"));
    if (!settings()->isVisible()) {
        ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_Menu_Page"));  // the toggles' page
    }
    ASSERT_TRUE(WaitUntil([&] { return settings()->isVisible(); }, 5000));
    settings()->SetActiveTab(mtAppMenu);
    // The welcome window is the program's: its toggle shows and closes it, and follows it.
    QAbstractButton* welcome = toggle("SpeedButton_Show_Welcome");
    ASSERT_TRUE(welcome && welcome->isEnabled() && ToolWinToggler().Welcome);
    ToolWinToggler().Welcome->hide();
    ASSERT_TRUE(WaitUntil([&] { return !welcome->isChecked(); }, 5000));
    QTest::mouseClick(welcome, Qt::LeftButton);
    EXPECT_TRUE(ToolWinToggler().Welcome->isVisible());
    QTest::mouseClick(welcome, Qt::LeftButton);
    EXPECT_FALSE(ToolWinToggler().Welcome->isVisible());
    // (The suite's earlier runs in this home may have left some of them so already: a window
    // shown is closed first, so that the click is what shows it.)
    for (const char* name : {"Button_Toggle_WholeView", "Button_Toggle_HUDSettlePaintTimer"}) {
        SCOPED_TRACE(name);
        QAbstractButton* button = toggle(name);
        ASSERT_TRUE(button->isEnabled());
        if (button->isChecked()) QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_FALSE(button->isChecked());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(button->isChecked());
    }
    ASSERT_TRUE(shown(Window().Tools().Navigator()->Window()));
    ASSERT_TRUE(shown(Window().Tools().SettleTimerWindow()));
    for (const char* name : {"scExPanel_View", "scExPanel_Debug_Paint_Sim"})
        if (!settings()->Section(name)->RollUpState()) settings()->Section(name)->CaptionButton()->click();
    QAction* oil = settings()->SeparateWindowsMenu()->findChild<QAction*>("OilPaint1");
    if (!oil->isChecked()) oil->trigger();
    ASSERT_TRUE(shown(Window().Tools().OilPaintWindow()));
    ASSERT_NO_FATAL_FAILURE(Quit());

    struct TFile {
        const char* Name;
        const char* Expected;  // the keys present, in file order, then the five values ("-": absent)
    };
    const TFile files[] = {
        {"Norvik.cfg", "scExPanel_View.RollUpState OilPaint1.Checked | - - 1 - 1"},
        {"Norvik_extra.cfg",
         "scExPanel_View.RollUpState Button_Toggle_WholeView.Down scExPanel_Debug_Paint_Sim.RollUpState "
         "Button_Toggle_HUDSettlePaintTimer.Down | 1 1 1 1 -"}};
    for (const TFile& f : files) {
        SCOPED_TRACE(f.Name);
        QProcess python;
        python.start("/usr/bin/python3", {"-c", QString(StrictSettingsReader) +
                                          "keys = ['Button_Toggle_WholeView.Down', 'Button_Toggle_HUDSettlePaintTimer.Down',\n"
                                          "        'scExPanel_View.RollUpState', 'scExPanel_Debug_Paint_Sim.RollUpState', 'OilPaint1.Checked']\n"
                                          "print(' '.join(k for k in s if k in keys), '|', ' '.join(s.get(k, '-') for k in keys))\n",
                                          QString::fromStdString(GlobalPaths().INIFileCustomPath + f.Name)});
        ASSERT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.readAllStandardOutput().trimmed().toStdString(), f.Expected) << python.readAllStandardError().toStdString();
    }

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(settings());
    ASSERT_TRUE(WaitUntil([&] { return Window().Tools().BrushPanel() && Window().Tools().BrushPanel()->Initialized(); }, 20000));
    EXPECT_TRUE(WaitUntil([&] { return shown(Window().Tools().Navigator()->Window()); }, 5000)) << "the whole view";
    EXPECT_TRUE(shown(Window().Tools().SettleTimerWindow()));
    EXPECT_TRUE(shown(Window().Tools().OilPaintWindow()));
    EXPECT_TRUE(toggle("Button_Toggle_WholeView")->isChecked());
    EXPECT_TRUE(toggle("Button_Toggle_HUDSettlePaintTimer")->isChecked());
    EXPECT_TRUE(settings()->SeparateWindowsMenu()->findChild<QAction*>("OilPaint1")->isChecked());
    EXPECT_TRUE(settings()->Section("scExPanel_View")->RollUpState());
    EXPECT_TRUE(settings()->Section("scExPanel_Debug_Paint_Sim")->RollUpState());
    EXPECT_FALSE(settings()->Section("scExPanel_System")->RollUpState());
    if (!settings()->isVisible()) {
        ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_Menu_Page"));
    }
    ASSERT_TRUE(WaitUntil([&] { return settings()->isVisible(); }, 5000));
    settings()->SetActiveTab(mtAppMenu);
    GrabToPng(*settings(), "restart-toggles-and-sections");
}

// What the settings window keeps for other controls is back after a restart and acts: the page
// it showed, the paper operation panel's unit, the brush's easy wetness level and the eraser's
// strength. The main file keeps them under the window's names, in its order.
TEST_F(ProgramRestart, TheSettingsWindowsKeptValuesAreBackAndAct)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    auto settings = [&] { return dynamic_cast<TFormSettings*>(Window().Commands().Hooks.Settings); };
    ASSERT_TRUE(settings());
    ASSERT_TRUE(WaitUntil([&] { return Window().Tools().BrushPanel() && Window().Tools().BrushPanel()->Initialized(); }, 20000));
    TFrPaperOp* paperOp = Window().Tools().PaperOpPanel();
    ASSERT_TRUE(paperOp);
    const TDim2D paper = Window().Session()->Sim().GridDim(TSimGrid::sgPaint);
    ASSERT_EQ(paper.Width % 64, 0) << "a paper of whole tiles, which shows in tiles unless the painter asks for pixels";
    ASSERT_FALSE(paperOp->RawUnit());

    // The layers panel joined into the settings window, and its tab clicked.
    if (settings()->GetSeparateTabs(mtLayers)) settings()->SeparateWindowsMenu()->findChild<QAction*>("Layers1")->trigger();
    ASSERT_TRUE(settings()->TabVisible(mtLayers));
    if (!settings()->isVisible()) {
        ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_Menu_Page"));
    }
    ASSERT_TRUE(WaitUntil([&] { return settings()->isVisible(); }, 5000));
    QTabBar* tabs = settings()->ChromeTabs();
    int layersTab = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabData(i).toInt() == mtLayers) layersTab = i;
    ASSERT_GE(layersTab, 0);
    ASSERT_TRUE(WaitUntil([&] { return tabs->tabRect(layersTab).isValid() && tabs->isVisible(); }, 5000));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(layersTab).center());
    ASSERT_EQ(settings()->ActiveTab(), mtLayers);
    EXPECT_EQ(Model().ItemIndex(sPageControlMain), 2);

    // The paper's size in pixels, chosen in the size dialog's unit list.
    Reply = [](const TModalQuestion&) -> QString {
        auto* dialog = dynamic_cast<TDialogSetPaperSize*>(QApplication::activeModalWidget());
        if (!dialog) return {};
        dialog->findChild<QComboBox*>("ComboBox_unit")->setCurrentIndex(1);
        return QStringLiteral("OK");
    };
    paperOp->findChild<QToolButton*>("Button_Change_Paper_Size")->click();
    Reply = nullptr;
    ASSERT_TRUE(paperOp->RawUnit());
    EXPECT_TRUE(Model().Checked(srawUnit));

    // Two steps up the easy wetness levels, by the brush's action.
    TBrushLoading& loading = *Head().BrushLoading;
    ASSERT_TRUE(loading.EasyWetnessLevels());
    const int levelBefore = loading.MasterWetness().EasyLevel;
    QAction* step = Commands().Action(levelBefore <= 10 ? "Action_Wetness_More" : "Action_Wetness_Less");
    step->trigger();
    step->trigger();
    const int level = loading.MasterWetness().EasyLevel;
    ASSERT_EQ(std::abs(level - levelBefore), 2);
    EXPECT_EQ(Model().IntValue(sEasyWetnessLevel), level);

    // The eraser's strength by a key on its slider.
    TFrameSlider* eraser = Slider("FrameSlider_Eraser_Strength");
    ASSERT_TRUE(eraser);
    QTest::keyClick(eraser->GaugeBar(), Model().Value(sFrameSlider_Eraser_Strength) > 0.5 ? Qt::Key_Home : Qt::Key_End);
    const double eraserSet = Model().Value(sFrameSlider_Eraser_Strength);
    ASSERT_FLOAT_EQ(Head().Eraser.Strength, float(eraserSet));
    ASSERT_NO_FATAL_FAILURE(Quit());

    // The main file by a strict INI reader: the page by its name and its index, the unit, the
    // level and the eraser, in the window's order (the casual file keeps their defaults only).
    for (const char* file : {"Norvik.cfg", "Norvik_extra.cfg"}) {
        SCOPED_TRACE(file);
        QProcess python;
        python.start("/usr/bin/python3",
                     {"-c", QString(StrictSettingsReader) +
                                "want = ['PageControlMain.ActivePage', 'EraserStength', 'EasyWetnessLevel', 'MainTabIndex', 'rawUnit']\n"
                                "k = [n for n in s if n in want]\n"
                                "print(' '.join(k) + ' | ' + ' '.join(s.get(n, '-') for n in want))\n",
                      QString::fromStdString(GlobalPaths().INIFileCustomPath + file)});
        ASSERT_TRUE(python.waitForFinished(30000));
        const std::string expected =
            std::string(file) == "Norvik.cfg"
                ? "PageControlMain.ActivePage EraserStength EasyWetnessLevel MainTabIndex rawUnit | TabSheet_Layers " +
                      QString::number(eraserSet).toStdString() + " " + std::to_string(level) + " 2 1"
                : "EraserStength EasyWetnessLevel MainTabIndex rawUnit | - 0.5 0 3 0";
        EXPECT_EQ(python.readAllStandardOutput().trimmed().toStdString(), expected) << python.readAllStandardError().toStdString();
    }

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(settings());
    ASSERT_TRUE(WaitUntil([&] { return Window().Tools().BrushPanel() && Window().Tools().BrushPanel()->Initialized(); }, 20000));
    EXPECT_EQ(settings()->ActiveTab(), mtLayers) << "the page shown last";
    paperOp = Window().Tools().PaperOpPanel();
    ASSERT_TRUE(paperOp);
    EXPECT_TRUE(paperOp->RawUnit());
    EXPECT_TRUE(Window().Session()->Paper().RawUnit());
    EXPECT_EQ(paperOp->findChild<QLabel*>("Label_Units")->text(), "px units");
    EXPECT_EQ(paperOp->findChild<QLabel*>("Label_Paper_SizeW")->text(), QString::number(paper.Width)) << "the width in pixels";
    const TMasterWetness& wetness = Head().BrushLoading->MasterWetness();
    EXPECT_EQ(wetness.EasyLevel, level);
    EXPECT_FLOAT_EQ(wetness.Value, TMasterWetness::EasyLevelPercent[std::size_t(level - 1)] / 100) << "the brush takes that much water";
    EXPECT_FLOAT_EQ(Head().Eraser.Strength, float(eraserSet));
    EXPECT_EQ(Slider("FrameSlider_Eraser_Strength")->Value(), eraserSet);
    // (Shown as it is: the menu page's command would turn to the menu page.)
    settings()->show();
    ASSERT_TRUE(WaitUntil([&] { return settings()->isVisible(); }, 5000));
    EXPECT_EQ(settings()->ActiveTab(), mtLayers);
    GrabToPng(*settings(), "restart-kept-page");
    GrabToPng(*paperOp, "restart-paper-in-pixels");
}

// Both settings files with every stored value away from its default, the rows both keep with
// another value in each: after a start every value is back, the casual file's for the shared
// rows, and the restored values were handed on once, in the settings window's order.
TEST_F(ProgramRestart, EveryStoredValueIsBackTheCasualFileWinsAndTheHandlersRanOnceInOrder)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(Quit());

    // Values the program itself moves after the start (to these), and why.
    struct TAdjusted {
        TSettingId Id;
        double Value;
        const char* Why;
    };
    const TAdjusted adjusted[] = {
        {sComboBox_User_Mode, 2, "the developer level needs developer mode, off at every start: Precise"},
        {sComboBox_Beta_Level, double(MaxBetaLevel(TUserLevel::ulPrecise)), "the beta levels go as far as the user level allows"},
        {sSwitch_RGBAMode, 1, "the switch shows the painting's alpha mode, and the new painting has alpha"},
        {sFrameImageSlider_Color_Blend, 0, "deposition blending is for paintings without alpha"},
        {sFrameSlider_Alpha, 1, "the source alpha is the painter's only with the painter's alpha source"},
        {sscGPToggleSwitch_BrushPen_Enabled, 0, "no brush pen is connected"},
        {sFrameSlider_UI_Brush_Details, double(LimitedBrushUILevel(5)), "the quick stroke mode (on here) limits the brush details"},
    };
    auto isAdjusted = [&](TSettingId id) {
        return std::any_of(std::begin(adjusted), std::end(adjusted), [&](const TAdjusted& a) { return a.Id == id; });
    };
    TSettingsModel mainValues, casualValues, expected;
    for (const TSettingInfo& row : SettingsTable) {
        const bool inMain = KeptInSettingsFile(row.Id, TSettingsFile::sfMain);
        const bool inCasual = KeptInSettingsFile(row.Id, TSettingsFile::sfCasual);
        if (!RestoredFromSettingsFile(row.Id) || (!inMain && !inCasual)) continue;
        const double far = row.Default == row.Max ? row.Min : row.Max;
        double near = row.Default;
        if (row.Kind == TSettingKind::skFloat || (row.Kind == TSettingKind::skInt && std::abs(far - row.Default) >= 2))
            near = row.Kind == TSettingKind::skInt ? std::round((row.Default + far) / 2) : (row.Default + far) / 2;
        // A shared row: the main file's value differs from the casual file's, which wins.
        mainValues.SetValue(row.Id, inCasual ? near : far);
        casualValues.SetValue(row.Id, far);
        expected.SetValue(row.Id, far);
    }
    const std::string folder = GlobalPaths().INIFileCustomPath;
    {
        TMemIniFile main(folder + "Norvik.cfg"), casual(folder + "Norvik_extra.cfg");
        SaveSettingsFile(mainValues, main, TSettingsFile::sfMain);
        SaveSettingsFile(casualValues, casual, TSettingsFile::sfCasual);
        main.UpdateFile();
        casual.UpdateFile();
    }
    // Read again as a new process reads them (this process keeps its stores between starts).
    MainConfigStore().Reload();
    CasualConfigStore().Reload();

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(WaitUntil([&] { return Window().Tools().BrushPanel() && Window().Tools().BrushPanel()->Initialized(); }, 20000));
    int checked = 0;
    for (const TSettingInfo& row : SettingsTable) {
        const bool stored = KeptInSettingsFile(row.Id, TSettingsFile::sfMain) || KeptInSettingsFile(row.Id, TSettingsFile::sfCasual);
        if (!stored || !RestoredFromSettingsFile(row.Id) || isAdjusted(row.Id)) continue;
        EXPECT_EQ(Model().Value(row.Id), expected.Value(row.Id))
            << SettingKey(row.Id) << (KeptInSettingsFile(row.Id, TSettingsFile::sfCasual) ? " (casual)" : " (main)");
        ++checked;
    }
    EXPECT_GT(checked, 0);
    for (const TAdjusted& a : adjusted) EXPECT_EQ(Model().Value(a.Id), a.Value) << SettingKey(a.Id) << ": " << a.Why;
    // The layers panel's blend and base colour come back into the painting the start opens.
    const TArtworkInfo& artwork = Window().Session()->Paper().ArtworkInfo;
    const TSettingId blend[] = {sFrameImageSlider_Layer_Overall_Blend, sFrameImageSlider_Layer_Pale_Transparency,
                                sFrameImageSlider_Pale_Color_Fade_Thres};
    for (std::size_t k = 0; k < std::size(blend); ++k)
        EXPECT_FLOAT_EQ(artwork.LayerBlend[k], float(expected.Value(blend[k]))) << SettingKey(blend[k]);
    EXPECT_EQ(artwork.BaseColor.UserColor(), TColor(expected.IntValue(sFrLayers_FrColorButton_PaperBaseColor)));

    // The replay: once, every row of the order heard in that order. What an object writes while
    // it hears a value (a rule's dependants) is heard too, but never a row the files keep: the
    // stored rows are heard exactly as the order hands them (twice where it names them twice).
    const TStoredSettings& settings = Program->Settings();
    EXPECT_EQ(settings.Replays(), 1);
    // (Except the check boxes a brush-details level sets through their own handlers, and the
    // level itself that the quick stroke mode lowers: they are written while the level applies.)
    auto isStored = [](TSettingId id) {
        for (TSettingId byLevel : {sCheckBox_Display_Handle, sCheckBox_Shadow, sCheckBox_Brush_Correct_Transparency,
                                   sFrameSlider_UI_Brush_Details})
            if (id == byLevel) return false;
        return KeptInSettingsFile(id, TSettingsFile::sfMain) || KeptInSettingsFile(id, TSettingsFile::sfCasual);
    };
    const std::vector<TSettingId> order = RestoreReplayOrder();
    std::size_t next = 0;
    std::vector<TSettingId> storedHeard, storedOrder;
    for (TSettingId id : settings.Handed()) {
        if (next < order.size() && id == order[next]) ++next;
        if (isStored(id)) storedHeard.push_back(id);
    }
    EXPECT_EQ(next, order.size()) << "stopped at " << (next < order.size() ? SettingKey(order[next]) : std::string());
    std::copy_if(order.begin(), order.end(), std::back_inserter(storedOrder), isStored);
    EXPECT_EQ(storedHeard.size(), storedOrder.size());
    for (std::size_t i = 0; i < std::min(storedHeard.size(), storedOrder.size()); ++i)
        if (storedHeard[i] != storedOrder[i]) {
            ADD_FAILURE() << "heard " << SettingKey(storedHeard[i]) << " where the order hands " << SettingKey(storedOrder[i]);
            break;
        }
}

// The effects and oil-paint windows are made when first used, not at start; the preset chosen in
// one is in force from the first frame of the next start all the same, and shows once the window
// is opened again.
TEST_F(ProgramRestart, TheEffectWindowsAreMadeOnFirstUseAndTheirLastPresetsHoldFromTheStart)
{
    auto started = [&] {
        return WaitUntil([&] { return Window().Tools().BrushPanel() && Window().Tools().BrushPanel()->Initialized(); }, 20000);
    };
    // Whatever earlier runs in this home left: no effect maps to show, neither window shown.
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(started());
    Model().SetChecked(sSFX1, false);
    Model().SetChecked(sOilPaint1, false);
    ASSERT_NO_FATAL_FAILURE(Quit());
    {
        TMemIniFile ini(MainConfigStore().FileName());
        ini.DeleteKey("FrSFX", "SFXMap");
        ini.DeleteKey("FrSFX", "SFXSrcColMap");
        ini.UpdateFile();
    }
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(started());
    EXPECT_EQ(Window().Tools().SFXPanel(), nullptr) << "the effects window was made at start";
    EXPECT_EQ(Window().Tools().OilPaintPanel(), nullptr) << "the oil-paint window was made at start";
    ASSERT_FALSE(Model().Checked(sscGPSwitch_Suminagashi));

    // View > Oil Paint makes and shows it; a preset of its own, chosen in its list, with a value.
    ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_OilPaint"));
    TFrOilPaint* oil = Window().Tools().OilPaintPanel();
    ASSERT_TRUE(oil);
    ASSERT_TRUE(WaitUntil([&] { return Window().Tools().OilPaintWindow()->isVisible(); }, 5000));
    TProfileSet& set = oil->PresetSet();
    int thick = set.FindProfile("Thick");
    if (thick < 0) {
        thick = set.AddProfile("Thick");
        oil->Presets()->RebuildList();
    }
    QComboBox* list = oil->Presets()->ProfileCombo();
    list->setCurrentIndex(thick);
    emit list->activated(thick);  // picked as a painter picks it
    ASSERT_EQ(set.CurrentProfile(), thick);
    auto* vz = oil->findChild<TFrBarSpinEdit*>("FrBarSpinEdit_Vz");
    ASSERT_TRUE(vz);
    const double kept = Model().Value(sFrBarSpinEdit_Vz) == 3.25 ? 2.75 : 3.25;
    vz->SpinEdit()->setValue(kept);
    emit vz->SpinEdit()->editingFinished();
    ASSERT_DOUBLE_EQ(Model().Value(sFrBarSpinEdit_Vz), kept);
    ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_OilPaint"));  // closed again
    ASSERT_TRUE(WaitUntil([&] { return !Window().Tools().OilPaintWindow()->isVisible(); }, 5000));
    ASSERT_NO_FATAL_FAILURE(Quit());

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(started());
    EXPECT_EQ(Window().Tools().OilPaintPanel(), nullptr);
    EXPECT_EQ(Window().Tools().SFXPanel(), nullptr);
    EXPECT_DOUBLE_EQ(Model().Value(sFrBarSpinEdit_Vz), kept) << "the last preset's value, with no window";
    EXPECT_EQ(Window().Session()->Presets().OilPaint.ProfileName(Window().Session()->Presets().OilPaint.CurrentProfile()), "Thick");
    ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_OilPaint"));
    oil = Window().Tools().OilPaintPanel();
    ASSERT_TRUE(oil);
    EXPECT_EQ(oil->Presets()->ProfileCombo()->currentIndex(), oil->PresetSet().FindProfile("Thick"));
    EXPECT_DOUBLE_EQ(oil->findChild<TFrBarSpinEdit*>("FrBarSpinEdit_Vz")->Value(), kept);
    GrabToPng(*Window().Tools().OilPaintWindow(), "program-oil-paint-first-use");
    // The effects window too is made by its menu item, with its preset list filled.
    ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_SFX"));
    ASSERT_TRUE(Window().Tools().SFXPanel());
    EXPECT_GE(Window().Tools().SFXPanel()->Presets()->ProfileCombo()->currentIndex(), 0);
    GrabToPng(Window(), "program-effects-first-use");
    ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_OilPaint"));
    ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_SFX"));
}


// The Debug page (most of the settings window's controls, for developers only) is made when the
// developer level first shows it, not at start-up. Its rows live in the model meanwhile: what is
// written to them before the page exists (a slider's exact value too) is what its controls show
// once it does, and what the last run left there is back after a restart. Made, the page holds
// its sections in order, then the pen profiles, with the maintenance and "Upload" buttons, and
// its controls write the model.
TEST_F(ProgramRestart, TheDebugPageIsMadeWhenFirstShownAndItsRowsLiveInTheModelMeanwhile)
{
    auto settings = [&] { return dynamic_cast<TFormSettings*>(Window().Commands().Hooks.Settings); };
    auto started = [&] {
        return WaitUntil([&] { return Window().Tools().BrushPanel() && Window().Tools().BrushPanel()->Initialized(); }, 20000);
    };
    auto toDeveloperLevel = [&] {
        settings()->SetDevModeEnabled(true);
        settings()->SetUserLevel(3);
    };
    struct TRow {
        TSettingId Id;
        double Kept;  // written in the first run, back in the second
    };
    const TRow rows[] = {
        {sCheckBox_Vis_Tex_Interpolate, 1},
        {sComboBox_Debug_Texture_Show_Channel, 4},
        {sSpinEdit_vis_scale, 3.5},
        {sFrameSlider_Stripe_Mul, 2.25},
        {sFrameSlider_Jump_Threshold, 42.5},
    };
    auto control = [&](TSettingId id) {
        const std::string_view name = SettingInfo(id).Control;
        return settings()->findChild<QWidget*>(QString::fromUtf8(name.data(), qsizetype(name.size())));
    };

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(settings());
    ASSERT_TRUE(started());
    EXPECT_FALSE(settings()->DebugPageBuilt()) << "the start made the Debug page";
    for (const TRow& r : rows) {
        EXPECT_EQ(control(r.Id), nullptr) << SettingKey(r.Id);
        Model().SetValue(r.Id, r.Kept);
    }
    // A slider keeps the exact value written to it, shown or not.
    constexpr double Exact = 0.615;
    Model().SetValue(sFrameSlider_WetVisThres, Exact);
    EXPECT_DOUBLE_EQ(Model().Value(sFrameSlider_WetVisThres), Exact);
    toDeveloperLevel();
    ASSERT_TRUE(settings()->DebugPageBuilt());
    EXPECT_DOUBLE_EQ(Shown(control(sFrameSlider_WetVisThres)).Value, Exact);
    EXPECT_DOUBLE_EQ(Model().Value(sFrameSlider_WetVisThres), Exact);
    settings()->SetUserLevel(0);
    settings()->SetDevModeEnabled(false);
    ASSERT_NO_FATAL_FAILURE(Quit());

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(settings());
    ASSERT_TRUE(started());
    EXPECT_FALSE(settings()->DebugPageBuilt());
    for (const TRow& r : rows) EXPECT_DOUBLE_EQ(Model().Value(r.Id), r.Kept) << SettingKey(r.Id);
    toDeveloperLevel();
    ASSERT_TRUE(settings()->DebugPageBuilt());
    for (const TRow& r : rows) {
        SCOPED_TRACE(SettingKey(r.Id));
        const TShown shown = Shown(control(r.Id));
        ASSERT_TRUE(shown.Known);
        EXPECT_DOUBLE_EQ(shown.Value, r.Kept);
    }
    // The sections in their order, then the pen profiles.
    auto* page = settings()->findChild<QScrollArea*>("scScrollBox_Debug");
    ASSERT_TRUE(page && page->widget());
    std::vector<std::string> expected, found;
    for (const TSettingsPageSection& s : SettingsWindowPages())
        if (s.Page == "Debug") expected.push_back(s.Name);
    expected.push_back("scExPanel_Debug_PenID");
    for (int i = 0; QLayoutItem* item = page->widget()->layout()->itemAt(i); ++i)
        if (auto* section = dynamic_cast<TRollUpPanel*>(item->widget())) found.push_back(section->objectName().toStdString());
    EXPECT_EQ(found, expected);
    for (const auto& [button, section] : {std::pair{"ButtonTestUpload", "scExPanel_Debug"}, {"Button_SDFGen", "scExPanel_Debug"},
                                          {"Button_GenApartAllPasses", "scExPanel_GenApart"}}) {
        SCOPED_TRACE(button);
        TRollUpPanel* holder = settings()->Section(section);
        ASSERT_TRUE(holder);
        EXPECT_TRUE(holder->findChild<QPushButton*>(button));
    }
    // A click on a control of the page reaches the model.
    settings()->show();
    settings()->SetActiveTab(mtDebug);
    settings()->Section("scExPanel_Debug")->SetRollUpState(false);
    auto* interpolate = qobject_cast<QCheckBox*>(control(sCheckBox_Vis_Tex_Interpolate));
    ASSERT_TRUE(interpolate);
    page->ensureWidgetVisible(interpolate);
    ASSERT_TRUE(WaitUntil([&] { return interpolate->isVisible(); }, 5000));
    QTest::mouseClick(interpolate, Qt::LeftButton, {}, QPoint(8, interpolate->height() / 2));
    EXPECT_FALSE(Model().Checked(sCheckBox_Vis_Tex_Interpolate));
    GrabToPng(*settings(), "debug-page-made-when-shown");
    settings()->SetUserLevel(0);
    settings()->SetDevModeEnabled(false);
    for (const TRow& r : rows) Model().SetValue(r.Id, SettingInfo(r.Id).Default);
}

} // namespace
} // namespace quillora::test
