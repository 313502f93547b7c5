#pragma once
// What the main window's keys, menus and heads-up layer ask of the colour panel and the brush
// panel. Pure interfaces: each panel implements all of it, so no key can reach a command that
// silently does nothing.

namespace quillora {

class TColorPanelCommands {
public:
    virtual ~TColorPanelCommands() = default;
    // Adjustments of the paint load, in the panel's steps (0.1 a key press).
    virtual void UserLightnessAdjust(float delta) = 0;
    virtual void UserSaturationAdjust(float delta) = 0;
    virtual void UserHueAdjust(float delta) = 0;
    virtual void UserShiftAdjust(float delta) = 0;
    virtual void UserMasterAlphaAdjust(float delta) = 0;
    virtual void UserResetAdjustment() = 0;
    // The deposition blend slider up or down by delta; returns the new value.
    virtual float DepositionBlendStep(float delta) = 0;
    virtual void ToggleNoColor() = 0;
    virtual bool NoColorOn() const = 0;
    // Colour preset N of the preset set; false when there is none.
    virtual bool SelectColorPreset(int index) = 0;
};

class TBrushPanelCommands {
public:
    virtual ~TBrushPanelCommands() = default;
    // The size slider plus step.
    virtual void StepBrushSize(int step) = 0;
    // Scratchiness up or down by 0.1; returns the new value.
    virtual float StepScratchiness(bool up) = 0;
    // One step more or less wetness of the brush loading.
    virtual void WetnessStep(bool more) = 0;
    virtual void SprayerRadiusDelta(float delta) = 0;
    virtual void TogglePusher() = 0;
    virtual bool PusherOn() const = 0;
    virtual void ToggleSprayer() = 0;
    virtual bool SprayerOn() const = 0;
    // The panel's eraser button toggled, as a click on it.
    virtual void CycleEraser() = 0;
    virtual bool EraserOn() const = 0;
    virtual void CycleBrush() = 0;
    // The pigment adjuster steps off, lighten, darken.
    virtual void CyclePigmentAdjuster() = 0;
    virtual bool PigmentAdjusterOn() const = 0;
    virtual void DisablePigmentAdjuster() = 0;
};

} // namespace quillora
