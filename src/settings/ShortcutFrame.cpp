/*
 * Turns the held and released states of one input into calls of OnJoyPressDown, with whatever task
 * the list shows at that moment. SetPressed drives a hold: it fires once, times the hold with
 * FHeld and lets two single-shot timers call CatchUpRepeats, which works out from the elapsed time
 * how many repeats are owed. PerformAssignment is the separate path for a click and leaves the
 * hold state alone. A task's enum value is its index in the list, so filling, reading and setting
 * the list depend on that order.
 */
#include "settings/ShortcutFrame.h"

#include "foundation/Console.h"
#include "foundation/Language.h"
#include "foundation/ui/UIHelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace quillora {

namespace {

constexpr int RepeatMs = 250;

// The view is copied into a string first because a string_view need not end in a zero, which c_str
// guarantees.
std::string TranslatedWord(std::string_view word) { return Translate(std::string(word).c_str()); }

} // namespace

TFrShortcut::TFrShortcut(QWidget* parent, const QString& name, const QString& label, TShortcutAssigment task)
    : QFrame(parent)
{
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    FLabel = new QLabel(label, this);
    FLabel->setObjectName(QStringLiteral("Panel_Joybutton"));
    FLabel->setAlignment(Qt::AlignCenter);
    FLabel->setMinimumWidth(60);
    FLabel->setAutoFillBackground(true);
    FLabel->setFrameShape(QFrame::StyledPanel);
    FList = new QComboBox(this);
    FList->setObjectName(QStringLiteral("CB_Assign"));
    FList->setAccessibleName(label);
    layout->addWidget(FLabel);
    layout->addWidget(FList, 1);
    UpdateTranslation();
    SetAssignmentNew(task);
    connect(FList, &QComboBox::currentIndexChanged, this, [this] { FList->setToolTip(FList->currentText()); });
    ShowHeld();
}

void TFrShortcut::UpdateTranslation()
{
    const int index = FList->currentIndex();
    // Clearing and refilling would emit currentIndexChanged for passing selections; with signals
    // blocked, the tooltip is set by hand below. On the constructor's call the list is still
    // empty, so its index is -1 and entry 0 is chosen.
    const QSignalBlocker block(FList);
    FList->clear();
    for (int i = 0; i < ShortcutAssignmentCount; ++i)
        FList->addItem(QString::fromStdString(ShortcutCaption(TShortcutAssigment(i), &TranslatedWord)));
    FList->setCurrentIndex(index < 0 ? 0 : index);
    FList->setToolTip(FList->currentText());
}

TShortcutAssigment TFrShortcut::AssignmentNew() const
{
    const int i = FList->currentIndex();
    return i < 0 || i >= ShortcutAssignmentCount ? TShortcutAssigment::saNone : TShortcutAssigment(i);
}

void TFrShortcut::SetAssignmentNew(TShortcutAssigment task) { FList->setCurrentIndex(int(task)); }

std::string TFrShortcut::AssignmentText() const { return std::string(ShortcutStoredName(AssignmentNew())); }

bool TFrShortcut::SetAssignmentText(std::string_view name)
{
    const std::optional<TShortcutAssigment> task = ShortcutTaskOfStoredName(name);
    if (!task) return false;
    SetAssignmentNew(*task);
    return true;
}

void TFrShortcut::Fire(bool pressed, bool oneShot)
{
    if (OnJoyPressDown) OnJoyPressDown(AssignmentNew(), pressed, oneShot);
}

bool TFrShortcut::PerformAssignment()
{
    // Passes the present hold state, so a click on an input that is not held arrives with pressed
    // false and oneShot true.
    if (IsAssignedTask()) Fire(FPressed, true);
    return IsAssignedTask();
}

void TFrShortcut::SetPressed(bool value)
{
    // Reporting the same state again neither fires the task nor restarts the hold's clock.
    if (value == FPressed) return;
    FPressed = value;
    ShowHeld();
    if (value) {
        // The hold counts from the press, not from the end of the task's first run.
        FHeld.start();
        FRepeats = 0;
        ++FHold;
        const int hold = FHold;
        Fire(true, false);
        // Fire may re-enter SetPressed. A release leaves FPressed false; a release and a new press
        // raise FHold, and that inner call has already set up its own repeats.
        if (hold != FHold || !FPressed) return;  // the task itself ended the hold
        if (RepeatPress && ShortcutTaskRow(AssignmentNew()).Repeats) {
            if (!FRepeatStart) {
                FRepeatStart = new QTimer(this);
                FRepeatStart->setObjectName(QStringLiteral("TimerRepeatStart"));
                FRepeatStart->setSingleShot(true);
                FRepeatStart->setTimerType(Qt::PreciseTimer);
                FRepeatStart->setInterval(RepeatMs);
                FRepeatInterval = new QTimer(this);
                FRepeatInterval->setObjectName(QStringLiteral("TimerRepeatInterval"));
                FRepeatInterval->setSingleShot(true);
                FRepeatInterval->setTimerType(Qt::PreciseTimer);
                FRepeatInterval->setInterval(RepeatMs);
                auto tick = [this] {
                    // A task changed while held no longer repeats unless it is a step too.
                    if (!FPressed || !ShortcutTaskRow(AssignmentNew()).Repeats) return;
                    CatchUpRepeats();
                    // The next repeat's moment, however late this tick came.
                    if (FPressed) FRepeatInterval->start(int(std::max<qint64>(1, qint64(FRepeats + 2) * RepeatMs - FHeld.elapsed())));
                };
                connect(FRepeatStart, &QTimer::timeout, this, tick);
                connect(FRepeatInterval, &QTimer::timeout, this, tick);
            }
            // The time the task took is subtracted: after a 100 ms task the wait is 150 ms. A tick
            // at 250 ms owes no repeat yet and only starts the second timer, aimed at 500 ms.
            FRepeatStart->start(int(std::max<qint64>(1, RepeatMs - FHeld.elapsed())));
        }
        return;
    }
    if (FRepeatStart && (FRepeatStart->isActive() || FRepeatInterval->isActive())) {
        FRepeatStart->stop();
        FRepeatInterval->stop();
        // A busy moment may have held a tick back: the hold's length decides the steps.
        if (ShortcutTaskRow(AssignmentNew()).Repeats) CatchUpRepeats();
    }
    // A std::exception from a release handler goes to the console instead of the caller. FPressed
    // is already false here, so the next press starts a new hold.
    try {
        if (OnReleased) OnReleased();
        if (AssignmentNew() == TShortcutAssigment::saEraseState) Fire(false, false);
    } catch (const std::exception& e) {
        ConsoleSayOrStderr("Releasing " + objectName().toStdString() + " failed: " + e.what());
    }
}

void TFrShortcut::CatchUpRepeats()
{
    // The repeats fall at 500, 750, 1000 ... ms of holding, counted from the press itself and
    // not from the ticks, so that late ticks neither lose nor add a step.
    const qint64 held = FHeld.elapsed();
    // At 760 ms, (760 - 250) / 250 gives 2, the repeats of 500 and 750 ms; if one has fired, the
    // loop fires one more.
    const int due = held < 2 * RepeatMs ? 0 : int((held - RepeatMs) / RepeatMs);
    const int hold = FHold;
    while (FRepeats < due && hold == FHold) {  // (a task may press or release again)
        ++FRepeats;
        Fire(true, false);
    }
}

void TFrShortcut::ShowHeld()
{
    QPalette p = palette();
    p.setColor(QPalette::Window, FPressed ? QColor(Qt::green) : palette().color(QPalette::Button));
    // setColor without a group writes every colour group, so the disabled text colour is picked
    // here, and changeEvent calls this again when the enabled state changes.
    p.setColor(QPalette::WindowText, palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    FLabel->setPalette(p);
}

void TFrShortcut::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) ShowHeld();
}

} // namespace quillora
