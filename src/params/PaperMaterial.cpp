/*
 * Turns slider and checkbox values of the settings model into the numbers the paper simulation
 * works with; the getters read the model on each call and keep nothing themselves. The rules run
 * the other way: TPaperMaterialRules subscribes to the model, and a change of a main slider
 * reaches OnChange, which writes the fine controls that the getters then read. The model is the
 * only shared state, so a rule that needs a second slider reads its current value from there.
 */
#include "params/PaperMaterial.h"

#include <algorithm>
#include <cmath>

namespace quillora {

using enum TSettingId;

glm::vec2 GetPinning(const TSettingsModel& m)
{
    return {m.ValueF(sFrameSlider_Pinning_Base), m.ValueF(sFrameSlider_Pinning_Disorder)};
}

float GetHindranceBase(float hindranceBaseSlider)
{
    // The cube keeps small settings very weak: 0.5 gives (1/6) cubed, about 0.0046, while 1 gives
    // about 0.037.
    const double third = double(hindranceBaseSlider) / 3.0;
    return float(third * third * third);
}

float GetHindranceBase(const TSettingsModel& m)
{
    return GetHindranceBase(m.ValueF(sFrameSlider_Hindrance_Base));
}

glm::vec3 GetBoundaryDarkening(const TSettingsModel& m)
{
    // Darkening acts only together with trimming, so unticking either one zeroes x while the width
    // and the gradual term are still passed on.
    const bool darkening = m.Checked(sCheckBox_BoundaryDarkening) && m.Checked(sCheckBox_boundaryTrimming);
    const float x = darkening ? float(10.0 * m.Value(sFrameSlider_BoundaryDarkening)) : 0.0f;
    const float y = m.ValueF(sFrameSlider_BoundaryDarkeningWidth);
    // For a threshold of zero or more the gradual formula never exceeds 1, so 2 stays distinct
    // from its results.
    const float z = m.Checked(sCheckBox_Darken_Gradual) ? float(1.0 - 0.1 * m.Value(sFrameSlider_Darken_Thres)) : 2.0f;
    return {x, y, z};
}

glm::vec4 GetFBSamplingDry4(const TSettingsModel& m)
{
    if (!m.Checked(sCheckBox_FB_SDF_Sample_Delta)) return glm::vec4(0.0f);
    const float d0 = m.ValueF(sFrameSlider_SDF_Sample_Delta_Dry0);
    if (!m.Checked(sCheckBox_SDF_Dry_Sample_Vary)) return glm::vec4(d0);
    return {d0, m.ValueF(sFrameSlider_SDF_Sample_Delta_Dry1), m.ValueF(sFrameSlider_SDF_Sample_Delta_Dry2),
            m.ValueF(sFrameSlider_SDF_Sample_Delta_Dry3)};
}

glm::vec4 GetFBSamplingDry4x(const TSettingsModel& m)
{
    if (!m.Checked(sCheckBox_SDF_Dry_Sample_Vary)) return glm::vec4(1.0f);
    return {m.ValueF(sFrameSlider_SDF_Sample_Delta_Dry0x), m.ValueF(sFrameSlider_SDF_Sample_Delta_Dry1x),
            m.ValueF(sFrameSlider_SDF_Sample_Delta_Dry2x), m.ValueF(sFrameSlider_SDF_Sample_Delta_Dry3x)};
}

bool GetDrySamplingRemap(const TSettingsModel& m) { return m.Checked(sCheckBox_DrySampleRemap); }

bool GetPaperTextureSwapXY(const TSettingsModel& m) { return m.Checked(sscSwitch_PaperTextue_FlipXY); }

bool GetGranulationPerLayer(const TSettingsModel& m, bool switchEnabled)
{
    return switchEnabled && m.Checked(sSwitch_GranulationPerLayer);
}

float PigmentHindranceFactor(const TSettingsModel& m)
{
    return float(m.Value(sFrameImageSlider_Pigment_Hindrance) * 0.32);
}

float EvaporationSurface(const TSettingsModel& m) { return float(m.Value(sFrameSlider_evapor_Surf) * 0.005); }

float EvaporationBoundary(const TSettingsModel& m) { return float(m.Value(sFrameSlider_EvaporBoundary) * 0.005); }

glm::vec2 StreakPerturbFactors(const TSettingsModel& m, const TStreakInputs& in)
{
    // Each format has its own set of three sliders; only the set in force counts.
    const TSettingId master = in.NewFormat ? sFrameSlider_Render_Enhance_Master2 : sFrameSlider_Render_Enhance_Master;
    const TSettingId perturb = in.NewFormat ? sFrameSlider_Streak_Perturb_Factor2 : sFrameSlider_Streak_Perturb_Factor;
    const TSettingId dither = in.NewFormat ? sFrameSlider_Flow_Dither_Factor2 : sFrameSlider_Flow_Dither_Factor;
    // The master scales both factors. With master 50 and both sliders at 2, the streak factor is
    // 0.01 x 50 x 2 = 1 and the dither factor 0.005 x 50 x 2 = 0.5; an unticked box gives 0 for
    // its own factor only.
    const double mv = m.Value(master);
    double s = m.Checked(sCheckBox_Streak_Enhancement) ? 0.01 * mv * m.Value(perturb) : 0.0;
    double d = m.Checked(sCheckBox_AdvectWithNoise) ? 0.005 * mv * m.Value(dither) : 0.0;
    // The old format ignores the size factors even while the scale-adjusted box is ticked.
    if (in.NewFormat && m.Checked(sCheckBox_Enhancement_ScaleAdjusted_Enabled)) {
        s *= in.SizeFactorForStreak;
        d *= in.SizeFactorForDither;
    }
    return {float(s), float(d)};
}

// The row's Max must differ from its Min, since their difference is the divisor.
double NormalizedValue(const TSettingsModel& m, TSettingId id)
{
    const TSettingInfo& row = SettingInfo(id);
    return (m.Value(id) - row.Min) / (row.Max - row.Min);
}

void SetNormalizedValue(TSettingsModel& m, TSettingId id, double normalized)
{
    // Maps 0 to the row's Min and 1 to its Max; nothing is clamped here, so callers pass values
    // from 0 to 1.
    const TSettingInfo& row = SettingInfo(id);
    m.SetValue(id, row.Min + (row.Max - row.Min) * normalized);
}

void ApplyAbsorbanceRule(TSettingsModel& m, double absorbance)
{
    // The paper keeps the absorbance itself as the slider's value.
    const double roughness = m.Value(sFrameImageSlider_Boundary_Roughness);
    // More absorbent paper pins less: absorbance 0.8 puts the pinning slider at 0.2 of its range.
    SetNormalizedValue(m, sFrameSlider_Pinning_Base, 1.0 - absorbance);
    m.SetValue(sFrameSlider_EvaporBoundary, 1.2 - 0.4 * roughness - 0.4 * (absorbance - 0.5));
}

void ApplyRoughnessRule(TSettingsModel& m, double roughness)
{
    // Only a fully rough edge pins and dries the boundary harder; below 1 the
    // roughness shows in the rougher degree alone.
    const double s = roughness == 1.0 ? 1.0 : 0.0;
    // Absorbance also enters the boundary evaporation, so its current value is read to keep its
    // share when only the roughness moves.
    const double absorbance = m.Value(sFrameImageSlider_Absorbance);
    m.SetValue(sFrameSlider_Rougher_Degree, 0.25 * roughness);
    m.SetValue(sFrameSlider_Rougher_Scale, 3.5);
    m.SetValue(sFrameSlider_Pinning_Disorder, 0.03 * s);
    // At absorbance 0.5 the last term vanishes, leaving 1.2 normally and 0.8 for a fully rough
    // edge.
    m.SetValue(sFrameSlider_EvaporBoundary, 1.2 - 0.4 * s - 0.4 * (absorbance - 0.5));
}

void ApplyDarkeningRule(TSettingsModel& m, double darkening)
{
    // The lower half of the main slider covers the subtle range up to 0.15.
    const double normalized = darkening <= 0.5 ? 2.0 * darkening * 0.15 : 0.15 + 2.0 * (darkening - 0.5) * 0.85;
    // Both halves meet at 0.15, so the slider has no jump at its middle: 0.25 gives 0.075, 0.75
    // gives 0.15 + 0.425 = 0.575, and 1 gives the full range.
    SetNormalizedValue(m, sFrameSlider_BoundaryDarkening, normalized);
}

// The callback holds this object's address, which is why the class cannot be copied and must
// unsubscribe before it goes away.
TPaperMaterialRules::TPaperMaterialRules(TSettingsModel& model)
    : FModel(model), FToken(model.Subscribe([this](TSettingId id, double v) { OnChange(id, v); }))
{
}

// Uses the model reference, so the model has to outlive this object.
TPaperMaterialRules::~TPaperMaterialRules() { FModel.Unsubscribe(FToken); }

// Runs inside the model's notification, and the rules write to the same model. The controls
// written by the first three rules have no case here, so they start no further rule; a new case
// for one of them would chain the rules.
void TPaperMaterialRules::OnChange(TSettingId id, double value)
{
    switch (id) {
    case sFrameImageSlider_Absorbance: ApplyAbsorbanceRule(FModel, value); break;
    case sFrameImageSlider_Boundary_Roughness: ApplyRoughnessRule(FModel, value); break;
    case sFrameImageSlider_Boundary_Darkening: ApplyDarkeningRule(FModel, value); break;
    // Viscosity and hindrance base are one value shown twice; the model's
    // compare-before-notify ends the round trip after one step.
    case sFrameImageSlider_Viscosity: FModel.SetValue(sFrameSlider_Hindrance_Base, value); break;
    case sFrameSlider_Hindrance_Base: FModel.SetValue(sFrameImageSlider_Viscosity, value); break;
    default: break;
    }
}

} // namespace quillora
