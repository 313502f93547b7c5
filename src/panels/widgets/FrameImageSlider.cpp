#include "panels/widgets/FrameImageSlider.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "panels/widgets/BarSpinEdit.h"
#include "panels/widgets/PanelText.h"

namespace quillora {

TImageClick::TImageClick(QWidget* parent) : QWidget(parent)
{
    setFixedWidth(48);
    setCursor(Qt::PointingHandCursor);
}

void TImageClick::SetPicture(const QPixmap& p)
{
    FPicture = p;
    update();
}

void TImageClick::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(Alpha() / 255.0);
    if (FPicture.isNull()) {
        painter.drawText(rect(), Qt::AlignCenter, FFallback);
        return;
    }
    const QSize fitted = FPicture.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, FPicture);
}

void TImageClick::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && OnClick) OnClick();
}

TFrameImageSlider::TFrameImageSlider(QWidget* parent) : QWidget(parent)
{
    resize(212, 35);
    FImage0 = new TImageClick(this);
    FImage0->setObjectName("Image321");
    FImage1 = new TImageClick(this);
    FImage1->setObjectName("Image322");
    FImage0->SetFallbackText(QStringLiteral("\u2212"));
    FImage1->SetFallbackText(QStringLiteral("+"));
    FBarSpinEdit = new TFrBarSpinEdit(this);
    FBarSpinEdit->setObjectName("BarSpinEdit");
    FBarSpinEdit->SetValueType(TscValueType::scvtFloat);
    FBarSpinEdit->SetMinValue(0);
    FBarSpinEdit->SetMaxValue(1);
    FBarSpinEdit->SetSlotCount(0);
    FBarSpinEdit->SetSliderMode(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(FImage0);
    row->addWidget(FBarSpinEdit, 1);
    row->addWidget(FImage1);
    FImage0->OnClick = [this] { Decrement(); };
    FImage1->OnClick = [this] { Increment(); };
    FBarSpinEdit->OnChange = [this] {
        FFired = true;
        UpdateHint();
        FireBoundChange();
        if (OnChange) OnChange();
    };
    UpdateHint();
}

double TFrameImageSlider::Value() const { return FBarSpinEdit->Value(); }
void TFrameImageSlider::SetValue(double v) { FBarSpinEdit->SetValue(v); }
double TFrameImageSlider::MinValue() const { return FBarSpinEdit->MinValue(); }
void TFrameImageSlider::SetMinValue(double v) { FBarSpinEdit->SetMinValue(v); }
double TFrameImageSlider::MaxValue() const { return FBarSpinEdit->MaxValue(); }
void TFrameImageSlider::SetMaxValue(double v) { FBarSpinEdit->SetMaxValue(v); }
int TFrameImageSlider::Slots() const { return FBarSpinEdit->SlotCount(); }

void TFrameImageSlider::SetSlots(int n)
{
    FBarSpinEdit->SetSlotCount(n);
    if (n != 0) SetUseSpinEdit(false);
}

void TFrameImageSlider::SetUseSpinEdit(bool v)
{
    FUseSpinEdit = Slots() > 0 ? false : v;
    FBarSpinEdit->SetSliderMode(!FUseSpinEdit);
    UpdateHint();
}

void TFrameImageSlider::SetPlusMinus(bool v)
{
    FPlusMinus = v;
    UpdateHint();
}

void TFrameImageSlider::SetHint(const QString& v)
{
    FHint = v;
    UpdatePictureHints();
    UpdateHint();
}

void TFrameImageSlider::SetHintLong(const QString& v)
{
    FHintLong = v;
    UpdateHint();
}

void TFrameImageSlider::SetCustomHint(const QString& v)
{
    FCustomHint = v;
    UpdateHint();
}

void TFrameImageSlider::SetHintBitmap0(const QString& v)
{
    FHintBitmap0 = v;
    FImage0->setToolTip(PanelTr(v.toUtf8().constData()));
}

void TFrameImageSlider::SetHintBitmap1(const QString& v)
{
    FHintBitmap1 = v;
    FImage1->setToolTip(PanelTr(v.toUtf8().constData()));
}

void TFrameImageSlider::SetBitmap0(const QPixmap& p) { FImage0->SetPicture(p); }
void TFrameImageSlider::SetBitmap1(const QPixmap& p) { FImage1->SetPicture(p); }

void TFrameImageSlider::UpdatePictureHints()
{
    if (FHint.isEmpty()) return;
    const QString hint = PanelTr(FHint.toUtf8().constData());
    FImage0->setToolTip(FHintBitmap0.isEmpty() ? "- " + hint : PanelTr(FHintBitmap0.toUtf8().constData()));
    FImage1->setToolTip(FHintBitmap1.isEmpty() ? "+ " + hint : PanelTr(FHintBitmap1.toUtf8().constData()));
}

void TFrameImageSlider::Increment() { IncrementStep(FBarSpinEdit->Increment()); }
void TFrameImageSlider::Decrement() { DecrementStep(FBarSpinEdit->Increment()); }
void TFrameImageSlider::IncrementStep(double step) { StepBy(step); }
void TFrameImageSlider::DecrementStep(double step) { StepBy(-step); }

void TFrameImageSlider::StepBy(double step)
{
    // A picture click is the user's change: it is announced even when the step is finer than a
    // track position (a programmatic write that leaves the track in place is silent).
    const double before = Value();
    FFired = false;
    SetValue(before + step);
    if (!FFired && Value() != before) FBarSpinEdit->OnChange();
}

void TFrameImageSlider::UpdateHint()
{
    if (!FCustomHint.isEmpty()) {
        FDerivedHint.clear();
        FBarSpinEdit->SetHint2(FCustomHint);
        return;
    }
    const int d = FUseSpinEdit ? 2 : 1;
    const double v = Value();
    FDerivedHint = FHint + ": " + (FPlusMinus && v > 0 ? "+" : "") + QString::number(v, 'f', d);
    FBarSpinEdit->SetHint2(FHintLong.isEmpty() ? FDerivedHint : FDerivedHint + "\r\n" + FHintLong);
}

void TFrameImageSlider::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) {
        FImage0->update();
        FImage1->update();
    }
    QWidget::changeEvent(e);
}

void TFrameImageSlider::ApplyRow(const TSettingInfo& row) { FBarSpinEdit->ApplyRow(row); }

} // namespace quillora
