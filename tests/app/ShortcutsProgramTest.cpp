// The shortcut dialog in the assembled program: opened from the Edit menu, its tasks reached by
// the keyboard's media keys and the mouse's side buttons, its file kept across restarts.
// An executable of its own: its user folder starts fresh.
#include "ProgramFixture.h"
#include "input/devices/VirtualPad.h"

#include "brush/BrushHead.h"
#include "foundation/GlobalPaths.h"
#include "params/SettingsModel.h"
#include "panels/colors/FrColors.h"
#include "settings/ShortcutDialog.h"
#include "settings/ShortcutFrame.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QPointingDevice>
#include <QPushButton>
#include <QTabletEvent>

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
    // Opens the frame's list with a click and clicks the task in it. A loaded desktop may close
    // the list on a click it lost: the hand opens it again (three tries).
    void ClickAssign(const char* frame, TShortcutAssigment task)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            ASSERT_NO_FATAL_FAILURE(ClickAssignOnce(frame, task));
            if (Dialog().Frame(frame)->AssignmentNew() == task) return;
        }
        ASSERT_NO_FATAL_FAILURE(ClickAssignOnce(frame, task));
        ASSERT_EQ(Dialog().Frame(frame)->AssignmentNew(), task);
    }
    void ClickAssignOnce(const char* frame, TShortcutAssigment task)
    {
        QComboBox* list = Dialog().Frame(frame)->CB_Assign();
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rect().center());
        QAbstractItemView* view = list->view();
        ASSERT_TRUE(WaitUntil([&] { return view->isVisible(); }, 5000)) << "the list did not open";
        const QModelIndex item = list->model()->index(int(task), 0);
        view->scrollTo(item);
        // (An open list takes no click within a double-click time of opening: a hand is slower.)
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        view->setCurrentIndex(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
        // A loaded desktop may lose the click on the open list: the hand presses Enter instead.
        if (!WaitUntil([&] { return !view->isVisible(); }, 3000)) QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] { return !view->isVisible(); }, 5000)) << "the list stayed open";
    }
    void CloseDialog()
    {
        QTest::mouseClick(Dialog().findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return !Dialog().isVisible(); }, 5000));
        Window().activateWindow();
        Window().Canvas()->setFocus();
    }
    std::string CfgPath() { return GlobalPaths().INIFileCustomPath + TDialogShortcut::FileName; }
    std::string LastLogLines(std::size_t n)
    {
        const auto& lines = Commands().LogLines();
        std::string said;
        for (std::size_t i = lines.size() > n ? lines.size() - n : 0; i < lines.size(); ++i) said += "\n  " + lines[i];
        return said;
    }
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

    // A controller button given "Brush Size+" in the dialog steps at once and again while held;
    // released, or unplugged mid-hold, it steps no more. The controller is a software pad the
    // program reads as a plugged-in one; its third button (X) is the dialog's button 3.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TVirtualPad pad;
    ASSERT_TRUE(pad.Ready()) << pad.Error();
    ASSERT_TRUE(ChooseMenuItem("Edit", "Action_Shortcut_Setup"));
    QTest::mouseClick(Dialog().findChild<QCheckBox*>("CheckBox_JoystickEnabled"), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(Dialog().JoystickEnabled());
    ASSERT_NO_FATAL_FAILURE(ClickAssign("FrSCJoyButton3", saBrushSizeInc));
    ASSERT_NO_FATAL_FAILURE(CloseDialog());
    TSettingsModel& model = Window().Session()->Settings();
    ASSERT_TRUE(WaitUntil([&] { return Window().InputManager().Joystick.Enabled(); }, 5000)) << "the controller is not read";
    auto size = [&] { return model.IntValue(TSettingId::sFrameSlider_Brush_Size); };
    model.SetValue(TSettingId::sFrameSlider_Brush_Size, 2);
    // Held 600 ms: the press steps at once, and the hold steps again at 500, 750, 1000 ... ms,
    // however busy the canvas keeps the timers. The program knows the pad only through its
    // polls, which a loaded machine runs late at either end of the hold (and this test sees
    // the press's step late too): two steps at least, and no more than the hold gives from the
    // press to the release this test saw, with a frame's delay to spare. The hold is timed from
    // the press, not from the step the test saw: that step may come late.
    QElapsedTimer held;
    held.start();
    pad.Button(SDL_CONTROLLER_BUTTON_X, true);
    ASSERT_TRUE(WaitUntil([&] { return size() >= 3; }, 5000)) << "the press did nothing";
    QTest::qWait(600);  // the hold: time itself
    pad.Button(SDL_CONTROLLER_BUTTON_X, false);
    ASSERT_TRUE(WaitUntil([&] { return !Dialog().JoyButton(3)->Pressed(); }, 5000)) << "the release did not arrive";
    const qint64 heldMs = held.elapsed();
    const auto steps = [](qint64 ms) { return 1 + (ms < 500 ? 0 : int((ms - 250) / 250)); };
    EXPECT_GE(size() - 2, 2) << "a 600 ms hold is two steps";
    EXPECT_LE(size() - 2, steps(heldMs + 300)) << "a hold of " << heldMs << " ms took " << size() - 2 << " steps";
    const int released = size();
    QTest::qWait(600);  // two repeat periods of the hold: time itself
    EXPECT_EQ(size(), released) << "a released button went on stepping";
    model.SetValue(TSettingId::sFrameSlider_Brush_Size, 2);
    pad.Button(SDL_CONTROLLER_BUTTON_X, true);
    ASSERT_TRUE(WaitUntil([&] { return size() >= 3; }, 5000)) << "the press did nothing";
    pad.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !Dialog().JoyButton(3)->Pressed(); }, 5000)) << "unplugging released nothing";
    const int unplugged = size();
    QTest::qWait(600);  // two repeat periods of the hold: time itself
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
                                      "s['CheckBox_VolKeys.Checked'], s['CheckBox_JoystickEnabled.Checked'], s['Button2'])\n",
                                      QString::fromStdString(CfgPath())});
    ASSERT_TRUE(python.waitForFinished(30000));
    // (The companion's entry for button 3 agrees with the button's frame.)
    EXPECT_EQ(python.readAllStandardOutput().trimmed().toStdString(), "Pan BrushSizeInc 1 1 BrushSizeInc")
        << python.readAllStandardError().toStdString();

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_EQ(Dialog().Frame("FrSCMediaPlay")->AssignmentNew(), saPan);
    EXPECT_EQ(Dialog().JoyButton(3)->AssignmentNew(), saBrushSizeInc);
    EXPECT_TRUE(Dialog().JoystickEnabled());
}

// The dialog is no part of the first frame: the window shows its first picture without it, and
// it is made once that picture has shown; its command, and an input whose task it holds, make it
// at once when they come before that.
struct TMadeAfterFirstFrameCase {
    const char* Name;
    enum TUse { uNone, uCommand, uVolumeKey } Use;  // right after the first frame, before any event turns
    bool Shown;
};
std::ostream& operator<<(std::ostream& os, const TMadeAfterFirstFrameCase& c) { return os << c.Name; }

class ShortcutsMadeAfterFirstFrame : public ShortcutsProgram, public ::testing::WithParamInterface<TMadeAfterFirstFrameCase> {};

TEST_P(ShortcutsMadeAfterFirstFrame, MadeOnceTheFirstFrameShowedOrByItsFirstUse)
{
    using enum TMadeAfterFirstFrameCase::TUse;
    const TMadeAfterFirstFrameCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    TFormMain& w = Window();
    ASSERT_NE(w.Session(), nullptr);
    EXPECT_GT(w.PaintedFrames(), 0);
    EXPECT_EQ(w.findChild<TDialogShortcut*>("DialogShortcut"), nullptr) << "made before the first frame";
    TBrushHead& head = w.Session()->Head();
    const int sizeBefore = head.Size();
    if (c.Use == uCommand) Commands().RunAction(QStringLiteral("Action_Shortcut_Setup"));
    if (c.Use == uVolumeKey) {
        PressKey(Qt::Key_VolumeUp);
        EXPECT_NE(w.findChild<TDialogShortcut*>("DialogShortcut"), nullptr) << "the key's task went nowhere";
        EXPECT_GT(head.Size(), sizeBefore) << "the volume key's task did not run";
    }
    ASSERT_TRUE(WaitUntil([&] { return w.findChild<TDialogShortcut*>("DialogShortcut") != nullptr; }, 10000)) << "never made";
    EXPECT_EQ(Dialog().isVisible(), c.Shown);
    ASSERT_TRUE(WaitUntil([&] { return w.Life().AppStarted(); }, 300000)) << "start-up did not finish";
}

const TMadeAfterFirstFrameCase MadeAfterFirstFrameCases[] = {
    {"AfterTheFirstFrame", TMadeAfterFirstFrameCase::uNone, false},
    {"ItsCommandBefore", TMadeAfterFirstFrameCase::uCommand, true},
    {"VolumeKeyBefore", TMadeAfterFirstFrameCase::uVolumeKey, false},
};
INSTANTIATE_TEST_SUITE_P(Uses, ShortcutsMadeAfterFirstFrame, ::testing::ValuesIn(MadeAfterFirstFrameCases),
                         [](const auto& info) { return std::string(info.param.Name); });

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

// The pointer's own inputs press their frames in the running program: the mouse's right click,
// the pen's side buttons, barrel click and eraser end, and three- and two-finger touches; a held
// Zoom, Rotate or colour-picker input makes a left drag zoom or turn the view, or puts the
// eye-dropper on while it is held. The middle-button menu follows the dialog's box and list, the
// barrel box is the settings', System Info's button opens the dialog, and a software pad shows
// in the "DX" device list.
TEST_F(ShortcutsProgram, PointerInputsPressTheirFramesAndHeldInputsActOnTheCanvas)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TFormMain& w = Window();
    TGLSceneViewer* canvas = w.Canvas();
    const QPoint centre = canvas->rect().center();
    auto undos = [&] {
        return std::count_if(Commands().LogLines().begin(), Commands().LogLines().end(),
                             [](const std::string& l) { return l.starts_with("Undo "); });
    };

    // System Info's "Shortcuts Setup" opens the dialog over it.
    bool openedFromSystemInfo = false;
    Reply = [&](const TModalQuestion&) {
        if (auto* info = QApplication::activeModalWidget(); info && info->objectName() != "DialogShortcut") {
            if (auto* b = info->findChild<QPushButton*>("Button_GameController")) {
                b->click();
                openedFromSystemInfo = WaitUntil([&] { return Dialog().isVisible(); }, 5000);
                if (openedFromSystemInfo) GrabToPng(Dialog(), "ShortcutDialogFromSystemInfo");
                QTest::mouseClick(Dialog().findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
                WaitUntil([&] { return !Dialog().isVisible(); }, 5000);
            }
        }
        return QStringLiteral("Cancel");
    };
    ASSERT_TRUE(ChooseMenuItem("Help", "Action_System_Info"));
    EXPECT_TRUE(openedFromSystemInfo) << "System Info's Shortcuts Setup opened nothing";
    Reply = nullptr;
    w.activateWindow();
    canvas->setFocus();

    // The mouse tab: the middle-button menu's seven items; unticked, a middle click shows no menu.
    ASSERT_TRUE(ChooseMenuItem("Edit", "Action_Shortcut_Setup"));
    ASSERT_TRUE(WaitUntil([&] { return Dialog().isVisible(); }, 5000));
    Dialog().Tabs()->setCurrentIndex(2);
    auto* list = Dialog().findChild<QComboBox*>("scGPComboBox_MMBMenuItem");
    ASSERT_EQ(list->count(), 7);
    EXPECT_EQ(list->currentIndex(), w.HUD().Scene().MMBMenu.Selected());
    GrabToPng(Dialog(), "ShortcutDialogMouse");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < 5; ++i) QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentText(), "Rotate");
    EXPECT_EQ(w.HUD().Scene().MMBMenu.Selected(), 5) << "the list did not choose the menu's item";
    QTest::mouseClick(Dialog().findChild<QCheckBox*>("CheckBox_MMB_Menu"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w.HUD().Scene().MMBMenu.Enabled());
    // The barrel box is the settings window's.
    Dialog().Tabs()->setCurrentIndex(1);
    auto* barrel = Dialog().findChild<QCheckBox*>("CheckBox_BarrelButton_AdjustBrushTilt");
    TSettingsModel& model = w.Session()->Settings();
    ASSERT_TRUE(barrel->isChecked());
    barrel->click();
    EXPECT_FALSE(model.Checked(TSettingId::sCheckBox_BarrelButton_AdjustBrushTilt));
    ASSERT_NO_FATAL_FAILURE(Assign("FrSCMouseRightClick", saUndo));
    ASSERT_NO_FATAL_FAILURE(Assign("FrSCPen_Button1", saZoom));
    ASSERT_NO_FATAL_FAILURE(Assign("FrSCPen_Button2", saRotate));
    ASSERT_NO_FATAL_FAILURE(Assign("FrSCPen_Eraser", saColorPicker));
    ASSERT_NO_FATAL_FAILURE(CloseDialog());
    QTest::mouseClick(canvas, Qt::MiddleButton, {}, centre);
    ASSERT_TRUE(RunFrames(3));
    EXPECT_FALSE(w.HUD().Scene().MMBMenu.Visible()) << "the unticked menu showed";
    model.SetChecked(TSettingId::sCheckBox_BarrelButton_AdjustBrushTilt, true);
    ASSERT_TRUE(ChooseMenuItem("Edit", "Action_Shortcut_Setup"));
    EXPECT_TRUE(barrel->isChecked()) << "the dialog did not show the settings' barrel box";
    ASSERT_NO_FATAL_FAILURE(CloseDialog());

    // A right click in place undoes the stroke; a right drag tilts the brush and undoes nothing.
    MouseStroke();
    ASSERT_TRUE(WaitUntil([&] { return Commands().CanUndoRedoNow(); }, 10000));
    long before = undos();
    QTest::mouseClick(canvas, Qt::RightButton, {}, centre);
    ASSERT_TRUE(WaitUntil([&] { return undos() > before; }, 10000)) << "the right click undid nothing";
    before = undos();
    QTest::mousePress(canvas, Qt::RightButton, {}, centre);
    for (int k = 1; k <= 5; ++k) {
        const QPointF p = centre + QPointF(0, 6 * k);
        QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
    }
    QTest::mouseRelease(canvas, Qt::RightButton, {}, centre + QPoint(0, 30));
    ASSERT_TRUE(RunFrames(3));
    EXPECT_EQ(undos(), before) << "a right drag counted as a click";

    // The pen: a barrel press and release in place is a right click too.
    static QPointingDevice pen("shortcut pen", 4343, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                               QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    static QPointingDevice eraser("shortcut pen eraser", 4343, QInputDevice::DeviceType::Stylus,
                                  QPointingDevice::PointerType::Eraser,
                                  QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    auto tablet = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
                      const QPointingDevice* device = nullptr) {
        // A hand never holds a pen quite still: each reading a pixel apart from the last.
        static int jitter = 0;
        at += QPointF((jitter ^= 1), 0);
        QTabletEvent e(type, device ? device : &pen, at, canvas->mapToGlobal(at), type == QEvent::TabletMove ? 0.0 : 0.3, 0, 0, 0, 0, 0,
                       Qt::NoModifier, button, buttons);
        // Each reading its own time, as a pen's are (the reader drops a repeated one).
        static quint64 time = 1000;
        e.setTimestamp(time += 7);
        QApplication::sendEvent(canvas, &e);
    };
    MouseStroke();
    ASSERT_TRUE(WaitUntil([&] { return Commands().CanUndoRedoNow(); }, 10000));
    before = undos();
    tablet(QEvent::TabletPress, centre, Qt::RightButton, Qt::RightButton);
    tablet(QEvent::TabletRelease, centre, Qt::RightButton, Qt::NoButton);
    ASSERT_TRUE(WaitUntil([&] { return undos() > before; }, 10000)) << "the barrel click undid nothing";
    // With the barrel box off, a barrel drag leaves the brush's tilt alone; on, it tilts it.
    auto barrelDrag = [&] {
        const TBrushPose start = w.Session()->BrushPose();
        tablet(QEvent::TabletPress, centre, Qt::RightButton, Qt::RightButton);
        for (int k = 1; k <= 5; ++k) tablet(QEvent::TabletMove, centre + QPointF(0, 8 * k), Qt::NoButton, Qt::RightButton);
        tablet(QEvent::TabletRelease, centre + QPointF(0, 40), Qt::RightButton, Qt::NoButton);
        EXPECT_TRUE(RunFrames(2));
        const TBrushPose end = w.Session()->BrushPose();
        return std::abs(end.Pitch - start.Pitch) + std::abs(end.Roll - start.Roll);
    };
    EXPECT_GT(barrelDrag(), 10.0f) << "the barrel drag did not tilt the brush";
    model.SetChecked(TSettingId::sCheckBox_BarrelButton_AdjustBrushTilt, false);
    EXPECT_LT(barrelDrag(), 1.0f) << "the barrel drag tilted the brush with its box off";

    // Side button 1 held (Zoom): a left drag zooms and paints nothing; released, the drag paints.
    const float scale = w.GetPixelScaling();
    {
        // The first side button is the barrel's: Qt reports it as the right button while hovering.
        tablet(QEvent::TabletMove, centre, Qt::NoButton, Qt::RightButton);
        ASSERT_TRUE(WaitUntil([&] { return Dialog().ZoomKeyPressed; }, 5000)) << "side button 1 held nothing";
        EXPECT_TRUE(w.CursorManager().ZoomState());
        QTest::mousePress(canvas, Qt::LeftButton, {}, centre);
        for (int k = 1; k <= 5; ++k) {
            const QPointF p = centre + QPointF(0, 20 * k);
            QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, centre + QPoint(0, 100));
        EXPECT_GT(std::abs(w.GetPixelScaling() - scale), scale * 0.1f) << "the held Zoom input did not zoom";
        EXPECT_FALSE(w.Stroking());
    }
    {
        // Side button 2 held (Rotate): a drag about the centre turns the view.
        tablet(QEvent::TabletMove, centre, Qt::NoButton, Qt::MiddleButton);
        ASSERT_TRUE(WaitUntil([&] { return Dialog().RotateKeyPressed; }, 5000)) << "side button 2 held nothing";
        EXPECT_FALSE(Dialog().ZoomKeyPressed);
        const float angle = w.Camera().AngleDeg();
        const QPoint from = centre + QPoint(200, 0);
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        for (int k = 1; k <= 6; ++k) {
            const QPointF p = centre + QPointF(200 * std::cos(k * 0.15), 200 * std::sin(k * 0.15));
            QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, centre + QPoint(0, 200));
        EXPECT_GT(std::abs(w.Camera().AngleDeg() - angle), 5.0f) << "the held Rotate input did not turn the view";
    }
    tablet(QEvent::TabletMove, centre, Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(WaitUntil([&] { return !Dialog().RotateKeyPressed && !w.CursorManager().RotateState(); }, 5000));
    // The eraser end (colour picker): the eye-dropper is on while it is near, off after.
    TFrColors* colors = w.Tools().ColorPanel();
    ASSERT_NE(colors, nullptr);
    const TColorSourceUI source = colors->ColorSourceUI();
    ASSERT_NE(source, TColorSourceUI::csEyeDropper);
    // The pen turned over: it leaves and comes back as its eraser.
    tablet(QEvent::TabletLeaveProximity, centre, Qt::NoButton, Qt::NoButton);
    tablet(QEvent::TabletEnterProximity, centre, Qt::NoButton, Qt::NoButton, &eraser);
    tablet(QEvent::TabletMove, centre, Qt::NoButton, Qt::NoButton, &eraser);
    ASSERT_TRUE(WaitUntil([&] { return colors->ColorSourceUI() == TColorSourceUI::csEyeDropper; }, 5000))
        << "the held colour picker did not take up the eye-dropper";
    EXPECT_FALSE(w.Session()->Head().Eraser.IsErasing()) << "the eraser end erased although its frame has a task";
    tablet(QEvent::TabletLeaveProximity, centre, Qt::NoButton, Qt::NoButton, &eraser);
    tablet(QEvent::TabletEnterProximity, centre, Qt::NoButton, Qt::NoButton);
    tablet(QEvent::TabletMove, centre, Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(WaitUntil([&] { return colors->ColorSourceUI() == source; }, 5000)) << "the eye-dropper stayed on";

    // Touch: three fingers sweeping left undo; two quick two-finger taps reset the view.
    QPointingDevice* screen = QTest::createTouchDevice();
    // Fingers land where the canvas shows, clear of the tool panels floating over it.
    auto bare = [&](QPoint p) { return QApplication::widgetAt(canvas->mapToGlobal(p)) == canvas; };
    QPoint start;
    for (int y = 60; y < canvas->height() - 140 && start.isNull(); y += 40)
        for (int x = canvas->width() - 60; x > 460 && start.isNull(); x -= 40)
            if (bare({x, y}) && bare({x - 400, y}) && bare({x, y + 80}) && bare({x - 400, y + 80}) && bare({x + 60, y}))
                start = QPoint(x, y);
    ASSERT_FALSE(start.isNull()) << "no bare stretch of canvas for the fingers";
    MouseStroke();
    ASSERT_TRUE(WaitUntil([&] { return Commands().CanUndoRedoNow(); }, 10000));
    before = undos();
    {
        const QPoint a = start;
        QTest::touchEvent(canvas, screen).press(0, a).press(1, a + QPoint(0, 40)).press(2, a + QPoint(0, 80));
        for (int k = 1; k <= 10; ++k) {
            const QPoint d(-40 * k, 0);
            QTest::touchEvent(canvas, screen).move(0, a + d).move(1, a + d + QPoint(0, 40)).move(2, a + d + QPoint(0, 80));
        }
        const QPoint d(-400, 0);
        QTest::touchEvent(canvas, screen).release(0, a + d).release(1, a + d + QPoint(0, 40)).release(2, a + d + QPoint(0, 80));
    }
    ASSERT_TRUE(WaitUntil([&] { return undos() > before; }, 10000))
        << "the three-finger swipe undid nothing; the window said: " << LastLogLines(8);
    // (The view reset steps through fit, 1:1 and 2:1: from a turned view at 1.7 each step shows.)
    w.Camera().SetAngleDeg(30);
    w.Camera().SetPixelScale(1.7f);
    auto viewChanged = [&] {
        return std::abs(w.Camera().AngleDeg() - 30) > 0.01f || std::abs(w.GetPixelScaling() - 1.7f) > 0.01f;
    };
    // A double tap's taps come within half a second of each other. On a loaded machine a frame
    // run between them can take that long, so a pair that came too far apart is tapped again.
    bool reset = false;
    for (int pair = 0; pair < 3 && !reset; ++pair) {
        for (int tap = 0; tap < 2; ++tap) {
            const QPoint a = start;
            QTest::touchEvent(canvas, screen).press(0, a).press(1, a + QPoint(60, 0));
            QTest::touchEvent(canvas, screen).release(0, a).release(1, a + QPoint(60, 0));
            QTest::qWait(60);  // the pause between two taps of a double tap: time itself
            if (pair == 0 && tap == 0) {
                EXPECT_FALSE(viewChanged()) << "one two-finger tap changed the view";
            }
        }
        reset = WaitUntil(viewChanged, 2000);
    }
    EXPECT_TRUE(reset) << "the two-finger double tap did not reset the view";

    // A software pad appears in the "DX" device list and is opened from it.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TVirtualPad pad;
    ASSERT_TRUE(pad.Ready()) << pad.Error();
    ASSERT_TRUE(ChooseMenuItem("Edit", "Action_Shortcut_Setup"));
    ASSERT_TRUE(WaitUntil([&] { return Dialog().isVisible(); }, 5000));
    Dialog().Tabs()->setCurrentIndex(0);
    QTest::mouseClick(Dialog().findChild<QCheckBox*>("CheckBox_DXDevice"), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_GE(Dialog().DeviceList()->count(), 1) << "the pad is not listed";
    EXPECT_EQ(Dialog().DeviceList()->currentIndex(), 0);
    EXPECT_TRUE(w.InputManager().Joystick.DXDeviceActive()) << "the listed pad was not opened";
    GrabToPng(Dialog(), "ShortcutDialogDeviceList");
    pad.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !w.InputManager().Joystick.DXDeviceActive(); }, 5000));
    QTest::mouseClick(Dialog().findChild<QPushButton*>("Button_DXRefresh"), Qt::LeftButton);
    EXPECT_EQ(Dialog().DeviceList()->count(), 0) << "the refresh still lists the unplugged pad";
    ASSERT_NO_FATAL_FAILURE(CloseDialog());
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
