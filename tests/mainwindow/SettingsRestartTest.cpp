// What a painter sets in the window comes back after a restart: the window is made, shown and
// shut down as the program does, twice, over the same settings files in a fresh user folder.
#include "FormMainFixture.h"

#include "brush/BrushHead.h"
#include "foundation/GlobalPaths.h"
#include "foundation/TestTempDir.h"
#include "mainwindow/ConfigStores.h"
#include "panels/FrBrush.h"
#include "panels/widgets/FrameSlider.h"
#include "params/SettingsModel.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QListWidget>
#include <QSlider>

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
    }
    // A start of the program: fresh stores read from the files, the panels wanted before the
    // painting exists, the initialisation, the first show.
    void Start()
    {
        Main = std::make_unique<TConfigStore>(GetConfigFilePath(), true);
        Casual = std::make_unique<TConfigStore>(GetExtraConfigFilePath(), false);
        TPaintingSessionOptions options;
        options.Width = 192;
        options.Height = 128;
        Form = std::make_unique<TFormMain>(options);
        Form->FormStorage = Main.get();
        Form->CasualStorage = Casual.get();
        Form->OnTerminate = [this] { ++Terminations; };
        Form->EnableColorPanel();
        Form->EnableBrushPanel();
        Form->InitFirst();
        Form->Init();
        Form->resize(640, 480);
        Form->show();
        ASSERT_TRUE(WaitUntil([&] { return Form->Session() != nullptr; }, 20000)) << "no painting session";
        ASSERT_TRUE(WaitUntil([&] { return Brush() && Brush()->Initialized(); }, 20000)) << "no brush panel";
        QApplication::processEvents();
    }
    void Quit()
    {
        Form.reset();  // the window's shutdown stores what it keeps
        Main.reset();
        Casual.reset();
    }
    TFrBrush* Brush() const { return Form->BrushPanel(); }
    // The panels' widgets by the names painters' tools reach them by (their objectName).
    TFrameSlider* Slider(const char* name) const { return dynamic_cast<TFrameSlider*>(Form->findChild<QWidget*>(name)); }
    TSettingsModel& Model() { return Form->Session()->Settings(); }

    TTempDir Dir;
    std::unique_ptr<TConfigStore> Main, Casual;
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
    QAction* add = Brush()->findChild<QAction*>("ActionBrushPresetAdd");
    ASSERT_TRUE(add);
    add->trigger();
    TModalAnswerer::SetHandler({});
    ASSERT_EQ(Brush()->QuickAccess()->count(), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(GlobalPaths().INIFileCustomPath + "Brush.cfg")) << "written at once";

    Quit();
    ASSERT_NO_FATAL_FAILURE(Start());

    EXPECT_EQ(Model().Value(sFrameSlider_Brush_Size), sizeSet);
    EXPECT_EQ(Model().Value(sFrameSlider_Eraser_Strength), eraserSet);
    EXPECT_EQ(Model().Value(sFrameSlider_MasterAlpha), alphaSet);
    EXPECT_EQ(Slider("FrameSlider_Brush_Size")->Value(), sizeSet);
    EXPECT_EQ(Slider("FrameSlider_Eraser_Strength")->Value(), eraserSet);
    EXPECT_EQ(Slider("FrameSlider_MasterAlpha")->Value(), alphaSet);
    EXPECT_NE(Form->Session()->Head().Size(), sizeDefault) << "the brush itself has the size back";
    EXPECT_FLOAT_EQ(Form->Session()->Head().Eraser.Strength, float(eraserSet));
    ASSERT_EQ(Brush()->QuickAccess()->count(), 1);
    EXPECT_EQ(Brush()->QuickAccess()->item(0)->text(), "My Round");
    EXPECT_EQ(Brush()->BrushProfileManager().Set().CurrentProfile(), 0);
}

// Renaming and deleting presets from the list's menu reach the file at once.
TEST_F(SettingsRestart, PresetsAreRenamedAndDeletedInTheFile)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QString name = "First";
    TModalAnswerer::SetHandler([&](const TModalQuestion&) {
        if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) d->setTextValue(name);
        return QStringLiteral("OK");
    });
    auto run = [&](const char* action) { Brush()->findChild<QAction*>(action)->trigger(); };
    run("ActionBrushPresetAdd");
    name = "Second";
    run("ActionBrushPresetAdd");
    name = "Renamed";
    Brush()->QuickAccess()->setCurrentRow(0);
    run("ActionBrushPresetRename");
    const std::string file = GlobalPaths().INIFileCustomPath + "Brush.cfg";
    TProfileSet onDisk(BrushProfileKind);
    onDisk.LoadFromFile(file);
    ASSERT_EQ(onDisk.ProfileCount(), 2);
    EXPECT_EQ(onDisk.ProfileName(0), "Renamed");
    EXPECT_EQ(onDisk.ProfileName(1), "Second");

    Brush()->QuickAccess()->setCurrentRow(0);
    run("ActionBrushPresetDelete");
    TModalAnswerer::SetHandler({});
    onDisk.LoadFromFile(file);
    ASSERT_EQ(onDisk.ProfileCount(), 1);
    EXPECT_EQ(onDisk.ProfileName(0), "Second");
    EXPECT_EQ(Brush()->QuickAccess()->count(), 1);
}

} // namespace
} // namespace quillora::test
