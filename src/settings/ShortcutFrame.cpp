#include "settings/ShortcutFrame.h"

#include "foundation/Console.h"
#include "foundation/Language.h"
#include "foundation/ui/UIHelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <exception>

namespace quillora {

namespace {

constexpr int RepeatMs = 250;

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
    if (IsAssignedTask()) Fire(FPressed, true);
    return IsAssignedTask();
}

void TFrShortcut::SetPressed(bool value)
{
    if (value == FPressed) return;
    FPressed = value;
    ShowHeld();
    if (value) {
        Fire(true, false);
        if (RepeatPress && ShortcutTaskRow(AssignmentNew()).Repeats) {
            if (!FRepeatStart) {
                FRepeatStart = new QTimer(this);
                FRepeatStart->setObjectName(QStringLiteral("TimerRepeatStart"));
                FRepeatStart->setSingleShot(true);
                FRepeatStart->setInterval(RepeatMs);
                FRepeatInterval = new QTimer(this);
                FRepeatInterval->setObjectName(QStringLiteral("TimerRepeatInterval"));
                FRepeatInterval->setInterval(RepeatMs);
                connect(FRepeatStart, &QTimer::timeout, this, [this] { FRepeatInterval->start(); });
                connect(FRepeatInterval, &QTimer::timeout, this, [this] {
                    // A task changed while held no longer repeats unless it is a step too.
                    if (FPressed && ShortcutTaskRow(AssignmentNew()).Repeats) Fire(true, false);
                    else FRepeatInterval->stop();
                });
            }
            FRepeatStart->start();
        }
        return;
    }
    if (FRepeatStart) {
        FRepeatStart->stop();
        FRepeatInterval->stop();
    }
    try {
        if (OnReleased) OnReleased();
        if (AssignmentNew() == TShortcutAssigment::saEraseState) Fire(false, false);
    } catch (const std::exception& e) {
        ConsoleSayOrStderr("Releasing " + objectName().toStdString() + " failed: " + e.what());
    }
}

void TFrShortcut::ShowHeld()
{
    QPalette p = palette();
    p.setColor(QPalette::Window, FPressed ? QColor(Qt::green) : palette().color(QPalette::Button));
    p.setColor(QPalette::WindowText, palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    FLabel->setPalette(p);
}

void TFrShortcut::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) ShowHeld();
}

} // namespace quillora
