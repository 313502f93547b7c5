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

namespace quillora {

namespace {

QString Tr(const char* msgid) { return QString::fromStdString(Translate(msgid)); }

QPointer<TMessageForm> GShared;
int GShowing = 0;  // message boxes on screen, nested ones included

const QColor InfoBlue(0, 128, 255);
const QColor ErrorRed(221, 64, 64);

} // namespace

TMessageForm::TMessageForm(QWidget* Owner) : TSCFormBase(Owner)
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

QPushButton* TMessageForm::AddButton(const char* Name, const QString& Caption)
{
    auto* b = new QPushButton(Caption, FPanelBottom);
    b->setObjectName(Name);
    b->setFixedSize(118, 30);
    b->setAutoDefault(false);
    return b;
}

// The row is packed to the right: Open Folder, Save, Discard, Quit, OK, Cancel from left to right,
// except that a shown Save leads the row with Discard beside it (Save, Discard, ..., Cancel).
void TMessageForm::Arrange(bool SaveFirst)
{
    auto* row = static_cast<QHBoxLayout*>(FPanelBottom->layout());
    while (row->count() > 0) delete row->takeAt(0);
    row->addStretch(1);
    const QList<QPushButton*> order = SaveFirst ? QList<QPushButton*>{FSave, FDiscard, FOpenFolder, FQuit, FOK, FCancel}
                                                : QList<QPushButton*>{FOpenFolder, FSave, FDiscard, FQuit, FOK, FCancel};
    for (QPushButton* b : order) row->addWidget(b);
}

QPushButton* TMessageForm::Button(TMsgButton Which) const
{
    switch (Which) {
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

void TMessageForm::Prepare(const QString& Caption, const QString& Msg, unsigned Buttons, int ImageIndex,
                           const QColor& ImageColor, bool AcrylicBlur)
{
    // Short messages read larger; the font is set every time so a short one does not leave its
    // size to the next.
    QFont font(QStringLiteral("Tahoma"));
    if (Msg.size() < 50) font.setPointSize(11);
    else font.setPixelSize(13);
    FMessageLabel->setFont(font);
    FOK->setIcon(TModGlyphs::Instance().Glyph(ImageIndex == 87 ? TModGlyphs::gStop : TModGlyphs::gOK));
    Chrome().SetAcrylicBlur(AcrylicBlur);
    SetCaption(Caption);
    FMessageLabel->setText(Msg);
    FImageIndex = ImageIndex;
    FImageColor = ImageColor;
    FMessageImage->setPixmap(TModGlyphs::Instance().MessageIcon(ImageIndex, ImageColor, 48, devicePixelRatioF()));

    const bool yes = Buttons & mbYes, no = Buttons & mbNo;
    FOK->setVisible((Buttons & mbOK) || yes);
    FOK->setText(yes ? Tr("Yes") : QStringLiteral("OK"));
    FOKResult = yes ? mrYes : mrOK;
    FCancel->setVisible((Buttons & mbCancel) || no);
    FCancel->setText(no ? Tr("No") : Tr("&Cancel"));
    FCancelResult = no ? mrNo : mrCancel;
    FQuit->setVisible(Buttons & mbQuit);
    FDiscard->setVisible(Buttons & mbDiscard);
    FSave->setVisible(Buttons & mbSave);
    FOpenFolder->setVisible(Buttons & mbOpenFolder);
    FQuit->setText(Tr("&Quit"));
    FDiscard->setText(Tr("&Discard"));
    FSave->setText(Tr("&Save"));
    Arrange(Buttons & mbSave);
    Chrome().SetBorderColor(ImageColor);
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

int ShowMessageDialog(const QString& Caption, const QString& Msg, unsigned Buttons, int ImageIndex,
                      const QColor& ImageColor, bool AcrylicBlur)
{
    TMessageForm* form = SharedMessageForm();
    // A message raised while another is on screen gets a form of its own: running exec() again on
    // the open form would answer both questions with one click.
    std::unique_ptr<TMessageForm> own;
    if (form->isVisible()) {
        own = std::make_unique<TMessageForm>();
        form = own.get();
    }
    form->Prepare(Caption, Msg, Buttons, ImageIndex, ImageColor, AcrylicBlur);
    ++GShowing;
    const int result = TModalAnswerer::Exec(*form, Msg);
    --GShowing;
    return result;
}

int ShowInfoDialog(const QString& Caption, const QString& Msg, bool AcrylicBlur)
{
    return ShowMessageDialog(Caption, Msg, mbOK, 90, InfoBlue, AcrylicBlur);
}

int ShowErrorDialog(const QString& Caption, const QString& Msg, bool AcrylicBlur)
{
    return ShowMessageDialog(Caption, Msg, mbOK, 87, ErrorRed, AcrylicBlur);
}

int ShowOKCancelDialog(const QString& Caption, const QString& Msg, bool AcrylicBlur)
{
    return ShowMessageDialog(Caption, Msg, mbOK | mbCancel, 89, InfoBlue, AcrylicBlur);
}

int ShowSaveDiscardCancelDialog(const QString& Caption, const QString& Msg, bool AcrylicBlur)
{
    return ShowMessageDialog(Caption, Msg, mbSave | mbDiscard | mbCancel, 90, InfoBlue, AcrylicBlur);
}

int ShowQuitCancelDialog(const QString& Caption, const QString& Msg, bool AcrylicBlur)
{
    return ShowMessageDialog(Caption, Msg, mbQuit | mbCancel, 90, InfoBlue, AcrylicBlur);
}

int ShowAbortedDialog(const QString& Msg, bool AcrylicBlur)
{
    return ShowMessageDialog(Tr("User Aborted"), Msg, mbOK, 94, ErrorRed, AcrylicBlur);
}

QString GetConfirmCaption() { return QStringLiteral("Quillora - ") + Tr("Confirm"); }

bool IsMessageDialogShowing() { return GShowing > 0; }

void InstallMessageFormAsErrorHandler()
{
    SetErrorDialogHandler([](const std::string& Msg, const std::string& Title) {
        ShowErrorDialog(QString::fromStdString(Title), QString::fromStdString(Msg), false);
    });
}

} // namespace quillora
