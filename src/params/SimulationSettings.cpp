/*
 * Turns control positions in the settings model into the numbers the simulation takes, such as
 * blur frame counts, stripe widths, evaporation and new-stroke wetness. The reading functions work
 * from the model's current values on each call and cache nothing. Others write derived values back
 * into the model, and TSettingsWindowRules calls two of these from its subscription when a linked
 * control changes.
 */
#include "params/SimulationSettings.h"

#include <algorithm>
#include <array>

namespace quillora {

using enum TSettingId;

namespace {
constexpr std::array<int, 6> BlurFramesOfLevel{3, 5, 7, 11, 15, 25};
// Indexed by list item. Item 1 is a fixed count of zero levels, which differs from the automatic
// item 0; item 5 gives 5 levels and item 12 gives 50.
constexpr std::array<int, 13> UndoLevelsOfItem{0, 0, 1, 2, 3, 5, 10, 15, 20, 25, 30, 40, 50};
} // namespace

void TBlurKernelSettings::SetLevel(int level)
{
    // Outside mode 2 the level and frames stay untouched, so a kernel switched to "Off" or "On Up"
    // keeps its earlier speed.
    if (Mode != 2) return;
    Level = std::clamp(level, 1, 6);
    Frames = BlurFramesOfLevel[std::size_t(Level - 1)];
}

void TBlurKernelSettings::ChangeLevel(int delta) { SetLevel(Level + delta); }

// The inverse of DecodeBlurMode: mode 2 at level 3 gives item 4, and decoding item 4 gives level 3
// again.
int TBlurKernelSettings::ItemIndex() const { return Mode == 2 ? Level + 1 : Mode; }

TBlurKernelSettings DecodeBlurMode(int itemIndex, TBlurKernelSettings kernel)
{
    // Mode has to be set before SetLevel, which does nothing unless Mode is already 2. Item 4
    // gives mode 2, level 3 and 7 frames; item 9 asks for level 8 and is limited to level 6 with
    // 25 frames.
    kernel.Mode = itemIndex <= 0 ? 0 : (itemIndex == 1 ? 1 : 2);
    kernel.SetLevel(itemIndex - 1);
    return kernel;
}

TBlurKernelSettings BlurKernelSettings(const TSettingsModel& m)
{
    return DecodeBlurMode(m.ItemIndex(sComboBox_Blur_Mode));
}

TBlurKernelSettings AdjustBlurSpeed(TSettingsModel& m, int deltaLevel)
{
    TBlurKernelSettings kernel = BlurKernelSettings(m);
    if (kernel.Mode != 2) return kernel;
    kernel.ChangeLevel(deltaLevel);
    m.SetItemIndex(sComboBox_Blur_Mode, kernel.ItemIndex());
    return kernel;
}

float FloodFillSrcThres(const TSettingsModel& m) { return float(m.Value(sFrBarSpinEdit_FllodFillSrcThres) * 0.02); }

float MotionThreshold(const TSettingsModel& m) { return float(m.Value(sFrameSlider_Motion_Thres) * 0.1); }

float LiftDegree(const TSettingsModel& m)
{
    return float(m.Value(sscGPTrackBar_LiftDegree) / SettingInfo(sscGPTrackBar_LiftDegree).Max);
}

float EvaporationValue(float evaporSurface, float fps, TDryingState state)
{
    double e = evaporSurface;
    // The fixed rate replaces the surface value before the frame-rate scaling, so at 50 fps it
    // becomes 0.001 x 200 / 50 = 0.004. The two whole-paper states below return constants that
    // ignore both the surface value and the frame rate.
    if (state == TDryingState::dsDryGradually) e = 0.001;
    if (fps != 0.0f) e = e * 200.0 / fps;
    if (state == TDryingState::dsDryCompletely) return 0.05f;
    if (state == TDryingState::dsWetWholePaper) return -0.05f;
    return float(e);
}

float StripeScale(float paintMapHeight)
{
    if (paintMapHeight < 1.0f) return 0.1f;
    return float(0.1 * 768.0 / paintMapHeight);
}

float StripeMulForFeibai(int masterWetnessEasyLevel, float feibai)
{
    if (masterWetnessEasyLevel <= 1) return 0.45f;
    // As feibai goes from 0.2 to 0.66, c goes from 0 to 1 and the result falls from 0.8 to 0.5; a
    // feibai of 0.43 gives c = 0.5 and 0.65.
    const double c = std::clamp((double(feibai) - 0.2) / 0.46, 0.0, 1.0);
    return float(0.8 - 0.3 * c);
}

glm::vec3 StripeWidths(const TSettingsModel& m, float paintMapHeight)
{
    const float scale = StripeScale(paintMapHeight);
    return {m.ValueF(sFrameSlider_Stripe_Min_Width) * scale, m.ValueF(sFrameSlider_Stripe_AA_Width) * scale,
            m.ValueF(sFrameSlider_Stripe_Max_Width) * scale};
}

void UpdateStripeSize(TSettingsModel& m, float brushRelativeSize)
{
    m.SetValue(sFrameSlider_Stripe_Max_Width, double(brushRelativeSize) * 0.9 / 0.75);
}

void UpdateStripeParam(TSettingsModel& m, int masterWetnessEasyLevel, float feibai)
{
    m.SetValue(sFrameSlider_Stripe_Mul, StripeMulForFeibai(masterWetnessEasyLevel, feibai));
}

bool JumpCheckEnabled(const TSettingsModel& m)
{
    const int offValue = int(RoundHalfEven(SettingInfo(sFrameSlider_Jump_Threshold).Max, 0));
    return m.IntValue(sFrameSlider_Jump_Threshold) != offValue;
}

int FlowPatternFrames(const TSettingsModel& m)
{
    static constexpr std::array<int, 5> Frames{3, 5, 10, 15, 20};
    const int item = m.ItemIndex(sComboBox_GenFlowPattern);
    return item >= 0 && item < int(Frames.size()) ? Frames[std::size_t(item)] : 0;
}

void ApplyImprintTransit(TSettingsModel& m, double transit)
{
    m.SetValue(sFormSettings_FrameSlider_Graininess, 1.0 - 0.5 * transit);
    m.SetValue(sFormSettings_FrameSlider_Softness, 0.5 * transit);
}

void ApplySmartDeviceTarget(TSettingsModel& m, TSettingId changed)
{
    constexpr int BrushOnPhone = 1, SurfaceOnPhone = 3;
    const bool brush = m.ItemIndex(sComboBoxEx_BrushTiltControl) == BrushOnPhone;
    const bool surface = m.ItemIndex(sComboBoxEx_SurfaceTiltMode) == SurfaceOnPhone;
    // Resetting one list cannot start a chain: a further call caused by that change finds only one
    // list still on the phone and returns here.
    if (!brush || !surface) return;
    // The list just set keeps the phone; the other gives it up.
    if (changed == sComboBoxEx_BrushTiltControl) m.SetItemIndex(sComboBoxEx_SurfaceTiltMode, 0);
    else if (changed == sComboBoxEx_SurfaceTiltMode) m.SetItemIndex(sComboBoxEx_BrushTiltControl, 0);
}

void SetOilPaintMode(TSettingsModel& m, bool on)
{
    m.SetItemIndex(sComboBox_CachedRendering, on ? 2 : 0);
    m.SetChecked(sCheckBox_WaterFlow_LBM_Enabled, !on);
    m.SetChecked(sCheckBox_Mask_Evolution_Enabled, !on);
    m.SetChecked(sCheckBox_Color_Advection_Enabled, !on);
}

// The callback captures this, which is why copying is deleted. The model must outlive this object,
// because the destructor unsubscribes through the stored reference.
TSettingsWindowRules::TSettingsWindowRules(TSettingsModel& model)
    : FModel(model), FToken(model.Subscribe([this](TSettingId id, double v) {
          if (id == sFrameSlider_Imprint_Transit) ApplyImprintTransit(FModel, v);
          else if (id == sComboBoxEx_BrushTiltControl || id == sComboBoxEx_SurfaceTiltMode) ApplySmartDeviceTarget(FModel, id);
      }))
{
}

TSettingsWindowRules::~TSettingsWindowRules() { FModel.Unsubscribe(FToken); }

TUndoLevelSetting UndoLevelSetting(const TSettingsModel& m)
{
    // The clamp makes a negative item automatic and keeps an item past the end on the last entry.
    const int item = std::clamp(m.ItemIndex(sComboBox_UndoLevel), 0, int(UndoLevelsOfItem.size()) - 1);
    if (item == 0) return {true, 0};
    return {false, UndoLevelsOfItem[std::size_t(item)]};
}

int GetGrayMode(const TSettingsModel& m)
{
    if (!m.Checked(sscGPSwitch_BlackAndWhite)) return 0;
    return 1 + m.ItemIndex(sComboBox_GrayScaleMode);
}

glm::vec2 WetDarkening(float x)
{
    const double xd = x;
    // The first part grows to 0.05 at x = 0.5 and stays there. The second holds 0.0005 up to that
    // point and then falls to about 0.00000001 at x = 1, so it stays just above zero.
    return {float(std::min(0.5, xd) * 0.1), float(std::max(0.0, xd - 0.5) * 2.0 * (-0.00049999) + 0.0005)};
}

glm::vec2 WetDarkening(const TSettingsModel& m, bool wetDarkeningDisabled)
{
    return WetDarkening(wetDarkeningDisabled ? 0.0f : m.ValueF(sFrameSlider_wetDarkening));
}

glm::vec2 DampExchangeVector(const TSettingsModel& m)
{
    return {m.ValueF(sFrBarSpinEdit_ToDampDeg), float(m.Value(sFrBarSpinEdit_ToDampWetThres) * 0.099 + 0.001)};
}

float FeibaiModulation(const TSettingsModel& m) { return float(0.4 * m.Value(sFrameSlider_Feibai) + 0.2); }

// Capacity counts twice in the normal case. With a feibai slider of 0.5 the modulation is 0.4, so
// wetness 0.5 and capacity 0.5 give 0.4 x 0.25 x 0.5 = 0.05, which then snaps to 0.074. If wetness
// or capacity is zero, the stroke gets a small negative value instead of 0.
float NewStrokeWetness(const TSettingsModel& m, const TNewStrokeInputs& in)
{
    const double w = in.Wetness;
    const double c = m.Value(sFrameSlider_Surf_Capacity);
    double v;
    if (in.EraserOrAdjuster)
        v = w + (in.PigmentAdjuster ? 5.0 : 10.0) + 0.1;  // the offset tells the pass which tool is on
    else if (w * c == 0.0)
        v = in.LiteMode ? -0.0001 : -0.1;
    else
        v = FeibaiModulation(m) * (w * c) * c;
    // The band between 0.04 and 0.074 is not used: a wetness there snaps to its top.
    if (v > 0.04 && v < 0.074) v = 0.074;
    // The override comes last, so it replaces the tool offset and the snapped value as well.
    if (m.Checked(sCheckBox_ws_override)) v = m.Value(sFrameSlider_ws_Override);
    return float(v);
}

} // namespace quillora
