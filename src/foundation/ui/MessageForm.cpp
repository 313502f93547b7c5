#include "foundation/ui/MessageForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <memory>

#include "foundation/ErrorDialog.h"
#include "foundation/Language.h"
#include "foundation/ui/ModGlyphs.h"
#include "foundation/ui/ModalAnswerer.h"
#include "foundation/ui/UIHelpers.h"

namespace quillora {

namespace {

QPointer<TMessageForm> GShared;
int GShowing = 0;  // message boxes on screen, nested ones included

const QColor InfoBlue(0, 128, 255);
const QColor ErrorRed(221, 64, 64);

} // namespace

TMessageForm::TMessageForm(QWidget* owner) : TSCFormBase(owner)
{
    setObjectName("MessageForm");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setMinimumSize(450, 160);
    setMaximumSize(780, 255);
    resize(480, 194);

    FMessageImage = new QLabel(ClientPanel());
    FMessageImage->setObjectName("MessageImage");
    FMessageImage->setFixedWidth(72);
    FMessageImage->setAlignment(Qt::AlignCenter);
    FMessageLabel = new QLabel(ClientPanel());
    FMessageLabel->setObjectName("MessageLabel");
    FMessageLabel->setWordWrap(true);
    FMessageLabel->setTextFormat(Qt::PlainText);
    FMessageLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    FPanelBottom = new QWidget(ClientPanel());
    FPanelBottom->setObjectName("scGPPanel_Bottom");
    FPanelBottom->setFixedHeight(50);
    FCancel = AddButton("Button_Cancel", "&Cancel");
    FOK = AddButton("Button_OK", "OK");
    FQuit = AddButton("Button_Quit", "&Quit");
    FDiscard = AddButton("Button_Discard", "&Discard");
    FSave = AddButton("Button_Save", "&Save");
    FOpenFolder = AddButton("Button_OpenFolder", "Open Folder");
    FOK->setIcon(TModGlyphs::Instance().Glyph(TModGlyphs::gOK));
    FQuit->setIcon(TModGlyphs::Instance().Glyph(TModGlyphs::gExit));
    FDiscard->setIcon(TModGlyphs::Instance().Glyph(TModGlyphs::gTrash));
    FSave->setIcon(TModGlyphs::Instance().Glyph(TModGlyphs::gSave));
    FOpenFolder->setIcon(TModGlyphs::Instance().Glyph(TModGlyphs::gFolder));
    connect(FOK, &QPushButton::clicked, this, [this] { done(FOKResult); });
    connect(FCancel, &QPushButton::clicked, this, [this] { done(FCancelResult); });
    connect(FQuit, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(FDiscard, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(FSave, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(FOpenFolder, &QPushButton::clicked, this, [this] { done(mrAll); });

    auto* top = new QHBoxLayout;
    top->setContentsMargins(16, 10, 10, 10);
    top->setSpacing(10);
    top->addWidget(FMessageImage);
    top->addWidget(FMessageLabel, 1);
    auto* column = new QVBoxLayout(ClientPanel());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(top, 1);
    column->addWidget(FPanelBottom);
    auto* row = new QHBoxLayout(FPanelBottom);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    Arrange(false);
    Chrome().TranslateTexts();
}

QPushButton* TMessageForm::AddButton(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, FPanelBottom);
    b->setObjectName(name);
    b->setFixedSize(118, 30);
    b->setAutoDefault(false);
    return b;
}

// The row is packed to the right: Open Folder, Save, Discard, Quit, OK, Cancel from left to right,
// except that a shown Save leads the row with Discard beside it (Save, Discard, ..., Cancel).
void TMessageForm::Arrange(bool saveFirst)
{
    auto* row = static_cast<QHBoxLayout*>(FPanelBottom->layout());
    while (row->count() > 0) delete row->takeAt(0);
    row->addStretch(1);
    const QList<QPushButton*> order = saveFirst ? QList<QPushButton*>{FSave, FDiscard, FOpenFolder, FQuit, FOK, FCancel}
                                                : QList<QPushButton*>{FOpenFolder, FSave, FDiscard, FQuit, FOK, FCancel};
    for (QPushButton* b : order) row->addWidget(b);
}

QPushButton* TMessageForm::Button(TMsgButton which) const
{
    switch (which) {
    case mbOK: return FOK;
    case mbCancel: return FCancel;
    case mbQuit: return FQuit;
    case mbDiscard: return FDiscard;
    case mbSave: return FSave;
    case mbOpenFolder: return FOpenFolder;
    default: return nullptr;
    }
}

QString TMessageForm::Message() const { return FMessageLabel->text(); }

void TMessageForm::Prepare(const QString& caption, const QString& msg, unsigned buttons, int imageIndex,
                           const QColor& imageColor, bool acrylicBlur)
{
    // Short messages read larger; the font is set every time so a short one does not leave its
    // size to the next.
    QFont font(QStringLiteral("Tahoma"));
    if (msg.size() < 50) font.setPointSize(11);
    else font.setPixelSize(13);
    FMessageLabel->setFont(font);
    FOK->setIcon(TModGlyphs::Instance().Glyph(imageIndex == 87 ? TModGlyphs::gStop : TModGlyphs::gOK));
    Chrome().SetAcrylicBlur(acrylicBlur);
    SetCaption(caption);
    FMessageLabel->setText(msg);
    FImageIndex = imageIndex;
    FImageColor = imageColor;
    FMessageImage->setPixmap(TModGlyphs::Instance().MessageIcon(imageIndex, imageColor, 48, devicePixelRatioF()));

    const bool yes = buttons & mbYes, no = buttons & mbNo;
    FOK->setVisible((buttons & mbOK) || yes);
    FOK->setText(yes ? Tr("Yes") : QStringLiteral("OK"));
    FOKResult = yes ? mrYes : mrOK;
    FCancel->setVisible((buttons & mbCancel) || no);
    FCancel->setText(no ? Tr("No") : Tr("&Cancel"));
    FCancelResult = no ? mrNo : mrCancel;
    FQuit->setVisible(buttons & mbQuit);
    FDiscard->setVisible(buttons & mbDiscard);
    FSave->setVisible(buttons & mbSave);
    FOpenFolder->setVisible(buttons & mbOpenFolder);
    FQuit->setText(Tr("&Quit"));
    FDiscard->setText(Tr("&Discard"));
    FSave->setText(Tr("&Save"));
    Arrange(buttons & mbSave);
    Chrome().SetBorderColor(imageColor);
}

void TMessageForm::reject() { done(mrCancel); }

void TMessageForm::keyPressEvent(QKeyEvent* e)
{
    if (e->text() == QStringLiteral("r")) {
        Chrome().RefreshWindow();
        return;
    }
    TSCFormBase::keyPressEvent(e);  // Escape rejects
}

TMessageForm* SharedMessageForm()
{
    if (!GShared) GShared = new TMessageForm;
    return GShared;
}

int ShowMessageDialog(const QString& caption, const QString& msg, unsigned buttons, int imageIndex,
                      const QColor& imageColor, bool acrylicBlur)
{
    TMessageForm* form = SharedMessageForm();
    // A message raised while another is on screen gets a form of its own: running exec() again on
    // the open form would answer both questions with one click.
    std::unique_ptr<TMessageForm> own;
    if (form->isVisible()) {
        own = std::make_unique<TMessageForm>();
        form = own.get();
    }
    form->Prepare(caption, msg, buttons, imageIndex, imageColor, acrylicBlur);
    ++GShowing;
    const int result = TModalAnswerer::Exec(*form, msg);
    --GShowing;
    return result;
}

int ShowInfoDialog(const QString& caption, const QString& msg, bool acrylicBlur)
{
    return ShowMessageDialog(caption, msg, mbOK, 90, InfoBlue, acrylicBlur);
}

int ShowErrorDialog(const QString& caption, const QString& msg, bool acrylicBlur)
{
    return ShowMessageDialog(caption, msg, mbOK, 87, ErrorRed, acrylicBlur);
}

int ShowOKCancelDialog(const QString& caption, const QString& msg, bool acrylicBlur)
{
    return ShowMessageDialog(caption, msg, mbOK | mbCancel, 89, InfoBlue, acrylicBlur);
}

int ShowSaveDiscardCancelDialog(const QString& caption, const QString& msg, bool acrylicBlur)
{
    return ShowMessageDialog(caption, msg, mbSave | mbDiscard | mbCancel, 90, InfoBlue, acrylicBlur);
}

int ShowQuitCancelDialog(const QString& caption, const QString& msg, bool acrylicBlur)
{
    return ShowMessageDialog(caption, msg, mbQuit | mbCancel, 90, InfoBlue, acrylicBlur);
}

int ShowAbortedDialog(const QString& msg, bool acrylicBlur)
{
    return ShowMessageDialog(Tr("User Aborted"), msg, mbOK, 94, ErrorRed, acrylicBlur);
}

QString GetConfirmCaption() { return QStringLiteral("Quillora - ") + Tr("Confirm"); }

bool IsMessageDialogShowing() { return GShowing > 0; }

void InstallMessageFormAsErrorHandler()
{
    SetErrorDialogHandler([](const std::string& msg, const std::string& title) {
        ShowErrorDialog(QString::fromStdString(title), QString::fromStdString(msg), false);
    });
}

} // namespace quillora
