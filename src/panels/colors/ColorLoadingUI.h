#pragma once
// The loading window: a compact copy of the colour panel's loading bars (base and working
// gradient, pressure indicator, clear and revert, adjustment label) shown inside the quick colour
// picker. It shows the panel's loading and hands the painter's gestures to the panel, so both
// always show the same loading and an adjustment is made once.

#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

namespace quillora {

class TFrColors;
class TGradientEditor;

class TFormColorLoadingUI : public QWidget {
public:
    // Registers with the panel, which then keeps this window in step; panel must outlive it.
    explicit TFormColorLoadingUI(TFrColors& panel, QWidget* parent = nullptr);
    ~TFormColorLoadingUI() override;

    // The four adjustments: the panel's, unless updateLabelOnly (the drag handler has already
    // adjusted the panel); then the panel's adjustment text is shown here.
    void UserAdjustLightness(float delta, bool updateLabelOnly);
    void UserAdjustSaturation(float delta, bool updateLabelOnly);
    void UserAdjustHue(float delta, bool updateLabelOnly);
    void UserShiftAdjust(float delta, bool updateLabelOnly);
    void UserLightnessReset();
    void UserClearLoading();
    void ResetGradientEditorSelectedNode();
    void UpdateGradientBaseHint(TGradientEditor& base);
    void MyOnAfterShow();
    void DoRepaint();
    bool RevertLoadingEnabled() const;
    // Shows or hides the revert button here and on the panel.
    void SetRevertLoadingEnabled(bool v);
    bool WithEditNodes() const { return FWithEditNodes; }
    void SetWithEditNodes(bool v);

    // The panel's side: copy its bars and its adjustment label.
    void MirrorBars();
    void MirrorAdjustmentLabel(const QLabel& panelLabel);

    TGradientEditor* GradientEditor_Color_Base() const { return FBase; }
    TGradientEditor* GradientEditor_Color() const { return FWorking; }
    QProgressBar* PB_Pressure_Indicator() const { return FPressure; }
    QToolButton* Button_Loading_Clear() const { return FClear; }
    QToolButton* Button_Revert_Loading_Change() const { return FRevert; }
    QLabel* Label_Adjustment() const { return FLabel; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ApplyWithEditNodes();
    TFrColors& FPanel;
    TGradientEditor* FBase;
    TGradientEditor* FWorking;
    QProgressBar* FPressure;
    QToolButton* FClear;
    QToolButton* FRevert;
    QLabel* FLabel;
    bool FWithEditNodes = false, FUpdateGreadientEditorOnShowPending = false;
};

} // namespace quillora
