#pragma once
// The quick colour picker ("Quick Color Picker"): a saturation/lightness area with a hue bar from
// which the painter loads paint straight into the brush, shown either as a borderless popup
// centred on the pointer (it closes when the pointer leaves it, on a key press or a canvas
// click) or as a tool window with a caption bar (it stays). It hosts the loading window and,
// when "Controls" is ticked, the deposition-blend slider. One instance serves the program.

#include <QPoint>
#include <QWidget>

#include "foundation/Colors.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

namespace quillora {

class TFormColorLoadingUI;
class TFrColors;
class TMemIniFile;
class TSLHColorPicker;
class TUIColorBlend;

class TFormHUDColorPicker : public QWidget {
public:
    // panel must outlive the picker (it is the picker's parent when parent is null).
    explicit TFormHUDColorPicker(TFrColors& panel, QWidget* parent = nullptr);
    ~TFormHUDColorPicker() override;

    void ShowAsPopup(TColor selectedColor);
    void ShowAsToolWindow(TColor selectedColor);
    // The pointer left or the canvas was pressed: a popup closes, at once or after the close
    // delay (only when the pointer has been over it).
    void DoOnLeave(bool closeWithDelay);
    // One frame of loading while the picker area is held: the colour under the pointer at the
    // cursor's pressure.
    void DabLoadingOnProgress(double deltaTime);
    bool OnPickingArea() const;

    TColor SelectedColor() const;
    bool IsPoppedUp() const { return isVisible() && !FShowTitleBar; }
    bool WasMouseInside() const { return FWasMouseInside; }
    bool PickerMouseDown() const { return FPickerMouseDown; }
    bool ShowBlendControl() const { return FShowBlendControl; }
    void SetShowBlendControl(bool v);
    bool ShowTitleBar() const { return FShowTitleBar; }
    bool DisplayRGBvalues() const { return FDisplayRGBvalues; }
    void SetDisplayRGBvalues(bool v);
    // The ticks of the options menu, and the place of the tool window, are kept in store
    // (may be null); they are read here and written when the picker closes.
    void SetStorage(TMemIniFile* store);

    TSLHColorPicker* SLHColorPicker() const { return FPicker; }
    TFormColorLoadingUI* FormColorLoadingUI() const { return FLoadingUI; }
    TUIColorBlend* UIColorBlend() const { return FBlend; }
    QWidget* Panel_BlendControl() const { return FBlendPanel; }
    QLabel* CaptionLabel() const { return FCaption; }
    QToolButton* CloseButton() const { return FCloseButton; }
    QMenu* PM_Options() const { return FOptions; }
    QTimer* TimerClose() const { return FTimerClose; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Present(TColor color, bool titleBar);
    void PickerPressed(float pressure);
    void PickerReleased();
    void UpdateTitle();
    void SaveStorage();

    TFrColors& FPanel;
    TSLHColorPicker* FPicker;
    QWidget* FLoadingPanel;
    QWidget* FBlendPanel;
    TFormColorLoadingUI* FLoadingUI;
    TUIColorBlend* FBlend;
    QWidget* FCaptionBar;
    QLabel* FCaption;
    QToolButton* FCloseButton;
    QMenu* FOptions;
    QAction* FColorBlendControl1;
    QAction* FDisplayRGBvalues1;
    QTimer* FTimerClose;
    TMemIniFile* FStore = nullptr;
    QPoint FDragOffset;
    bool FWasMouseInside = false, FPickerMouseDown = false;
    bool FShowBlendControl = false, FShowTitleBar = false, FDisplayRGBvalues = false;
};

// The program's quick picker, made on first use beside panel.
TFormHUDColorPicker& CreateFormHUDColorPicker(TFrColors& panel);
// The instance, or null before the first use (or after its panel went).
TFormHUDColorPicker* FormHUDColorPicker();
bool IsHUDColorPickerPoppedUp();

} // namespace quillora
