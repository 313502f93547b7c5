// The shortcut dialog in the assembled program: opened from the Edit menu, its tasks reached by
// the keyboard's media keys and the mouse's side buttons, its file kept across restarts.
// An executable of its own: its user folder starts fresh.
#include "ProgramFixture.h"
#include "input/devices/VirtualPad.h"

#include "brush/BrushHead.h"
#include "foundation/GlobalPaths.h"
#include "params/SettingsModel.h"
#include "settings/ShortcutDialog.h"
#include "settings/ShortcutFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include <filesystem>
#include <fstream>

namespace quillora::test {
namespace {

namespace fs = std::filesystem;
using enum TShortcutAssigment;

int Changed(const TBitmap32& a, const TBitmap32& b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.Pixels().size() && i < b.Pixels().size(); ++i) {
        const TColor32 p = a.Pixels()[i], q = b.Pixels()[i];
        int d = 0;
        for (int shift : {0, 8, 16}) d += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
        n += d > 40;
    }
    return n;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ShortcutsProgram : public TProgramFixture {
protected:
    TDialogShortcut& Dialog()
    {
        auto* d = Window().findChild<TDialogShortcut*>("DialogShortcut");
        EXPECT_NE(d, nullptr);
        return *d;
    }
    // Opens the dialog from the menu and picks the task in the frame's list.
    void Assign(const char* frame, TShortcutAssigment task)
    {
        if (!Dialog().isVisible()) {
            ASSERT_TRUE(ChooseMenuItem("Edit", "Action_Shortcut_Setup"));
        }
        QComboBox* list = Dialog().Frame(frame)->CB_Assign();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < int(task); ++i) QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(Dialog().Frame(frame)->AssignmentNew(), task);
    }
    void CloseDialog()
    {
        QTest::mouseClick(Dialog().findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return !Dialog().isVisible(); }, 5000));
        Window().activateWindow();
        Window().Canvas()->setFocus();
    }
    std::string CfgPath() { return GlobalPaths().INIFileCustomPath + TDialogShortcut::FileName; }
    bool Undone()
    {
        return std::any_of(Commands().LogLines().begin(), Commands().LogLines().end(),
                           [](const std::string& l) { return l.starts_with("Undo "); });
    }
};

TEST_F(ShortcutsProgram, MenuOpensTheDialogAndKeysAndButtonsCarryOutTasks)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_TRUE(Commands().VerifyAssembly().empty());
    ASSERT_TRUE(ChooseMenuItem("Edit", "Action_Shortcut_Setup"));
    ASSERT_TRUE(WaitUntil([&] { return Dialog().isVisible(); }, 5000));
    EXPECT_EQ(Dialog().windowTitle(), "Shortcut Setup");
    Dialog().Tabs()->setCurrentIndex(4);
    GrabToPng(Dialog(), "ShortcutDialogKeys");
    Dialog().Tabs()->setCurrentIndex(0);
    GrabToPng(Dialog(), "ShortcutDialogController");
    ASSERT_NO_FATAL_FAILURE(CloseDialog());
    // The settings window's button opens it too.
    QToolButton* setup = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == "Button_ShortcutSetup") setup = qobject_cast<QToolButton*>(widget);
    ASSERT_NE(setup, nullptr);
    setup->click();
    ASSERT_TRUE(WaitUntil([&] { return Dialog().isVisible(); }, 5000)) << "the settings window's button opened nothing";
    ASSERT_NO_FATAL_FAILURE(Assign("FrSCMediaPlay", saPan));
    ASSERT_NO_FATAL_FAILURE(CloseDialog());

    // The volume key enlarges the brush by one step, as "Brush Size+" does.
    TBrushHead& head = Window().Session()->Head();
    const int before = head.Size();
    PressKey(Qt::Key_VolumeUp);
    ASSERT_TRUE(WaitUntil([&] { return head.Size() > before; }, 5000)) << "the volume key left the brush at " << before;

    // Pan on Play: the key clicks, so a left drag afterwards still paints.
    const TBitmap32 blank = Picture();
    PressKey(Qt::Key_MediaPlay);
    EXPECT_FALSE(Dialog().PanKeyPressed);
    MouseStroke();
    ASSERT_TRUE(WaitUntil([&] { return Commands().CanUndoRedoNow(); }, 10000));
    const TBitmap32 painted = Picture();
    ASSERT_GT(Changed(blank, painted), 50) << "the drag after the Play key did not paint";

    // The mouse's back button undoes it.
    QTest::mousePress(Window().Canvas(), Qt::BackButton, {}, Window().Canvas()->rect().center());
    QTest::mouseRelease(Window().Canvas(), Qt::BackButton, {}, Window().Canvas()->rect().center());
    ASSERT_TRUE(WaitUntil([&] { return Undone(); }, 10000)) << "the back button undid nothing";
    EXPECT_LT(Changed(blank, Picture()), 50);

    // A controller button given "Brush Size+" in the dialog steps at once and again while held
    // (the frame's own test times the repeat; frames of a busy canvas may delay its timer here);
    // released, or unplugged mid-hold, it steps no more. The controller is a software pad the
    // program reads as a plugged-in one; its third button (X) is the dialog's button 3.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TVirtualPad pad;
    ASSERT_TRUE(pad.Ready()) << pad.Error();
    ASSERT_TRUE(ChooseMenuItem("Edit", "Action_Shortcut_Setup"));
    QTest::mouseClick(Dialog().findChild<QCheckBox*>("CheckBox_JoystickEnabled"), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(Dialog().JoystickEnabled());
    ASSERT_NO_FATAL_FAILURE(Assign("FrSCJoyButton3", saBrushSizeInc));
    ASSERT_NO_FATAL_FAILURE(CloseDialog());
    TSettingsModel& model = Window().Session()->Settings();
    ASSERT_TRUE(WaitUntil([&] { return Window().InputManager().Joystick.Enabled(); }, 5000)) << "the controller is not read";
    auto size = [&] { return model.IntValue(TSettingId::sFrameSlider_Brush_Size); };
    model.SetValue(TSettingId::sFrameSlider_Brush_Size, 2);
    pad.Button(SDL_CONTROLLER_BUTTON_X, true);
    ASSERT_TRUE(WaitUntil([&] { return size() >= 3; }, 5000)) << "the press did nothing";
    EXPECT_TRUE(WaitUntil([&] { return size() >= 4; }, 5000)) << "holding did not repeat";
    pad.Button(SDL_CONTROLLER_BUTTON_X, false);
    ASSERT_TRUE(WaitUntil([&] { return !Dialog().JoyButton(3)->Pressed(); }, 5000)) << "the release did not arrive";
    const int released = size();
    QTest::qWait(600);
    EXPECT_EQ(size(), released) << "a released button went on stepping";
    model.SetValue(TSettingId::sFrameSlider_Brush_Size, 2);
    pad.Button(SDL_CONTROLLER_BUTTON_X, true);
    ASSERT_TRUE(WaitUntil([&] { return size() >= 3; }, 5000)) << "the press did nothing";
    pad.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !Dialog().JoyButton(3)->Pressed(); }, 5000)) << "unplugging released nothing";
    const int unplugged = size();
    QTest::qWait(600);
    EXPECT_EQ(size(), unplugged) << "an unplugged button went on stepping";
    ASSERT_NO_FATAL_FAILURE(QuitFromTheFileMenu());

    // The file holds the choice where any INI reader finds it.
    QProcess python;
    python.start("/usr/bin/python3", {"-c",
                                      "import configparser, sys\n"
                                      "c = configparser.ConfigParser(interpolation=None)\n"
                                      "c.read(sys.argv[1])\n"
                                      "s = c['DialogShortcut']\n"
                                      "print(s['FrSCMediaPlay.AssignmentText'], s['FrSCVolUp.AssignmentText'], "
                                      "s['CheckBox_VolKeys.Checked'], s['CheckBox_JoystickEnabled.Checked'])\n",
                                      QString::fromStdString(CfgPath())});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.readAllStandardOutput().trimmed().toStdString(), "Pan BrushSizeInc 1 1")
        << python.readAllStandardError().toStdString();

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_EQ(Dialog().Frame("FrSCMediaPlay")->AssignmentNew(), saPan);
    EXPECT_EQ(Dialog().JoyButton(3)->AssignmentNew(), saBrushSizeInc);
    EXPECT_TRUE(Dialog().JoystickEnabled());
}

// Values the program cannot read keep their defaults and are reported; the rest come back.
TEST_F(ShortcutsProgram, HostileFileRestoresWhatItCan)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const std::string path = CfgPath();
    ASSERT_NO_FATAL_FAILURE(QuitFromTheFileMenu());
    std::string junk(20u << 20, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = char((i * 7919u) % 251u);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "[DialogShortcut]\n"
               "FrSCVolUp.AssignmentText=NoSuchTask\n"
               "FrSCBack.AssignmentText=Redo\n"
               "ComboBox_RightStickAxis.ItemIndex=abc\n"
               "CheckBox_MediaKeys.Checked=0\n"
            << junk << "\n";
    }
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TDialogShortcut& d = Dialog();
    EXPECT_EQ(d.Frame("FrSCVolUp")->AssignmentNew(), saBrushSizeInc);
    EXPECT_EQ(d.Frame("FrSCBack")->AssignmentNew(), saRedo);
    EXPECT_FALSE(d.Group("CheckBox_MediaKeys")->isChecked());
    EXPECT_TRUE(ConsoleShows("FrSCVolUp.AssignmentText"));
    EXPECT_TRUE(ConsoleShows("ComboBox_RightStickAxis.ItemIndex"));
}

// Once the settings folder was replaced in this run, quitting writes nothing into it. (Last: the
// stop lasts for the process.)
TEST_F(ShortcutsProgram, StoppedStoreWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const std::string path = CfgPath();
    const std::string before = FileText(path);
    ASSERT_FALSE(before.empty());
    StopSettingsFolderWrites();
    ASSERT_NO_FATAL_FAILURE(Assign("FrSCVolMute", saDry));
    ASSERT_NO_FATAL_FAILURE(CloseDialog());
    ASSERT_NO_FATAL_FAILURE(QuitFromTheFileMenu());
    EXPECT_EQ(FileText(path), before);
}

} // namespace
} // namespace quillora::test
