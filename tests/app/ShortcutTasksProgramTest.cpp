// Every task of the shortcut dialog against its real target in the assembled program: each row
// gives the task to a controller button through the dialog's list, presses the button on a
// software pad and watches the program's state change (the brush, the colour panel, the view,
// the undo history, the clipboard); the held tasks hold their state while the button is down and
// let go of it on release. Then Clear, pressed on its media key while a stroke is under way,
// changes nothing. One program start for the lot; an executable of its own (fresh user folder).
#include "ProgramFixture.h"
#include "input/devices/VirtualPad.h"

#include "brush/BrushHead.h"
#include "brush/BrushLoading.h"
#include "panels/FrBrush.h"
#include "view/HUDScene.h"
#include "engine/undo/UndoManager.h"
#include "panels/colors/FrColors.h"
#include "params/SettingsModel.h"
#include "settings/ShortcutDialog.h"
#include "settings/ShortcutFrame.h"
#include "settings/ShortcutManager.h"
#include "panels/refimage/UIRefImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QSlider>

#include <functional>
#include <map>

namespace quillora::test {
namespace {

using enum TShortcutAssigment;

// What a row expects of a press.
enum class TSeen : std::uint8_t {
    // The check asks for a difference, not a direction: saBrushSizeInc and saBrushSizeDec both
    // pass on whatever moves the setting away from the 4 it was prepared with.
    Changes,  // the probe reads another value once the task fired
    Held,     // the probe reads 1 while the button is down and 0 after it is let go
    Nothing,  // the task does nothing at all
};

// One line of the table in RunTaskRows. Many of the functions stored here capture that method's
// locals by reference, so a row must not outlive the call that built it.
struct TTaskRow {
    TShortcutAssigment Task;
    TSeen Seen;
    std::function<double()> Probe;
    std::function<void()> Prepare;  // may be empty
};

// Assign opens the dialog if need be, CloseDialog hands the focus back to the canvas, and
// RunTaskRows strings these helpers together for a range of tasks. They reach into the running
// program through Window() and Commands(), so each test calls StartProgram first.
class ShortcutTasksProgram : public TProgramFixture {
protected:
    // Looks the dialog up by object name on each call. findChild also finds hidden widgets, which
    // OpenDialog needs in order to ask about visibility before it goes to the menu.
    TDialogShortcut& Dialog()
    {
        auto* d = Window().findChild<TDialogShortcut*>("DialogShortcut");
        EXPECT_NE(d, nullptr);
        return *d;
    }
    void OpenDialog()
    {
        // An open dialog is left as it is. RunTaskRows counts on this: it opens the dialog to
        // switch the controller on, and the first row's Assign then carries on in the same dialog.
        if (Dialog().isVisible()) return;
        ASSERT_TRUE(ChooseMenuItem("Edit", "Action_Shortcut_Setup"));
        ASSERT_TRUE(WaitUntil([&] { return Dialog().isVisible(); }, 5000));
    }
    void CloseDialog()
    {
        QTest::mouseClick(Dialog().findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return !Dialog().isVisible(); }, 5000));
        Window().activateWindow();
        // Assign left the keyboard focus in the dialog's list. The canvas gets it back so that
        // what follows plays out as it would while painting.
        Window().Canvas()->setFocus();
    }
    // Picks the task in the frame's list with the keyboard, as a painter does.
    void Assign(TFrShortcut* frame, TShortcutAssigment task)
    {
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        QComboBox* list = frame->CB_Assign();
        list->setFocus();
        // Home goes to the first entry and each Down moves on by one, so the list must be in the
        // enum's order. saRedo, with value 2, takes Home and two Downs; saNone takes Home alone.
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < int(task); ++i) QTest::keyClick(list, Qt::Key_Down);
        // Catches a list whose order has drifted from the enum, which would otherwise give the
        // button another task and make the row fail for a misleading reason.
        ASSERT_EQ(frame->AssignmentNew(), task);
    }
    // The brush plain again: no eraser, sprayer, pusher, no-colour or pigment adjuster.
    void PlainBrush()
    {
        TSettingsModel& m = Window().Session()->Settings();
        for (TSettingId id : {TSettingId::sSpeedButton_Eraser, TSettingId::sSpeedButton_Sprayer, TSettingId::sSpeedButton_Pusher})
            m.SetChecked(id, false);
        // ToggleNoColor flips the state, so it is called only when no-colour is on; an
        // unconditional call would switch it on for a brush that was already plain.
        if (Window().Tools().ColorPanel()->NoColorOn()) Window().Tools().ColorPanel()->ToggleNoColor();
        Window().Session()->Head().SetPigmentAdjusterMode(TPigmentAdjusterMode::paOff);
    }
    // A wet stroke of a plain brush, finished and in the undo history, with room left in the
    // history (a full one keeps its count as it takes a step).
    void PaintStroke()
    {
        // Undoes until two steps at most are left: a history of 5 takes three undos. The undo rows
        // compare counts, so the stroke painted below has to show up as one step more.
        while (UndoSteps() > 2) {
            const int steps = UndoSteps();
            Commands().Action("Action_Undo")->trigger();
            // Waits for this one undo to lower the count and for the history to be ready again,
            // before the loop reads the count for the next round.
            ASSERT_TRUE(WaitUntil([&] { return UndoSteps() < steps && Commands().CanUndoRedoNow(); }, 10000));
        }
        PlainBrush();
        ASSERT_NO_FATAL_FAILURE(MouseStroke());
        // The stroke is over for the caller only when the history can be used again; a count read
        // sooner might miss it.
        ASSERT_TRUE(WaitUntil([&] { return Commands().CanUndoRedoNow(); }, 10000));
    }
    int UndoSteps() { return Window().Session()->Undo().UndoCount(); }
    // The log keeps growing, so callers compare the count before and after an action instead of
    // asking whether a line is there.
    long LogCount(const std::string& prefix)
    {
        return std::count_if(Commands().LogLines().begin(), Commands().LogLines().end(),
                             [&](const std::string& l) { return l.starts_with(prefix); });
    }
    std::string LastLogLines(std::size_t n)
    {
        const auto& lines = Commands().LogLines();
        std::string said;
        // The size is compared before subtracting because the index is unsigned: 3 lines with n =
        // 6 start at 0 instead of wrapping round, while 10 lines with n = 6 start at 4.
        for (std::size_t i = lines.size() > n ? lines.size() - n : 0; i < lines.size(); ++i) said += "\n  " + lines[i];
        return said;
    }
    // Gives the tasks first .. last - 1 in turn to the pad's first button, presses it and watches
    // the task's target.
    void RunTaskRows(std::size_t first, std::size_t last)
    {
        // The set-up down to the row table is done once per call; the loop below then takes each
        // row through assign, close, prepare, press, check and release.
        TFormMain& w = Window();
        TPaintingSession& s = *w.Session();
        TSettingsModel& m = s.Settings();
        TBrushHead& head = s.Head();
        TFrColors* colors = w.Tools().ColorPanel();
        ASSERT_NE(colors, nullptr);
        auto* stain = w.findChild<QSlider*>("FrameImageSlider_Stain_fr_Bottom");
        // Checked here because the two stain rows use the pointer inside their probes and Prepare
        // functions without looking at it again.
        ASSERT_NE(stain, nullptr) << "the layers panel's stain slider is not there";
        QClipboard* clipboard = QApplication::clipboard();
        // Copy asks what to copy: the settled paint. The pusher asks about rewetting first: no.
        Reply = [](const TModalQuestion& q) {
            // A question is recognised by the captions of the buttons it offers, so these strings
            // must match the program's captions exactly.
            if (q.Buttons.contains("Settled Paint")) return QString("Settled Paint");
            if (q.Buttons.contains("No, thanks")) return QString("No, thanks");
            return QString();
        };

        // The process-wide companion holds the first three controller buttons' frames.
        TShortcutManager& manager = ShortcutManager();
        // JoyButton counts from 1 and Shortcuts from 0, so entry 0 is compared with JoyButton(1).
        for (int i = 0; i < 3; ++i) EXPECT_EQ(manager.Shortcuts[std::size_t(i)].Frame, Dialog().JoyButton(i + 1)) << "entry " << i;

        // SDL reads these variables when it starts its video and audio parts, so they are set
        // before the pad is made. The dummy drivers need neither a screen nor a sound device.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        TVirtualPad pad;
        ASSERT_TRUE(pad.Ready()) << pad.Error();
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        // The click is aimed near the top left corner, where the tick box sits; mouseClick would
        // otherwise take the widget's centre, which can lie beyond a short label. A click toggles,
        // so the next line makes sure that it ended up on.
        QTest::mouseClick(Dialog().findChild<QCheckBox*>("CheckBox_JoystickEnabled"), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(Dialog().JoystickEnabled());
        // The ticked box is the dialog's side. The input manager must also report the controller
        // as enabled before a press on the pad can be expected to arrive.
        ASSERT_TRUE(WaitUntil([&] { return w.InputManager().Joystick.Enabled(); }, 5000)) << "the controller is not read";
        TFrShortcut* button = Dialog().JoyButton(1);  // the pad's A

        // These small factories return functions that live on in the table, so the id is captured
        // by value: the parameter is gone once the factory returns. The settings model outlasts
        // the table and is held by reference.
        auto setting = [&](TSettingId id) { return std::function<double()>([&m, id] { return m.Value(id); }); };
        auto checked = [&](TSettingId id) { return std::function<double()>([&m, id] { return m.Checked(id) ? 1.0 : 0.0; }); };
        auto setTo = [&](TSettingId id, double v) { return std::function<void()>([&m, id, v] { m.SetValue(id, v); }); };
        auto stroke = [&] { PaintStroke(); };
        auto undoSteps = [&] { return double(UndoSteps()); };
        auto hint = [&](const char* text) {
            // Only the pointer to the text is kept. That holds because the rows pass string
            // literals, which last as long as the program.
            return std::function<double()>([this, text] { return Commands().LastHint() == text ? 1.0 : 0.0; });
        };
        // An empty function, which the loop recognises by testing Prepare before it calls it.
        const std::function<void()> none;
        // The rows stand in the enum's order, so that a row's index is its task's value. Rows that
        // step a setting up or down mostly start from a middle value, so that neither direction is
        // stopped at the end of the range.
        const std::vector<TTaskRow> rows = {
            {saNone, TSeen::Nothing, undoSteps, stroke},
            {saUndo, TSeen::Changes, undoSteps, stroke},
            {saRedo, TSeen::Changes, undoSteps,
             [&] {
                 // Redo needs something undone. If the stroke brings the history to 3 steps, the
                 // undo leaves 2 as the starting count and the redo takes it back to 3, which the
                 // probe sees as a change.
                 PaintStroke();
                 Commands().Action("Action_Undo")->trigger();
                 WaitUntil([&] { return s.Undo().RedoCount() > 0 && Commands().CanUndoRedoNow(); }, 10000);
             }},
            {saWetnessInc, TSeen::Changes, [&] { return double(head.BrushLoading->MasterWetness().Value); }, [&] { head.SetMasterWetness(0.5f); }},
            {saWetnessDec, TSeen::Changes, [&] { return double(head.BrushLoading->MasterWetness().Value); }, [&] { head.SetMasterWetness(0.5f); }},
            {saBrushSizeInc, TSeen::Changes, setting(TSettingId::sFrameSlider_Brush_Size), setTo(TSettingId::sFrameSlider_Brush_Size, 4)},
            {saBrushSizeDec, TSeen::Changes, setting(TSettingId::sFrameSlider_Brush_Size), setTo(TSettingId::sFrameSlider_Brush_Size, 4)},
            {saScratchinessInc, TSeen::Changes, setting(TSettingId::sFrameImageSlider_Feibai_Easy), setTo(TSettingId::sFrameImageSlider_Feibai_Easy, 0.5)},
            {saScratchinessDec, TSeen::Changes, setting(TSettingId::sFrameImageSlider_Feibai_Easy), setTo(TSettingId::sFrameImageSlider_Feibai_Easy, 0.5)},
            {saLightnessInc, TSeen::Changes, [&] { return double(colors->Loading().AdjustmentLightness.Value()); }, none},
            {saLightnessDec, TSeen::Changes, [&] { return double(colors->Loading().AdjustmentLightness.Value()); }, none},
            {saErase, TSeen::Changes, checked(TSettingId::sSpeedButton_Eraser), none},
            {saEraseState, TSeen::Held, [&] { return head.Eraser.IsErasing() ? 1.0 : 0.0; }, none},
            {saColorPicker, TSeen::Held,
             [&] { return Dialog().ColorPickerKeyPressed && colors->ColorSourceUI() == TColorSourceUI::csEyeDropper ? 1.0 : 0.0; }, none},
            {saColorPickerTog, TSeen::Changes, [&] { return colors->ColorSourceUI() == TColorSourceUI::csEyeDropper ? 1.0 : 0.0; }, none},
            {saDry, TSeen::Changes, undoSteps, stroke},
            {saZoom, TSeen::Held, [&] { return Dialog().ZoomKeyPressed && w.CursorManager().ZoomState() ? 1.0 : 0.0; }, none},
            {saZoomIn, TSeen::Changes, [&] { return double(w.GetPixelScaling()); }, [&] { w.Camera().SetPixelScale(1.0f); }},
            {saZoomOut, TSeen::Changes, [&] { return double(w.GetPixelScaling()); }, [&] { w.Camera().SetPixelScale(1.0f); }},
            {saPan, TSeen::Held, [&] { return Dialog().PanKeyPressed && w.CursorManager().PanViewOrContentState() ? 1.0 : 0.0; }, none},
            {saRotate, TSeen::Held, [&] { return Dialog().RotateKeyPressed && w.CursorManager().RotateState() ? 1.0 : 0.0; }, none},
            {saRotateL, TSeen::Changes, [&] { return double(w.Camera().AngleDeg()); }, [&] { w.Camera().SetAngleDeg(0); }},
            {saRotateR, TSeen::Changes, [&] { return double(w.Camera().AngleDeg()); }, [&] { w.Camera().SetAngleDeg(0); }},
            {saViewReset, TSeen::Changes, [&] { return double(w.Camera().AngleDeg()) * 100 + w.GetPixelScaling(); },
             [&] {
                 // The probe folds angle and scale into one number, about 30 * 100 + 1.7 = 3001.7
                 // here, so both start away from their usual values and a reset moves the sum.
                 w.Camera().SetAngleDeg(30);
                 w.Camera().SetPixelScale(1.7f);
             }},
            {saFlipH, TSeen::Changes, undoSteps, stroke},
            {saOverlayTog, TSeen::Changes, [&] { return w.Aids().OverlayPanel() ? double(w.Aids().OverlayPanel()->Alpha()) : -1.0; }, none},
            {saSprayerTog, TSeen::Changes, checked(TSettingId::sSpeedButton_Sprayer), none},
            {saSprayerRadInc, TSeen::Changes, setting(TSettingId::sFrameImageSlider_Sprayer_Dispersion),
             setTo(TSettingId::sFrameImageSlider_Sprayer_Dispersion, 0.5)},
            {saSprayerRadDec, TSeen::Changes, setting(TSettingId::sFrameImageSlider_Sprayer_Dispersion),
             setTo(TSettingId::sFrameImageSlider_Sprayer_Dispersion, 0.5)},
            {saCopy, TSeen::Changes, [&] { return clipboard->image().isNull() ? 0.0 : 1.0; },
             [&] {
                 // The clipboard is emptied after the stroke, so the probe starts at 0 and an
                 // image found later must have come from the copy.
                 PaintStroke();
                 clipboard->clear();
             }},
            {saPaste, TSeen::Changes, [&] { return double(LogCount("Color Input 3366CC")); }, [&] { clipboard->setText("3366CC"); }},
            {saClear, TSeen::Changes, undoSteps, stroke},
            {saAddMoisture, TSeen::Changes, undoSteps, stroke},
            {saPigmentAdj, TSeen::Changes, [&] { return double(int(head.PigmentAdjusterMode())); },
             [&] { head.SetPigmentAdjusterMode(TPigmentAdjusterMode::paOff); }},
            {saPigmentInc, TSeen::Changes, [&] { return double(int(head.PigmentAdjusterMode())); },
             [&] { head.SetPigmentAdjusterMode(TPigmentAdjusterMode::paOff); }},
            {saPigmentDec, TSeen::Changes, [&] { return double(int(head.PigmentAdjusterMode())); },
             [&] { head.SetPigmentAdjusterMode(TPigmentAdjusterMode::paOff); }},
            {saNoColorTog, TSeen::Changes, [&] { return colors->NoColorOn() ? 1.0 : 0.0; }, none},
            {saDepBlendInc, TSeen::Changes, setting(TSettingId::sFrameImageSlider_Color_Blend), setTo(TSettingId::sFrameImageSlider_Color_Blend, 0.5)},
            {saDepBlendDec, TSeen::Changes, setting(TSettingId::sFrameImageSlider_Color_Blend), setTo(TSettingId::sFrameImageSlider_Color_Blend, 0.5)},
            {saPusherTog, TSeen::Changes, checked(TSettingId::sSpeedButton_Pusher), none},
            {saLyrStainInc, TSeen::Changes, [&] { return double(stain->value()); }, [&] { stain->setValue((stain->minimum() + stain->maximum()) / 2); }},
            {saLyrStainDec, TSeen::Changes, [&] { return double(stain->value()); }, [&] { stain->setValue((stain->minimum() + stain->maximum()) / 2); }},
            {saSettlePaint, TSeen::Changes, hint("Paint settled"), stroke},
            {saLiftPaint, TSeen::Changes, hint("Paint lifted for whole paper"), stroke},
            {saSaturationInc, TSeen::Changes, [&] { return double(colors->Loading().AdjustmentSaturation.Value()); }, none},
            {saSaturationDec, TSeen::Changes, [&] { return double(colors->Loading().AdjustmentSaturation.Value()); }, none},
        };
        // A task added to the enum without a row stops the test here. The check also keeps rows[i]
        // within bounds for ranges that end at ShortcutAssignmentCount.
        ASSERT_EQ(rows.size(), std::size_t(ShortcutAssignmentCount)) << "a task has no row";
        // What else shows a task's change, checked once it fired: the brush panel's adjuster
        // button and the hint beside the brush follow the adjuster whoever stepped it.
        auto adjusterShown = [&] {
            // Both arrays are indexed by the adjuster mode's number, so they must follow the order
            // of TPigmentAdjusterMode. They differ only in the first entry: with the adjuster off
            // the hint reads Paint and the button reads Adjuster.
            static const char* const hints[] = {"Paint", "Lighten", "Darken"};
            static const char* const captions[] = {"Adjuster", "Lighten", "Darken"};
            const TPigmentAdjusterMode mode = head.PigmentAdjusterMode();
            // This button is the brush panel's and hides the outer variable of the same name,
            // which is the controller button's frame.
            QToolButton* button = w.Tools().BrushPanel()->ModeButton(TSettingId::sSpdBtn_Pigment_Amount_Adjuster);
            EXPECT_EQ(button->isChecked(), mode != TPigmentAdjusterMode::paOff) << "the brush panel's button";
            EXPECT_EQ(button->text().toStdString(), captions[int(mode)]) << "the brush panel's button";
            EXPECT_EQ(w.HUD().Scene().GLBrushLabel().Text, hints[int(mode)]) << "the hint beside the brush";
        };
        const std::map<TShortcutAssigment, std::function<void()>> shownAlso = {
            {saPigmentAdj, adjusterShown}, {saPigmentInc, adjusterShown}, {saPigmentDec, adjusterShown}};

        for (std::size_t i = first; i < last; ++i) {
            const TTaskRow& row = rows[i];
            // Assign turns the task's value into key presses and the callers choose rows by index,
            // so a row out of place must stop the run.
            ASSERT_EQ(int(row.Task), int(i));
            const std::string name(ShortcutStoredName(row.Task));
            // Adds the task's stored name to each failure reported in this round, including those
            // raised inside the helpers.
            SCOPED_TRACE(name);
            ASSERT_NO_FATAL_FAILURE(Assign(button, row.Task));
            ASSERT_NO_FATAL_FAILURE(CloseDialog());
            // Earlier rows leave toggles on, saErase the eraser for one. Prepare comes after this
            // call, so the values it sets are the ones in force at the press.
            PlainBrush();
            if (row.Prepare) row.Prepare();
            // The starting values are read only once the history is at rest. Work still running
            // from Prepare could otherwise change the probe later and pass for the task's doing.
            ASSERT_TRUE(WaitUntil([&] { return Commands().CanUndoRedoNow(); }, 10000));
            const double before = row.Probe();
            const int undoBefore = UndoSteps();
            const std::size_t logBefore = Commands().LogLines().size();

            pad.Button(SDL_CONTROLLER_BUTTON_A, true);
            // Shows that the press made its way from the pad to the frame, so that a failure
            // further down points to the task and not to the controller.
            ASSERT_TRUE(WaitUntil([&] { return button->Pressed(); }, 5000)) << "the press did not arrive";
            // The held state comes from the program's own task table, while Seen is this test's
            // separate expectation. For saZoom the table should name shZoom, so ZoomKeyPressed
            // must be up and the other three flags down.
            const TShortcutHeld heldState = ShortcutTaskRow(row.Task).Held;
            // Only a held state's own flag is up while the button is down.
            EXPECT_EQ(Dialog().ColorPickerKeyPressed, heldState == TShortcutHeld::shColorPicker);
            EXPECT_EQ(Dialog().ZoomKeyPressed, heldState == TShortcutHeld::shZoom);
            EXPECT_EQ(Dialog().PanKeyPressed, heldState == TShortcutHeld::shPan);
            EXPECT_EQ(Dialog().RotateKeyPressed, heldState == TShortcutHeld::shRotate);
            switch (row.Seen) {
            case TSeen::Changes:
                // The button stays down during this wait, so a repeating task may fire more than
                // once. That does no harm, as a single difference from the starting value is
                // enough.
                EXPECT_TRUE(WaitUntil([&] { return row.Probe() != before; }, 10000))
                    << "the task left its target at " << before << "; the window said: " << LastLogLines(6);
                if (auto also = shownAlso.find(row.Task); also != shownAlso.end()) also->second();
                break;
            case TSeen::Held:
                // A probe that already read 1 before the press would make the next check pass
                // without the button having done anything.
                EXPECT_EQ(before, 0.0);
                EXPECT_TRUE(WaitUntil([&] { return row.Probe() == 1.0; }, 5000)) << "holding the button held nothing";
                break;
            case TSeen::Nothing:
                // There is no event to wait for when nothing should happen, so a few frames are
                // run to give an unwanted effect time to show.
                ASSERT_TRUE(RunFrames(3));
                EXPECT_EQ(UndoSteps(), undoBefore);
                // (Other lines may come meanwhile, an auto-save's say; none is about a task.)
                for (std::size_t k = logBefore; k < Commands().LogLines().size(); ++k)
                    EXPECT_EQ(Commands().LogLines()[k].find("not available"), std::string::npos) << Commands().LogLines()[k];
                break;
            }
            pad.Button(SDL_CONTROLLER_BUTTON_A, false);
            ASSERT_TRUE(WaitUntil([&] { return !button->Pressed(); }, 5000)) << "the release did not arrive";
            // Checked after each row, held or not, since a flag left up would carry over into the
            // next task's checks.
            EXPECT_FALSE(Dialog().ColorPickerKeyPressed || Dialog().ZoomKeyPressed || Dialog().PanKeyPressed || Dialog().RotateKeyPressed)
                << "a held state outlived the release";
            if (row.Seen == TSeen::Held) {
                EXPECT_TRUE(WaitUntil([&] { return row.Probe() == 0.0; }, 5000)) << "the release let go of nothing";
            }
            // A toggle fires once a press: one more read after the release sees it still toggled.
            if (!ShortcutTaskRow(row.Task).Repeats && row.Seen == TSeen::Changes) {
                // For saErase the probe goes from 0 to 1 and must still differ from 0 here; a
                // second firing on release would have brought it back. Repeating tasks are left
                // out of this check.
                EXPECT_NE(row.Probe(), before) << "toggled back";
            }
            // Leave the brush and panels plain for the next row.
            if (colors->ColorSourceUI() == TColorSourceUI::csEyeDropper) colors->ToggleEyeDropper();
            // The next row begins by opening the dialog, so work started by this task, such as a
            // history step, is allowed to end first.
            ASSERT_TRUE(WaitUntil([&] { return Commands().CanUndoRedoNow(); }, 10000));
        }
        pad.Unplug();
    }
};

TEST_F(ShortcutTasksProgram, FirstTasksActOnTheirTargetsAndClearWaitsForTheStroke)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // The upper bound is exclusive: this runs rows 0 to 22, saNone to saRotateR. The other test
    // begins at 23 with saViewReset, so the two ranges meet without a gap or an overlap.
    ASSERT_NO_FATAL_FAILURE(RunTaskRows(0, 23));
    TFormMain& w = Window();

    // Clear on the media key Stop while a stroke is under way: the stroke stays and nothing is
    // cleared, then or after.
    ASSERT_NO_FATAL_FAILURE(Assign(Dialog().Frame("FrSCMediaStop"), saClear));
    ASSERT_NO_FATAL_FAILURE(CloseDialog());
    PlainBrush();
    ASSERT_TRUE(WaitUntil([&] { return Commands().CanUndoRedoNow(); }, 10000));
    // The count and the picture are taken once the history is at rest, so later differences belong
    // to the stroke and to the key pressed during it.
    const int undoBefore = UndoSteps();
    const TBitmap32 before = Picture();
    TGLSceneViewer* canvas = w.Canvas();
    // The stroke starts 200 pixels left of the centre and ends 400 further on, so it runs evenly
    // across the middle of the canvas.
    const QPoint from = canvas->rect().center() - QPoint(200, 0);
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    auto moveTo = [&](QPoint p) {
        // A move names no button as its cause but reports the left one as still down, which is how
        // Qt describes a drag.
        QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
    };
    // Moves 10 pixels at a time, 100 at most, and stops as soon as the program says that a stroke
    // is under way. The key has to arrive in that state, or Clear would not be blocked.
    for (int k = 1; k <= 10 && !w.Stroking(); ++k) {
        moveTo(from + QPoint(10 * k, 0));
        QTest::qWait(20);  // the hand's pace
    }
    ASSERT_TRUE(WaitUntil([&] { return w.Stroking(); }, 10000)) << "no stroke under way";
    const long blocked = LogCount("Action_Clear blocked");
    QTest::keyClick(canvas, Qt::Key_MediaStop);
    // keyClick delivers the key before it returns, so the log is read without waiting. Exactly one
    // new line is expected: none would mean that the key missed Clear, and two that it fired
    // twice.
    EXPECT_EQ(LogCount("Action_Clear blocked"), blocked + 1) << "the key did not reach Clear: " << LastLogLines(4);
    // Goes on from 110 to 400 pixels whichever step ended the first loop, so plenty of the stroke
    // is painted after the blocked key.
    for (int k = 11; k <= 40; ++k) moveTo(from + QPoint(10 * k, 0));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + QPoint(400, 0));
    ASSERT_TRUE(WaitUntil([&] { return !w.Stroking() && Commands().CanUndoRedoNow(); }, 10000));
    // These extra frames give a Clear that was merely put off until the end of the stroke time to
    // run and show itself in the count.
    ASSERT_TRUE(RunFrames(3));
    // Clear makes a history step of its own, as its row in the table expects, so one step more
    // than before means the stroke alone.
    EXPECT_EQ(UndoSteps(), undoBefore + 1) << "more than the stroke went into the history";
    int changed = 0;
    const TBitmap32 after = Picture();
    // Counts the pixels that differ, stopping at the shorter picture so that neither is read past
    // its end. The history count cannot show whether the paint is still on the paper; this can.
    for (std::size_t i = 0; i < before.Pixels().size() && i < after.Pixels().size(); ++i)
        changed += before.Pixels()[i] != after.Pixels()[i];
    EXPECT_GT(changed, 50) << "the stroke is gone: the clear went through";
}

TEST_F(ShortcutTasksProgram, OtherTasksActOnTheirTargets)
{
    // GoogleTest builds a new fixture object for each test, so the program is started again here
    // and nothing set up by the first test's rows is relied on.
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // Ends at the number of tasks, so a task added at the end of the enum, once it has its row, is
    // run here without touching the bounds.
    ASSERT_NO_FATAL_FAILURE(RunTaskRows(23, std::size_t(ShortcutAssignmentCount)));
}

} // namespace
} // namespace quillora::test
