// The program-wide options dialog in the assembled program: opened from the settings window's
// "More options", each control acting on what it governs, the pen-ID and hotkey edits refusing
// what cannot work, the temporary folder checked, the folder browser never following a link, and
// the choices kept in the main settings file (read back by Python) and applied again at the next
// start. (An executable of its own: its user folder starts fresh.)
#include "ProgramFixture.h"

#include "engine/artwork/ExtraImage.h"
#include "engine/support/AutoSettler.h"
#include "engine/support/SimSupport.h"
#include "files/Container.h"
#include "files/FileIOManager.h"
#include "foundation/Files.h"
#include "foundation/Finally.h"
#include "foundation/GlobalPaths.h"
#include "mainwindow/AutoSaver.h"
#include "mainwindow/CanvasViewController.h"
#include "mainwindow/ScreenHint.h"
#include "mainwindow/PictureAidsController.h"
#include "foundation/ui/DialogProgress.h"
#include "mainwindow/FormRecorder.h"
#include "mainwindow/HUDController.h"
#include "panels/refimage/UIRefImage.h"
#include "view/HUDScene.h"
#include "params/EngineSettings.h"
#include "params/SettingsModel.h"
#include "platform/ui/SingleInstance.h"
#include "settings/DialogSystemSettings.h"
#include "settings/FormSettings.h"
#include "settings/GlobalPresetSection.h"
#include "panels/FrBrush.h"
#include "panels/colors/FrColors.h"
#include "foundation/ui/FormDockable.h"
#include "panels/widgets/FrameProfileManager.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QTimer>
#include <QCursor>
#include <QScreen>
#include <QTabletEvent>
#include <QClipboard>
#include <QHelpEvent>
#include <QMimeData>
#include <QToolTip>
#include <QComboBox>
#include <QMouseEvent>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace quillora::test {
namespace {

namespace fs = std::filesystem;

class SystemSettingsProgram : public TProgramFixture {
protected:
    TDialogSystemSettings* Dialog() { return dynamic_cast<TDialogSystemSettings*>(Window().findChild<QDialog*>("DialogSystemSettings")); }
    std::string Config() { return GlobalPaths().INIFileCustomPath; }

    static void Choose(TDialogSystemSettings& d, const char* combo, int index)
    {
        auto* c = qobject_cast<QComboBox*>(d.Control(combo));
        ASSERT_NE(c, nullptr) << combo;
        c->setCurrentIndex(index);
    }
    static void Click(TDialogSystemSettings& d, const char* box)
    {
        auto* c = qobject_cast<QCheckBox*>(d.Control(box));
        ASSERT_NE(c, nullptr) << box;
        c->click();
    }
    // Checks or clears a box as the painter does, by clicking it when it is not as wanted.
    static void Check(TDialogSystemSettings& d, const char* box, bool on)
    {
        auto* c = qobject_cast<QCheckBox*>(d.Control(box));
        ASSERT_NE(c, nullptr) << box;
        if (c->isChecked() != on) c->click();
        EXPECT_EQ(c->isChecked(), on) << box;
    }
    static void Type(TDialogSystemSettings& d, const char* edit, const QString& text)
    {
        auto* e = qobject_cast<QLineEdit*>(d.Control(edit));
        ASSERT_NE(e, nullptr) << edit;
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible()) << "Return closed the dialog";
    }

    // The [DialogSystemSettings] section of the main settings file as Python's configparser reads it.
    std::map<std::string, std::string> StoredSection()
    {
        QProcess python;
        python.start("python3", {"-c",
                                 "import sys, configparser\n"
                                 "c = configparser.ConfigParser(strict=False, interpolation=None)\n"
                                 "c.optionxform = str\n"
                                 "c.read_string(open(sys.argv[1], encoding='utf-8-sig', errors='replace').read())\n"
                                 "for k, v in c['DialogSystemSettings'].items(): print(k + '=' + v)\n",
                                 QString::fromStdString(Config() + "Norvik.cfg")});
        EXPECT_TRUE(python.waitForFinished(60000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        std::map<std::string, std::string> out;
        for (const QString& line : QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const qsizetype eq = line.indexOf('=');
            out[line.left(eq).toStdString()] = line.mid(eq + 1).trimmed().toStdString();
        }
        return out;
    }
};

TEST_F(SystemSettingsProgram, ControlsActKeepTheirValuesAndComeBackAtTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NE(Dialog(), nullptr) << "the program made no system settings dialog";
    TSettingsModel& model = Window().Session()->Settings();
    const TSettingId welcome = *FindSetting("DialogSystemSettings", "CheckBox_Show_Welcome");

    // Factory state, applied to the window's objects at start.
    EXPECT_EQ(Window().Display().GLSceneFPSLimit(), 400);
    EXPECT_EQ(Commands().AutoSaver().IntervalinMin(), 15);
    EXPECT_EQ(Commands().AutoSaveKeepPeriodInDays, 365);
    EXPECT_FLOAT_EQ(Window().View().TurnStepDeg, 2.5f);
    EXPECT_EQ(Window().Aids().RefImageDimLimit, 2048);

    // Each control on what it governs: control, the painter's choice, the owner's state after it.
    struct TCase {
        const char* Control;
        std::function<void(TDialogSystemSettings&)> Act;
        std::function<bool()> Effect;
        std::function<bool()> FactoryState = {};  // the owner before the choice, where it says more
    };
    const auto logoShown = [&] { return Window().Layout().BrandVisible() && Window().HUD().Scene().Node("HUDBrandname").Visible(); };
    const TAutoSettler& settler = Window().Session()->Support().AutoSettler();
    int countdownSteps = -1;
    const std::vector<TCase> cases = {
        {"ComboBox_FPS_Limit", [](auto& d) { Choose(d, "ComboBox_FPS_Limit", 4); }, [&] { return Window().Display().GLSceneFPSLimit() == 800; }},
        {"ComboBox_AutoSave_Interval", [](auto& d) { Choose(d, "ComboBox_AutoSave_Interval", 0); },
         [&] { return Commands().AutoSaver().IntervalinMin() == 1; }},
        {"ComboBox_AutoSave_KeepPeriod", [](auto& d) { Choose(d, "ComboBox_AutoSave_KeepPeriod", 4); },
         [&] { return Commands().AutoSaveKeepPeriodInDays == -1; }},
        {"CheckBox_AutoSave", [](auto& d) { Click(d, "CheckBox_AutoSave"); }, [&] { return !Commands().AutoSaver().Enabled(); }},
        {"ComboBox_Import_DimLimit", [](auto& d) { Choose(d, "ComboBox_Import_DimLimit", 0); },
         [&] { return Window().Aids().RefImageDimLimit == -1; }},
        {"FrameSlider_RotateAngleStep", [](auto& d) { qobject_cast<QSpinBox*>(d.Control("FrameSlider_RotateAngleStep"))->setValue(3); },
         [&] { return Window().View().TurnStepDeg == 7.5f; }},
        {"CheckBox_PowerSaving", [](auto& d) { Click(d, "CheckBox_PowerSaving"); },
         [&] { return !Window().Session()->Engine().UserOptionPowerSavingMode(); }},
        {"CheckBox_SavePreviewFile", [](auto& d) { Click(d, "CheckBox_SavePreviewFile"); },
         [&] { return !Commands().IO()->FlagSavePreviewFile; }},
        {"CheckBox_Show_Welcome", [](auto& d) { Click(d, "CheckBox_Show_Welcome"); }, [&] { return !model.Checked(welcome); }},
        {"CheckBox_Allow_MultipleInstance", [](auto& d) { Click(d, "CheckBox_Allow_MultipleInstance"); },
         [] { return MultipleInstancesAllowed(); }},
        {"ComboBox_Auto_Check_Update", [](auto& d) { Choose(d, "ComboBox_Auto_Check_Update", 0); },
         [&] { return Program->UpdateCheckDue(); }},
        {"ComboBox_Auto_Check_Update", [](auto& d) { Choose(d, "ComboBox_Auto_Check_Update", 3); },
         [&] { return !Program->UpdateCheckDue(); }},
        // The settle countdown (the settle window's circle) runs two steps longer in quick-stroke mode.
        {"CheckBox_QuickStrokeMode", [](auto& d) { Click(d, "CheckBox_QuickStrokeMode"); },
         [&] { return Window().HUD().Scene().QuickStrokeMode.Enabled() && settler.TimerStepCount() == countdownSteps + 2; },
         [&] {
             countdownSteps = settler.TimerStepCount();
             return !Window().HUD().Scene().QuickStrokeMode.Enabled() && !settler.InFastMode();
         }},
        {"CheckBox_Hint_Tool_Switch", [](auto& d) { Click(d, "CheckBox_Hint_Tool_Switch"); },
         [&] { return Window().HUD().Scene().BrushHint.DisabledToolSwitchHint; }},
        {"CheckBox_Hint_Brush_Size_Change", [](auto& d) { Click(d, "CheckBox_Hint_Brush_Size_Change"); },
         [&] { return Window().HUD().Scene().BrushHint.DisabledSizeChangeHint; }},
        {"CheckBox_DirectTilt_FlipX", [](auto& d) { Click(d, "CheckBox_DirectTilt_FlipX"); },
         [&] { return Window().InputManager().Stylus.FlipX && !Window().InputManager().Stylus.FlipY; }},
        {"CheckBox_DirectTilt_FlipY", [](auto& d) { Click(d, "CheckBox_DirectTilt_FlipY"); },
         [&] { return Window().InputManager().Stylus.FlipY; }},
        {"CheckBox_DirectTilt_SwapXY", [](auto& d) { Click(d, "CheckBox_DirectTilt_SwapXY"); },
         [&] { return Window().InputManager().Stylus.SwapXY; }},
        {"CheckBox_Mouse_Button_Flipped", [](auto& d) { Click(d, "CheckBox_Mouse_Button_Flipped"); },
         [&] { return Window().Pointer().MouseButtonsFlipped; }},
        {"CheckBox_OpenGL_Debug_Context2", [](auto& d) { Click(d, "CheckBox_OpenGL_Debug_Context2"); },
         [&] { return Window().Display().RelayDebugContext(); }},
        {"CheckBox_IncludePNGForCopyToClipboard", [](auto& d) { Click(d, "CheckBox_IncludePNGForCopyToClipboard"); },
         [&] { return !Window().Aids().IncludePNGOnClipboard(); }},
        {"ComboBox_SaveButton_OptionNew", [](auto& d) { Choose(d, "ComboBox_SaveButton_OptionNew", 1); },
         [&] { return Commands().SaveButtonMode == 1; }},
        {"CheckBox_Show_Brand", [](auto& d) { Click(d, "CheckBox_Show_Brand"); },
         [&] { return !Window().Layout().BrandVisible() && !Window().HUD().Scene().Node("HUDBrandname").Visible(); }, logoShown},
        {"CheckBox_SkipPressureForPenState", [](auto& d) { Click(d, "CheckBox_SkipPressureForPenState"); },
         [&] { return !Window().Pointer().PressureForPenState(); }, [&] { return Window().Pointer().PressureForPenState(); }},
        {"CheckBox_SaveBackupPaintMap", [](auto& d) { Click(d, "CheckBox_SaveBackupPaintMap"); },
         [&] { return !Commands().IO()->SaveBackupPaintMap; }, [&] { return Commands().IO()->SaveBackupPaintMap; }},
        {"CheckBox_MultiMouse", [](auto& d) { Click(d, "CheckBox_MultiMouse"); },
         [&] { return Window().Pointer().MultiMouseEnabled && Dialog()->MultiMouseEnabled(); },
         [&] { return !Window().Pointer().MultiMouseEnabled && !Dialog()->MultiMouseEnabled(); }},
    };
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([&](TDialogSystemSettings& d) {
        // The suite's tests share one process, and its dialog: the copy box as the factory has it.
        Check(d, "CheckBox_IncludePNGForCopyToClipboard", true);
        for (const TCase& c : cases) {
            if (c.FactoryState) {
                EXPECT_TRUE(c.FactoryState()) << c.Control << ": not the factory state";
            }
            c.Act(d);
            EXPECT_TRUE(c.Effect()) << c.Control << " did not reach its owner";
        }
        // This system's one stylus source, and no orientation to lock.
        auto* ink = qobject_cast<QCheckBox*>(d.Control("CheckBox_UseOSStylusAPI"));
        EXPECT_TRUE(ink->isChecked());
        EXPECT_FALSE(ink->isEnabled());
        EXPECT_TRUE(d.Control("ComboBox_Screen_Lock")->isHidden());
        EXPECT_FALSE(d.Control("ComboBox_FPS_Limit")->isHidden());
        // The dialog follows its screen's scale (1 under the test's X server).
        EXPECT_EQ(d.DPI(), int(std::lround(96 * d.screen()->devicePixelRatio())));
    }));

    // Kept in the main settings file: the dialog's own keys, the named values, the model's rows.
    ASSERT_NO_FATAL_FAILURE(QuitFromTheFileMenu());
    std::map<std::string, std::string> stored = StoredSection();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ComboBox_FPS_Limit.ItemIndex", "4"}, {"FPSLimitIndex", "4"},
        {"ComboBox_AutoSave_Interval.ItemIndex", "0"}, {"ComboBox_AutoSave_KeepPeriod.ItemIndex", "4"},
        {"CheckBox_AutoSave.Checked", "0"}, {"ComboBox_Import_DimLimit.ItemIndex", "0"},
        {"FrameSlider_RotateAngleStep.Position", "3"}, {"CheckBox_PowerSaving.Checked", "0"},
        {"CheckBox_SavePreviewFile.Checked", "0"}, {"ShowWelcome", "0"},
        {"CheckBox_Allow_MultipleInstance.Checked", "1"}, {"CheckBox_DirectTilt_FlipX.Checked", "1"},
        {"CheckBox_Mouse_Button_Flipped.Checked", "1"}, {"CheckBox_IncludePNGForCopyToClipboard.Checked", "0"},
        {"ComboBox_SaveButton_OptionNew.ItemIndex", "1"}, {"CheckBox_Show_Brand.Checked", "0"},
        {"CheckBox_SkipPressureForPenState.Checked", "1"}, {"CheckBox_SaveBackupPaintMap.Checked", "0"},
        {"CheckBox_MultiMouse.Checked", "1"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(stored[key], value) << key;
    EXPECT_TRUE(stored["CheckBox_Show_Welcome.Checked"] == "0" || stored["CheckBox_Show_Welcome.Checked"] == "FALSE")
        << stored["CheckBox_Show_Welcome.Checked"];

    // The next start restores and applies them before the painter opens the dialog.
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_EQ(Window().Display().GLSceneFPSLimit(), 800);
    EXPECT_EQ(Commands().AutoSaver().IntervalinMin(), 1);
    EXPECT_FALSE(Commands().AutoSaver().Enabled());
    EXPECT_EQ(Commands().AutoSaveKeepPeriodInDays, -1);
    EXPECT_EQ(Window().Aids().RefImageDimLimit, -1);
    EXPECT_FLOAT_EQ(Window().View().TurnStepDeg, 7.5f);
    EXPECT_FALSE(Window().Session()->Engine().UserOptionPowerSavingMode());
    EXPECT_FALSE(Commands().IO()->FlagSavePreviewFile);
    EXPECT_FALSE(Window().Session()->Settings().Checked(welcome));
    EXPECT_TRUE(MultipleInstancesAllowed());
    EXPECT_FALSE(Program->UpdateCheckDue());
    EXPECT_TRUE(Window().HUD().Scene().QuickStrokeMode.Enabled());
    EXPECT_TRUE(Window().Session()->Support().AutoSettler().InFastMode());
    EXPECT_TRUE(Window().InputManager().Stylus.FlipX && Window().InputManager().Stylus.SwapXY);
    EXPECT_TRUE(Window().Pointer().MouseButtonsFlipped);
    EXPECT_TRUE(Window().Display().RelayDebugContext());
    EXPECT_FALSE(Window().Aids().IncludePNGOnClipboard());
    EXPECT_EQ(Commands().SaveButtonMode, 1);
    EXPECT_FALSE(Window().Layout().BrandVisible());
    EXPECT_FALSE(Window().Pointer().PressureForPenState());
    EXPECT_FALSE(Commands().IO()->SaveBackupPaintMap);
    EXPECT_TRUE(Window().Pointer().MultiMouseEnabled);
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([&](TDialogSystemSettings& d) {
        Click(d, "CheckBox_Allow_MultipleInstance");
        // The suite's tests share one home: the left button paints again for them, and the pen,
        // the logo and saving are as they come.
        Click(d, "CheckBox_Mouse_Button_Flipped");
        for (const char* box : {"CheckBox_Show_Brand", "CheckBox_SkipPressureForPenState", "CheckBox_SaveBackupPaintMap",
                                "CheckBox_MultiMouse"})
            Click(d, box);
    }));
    EXPECT_FALSE(MultipleInstancesAllowed());
    EXPECT_FALSE(Window().Pointer().MouseButtonsFlipped);
    EXPECT_TRUE(logoShown());
    EXPECT_TRUE(Window().Pointer().PressureForPenState());
    EXPECT_TRUE(Commands().IO()->SaveBackupPaintMap);
    EXPECT_FALSE(Window().Pointer().MultiMouseEnabled);
}

TEST_F(SystemSettingsProgram, EditsRefuseWhatCannotWork)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    QAction* copy = Commands().Action("Action_Copy");
    QAction* undo = Commands().Action("Action_Undo");
    ASSERT_TRUE(copy && undo);
    const QKeySequence undoKey = undo->shortcut();
    const fs::path missing = fs::path(Home()) / "no such folder";
    const fs::path file = fs::path(Home()) / "a file";
    std::ofstream(file) << "x";
    const fs::path temp = fs::path(Home()) / "my temp";
    fs::create_directories(temp);
    // A link loop in the presets' folder.
    const fs::path loop = fs::path(Config()) / "loop";
    fs::create_directory_symlink(".", loop);

    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([&](TDialogSystemSettings& d) {
        // The pen-ID ranges: each edit falls back to its own default.
        Click(d, "CheckBox_PenID_Profiles_Enabled");
        for (const QString& text : {QString(""), QString("abc"), QString("0"), QString("99999999999")}) {
            Type(d, "Edit_VendorIDRangeHi", text);
            Type(d, "Edit_PenTypeIDRangeHi", text);
            EXPECT_EQ(d.VendorRangeHi(), 30) << text.toStdString();
            EXPECT_EQ(d.TypeRangeHi(), 2048) << text.toStdString();
            EXPECT_EQ(qobject_cast<QLineEdit*>(d.Control("Edit_PenTypeIDRangeHi"))->text(), "2048") << text.toStdString();
        }
        Type(d, "Edit_PenTypeIDRangeHi", "77");
        EXPECT_EQ(d.TypeRangeHi(), 77);

        // The user's hotkey for Copy: Ctrl alone is nothing, Undo's key is refused with its name.
        auto* edit = d.findChild<QLineEdit*>("Edit_Custom_Hotkey1");
        ASSERT_NE(edit, nullptr);
        EXPECT_FALSE(edit->isEnabled());
        d.Tabs()->setCurrentIndex(6);
        Click(d, "CheckBox_Disable_CtrlC");
        ASSERT_TRUE(edit->isEnabled());
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Control, Qt::ControlModifier);
        EXPECT_EQ(copy->shortcut(), QKeySequence("Ctrl+C"));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(copy->shortcut(), QKeySequence("Ctrl+C"));
        EXPECT_EQ(undo->shortcut(), undoKey);
        EXPECT_TRUE(d.LastHotkeyProblem().contains("Undo")) << d.LastHotkeyProblem().toStdString();
        QTest::keyClick(edit, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(copy->shortcut(), QKeySequence("Ctrl+Shift+K"));
        EXPECT_EQ(edit->text(), QKeySequence("Ctrl+Shift+K").toString(QKeySequence::NativeText));
        Click(d, "CheckBox_Disable_CtrlC");  // unchecked: the standard key again
        EXPECT_EQ(copy->shortcut(), QKeySequence("Ctrl+C"));

        // The custom temporary folder must exist and be a folder; a refused one changes nothing.
        for (const fs::path& bad : {missing, file}) {
            Type(d, "JvDirectoryEdit_Temp_Folder", QString::fromStdString(bad.string()));
            EXPECT_EQ(CustomTempFolder(), "") << bad;
        }
        EXPECT_TRUE(WasAsked("The folder does not exist"));
        Type(d, "JvDirectoryEdit_Temp_Folder", QString::fromStdString(temp.string()));
        EXPECT_EQ(fs::path(CustomTempFolder()), temp);
        Type(d, "JvDirectoryEdit_Temp_Folder", "");
        EXPECT_EQ(CustomTempFolder(), "");

        // The folder browser lists the presets' folder without the link.
        auto* list = d.findChild<QComboBox*>("ComboBox_ListDir");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 2);
        QFileSystemModel& m = *d.FolderModel();
        bool loaded = false;
        QObject::connect(&m, &QFileSystemModel::directoryLoaded, &d, [&] { loaded = true; });
        list->setCurrentIndex(1);
        const QModelIndex root = m.index(QDir::cleanPath(QString::fromStdString(Config())));
        ASSERT_TRUE(WaitUntil([&] { return loaded && m.rowCount(root) > 0; }, 10000));
        QStringList names;
        for (int i = 0; i < m.rowCount(root); ++i) names << m.fileName(m.index(i, 0, root));
        EXPECT_TRUE(names.contains("Norvik.cfg")) << names.join(",").toStdString();
        EXPECT_FALSE(names.contains("loop")) << names.join(",").toStdString();
    }));
    fs::remove(loop);
}

// The controls whose effect shows only when the painter uses what they govern.
TEST_F(SystemSettingsProgram, SaveCopyHintsAndMouseButtonsFollowTheirControls)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // The suite's tests share one home: the factory choices first, and a folder of this test's own.
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) {
        Choose(d, "ComboBox_SaveButton_OptionNew", 0);
        Check(d, "CheckBox_IncludePNGForCopyToClipboard", true);
    }));
    const fs::path folder = fs::path(Home()) / "save options";
    fs::create_directories(folder);

    // Save: "Always ask for filename" (the factory choice) asks each time; auto numbering takes
    // the next free name; overwrite writes the same file again.
    const fs::path file = folder / "saved.qaw";
    int asked = 0;
    Commands().ChooseSaveFileName = [&](const std::string&, const std::string&) {
        ++asked;
        return file.string();
    };
    const auto save = [&] {
        Commands().Action("Action_Save_Artwork")->trigger();
        Commands().WaitForSave();
    };
    const auto saved = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".qaw") names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    save();
    ASSERT_TRUE(fs::is_regular_file(file));
    save();
    EXPECT_EQ(asked, 2) << "Save did not ask for the name";
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Choose(d, "ComboBox_SaveButton_OptionNew", 1); }));
    save();
    save();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(saved().size(), 3u) << "auto numbering wrote no new files";
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Choose(d, "ComboBox_SaveButton_OptionNew", 2); }));
    const std::vector<std::string> before = saved();
    save();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(saved(), before) << "overwrite made a new file";

    // Copies: a PNG beside the bitmap unless the box is cleared.
    const auto copyFormats = [&] {
        QGuiApplication::clipboard()->clear();
        Reply = [](const TModalQuestion& q) {
            return q.Buttons.contains("Settled Paint") ? QStringLiteral("Settled Paint") : QString();
        };
        Commands().Action("Action_Copy")->trigger();
        Reply = nullptr;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data ? data->formats() : QStringList();
    };
    QStringList formats = copyFormats();
    EXPECT_TRUE(formats.contains("image/png")) << formats.join(",").toStdString();
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Click(d, "CheckBox_IncludePNGForCopyToClipboard"); }));
    formats = copyFormats();
    EXPECT_TRUE(formats.contains("application/x-qt-image")) << formats.join(",").toStdString();
    EXPECT_FALSE(formats.contains("image/png")) << formats.join(",").toStdString();

    // The controls' balloon hints: shown, then not once the box is cleared.
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) {
        QWidget* hinted = d.Control("CheckBox_PowerSaving");
        ASSERT_FALSE(hinted->toolTip().isEmpty());
        d.Tabs()->setCurrentWidget(d.Tabs()->widget(5));
        ASSERT_TRUE(WaitUntil([&] { return hinted->isVisible(); }, 5000));
        const auto hintShown = [&] {
            QToolTip::hideText();  // hides after a short delay
            EXPECT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }, 5000));
            QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), hinted->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(hinted, &help);
            return QToolTip::isVisible() && QToolTip::text() == hinted->toolTip();
        };
        EXPECT_TRUE(hintShown());
        Click(d, "CheckBox_Show_Hint_GeneralUI");
        EXPECT_FALSE(hintShown());
        Click(d, "CheckBox_Show_Hint_GeneralUI");
        EXPECT_TRUE(hintShown());
        QToolTip::hideText();
    }));

    // Mouse buttons swapped system-wide: the canvas reads them back, so the physical right
    // button paints.
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Click(d, "CheckBox_Mouse_Button_Flipped"); }));
    TGLSceneViewer* canvas = Window().Canvas();
    const QPointF a = Window().GetCursorPosFromScenePos({-1.0f, 0.0f}), b = Window().GetCursorPosFromScenePos({1.0f, 0.0f});
    QTest::mousePress(canvas, Qt::RightButton, {}, a.toPoint());
    ASSERT_TRUE(WaitUntil([&] { return Window().Stroking(); }, 10000)) << "the right button started no stroke";
    for (int i = 0; i <= 12; ++i) {
        const QPointF p = a + (b - a) * (i / 12.0);
        QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QTest::qWait(20);  // the hand's pace
    }
    QTest::mouseRelease(canvas, Qt::RightButton, {}, b.toPoint());
    EXPECT_TRUE(WaitUntil([&] { return !Window().Stroking(); }, 10000));
    // The suite's tests share one home: the buttons go back as they came.
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Click(d, "CheckBox_Mouse_Button_Flipped"); }));
}

// "Restore last opened files" opens the painting and the stroke recording worked with last. One
// that is gone is forgotten: the start begins with a new painting, not with an older recent one.
TEST_F(SystemSettingsProgram, RestoreLastOpenedFilesOpensTheNewestPaintingAtTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // The suite's tests share one home: the factory choice first.
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Check(d, "CheckBox_Restore_Last_Files", false); }));
    const fs::path older = fs::path(Home()) / "older painting.qaw", file = fs::path(Home()) / "last painting.qaw";
    const fs::path strokes = fs::path(Home()) / "last strokes.qst";
    fs::copy_file(fs::path(QUILLORA_TEST_SOURCE_DIR) / "fuzz/corpus/stroke_file/commands.qst", strokes,
                  fs::copy_options::overwrite_existing);
    for (const fs::path& name : {older, file}) {
        ASSERT_NO_FATAL_FAILURE(MouseStroke());
        Commands().ChooseSaveFileName = [name](const std::string&, const std::string&) { return name.string(); };
        Commands().Action("Action_SaveAs")->trigger();
        Commands().WaitForSave();
        ASSERT_TRUE(fs::is_regular_file(name));
    }
    // Off (the factory choice): the next start begins with a new painting.
    ASSERT_NO_FATAL_FAILURE(QuitFromTheFileMenu());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_TRUE(Window().Session()->ArtworkFile().FilenameWithFullPath.empty());
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Check(d, "CheckBox_Restore_Last_Files", true); }));
    LastUsed().LastStrokeFile = strokes.string();  // as a save from the recorder leaves it
    ASSERT_NO_FATAL_FAILURE(QuitFromTheFileMenu());
    // On: the painting saved last is open again, and the recorder shows the last recording.
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_TRUE(WaitUntil([&] { return Window().Session()->ArtworkFile().ArtworkName == "last painting"; }, 30000))
        << "the last painting did not open: " << Window().Session()->ArtworkFile().FilenameWithFullPath;
    ASSERT_NE(RecorderForm(), nullptr) << "the last recording did not open";
    EXPECT_TRUE(RecorderForm()->isVisible());
    EXPECT_TRUE(RecorderForm()->RecentFiles().contains(QString::fromStdString(strokes.string())));
    ASSERT_TRUE(RunFrames(2));
    LayOut();
    GrabToPng(Window(), "restored-last-painting");
    // Gone meanwhile: the start begins with a new painting (not the older one), asking nothing,
    // and the names are forgotten.
    ASSERT_NO_FATAL_FAILURE(QuitFromTheFileMenu());
    fs::remove(file);
    fs::remove(strokes);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_TRUE(Window().Session()->ArtworkFile().FilenameWithFullPath.empty())
        << Window().Session()->ArtworkFile().FilenameWithFullPath;
    EXPECT_TRUE(LastUsed().LastArtworkFile.empty()) << LastUsed().LastArtworkFile;
    EXPECT_TRUE(LastUsed().LastStrokeFile.empty()) << LastUsed().LastStrokeFile;
    EXPECT_TRUE(!RecorderForm() || !RecorderForm()->isVisible());
    // The suite's tests share one home: the next start begins with a new painting again.
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Check(d, "CheckBox_Restore_Last_Files", false); }));
    ASSERT_NO_FATAL_FAILURE(QuitFromTheFileMenu());
}

TEST_F(SystemSettingsProgram, AGlobalPresetSelectsTheBrushPresetAgainAndNamesAMissingOne)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    auto* section = dynamic_cast<TGlobalPresetSection*>(SettingsWindow()->findChild<QObject*>("GlobalPresetSection"));
    ASSERT_NE(section, nullptr) << "the settings window has no global presets";
    TFrameProfileManager& global = section->Manager();
    TFrameProfileManager& brush = *Window().Tools().BrushPanel()->Presets();
    ASSERT_GE(brush.Set().ProfileCount(), 2) << "the factory brushes";
    const std::string first = brush.Set().ProfileName(0), second = brush.Set().ProfileName(1);
    section->Switch()->click();
    ASSERT_TRUE(section->Preset().Enabled);

    // Two global presets, each added with another brush selected.
    const auto add = [&](const QString& name) {
        Reply = [name](const TModalQuestion&) {
            if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) d->setTextValue(name);
            return QStringLiteral("OK");
        };
        global.findChild<QAction*>("AddNewProfile1")->trigger();
        Reply = nullptr;
    };
    const auto indexOf = [&](const std::string& name) {
        for (int i = 0; i < global.Set().ProfileCount(); ++i)
            if (global.Set().ProfileName(i) == name) return i;
        return -1;
    };
    brush.SelectProfile(0);
    add("Evening");
    brush.SelectProfile(1);
    add("Morning");
    ASSERT_EQ(global.Set().ProfileCount(), 2);
    const std::string section0 = TProfileSet::SectionName(indexOf("Evening"));
    EXPECT_EQ(global.Set().Storage().ReadString(section0, "BrushPreset", ""), first);
    // A panel this program does not have keeps its (empty) name.
    EXPECT_EQ(global.Set().Storage().ReadString(section0, "SFXPreset", "?"), "");

    // "Evening" selected in its list: the first brush is back, with no warning; "Morning" the second.
    global.SelectProfile(indexOf("Evening"));
    EXPECT_EQ(brush.SelectedProfileName(), first);
    global.SelectProfile(indexOf("Morning"));
    EXPECT_EQ(brush.SelectedProfileName(), second);
    EXPECT_FALSE(ConsoleShows("the following preset(s) not found"));

    // A brush preset renamed away: the global preset names it, and the brush stays.
    ASSERT_TRUE(brush.RenameProfileTo(0, "Renamed"));
    global.SelectProfile(indexOf("Evening"));
    EXPECT_EQ(brush.SelectedProfileName(), second);
    EXPECT_TRUE(ConsoleShows("When applying Global Preset 'Evening', the following preset(s) not found:\r\rBrush: '" + first + "'"));
    ASSERT_TRUE(brush.RenameProfileTo(0, QString::fromStdString(first)));

    // The switch and the set are kept: the next start applies the global preset used last.
    brush.SelectProfile(1);
    ASSERT_NO_FATAL_FAILURE(QuitFromTheFileMenu());
    EXPECT_TRUE(fs::is_regular_file(Config() + "GlobalPreset.cfg"));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    section = dynamic_cast<TGlobalPresetSection*>(SettingsWindow()->findChild<QObject*>("GlobalPresetSection"));
    EXPECT_TRUE(section->Switch()->isChecked());
    EXPECT_EQ(section->Manager().Set().ProfileCount(), 2);
    EXPECT_EQ(Window().Tools().BrushPanel()->Presets()->SelectedProfileName(), first);
}

// "Lazy Nezumi Pro compatibility": a smoothing helper moves the system pointer, so with the box
// on the pen's path is the pointer's, not the tablet's own positions; off, the tablet's again.
// "Snap windows to screen edges": a floating tool window let go near an edge lies against it
// only while the box is on.
TEST_F(SystemSettingsProgram, LazyModeAndScreenSnappingChangeWhatThePenAndToolWindowsDo)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    static QPointingDevice pen("test pen", 4244, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                               QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    TGLSceneViewer* canvas = Window().Canvas();
    // Whole pixels: the pointer has no fractions.
    const QPointF middle(canvas->rect().center()), a = middle - QPointF(40, 0), b = middle + QPointF(40, 0);
    // The pen touching down at a point and lifted: where the brush was driven to (read at the
    // touch, before any other event).
    const auto touchAt = [&](QPointF at) {
        QTabletEvent press(QEvent::TabletPress, &pen, at, canvas->mapToGlobal(at), 0.2, 0, 0, 0, 0, 0, Qt::NoModifier,
                           Qt::LeftButton, Qt::LeftButton);
        QApplication::sendEvent(canvas, &press);
        const QPointF driven = Window().SceneCursor().Pos;
        QTabletEvent release(QEvent::TabletRelease, &pen, at, canvas->mapToGlobal(at), 0.0, 0, 0, 0, 0, 0, Qt::NoModifier,
                             Qt::LeftButton, Qt::NoButton);
        QApplication::sendEvent(canvas, &release);
        return driven;
    };
    const QPoint pointer = canvas->mapToGlobal(b.toPoint());
    QCursor::setPos(pointer);
    ASSERT_TRUE(WaitUntil([&] { return QCursor::pos() == pointer; }, 5000)) << "the pointer did not move";
    EXPECT_EQ(touchAt(a), a) << "the pen does not drive the brush";
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Click(d, "CheckBox_LNP_Compatibile"); }));
    EXPECT_EQ(touchAt(a), b) << "with the box on, the brush did not follow the pointer";
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Click(d, "CheckBox_LNP_Compatibile"); }));
    EXPECT_EQ(touchAt(a), a) << "with the box off, the brush did not follow the pen";

    // The brush window floating, let go 3 px from the screen's left edge, away from the main
    // window's edges (its magnet is a separate rule).
    auto* brushWindow = dynamic_cast<TFormDockable*>(Window().findChild<QWidget*>("FormBrush"));
    ASSERT_NE(brushWindow, nullptr);
    brushWindow->setFloating(true);
    brushWindow->show();
    ASSERT_TRUE(WaitUntil([&] { return brushWindow->isVisible() && brushWindow->isFloating(); }, 5000));
    const QPointer<QWidget> magnet = brushWindow->MagnetTarget;
    brushWindow->MagnetTarget = nullptr;
    const QRect screen = brushWindow->screen()->availableGeometry();
    const auto letGoNearTheLeftEdge = [&] {
        brushWindow->move(screen.x() + 200, screen.y() + 120);
        brushWindow->move(screen.x() + 3, screen.y() + 120);
        return brushWindow->frameGeometry().x() - screen.x();
    };
    EXPECT_EQ(letGoNearTheLeftEdge(), 0) << "snapping is on at first";
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Click(d, "CheckBox_SnapToScreen"); }));
    EXPECT_EQ(letGoNearTheLeftEdge(), 3) << "the box off, the window still snapped";
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Click(d, "CheckBox_SnapToScreen"); }));
    EXPECT_EQ(letGoNearTheLeftEdge(), 0) << "the box on again, the window did not snap";
    brushWindow->MagnetTarget = magnet;
}

// The pressure fix, the brand logo and the wet-paint backup, each on what it governs: a pen whose
// pressure rises without a press touches down unless the fix is on; the logo is drawn in the
// canvas's corner away from the icons, and gone with its box; a saved painting carries the
// active layer's wet state only while the backup box is on.
TEST_F(SystemSettingsProgram, PenPressureLogoAndWetPaintBackupFollowTheirBoxes)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    static QPointingDevice pen("test pen", 4245, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                               QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    TGLSceneViewer* canvas = Window().Canvas();
    const QPointF middle(canvas->rect().center());
    const QPoint pointer = canvas->mapToGlobal(middle.toPoint());
    QCursor::setPos(pointer);
    ASSERT_TRUE(WaitUntil([&] { return QCursor::pos() == pointer; }, 5000)) << "the pointer did not move";
    QTabletEvent near(QEvent::TabletEnterProximity, &pen, middle, QPointF(pointer), 0, 0, 0, 0, 0, 0, Qt::NoModifier,
                      Qt::NoButton, Qt::NoButton);
    QApplication::sendEvent(canvas, &near);
    // The pen over the canvas with a pressure and no press or release (and the pointer's move the
    // window system makes of it); whether it is down once the program has read that pressure.
    const auto hoverWith = [&](double pressure) {
        QTabletEvent move(QEvent::TabletMove, &pen, middle, QPointF(pointer), pressure, 0, 0, 0, 0, 0, Qt::NoModifier,
                          Qt::NoButton, Qt::NoButton);
        QApplication::sendEvent(canvas, &move);
        QMouseEvent mouse(QEvent::MouseMove, middle, QPointF(pointer), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &mouse);
        EXPECT_TRUE(WaitUntil([&] { return (Window().InputManager().Stylus.CurrentTablet6DOF.Pressure > 0) == (pressure > 0); },
                              20000))
            << "the pen's pressure " << pressure << " was never read";
        return Window().SceneCursor().Pressed;
    };
    EXPECT_FALSE(hoverWith(0.0));
    EXPECT_TRUE(hoverWith(0.3)) << "a pressure alone did not put the pen down";
    EXPECT_FALSE(hoverWith(0.0)) << "the pressure gone did not lift the pen";
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Click(d, "CheckBox_SkipPressureForPenState"); }));
    EXPECT_FALSE(hoverWith(0.3)) << "with the fix on, a pressure alone put the pen down";
    EXPECT_FALSE(hoverWith(0.0));
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Click(d, "CheckBox_SkipPressureForPenState"); }));

    // The logo: where the window places it (away from the icons on the left), drawn there, and
    // nothing there without it.
    const QPoint centre = Window().Layout().BrandnamePosition();
    const QSize size = Window().Layout().BrandnameSize();
    EXPECT_GT(centre.x(), canvas->width() / 2) << "the logo is not on the side away from the icons";
    EXPECT_GT(centre.y(), canvas->height() / 2);
    const auto logoArea = [&] {
        QCoreApplication::processEvents();
        const QImage shown = canvas->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        const double dpr = canvas->devicePixelRatioF();
        return shown.copy(QRect(QPoint(int((centre.x() - size.width() / 2) * dpr), int((centre.y() - size.height() / 2) * dpr)),
                                QSize(int(size.width() * dpr), int(size.height() * dpr))));
    };
    const auto changed = [](const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 20;
        return n;
    };
    const QImage with = logoArea();
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Click(d, "CheckBox_Show_Brand"); }));
    const QImage without = logoArea();
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Click(d, "CheckBox_Show_Brand"); }));
    EXPECT_GT(changed(with, without), 200) << "no logo drawn, or still drawn with its box off";
    EXPECT_LT(changed(with, logoArea()), 20) << "the logo did not come back";

    // The wet-paint backup in the saved painting (a new file each time: Save asks for the name).
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Choose(d, "ComboBox_SaveButton_OptionNew", 0); }));
    int saves = 0;
    fs::path file;
    Commands().ChooseSaveFileName = [&](const std::string&, const std::string&) {
        file = fs::path(Home()) / ("backup" + std::to_string(++saves) + ".qaw");
        return file.string();
    };
    const auto savedWetMaps = [&] {
        const int before = saves;
        Commands().Action("Action_Save_Artwork")->trigger();
        Commands().WaitForSave();
        EXPECT_EQ(saves, before + 1) << "Save did not ask for a name";
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
        std::vector<std::string> names;
        for (const TArchiveEntry& e : TArchiveReader::Open(file.string())->Entries())
            if (e.Name.rfind("Ws", 0) == 0) names.push_back(e.Folder + e.Name);
        return names;
    };
    EXPECT_FALSE(savedWetMaps().empty()) << "the painting was saved without its wet paint";
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Click(d, "CheckBox_SaveBackupPaintMap"); }));
    EXPECT_EQ(savedWetMaps(), std::vector<std::string>{}) << "the backup box off, the wet paint was still saved";
    ASSERT_NO_FATAL_FAILURE(WithSystemSettingsDialog([](TDialogSystemSettings& d) { Click(d, "CheckBox_SaveBackupPaintMap"); }));
    EXPECT_FALSE(savedWetMaps().empty());
    Commands().ChooseSaveFileName = nullptr;
}

// The colour panel's loading presets and pan sets on preset frames: added and chosen through the
// frames, kept in Colors.cfg and Pans.cfg (read by Python's configparser), chosen again by a
// global preset, and back at the next start. The sliders' palette has a frame that never shows.
TEST_F(SystemSettingsProgram, TheColourPanelsSetsLiveOnItsPresetFrames)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TFrColors* colors = Window().Tools().ColorPanel();
    ASSERT_NE(colors, nullptr);
    auto* loading = colors->findChild<TFrameProfileManager*>("ColorProfileManager");
    auto* pans = colors->findChild<TFrameProfileManager*>("PanSetProfileManager");
    auto* sliders = colors->findChild<TFrameProfileManager*>("PanSliderProfileManager");
    ASSERT_TRUE(loading && pans && sliders);
    EXPECT_TRUE(sliders->isHidden());
    EXPECT_TRUE(pans->QuickAccess()->isHidden()) << "the pan sets have no quick-access rows";
    EXPECT_FALSE(loading->QuickAccess()->isHidden());
    const auto addTo = [&](TFrameProfileManager& m, const QString& name) {
        Reply = [name](const TModalQuestion&) {
            if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) d->setTextValue(name);
            return QStringLiteral("OK");
        };
        m.findChild<QAction*>("AddNewProfile1")->trigger();
        Reply = nullptr;
    };

    // A second pan set, one pan fewer; the first keeps its pans.
    ASSERT_GE(pans->Set().ProfileCount(), 1);
    const std::string firstSet = pans->Set().ProfileName(0);
    ASSERT_TRUE(pans->SelectProfileNamed(firstSet));
    const std::size_t before = colors->CurrentPans().Colors.size();
    ASSERT_GT(before, 1u);
    addTo(*pans, "Warm");
    ASSERT_EQ(pans->SelectedProfileName(), "Warm");
    colors->DeletePan(0);
    ASSERT_TRUE(pans->SelectProfileNamed(firstSet));
    EXPECT_EQ(colors->CurrentPans().Colors.size(), before);
    ASSERT_TRUE(pans->SelectProfileNamed("Warm"));
    EXPECT_EQ(colors->CurrentPans().Colors.size(), before - 1);
    // A loading preset beside the pinned "[Custom]".
    addTo(*loading, "Ink");
    EXPECT_EQ(loading->SelectedProfileName(), "Ink");
    EXPECT_EQ(loading->Set().ProfileName(0), "[Custom]");

    // The files as configparser reads them: each profile's name, and the pans kept with "Warm".
    QProcess python;
    python.start("python3", {"-c",
                             "import sys, configparser\n"
                             "for path in sys.argv[1:]:\n"
                             "    c = configparser.ConfigParser(strict=False, interpolation=None)\n"
                             "    c.optionxform = str\n"
                             "    c.read(path, encoding='utf-8-sig')\n"
                             "    n = int(c['Main']['Profile Count'])\n"
                             "    for i in range(n):\n"
                             "        p = c['Profile %d' % i]\n"
                             "        print(p['Name'] + '=' + p.get('Count', '-'))\n",
                             QString::fromStdString(Config() + "Pans.cfg"), QString::fromStdString(Config() + "Colors.cfg")});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains("Warm=" + QString::number(before - 1))) << lines.join(' ').toStdString();
    EXPECT_TRUE(lines.contains(QString::fromStdString(firstSet) + "=" + QString::number(before))) << lines.join(' ').toStdString();
    EXPECT_TRUE(lines.contains("[Custom]=-") && lines.contains("Ink=-")) << lines.join(' ').toStdString();

    // Two global presets, each saved with other sets chosen, choose them again.
    auto* section = dynamic_cast<TGlobalPresetSection*>(SettingsWindow()->findChild<QObject*>("GlobalPresetSection"));
    ASSERT_NE(section, nullptr);
    TFrameProfileManager& global = section->Manager();
    const bool switchWas = section->Switch()->isChecked();
    if (!switchWas) section->Switch()->click();
    addTo(global, "Colour evening");
    ASSERT_TRUE(pans->SelectProfileNamed(firstSet));
    ASSERT_TRUE(loading->SelectProfileNamed("[Custom]"));
    addTo(global, "Colour morning");
    global.SelectProfile(global.Set().FindProfile("Colour evening"));
    EXPECT_EQ(pans->SelectedProfileName(), "Warm");
    EXPECT_EQ(loading->SelectedProfileName(), "Ink");
    global.SelectProfile(global.Set().FindProfile("Colour morning"));
    EXPECT_EQ(pans->SelectedProfileName(), firstSet);
    EXPECT_EQ(loading->SelectedProfileName(), "[Custom]");
    // The other tests of this process find the global presets as they were.
    Reply = [](const TModalQuestion& q) { return q.Buttons.contains("OK") ? QString("OK") : QString(); };
    for (const char* name : {"Colour evening", "Colour morning"}) {
        global.SelectProfile(global.Set().FindProfile(name));
        global.DeleteProfile();
        EXPECT_EQ(global.Set().FindProfile(name), -1) << name;
    }
    Reply = nullptr;
    if (!switchWas) section->Switch()->click();
    ASSERT_TRUE(pans->SelectProfileNamed("Warm"));

    // The next start: both sets, with "Warm" chosen and its pans.
    ASSERT_NO_FATAL_FAILURE(QuitFromTheFileMenu());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    colors = Window().Tools().ColorPanel();
    pans = colors->findChild<TFrameProfileManager*>("PanSetProfileManager");
    EXPECT_EQ(pans->Set().ProfileCount(), 2);
    EXPECT_EQ(pans->SelectedProfileName(), "Warm");
    EXPECT_EQ(colors->CurrentPans().Colors.size(), before - 1);
    GrabToPng(*colors, "colour-panel-preset-frames");
}

// An auto-save folder that cannot be made (a plain file stands where it would go): the save goes
// to the default folder, which the dialog's folder edit then shows.
TEST_F(SystemSettingsProgram, AnAutoSaveFolderThatCannotBeMadeGivesWayToTheDefault)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const std::string blocker = GetUserDataFolder() + "not-a-folder";
    std::ofstream(blocker) << "a file";
    const std::string wanted = blocker + "/AutoSave";
    const std::string fallback = TAutoSaver::GetDefaultAutoSaveFolder();
    TAutoSaver& saver = Commands().AutoSaver();
    WithSystemSettingsDialog([&](TDialogSystemSettings& d) { Type(d, "JvDirectoryEdit_AutoSaveFolder", QString::fromStdString(wanted)); });
    ASSERT_EQ(saver.AutoSaveFolder, wanted);
    const TFinally chosenBack{[&] {
        WithSystemSettingsDialog([&](TDialogSystemSettings& d) { Type(d, "JvDirectoryEdit_AutoSaveFolder", QString::fromStdString(fallback)); });
        fs::remove(blocker);
    }};
    MouseStroke();
    PressKey(Qt::Key_Backslash);
    ASSERT_TRUE(WaitUntil([&] { return !saver.GotChangeSinceLastSave(); }, 30000)) << "nothing was saved";
    Commands().WaitForSave();
    EXPECT_EQ(saver.AutoSaveFolder, fallback);
    auto* edit = qobject_cast<QLineEdit*>(Dialog()->Control("JvDirectoryEdit_AutoSaveFolder"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text().toStdString(), fallback) << "the dialog does not show the folder the save went to";
    WithSystemSettingsDialog([](TDialogSystemSettings& d) {
        for (int i = 0; i < d.Tabs()->count(); ++i)
            if (d.Tabs()->widget(i)->isAncestorOf(d.Control("JvDirectoryEdit_AutoSaveFolder"))) d.Tabs()->setCurrentIndex(i);
        GrabToPng(d, "program-auto-save-folder-fallback");
    });
    bool saved = false;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fallback, ec)) saved = saved || e.path().extension() == ".qaw";
    EXPECT_TRUE(saved) << "no document in " << fallback;
}

// An auto-save made while the program is in front shows its progress: in the "Auto save" window,
// or with "Lowkey" checked on the canvas's hint line ("Auto save - ..."), which hides again after.
TEST_F(SystemSettingsProgram, AnAutoSaveShowsItsProgressInAWindowOrLowKeyOnTheHintLine)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TAutoSaver& saver = Commands().AutoSaver();
    TScreenHint& hint = Window().Aids().ScreenHint();
    for (const bool lowKey : {false, true}) {
        SCOPED_TRACE(lowKey ? "low key" : "window");
        WithSystemSettingsDialog([&](TDialogSystemSettings& d) { Check(d, "CheckBox_AutoSaveLowKey", lowKey); });
        Window().activateWindow();
        ASSERT_TRUE(WaitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 5000))
            << "the program is not in front";
        MouseStroke();
        // What shows while the save runs, looked at whenever the save lets events through.
        bool windowShown = false;
        QString hintShown;
        QTimer look;
        look.setInterval(0);
        QObject::connect(&look, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = dynamic_cast<TDialogProgress*>(w); p && p->isVisible() && p->CustomCaption() == "Auto save") {
                    if (!windowShown) GrabToPng(*p, "program-auto-save-progress-window");
                    windowShown = true;
                }
            if (hint.Visible() && QString::fromStdString(hint.Text()).startsWith("Auto save - ")) {
                if (hintShown.isEmpty()) GrabToPng(Window(), "program-auto-save-progress-hint");
                hintShown = QString::fromStdString(hint.Text());
            }
        });
        look.start();
        PressKey(Qt::Key_Backslash);
        ASSERT_TRUE(WaitUntil([&] { return !saver.GotChangeSinceLastSave(); }, 30000)) << "nothing was saved";
        Commands().WaitForSave();
        look.stop();
        EXPECT_EQ(windowShown, !lowKey);
        EXPECT_EQ(!hintShown.isEmpty(), lowKey) << hintShown.toStdString();
        if (lowKey) {
            EXPECT_FALSE(hintShown.contains("Details Here")) << hintShown.toStdString();
            EXPECT_FALSE(hintShown.contains("....")) << hintShown.toStdString();
        }
        EXPECT_FALSE(hint.Visible() && QString::fromStdString(hint.Text()).startsWith("Auto save")) << "the hint line stayed";
    }
    WithSystemSettingsDialog([&](TDialogSystemSettings& d) { Check(d, "CheckBox_AutoSaveLowKey", false); });
}

} // namespace
} // namespace quillora::test

namespace quillora::test {
namespace {

// The anti-aliased display (a developer's choice among the options) snaps down once the painter
// rests, and the press of a stroke un-snaps it. An underlay with no picture of its own shows in
// full (its slider goes to the top); one that holds a picture (the paint snapped down into it)
// keeps the painter's alpha; the console names the size of the underlay's picture.
TEST_F(SystemSettingsProgram, TheAntialiasedDisplaySnapsDownOnceThePainterRests)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TFormMain& w = Window();
    TUIRefImage* panel = w.Aids().UnderlayPanel();
    ASSERT_NE(panel, nullptr);
    auto* slider = panel->findChild<QSlider*>("GaugeBar_Alpha");
    ASSERT_NE(slider, nullptr);
    TExtraImage& underlay = w.Session()->Support().Underlay;
    const TAADisplaySnapDown& snap = w.HUD().Scene().AADisplaySnapDown;
    WithSystemSettingsDialog([](TDialogSystemSettings& d) { Check(d, "CheckBox_Antialiased_Display", true); });

    struct TPhase {
        const char* Name;
        std::function<void()> Before;  // what the painter did before resting
        bool Picture;                   // the underlay holds a picture
        float AlphaSnapped;
    };
    const TPhase phases[] = {
        {"no underlay picture", [] {}, false, 1.0f},
        {"the paint snapped down into the underlay", [&] { Commands().RunAction(QStringLiteral("Action_SnapDown")); }, true, 0.25f},
    };
    for (const TPhase& p : phases) {
        SCOPED_TRACE(p.Name);
        p.Before();
        ASSERT_EQ(underlay.Loaded, p.Picture);
        slider->setValue(TUIRefImage::SliderMax / 4);
        ASSERT_FLOAT_EQ(panel->SliderAlpha(), 0.25f);
        // A stroke: its press un-snaps at once (the display is snapped from the phase before).
        TGLSceneViewer* canvas = w.Canvas();
        const QPoint from = w.GetCursorPosFromScenePos({-1.0f, 0.0f}).toPoint();
        const QPoint to = w.GetCursorPosFromScenePos({1.0f, 0.0f}).toPoint();
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        EXPECT_FALSE(snap.IsSnapped()) << "a stroke's press did not un-snap the display";
        ASSERT_TRUE(WaitUntil([&] { return w.Stroking(); }, 20000));
        for (int i = 1; i <= 8; ++i) {
            const QPointF at = QPointF(from) + QPointF(to - from) * (i / 8.0);
            QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
            QTest::qWait(20);
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
        ASSERT_TRUE(WaitUntil([&] { return !w.Stroking(); }, 20000));
        // Then the painter rests. (A bound against a stopped clock: the snap waits for a second
        // without input.)
        ASSERT_TRUE(WaitUntil([&] { return snap.IsSnapped(); }, 60000)) << "the display never snapped down";
        EXPECT_FLOAT_EQ(panel->SliderAlpha(), p.AlphaSnapped);
        EXPECT_FLOAT_EQ(underlay.Alpha(), p.AlphaSnapped);
        const std::string size = std::to_string(underlay.TargetDim.Width) + " x " + std::to_string(underlay.TargetDim.Height);
        EXPECT_TRUE(ConsoleShows("Snapdown for AA " + size)) << size;
        if (p.Picture) {
            EXPECT_FALSE(underlay.TargetDim.HasZero());
        }
        GrabToPng(w, std::string("aa-display-snapped-") + (p.Picture ? "picture" : "empty"));
    }
    // The next start of this suite's program begins as the factory's.
    WithSystemSettingsDialog([](TDialogSystemSettings& d) { Check(d, "CheckBox_Antialiased_Display", false); });
}

} // namespace
} // namespace quillora::test
