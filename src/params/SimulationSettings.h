#pragma once
// Values the simulation derives from the settings window's controls: the wet-paint
// blur kernel, the settler's and paper dryer's numbers, the stripe scale, the
// display's wet darkening and gray mode, and the new-stroke wetness.

#include "params/SettingsModel.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace quillora {

// The wet-paint blur kernel as the "Blur Mode" list sets it. Mode 0 is off, 1 blurs
// on pen up, 2 blurs every Frames frames; the level (1..6) picks the frame count.
struct TBlurKernelSettings {
    int Mode = 0;
    int Level = 1;
    int Frames = 3;
    bool operator==(const TBlurKernelSettings&) const = default;

    // Sets the level in mode 2 only: limited to 1..6, frames 3, 5, 7, 11, 15, 25.
    void SetLevel(int level);
    // Mode 2 only: the level moves by delta (and is limited as above).
    void ChangeLevel(int delta);
    // The list item that shows this kernel: 0 off, 1 on up, level + 1 otherwise.
    int ItemIndex() const;
};

// Applies a "Blur Mode" item to a kernel: "Off" and "On Up" keep level and frames.
TBlurKernelSettings DecodeBlurMode(int itemIndex, TBlurKernelSettings kernel = {});

// "Blur Mode" item of the model applied to a kernel that starts from the defaults.
TBlurKernelSettings BlurKernelSettings(const TSettingsModel& m);

// A shortcut's blur-speed step: in mode 2 changes the level and selects the
// matching list item; otherwise nothing changes. Returns the new kernel.
TBlurKernelSettings AdjustBlurSpeed(TSettingsModel& m, int deltaLevel);

// The settler's flood-fill source threshold: the spin's value x 0.02.
float FloodFillSrcThres(const TSettingsModel& m);

// The brush head's motion threshold: the slider's value x 0.1.
float MotionThreshold(const TSettingsModel& m);

// The paint lifter's lift degree: track bar position / its maximum.
float LiftDegree(const TSettingsModel& m);

// How the paper dryer is set; Gradually dries at a fixed rate.
enum class TDryingState { dsNone, dsDryGradually, dsDryCompletely, dsWetWholePaper };

// Surface evaporation per step at the given frame rate. The rate is tuned for
// 200 frames per second, so a slower frame rate evaporates more per step; an FPS
// of 0 (not yet measured) leaves the value unscaled.
float EvaporationValue(float evaporSurface, float fps, TDryingState state = TDryingState::dsNone);

// Scale of the stripe widths for a paint map h texels high: 0.1 x 768 / h
// (0.1 when h is below 1).
float StripeScale(float paintMapHeight);

// The "Stripe Mul" value the feibai slider sets for an easy wetness level.
float StripeMulForFeibai(int masterWetnessEasyLevel, float feibai);

// Stripe widths (min, anti-alias, max) of the first tuft for a paint map h texels high.
glm::vec3 StripeWidths(const TSettingsModel& m, float paintMapHeight);
// The brush panel's size change sets the widest stripe: relative size x 0.9 / 0.75.
void UpdateStripeSize(TSettingsModel& m, float brushRelativeSize);
// The feibai slider sets "Stripe Mul" (StripeMulForFeibai).
void UpdateStripeParam(TSettingsModel& m, int masterWetnessEasyLevel, float feibai);

// The jump test runs unless the jump slider sits at its off value, its maximum.
bool JumpCheckEnabled(const TSettingsModel& m);

// Frames of the flow-pattern list's items: 3, 5, 10, 15, 20.
int FlowPatternFrames(const TSettingsModel& m);

// "Transit" moves the settings window's graininess and softness together:
// graininess 1 - 0.5 x transit, softness 0.5 x transit.
void ApplyImprintTransit(TSettingsModel& m, double transit);

// Oil paint renders through the oil program and stops water flow, wet-mask
// evolution and colour advection; leaving it restores them.
void SetOilPaintMode(TSettingsModel& m, bool on);

// The phone tilts one thing at a time: when both the brush-tilt list (item 1) and the
// surface-tilt list (item 3) name it, the list that did not just change goes back to item 0.
void ApplySmartDeviceTarget(TSettingsModel& m, TSettingId changed);

// Runs the settings window's own rules whenever their control changes.
class TSettingsWindowRules {
public:
    explicit TSettingsWindowRules(TSettingsModel& model);
    ~TSettingsWindowRules();
    TSettingsWindowRules(const TSettingsWindowRules&) = delete;
    TSettingsWindowRules& operator=(const TSettingsWindowRules&) = delete;

private:
    TSettingsModel& FModel;
    TSettingsModel::TObserverToken FToken;
};

// The undo list: item 0 is automatic, the others a fixed number of levels.
struct TUndoLevelSetting {
    bool Auto = true;
    int Levels = 0;
    bool operator==(const TUndoLevelSetting&) const = default;
};
TUndoLevelSetting UndoLevelSetting(const TSettingsModel& m);

// 0 while black-and-white is off, else 1 + the gray-scale item (1 lightness,
// 2 average, 3 luminosity).
int GetGrayMode(const TSettingsModel& m);

// Wet darkening of the display: with x the slider (0 while disabled), darkening
// grows up to x = 0.5 and the dry-out threshold falls beyond it.
glm::vec2 WetDarkening(float wetDarkeningSlider);
glm::vec2 WetDarkening(const TSettingsModel& m, bool wetDarkeningDisabled);

// The damp-paint exchange: (degree, wet threshold x 0.099 + 0.001). Read from the
// model, so it holds the defaults before either spin is first touched.
glm::vec2 DampExchangeVector(const TSettingsModel& m);

// The brush's dry-brush modulation from the feibai slider: 0.4 x feibai + 0.2.
float FeibaiModulation(const TSettingsModel& m);

// Inputs of the new-stroke wetness that come from the brush.
struct TNewStrokeInputs {
    float Wetness = 0.0f;              // the brush's wetness or strength as simulation input
    bool EraserOrAdjuster = false;     // eraser or pigment adjuster on
    bool PigmentAdjuster = false;      // the pigment adjuster is the one on
    bool LiteMode = false;             // smLite or smLitePlus
};
float NewStrokeWetness(const TSettingsModel& m, const TNewStrokeInputs& in);

} // namespace quillora
