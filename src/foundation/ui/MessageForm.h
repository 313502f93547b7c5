#pragma once
// The program's own message box: an always-on-top styled dialog with an icon, a caption, the
// message and a chosen set of buttons, and the wrappers for the questions the program asks.
// Every box goes through TModalAnswerer, so tests and unattended runs can answer it.

#include <QColor>
#include <QString>

#include "foundation/ui/SCFormBase.h"

class QLabel;
class QPushButton;

namespace quillora {

// Buttons of a message (combine with |).
enum TMsgButton : unsigned {
    mbOK = 1, mbCancel = 2, mbQuit = 4, mbDiscard = 8, mbSave = 16, mbOpenFolder = 32,
    mbYes = 64,   // the OK button captioned "Yes", result mrYes
    mbNo = 128,   // the Cancel button captioned "No", result mrNo
};
// Results of a message (QDialog::exec() values).
enum TModalResult : int { mrNone = 0, mrOK = 1, mrCancel = 2, mrYes = 6, mrNo = 7, mrAll = 12 };

class TMessageForm : public TSCFormBase {
public:
    explicit TMessageForm(QWidget* owner = nullptr);

    // Sets every per-message property, so nothing of one message carries over to the next.
    void Prepare(const QString& caption, const QString& msg, unsigned buttons, int imageIndex,
                 const QColor& imageColor, bool acrylicBlur);
    QString Message() const;
    int ImageIndex() const { return FImageIndex; }
    QColor ImageColor() const { return FImageColor; }

    QLabel* MessageImage() const { return FMessageImage; }
    QLabel* MessageLabel() const { return FMessageLabel; }
    QPushButton* Button(TMsgButton which) const;  // mbOK, mbCancel, mbQuit, mbDiscard, mbSave, mbOpenFolder

    void reject() override;  // Escape and the close button give mrCancel

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QPushButton* AddButton(const char* name, const QString& caption);
    void Arrange(bool saveFirst);

    QLabel* FMessageImage;
    QLabel* FMessageLabel;
    QWidget* FPanelBottom;
    QPushButton *FCancel, *FOK, *FQuit, *FDiscard, *FSave, *FOpenFolder;
    int FOKResult = mrOK, FCancelResult = mrCancel;
    int FImageIndex = 90;
    QColor FImageColor{0, 128, 255};
};

// Shows the message modally and returns its result. The shared form is reused, except while it is
// already showing (a message raised during another), when a form of its own is used.
int ShowMessageDialog(const QString& caption, const QString& msg, unsigned buttons, int imageIndex,
                      const QColor& imageColor, bool acrylicBlur);
int ShowInfoDialog(const QString& caption, const QString& msg, bool acrylicBlur);
int ShowErrorDialog(const QString& caption, const QString& msg, bool acrylicBlur);
int ShowOKCancelDialog(const QString& caption, const QString& msg, bool acrylicBlur);
int ShowSaveDiscardCancelDialog(const QString& caption, const QString& msg, bool acrylicBlur);
int ShowQuitCancelDialog(const QString& caption, const QString& msg, bool acrylicBlur);
int ShowAbortedDialog(const QString& msg, bool acrylicBlur);

QString GetConfirmCaption();       // "Quillora - Confirm" (translated)
bool IsMessageDialogShowing();     // a message box is on screen
TMessageForm* SharedMessageForm(); // created on first use, lives until the application ends

// Makes the message box the handler of the foundation's error reports.
void InstallMessageFormAsErrorHandler();

} // namespace quillora
