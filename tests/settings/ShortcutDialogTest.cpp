// The shortcut dialog and its frames against a host that records every task it is asked for.
#include "settings/ShortcutDialog.h"

#include "foundation/IniFile.h"
#include "settings/ShortcutFrame.h"
#include "settings/ShortcutManager.h"

#include "UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quillora::test {
namespace {

using enum TShortcutAssigment;

// Stands in for the program behind the dialog. It notes what it is asked for and answers true, so
// a test reads the outcome from these lists. Several dialogs may share one host within a test,
// which is why the tests clear the lists before the step they measure.
class TRecordingHost final : public TShortcutTaskHost {
public:
    bool RunShortcutAction(const std::string& name) override
    {
        Actions.push_back(name);
        return true;
    }
    bool RunShortcutTask(TShortcutAssigment task, bool pressed) override
    {
        // The sign keeps press and release apart in one ordered list: holding and letting go of
        // the eraser state leaves "EraseState+" followed by "EraseState-".
        Tasks.push_back(std::string(ShortcutStoredName(task)) + (pressed ? "+" : "-"));
        return true;
    }
    void HeldStatesChanged() override { ++HeldChanges; }
    void WakeUp() override { ++Wakes; }
    void ShortcutLog(const std::string& line) override { Log.push_back(line); }
    // Actions and Tasks are separate lists, so a test can tell by which route a task arrived, but
    // not the order between the two routes.
    std::vector<std::string> Actions, Tasks, Log;
    int HeldChanges = 0, Wakes = 0;
};

// ---------------------------------------------------------------- the frame

struct TFired {
    TShortcutAssigment Task;
    // Pressed is false for the call that ends a held state; OneShot marks a click, which has no
    // such second call.
    bool Pressed, OneShot;
    // Counted from the fixture's SetUp, not from the press, so a timing test has to press right
    // after it starts.
    qint64 AtMs;
};

// Runs one frame by itself, with no dialog around it. The frame's press callback is replaced by
// one that stores each call with its time, and the tests drive the frame through SetPressed and
// PerformAssignment.
class ShortcutFrame : public testing::Test {
protected:
    void SetUp() override
    {
        Frame = std::make_unique<TFrShortcut>(nullptr, "FrTest", "1");
        // Repeating is switched on for all tests of this fixture, so a task that still fires once
        // does so because of its kind and not because repeats are off.
        Frame->RepeatPress = true;
        // The clock must run before a callback can come: elapsed() of a timer that was never
        // started is undefined.
        Clock.start();
        Frame->OnJoyPressDown = [this](TShortcutAssigment t, bool p, bool o) { Fired.push_back({t, p, o, Clock.elapsed()}); };
    }
    std::unique_ptr<TFrShortcut> Frame;
    std::vector<TFired> Fired;
    QElapsedTimer Clock;
};

// The rows share one frame, so a refused name must leave the task of the row before it. "redo" is
// expected to keep saRedo because "Redo" was taken first; changing the order of the rows changes
// the After values. "None" is a real name and does clear the task.
TEST_F(ShortcutFrame, AssignmentTextTakesExactNamesOnly)
{
    const struct {
        const char* Text;
        bool Taken;
        TShortcutAssigment After;
    } cases[] = {{"Redo", true, saRedo}, {"redo", false, saRedo}, {"REDO", false, saRedo}, {"Nothing", false, saRedo},
                 {"None", true, saNone}, {"LiftPaint", true, saLiftPaint}};
    for (const auto& c : cases) {
        EXPECT_EQ(Frame->SetAssignmentText(c.Text), c.Taken) << c.Text;
        EXPECT_EQ(Frame->AssignmentNew(), c.After) << c.Text;
    }
    EXPECT_EQ(Frame->AssignmentText(), "LiftPaint");
    EXPECT_EQ(Frame->CB_Assign()->count(), ShortcutAssignmentCount);
    // The stored name and the text shown in the list differ: "LiftPaint" goes to the file, "Lift
    // paint" is what the painter reads. Comparing one with the other would not match.
    EXPECT_EQ(Frame->CB_Assign()->currentText(), "Lift paint");
}

// SetPressed calls the callback even when the frame has no task, passing saNone, so whoever
// receives it must cope with saNone. PerformAssignment differs: without a task it returns false
// and calls nothing.
TEST_F(ShortcutFrame, HeldLabelLightsEvenWithoutTask)
{
    // Read before the press, so the release is compared with the colour the label really had under
    // the current style.
    const QColor idle = Frame->Panel_Joybutton()->palette().color(QPalette::Window);
    Frame->SetPressed(true);
    EXPECT_EQ(Frame->Panel_Joybutton()->palette().color(QPalette::Window), QColor(Qt::green));
    ASSERT_EQ(Fired.size(), 1u);
    EXPECT_EQ(Fired[0].Task, saNone);
    Frame->SetPressed(false);
    EXPECT_EQ(Frame->Panel_Joybutton()->palette().color(QPalette::Window), idle);
}

// A step task held for 600 ms fires twice: at once, and again about 500 ms after the press. The
// second half of the test holds tasks that must not repeat for the same time.
TEST_F(ShortcutFrame, StepRepeatsAfterQuarterSecondsToggleFiresOnce)
{
    Frame->SetAssignmentNew(saBrushSizeInc);
    Frame->SetPressed(true);
    QTest::qWait(600);  // the hold: the repeat's timing is what is measured
    Frame->SetPressed(false);
    ASSERT_EQ(Fired.size(), 2u);
    // The time since SetUp is included here, so the limit covers setting the task as well as the
    // press itself.
    EXPECT_LE(Fired[0].AtMs, 50);
    EXPECT_NEAR(double(Fired[1].AtMs), 500.0, 50.0);
    QTest::qWait(300);  // longer than a repeat period: time itself
    EXPECT_EQ(Fired.size(), 2u) << "fired after the release";

    Fired.clear();
    for (TShortcutAssigment toggle : {saNoColorTog, saClear, saPaste}) {
        Frame->SetAssignmentNew(toggle);
        Frame->SetPressed(true);
        QTest::qWait(600);  // a hold past the repeat's start: time itself
        Frame->SetPressed(false);
    }
    // Three holds give three calls, and the release adds none. Had one task repeated, the count
    // would be above three and Fired[1] might no longer belong to saClear.
    ASSERT_EQ(Fired.size(), 3u);
    EXPECT_EQ(Fired[1].Task, saClear);
}

// A held state needs both ends: the release sends the same task again with Pressed false. For a
// step task the release sends nothing, as the repeat test shows.
TEST_F(ShortcutFrame, EraserStateEndsWithTheRelease)
{
    Frame->SetAssignmentNew(saEraseState);
    Frame->SetPressed(true);
    Frame->SetPressed(false);
    ASSERT_EQ(Fired.size(), 2u);
    EXPECT_TRUE(Fired[0].Pressed);
    EXPECT_FALSE(Fired[1].Pressed);
    EXPECT_EQ(Fired[1].Task, saEraseState);
    // A click holds nothing: it fires once, as a one-shot.
    Fired.clear();
    EXPECT_TRUE(Frame->PerformAssignment());
    ASSERT_EQ(Fired.size(), 1u);
    EXPECT_TRUE(Fired[0].OneShot);
    Frame->ClearAssignment();
    // With the task cleared nothing is fired, so the count below stays at the one call made
    // before.
    EXPECT_FALSE(Frame->PerformAssignment());
    EXPECT_EQ(Fired.size(), 1u);
}

// An exception from the callback must not leave SetPressed, and the frame must count as released
// all the same. Otherwise it would stay held after the button has gone up.
TEST_F(ShortcutFrame, FailureOnReleaseIsReportedNotThrown)
{
    Frame->OnReleased = [] { throw std::runtime_error("boom"); };
    Frame->SetPressed(true);
    EXPECT_NO_THROW(Frame->SetPressed(false));
    EXPECT_FALSE(Frame->Pressed());
}

// ---------------------------------------------------------------- the dialog

class ShortcutDialog : public testing::Test {
protected:
    void SetUp() override
    {
        Dialog = std::make_unique<TDialogShortcut>(Host, nullptr);
        // A new dialog starts with the joystick switched off, so it is switched on here for the
        // controller tests. Tests of the defaults build a dialog of their own.
        Dialog->SetJoystickEnabled(true);
    }
    bool Held(const char* frame) { return Dialog->Frame(frame)->Pressed(); }
    // Joins the names of the held frames with spaces, in the order of the argument and not in the
    // order they were pressed. Expected texts have to follow that order: Up is listed before Left,
    // so a hat at 315 degrees reads "FrSCJoyButtonUp FrSCJoyButtonLeft".
    std::string HeldFrames(std::initializer_list<const char*> names)
    {
        std::string s;
        for (const char* n : names)
            if (Held(n)) s += std::string(s.empty() ? "" : " ") + n;
        return s;
    }
    // Declared before the dialog because members are destroyed in reverse order: the host must
    // still exist while the dialog that was given it is torn down.
    TRecordingHost Host;
    std::unique_ptr<TDialogShortcut> Dialog;
};

TEST_F(ShortcutDialog, HasItsTabsAndGroupsTicked)
{
    EXPECT_EQ(Dialog->Caption(), "Shortcut Setup");
    ASSERT_EQ(Dialog->Tabs()->count(), 5);
    const char* tabs[] = {"Controller", "Stylus", "Mouse", "Touch", "Keys"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Dialog->Tabs()->tabText(i), tabs[i]);
    for (const char* g : {"CheckBox_Buttons", "CheckBox_DPad", "CheckBox_LeftStick", "CheckBox_RightStick",
                          "CheckBox_ExtraAxis", "CheckBox_PenShortcutButton", "CheckBox_BarrlButtons",
                          "CheckBox_3FingerSwipe", "CheckBox_VolKeys", "CheckBox_MediaKeys", "CheckBox_BrowserKeys"}) {
        // Stops the test on an unknown name, since the next line would use the null pointer.
        ASSERT_NE(Dialog->Group(g), nullptr) << g;
        EXPECT_TRUE(Dialog->Group(g)->isCheckable() && Dialog->Group(g)->isChecked()) << g;
    }
    // The fixture's dialog has already been changed by SetUp, so the defaults are read from an
    // untouched one.
    TDialogShortcut fresh(Host, nullptr);
    EXPECT_FALSE(fresh.JoystickEnabled());
    EXPECT_EQ(fresh.Frame("FrSCVolUp")->AssignmentNew(), saBrushSizeInc);
    EXPECT_EQ(fresh.Frame("FrSCBack")->AssignmentNew(), saUndo);
    EXPECT_EQ(fresh.Frame("FrSCPen_TopButton_PressHold")->AssignmentNew(), saClear);
}

TEST_F(ShortcutDialog, AxesHoldBeyondHalf)
{
    // The limit itself does not count: 0.5 is still at rest, 0.51 holds Right. A negative Y is up,
    // so -0.6 holds Up. For the extra axis, the fifth value at -0.9 holds Left and the sixth at
    // 0.8 holds Down.
    const struct {
        TControllerAxes Axes;
        int RightAxisItem;
        const char* Held;
    } cases[] = {
        {{0.5, -0.5, 0, 0, 0, 0}, 0, ""},
        {{0.51, -0.6, 0, 0, 0, 0}, 0, "FrSCJoyStick1Up FrSCJoyStick1Right"},
        {{0, 0, 0.9, 0.9, 0, 0}, 0, "FrSCJoyStick2Down FrSCJoyStick2Right"},
        {{0, 0, 0, 0, -0.9, 0.8}, 0, "FrSCJoyStick3Down FrSCJoyStick3Left"},
        // With (U, R) the right stick reads U and the extra axis Z.
        {{0, 0, 0.9, 0, -0.9, 0}, 1, "FrSCJoyStick2Left FrSCJoyStick3Right"},
    };
    // The axes are not centred between rows, so each input must also release what the previous row
    // held. The third row, for instance, expects both frames of the first stick to have let go.
    for (const auto& c : cases) {
        Dialog->findChild<QComboBox*>("ComboBox_RightStickAxis")->setCurrentIndex(c.RightAxisItem);
        Dialog->JoystickAxisInput(c.Axes);
        EXPECT_EQ(HeldFrames({"FrSCJoyStick1Up", "FrSCJoyStick1Down", "FrSCJoyStick1Left", "FrSCJoyStick1Right",
                              "FrSCJoyStick2Up", "FrSCJoyStick2Down", "FrSCJoyStick2Left", "FrSCJoyStick2Right",
                              "FrSCJoyStick3Up", "FrSCJoyStick3Down", "FrSCJoyStick3Left", "FrSCJoyStick3Right"}),
                  c.Held)
            << c.Axes.X << " " << c.Axes.Y << " " << c.Axes.Z << " " << c.Axes.U;
    }
    // Unticking a stick releases what it held.
    Dialog->JoystickAxisInput({-1, 0, 0, 0, 0, 0});
    // Without proof that the frame was held, the check after unticking would pass even if nothing
    // had ever been pressed.
    ASSERT_TRUE(Held("FrSCJoyStick1Left"));
    Dialog->Group("CheckBox_LeftStick")->setChecked(false);
    EXPECT_FALSE(Held("FrSCJoyStick1Left"));
}

TEST_F(ShortcutDialog, HatHoldsItsArrows)
{
    // Degrees run clockwise from up, and a diagonal holds the two arrows beside it: 45 gives Up
    // and Right. The hat moves from row to row without a rest, so 180 must also release the Up and
    // Right held at 45.
    const struct {
        double Degrees;
        const char* Held;
        const char* Title;
    } cases[] = {{0, "FrSCJoyButtonUp", "0"},
                 {45, "FrSCJoyButtonUp FrSCJoyButtonRight", "45"},
                 {180, "FrSCJoyButtonDown", "180"},
                 {315, "FrSCJoyButtonUp FrSCJoyButtonLeft", "315"},
                 {65535, "", "[-]"}};
    for (const auto& c : cases) {
        Dialog->OnJoystickPOV(c.Degrees);
        EXPECT_EQ(HeldFrames({"FrSCJoyButtonUp", "FrSCJoyButtonDown", "FrSCJoyButtonLeft", "FrSCJoyButtonRight"}), c.Held)
            << c.Degrees;
        // Only the end of the title is compared, because the group's own caption stands before the
        // angle.
        EXPECT_TRUE(Dialog->Group("CheckBox_DPad")->title().endsWith(QStringLiteral("(POV: %1)").arg(c.Title)))
            << Dialog->Group("CheckBox_DPad")->title().toStdString();
    }
}

TEST_F(ShortcutDialog, ClearLeavesTheOtherTabs)
{
    // Both frames get a task first, so that finding saNone after the click proves the button
    // cleared them. JoyButton counts from 1.
    Dialog->JoyButton(3)->SetAssignmentNew(saBrushSizeInc);
    Dialog->Frame("FrSCJoyStick2Up")->SetAssignmentNew(saZoomIn);
    Dialog->findChild<QPushButton*>("Button_Clear")->click();
    EXPECT_EQ(Dialog->JoyButton(3)->AssignmentNew(), saNone);
    EXPECT_EQ(Dialog->Frame("FrSCJoyStick2Up")->AssignmentNew(), saNone);
    EXPECT_EQ(Dialog->Frame("FrSCVolUp")->AssignmentNew(), saBrushSizeInc);
    EXPECT_EQ(Dialog->Frame("FrSCBack")->AssignmentNew(), saUndo);
    EXPECT_EQ(Dialog->Frame("FrSCPen_TopButton_Click")->AssignmentNew(), saUndo);
    EXPECT_EQ(Dialog->Frame("Fr2FingerDoubleTap")->AssignmentNew(), saViewReset);
}

// Bit 2 of the mask, 0b100, is button 3. With the box unticked the periodic input is ignored, yet
// a button event still presses the frame. Gating both in the same way would break this test.
TEST_F(ShortcutDialog, ButtonsBoxGatesThePeriodicInputOnly)
{
    Dialog->Group("CheckBox_Buttons")->setChecked(false);
    Dialog->OnJoystickInput({}, 0b100);
    EXPECT_FALSE(Dialog->JoyButton(3)->Pressed());
    Dialog->OnJoystickButtonEvent(0b100);
    EXPECT_TRUE(Dialog->JoyButton(3)->Pressed());
    Dialog->OnJoystickButtonUp(0);
    EXPECT_FALSE(Dialog->JoyButton(3)->Pressed());
}

// A controller that goes away, goes quiet or is switched off leaves nothing held or repeating.
TEST_F(ShortcutDialog, ControllerGoneReleasesEverything)
{
    const std::vector<std::pair<const char*, std::function<void(TDialogShortcut&)>>> ways = {
        {"removed", [](TDialogShortcut& d) { d.OnJoystickRemoved(); }},
        {"idle", [](TDialogShortcut& d) { d.OnJoystickIdle(); }},
        {"disabled", [](TDialogShortcut& d) { d.SetJoystickEnabled(false); }},
        {"buttons unticked", [](TDialogShortcut& d) { d.Group("CheckBox_Buttons")->setChecked(false); }},
    };
    for (const auto& [what, act] : ways) {
        // The last two ways leave the joystick or the buttons box off, so each round switches both
        // on again before it presses.
        Dialog->SetJoystickEnabled(true);
        Dialog->Group("CheckBox_Buttons")->setChecked(true);
        Dialog->JoyButton(3)->SetAssignmentNew(saBrushSizeInc);
        Dialog->OnJoystickButtonEvent(0b100);
        ASSERT_TRUE(Dialog->JoyButton(3)->Pressed());
        act(*Dialog);
        EXPECT_FALSE(Dialog->JoyButton(3)->Pressed()) << what;
        // The press itself has already run an action. Clearing after the release leaves room only
        // for calls that a surviving repeat would make.
        Host.Actions.clear();
        // qWait runs the event loop, so a repeat timer that was still alive would get its chance
        // to fire here.
        QTest::qWait(600);  // past two repeat periods: time itself
        EXPECT_TRUE(Host.Actions.empty()) << what << ": still repeating";
    }
}

// Pan runs no action; it is a flag that lasts as long as the button is down. A click has no
// release that could clear the flag, so setting it there would leave the canvas panning.
TEST_F(ShortcutDialog, HeldStatesOnlyWhileHeld)
{
    Dialog->JoyButton(1)->SetAssignmentNew(saPan);
    Dialog->OnJoystickButtonEvent(0b1);
    EXPECT_TRUE(Dialog->PanKeyPressed);
    Dialog->OnJoystickButtonEvent(0);
    EXPECT_FALSE(Dialog->PanKeyPressed);
    // A media key with Pan clicks: it holds nothing.
    Dialog->Frame("FrSCMediaPlay")->SetAssignmentNew(saPan);
    Dialog->AppCommand(14);
    EXPECT_FALSE(Dialog->PanKeyPressed);
    EXPECT_TRUE(Host.Actions.empty());
}

TEST_F(ShortcutDialog, KeysTakeTheirGroupsPath)
{
    // Each row sends one command to a new dialog with at most one box unticked. Command 10 depends
    // on the volume box and 11 on the media box but not on the browser box. Command 1 still runs
    // its action with the browser box unticked, and 99 runs none.
    const struct {
        int Command;
        const char* Untick;
        size_t Actions;
    } cases[] = {{10, nullptr, 1}, {10, "CheckBox_VolKeys", 0},   {11, nullptr, 1}, {11, "CheckBox_MediaKeys", 0},
                 {11, "CheckBox_BrowserKeys", 1}, {1, "CheckBox_BrowserKeys", 1}, {99, nullptr, 0}};
    for (const auto& c : cases) {
        // Built anew for each row, because an unticked box would otherwise stay off for the rows
        // after it.
        TDialogShortcut d(Host, nullptr);
        if (c.Untick) d.Group(c.Untick)->setChecked(false);
        Host.Actions.clear();
        d.AppCommand(c.Command);
        EXPECT_EQ(Host.Actions.size(), c.Actions) << c.Command << " " << (c.Untick ? c.Untick : "");
    }
    Host.Actions.clear();
    Dialog->PenTopButton(2);
    EXPECT_EQ(Host.Actions, std::vector<std::string>{"Action_Clear_Artwork"});
    Dialog->Group("CheckBox_PenShortcutButton")->setChecked(false);
    // The host is not cleared between the two calls, so a count that stays at 1 means the second
    // call added nothing.
    Dialog->PenTopButton(2);
    EXPECT_EQ(Host.Actions.size(), 1u);
}

TEST_F(ShortcutDialog, TasksReachTheirTargets)
{
    // A task leaves the dialog either as a named action or as a host task, or it stays inside as a
    // held flag. saErase and saEraseState differ in this way: the first runs
    // "Action_Cycle_Eraser", the second sends "EraseState+" and is later ended by a release.
    const struct {
        TShortcutAssigment Task;
        const char* Action;
        const char* Task2;
    } cases[] = {{saUndo, "Action_Undo", ""},        {saBrushSizeInc, "Action_Brush_Size_More", ""},
                 {saClear, "Action_Clear_Artwork", ""}, {saWetnessDec, "Action_Wetness_Less", ""},
                 {saErase, "Action_Cycle_Eraser", ""},  {saEraseState, "", "EraseState+"},
                 {saSprayerTog, "", "SprayerTog+"},    {saLyrStainInc, "", "LyrStainInc+"},
                 {saPan, "", ""},                      {saNone, "", ""}};
    for (const auto& c : cases) {
        Host.Actions.clear();
        Host.Tasks.clear();
        Dialog->OnJoyPressDownEvent(c.Task, true, false);
        // front() of an empty vector is undefined, hence the test for empty before it.
        EXPECT_EQ(Host.Actions.empty() ? std::string() : Host.Actions.front(), c.Action) << ShortcutStoredName(c.Task);
        EXPECT_EQ(Host.Tasks.empty() ? std::string() : Host.Tasks.front(), c.Task2) << ShortcutStoredName(c.Task);
        // Drops the held flags, so a state such as Pan set by one row does not reach the next.
        Dialog->ClearKeyPressed();
    }
}

// ---------------------------------------------------------------- the file

TEST_F(ShortcutDialog, SavedValuesComeBack)
{
    Dialog->JoyButton(3)->SetAssignmentNew(saBrushSizeInc);
    Dialog->Frame("FrSCMediaPlay")->SetAssignmentNew(saPan);
    Dialog->Group("CheckBox_MediaKeys")->setChecked(false);
    Dialog->findChild<QComboBox*>("ComboBox_RightStickAxis")->setCurrentIndex(1);
    // The file lives in memory, so the round trip touches nothing on disk.
    TMemIniFile ini;
    Dialog->Save(ini);
    EXPECT_EQ(ini.ReadString("DialogShortcut", "FrSCJoyButton3.AssignmentText", ""), "BrushSizeInc");
    EXPECT_EQ(ini.ReadString("DialogShortcut", "CheckBox_MediaKeys.Checked", ""), "0");
    EXPECT_EQ(ini.ReadString("DialogShortcut", "CheckBox_JoystickEnabled.Checked", ""), "1");

    TDialogShortcut second(Host, nullptr);
    // Restore returns the list of values it could not take; an empty list means the whole file was
    // read.
    EXPECT_TRUE(second.Restore(ini).empty());
    EXPECT_EQ(second.JoyButton(3)->AssignmentNew(), saBrushSizeInc);
    EXPECT_EQ(second.Frame("FrSCMediaPlay")->AssignmentNew(), saPan);
    EXPECT_FALSE(second.Group("CheckBox_MediaKeys")->isChecked());
    EXPECT_TRUE(second.JoystickEnabled());
    EXPECT_EQ(second.findChild<QComboBox*>("ComboBox_RightStickAxis")->currentIndex(), 1);
    // The boxes' handlers run after the restore in a fixed order. Comparing whole lists makes a
    // missing, an added or a moved entry fail, so a new box has to be entered here at its place.
    const std::vector<std::string> order = {
        "CheckBox_DXDevice",  "CheckBox_JoystickEnabled", "CheckBox_Buttons",  "CheckBox_DPad",
        "CheckBox_LeftStick", "CheckBox_RightStick",      "CheckBox_ExtraAxis", "CheckBox_VolKeys",
        "CheckBox_3FingerSwipe", "CheckBox_MMB_Menu",     "CheckBox_MediaKeys", "CheckBox_BrowserKeys",
        "CheckBox_PenShortcutButton", "CheckBox_BarrlButtons", "CheckBox_HideVolumeOSD"};
    EXPECT_EQ(second.AfterRestoreRun(), order);
}

// The size a dialog stores is the size it opens at: the same whether or not the event loop ran
// between building it and quitting, for the default placement and a stored one below its minimum.
TEST_F(ShortcutDialog, StoredSizeDoesNotDependOnTheEventLoop)
{
    // Goes through Save instead of asking the widget, because the stored numbers are what must not
    // change. A missing key reads as 0 and would show up as "0x" in the text.
    auto storedSize = [](const TDialogShortcut& d) {
        TMemIniFile ini;
        d.Save(ini);
        return std::to_string(ini.ReadInteger("DialogShortcut", "Width", 0)) + "x" +
               std::to_string(ini.ReadInteger("DialogShortcut", "Height", 0));
    };
    TMemIniFile small;
    small.SetText("[DialogShortcut]\nLeft=10\nTop=20\nWidth=300\nHeight=200\n");
    // The list's type is spelled out because nullptr and &small have different types and could not
    // be deduced together. The null entry stands for a dialog that restores nothing.
    for (const TMemIniFile* stored : std::initializer_list<const TMemIniFile*>{nullptr, &small}) {
        SCOPED_TRACE(stored ? "stored 300x200" : "default placement");
        TDialogShortcut d(Host, nullptr);
        if (stored) {
            EXPECT_TRUE(d.Restore(*stored).empty());
        }
        // Taken before any event has run. Layout work that waits for the event loop could still
        // change the size afterwards, and the two calls below let it happen.
        const std::string before = storedSize(d);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(storedSize(d), before);
        // The stored 300x200 may be raised to the minimum but not kept below it.
        EXPECT_GE(d.width(), d.minimumSizeHint().width());
        EXPECT_GE(d.height(), d.minimumSizeHint().height());
    }
}

// One value that cannot be read keeps its default; every other value still comes back.
TEST_F(ShortcutDialog, UnreadableValuesKeepTheirDefaults)
{
    TMemIniFile ini;
    // Two of the lines are good, VolDown and the browser box, and they stand among the bad ones to
    // show that reading goes on after a failure.
    ini.SetText("[DialogShortcut]\n"
                "FrSCVolUp.AssignmentText=Bogus\n"
                "FrSCVolDown.AssignmentText=Redo\n"
                "ComboBox_RightStickAxis.ItemIndex=abc\n"
                "CheckBox_VolKeys.Checked=maybe\n"
                "CheckBox_BrowserKeys.Checked=0\n"
                "Width=-5\n"
                "\x01\x02 junk without equals\n");
    TDialogShortcut d(Host, nullptr);
    const std::vector<std::string> problems = d.Restore(ini);
    // Four problems for five bad lines: not each of them is reported, so the count has to be
    // checked again when a line is added.
    EXPECT_EQ(problems.size(), 4u);
    EXPECT_EQ(d.Frame("FrSCVolUp")->AssignmentNew(), saBrushSizeInc);
    EXPECT_EQ(d.Frame("FrSCVolDown")->AssignmentNew(), saRedo);
    EXPECT_EQ(d.findChild<QComboBox*>("ComboBox_RightStickAxis")->currentIndex(), 0);
    EXPECT_TRUE(d.Group("CheckBox_VolKeys")->isChecked());
    EXPECT_FALSE(d.Group("CheckBox_BrowserKeys")->isChecked());
}

// The companion's first three entries are the first three buttons' frames: their tasks are one
// value whichever side sets them, the stored entries agree with the frames, a name that is no
// task keeps the entry, and the volume choice reads the dialog's two boxes.
TEST_F(ShortcutDialog, ManagerEntriesAreTheButtonFrames)
{
    TShortcutManager manager;
    EXPECT_FALSE(manager.HideVolumeOSDEnabled()) << "no dialog yet";
    Dialog->InitShortcutManager(manager);
    // Entries count from 0 and buttons from 1, so entry 0 is the frame of button 1. From entry 3
    // on there is no frame to share, and the entry has to hold its task itself.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(manager.Shortcuts[std::size_t(i)].Frame, Dialog->JoyButton(i + 1));
    EXPECT_EQ(manager.Shortcuts[3].Frame, nullptr);

    Dialog->JoyButton(2)->SetAssignmentNew(saZoomIn);
    EXPECT_EQ(manager.Shortcuts[1].Task(), saZoomIn);
    manager.Shortcuts[0].SetTask(saUndo);
    EXPECT_EQ(Dialog->JoyButton(1)->AssignmentNew(), saUndo);

    TMemIniFile ini;
    // Button1 is left out on purpose: its entry must keep saZoomIn, set above. Button2 names no
    // task, so button 3 stays at saNone and the problem text names the key. Button5 has no frame
    // and takes saDry into the entry.
    ini.SetText("[DialogShortcut]\n"
                "Ready=1\n"
                "Button0=Redo\n"
                "Button2=NoSuchTask\n"
                "Button5=Dry\n");
    const std::vector<std::string> problems = manager.LoadAssignments(ini);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Button2"), std::string::npos) << problems[0];
    EXPECT_TRUE(manager.Ready());
    EXPECT_EQ(Dialog->JoyButton(1)->AssignmentNew(), saRedo);
    EXPECT_EQ(manager.Shortcuts[1].Task(), saZoomIn) << "a missing key changed the entry";
    EXPECT_EQ(Dialog->JoyButton(3)->AssignmentNew(), saNone);
    EXPECT_EQ(manager.Shortcuts[5].Task(), saDry);

    // Changed in the dialog afterwards, the stored entry follows the frame.
    Dialog->JoyButton(1)->SetAssignmentNew(saFlipH);
    TMemIniFile out;
    Dialog->Save(out);
    // Dialog and manager write to the same section under different keys, so the task of button 1
    // is stored twice and both copies must agree.
    manager.SaveAssignments(out);
    EXPECT_EQ(out.ReadString("DialogShortcut", "Button0", ""), "FlipH");
    EXPECT_EQ(out.ReadString("DialogShortcut", "FrSCJoyButton1.AssignmentText", ""), "FlipH");
    EXPECT_EQ(out.ReadString("DialogShortcut", "Button5", ""), "Dry");
    EXPECT_EQ(out.ReadString("DialogShortcut", "Ready", ""), "1");
    TDialogShortcut second(Host, nullptr);
    TShortcutManager again;
    second.Restore(out);
    // Binding comes before loading, so that the loaded tasks land in the frames of the second
    // dialog.
    second.InitShortcutManager(again);
    EXPECT_TRUE(again.LoadAssignments(out).empty());
    EXPECT_EQ(second.JoyButton(1)->AssignmentNew(), saFlipH);

    // "Volume Keys" and the hidden popup box, both needed.
    EXPECT_TRUE(manager.HideVolumeOSDEnabled());
    Dialog->Group("CheckBox_VolKeys")->setChecked(false);
    EXPECT_FALSE(manager.HideVolumeOSDEnabled());
    Dialog->Group("CheckBox_VolKeys")->setChecked(true);
    // The setter writes through to the dialog's own box, which is why that box is checked as well
    // as the answer.
    manager.SetHideVolumeOSDEnabled(false);
    EXPECT_FALSE(Dialog->findChild<QCheckBox*>("CheckBox_HideVolumeOSD")->isChecked());
    EXPECT_FALSE(manager.HideVolumeOSDEnabled());

    // The dialog gone, the entries are unbound and keep their own tasks.
    Dialog.reset();
    EXPECT_EQ(manager.Shortcuts[0].Frame, nullptr);
    EXPECT_FALSE(manager.HideVolumeOSDEnabled());
    // With no frame bound, the task goes into the entry. A pointer left over from the deleted
    // dialog would be written through here.
    manager.Shortcuts[0].SetTask(saCopy);
    EXPECT_EQ(manager.Shortcuts[0].Task(), saCopy);
}

// "DX": ticking it lists the devices and opens the first; the refresh button lists them again;
// with none left the axis frames are released. A stored choice waits for its device.
TEST_F(ShortcutDialog, DeviceListFollowsTheReader)
{
    std::vector<std::string> devices = {"Pad A", "Pad B"};
    std::vector<int> opened;
    // The callback captures the list by reference, so changing devices later acts like plugging in
    // or pulling out a pad before the next refresh.
    Dialog->OnListDevices = [&] { return devices; };
    Dialog->OnSelectDevice = [&](int i) {
        opened.push_back(i);
        return true;
    };
    auto* dx = Dialog->findChild<QCheckBox*>("CheckBox_DXDevice");
    auto* refresh = Dialog->findChild<QPushButton*>("Button_DXRefresh");
    ASSERT_NE(refresh, nullptr);
    dx->click();
    // isHidden is asked rather than isVisible, because the dialog is never shown here and a child
    // of an unshown window is not visible whatever its own state.
    EXPECT_FALSE(refresh->isHidden());
    ASSERT_EQ(Dialog->DeviceList()->count(), 2);
    EXPECT_EQ(Dialog->DeviceList()->itemText(1), "Pad B");
    EXPECT_EQ(Dialog->DeviceList()->currentIndex(), 0);
    EXPECT_EQ(opened, std::vector<int>{0});
    // The painter picks the second; a refresh keeps it.
    Dialog->DeviceList()->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the user,
    // so the test sends it to play the painter.
    emit Dialog->DeviceList()->activated(1);
    refresh->click();
    EXPECT_EQ(Dialog->DeviceList()->currentIndex(), 1);
    // The tick opened 0, the pick opened 1, and the refresh opened 1 again.
    EXPECT_EQ(opened, (std::vector<int>{0, 1, 1}));
    // Unplugged: nothing listed, and a held stick lets go.
    Dialog->Frame("FrSCJoyStick1Left")->SetPressed(true);
    devices.clear();
    refresh->click();
    EXPECT_EQ(Dialog->DeviceList()->count(), 0);
    EXPECT_FALSE(Held("FrSCJoyStick1Left"));
    dx->click();
    EXPECT_TRUE(refresh->isHidden());

    TMemIniFile ini;
    ini.SetText("[DialogShortcut]\nCheckBox_DXDevice.Checked=1\nComboBox_DXDevice.ItemIndex=1\n");
    TDialogShortcut restored(Host, nullptr);
    // No device callback is set yet, so the stored index 1 cannot be applied here. It has to wait
    // until RefreshDevices has a list, and then opens 1 instead of the first device.
    EXPECT_TRUE(restored.Restore(ini).empty());
    devices = {"Pad A", "Pad B", "Pad C"};
    opened.clear();
    restored.OnListDevices = [&] { return devices; };
    restored.OnSelectDevice = [&](int i) {
        opened.push_back(i);
        return true;
    };
    restored.RefreshDevices();
    EXPECT_EQ(restored.DeviceList()->currentIndex(), 1);
    EXPECT_EQ(opened, std::vector<int>{1});
    // Saved before its device was listed again, the choice is kept.
    TDialogShortcut unlisted(Host, nullptr);
    unlisted.Restore(ini);
    TMemIniFile out;
    unlisted.Save(out);
    // The list is still empty at this point and a combo box without items has index -1, so Save
    // must write the waiting choice rather than the index shown.
    EXPECT_EQ(out.ReadString("DialogShortcut", "ComboBox_DXDevice.ItemIndex", ""), "1");
}

TEST_F(ShortcutDialog, MiddleButtonMenuListAndBox)
{
    // The second argument is the starting index, counted from 0: 4 is "Zoom".
    Dialog->InitMMBMenuItems({"Brush Size", "Paint Load", "Wetness", "Scratchiness", "Zoom", "Rotate", "Undo / Redo"}, 4);
    auto* list = Dialog->findChild<QComboBox*>("scGPComboBox_MMBMenuItem");
    ASSERT_EQ(list->count(), 7);
    EXPECT_EQ(list->currentText(), "Zoom");
    int chosen = -1;
    std::vector<bool> switched;
    Dialog->OnMMBMenuItemChange = [&](int i) { chosen = i; };
    Dialog->OnMMBMenuEnabledChange = [&](bool on) { switched.push_back(on); };
    list->setCurrentIndex(5);
    emit list->activated(5);
    EXPECT_EQ(chosen, 5);
    // Setting the item from the program's side moves the list without calling OnMMBMenuItemChange;
    // otherwise the menu would be told of its own change.
    Dialog->SetMMBMenuItem(2);
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_EQ(chosen, 5) << "showing the menu's own choice is not a choice";
    Dialog->findChild<QCheckBox*>("CheckBox_MMB_Menu")->click();
    EXPECT_FALSE(Dialog->MMBMenuEnabled());
    EXPECT_FALSE(list->isEnabled());
    // One click gives one call with false, so the box was ticked to begin with.
    EXPECT_EQ(switched, std::vector<bool>{false});
}

// The pen's side buttons press their frames while the group is ticked; the eraser end takes its
// frame only when that has a task. The swipe follows its box; the double tap needs a task.
TEST_F(ShortcutDialog, PointerFramesFollowTheirGroups)
{
    Dialog->Frame("FrSCPen_Button1")->SetAssignmentNew(saZoom);
    // The first argument is a mask in which 2 is the first side button and 4 the second; the other
    // says whether the eraser end is used. The result tells whether the eraser frame took the
    // input, not whether a side button did.
    EXPECT_FALSE(Dialog->PenButtons(2, true)) << "an eraser frame without a task took the eraser";
    EXPECT_TRUE(Held("FrSCPen_Button1"));
    EXPECT_FALSE(Held("FrSCPen_Button2"));
    EXPECT_TRUE(Dialog->ZoomKeyPressed);
    Dialog->PenButtons(4, false);
    EXPECT_FALSE(Held("FrSCPen_Button1"));
    EXPECT_TRUE(Held("FrSCPen_Button2"));
    EXPECT_FALSE(Dialog->ZoomKeyPressed);
    // Releases the side buttons, so that only the eraser is in play in the next steps.
    Dialog->PenButtons(0, false);
    Dialog->Frame("FrSCPen_Eraser")->SetAssignmentNew(saEraseState);
    EXPECT_TRUE(Dialog->PenButtons(0, true));
    EXPECT_EQ(Host.Tasks.back(), "EraseState+");
    // The call that ends the eraser also returns true: the release belongs to the frame that took
    // the press.
    EXPECT_TRUE(Dialog->PenButtons(0, false));
    EXPECT_EQ(Host.Tasks.back(), "EraseState-");
    Dialog->Group("CheckBox_BarrlButtons")->setChecked(false);
    EXPECT_FALSE(Dialog->PenButtons(2, true));
    EXPECT_FALSE(Held("FrSCPen_Button1"));

    Host.Actions.clear();
    Dialog->ThreeFingerSwipe(true);
    Dialog->ThreeFingerSwipe(false);
    // True runs the undo frame's action and false the redo frame's.
    EXPECT_EQ(Host.Actions, (std::vector<std::string>{"Action_Undo", "Action_Redo"}));
    Dialog->Group("CheckBox_3FingerSwipe")->setChecked(false);
    Dialog->ThreeFingerSwipe(true);
    // The list still holds the two earlier actions, so 2 means that the unticked box stopped the
    // third swipe.
    EXPECT_EQ(Host.Actions.size(), 2u);
    EXPECT_TRUE(Dialog->TwoFingerDoubleTap());
    EXPECT_EQ(Host.Actions.back(), "Action_View_Reset");
    Dialog->Frame("Fr2FingerDoubleTap")->ClearAssignment();
    EXPECT_FALSE(Dialog->TwoFingerDoubleTap());
    EXPECT_FALSE(Dialog->RightClick()) << "the right click has no task by default";
    Dialog->Frame("FrSCMouseRightClick")->SetAssignmentNew(saRedo);
    EXPECT_TRUE(Dialog->RightClick());
    EXPECT_EQ(Host.Actions.back(), "Action_Redo");
}

} // namespace
} // namespace quillora::test
