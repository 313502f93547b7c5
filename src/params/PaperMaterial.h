#pragma once
// What the simulation derives from the paper material panel's settings: the panel's
// getters, the rules by which its main sliders set the fine controls, and the
// values that the paper keeps as its own copies.

#include "params/SettingsModel.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace quillora {

// (pinning base, pinning disorder).
glm::vec2 GetPinning(const TSettingsModel& m);

// (hindrance base / 3) cubed: a gentle start, 1/27 at the slider's top.
float GetHindranceBase(const TSettingsModel& m);
float GetHindranceBase(float hindranceBaseSlider);

// x: 10 x darkening while both "Darkening" and "Trimming" are ticked, else 0;
// y: darkening width; z: 1 - 0.1 x darken threshold with "Gradual", else 2.
glm::vec3 GetBoundaryDarkening(const TSettingsModel& m);

// Fill-blend sample deltas: zero while "Enabled" is off; the four deltas with
// "Vary", else the first delta four times.
glm::vec4 GetFBSamplingDry4(const TSettingsModel& m);
// Sample weights: the four with "Vary", else (1, 1, 1, 1); "Enabled" does not matter.
glm::vec4 GetFBSamplingDry4x(const TSettingsModel& m);

bool GetDrySamplingRemap(const TSettingsModel& m);
bool GetPaperTextureSwapXY(const TSettingsModel& m);
// True only while the per-layer switch is both enabled (by the colour panel's RGBA
// mode) and on.
bool GetGranulationPerLayer(const TSettingsModel& m, bool switchEnabled);

// Multiplier of the colour advection's pigment hindrance: slider x 0.32. Read from
// the model, so it holds the default before the slider is first touched.
float PigmentHindranceFactor(const TSettingsModel& m);

// The paper's evaporation copies: each slider x 0.005 (per simulation step).
float EvaporationSurface(const TSettingsModel& m);
float EvaporationBoundary(const TSettingsModel& m);

// Streak and dither factors of the wet-paint display. NewFormat is the current
// artwork's streak-adjustment flag; the size factors come from the paper's size.
struct TStreakInputs {
    bool NewFormat = true;
    float SizeFactorForStreak = 1.0f;
    float SizeFactorForDither = 1.0f;
};
glm::vec2 StreakPerturbFactors(const TSettingsModel& m, const TStreakInputs& in);

// Normalised value of a slider, (value - min) / (max - min), and its inverse.
double NormalizedValue(const TSettingsModel& m, TSettingId id);
void SetNormalizedValue(TSettingsModel& m, TSettingId id, double normalized);

// The main "Absorbency", "Roughness", "Boundary Darkening" and "Viscosity" sliders
// set the fine controls they stand for. Apply* run one rule directly; the
// TPaperMaterialRules object runs them whenever their slider changes.
void ApplyAbsorbanceRule(TSettingsModel& m, double absorbance);
void ApplyRoughnessRule(TSettingsModel& m, double roughness);
void ApplyDarkeningRule(TSettingsModel& m, double darkening);

class TPaperMaterialRules {
public:
    explicit TPaperMaterialRules(TSettingsModel& model);
    ~TPaperMaterialRules();
    TPaperMaterialRules(const TPaperMaterialRules&) = delete;
    TPaperMaterialRules& operator=(const TPaperMaterialRules&) = delete;

private:
    void OnChange(TSettingId id, double value);
    TSettingsModel& FModel;
    TSettingsModel::TObserverToken FToken;
};

} // namespace quillora
