#pragma once
// The brush panel's derived rules: the easy controls (stiffness, spread, scratchiness,
// streakiness), the aspect list and the speed modulation write other rows of the brush panel.
// They live here, beside the model, so that the panel and a recording played without a window
// change the same rows the same way. Each rule writes through TSettingsModel::SetValue, so
// observers hear every row that really changes.

#include <functional>

#include "params/SettingsModel.h"

namespace quillora {

// The three positions of the stiffness control (value 0, 0.5, 1).
enum class TBrushStiffness { bsFlexible, bsMedium, bsRigid };

// Position of a stiffness control value: 2 x value rounded half to even, kept within 0..2.
TBrushStiffness BrushStiffnessOf(double value);

// Effector list items of ComboBox_Effector_Type, in list order.
inline constexpr int EffectorItemDeformableTuft = 0;
inline constexpr int EffectorItemRigidTuft = 1;

// Stiffness: Flexible and Medium force the deformable tuft with plasticity 1 and 0; Rigid turns a
// deformable tuft into the rigid tuft and keeps any other effector.
void ApplyStiffnessRule(TSettingsModel& model, double value);

// Spread x: squeeze 0.3 x up to 0.5 (0 above), buckle x, manual spread (x - 0.5) x 1.4 (0 below).
void ApplySpreadRule(TSettingsModel& model, double x);

// The feibai level for scratchiness e on a brush of master wetness w: from 0.2 .. 0.55 on a wet
// brush towards 1 at both ends as the brush dries.
double FeibaiFromScratchiness(double e, double masterWetness);
void UpdateFeibai(TSettingsModel& model, double easyValue, double masterWetness);

// Streakiness: the side-stroke streak is 0.75 x value.
void ApplyStreakinessRule(TSettingsModel& model, double value);

// Length to width ratio of the aspect list's items 0..3 (0.75 for anything else).
double BrushAspectRatio(int item);
// Aspect: the brush length becomes ratio / 0.2 x width.
void ApplyAspectRule(TSettingsModel& model, int item);

// Wetness modulation via speed: the feibai speed follows it.
void ApplySpeedModulationRule(TSettingsModel& model, double value);

// Tip only: the low end of the press range 0.25 while down, 0.5 otherwise.
void ApplyTipOnlyRule(TSettingsModel& model, bool down);

// Runs the rules whenever their control's row changes in the model, by whoever writes it (a
// widget, a preset, a played recording). Unsubscribes when destroyed.
class TBrushRuleBinding {
public:
    // masterWetness gives the brush's master wetness for the scratchiness rule (0 when empty).
    explicit TBrushRuleBinding(TSettingsModel& model, std::function<double()> masterWetness = {});
    ~TBrushRuleBinding();
    TBrushRuleBinding(const TBrushRuleBinding&) = delete;
    TBrushRuleBinding& operator=(const TBrushRuleBinding&) = delete;

    // The colour panel and the settings window call this when the master wetness changes.
    void MasterWetnessChanged();

private:
    void OnChange(TSettingId id, double value);
    TSettingsModel& FModel;
    std::function<double()> FMasterWetness;
    TSettingsModel::TObserverToken FToken;
};

} // namespace quillora
