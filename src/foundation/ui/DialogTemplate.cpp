#include "foundation/ui/DialogTemplate.h"

#include "foundation/ui/ModalAnswerer.h"
#include "foundation/ui/UIHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace quillora {

TDialogTemplate::TDialogTemplate(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DialogTemplate"));
    setWindowTitle(Tr("New Dialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    Image321 = new QLabel(this);
    Image321->setObjectName(QStringLiteral("Image321"));
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    Image321->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
    Image321->setAlignment(Qt::AlignTop);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(320);
    row->addWidget(Image321);
    row->addWidget(Label1, 1);
    column->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = new QPushButton(Tr("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    Button_Close = new QPushButton(Tr("Close"), this);
    Button_Close->setObjectName(QStringLiteral("Button_Close"));
    buttons->addWidget(OKBtn);
    buttons->addWidget(Button_Close);
    column->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(Button_Close, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

QString TDialogTemplate::Text() const { return Label1->text(); }

void TDialogTemplate::SetText(const QString& text) { Label1->setText(text); }

bool TDialogTemplate::ShowModalNotice() { return TModalAnswerer::Exec(*this, Text()) == QDialog::Accepted; }

namespace {

// A notice on the message dialog; empty button texts keep the template's.
bool ShowNotice(QWidget* owner, const char* objectName, const QString& caption, const QString& text, const QString& ok,
                const QString& close)
{
    TDialogTemplate dialog(owner);
    dialog.setObjectName(QString::fromLatin1(objectName));
    dialog.setWindowTitle(caption);
    dialog.SetText(text);
    if (!ok.isEmpty()) dialog.OKBtn->setText(ok);
    if (!close.isEmpty()) dialog.Button_Close->setText(close);
    return dialog.ShowModalNotice();
}

} // namespace

bool ShowGraphicsDriverUpdateDialog(QWidget* owner)
{
    return ShowNotice(owner, "Dialog_GraphicsDriverUpdate", Tr("Error Notice"),
                      Tr("Looks like error occurred in the AMD graphics driver. This may be fixed by updating your driver."),
                      Tr("Driver Update..."), {});
}

bool ShowGPUErrorCreateImageDialog(QWidget* owner)
{
    return ShowNotice(owner, "DialogGPUErrorCreateImage", Tr("Unable to Create Image"),
                      Tr("Sorry, but your GPU cannot handle this image. Try reduce the image size or upgrade your GPU."), {},
                      Tr("I don't Understand"));
}

} // namespace quillora
