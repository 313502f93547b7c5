#pragma once
// The bar spin edit: a number editor with a thin progress bar below it that the user drags, or
// in slider mode a track bar alone. TFrBarSpinEdit2 is its lighter twin: the spin edit at the
// right of a track bar, no progress bar, no slider mode.
//
// The value lives in the spin edit, unrounded; reading Value rounds it to Precision (two and one
// decimals only, halves to even). Change events fire synchronously from the setter or the input
// handler that caused them.

#include <QDoubleSpinBox>
#include <QProgressBar>
#include <QSlider>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "panels/widgets/ValueWidget.h"

class QKeyEvent;

namespace quillora {

enum class TscValueType { scvtInteger, scvtFloat };

class TFrBarSpinEdit;

namespace barspin_detail {
// The spin edit: shows the value with the frame's decimals but stores it exactly, and tells the
// frame about typing, Enter, clicks, the mouse leaving and focus loss.
class TSpinEditBox : public QDoubleSpinBox {
public:
    explicit TSpinEditBox(TFrBarSpinEdit& owner);
    int ShownDecimals = 2;
    QString textFromValue(double value) const override;
    // The unedited text of the value reads back the exact value, not its rounded display.
    double valueFromText(const QString& text) const override;
    void ShowValue();  // the text of the current value, typing discarded
protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
private:
    TFrBarSpinEdit& FOwner;
};
// The thin bar the user drags to set the value.
class TDragProgressBar : public QProgressBar {
public:
    explicit TDragProgressBar(TFrBarSpinEdit& owner);
protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
private:
    TFrBarSpinEdit& FOwner;
};
// A track bar that jumps to the clicked place and ignores the wheel.
class TGaugeBar : public QSlider {
public:
    TGaugeBar(QWidget* parent);
protected:
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
};
} // namespace barspin_detail

class TFrBarSpinEdit : public QWidget, public TValueWidget {
public:
    explicit TFrBarSpinEdit(QWidget* parent = nullptr);
    ~TFrBarSpinEdit() override;

    double Value() const;
    void SetValue(double v);
    int IntValue() const;
    int ValueAsInt() const;
    double NormalziedValue() const;
    double MinValue() const { return FMin; }
    void SetMinValue(double v);
    double MaxValue() const { return FMax; }
    void SetMaxValue(double v);
    TscValueType ValueType() const { return FValueType; }
    void SetValueType(TscValueType v);
    int Precision() const { return FPrecision; }
    void SetPrecision(int v);
    int SlotCount() const { return FSlotCount; }
    void SetSlotCount(int n);
    bool SliderMode() const { return FSliderMode; }
    void SetSliderMode(bool v);
    double Increment() const { return FSpinEdit->singleStep(); }
    QColor EditColor() const;
    void SetEditColor(const QColor& c);
    void SetHint2(const QString& hint);

    // OnChange and OnValueChange are one event under two names.
    std::function<void()> OnChange;
    std::function<void()>& OnValueChange = OnChange;
    std::function<void(QKeyEvent*)> OnKeyPress;  // observer: a key in the edit

    // Parts, by the names the frame gives them.
    QDoubleSpinBox* SpinEdit() const { return FSpinEdit; }
    QProgressBar* ProgressBar() const { return FProgressBar; }
    QSlider* GaugeBar() const { return FGaugeBar; }
    bool InputViaKey() const { return FInputViaKey; }

    void ApplyRow(const TSettingInfo& row) override;
    double BoundValue() const override { return Value(); }
    void SetBoundValue(double v) override { SetValue(v); }

protected:
    TFrBarSpinEdit(QWidget* parent, bool light);
    void changeEvent(QEvent* e) override;

private:
    friend class barspin_detail::TSpinEditBox;
    friend class barspin_detail::TDragProgressBar;
    void Build();
    void FireChange();
    void MapEditToBars(bool fireOnMove = true);
    void TrackChanged(int position);
    void ProgressAt(int x);
    void TakeSpinValue();  // value to bars, then the change event
    void SpinKeyTyped() { FInputViaKey = true; }
    void SpinEnter(QKeyEvent* e);
    void SpinClicked();
    void SpinLeft();
    void SpinFocusLost() { FInputViaKey = false; }
    void UpdateIncrement();
    void UpdateTrackRange();
    void UpdateProgressColour();
    void UpdateSpinRange();
    void SetSpinValue(double v);  // without the spin edit's own change handling

    bool FLight;
    barspin_detail::TSpinEditBox* FSpinEdit = nullptr;
    barspin_detail::TDragProgressBar* FProgressBar = nullptr;
    barspin_detail::TGaugeBar* FGaugeBar = nullptr;
    bool FIsBarMouseDown = false;
    std::uint16_t FSlotCount = 0;
    bool FSliderMode = false;
    bool FInputViaKey = false;
    bool FMappingEditToBar = false;
    bool FSettingSpin = false;
    bool FMapFires = true;
    int FPrecision = 2;
    double FMin = 0, FMax = 400;
    TscValueType FValueType = TscValueType::scvtFloat;
};

class TFrBarSpinEdit2 : public TFrBarSpinEdit {
public:
    explicit TFrBarSpinEdit2(QWidget* parent = nullptr);
};

} // namespace quillora
