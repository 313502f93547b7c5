/*
 * Builds a modal dialog on the stack, runs it through TModalAnswerer and returns the clicked
 * button's index with the state of the box. The click handlers write straight into the local
 * result, which outlives the modal run.
 */
#include "mainwindow/TaskDialog.h"

#include "foundation/ui/ModalAnswerer.h"
#include "foundation/ui/SCFormBase.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillora {

TTaskDialogResult ShowTaskDialog(QWidget* owner, const QString& title, const QString& instruction,
                                 const QString& content, const QStringList& buttons, int defaultButton,
                                 const QString& verification, bool verified)
{
    TSCFormBase dialog(owner);
    dialog.setObjectName(QStringLiteral("TaskDialog"));
    dialog.SetCaption(title);
    auto* layout = new QVBoxLayout(dialog.ClientPanel());
    auto* head = new QLabel(instruction);
    QFont bold = head->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    head->setFont(bold);
    layout->addWidget(head);
    auto* text = new QLabel(content);
    text->setWordWrap(true);
    layout->addWidget(text);
    QCheckBox* box = nullptr;
    if (!verification.isEmpty()) {
        box = new QCheckBox(verification);
        box->setChecked(verified);
        layout->addWidget(box);
    }
    auto* row = new QHBoxLayout;
    row->addStretch();
    TTaskDialogResult result;
    for (int i = 0; i < buttons.size(); ++i) {
        auto* b = new QPushButton(buttons[i]);
        b->setDefault(i == defaultButton);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // follow the focus. An index outside the list, such as -1, leaves no default.
        b->setAutoDefault(i == defaultButton);
        QObject::connect(b, &QPushButton::clicked, &dialog, [&dialog, &result, i] {
            result.Button = i;
            dialog.accept();
        });
        row->addWidget(b);
    }
    layout->addLayout(row);
    // At least 420 wide: a hint of 300 x 180 becomes 420 x 180.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(420, 0)));
    TModalAnswerer::Exec(dialog, instruction + "\n" + content);
    // Read however the dialog ended, so a cancelled one can return Button -1 with Verified true.
    if (box) result.Verified = box->isChecked();
    return result;
}

} // namespace quillora
