#pragma once
// Every modal dialog the program shows goes through TModalAnswerer::Exec. Normally that is a
// plain QDialog::exec(). When a handler is installed (tests) or $QUILLORA_MODAL_ANSWERS is set
// (unattended runs of the real program), the dialog is still built and shown, but it is
// answered on the next turn of its event loop by pressing the named button, and the exchange is
// logged as "modal: <caption> | <text> | <buttons> -> <answer>".
//
// $QUILLORA_MODAL_ANSWERS holds button names separated by "," (e.g. "Save,OK"), used one per
// dialog in order; once they are used up every further dialog takes its default button, or is
// cancelled when it has none. A file dialog (QFileDialog) is answered with a path instead of a
// button name: that file is chosen.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAbstractButton;
class QDialog;

namespace quillora {

struct TModalQuestion {
    QString Caption;       // the dialog's window title
    QString Text;          // the message, as the caller describes it
    QStringList Buttons;   // visible buttons, left to right, without mnemonics ("Save")
    QString Default;       // the default button's name; empty when there is none
};

// The answer is the name of a button, or empty (or "Cancel" without such a button) to cancel.
using TModalHandler = std::function<QString(const TModalQuestion&)>;

class TModalAnswerer {
public:
    // Installs the handler (an empty one restores the environment's answers or plain exec()).
    static void SetHandler(TModalHandler handler);
    static bool Answering();  // a handler or $QUILLORA_MODAL_ANSWERS is in force

    // Shows the dialog modally and returns its result code (QDialog::exec()'s value).
    static int Exec(QDialog& dialog, const QString& text);

    // What the dialog offers: its visible buttons from left to right and its default.
    static TModalQuestion Describe(QDialog& dialog, const QString& text);
    static QString ButtonName(const QAbstractButton& button);  // text without "&", else objectName

    // The lines logged so far in this process (also written to the console when one exists).
    static QStringList Log();
    // The next unused answer of $QUILLORA_MODAL_ANSWERS, taken, for questions that are not
    // message dialogs (a chooser); none when the list is used up or not set. Shares its place
    // in the list with the dialogs, so one list answers every question in the order asked.
    static std::optional<QString> TakeEnvironmentAnswer();
    // A question that is no dialog of buttons (a file chooser): the next answer of
    // $QUILLORA_MODAL_ANSWERS, else the handler's answer to {caption, text, no buttons}; none
    // when neither gives one (then the question counts as cancelled).
    static std::optional<QString> AskChooser(const QString& caption, const QString& text);
    // Re-reads $QUILLORA_MODAL_ANSWERS from the start.
    static void ResetEnvironmentAnswers();
};

} // namespace quillora
