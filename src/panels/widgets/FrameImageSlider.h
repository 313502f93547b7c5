#pragma once
// A bar spin edit between two pictures: the left one steps the value down, the right one up.
// Its hint shows the value; disabled, the pictures are drawn at half opacity.

#include <QPixmap>
#include <QWidget>
#include <functional>

#include "panels/widgets/ValueWidget.h"

namespace quillora {

class TFrBarSpinEdit;

// A picture that is clicked: drawn fitted into its rectangle at full or half opacity.
class TImageClick : public QWidget {
public:
    explicit TImageClick(QWidget* parent = nullptr);
    void SetPicture(const QPixmap& p);
    const QPixmap& Picture() const { return FPicture; }
    int Alpha() const { return isEnabled() ? 255 : 128; }
    // Drawn instead while there is no picture.
    void SetFallbackText(const QString& t) { FFallback = t; update(); }
    std::function<void()> OnClick;
protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
private:
    QPixmap FPicture;
    QString FFallback;
};

class TFrameImageSlider : public QWidget, public TValueWidget {
public:
    explicit TFrameImageSlider(QWidget* parent = nullptr);

    double Value() const;
    void SetValue(double v);
    double MinValue() const;
    void SetMinValue(double v);
    double MaxValue() const;
    void SetMaxValue(double v);
    int Slots() const;
    void SetSlots(int n);
    bool UseSpinEdit() const { return FUseSpinEdit; }
    void SetUseSpinEdit(bool v);
    bool PlusMinus() const { return FPlusMinus; }
    void SetPlusMinus(bool v);
    QString Hint() const { return FHint; }
    void SetHint(const QString& v);
    QString HintLong() const { return FHintLong; }
    void SetHintLong(const QString& v);
    QString CustomHint() const { return FCustomHint; }
    void SetCustomHint(const QString& v);
    QString HintBitmap0() const { return FHintBitmap0; }
    void SetHintBitmap0(const QString& v);
    QString HintBitmap1() const { return FHintBitmap1; }
    void SetHintBitmap1(const QString& v);
    void SetBitmap0(const QPixmap& p);
    void SetBitmap1(const QPixmap& p);

    void Increment();
    void Decrement();
    void IncrementStep(double customIncrement);
    void DecrementStep(double customIncrement);
    void UpdateHint();
    QString GetDerivedHint() const { return FDerivedHint; }
    double CustomIncrement() const { return FCustomIncrement; }

    std::function<void()> OnChange;

    TImageClick* Image321() const { return FImage0; }
    TImageClick* Image322() const { return FImage1; }
    TFrBarSpinEdit* BarSpinEdit() const { return FBarSpinEdit; }

    void ApplyRow(const TSettingInfo& row) override;
    double BoundValue() const override { return Value(); }
    void SetBoundValue(double v) override { SetValue(v); }

protected:
    void changeEvent(QEvent* e) override;

private:
    void UpdatePictureHints();
    void StepBy(double step);

    TImageClick* FImage0;
    TImageClick* FImage1;
    TFrBarSpinEdit* FBarSpinEdit;
    QString FHint, FHintLong, FCustomHint, FDerivedHint, FHintBitmap0, FHintBitmap1;
    bool FPlusMinus = false;
    bool FUseSpinEdit = false;
    double FCustomIncrement = 0.1;
    bool FFired = false;
};

} // namespace quillora
