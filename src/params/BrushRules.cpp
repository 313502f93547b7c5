/*
 * Turns a change of one easy control into writes to the detailed brush rows that depend on it. The
 * binding observes the model and hands the changes it knows to free functions, which compute the
 * derived values and write them back to the same model. Those functions keep no state; the
 * scratchiness rule also needs the master wetness, fetched through a callback.
 */
#include "params/BrushRules.h"

#include <algorithm>

namespace quillora {

using enum TSettingId;

TBrushStiffness BrushStiffnessOf(double value)
{
    // Halves go to the even neighbour: 0.25 gives 0.5 and then 0 (flexible), 0.75 gives 1.5 and
    // then 2 (rigid). The clamp keeps the cast inside the enum.
    const int s = std::clamp(int(RoundHalfEven(2 * value, 0)), 0, 2);
    return TBrushStiffness(s);
}

void ApplyStiffnessRule(TSettingsModel& model, double value)
{
    switch (BrushStiffnessOf(value)) {
    case TBrushStiffness::bsFlexible:
        model.SetItemIndex(sComboBox_Effector_Type, EffectorItemDeformableTuft);
        model.SetValue(sFrameSlider_Brush_Plasticity, 1);
        break;
    case TBrushStiffness::bsMedium:
        model.SetItemIndex(sComboBox_Effector_Type, EffectorItemDeformableTuft);
        model.SetValue(sFrameSlider_Brush_Plasticity, 0);
        break;
    case TBrushStiffness::bsRigid:
        if (model.ItemIndex(sComboBox_Effector_Type) == EffectorItemDeformableTuft)
            model.SetItemIndex(sComboBox_Effector_Type, EffectorItemRigidTuft);
        break;
    }
}

void ApplySpreadRule(TSettingsModel& model, double x)
{
    // Squeeze reaches 0.15 at x = 0.5 and is 0 above it, where manual spread takes over: x = 0.7
    // gives buckle 0.7 and spread 0.28.
    model.SetValue(sFrameSlider_Squeeze, x <= 0.5 ? 0.3 * x : 0.0);
    model.SetValue(sFrameSlider_Buckle_Factor, x);
    model.SetValue(sFrameSlider_Manual_Spread, std::max(0.0, (x - 0.5) * 2 * 0.7));
}

double FeibaiFromScratchiness(double e, double masterWetness)
{
    const double w = masterWetness;
    // Below the threshold t of wetness the end b slides towards 1 (fully dry streaks).
    auto g = [w](double b, double t) { return w > t ? b : 1 + (b - 1) * w / t; };
    // At w = 0.05, lo is about 0.43 and hi is 0.775; at w = 0 both are 1, so e no longer matters.
    const double lo = g(0.2, 0.07), hi = g(0.55, 0.1);
    return lo + (hi - lo) * e;
}

void UpdateFeibai(TSettingsModel& model, double easyValue, double masterWetness)
{
    model.SetValue(sFrameSlider_Feibai, FeibaiFromScratchiness(easyValue, masterWetness));
}

void ApplyStreakinessRule(TSettingsModel& model, double value)
{
    model.SetValue(sFrameSlider_Feibai_SideStroke_Streak, 0.75 * value);
}

double BrushAspectRatio(int item)
{
    switch (item) {
    case 0: return 0.5;
    case 1: return 0.75;
    case 2: return 1.1;
    case 3: return 1.5;
    default: return 0.75;
    }
}

void ApplyAspectRule(TSettingsModel& model, int item)
{
    model.SetValue(sFrameSlider_BrushLength, BrushAspectRatio(item) / 0.2 * model.Value(sFrameSlider_BrushWidth));
}

void ApplySpeedModulationRule(TSettingsModel& model, double value) { model.SetValue(sFrameSlider_Feibai_Speed, value); }

void ApplyTipOnlyRule(TSettingsModel& model, bool down) { model.SetValue(sFrameSlider_Press_Range, down ? 0.25 : 0.5); }

// FToken is declared last, so the model reference and the callback are ready before the observer
// is subscribed.
TBrushRuleBinding::TBrushRuleBinding(TSettingsModel& model, std::function<double()> masterWetness)
    : FModel(model), FMasterWetness(std::move(masterWetness)),
      FToken(model.Subscribe([this](TSettingId id, double v) { OnChange(id, v); }))
{
}

TBrushRuleBinding::~TBrushRuleBinding() { FModel.Unsubscribe(FToken); }

void TBrushRuleBinding::MasterWetnessChanged()
{
    UpdateFeibai(FModel, FModel.Value(sFrameImageSlider_Feibai_Easy), FMasterWetness ? FMasterWetness() : 0.0);
}

void TBrushRuleBinding::OnChange(TSettingId id, double value)
{
    // Rules write to the observed model, but no row they write has a case here, so a nested
    // notification ends at default. Adding such a case would chain the rules.
    switch (id) {
    case sFrameImageSlider_Brush_Stiffness: ApplyStiffnessRule(FModel, value); break;
    case sFrameImageSlider_Brush_Spread_Easy: ApplySpreadRule(FModel, value); break;
    case sFrameImageSlider_Feibai_Easy: MasterWetnessChanged(); break;
    case sFrameImageSlider_Brush_Streak_Easy: ApplyStreakinessRule(FModel, value); break;
    case sComboBoxEx_BrushAspect: ApplyAspectRule(FModel, int(value)); break;
    case sFrameSlider_WetnessMod_via_Speed: ApplySpeedModulationRule(FModel, value); break;
    case sSpeedButton_Brush_Tip_Only: ApplyTipOnlyRule(FModel, value != 0); break;
    default: break;
    }
}

} // namespace quillora
