#pragma once
// TDialogTemplate: the base of the program's simple message dialogs: a picture, a message, an
// "OK" button (the default; the dialog's result is then Yes) and a "Close" button (Cancel).
// The notices built on it change the caption, the message and the buttons' texts.

#include <QDialog>

class QLabel;
class QPushButton;

namespace quillora {

class TDialogTemplate : public QDialog {
public:
    explicit TDialogTemplate(QWidget* owner = nullptr);
    QString Text() const;
    void SetText(const QString& text);
    // Shows the dialog modally (through TModalAnswerer): true unless the painter closed it.
    bool ShowModalNotice();

    QLabel* Label1 = nullptr;
    QLabel* Image321 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* Button_Close = nullptr;
};

// "Error Notice": advice to update the graphics driver after an error inside it. True unless the
// painter closed it.
bool ShowGraphicsDriverUpdateDialog(QWidget* owner = nullptr);
// "Unable to Create Image": the graphics processor cannot make an image that large. True unless
// the painter answered "I don't Understand".
bool ShowGPUErrorCreateImageDialog(QWidget* owner = nullptr);

} // namespace quillora
