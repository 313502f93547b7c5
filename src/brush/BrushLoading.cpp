/*
 * Turns the brush's loaded colours into the ramp the engine draws with, and keeps its wetness.
 * Dabs, clearing and loading from storage change FBase; SetAdjustments then rebuilds FWorking from
 * it (shift, flip, hue, lightness, saturation), ApplyAlphaRule sets the alpha, and Reload
 * publishes the deposit colour and the ramp with a new version number. FWorking is a derived copy,
 * so lasting changes belong in FBase. Wetness takes a separate path through TMasterWetness, whose
 * callbacks the constructor relays to the owner's hooks. The storage functions at the end validate
 * a whole gradient before the brush is touched.
 */
#include "brush/BrushLoading.h"
#include "brush/GradientStore.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <glm/common.hpp>

#include "foundation/Formatting.h"
#include "foundation/IniFile.h"
#include "foundation/MathUtils.h"
#include "foundation/QuilloraError.h"

namespace quillora {

// ---- colour helpers ----------------------------------------------------------------------------

TVector4f DeriveAlphaFromRGB(const TVector3f& rgb)
{
    // The strongest ink component sets the alpha, and the others are rescaled against it. For (1,
    // 0.5, 0.5), m is 0.5 and the ink is (1, 0, 0) at alpha 0.5. White has m = 0 and takes the
    // fixed result below, which avoids dividing by zero.
    const float m = std::max({1 - rgb.r, 1 - rgb.g, 1 - rgb.b});
    if (m > 0) return {1 - (1 - rgb.r) / m, 1 - (1 - rgb.g) / m, 1 - (1 - rgb.b) / m, m};
    return {1, 1, 1, 0};
}

// Undoes DeriveAlphaFromRGB: (1, 0, 0) at alpha 0.5 becomes (1, 0.5, 0.5) again.
TVector4f ReverseSimulatedAlpha(const TVector4f& c)
{
    return {1 - (1 - c.r) * c.a, 1 - (1 - c.g) * c.a, 1 - (1 - c.b) * c.a, 1};
}

// Greys have no spread between channels, so they keep hue 0 and saturation 0 and skip the
// divisions.
TVector4f RGBToHSL(const TVector4f& c)
{
    const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    const float l = (mx + mn) / 2;
    float h = 0, s = 0;
    const float d = mx - mn;
    if (d > 0) {
        s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
        // The added 6 keeps hues just below red positive: (1, 0, 0.5) gives -0.5 + 6 = 5.5, which
        // is about 0.917 after the division by 6.
        if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6.0f : 0.0f);
        else if (mx == c.g) h = (c.b - c.r) / d + 2;
        else h = (c.r - c.g) / d + 4;
        h /= 6;
    }
    return {h, s, l, c.a};
}

namespace {

// One channel of the hue wheel: it rises from p to q over the first sixth of a turn, holds q up to
// a half, falls back to p by two thirds and stays there. The wrap on entry lets callers pass hues
// a third of a turn outside 0..1.
float HueToChannel(float p, float q, float t)
{
    t -= std::floor(t);
    if (t < 1.0f / 6) return p + (q - p) * 6 * t;
    if (t < 0.5f) return q;
    if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
    return p;
}

TVector4f Clamp01(const TVector4f& c) { return glm::clamp(c, TVector4f(0), TVector4f(1)); }

// Two decimals through the text form the panels show, so the value used is the value seen.
float RoundTwoDecimals(float v)
{
    // If the text does not parse back, the unrounded value is used.
    double shown = 0.0;
    return ParseDecimal(FormatFixed(double(v), 2), shown) ? float(shown) : v;
}

// Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
float RoundHalfEven(float v) { return std::nearbyint(v); }

} // namespace

TVector4f HSLToRGB(const TVector4f& hsl)
{
    // Red, (0, 1, 0.5), gives q = 1 and p = 0; the three channels then read the wheel a third of a
    // turn apart and come out as 1, 0, 0. Alpha passes through unchanged.
    const float h = hsl.x, s = hsl.y, l = hsl.z;
    if (s <= 0) return {l, l, l, hsl.w};
    const float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
    const float p = 2 * l - q;
    return {HueToChannel(p, q, h + 1.0f / 3), HueToChannel(p, q, h), HueToChannel(p, q, h - 1.0f / 3), hsl.w};
}

// ---- gradient ----------------------------------------------------------------------------------

TColorGradient::TColorGradient() : FStops{{0xFF000000u, 0.0f}, {0xFFFFFFFFu, 1.0f}} {}

TVector4f TColorGradient::ColorAt(float t) const
{
    if (FStops.empty()) return {0, 0, 0, 0};
    // Written as a negated comparison so that a NaN position also lands on the first stop.
    if (!(t > FStops.front().Position)) return Color32ToVector4f(FStops.front().Color);
    if (t >= FStops.back().Position) return Color32ToVector4f(FStops.back().Color);
    // The search ends with a.Position < t <= b.Position; the checks above guarantee that such a
    // pair exists. Two inner stops at the same position make a hard edge: exactly there the
    // earlier stop's colour is returned, just beyond it blending starts from the later one.
    std::size_t i = 1;
    while (i < FStops.size() && FStops[i].Position < t) ++i;
    const TGradientStop& a = FStops[i - 1];
    const TGradientStop& b = FStops[i];
    const float span = b.Position - a.Position;
    const float f = span > 0 ? (t - a.Position) / span : 1.0f;
    return glm::mix(Color32ToVector4f(a.Color), Color32ToVector4f(b.Color), f);
}

void TColorGradient::SetGradient(const std::vector<TGradientStop>& stops)
{
    if (stops.empty() || int(stops.size()) > MaxGradientStops)
        throw EQuilloraError("Colour gradient: " + std::to_string(stops.size()) + " stops (1 to " +
                             std::to_string(MaxGradientStops) + " allowed)");
    // The whole list is checked before FStops is assigned, which is what leaves the old gradient
    // intact on a throw. Equal neighbouring positions pass.
    float last = 0;
    for (const TGradientStop& s : stops) {
        if (!std::isfinite(s.Position) || s.Position < 0 || s.Position > 1 || s.Position < last)
            throw EQuilloraError("Colour gradient: stop positions must rise within 0 to 1");
        last = s.Position;
    }
    FStops = stops;
}

std::vector<TColor32> TColorGradient::Ramp() const
{
    std::vector<TColor32> ramp(LoadingRampWidth);
    for (int k = 0; k < LoadingRampWidth; ++k)
        ramp[std::size_t(k)] = Vector4fToColor32(ColorAt(float(k) / float(LoadingRampWidth - 1)));
    return ramp;
}

// ---- adjustments and wetness ---------------------------------------------------------------------

void TValueAdjustment::Set(float value)
{
    // A non-finite input counts as no adjustment. Small values can differ between the two fields:
    // 0.004 is stored as such but rounds to 0, so IsZero() is false while Value() is 0.
    Adjustment = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    AdjustmentRounded = RoundTwoDecimals(Adjustment);
}

void TMasterWetness::SetValue(float x)
{
    // A non-finite input keeps the current wetness, but the change callback still fires.
    Value = std::isfinite(x) ? std::clamp(x, 0.01f, 1.0f) : Value;
    if (OnMasterWetnessChange) OnMasterWetnessChange(Value);
}

void TMasterWetness::AdjustWetness(float stepDir, float pressure, double deltaTime)
{
    // The rate grows with the square of the pressure and has a floor of 0.025, so a very light
    // touch still moves the wetness. At pressure 1 the factor is 0.525.
    const float step = float(double(stepDir) * deltaTime * (double(pressure) * pressure * 0.5 + 0.025));
    if (UseEasyLevel) {
        // Easy levels are discrete, so small steps are collected until they pass 0.025 in either
        // direction. The remainder is then dropped, so one call moves at most one level however
        // large the step is.
        UserDelta += step;
        if (UserDelta > 0.025f) {
            UserDelta = 0;
            SetEasyLevel(EasyLevel + 1);
        } else if (UserDelta < -0.025f) {
            UserDelta = 0;
            SetEasyLevel(EasyLevel - 1);
        }
    } else {
        SetValue(Value + step);
    }
}

void TMasterWetness::SetEasyLevel(int level)
{
    EasyLevel = std::clamp(level, 1, MaxLevel());
    SetFloatingPointEasyWetness(float(EasyLevel));
}

void TMasterWetness::SetFloatingPointEasyWetness(float value)
{
    float pct;
    // Values up to 1 take the first table entry and values from 12 the last, so the interpolation
    // below sees lo in 1..11 and both table indices stay in range.
    if (!(value > 1)) pct = EasyLevelPercent.front();
    else if (value >= 12) pct = EasyLevelPercent.back();
    else {
        const int lo = int(std::floor(value));
        const float f = value - float(lo);
        // Level 5.5 lies halfway between 8 and 9 percent, giving 8.5 and so a wetness of 0.085.
        pct = EasyLevelPercent[std::size_t(lo - 1)] + (EasyLevelPercent[std::size_t(lo)] - EasyLevelPercent[std::size_t(lo - 1)]) * f;
    }
    SetValue(pct / 100);
    EasyLevel = int(RoundHalfEven(std::clamp(value, 1.0f, 12.0f)));
    if (OnRecordWetness) OnRecordWetness(Value);
}

int TMasterWetness::GetEasyLevelFromWetness(float wetness) const
{
    // Picks the first level whose percentage reaches the wetness, so values between levels round
    // up: 0.33 gives level 10 (40 percent). Wetness above the last available level maps to that
    // level, as 0.5 does in lite mode.
    for (int level = 1; level <= MaxLevel(); ++level)
        if (EasyLevelPercent[std::size_t(level - 1)] >= wetness * 100) return level;
    return MaxLevel();
}

float TMasterWetness::AsSimInput() const
{
    assert(DryThreshold != 1 && "TMasterWetness::AsSimInput: dry threshold 1");
    // Stretches the range above the dry threshold to 0..1. With the defaults, (0.33 - 0.07) / 0.93
    // is about 0.28.
    return std::clamp((Value - DryThreshold) / (1 - DryThreshold), 0.0f, 1.0f);
}

float TMasterWetness::GetVisualWetness() const { return SmoothStep(0, 0.25f, Value); }
float TMasterWetness::GetDisplayWetness() const { return UseEasyLevel ? float(EasyLevel) / float(MaxLevel()) : Value; }
// Starts at a wetness of 0.75 and is full at 1, so 0.875 gives 0.5.
float TMasterWetness::GetSoakedness() const { return std::clamp((Value - 0.75f) / 0.25f, 0.0f, 1.0f); }

// ---- loading -----------------------------------------------------------------------------------

TBrushLoading::TBrushLoading()
{
    // The callbacks hold this, so the object must stay at its address; copying is deleted in the
    // class. The owner's hooks are looked up when a callback fires and may therefore be set later.
    FMasterWetness.OnMasterWetnessChange = [this](float v) {
        UpdateFineSplitTCMultipler(0, 0);
        if (OnMasterWetnessChange) OnMasterWetnessChange(v);
    };
    FMasterWetness.OnRecordWetness = [this](float v) { if (OnRecordWetness) OnRecordWetness(v); };
    // Comes after the callbacks are installed, so this first change also computes the fine-split
    // multiplier.
    FMasterWetness.SetValue(0.33f);
    FWorking = FBase;
    SetRamp(FWorking.Ramp());
}

void TBrushLoading::SetRamp(std::vector<TColor32> ramp)
{
    FRamp = std::move(ramp);
    // Goes up on each call, even when the new ramp equals the old one.
    ++FRampVersion;
}

void TBrushLoading::Reload()
{
    if (FColorMode == TLoadingColorMode::mcMonoSeparate) {
        SetRamp({Vector4fToColor32(FDepositColorRGBA)});
    } else {
        // Outside mcMonoSeparate the deposit colour follows the tip stop. Without forcing, its
        // listeners hear about it only when the colour differs.
        UpdateDepositColor(FWorking.GetColor(0), false);
        SetRamp(FWorking.Ramp());
    }
    if (FInitialized && OnColorsChanged) OnColorsChanged();
}

void TBrushLoading::Clear()
{
    const int n = FBase.StopCount();
    // In user-alpha mode the alpha rule leaves alpha alone, so an empty brush has to be stored as
    // transparent. A single stop goes to position 0, because n - 1 would be a zero divisor.
    const TColor32 white = FSourceAlphaMode == TSourceAlphaMode::aaUserAlpha ? 0x00FFFFFFu : 0xFFFFFFFFu;
    std::vector<TGradientStop> stops(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) stops[std::size_t(i)] = {white, n > 1 ? float(i) / float(n - 1) : 0.0f};
    FBase.SetGradient(stops);
    ResetAdjustment(true);
}

TVector4f TBrushLoading::GetColorAt(float t) const
{
    TVector4f c = FWorking.ColorAt(t);
    if (FPreMultiplyAlphaMode && c.a < 1) {
        c.r *= c.a;
        c.g *= c.a;
        c.b *= c.a;
    }
    return c;
}

void TBrushLoading::UpdateDepositColor(TColor32 asColor32, bool forceUpdate)
{
    // An unchanged colour ends here, so listeners are not called for nothing. Otherwise all the
    // stored forms, and the one-texel ramp in mcMonoSeparate, are updated before the event, so a
    // listener sees them agree.
    if (!forceUpdate && asColor32 == FDepositColor32) return;
    FDepositColor32 = asColor32;
    FDepositColorRGBA = Color32ToVector4f(asColor32);
    const float a = FDepositColorRGBA.a;
    FDepositColorRGBAPM = {FDepositColorRGBA.r * a, FDepositColorRGBA.g * a, FDepositColorRGBA.b * a, a};
    FDepositColorCMYA = {1 - FDepositColorRGBA.r, 1 - FDepositColorRGBA.g, 1 - FDepositColorRGBA.b, a};
    FDepositColor = Color32ToColor(asColor32);
    if (FColorMode == TLoadingColorMode::mcMonoSeparate) SetRamp({asColor32});
    if (OnDepositColorChange) OnDepositColorChange(*this);
}

void TBrushLoading::UserLoadDabLoading(const TVector4f& newColor, float pressure, double deltaTime,
                                       TArtworkAlphaMode alphaMode, bool fromDepositedPaint, bool sampleHalfWay,
                                       float loadStrength)
{
    // Half-way loads move toward targets prepared at stroke begin, so they are ignored outside a
    // stroke.
    if (sampleHalfWay && !FStrokeDown) return;
    if (FNeedDelay && !FDabLoadingDelayDone && pressure < 0.45f) return;
    if (!std::isfinite(pressure) || !std::isfinite(deltaTime)) return;

    TVector4f c = Clamp01(newColor);
    if (alphaMode == TArtworkAlphaMode::laPreMultipliedRGBA) {
        // Deposited paint arrives multiplied by its alpha, so it is divided out to get the
        // straight colour; zero alpha has nothing to recover.
        if (fromDepositedPaint && c.a > 0) c = Clamp01({c.r / c.a, c.g / c.a, c.b / c.a, c.a});
        // In auto-alpha mode the alpha is derived from the colour later, so the paint is first
        // flattened over white to carry its transparency in its RGB.
        if (FSourceAlphaMode == TSourceAlphaMode::aaAutoAlpha) c = ReverseSimulatedAlpha(c);
    }
    FLastDabColor = c;

    const int n = FBase.StopCount();
    if (n < 1) return;
    // The new colours go into a copy, so ColorAt below keeps reading the gradient as it was before
    // this dab.
    std::vector<TGradientStop> stops = FBase.Stops();
    // The cubed pressure places the soft edge of the load. At pressure 0.5 it is 0.125 and the
    // edge runs from 0 to 0.25; at 0.9 it is 0.729 and the edge runs from about 0.46 to 1.
    const float p3 = pressure * pressure * pressure;
    const float lo = p3 < 0.5f ? 0.0f : 2 * (p3 - 0.5f);
    const float hi = p3 < 0.5f ? 2 * p3 : 1.0f;
    // Stopping before the last stop leaves the root alone, and with one stop the body does not
    // run, so n - 1 is not zero in the division.
    for (int i = 0; i + 1 < n; ++i) {
        const float pos = float(i) / float(n - 1);
        const TVector4f current = FBase.ColorAt(pos);
        float w;
        // Pressure of 2 or more replaces the colour outright, whatever the dwell time or position;
        // UserSetSingleColor relies on this. Below that, strength 15 over 0.02 s gives a weight of
        // at most 0.3.
        if (pressure >= 2) w = 1;
        else if (pressure <= 0) w = 0;
        else w = std::clamp(float(double(loadStrength) * deltaTime) * (1 - SmoothStep(lo, hi, pos)), 0.0f, 1.0f);
        TVector4f target = c;
        // Stops beyond the prepared list fall back to the dab colour.
        if (sampleHalfWay && std::size_t(i) < FTargetColors.size()) target = Color32ToVector4f(FTargetColors[std::size_t(i)]);
        stops[std::size_t(i)].Color = Vector4fToColor32(current + (target - current) * w);
    }
    FBase.SetGradient(stops);
    FIsUpdating = true;
    if (pressure > 0) UpdateAdjustment(false);
}

void TBrushLoading::UserSetSingleColor(const TVector4f& newColor)
{
    // The user's own choice: a full-pressure dab, laid the way the artwork stores colour.
    UserLoadDabLoading(newColor, 2, 1, ArtworkAlphaMode, false, false, DabLoadStrength);
}

void TBrushLoading::OnStrokeDown(const TVector4f& newColor, float maxLerp)
{
    FStrokeDown = true;
    // The targets are fixed once per stroke. Repeated half-way dabs therefore settle on this
    // mixture instead of creeping on to the full new colour.
    FTargetColors.resize(std::size_t(FBase.StopCount()));
    for (int i = 0; i < FBase.StopCount(); ++i) {
        TVector4f c = glm::mix(Color32ToVector4f(FBase.GetColor(i)), Clamp01(newColor), maxLerp);
        c.a = 1;
        FTargetColors[std::size_t(i)] = Vector4fToColor32(c);
    }
}

void TBrushLoading::SetAdjustments(float satValue, float valValue, float hueValue, float shf, float masterAlpha)
{
    AdjustmentHue.Set(hueValue);
    AdjustmentLightness.Set(valValue);
    AdjustmentSaturation.Set(satValue);
    AdjustmentShift.Set(shf);
    // The rounded values drive the operations below, so a hue of 0.004 changes nothing.
    const float hue = AdjustmentHue.Value(), val = AdjustmentLightness.Value(), sat = AdjustmentSaturation.Value();
    const int n = FBase.StopCount();
    // Stop positions stay those of the base gradient; shift and flip move colours between them.
    std::vector<TGradientStop> stops = FBase.Stops();
    // A shift of 0.5 on five stops is 2.5, which rounds to 2.
    const int shift = int(RoundHalfEven(AdjustmentShift.Value() * float(n)));
    for (int i = 0; i < n; ++i) {
        const int j = FColorMode == TLoadingColorMode::cmMonoFromGradient ? 0 : i;
        // Wraps the source index into 0..n-1 for negative shifts too: with n = 5 and shift -2,
        // stop 0 reads stop 3. The flip mirrors that result, giving stop 1.
        int s = ((j + shift + n) % n + n) % n;
        if (FFlipped) s = n - 1 - s;
        TVector4f c = Color32ToVector4f(FBase.GetColor(s));
        const float alpha = c.a;
        if (hue != 0) {
            TVector4f hsl = RGBToHSL(c);
            // Halved so that -1 and 1 are half a turn each way; 0.5 turns the hue by 90 degrees.
            hsl.x += hue / 2;
            hsl.x -= std::floor(hsl.x);
            c = HSLToRGB(hsl);
            c.a = alpha;   // a hue turn keeps the user's alpha
        }
        if (val > 0) {
            // Positive values darken by thickening the ink rather than mixing in black, so the ink
            // colour is kept and white stays white. (1, 0.5, 0.5) at 0.5 has its coverage raised
            // from 0.5 to 0.75 and becomes (1, 0.25, 0.25).
            TVector4f ink = DeriveAlphaFromRGB(c);
            const float m = ink.a + (1 - ink.a) * val;
            c = {1 - (1 - ink.r) * m, 1 - (1 - ink.g) * m, 1 - (1 - ink.b) * m, c.a};
        } else if (val < 0) {
            // Negative values fade toward opaque white. At -1 the result is pure white, to which
            // auto-alpha then gives alpha 0; SetTempNoColor uses this.
            c += (TVector4f(1) - c) * -val;
        }
        if (sat != 0) {
            const float a = c.a;
            TVector4f hsl = RGBToHSL(c);
            // Moves saturation by a share of the room left: from 0.4, an adjustment of 0.5 gives
            // 0.7 and -0.5 gives 0.2.
            hsl.y = sat > 0 ? hsl.y + (1 - hsl.y) * sat : hsl.y - hsl.y * -sat;
            c = HSLToRGB(hsl);
            c.a = a;   // so does a saturation change
        }
        stops[std::size_t(i)].Color = Vector4fToColor32(Clamp01(c));
    }
    FWorking.SetGradient(stops);
    ApplyAlphaRule(masterAlpha);
    if (FInitialized) Reload();
}

void TBrushLoading::ApplyAlphaRule(float masterAlpha)
{
    // Must run once on colours freshly taken from the base. In auto-alpha mode a second run would
    // take the ink (1, 0, 0) at 0.5 for solid red and return alpha 1, and a master alpha below 1
    // would be multiplied in twice.
    std::vector<TGradientStop> stops = FWorking.Stops();
    for (TGradientStop& s : stops) {
        TVector4f c = Color32ToVector4f(s.Color);
        switch (FSourceAlphaMode) {
        case TSourceAlphaMode::aaAutoAlpha: c = DeriveAlphaFromRGB(c); break;
        case TSourceAlphaMode::aaRGBOnly: c.a = 1; break;
        case TSourceAlphaMode::aaUserAlpha: break;
        }
        if (masterAlpha != 1) c.a *= std::clamp(masterAlpha, 0.0f, 1.0f);
        s.Color = Vector4fToColor32(Clamp01(c));
    }
    FWorking.SetGradient(stops);
}

void TBrushLoading::MonoFromWorkingStop0()
{
    const TColor32 c = FWorking.GetColor(0);
    for (int i = 0; i < FWorking.StopCount(); ++i) FWorking.SetColor(c, i);
}

void TBrushLoading::UpdateAdjustment(bool skipIfAllZero)
{
    // The flip is carried out inside SetAdjustments, so a flipped brush has to go on even with all
    // adjustments at zero.
    if (skipIfAllZero && AdjustmentsAreAllZeros() && !FFlipped) return;
    // Passes the unrounded values back in, so repeated updates do not replace them with their
    // rounded form.
    SetAdjustments(Sat(), Val(), Hue(), Shf(), MasterAlpha);
    if (FColorMode == TLoadingColorMode::cmMonoFromGradient) {
        MonoFromWorkingStop0();
        Reload();
    }
}

bool TBrushLoading::AdjustmentsAreAllZeros() const
{
    // Tests the rounded values, the ones that affect colour, unlike IsZero().
    return AdjustmentHue.Value() == 0 && AdjustmentLightness.Value() == 0 && AdjustmentSaturation.Value() == 0 &&
           AdjustmentShift.Value() == 0;
}

void TBrushLoading::ResetAdjustment(bool forceUpdateColor)
{
    FWorking = FBase;
    if (FColorMode == TLoadingColorMode::cmMonoFromGradient) {
        MonoFromWorkingStop0();
        Reload();
    }
    ApplyAlphaRule(MasterAlpha);
    Reload();
    if (forceUpdateColor || !AdjustmentSaturation.IsZero() || !AdjustmentHue.IsZero() || !AdjustmentLightness.IsZero())
        Reload();
    // Cleared last because the test above still needs the old values.
    AdjustmentHue.Reset();
    AdjustmentLightness.Reset();
    AdjustmentSaturation.Reset();
    AdjustmentShift.Reset();
}

namespace {
std::string SignedAdjustment(const TValueAdjustment& a)
{
    char buf[32];
    // The sign comes from the rounded value and the digits from the raw one, so 0.004 prints as a
    // plain 0.00 with no sign.
    std::snprintf(buf, sizeof buf, "%s%.2f", a.Value() < 0 ? "- " : (a.Value() > 0 ? "+ " : ""),
                  double(std::fabs(a.Adjustment)));
    return buf;
}
} // namespace

std::string TBrushLoading::ConsolidatedAdjustmentAsString() const
{
    // Lightness 0.2 with hue -0.1 gives "L + 0.20   H - 0.10" with three spaces at both ends; with
    // no adjustments just three spaces remain.
    std::string s = "   ";
    if (!AdjustmentLightness.IsZero()) s += "L " + SignedAdjustment(AdjustmentLightness) + "   ";
    if (!AdjustmentShift.IsZero()) s += "F " + SignedAdjustment(AdjustmentShift) + "   ";
    if (!AdjustmentSaturation.IsZero()) s += "S " + SignedAdjustment(AdjustmentSaturation) + "   ";
    if (!AdjustmentHue.IsZero()) s += "H " + SignedAdjustment(AdjustmentHue) + "   ";
    return s;
}

std::string TBrushLoading::GetAdjustmentLightnessShiftHintString() const
{
    return "L " + SignedAdjustment(AdjustmentLightness) + "   Sh " + SignedAdjustment(AdjustmentShift);
}

std::string TBrushLoading::GetAdjustmentSatHueString() const
{
    return "S " + SignedAdjustment(AdjustmentSaturation) + "   H " + SignedAdjustment(AdjustmentHue);
}

void TBrushLoading::SetColorMode(TLoadingColorMode m)
{
    if (m == FColorMode) return;
    FColorMode = m;
    if (m == TLoadingColorMode::mcGradient) {
        // The mono mode has overwritten the working stops, so the gradient has to be taken from
        // the base again.
        ResetAdjustment(false);
    } else if (m == TLoadingColorMode::cmMonoFromGradient) {
        MonoFromWorkingStop0();
        Reload();
    }
}

void TBrushLoading::SetFlipped(bool v)
{
    FFlipped = v;
    // Passes false because switching the flip off with no adjustments must still rebuild; skipping
    // would leave the working gradient mirrored.
    UpdateAdjustment(false);
}

void TBrushLoading::SetSourceAlphaMode(TSourceAlphaMode m)
{
    if (m == FSourceAlphaMode) return;
    FSourceAlphaMode = m;
    if (!FInitialized) return;
    // Starts from the base because the previous rule may already have replaced the colours as well
    // as the alpha.
    FWorking = FBase;
    ApplyAlphaRule(MasterAlpha);
    Reload();
}

void TBrushLoading::SetTempNoColor(bool v)
{
    // Without this return a second switch-on would save -1 as the lightness to restore.
    if (v == FTempNoColor) return;
    FTempNoColor = v;
    if (v) {
        FTempNoColorLightness = Val();
        SetAdjustments(Sat(), -1, Hue(), Shf(), MasterAlpha);
    } else {
        SetAdjustments(Sat(), FTempNoColorLightness, Hue(), Shf(), MasterAlpha);
    }
}

void TBrushLoading::SetNeedDelay(bool v)
{
    FNeedDelay = v;
    FDelayTimerEnabled = v;
    // Switching the delay off opens the gate for light dabs at once.
    FDabLoadingDelayDone = !v;
}

void TBrushLoading::OnDelayTimer()
{
    FDelayTimerEnabled = false;
    FDabLoadingDelayDone = true;
}

void TBrushLoading::SetEasyWetnessLevels(bool v)
{
    FEasyWetnessLevels = v;
    // Both flags must agree: the one-step methods read the loading's own flag, while AdjustWetness
    // reads this one.
    FMasterWetness.UseEasyLevel = v;
}

void TBrushLoading::UserWetnessAddOneStep()
{
    // The hook has first claim on the step; returning true ends it here. The plain step below
    // works out as 0.02 * 0.525 = 0.0105.
    if (OnVeryEasyWetnessStep && OnVeryEasyWetnessStep(+1)) return;
    if (FEasyWetnessLevels) FMasterWetness.SetEasyLevel(FMasterWetness.EasyLevel + 1);
    else UserAdjustWetness(+0.02f, 1, 1);
}

void TBrushLoading::UserWetnessMinusOneStep()
{
    if (OnVeryEasyWetnessStep && OnVeryEasyWetnessStep(-1)) return;
    if (FEasyWetnessLevels) FMasterWetness.SetEasyLevel(FMasterWetness.EasyLevel - 1);
    else UserAdjustWetness(-0.02f, 1, 1);
}

void TBrushLoading::UserAdjustWetness(float stepDir, float pressure, double deltaTime)
{
    FMasterWetness.AdjustWetness(stepDir, pressure, deltaTime);
    if (OnRecordWetness) OnRecordWetness(FMasterWetness.Value);
}

void TBrushLoading::ApplyMasterWetnessToEasyLevel()
{
    // Sets the level directly. SetEasyLevel would also snap the wetness to that level's percentage
    // and record it.
    if (FEasyWetnessLevels) FMasterWetness.EasyLevel = FMasterWetness.GetEasyLevelFromWetness(FMasterWetness.Value);
}

void TBrushLoading::UpdateFineSplitTCMultipler(float wetnessDelta, float spread)
{
    const double x = double(FMasterWetness.Value) / 0.05 + wetnessDelta - double(spread) * 0.25;
    // From a wetness of 0.05 upward, with both arguments zero, the result stays at 0.9 / 0.01 =
    // 90; at 0.03 it is 0.9 / 0.41, about 2.2. The 0.01 keeps the divisor above zero.
    FFineSplitTCMultipler = float(0.9 / (std::max(1 - x, 0.0) + 0.01));
}

// ---- storage -------------------------------------------------------------------------------------

namespace {
std::string Key(std::string_view prefix, std::string_view suffix, int i = -1)
{
    std::string k(prefix);
    k += suffix;
    // A negative index means the key has no number, as for the node count.
    if (i >= 0) k += std::to_string(i);
    return k;
}

// A stored colour: "$" and hexadecimal digits, or a decimal integer; -1 when unreadable.
long long ParseStoredColor(const std::string& s)
{
    if (s.empty()) return -1;
    const bool hex = s[0] == '$';
    const char* begin = s.c_str() + (hex ? 1 : 0);
    if (*begin == '\0') return -1;
    char* end = nullptr;
    const long long v = std::strtoll(begin, &end, hex ? 16 : 10);
    // Trailing characters make the whole text unreadable. A negative decimal does pass, but the
    // callers reject anything below zero, just like the -1.
    if (*end != '\0') return -1;
    return v;
}

// A stored position: a binary float written as the hexadecimal digits of its four bytes (in
// memory order) when it begins with "00", else a decimal number with "." or ",".
float ParseStoredPosition(const std::string& s)
{
    // The length test keeps short decimals out of this branch. On a little-endian machine
    // "0000803F" reads as 1.0. The -1 for unreadable text lies outside 0..1, so the caller refuses
    // it.
    if (s.rfind("00", 0) == 0 && s.size() == 8) {
        unsigned char bytes[4];
        for (int i = 0; i < 4; ++i) {
            char pair[3] = {s[std::size_t(2 * i)], s[std::size_t(2 * i + 1)], 0};
            char* end = nullptr;
            const long b = std::strtol(pair, &end, 16);
            if (*end != '\0') return -1;
            bytes[i] = static_cast<unsigned char>(b);
        }
        float f;
        std::memcpy(&f, bytes, 4);
        return f;
    }
    double position = 0.0;
    return ParseDecimal(s, position) ? float(position) : -1.0f;
}
} // namespace

void WriteStoredGradient(TMemIniFile& ini, std::string_view section, std::string_view prefix,
                         const std::vector<TGradientStop>& stops)
{
    // Nodes left over from a longer gradient are not removed; the reader stops at this count and
    // ignores them.
    ini.WriteInteger(section, Key(prefix, "_NodeCount"), int(stops.size()));
    for (std::size_t i = 0; i < stops.size(); ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "$%08X", unsigned(stops[i].Color));
        ini.WriteString(section, Key(prefix, "_Color", int(i)), buf);
        // Rounding to three decimals can make close stops coincide but cannot reverse their order,
        // so the list still reads back.
        ini.WriteString(section, Key(prefix, "_Stop", int(i)), FormatFixed(double(stops[i].Position), 3));
    }
}

std::optional<std::vector<TGradientStop>> ReadStoredGradient(const TMemIniFile& ini, std::string_view section,
                                                             std::string_view prefix)
{
    const std::string countKey = Key(prefix, "_NodeCount");
    if (!ini.ValueExists(section, countKey)) return std::nullopt;
    const std::string countText = ini.ReadString(section, countKey, "");
    // The count must be decimal. Empty text or a "$" form is swapped for "x", which fails to parse
    // and so ends in the error below. The range check also comes before the list is allocated.
    const long long count = ParseStoredColor(countText.empty() || countText[0] == '$' ? std::string("x") : countText);
    if (count < 1 || count > MaxGradientStops)
        throw EQuilloraError("Colour gradient: node count \"" + countText + "\" (1 to " +
                             std::to_string(MaxGradientStops) + " allowed)");
    std::vector<TGradientStop> stops(static_cast<std::size_t>(count));
    for (int i = 0; i < int(count); ++i) {
        const long long c = ParseStoredColor(ini.ReadString(section, Key(prefix, "_Color", i), ""));
        if (c < 0 || c > 0xFFFFFFFFll) throw EQuilloraError("Colour gradient: node " + std::to_string(i) + " has no valid colour");
        const float p = ParseStoredPosition(ini.ReadString(section, Key(prefix, "_Stop", i), ""));
        if (!std::isfinite(p) || p < 0 || p > 1)
            throw EQuilloraError("Colour gradient: node " + std::to_string(i) + " has no position within 0 to 1");
        stops[std::size_t(i)] = {TColor32(c), p};
    }
    TColorGradient check;
    check.SetGradient(stops);  // throws on falling positions
    return stops;
}

void TBrushLoading::SaveColorGradient(TMemIniFile& ini, std::string_view section) const
{
    // Stores the base colours, so current adjustments do not become part of the saved gradient.
    WriteStoredGradient(ini, section, LoadingGradientKey, FBase.Stops());
}

void TBrushLoading::LoadColorGradient(const TMemIniFile& ini, std::string_view section)
{
    const auto stops = ReadStoredGradient(ini, section, LoadingGradientKey);
    if (!stops) return;
    TColorGradient fresh;
    fresh.SetGradient(*stops);
    FBase = fresh;
    FWorking = fresh;
    // Applies the adjustments already in force, the flip and the alpha rule to the newly loaded
    // colours.
    UpdateAdjustment(false);
}

} // namespace quillora
