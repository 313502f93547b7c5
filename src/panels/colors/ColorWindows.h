#pragma once
// The colour components around the colour panel: the RGB/HSV slider selector, the colour swatch
// button with its drop-down picker, and the pan-set editor.

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/Colors.h"
#include "panels/colors/PanSet.h"
#include "panels/widgets/ValueWidget.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class QToolButton;

namespace quillora {

class THSLRingPicker;
class TFrameImageSlider;
class TSettingsModel;
class TWidgetBinder;
class TmbColorPalette;

// Red, green, blue, hue, saturation, value and luminance sliders with spin edits and a hex field.
class TFrRGBSelector : public QWidget {
public:
    explicit TFrRGBSelector(QWidget* parent = nullptr);
    TColor Color() const { return FColor; }
    // Shows the colour; OnChanged fires only for the user's changes.
    void SetColor(TColor c);
    std::function<void()> OnChanged;
    QSlider* Slider(int channel) const { return FSliders[std::size_t(channel)]; }  // 0 R .. 6 L
    QLineEdit* HexEdit() const { return FHex; }
private:
    void FromChannel(int channel, int value);
    void Show();
    std::vector<QSlider*> FSliders;
    std::vector<QSpinBox*> FSpins;
    QLineEdit* FHex;
    TColor FColor = 0;
    bool FShowing = false;
};

// The drop-down picker: a ring with the new and the previous colour, and OK.
class TFormPopUpColorPicker : public QWidget {
public:
    TFormPopUpColorPicker();
    // Shows the picker below anchor with color; OnPicked gets the colour when OK is pressed.
    void PopUp(QWidget& anchor, TColor color);
    THSLRingPicker* Ring() const { return FRing; }
    QPushButton* ButtonOK() const { return FOK; }
    std::function<void(TColor)> OnPicked;
    // Each colour the painter moves the ring to, before OK.
    std::function<void(TColor)> OnPicking;
private:
    THSLRingPicker* FRing;
    QLabel* FNew;
    QLabel* FOld;
    QPushButton* FOK;
};

// A colour swatch; pressing it drops the shared picker down. Bound to colour rows.
class TFrameColorButton : public QWidget, public TValueWidget {
public:
    explicit TFrameColorButton(QWidget* parent = nullptr);
    TColor SelectedColor() const { return FColor; }
    void SetSelectedColor(TColor c);  // fires OnChange when it differs
    std::function<void()> OnChange;
    // The colour its picker shows while the painter picks (the button keeps its own until OK).
    std::function<void(TColor)> OnPicking;
    QToolButton* Button() const { return FButton; }
    static TFormPopUpColorPicker& Picker();

    void ApplyRow(const TSettingInfo&) override {}
    double BoundValue() const override { return double(FColor); }
    void SetBoundValue(double v) override { SetSelectedColor(TColor(v)); }
private:
    QToolButton* FButton;
    TColor FColor = 0xFFFFFF;
};

// A one-slider window mirroring the colour panel's "Deposition Blend": both are bound to the same
// row, so either moves the other.
class TUIColorBlend : public QWidget {
public:
    TUIColorBlend(TSettingsModel& model, QWidget* parent = nullptr);
    ~TUIColorBlend() override;
    TFrameImageSlider* Slider() const { return FSlider; }
private:
    TFrameImageSlider* FSlider;
    std::unique_ptr<TWidgetBinder> FBinder;
};

// The pan-set editor ("Edit Pan Set"): colours, names and the set's name; random ramps; text
// exchange through the clipboard. The caller reads Pans() and PanSetName() after Save.
class TDialogEditColorPans : public QDialog {
public:
    explicit TDialogEditColorPans(QWidget* parent = nullptr);
    void AssignPanSet(const QString& setName, const TPanSet& pans, int cellSize);
    QString PanSetName() const;
    TPanSet Pans() const;
    void RandomizePans(int colorCount, unsigned seed);
    void ExportColorsToClipBoard();
    // Reads the clipboard's text; returns false (and says why) when nothing was imported.
    bool ImportColorsFromClipBoard();
    TmbColorPalette* Palette() const { return FPalette; }
    THSLRingPicker* Ring() const { return FRing; }
    QPlainTextEdit* Names() const { return FNames; }
    QLabel* CopiedNotice() const { return FNotice; }
    int RandomRuns() const { return FRuns; }
private:
    void NamesEdited();
    void ShowSelected();
    QLineEdit* FName;
    TmbColorPalette* FPalette;
    QPlainTextEdit* FNames;
    QLabel* FNamesLabel;
    THSLRingPicker* FRing;
    TFrRGBSelector* FRGB;
    QLabel* FNotice;
    QTimer* FNoticeTimer;
    QString FOriginalName;
    int FRuns = 0;
    bool FSyncing = false;
};

} // namespace quillora
