#include "panels/RollUpPanel.h"

#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillora {

TRollUpPanel::TRollUpPanel(QWidget* parent, const char* objectName, const QString& caption) : QWidget(parent)
{
    setObjectName(objectName);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    FCaption = new QToolButton(this);
    // A caption is read as written: an ampersand ("Pos & Scale") is no shortcut mark.
    FCaption->setText(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
    FCaption->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FCaption->setArrowType(Qt::DownArrow);
    FCaption->setAutoRaise(true);
    FCaption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FCaption->setStyleSheet("QToolButton { font-weight: bold; text-align: left; }");
    outer->addWidget(FCaption);
    FContent = new QWidget(this);
    FLayout = new QVBoxLayout(FContent);
    FLayout->setContentsMargins(6, 2, 6, 4);
    FLayout->setSpacing(2);
    outer->addWidget(FContent);
    connect(FCaption, &QToolButton::clicked, this, [this] { SetRollUpState(!FRolledUp); });
}

void TRollUpPanel::SetRollUpState(bool rolledUp)
{
    if (rolledUp == FRolledUp) return;
    FRolledUp = rolledUp;
    FContent->setVisible(!rolledUp);
    FCaption->setArrowType(rolledUp ? Qt::RightArrow : Qt::DownArrow);
    if (OnRollChange) OnRollChange(rolledUp);
}

QVBoxLayout* NewRollUpColumn(QWidget* panel, const char* scrollName)
{
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(panel);
    scroll->setObjectName(QString::fromLatin1(scrollName));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* box = new QWidget(scroll);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(4, 4, 4, 4);
    scroll->setWidget(box);
    return column;
}

TRollUpPanel* AddRollUpSection(QVBoxLayout* column, const char* objectName, const QString& caption)
{
    auto* s = new TRollUpPanel(column->parentWidget(), objectName, caption);
    column->addWidget(s);
    return s;
}

} // namespace quillora
