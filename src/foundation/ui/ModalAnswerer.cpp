/*
 * Runs modal dialogs and, when a handler or an environment list is there to answer them, presses
 * the buttons in the user's place. Exec queues an answer and then enters the dialog's own loop;
 * the queued call describes the dialog, picks an answer, logs the exchange and then clicks,
 * chooses a file or rejects. Choosers that are not such dialogs take their answers from the same
 * state, so both draw on one list in the order they ask.
 */
#include "foundation/ui/ModalAnswerer.h"

#include <QDialog>
#include <QFileDialog>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "foundation/Console.h"

namespace quillora {

namespace {

struct TAnswererState {
    TModalHandler Handler;
    QStringList EnvAnswers;
    int EnvNext = 0;
    // Set even when the variable holds no names, so an empty list still turns answering on and
    // each dialog then takes its default.
    bool EnvSet = false;
    QStringList Log;
};

TAnswererState& State()
{
    // Built on the first call, so the environment is read once and later changes to the variable
    // are not seen.
    static TAnswererState state = [] {
        TAnswererState s;
        if (const char* env = std::getenv("QUILLORA_MODAL_ANSWERS")) {
            s.EnvSet = true;
            // Empty parts are dropped before trimming, so "Save, ,OK" keeps a blank middle answer,
            // which cancels its dialog.
            for (const QString& name : QString::fromUtf8(env).split(',', Qt::SkipEmptyParts)) s.EnvAnswers << name.trimmed();
        }
        return s;
    }();
    return state;
}

QPushButton* FindButton(QDialog& dialog, const QString& name)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->isVisibleTo(&dialog) && b->isEnabled() && TModalAnswerer::ButtonName(*b) == name) return b;
    return nullptr;
}

void Answer(QDialog& dialog, const QString& text)
{
    TAnswererState& s = State();
    const TModalQuestion q = TModalAnswerer::Describe(dialog, text);
    QString answer;
    // A handler's empty answer cancels; only an exhausted list falls back to the dialog's default
    // button.
    if (s.Handler) answer = s.Handler(q);
    else if (s.EnvNext < s.EnvAnswers.size()) answer = s.EnvAnswers[s.EnvNext++];
    else answer = q.Default;
    QPushButton* button = answer.isEmpty() ? nullptr : FindButton(dialog, answer);
    // A file chooser is answered with the file's path: chosen as if typed, then confirmed.
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (files && !button && !answer.isEmpty() && answer != QStringLiteral("Cancel")) {
        const QString line = QStringLiteral("modal: %1 | %2 | file -> %3").arg(q.Caption, q.Text, answer);
        s.Log << line;
        if (TConsole* console = Console()) console->Display(line.toStdString(), 5);
        if (!s.Handler) qInfo("%s", qPrintable(line));
        files->selectFile(answer);
        static_cast<QDialog*>(files)->done(QDialog::Accepted);  // done is public on QDialog
        return;
    }
    const QString line = QStringLiteral("modal: %1 | %2 | %3 -> %4")
                             .arg(q.Caption, q.Text, q.Buttons.join(", "), button ? answer : QStringLiteral("Cancel"));
    s.Log << line;
    if (TConsole* console = Console()) console->Display(line.toStdString(), 5);
    if (!s.Handler) qInfo("%s", qPrintable(line));
    if (button) button->click();
    else dialog.reject();
}

} // namespace

void TModalAnswerer::SetHandler(TModalHandler handler) { State().Handler = std::move(handler); }

bool TModalAnswerer::Answering()
{
    const TAnswererState& s = State();
    return bool(s.Handler) || s.EnvSet;
}

QString TModalAnswerer::ButtonName(const QAbstractButton& button)
{
    QString name = button.text();
    name.remove('&');
    name = name.trimmed();
    return name.isEmpty() ? button.objectName() : name;
}

TModalQuestion TModalAnswerer::Describe(QDialog& dialog, const QString& text)
{
    TModalQuestion q;
    q.Caption = dialog.windowTitle();
    q.Text = text;
    QList<QPushButton*> buttons;
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->isVisibleTo(&dialog)) buttons << b;
    // Left to right as laid out; the layout is brought up to date first for a dialog not shown yet.
    if (dialog.layout()) dialog.layout()->activate();
    // Rows come first, then columns: buttons at (200, 10), (20, 40) and (120, 10) come out as
    // (120, 10), (200, 10), (20, 40).
    std::stable_sort(buttons.begin(), buttons.end(), [&dialog](QPushButton* a, QPushButton* b) {
        const QPoint pa = a->mapTo(&dialog, QPoint()), pb = b->mapTo(&dialog, QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    for (QPushButton* b : buttons) {
        q.Buttons << ButtonName(*b);
        if (b->isDefault() && q.Default.isEmpty()) q.Default = ButtonName(*b);
    }
    return q;
}

int TModalAnswerer::Exec(QDialog& dialog, const QString& text)
{
    if (Answering()) {
        // The timer has to be set before exec(), which returns only once the dialog is done. The
        // dialog may be gone or closed when it fires, hence the guarded pointer and the visibility
        // check.
        QPointer<QDialog> guard(&dialog);
        // Queued, so the dialog is on screen when it is answered.
        QTimer::singleShot(0, &dialog, [guard, text] {
            if (guard && guard->isVisible()) Answer(*guard, text);
        });
    }
    return dialog.exec();
}

QStringList TModalAnswerer::Log() { return State().Log; }

std::optional<QString> TModalAnswerer::TakeEnvironmentAnswer()
{
    TAnswererState& s = State();
    if (s.EnvNext >= s.EnvAnswers.size()) return std::nullopt;
    return s.EnvAnswers[s.EnvNext++];
}

std::optional<QString> TModalAnswerer::AskChooser(const QString& caption, const QString& text)
{
    // The list goes first here, the reverse of Answer, where a handler wins; an answer from the
    // list is not added to the log.
    if (auto a = TakeEnvironmentAnswer()) return a;
    TAnswererState& s = State();
    if (!s.Handler) return std::nullopt;
    const QString answer = s.Handler(TModalQuestion{caption, text, {}, {}});
    s.Log << "modal: " + caption + " | " + text + " |  -> " + answer;
    if (answer.isEmpty()) return std::nullopt;
    return answer;
}

// Only the position goes back; the names read at the first State() call stay.
void TModalAnswerer::ResetEnvironmentAnswers() { State().EnvNext = 0; }

} // namespace quillora
