#include "panels/widgets/FrameSlider.h"

#include <QBoxLayout>
#include <QEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "foundation/ui/UIHelpers.h"
#include "panels/widgets/PanelText.h"
#include "panels/widgets/BarSpinEdit.h"

namespace quillora {

TFrameSlider::TFrameSlider(QWidget* parent) : QWidget(parent)
{
    resize(170, 32);
    FLabelCaption = new QLabel("Caption", this);
    FLabelCaption->setObjectName("Label_caption");
    FGaugeBar = new QSlider(Qt::Horizontal, this);
    FGaugeBar->setObjectName("GaugeBar");
    FGaugeBar->setRange(0, 100);
    FLabelValue = new QLabel("0.00", this);
    FLabelValue->setObjectName("Label_value");
    FLabelValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FLabelValue->setMinimumWidth(34);
    FSpinEdit = new QDoubleSpinBox(this);
    FSpinEdit->setObjectName("BMDSpinEdit");
    FSpinEdit->setSingleStep(0.01);
    FSpinEdit->setRange(0, 1);
    FSpinEdit->setDecimals(2);
    FSpinEdit->hide();
    FBarSpinEdit = new TFrBarSpinEdit(this);
    FBarSpinEdit->setObjectName("BarSpinEdit");
    FBarSpinEdit->SetValueType(TscValueType::scvtInteger);
    FBarSpinEdit->SetMaxValue(10);
    FBarSpinEdit->SetSlotCount(11);
    FBarSpinEdit->hide();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->addWidget(FLabelCaption);
    row->addWidget(FGaugeBar, 1);
    row->addWidget(FSpinEdit, 1);
    row->addWidget(FLabelValue);
    row->addWidget(FBarSpinEdit, 1);
    ReRangeBar(true);
    QObject::connect(FGaugeBar, &QSlider::valueChanged, this, [this](int p) { BarChanged(p); });
    QObject::connect(FSpinEdit, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (FInternallySettingValue) return;
        FValue = Clamped(v);
        Changed();
    });
    FBarSpinEdit->OnChange = [this] {
        if (FInternallySettingValue || !FBarSpinEdit->isVisible()) return;
        FValue = Clamped(FBarSpinEdit->Value());
        Changed();
    };
}

double TFrameSlider::Clamped(double v) const
{
    return std::max(std::min(v, std::max(FMin, FMax)), std::min(FMin, FMax));
}

int TFrameSlider::BarPosition(double v) const
{
    if (FSlots > 0) {
        const double range = FMax - FMin;
        return range == 0 ? 0 : Rnd((v - FMin) / range * (FSlots - 1));
    }
    return Rnd(v * std::pow(10.0, FPrecision));
}

void TFrameSlider::ReRangeBar(bool internally)
{
    int lo = 0, hi = FSlots > 0 ? FSlots - 1 : 0;
    if (FSlots == 0) {
        const double scale = std::pow(10.0, FPrecision);
        lo = Rnd(FMin * scale);
        hi = Rnd(FMax * scale);
    }
    const int before = FGaugeBar->value();
    {
        const QSignalBlocker block(FGaugeBar);
        FGaugeBar->setRange(lo, std::max(lo, hi));
        FGaugeBar->setValue(BarPosition(FValue));
    }
    const int after = FGaugeBar->value();
    if (after == before) return;
    const bool was = FInternallySettingValue;
    FInternallySettingValue = internally;
    BarChanged(after);
    FInternallySettingValue = was;
}

void TFrameSlider::BarChanged(int position)
{
    if (!FInternallySettingValue) {
        const int span = FGaugeBar->maximum() - FGaugeBar->minimum();
        const double t = span == 0 ? 0.0 : double(position - FGaugeBar->minimum()) / span;
        FValue = FMin + t * (FMax - FMin);
    }
    Changed();
}

void TFrameSlider::Changed()
{
    {
        const QSignalBlocker block(FSpinEdit);
        FSpinEdit->setValue(FValue);
    }
    ShowValueLabel();
    if (FIgnoreChange || !FDoOnChange) return;
    FireBoundChange();
    if (OnChange) OnChange();
}

void TFrameSlider::ShowValueLabel()
{
    FLabelValue->setText(QString::number(FValue, 'f', FPrecision) + FUnitText);
}

void TFrameSlider::SetValue(double v)
{
    if (!std::isfinite(v)) return;
    FValue = Clamped(v);
    FInternallySettingValue = true;
    FGaugeBar->setValue(BarPosition(FValue));
    {
        const QSignalBlocker block(FBarSpinEdit);
        FBarSpinEdit->SetValue(FValue);
    }
    FInternallySettingValue = false;
    if (IsOff()) FLabelValue->setText(PanelTr("Off"));
}

void TFrameSlider::SetValueNoOnChange(double v)
{
    FDoOnChange = false;
    SetValue(v);
    FDoOnChange = true;
}

int TFrameSlider::IntValue() const { return Rnd(FValue); }

bool TFrameSlider::IsOff() const { return Rnd(FValue) == FOffValue; }

double TFrameSlider::NormalizedValue() const
{
    const int span = FGaugeBar->maximum() - FGaugeBar->minimum();
    return span == 0 ? 0.0 : double(FGaugeBar->value() - FGaugeBar->minimum()) / span;
}

void TFrameSlider::SetMin(double v)
{
    FMin = v;
    FValue = Clamped(FValue);
    {
        const QSignalBlocker block(FSpinEdit);  // the spin edit's own clamping is not a user change
        FSpinEdit->setMinimum(v);
    }
    ReRangeBar(false);
}

void TFrameSlider::SetMax(double v)
{
    FMax = v;
    FValue = Clamped(FValue);
    {
        const QSignalBlocker block(FSpinEdit);
        FSpinEdit->setMaximum(v);
    }
    ReRangeBar(false);
}

void TFrameSlider::SetPrecision(int v)
{
    FPrecision = std::clamp(v, 0, 8);
    {
        const QSignalBlocker block(FSpinEdit);
        FSpinEdit->setDecimals(FPrecision);
        FSpinEdit->setSingleStep(1.0 / std::pow(10.0, FPrecision));
    }
    ReRangeBar(false);
    ShowValueLabel();
}

void TFrameSlider::SetOffValue(int v)
{
    FOffValue = v;
    if (IsOff())
        FLabelValue->setText(PanelTr("Off"));
    else
        ShowValueLabel();
}

void TFrameSlider::SetUnitText(const QString& v)
{
    FUnitText = v;
    if (!IsOff()) ShowValueLabel();
}

void TFrameSlider::SetSlots(int n)
{
    FSlots = std::uint16_t(std::clamp(n, 0, 65535));
    ReRangeBar(FSlots == 0);  // back to continuous keeps the exact value
}

void TFrameSlider::SetPlusMinus(bool v)
{
    FPlusMinus = v;
    SetMin(v ? -1 : 0);
    SetMax(1);
}

QString TFrameSlider::Caption() const { return FLabelCaption->text(); }
void TFrameSlider::SetCaption(const QString& v) { FLabelCaption->setText(v); }

void TFrameSlider::SetShowCaption(bool v)
{
    FShowCaption = v;
    FLabelCaption->setVisible(v && !FJustSlider);
}

void TFrameSlider::SetJustSlider(bool v)
{
    FJustSlider = v;
    FLabelCaption->setVisible(!v && FShowCaption);
    FLabelValue->setVisible(!v && !FUseSpinEdit);
}

void TFrameSlider::SetUseSpinEdit(bool v)
{
    FUseSpinEdit = v;
    FSpinEdit->setVisible(v);
    FGaugeBar->setVisible(!v);
    FLabelValue->setVisible(!v && !FJustSlider);
}

int TFrameSlider::BarWidth() const { return FGaugeBar->width(); }
void TFrameSlider::SetBarWidth(int v) { FGaugeBar->setFixedWidth(std::max(0, v)); }

void TFrameSlider::SetValueLabelWidth(int v)
{
    // Logical pixels already follow the screen; the stored scale is for device-pixel work only.
    FLabelValue->setFixedWidth(std::max(0, v));
}

void TFrameSlider::Increment() { FGaugeBar->setValue(FGaugeBar->value() + 1); }
void TFrameSlider::Decrement() { FGaugeBar->setValue(FGaugeBar->value() - 1); }

void TFrameSlider::resizeEvent(QResizeEvent* e)
{
    FIgnoreChange = true;
    {
        const QSignalBlocker block(FSpinEdit);
        FSpinEdit->setDecimals(FPrecision);
    }
    FBarSpinEdit->SetValueType(FPrecision > 0 ? TscValueType::scvtFloat : TscValueType::scvtInteger);
    FIgnoreChange = false;
    QWidget::resizeEvent(e);
}

void TFrameSlider::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) {
        for (QWidget* w : {static_cast<QWidget*>(FGaugeBar), static_cast<QWidget*>(FLabelCaption),
                           static_cast<QWidget*>(FLabelValue), static_cast<QWidget*>(FSpinEdit)})
            w->setEnabled(isEnabled());
    }
    QWidget::changeEvent(e);
}

void TFrameSlider::ApplyRow(const TSettingInfo& row)
{
    FDoOnChange = false;
    SetPrecision(row.Kind == TSettingKind::skFloat ? row.Decimals : 0);
    if (row.Min > FMax) {
        SetMax(row.Max);
        SetMin(row.Min);
    } else {
        SetMin(row.Min);
        SetMax(row.Max);
    }
    FDoOnChange = true;
}

} // namespace quillora
