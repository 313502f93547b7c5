#pragma once
// The settling timer: a small tool window with the automatic-settle switch, a "Settle paint"
// button inside the countdown's circle, the time adjustment, the undo choice and the settle
// degree. Its values are settings rows (the switch is the brush panel's, the degree the paper
// operations panel's), so every copy of a control shows the same; the countdown itself is the
// painting's automatic settler, which the window shows once a frame (Follow).

#include "foundation/ui/FormDockable.h"
#include "params/SettingsModel.h"

#include <functional>

class QCheckBox;
class QLabel;
class QSlider;
class QToolButton;

namespace quillora {

class TAutoSettler;
class TCircularProgressBar;

class TFormHUDSettlePaint final : public TFormDockable {
public:
    // settle: the window's settle command at a degree with an undo step.
    TFormHUDSettlePaint(TSettingsModel& model, TAutoSettler& settler, std::function<void(float degree)> settle, QWidget* parent);
    ~TFormHUDSettlePaint() override;

    // The countdown's state shown: the circle's progress, the button's caption ("-" while idle).
    void Follow();
    // Observer: the window was closed by its caption bar.
    std::function<void()> OnClosedByUser;
    QToolButton* SettleButton() const { return FButton; }
    TCircularProgressBar* Progress() const { return FCircle; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void SettingChanged(TSettingId id, double value);

    TSettingsModel& FModel;
    TAutoSettler& FSettler;
    std::function<void(float)> FSettle;
    TSettingsModel::TObserverToken FToken = 0;
    QCheckBox* FSwitch = nullptr;
    QToolButton* FButton = nullptr;
    TCircularProgressBar* FCircle = nullptr;
    QSlider* FSpeed = nullptr;
    QLabel* FSpeedLabel = nullptr;
    QCheckBox* FSaveUndo = nullptr;
    QSlider* FDegree = nullptr;
    QLabel* FDegreeLabel = nullptr;
};

} // namespace quillora
