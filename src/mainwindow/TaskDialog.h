#pragma once
// A task dialog: a title, a bold instruction, the content, a row of buttons and an optional
// "Don't show again" box. Answered through TModalAnswerer like every modal dialog.

#include <QString>
#include <QStringList>

class QWidget;

namespace quillora {

struct TTaskDialogResult {
    int Button = -1;        // index into the buttons; -1 when cancelled (Escape, close)
    bool Verified = false;  // the verification box was ticked
};

// defaultButton indexes Buttons; an empty verification text shows no box.
TTaskDialogResult ShowTaskDialog(QWidget* owner, const QString& title, const QString& instruction,
                                 const QString& content, const QStringList& buttons, int defaultButton,
                                 const QString& verification = {}, bool verified = false);

} // namespace quillora
