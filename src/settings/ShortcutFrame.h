#pragma once
// TFrShortcut: one extra input (a controller button, an arrow of a stick, a media key, a pen or
// mouse button) in the shortcut dialog: its label, green while the input is held, and the list
// of tasks (ShortcutAssignment.h) the input carries out.
//
// A press fires the task at once; a step task (undo, redo, +/-, zoom, turn) held repeats at 500,
// 750, 1000 ... ms of holding, counted from the press however late the timers tick (a release
// fires the repeats its hold was owed), while toggles, states and commands act once a press. A release
// stops the repeat, ends the held states (OnReleased) and, for the eraser-state task, fires it
// once more with "released". PerformAssignment fires the task once for inputs that only click
// (keys, side buttons): such a press holds nothing.

#include "params/ShortcutAssignment.h"

#include <QElapsedTimer>
#include <QFrame>

#include <functional>
#include <string>
#include <string_view>

class QComboBox;
class QLabel;
class QTimer;

namespace quillora {

class TFrShortcut : public QFrame {
public:
    // name: the frame's objectName (its stored key); label: what the label shows.
    TFrShortcut(QWidget* parent, const QString& name, const QString& label, TShortcutAssigment task = TShortcutAssigment::saNone);

    QLabel* Panel_Joybutton() const { return FLabel; }
    QComboBox* CB_Assign() const { return FList; }
    QTimer* TimerRepeatStart() const { return FRepeatStart; }
    QTimer* TimerRepeatInterval() const { return FRepeatInterval; }

    // Holding the input repeats a step task (off: every task fires once a press).
    bool RepeatPress = false;
    // The task fired: the task, whether the input is held, whether it is a one-shot click.
    std::function<void(TShortcutAssigment task, bool pressed, bool oneShot)> OnJoyPressDown;
    // The input was released: the dialog ends the held states.
    std::function<void()> OnReleased;

    bool Pressed() const { return FPressed; }
    void SetPressed(bool value);

    TShortcutAssigment AssignmentNew() const;
    void SetAssignmentNew(TShortcutAssigment task);
    // The stored name of the task; writing a name that is not exactly a task's keeps the task
    // and returns false.
    std::string AssignmentText() const;
    bool SetAssignmentText(std::string_view name);

    // Fires the task once (a click); true when the input has a task.
    bool PerformAssignment();
    bool IsAssignedTask() const { return AssignmentNew() != TShortcutAssigment::saNone; }
    void ClearAssignment() { SetAssignmentNew(TShortcutAssigment::saNone); }
    // The task captions in the user's language; the selection stays.
    void UpdateTranslation();

protected:
    void changeEvent(QEvent* event) override;

private:
    void Fire(bool pressed, bool oneShot);
    void CatchUpRepeats();
    void ShowHeld();

    QLabel* FLabel;
    QComboBox* FList;
    QTimer* FRepeatStart = nullptr;
    QTimer* FRepeatInterval = nullptr;
    bool FPressed = false;
    QElapsedTimer FHeld;  // since the press of a repeating step
    int FRepeats = 0;     // repeats fired in this hold
    int FHold = 0;        // counts the holds
};

} // namespace quillora
