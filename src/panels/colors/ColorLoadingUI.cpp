#include "panels/colors/ColorLoadingUI.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include "panels/GradientEditor.h"
#include "panels/colors/FrColors.h"
#include "panels/widgets/PanelText.h"

namespace quillora {

TFormColorLoadingUI::TFormColorLoadingUI(TFrColors& panel, QWidget* parent) : QWidget(parent), FPanel(panel)
{
    setObjectName("FormColorLoadingUI");
    setWindowTitle("FormColorLoadingUI");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(1);
    FBase = new TGradientEditor(this);
    FBase->setObjectName("GradientEditor_Color_Base");
    FBase->SetRampHeight(10);
    FBase->SetRampAlignClient(true);
    FBase->SetTransparency(true);
    FBase->SetRenderNodes(false);
    FBase->SetAllowNodeEditColorOnly(true);  // a copy: its stops are edited on the panel
    FWorking = new TGradientEditor(this);
    FWorking->setObjectName("GradientEditor_Color");
    FWorking->setToolTip(PanelTr("Color Gradient to be mapped onto the Brush. Drag up and down to adjust lightness."));
    FWorking->setCursor(Qt::PointingHandCursor);
    FWorking->SetRampHeight(12);
    FWorking->SetSkipBottomLine(true);
    FWorking->SetUseWidthOfRenderNodes(true);
    FWorking->SetAllowNodeEditColorOnly(true);
    FWorking->setFixedHeight(16);
    FPressure = new QProgressBar(this);
    FPressure->setObjectName("PB_Pressure_Indicator");
    FPressure->setRange(0, 100);
    FPressure->setTextVisible(false);
    FPressure->setFixedHeight(3);
    auto* row = new QHBoxLayout;
    FLabel = new QLabel("+0.0", this);
    FLabel->setObjectName("Label_Adjustment");
    FLabel->setToolTip(PanelTr("Adjustment"));
    FRevert = new QToolButton(this);
    FRevert->setObjectName("Button_Revert_Loading_Change");
    FRevert->setText(PanelTr("Revert"));
    FRevert->hide();
    FClear = new QToolButton(this);
    FClear->setObjectName("Button_Loading_Clear");
    FClear->setText(PanelTr("Clear"));
    FClear->setToolTip(PanelTr("Clear loading"));
    row->addWidget(FLabel, 1);
    row->addWidget(FRevert);
    row->addWidget(FClear);
    column->addWidget(FBase);
    column->addWidget(FWorking);
    column->addWidget(FPressure);
    column->addLayout(row);
    ApplyWithEditNodes();

    // The drag adjusts the panel first; here only the label follows.
    FPanel.WireLoadingDrag(*FWorking, [this](int type, float delta) {
        switch (type) {
        case 0: UserAdjustLightness(delta, true); break;
        case 1: UserAdjustSaturation(delta, true); break;
        case 2: UserAdjustHue(delta, true); break;
        default: UserShiftAdjust(delta, true); break;
        }
    });
    FBase->OnChange = [this] {
        // The working bar follows the base, and the brush's deposit colour its first stop.
        FWorking->SetGradient(FPanel.Loading().Working().Stops());
        if (FWorking->StopCount() > 0) FPanel.Loading().UpdateDepositColor(FWorking->GetColor(0), false);
    };
    FBase->OnClickOnBar = [this] { FPanel.UserResetAdjustment(); };
    QObject::connect(FClear, &QToolButton::clicked, this, [this] { UserClearLoading(); });
    QObject::connect(FRevert, &QToolButton::clicked, this, [this] { FPanel.RevertLoading(); });
    FPanel.SetLoadingWindow(this);
}

TFormColorLoadingUI::~TFormColorLoadingUI()
{
    FPanel.SetLoadingWindow(nullptr);
    FBase->Attach(nullptr);
}

void TFormColorLoadingUI::MirrorBars()
{
    FBase->Attach(&FPanel.Loading().Base());  // re-renders from the loading's stops
    FBase->SetRYBMode(FPanel.RYBMode());
    FWorking->SetRYBMode(FPanel.RYBMode());
    if (FBase->OnChange) FBase->OnChange();
}

void TFormColorLoadingUI::MirrorAdjustmentLabel(const QLabel& panelLabel)
{
    FLabel->setText(panelLabel.text());
    FLabel->setVisible(!panelLabel.isHidden());
}

void TFormColorLoadingUI::UserAdjustLightness(float delta, bool updateLabelOnly)
{
    if (!updateLabelOnly) FPanel.UserLightnessAdjust(delta);
    FPanel.UpdateAdjustmentLabel();
}

void TFormColorLoadingUI::UserAdjustSaturation(float delta, bool updateLabelOnly)
{
    if (!updateLabelOnly) FPanel.UserSaturationAdjust(delta);
    FPanel.UpdateAdjustmentLabel();
}

void TFormColorLoadingUI::UserAdjustHue(float delta, bool updateLabelOnly)
{
    if (!updateLabelOnly) FPanel.UserHueAdjust(delta);
    FPanel.UpdateAdjustmentLabel();
}

void TFormColorLoadingUI::UserShiftAdjust(float delta, bool updateLabelOnly)
{
    if (!updateLabelOnly) FPanel.UserShiftAdjust(delta);
    FPanel.UpdateAdjustmentLabel();
}

void TFormColorLoadingUI::UserLightnessReset()
{
    FPanel.Loading().ResetAdjustment(false);
    FPanel.RefreshLoadingBars();
    FLabel->setText("---");
    FLabel->show();
}

void TFormColorLoadingUI::UserClearLoading() { FPanel.UserClearLoading(); }

void TFormColorLoadingUI::ResetGradientEditorSelectedNode() { FBase->Deselect(); }

void TFormColorLoadingUI::UpdateGradientBaseHint(TGradientEditor& base) { base.setToolTip(GradientBaseHint(FWithEditNodes)); }

bool TFormColorLoadingUI::RevertLoadingEnabled() const { return !FRevert->isHidden(); }

void TFormColorLoadingUI::SetRevertLoadingEnabled(bool v) { FPanel.SetRevertLoadingEnabled(v); }

void TFormColorLoadingUI::SetWithEditNodes(bool v)
{
    FWithEditNodes = v;
    if (isVisible()) ApplyWithEditNodes();
    else FUpdateGreadientEditorOnShowPending = true;  // laid out when it shows
}

void TFormColorLoadingUI::ApplyWithEditNodes()
{
    FBase->SetRenderNodes(FWithEditNodes);
    FBase->setFixedHeight(FWithEditNodes ? FBase->HeightWithRenderNode() + 4 : 12);
    UpdateGradientBaseHint(*FBase);
    FUpdateGreadientEditorOnShowPending = false;
}

void TFormColorLoadingUI::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (FUpdateGreadientEditorOnShowPending) ApplyWithEditNodes();
}

void TFormColorLoadingUI::MyOnAfterShow()
{
    MirrorBars();
    updateGeometry();
}

void TFormColorLoadingUI::DoRepaint()
{
    FBase->update();
    FWorking->update();
    FPressure->update();
    FClear->update();
    FRevert->update();
    update();
}

} // namespace quillora
