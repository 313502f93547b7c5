// What a painter sets in the window comes back after a restart: the window is made, shown and
// shut down as the program does, twice, over the same settings files in a fresh user folder.
#include "FormMainFixture.h"

#include "brush/BrushHead.h"
#include "foundation/GlobalPaths.h"
#include "foundation/ui/ModalAnswerer.h"
#include "foundation/LastUsed.h"
#include "foundation/ui/FormDockable.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/FormRecorder.h"
#include "foundation/TestTempDir.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/StoredSettings.h"
#include "panels/FrBrush.h"
#include "panels/widgets/FrameProfileManager.h"
#include "panels/colors/ColorWindows.h"
#include "panels/colors/FrColors.h"
#include "panels/layers/FrLayers.h"
#include "panels/papermat/FrPaperMat.h"
#include "panels/widgets/ValueWidget.h"
#include "panels/widgets/WidgetBinder.h"
#include <QComboBox>
#include "panels/paper/FrPaperOp.h"
#include "engine/support/SimSupport.h"
#include "engine/artwork/Paper.h"
#include "engine/session/PaintingSession.h"
#include "panels/widgets/FrameSlider.h"
#include "params/SettingsModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QTreeWidget>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <filesystem>

namespace quillora::test {
namespace {

using enum TSettingId;

class SettingsRestart : public TFormMainFixture {
protected:
    void SetUp() override
    {
        SavedPaths = GlobalPaths();
        GlobalPaths().INIFileCustomPath = Dir.Path() + "/Config/";
        std::filesystem::create_directories(GlobalPaths().INIFileCustomPath);
    }
    void TearDown() override
    {
        TFormMainFixture::TearDown();
        GlobalPaths() = SavedPaths;
        LastUsed() = {};
    }
    // A start of the program: fresh stores read from the files, the panels wanted before the
    // painting exists, the initialisation, the first show.
    void Start()
    {
        Main = std::make_unique<TConfigStore>(GetConfigFilePath(), true);
        Casual = std::make_unique<TConfigStore>(GetExtraConfigFilePath(), false);
        // The settings as the program keeps them: restored before the window paints, handed on
        // once the painting exists, written at the window's shutdown.
        Stored = std::make_unique<TStoredSettings>(Main.get(), Casual.get());
        Stored->Restore();
        TPaintingSessionOptions options;
        options.Width = 192;
        options.Height = 128;
        options.Settings = &Stored->Model();
        Form = MakeMainWindow(options, TWindowPanels{.AsProgram = false});  // no help or update service here
        Form->Stored().FormStorage = Main.get();
        Form->Stored().CasualStorage = Casual.get();
        Form->Stored().OnPaintingReady = [this] { Stored->Replay(); };
        Form->Stored().OnStoreSettings = [this] { Stored->Save(); };
        Form->Life().OnTerminate = [this] { ++Terminations; };
        Form->Life().InitFirst();
        Form->Life().Init();
        Form->resize(640, 480);
        Form->show();
        ASSERT_TRUE(WaitUntil([&] { return Form->Session() != nullptr; }, 20000)) << "no painting session";
        ASSERT_TRUE(WaitUntil([&] { return Brush() && Brush()->Initialized(); }, 20000)) << "no brush panel";
        QApplication::processEvents();
    }
    void Quit()
    {
        Form.reset();  // the window's shutdown stores what it keeps
        Stored.reset();
        Main.reset();
        Casual.reset();
    }
    TFrBrush* Brush() const { return Form->Tools().BrushPanel(); }
    // The panels' widgets by the names painters' tools reach them by (their objectName).
    TFrameSlider* Slider(const char* name) const { return dynamic_cast<TFrameSlider*>(Form->findChild<QWidget*>(name)); }
    TSettingsModel& Model() { return Form->Session()->Settings(); }

    TTempDir Dir;
    std::unique_ptr<TConfigStore> Main, Casual;
    std::unique_ptr<TStoredSettings> Stored;
    TGlobalPaths SavedPaths;
};

TEST_F(SettingsRestart, WhatThePainterSetComesBackInTheEngineAndTheWidgets)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const double alphaDefault = Model().Value(sFrameSlider_MasterAlpha);
    const int sizeDefault = Form->Session()->Head().Size();

    // Keys on the sliders, as a painter uses them: the brush size a page down, the eraser's
    // strength to its end, the colour panel's master opacity a page down.
    TFrameSlider* size = Slider("FrameSlider_Brush_Size");
    TFrameSlider* eraser = Slider("FrameSlider_Eraser_Strength");
    TFrameSlider* alpha = Slider("FrameSlider_MasterAlpha");
    ASSERT_TRUE(size && eraser && alpha);
    QTest::keyClick(size->GaugeBar(), Qt::Key_PageDown);
    QTest::keyClick(eraser->GaugeBar(), Qt::Key_End);
    QTest::keyClick(alpha->GaugeBar(), Qt::Key_PageDown);
    const double sizeSet = Model().Value(sFrameSlider_Brush_Size);
    const double eraserSet = Model().Value(sFrameSlider_Eraser_Strength);
    const double alphaSet = Model().Value(sFrameSlider_MasterAlpha);
    ASSERT_NE(Form->Session()->Head().Size(), sizeDefault);
    ASSERT_EQ(eraserSet, SettingInfo(sFrameSlider_Eraser_Strength).Max);
    ASSERT_NE(alphaSet, alphaDefault);

    // The current brush as a new preset, named in the dialog.
    TModalAnswerer::SetHandler([](const TModalQuestion&) {
        if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) d->setTextValue("My Round");
        return QStringLiteral("OK");
    });
    QAction* add = Brush()->findChild<QAction*>("AddNewProfile1");
    ASSERT_TRUE(add);
    add->trigger();
    TModalAnswerer::SetHandler({});
    ASSERT_EQ(Brush()->QuickAccess()->topLevelItemCount(), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(GlobalPaths().INIFileCustomPath + "Brush.cfg")) << "written at once";

    // A recording opened in the recorder window, whose options menu skips undo during playback.
    const QString recording = QStringLiteral(QUILLORA_TEST_SOURCE_DIR "/../data/demo/demo.qst");
    auto openRecording = [&] {  // its name pasted into the window opens it
        QApplication::clipboard()->setText(recording);
        Form->Commands().Action("Action_Paste")->trigger();
    };
    openRecording();
    ASSERT_TRUE(RecorderForm());
    QAction* skipUndo = RecorderForm()->findChild<QAction*>("Skipundoforstrokeplayback1");
    ASSERT_TRUE(skipUndo && !skipUndo->isChecked());
    skipUndo->trigger();

    // The colour panel's source page: the wheel.
    QTabWidget* sources = Form->Tools().ColorPanel()->PageControl_Color_Source();
    QTest::mouseClick(sources->tabBar(), Qt::LeftButton, {}, sources->tabBar()->tabRect(2).center());
    ASSERT_EQ(sources->currentIndex(), 2);

    // The brush window dragged off the main window, set to roll up by itself and to fade less.
    auto* brushWindow = dynamic_cast<TFormDockable*>(Form->findChild<QWidget*>("FormBrush"));
    ASSERT_TRUE(brushWindow);
    brushWindow->setFloating(true);
    brushWindow->move(310, 140);
    test::LayOut();
    brushWindow->AutoRollup1()->trigger();
    brushWindow->FadeItem(1)->trigger();
    const QPoint placed = brushWindow->pos();

    // A picture imported through the file dialog: the dialog starts in its folder next time.
    const QString pictures = QString::fromStdString(Dir.Path() + "/pictures");
    std::filesystem::create_directories(pictures.toStdString());
    QImage dot(16, 16, QImage::Format_RGB32);
    dot.fill(Qt::darkBlue);
    ASSERT_TRUE(dot.save(pictures + "/dot.png"));
    TModalAnswerer::SetHandler([&](const TModalQuestion&) {
        return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) ? pictures + "/dot.png" : QStringLiteral("OK");
    });
    Form->Commands().Action("Action_Import_To_Artwork")->trigger();
    TModalAnswerer::SetHandler({});
    ASSERT_EQ(LastUsed().LastOverlayPath, pictures.toStdString());

    Quit();
    LastUsed() = {};  // a new process starts without it
    ASSERT_NO_FATAL_FAILURE(Start());

    EXPECT_EQ(LastUsed().LastOverlayPath, pictures.toStdString());
    EXPECT_EQ(Form->Tools().ColorPanel()->PageControl_Color_Source()->currentIndex(), 2);
    openRecording();
    ASSERT_TRUE(RecorderForm());
    EXPECT_TRUE(RecorderForm()->findChild<QAction*>("Skipundoforstrokeplayback1")->isChecked());
    brushWindow = dynamic_cast<TFormDockable*>(Form->findChild<QWidget*>("FormBrush"));
    ASSERT_TRUE(brushWindow);
    EXPECT_TRUE(brushWindow->isFloating());
    EXPECT_EQ(brushWindow->pos(), placed);
    EXPECT_TRUE(brushWindow->AutoRollUp());
    EXPECT_TRUE(brushWindow->AutoRollup1()->isChecked());
    EXPECT_EQ(brushWindow->FadeAlphaDegree(), 1);

    EXPECT_EQ(Model().Value(sFrameSlider_Brush_Size), sizeSet);
    EXPECT_EQ(Model().Value(sFrameSlider_Eraser_Strength), eraserSet);
    EXPECT_EQ(Model().Value(sFrameSlider_MasterAlpha), alphaSet);
    EXPECT_EQ(Slider("FrameSlider_Brush_Size")->Value(), sizeSet);
    EXPECT_EQ(Slider("FrameSlider_Eraser_Strength")->Value(), eraserSet);
    EXPECT_EQ(Slider("FrameSlider_MasterAlpha")->Value(), alphaSet);
    EXPECT_NE(Form->Session()->Head().Size(), sizeDefault) << "the brush itself has the size back";
    EXPECT_FLOAT_EQ(Form->Session()->Head().Eraser.Strength, float(eraserSet));
    ASSERT_EQ(Brush()->QuickAccess()->topLevelItemCount(), 1);
    EXPECT_EQ(Brush()->QuickAccess()->topLevelItem(0)->text(0), "My Round");
    EXPECT_EQ(Brush()->BrushProfileManager().Set().CurrentProfile(), 0);
}

// Renaming and deleting presets from the list's menu reach the file at once.
// The layers window's stain slider, merge choices and snap-down scale come back. (The blend and
// the base colour belong to the artwork: a new painting starts from its own.)
TEST_F(SettingsRestart, LayersPanelValuesComeBack)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TFrLayers* panel = Form->Tools().LayersPanel();
    ASSERT_TRUE(panel);
    auto* stain = panel->findChild<QSlider*>("FrameImageSlider_Stain_fr_Bottom");
    auto* scale = panel->findChild<QSlider*>("FrameSlider_Underlay_Scale");
    ASSERT_TRUE(stain && scale);
    QTest::keyClick(stain, Qt::Key_End);
    QTest::keyClick(scale, Qt::Key_Home);
    panel->findChild<QAction*>("ShowHintForAction_LayerMerge")->trigger();
    panel->findChild<QAction*>("SettlePaintOnMerge")->trigger();
    ASSERT_TRUE(panel->DontWarnLayerMerge());
    ASSERT_FALSE(panel->SettleBeforeMerge());
    Quit();

    ASSERT_NO_FATAL_FAILURE(Start());
    panel = Form->Tools().LayersPanel();
    EXPECT_EQ(panel->findChild<QSlider*>("FrameImageSlider_Stain_fr_Bottom")->value(), 100);
    EXPECT_EQ(panel->findChild<QSlider*>("FrameSlider_Underlay_Scale")->value(), 1);
    EXPECT_TRUE(panel->DontWarnLayerMerge());
    EXPECT_FALSE(panel->findChild<QAction*>("ShowHintForAction_LayerMerge")->isChecked());
    EXPECT_FALSE(panel->SettleBeforeMerge());
}

// The paper operations window's degrees, lift scope, the wet and dry buttons' choices and "Apply
// to all layers" come back, and so do their effects on the settler and the lifter.
TEST_F(SettingsRestart, PaperOperationsValuesComeBack)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TFrPaperOp* panel = Form->Tools().PaperOpPanel();
    ASSERT_TRUE(panel);
    auto* settle = panel->findChild<QSlider*>("scGPTrackBar_SettleDegree");
    auto* lift = panel->findChild<QSlider*>("scGPTrackBar_LiftDegree");
    ASSERT_TRUE(settle && lift);
    QTest::keyClick(settle, Qt::Key_End);
    QTest::keyClick(lift, Qt::Key_Home);
    QTest::keyClick(lift, Qt::Key_Right);
    QTest::mouseClick(panel->findChild<QToolButton*>("Button_GlobalLift"), Qt::LeftButton);
    QTest::mouseClick(panel->findChild<QToolButton*>("SpdBtn_Apply_All_Layers"), Qt::LeftButton);
    panel->findChild<QAction*>("W1")->trigger();
    panel->findChild<QAction*>("MI_DryAll")->trigger();
    ASSERT_FLOAT_EQ(Form->Session()->Support().PaintLifter().LiftDegree, 0.05f);
    Quit();

    ASSERT_NO_FATAL_FAILURE(Start());
    panel = Form->Tools().PaperOpPanel();
    EXPECT_EQ(panel->findChild<QSlider*>("scGPTrackBar_SettleDegree")->value(), 20);
    EXPECT_EQ(panel->findChild<QSlider*>("scGPTrackBar_LiftDegree")->value(), 1);
    EXPECT_FLOAT_EQ(panel->SettleDegree(), 1.0f);
    EXPECT_FLOAT_EQ(Form->Session()->Support().AutoSettler().SettleDegree(), 1.0f);
    EXPECT_FLOAT_EQ(Form->Session()->Support().PaintLifter().LiftDegree, 0.05f);
    EXPECT_TRUE(panel->findChild<QToolButton*>("Button_GlobalLift")->isChecked());
    EXPECT_FALSE(panel->findChild<QToolButton*>("SpdBtn_Apply_All_Layers")->isChecked()) << "down by default";
    EXPECT_TRUE(panel->findChild<QAction*>("W1")->isChecked());
    EXPECT_TRUE(panel->findChild<QAction*>("MI_DryAll")->isChecked());
    EXPECT_EQ(panel->findChild<QToolButton*>("scButton_WetPaper")->defaultAction(), Form->Commands().Action("Action_WetWholePaper"));
    EXPECT_EQ(panel->findChild<QToolButton*>("scButton_DryPaper")->defaultAction(), Form->Commands().Action("Action_DryCompletely"));
}

TEST_F(SettingsRestart, PresetsAreRenamedAndDeletedInTheFile)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QString name = "First";
    TModalAnswerer::SetHandler([&](const TModalQuestion&) {
        if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) d->setTextValue(name);
        return QStringLiteral("OK");
    });
    auto run = [&](const char* action) { Brush()->findChild<QAction*>(action)->trigger(); };
    run("AddNewProfile1");
    name = "Second";
    run("AddNewProfile1");
    name = "Renamed";
    Brush()->Presets()->SelectProfile(0);
    run("Rename1");
    const std::string file = GlobalPaths().INIFileCustomPath + "Brush.cfg";
    TProfileSet onDisk(BrushProfileKind);
    onDisk.LoadFromFile(file);
    ASSERT_EQ(onDisk.ProfileCount(), 2);
    EXPECT_EQ(onDisk.ProfileName(0), "Renamed");
    EXPECT_EQ(onDisk.ProfileName(1), "Second");

    Brush()->Presets()->SelectProfile(0);
    run("DeleteCurrentProfile1");
    TModalAnswerer::SetHandler({});
    onDisk.LoadFromFile(file);
    ASSERT_EQ(onDisk.ProfileCount(), 1);
    EXPECT_EQ(onDisk.ProfileName(0), "Second");
    EXPECT_EQ(Brush()->QuickAccess()->topLevelItemCount(), 1);
}

TEST_F(SettingsRestart, PaperPresetKeepsWhatThePainterSet)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TFrPaperMat* panel = Form->Tools().PaperMatPanel();
    ASSERT_TRUE(panel);
    auto* roughness = dynamic_cast<TValueWidget*>(panel->Binder().WidgetOf(sFrameImageSlider_Boundary_Roughness));
    ASSERT_TRUE(roughness);
    roughness->SetBoundValue(0.9);
    const double pinning = Model().Value(sFrameSlider_EvaporBoundary);  // the roughness rule's
    Quit();
    EXPECT_TRUE(std::filesystem::is_regular_file(GlobalPaths().INIFileCustomPath + "Paper.cfg"));
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_DOUBLE_EQ(Model().Value(sFrameImageSlider_Boundary_Roughness), 0.9);
    EXPECT_DOUBLE_EQ(Model().Value(sFrameSlider_EvaporBoundary), pinning);
    EXPECT_EQ(Form->Tools().PaperMatPanel()->PresetBox()->currentText(), "Custom");
}

// The paper formats come with the program: a first start copies the factory list into the user's
// folder with its first format set to the sheet as it is (the sheet keeps its size); a chosen
// format is the one the next start applies; "Factory Reset" brings the factory list back.
TEST_F(SettingsRestart, FactoryPaperFormatsComeWithAFirstStart)
{
    const std::string file = GlobalPaths().INIFileCustomPath + "PaperUsage.cfg";
    ASSERT_FALSE(std::filesystem::exists(file));
    TProfileSet factory(PaperUsageProfileKind);
    factory.LoadFromFile(FindDefaultDataFolder() + "PaperUsage.cfg");
    ASSERT_GE(factory.ProfileCount(), 4);
    EXPECT_EQ(factory.ProfileName(0), "Custom");
    // Every factory format is one a paper can take, under scrambled value names.
    for (int i = 0; i < factory.ProfileCount(); ++i) {
        TPaperUsageValues v;
        std::string why;
        EXPECT_TRUE(ReadPaperUsage(factory, i, v, why)) << factory.ProfileName(i) << ": " << why;
        for (const auto& [key, value] : factory.Storage().ReadSectionEntries(TProfileSet::SectionName(i)))
            EXPECT_EQ(key.find("Ratio"), std::string::npos) << key;
    }

    ASSERT_NO_FATAL_FAILURE(Start());
    TFrPaperOp* panel = Form->Tools().PaperOpPanel();
    ASSERT_TRUE(panel && panel->PaperUsagePresets());
    TProfileSet& set = panel->PaperUsageSet();
    ASSERT_EQ(set.ProfileCount(), factory.ProfileCount());
    for (int i = 0; i < set.ProfileCount(); ++i) EXPECT_EQ(set.ProfileName(i), factory.ProfileName(i));
    EXPECT_EQ(set.CurrentProfile(), 0);
    TPaperUsageValues first;
    std::string why;
    ASSERT_TRUE(ReadPaperUsage(set, 0, first, why)) << why;
    EXPECT_EQ(first.Width, 192) << "the first format is the sheet as it is";
    EXPECT_EQ(first.Height, 128);
    EXPECT_EQ(Form->Session()->Paper().PaintSimDimensons.TargetPaintMapDim, (TDim2D{192, 128}));
    EXPECT_EQ(panel->PaperUsagePresets()->QuickAccess()->topLevelItemCount(), factory.ProfileCount());
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << "the list is the painter's own from now on";

    // The second format, chosen in the list, is the sheet of the next start.
    TPaperUsageValues second;
    ASSERT_TRUE(ReadPaperUsage(factory, 1, second, why));
    QTreeWidget* tree = panel->PaperUsagePresets()->QuickAccess();
    tree->scrollToItem(tree->topLevelItem(1));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(1)).center());
    ASSERT_EQ(set.CurrentProfile(), 1);
    EXPECT_EQ(Form->Session()->Paper().PaintSimDimensons.TargetPaintMapDim, (TDim2D{second.Width, second.Height}));
    Quit();
    ASSERT_NO_FATAL_FAILURE(Start());
    panel = Form->Tools().PaperOpPanel();
    EXPECT_EQ(panel->PaperUsageSet().ProfileCount(), factory.ProfileCount()) << "copied once";
    EXPECT_EQ(panel->PaperUsageSet().CurrentProfile(), 1);
    EXPECT_EQ(Form->Session()->Paper().PaintSimDimensons.TargetPaintMapDim, (TDim2D{second.Width, second.Height}));

    // A renamed format, then "Factory Reset" (answered OK): the factory list again.
    panel->PaperUsageSet().RenameProfile(2, "Mine");
    TModalAnswerer::SetHandler([](const TModalQuestion& q) { return q.Buttons.contains("OK") ? QString("OK") : q.Default; });
    panel->PaperUsagePresets()->findChild<QAction*>("FactoryReset1")->trigger();
    TModalAnswerer::SetHandler({});
    ASSERT_EQ(panel->PaperUsageSet().ProfileCount(), factory.ProfileCount());
    EXPECT_EQ(panel->PaperUsageSet().ProfileName(2), factory.ProfileName(2));
    TProfileSet onDisk(PaperUsageProfileKind);
    onDisk.LoadFromFile(file);
    EXPECT_EQ(onDisk.ProfileName(2), factory.ProfileName(2));
}

} // namespace
} // namespace quillora::test
