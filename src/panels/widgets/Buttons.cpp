#include "panels/widgets/Buttons.h"

#include <QBoxLayout>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "panels/widgets/PanelText.h"

namespace quillora {

TFrOptionButton::TFrOptionButton(QWidget* parent) : QWidget(parent)
{
    resize(32, 32);
    FButton = new QToolButton(this);
    FButton->setObjectName("BtnOptions");
    FButton->setText(QStringLiteral("\u2630"));
    FButton->setAutoRaise(true);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(FButton);
    QObject::connect(FButton, &QToolButton::clicked, this, [this] {
        if (!FMenu) return;
        const QPoint at = QCursor::pos();
        if (OnPopup)
            OnPopup(FMenu, at);
        else
            FMenu->popup(at);
    });
}

void TFrOptionButton::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) FButton->setEnabled(isEnabled());
    QWidget::changeEvent(e);
}

TFrLEDButton::TFrLEDButton(QWidget* parent) : QWidget(parent)
{
    resize(72, 35);
    FButton = new QToolButton(this);
    FButton->setObjectName("Button");
    FButton->setText("SFX");
    FButton->setCheckable(true);
    FButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(FButton);
    // A user click toggles the state (QToolButton does) and reports the click, not the state.
    QObject::connect(FButton, &QToolButton::clicked, this, [this] {
        FireBoundChange();
        if (OnClick) OnClick(this);
    });
}

void TFrLEDButton::SetDown(bool v)
{
    if (v == FButton->isChecked()) return;
    FButton->setChecked(v);
    if (OnDownStateChange) OnDownStateChange(this);
}

TFrSpinButton::TFrSpinButton(QWidget* parent) : QWidget(parent)
{
    resize(20, 31);
    FUp = new QToolButton(this);
    FUp->setObjectName("ButtonUp");
    FUp->setArrowType(Qt::UpArrow);
    FUp->setToolTip(PanelTr("Increment"));
    FDown = new QToolButton(this);
    FDown->setObjectName("ButtonDown");
    FDown->setArrowType(Qt::DownArrow);
    FDown->setToolTip(PanelTr("Decrement"));
    QObject::connect(FUp, &QToolButton::clicked, this, [this] {
        if (OnUpPress) OnUpPress(FUp);
    });
    QObject::connect(FDown, &QToolButton::clicked, this, [this] {
        if (OnDownPress) OnDownPress(FDown);
    });
}

void TFrSpinButton::resizeEvent(QResizeEvent* e)
{
    const int upper = height() / 2;
    FUp->setGeometry(0, 0, width(), upper);
    FDown->setGeometry(0, upper, width(), height() - upper);
    QWidget::resizeEvent(e);
}

QIcon EyeGlyph(bool visible)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(60, 60, 60), 2.2);
    p.setPen(pen);
    QPainterPath lid;
    lid.moveTo(3, 16);
    lid.quadTo(16, 3, 29, 16);
    if (visible) {
        lid.quadTo(16, 29, 3, 16);
        p.drawPath(lid);
        p.setBrush(QColor(60, 60, 60));
        p.drawEllipse(QPointF(16, 16), 4.5, 4.5);
    } else {
        QPainterPath closed;
        closed.moveTo(3, 14);
        closed.quadTo(16, 26, 29, 14);
        p.drawPath(closed);
        for (int x : {8, 16, 24}) p.drawLine(QPointF(x, 20.5), QPointF(x + (x - 16) * 0.25, 25));
    }
    return QIcon(pm);
}

TFrameVisibilityIcon::TFrameVisibilityIcon(QWidget* parent) : QWidget(parent)
{
    resize(46, 38);
    FButton = new QToolButton(this);
    FButton->setObjectName("BtnToggle");
    FButton->setAutoRaise(true);
    FButton->setIconSize(QSize(24, 24));
    FButton->setIcon(EyeGlyph(true));
    FButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(FButton);
    QObject::connect(FButton, &QToolButton::clicked, this, [this] {
        SetEyeVisible(!FEyeVisible);
        FireBoundChange();
    });
}

void TFrameVisibilityIcon::SetEyeVisible(bool v)
{
    FEyeVisible = v;
    FButton->setIcon(EyeGlyph(v));
    if (OnVisibilityChange) OnVisibilityChange(v);
}

void TFrameVisibilityIcon::SetBoundValue(double v)
{
    // The model follows with compare-first; an unchanged state stays quiet here.
    if ((v != 0) != FEyeVisible) SetEyeVisible(v != 0);
}

} // namespace quillora
