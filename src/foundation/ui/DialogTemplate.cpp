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

bool ShowGraphicsDriverUpdateDialog(QWidget* owner)
{
    TDialogTemplate dialog(owner);
    dialog.setObjectName(QStringLiteral("Dialog_GraphicsDriverUpdate"));
    dialog.setWindowTitle(Tr("Error Notice"));
    dialog.SetText(Tr("Looks like error occurred in the AMD graphics driver. This may be fixed by updating your driver."));
    dialog.OKBtn->setText(Tr("Driver Update..."));
    return dialog.ShowModalNotice();
}

bool ShowGPUErrorCreateImageDialog(QWidget* owner)
{
    TDialogTemplate dialog(owner);
    dialog.setObjectName(QStringLiteral("DialogGPUErrorCreateImage"));
    dialog.setWindowTitle(Tr("Unable to Create Image"));
    dialog.SetText(Tr("Sorry, but your GPU cannot handle this image. Try reduce the image size or upgrade your GPU."));
    dialog.Button_Close->setText(Tr("I don't Understand"));
    return dialog.ShowModalNotice();
}

} // namespace quillora
