#include "panels/widgets/BarSpinEdit.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cmath>

#include "foundation/ui/UIHelpers.h"
#include "params/SettingsModel.h"

namespace quillora {

namespace barspin_detail {

TSpinEditBox::TSpinEditBox(TFrBarSpinEdit& owner) : QDoubleSpinBox(&owner), FOwner(owner)
{
    setObjectName("SpinEdit");
    // Stored exactly; the frame shows it with its own decimals.
    setDecimals(12);
    setKeyboardTracking(false);
    setFocusPolicy(Qt::StrongFocus);
}

QString TSpinEditBox::textFromValue(double value) const
{
    QLocale loc = locale();
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc.toString(value, 'f', ShownDecimals);
}

double TSpinEditBox::valueFromText(const QString& text) const
{
    if (text == textFromValue(value())) return value();
    return QDoubleSpinBox::valueFromText(text);
}

void TSpinEditBox::ShowValue() { lineEdit()->setText(textFromValue(value())); }

void TSpinEditBox::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        FOwner.SpinEnter(e);
        return;
    }
    if (!e->text().isEmpty() || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        FOwner.SpinKeyTyped();
    QDoubleSpinBox::keyPressEvent(e);
}

void TSpinEditBox::mousePressEvent(QMouseEvent* e)
{
    FOwner.SpinClicked();
    QDoubleSpinBox::mousePressEvent(e);
}

void TSpinEditBox::leaveEvent(QEvent* e)
{
    FOwner.SpinLeft();
    QDoubleSpinBox::leaveEvent(e);
}

void TSpinEditBox::focusOutEvent(QFocusEvent* e)
{
    // Leaving the focus drops what was typed: the text returns to the value before the base
    // class reads it back.
    if (FOwner.InputViaKey()) ShowValue();
    FOwner.SpinFocusLost();
    QDoubleSpinBox::focusOutEvent(e);
}

void TSpinEditBox::wheelEvent(QWheelEvent* e) { e->ignore(); }

TDragProgressBar::TDragProgressBar(TFrBarSpinEdit& owner) : QProgressBar(&owner), FOwner(owner)
{
    setObjectName("ProgressBar");
    setTextVisible(false);
    setCursor(Qt::PointingHandCursor);
    setRange(0, 400);
    setValue(0);
    setFixedHeight(8);
}

void TDragProgressBar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    FOwner.FIsBarMouseDown = true;
    FOwner.ProgressAt(int(e->position().x()));
}

void TDragProgressBar::mouseMoveEvent(QMouseEvent* e)
{
    if (FOwner.FIsBarMouseDown) FOwner.ProgressAt(int(e->position().x()));
}

void TDragProgressBar::mouseReleaseEvent(QMouseEvent*) { FOwner.FIsBarMouseDown = false; }

TGaugeBar::TGaugeBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setObjectName("GaugeBar");
    setRange(0, 400);
    setFocusPolicy(Qt::StrongFocus);
}

void TGaugeBar::mousePressEvent(QMouseEvent* e)
{
    // Jumps to the clicked place, then drags from there.
    if (e->button() == Qt::LeftButton) {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
        if (!handle.contains(e->position().toPoint())) {
            const int span = std::max(1, groove.width() - handle.width());
            const int x = int(e->position().x()) - groove.x() - handle.width() / 2;
            setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), x, span, opt.upsideDown));
        }
    }
    QSlider::mousePressEvent(e);
}

void TGaugeBar::wheelEvent(QWheelEvent* e) { e->ignore(); }

} // namespace barspin_detail

using namespace barspin_detail;

TFrBarSpinEdit::TFrBarSpinEdit(QWidget* parent) : TFrBarSpinEdit(parent, false) {}

TFrBarSpinEdit::TFrBarSpinEdit(QWidget* parent, bool light) : QWidget(parent), FLight(light)
{
    Build();
}

TFrBarSpinEdit::~TFrBarSpinEdit() = default;

void TFrBarSpinEdit::Build()
{
    FSpinEdit = new TSpinEditBox(*this);
    FGaugeBar = new TGaugeBar(this);
    if (FLight) {
        resize(170, 32);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(FGaugeBar, 1);
        row->addWidget(FSpinEdit);
        FSpinEdit->setFixedWidth(52);
        FMin = 0;
        FMax = 1;
        UpdateSpinRange();
        SetSpinValue(1);
    } else {
        resize(170, 77);
        FProgressBar = new TDragProgressBar(*this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(1);
        column->addWidget(FSpinEdit);
        column->addWidget(FGaugeBar);
        column->addWidget(FProgressBar);
        FGaugeBar->hide();
        UpdateSpinRange();
    }
    FSpinEdit->ShownDecimals = FPrecision;
    FSpinEdit->ShowValue();
    UpdateIncrement();
    UpdateProgressColour();
    QObject::connect(FSpinEdit, &QDoubleSpinBox::valueChanged, this, [this](double) {
        // Arrow steps take the value; typing waits for Enter, a click or the mouse leaving.
        if (FSettingSpin || FInputViaKey) return;
        TakeSpinValue();
    });
    QObject::connect(FGaugeBar, &QSlider::valueChanged, this, [this](int position) { TrackChanged(position); });
    MapEditToBars();
}

void TFrBarSpinEdit::FireChange()
{
    FireBoundChange();
    if (OnChange) OnChange();
}

void TFrBarSpinEdit::UpdateSpinRange()
{
    // Equal bounds mean no clamping at all.
    FSettingSpin = true;
    if (FMin == FMax)
        FSpinEdit->setRange(-1e12, 1e12);
    else
        FSpinEdit->setRange(std::min(FMin, FMax), std::max(FMin, FMax));
    FSettingSpin = false;
}

void TFrBarSpinEdit::SetSpinValue(double v)
{
    FSettingSpin = true;
    FSpinEdit->setValue(v);
    FSettingSpin = false;
}

double TFrBarSpinEdit::Value() const
{
    const double v = FSpinEdit->value();
    if (FPrecision == 2 || FPrecision == 1) return RoundHalfEven(v, FPrecision);
    return v;
}

void TFrBarSpinEdit::SetValue(double v)
{
    if (!std::isfinite(v)) return;
    if (FMin != FMax) v = std::clamp(v, std::min(FMin, FMax), std::max(FMin, FMax));
    FInputViaKey = false;
    SetSpinValue(v);
    FSpinEdit->ShowValue();
    MapEditToBars();
}

int TFrBarSpinEdit::IntValue() const { return Rnd(Value()); }
int TFrBarSpinEdit::ValueAsInt() const { return Rnd(FSpinEdit->value()); }

double TFrBarSpinEdit::NormalziedValue() const
{
    const double range = std::abs(FMax - FMin);
    return range == 0 ? 0.0 : (Value() - FMin) / range;
}

void TFrBarSpinEdit::SetMinValue(double v)
{
    FMin = v;
    UpdateSpinRange();
    MapEditToBars();
}

void TFrBarSpinEdit::SetMaxValue(double v)
{
    FMax = v;
    UpdateSpinRange();
    MapEditToBars();
}

void TFrBarSpinEdit::SetValueType(TscValueType v)
{
    FValueType = v;
    FSpinEdit->ShownDecimals = v == TscValueType::scvtFloat ? FPrecision : 0;
    FSpinEdit->ShowValue();
    UpdateIncrement();
    MapEditToBars();
}

void TFrBarSpinEdit::SetPrecision(int v)
{
    FPrecision = std::clamp(v, 0, 255);
    FSpinEdit->ShownDecimals = FValueType == TscValueType::scvtFloat ? std::min(FPrecision, 12) : 0;
    FSpinEdit->ShowValue();
}

void TFrBarSpinEdit::SetSlotCount(int n)
{
    FSlotCount = std::uint16_t(std::clamp(n, 0, 65535));
    if (FLight) return;  // stored only
    if (FSlotCount > 0) {
        FProgressBar->setRange(0, FSlotCount - 1);
        SetSliderMode(true);
    } else {
        FProgressBar->setRange(0, 400);
        UpdateTrackRange();
        MapEditToBars();
    }
}

void TFrBarSpinEdit::SetSliderMode(bool v)
{
    if (FLight) return;
    const double kept = Value();
    FSliderMode = v;
    FGaugeBar->setVisible(v);
    FSpinEdit->setVisible(!v);
    FProgressBar->setVisible(!v);
    UpdateTrackRange();
    SetValue(kept);
    UpdateIncrement();
}

void TFrBarSpinEdit::UpdateTrackRange()
{
    int top = 400;
    if (!FLight && FSlotCount > 0)
        top = FSlotCount - 1;
    else if (!FLight && FSliderMode)
        top = 10;
    const QSignalBlocker block(FGaugeBar);
    FGaugeBar->setRange(0, top);
}

void TFrBarSpinEdit::UpdateIncrement()
{
    double step = 0.01;
    if (FValueType == TscValueType::scvtInteger)
        step = 1;
    else if (!FLight && FSliderMode)
        step = 0.1;
    FSpinEdit->setSingleStep(step);
}

QColor TFrBarSpinEdit::EditColor() const { return FSpinEdit->palette().color(QPalette::Base); }

void TFrBarSpinEdit::SetEditColor(const QColor& c)
{
    QPalette p = FSpinEdit->palette();
    p.setColor(QPalette::Base, c);
    FSpinEdit->setPalette(p);
}

void TFrBarSpinEdit::SetHint2(const QString& hint)
{
    FSpinEdit->setToolTip(hint);
    FGaugeBar->setToolTip(hint);
    if (FProgressBar) FProgressBar->setToolTip(hint);
}

void TFrBarSpinEdit::MapEditToBars(bool fireOnMove)
{
    const double v = FSpinEdit->value();
    const double range = FMax - FMin;
    const double t = range == 0 ? 0.0 : (v - FMin) / range;
    FMappingEditToBar = true;
    FMapFires = fireOnMove;
    if (FProgressBar) FProgressBar->setValue(Rnd(t * FProgressBar->maximum()));
    FGaugeBar->setValue(Rnd(t * FGaugeBar->maximum()));  // a move fires the change (TrackChanged)
    FMappingEditToBar = false;
    FMapFires = true;
}

void TFrBarSpinEdit::TrackChanged(int position)
{
    if (FMappingEditToBar) {
        if (FMapFires) FireChange();
        return;
    }
    const int trackMax = FGaugeBar->maximum();
    const double t = trackMax == 0 ? 0.0 : double(position) / trackMax;
    if (FLight) {
        SetSpinValue(FMin + (FMax - FMin) * t);
    } else {
        const int progressMax = FProgressBar->maximum();
        const int pp = Rnd(t * progressMax);
        FProgressBar->setValue(pp);
        SetSpinValue(FMin + (FMax - FMin) * (progressMax == 0 ? 0.0 : double(pp) / progressMax));
    }
    FInputViaKey = false;
    FSpinEdit->ShowValue();
    FireChange();
}

void TFrBarSpinEdit::ProgressAt(int x)
{
    const int pmin = FProgressBar->minimum(), pmax = FProgressBar->maximum();
    const int width = std::max(1, FProgressBar->width());
    const int pp = std::clamp(Rnd(pmin + double(pmax - pmin) * x / width), pmin, pmax);
    FProgressBar->setValue(pp);
    const double t = pmax == 0 ? 0.0 : double(pp) / pmax;
    SetSpinValue(FMin + (FMax - FMin) * t);
    FInputViaKey = false;
    FSpinEdit->ShowValue();
    {
        // The track follows quietly: one change event per drag step.
        const QSignalBlocker block(FGaugeBar);
        FGaugeBar->setValue(Rnd(t * FGaugeBar->maximum()));
    }
    FireChange();
}

void TFrBarSpinEdit::TakeSpinValue()
{
    // One change event for the taken value, whether or not the track moved.
    MapEditToBars(false);
    FireChange();
}

void TFrBarSpinEdit::SpinEnter(QKeyEvent* e)
{
    FSettingSpin = true;
    FSpinEdit->interpretText();
    FSettingSpin = false;
    FInputViaKey = false;
    FSpinEdit->ShowValue();
    TakeSpinValue();
    if (OnKeyPress) OnKeyPress(e);
}

void TFrBarSpinEdit::SpinClicked()
{
    if (!FInputViaKey) return;
    FSettingSpin = true;
    FSpinEdit->interpretText();
    FSettingSpin = false;
    FInputViaKey = false;
    TakeSpinValue();
}

void TFrBarSpinEdit::SpinLeft() { SpinClicked(); }

void TFrBarSpinEdit::UpdateProgressColour()
{
    if (!FProgressBar) return;
    QPalette p = FProgressBar->palette();
    p.setColor(QPalette::Highlight, isEnabled() ? palette().color(QPalette::Active, QPalette::Highlight)
                                                : palette().color(QPalette::Disabled, QPalette::WindowText));
    FProgressBar->setPalette(p);
}

void TFrBarSpinEdit::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) UpdateProgressColour();
    QWidget::changeEvent(e);
}

void TFrBarSpinEdit::ApplyRow(const TSettingInfo& row)
{
    SetValueType(row.Kind == TSettingKind::skFloat ? TscValueType::scvtFloat : TscValueType::scvtInteger);
    SetPrecision(row.Kind == TSettingKind::skFloat ? row.Decimals : 0);
    FMin = row.Min;
    FMax = row.Max;
    UpdateSpinRange();
    MapEditToBars();
}

TFrBarSpinEdit2::TFrBarSpinEdit2(QWidget* parent) : TFrBarSpinEdit(parent, true) {}

} // namespace quillora
