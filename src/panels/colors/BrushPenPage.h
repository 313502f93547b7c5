#pragma once
// The colour panel's brush-pen page: the simplified panel shown instead of the whole panel while
// the painter works with the brush pen. It holds the loading gradient (shown, not edited), large
// pans to press, the brush's very-easy wetness as a bar of twelve levels with the level the brush
// was loaded at marked on it, the inkstone that wets the brush and the towel that dries it, the
// ink-consumption switch and an eraser button. The page only lays the controls out; the panel
// (TFrColors) gives them their effect.

#include <QWidget>

class QCheckBox;
class QLabel;
class QToolButton;

namespace quillora {

class TGradientEditor;
class TmbColorPalette;

// A bar of the very-easy wetness levels (0 to 12) filled to its value, with a mark at the level
// the brush was loaded at (its reload level), so the painter sees how much ink a stroke used.
class TWetnessBar : public QWidget {
public:
    static constexpr int MaxLevel = 12;
    explicit TWetnessBar(QWidget* parent = nullptr);
    int Value() const { return FValue; }
    int Threshold() const { return FThreshold; }
    // Both clamped to 0..MaxLevel; repaints on change.
    void SetValue(int v);
    void SetThreshold(int v);
    QSize sizeHint() const override;
protected:
    void paintEvent(QPaintEvent* e) override;
private:
    int FValue = 6;
    int FThreshold = 6;
};

class TBrushPenPage : public QWidget {
public:
    explicit TBrushPenPage(QWidget* parent = nullptr);

    TGradientEditor* GradientEditor_Wacom() const { return FGradient; }
    TmbColorPalette* mbColorPalette_wacom() const { return FPalette; }
    QToolButton* Image32Inkstone() const { return FInkstone; }
    QToolButton* Image32_TowelVE() const { return FTowel; }
    TWetnessBar* scProgressBar_BrushPenUI_Wetness() const { return FBar; }
    QLabel* scGPLabel_BrushPen_Wetness() const { return FLabel; }
    QToolButton* SpeedButton_Eraser() const { return FEraser; }

private:
    TGradientEditor* FGradient = nullptr;
    TmbColorPalette* FPalette = nullptr;
    QToolButton* FInkstone = nullptr;
    QToolButton* FTowel = nullptr;
    TWetnessBar* FBar = nullptr;
    QLabel* FLabel = nullptr;
    QToolButton* FEraser = nullptr;
};

} // namespace quillora
