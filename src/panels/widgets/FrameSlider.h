#pragma once
// The labelled slider: caption at the left, track bar, value label at the right. It keeps the
// exact value written to it; the bar shows it at 10^Precision steps per unit (or at Slots
// positions), and a user change snaps to those steps. An integer OffValue shows "Off".

#include <QDoubleSpinBox>
#include <QLabel>
#include <QSlider>
#include <QWidget>
#include <climits>
#include <cstdint>
#include <functional>

#include "panels/widgets/ValueWidget.h"

namespace quillora {

class TFrBarSpinEdit;

class TFrameSlider : public QWidget, public TValueWidget {
public:
    explicit TFrameSlider(QWidget* parent = nullptr);

    double Value() const { return FValue; }
    void SetValue(double v);
    void SetValueNoOnChange(double v);
    int IntValue() const;
    double Min() const { return FMin; }
    void SetMin(double v);
    double Max() const { return FMax; }
    void SetMax(double v);
    double Range() const { return FMax - FMin; }
    double NormalizedValue() const;
    void SetNormalizedValue(double v) { SetValue(FMin + (FMax - FMin) * v); }
    int Precision() const { return FPrecision; }
    void SetPrecision(int v);
    int OffValue() const { return FOffValue; }
    void SetOffValue(int v);
    bool IsOff() const;
    QString UnitText() const { return FUnitText; }
    void SetUnitText(const QString& v);
    int Slots() const { return FSlots; }
    void SetSlots(int n);
    bool PlusMinus() const { return FPlusMinus; }
    void SetPlusMinus(bool v);
    QString Caption() const;
    void SetCaption(const QString& v);
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool v);
    bool JustSlider() const { return FJustSlider; }
    void SetJustSlider(bool v);
    bool UseSpinEdit() const { return FUseSpinEdit; }
    void SetUseSpinEdit(bool v);
    int BarWidth() const;
    void SetBarWidth(int v);
    int SliderWidth() const { return BarWidth(); }
    void SetValueLabelWidth(int v);
    double DPIScale() const { return FDPIScale; }
    void SetDPIScale(double v) { FDPIScale = v; }
    void Increment();
    void Decrement();

    std::function<void()> OnChange;

    QLabel* LabelCaption() const { return FLabelCaption; }
    QLabel* LabelValue() const { return FLabelValue; }
    QSlider* GaugeBar() const { return FGaugeBar; }
    QDoubleSpinBox* BMDSpinEdit() const { return FSpinEdit; }
    TFrBarSpinEdit* BarSpinEdit() const { return FBarSpinEdit; }

    void ApplyRow(const TSettingInfo& row) override;
    double BoundValue() const override { return Value(); }
    void SetBoundValue(double v) override { SetValue(v); }
    bool KeepsExactValue() const override { return true; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    int BarPosition(double v) const;
    void ReRangeBar(bool internally);
    void BarChanged(int position);
    void Changed();  // label, spin edit and change event after the value moved
    void ShowValueLabel();
    double Clamped(double v) const;

    QLabel* FLabelCaption;
    QSlider* FGaugeBar;
    QLabel* FLabelValue;
    QDoubleSpinBox* FSpinEdit;
    TFrBarSpinEdit* FBarSpinEdit;
    double FValue = 0;
    int FPrecision = 2;
    double FMax = 1, FMin = 0;
    bool FInternallySettingValue = false;
    bool FJustSlider = false;
    bool FShowCaption = true;
    int FOffValue = INT_MAX;
    bool FDoOnChange = true;
    QString FUnitText;
    std::uint16_t FSlots = 0;
    bool FPlusMinus = false;
    bool FUseSpinEdit = false;
    double FDPIScale = 1;
    bool FIgnoreChange = false;
};

} // namespace quillora
