#pragma once
// The paint the brush carries: a colour gradient along the bristles (position 0 at the tip, 1 at
// the root), the master wetness, the colour adjustments (hue, lightness, saturation and a cyclic
// shift of the stops), a master alpha and the rules by which picked-up colour is blended in.
//
// Two gradients are kept: Base holds the loaded colours, Working is always Base after the
// adjustments and the alpha rule. The loading publishes Working as a 128 x 1 ARGB ramp (or a
// 1 x 1 ramp of the single deposit colour) that the engine uploads into the loading texture
// whenever RampVersion changes; nothing here touches GL.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "brush/BrushGeometry.h"
#include "foundation/Colors.h"

namespace quillora {

class TMemIniFile;

enum class TLoadingColorMode : std::uint8_t { mcGradient, cmMonoFromGradient, mcMonoSeparate };
// How the alpha of a loaded colour is found: derived from the colour as the most transparent
// ink that gives it over white, the user's own alpha, or always opaque.
enum class TSourceAlphaMode : std::uint8_t { aaAutoAlpha, aaUserAlpha, aaRGBOnly };
// How the artwork stores colour (derived from RGB, premultiplied, premultiplied only while wet,
// straight RGBA).
enum class TArtworkAlphaMode : std::uint8_t { laAlphaFromRGB, laPreMultipliedRGBA, laRGBAPMOnlyForWetPaint, laStraightRGBA };

// Colour helpers on 0..1 colours.
// The most transparent ink that gives rgb over white paper: (ink rgb, alpha); white gives (1,1,1,0).
TVector4f DeriveAlphaFromRGB(const TVector3f& rgb);
inline TVector4f DeriveAlphaFromRGB(const TVector4f& rgba) { return DeriveAlphaFromRGB(TVector3f(rgba)); }
// The colour laid over white paper, opaque.
TVector4f ReverseSimulatedAlpha(const TVector4f& c);
TVector4f RGBToHSL(const TVector4f& c);   // (h, s, l, a), h in 0..1
TVector4f HSLToRGB(const TVector4f& hsl);

// One stop of a gradient: an ARGB colour at a position 0..1.
struct TGradientStop {
    TColor32 Color = 0xFF000000u;
    float Position = 0;
    bool operator==(const TGradientStop&) const = default;
};

// Most stops a stored gradient may have: the ramp has 128 texels, more stops could not show.
inline constexpr int MaxGradientStops = 128;
inline constexpr int LoadingRampWidth = 128;

// A list of stops sorted by position with linear colour lookup. A new gradient has two stops,
// opaque black at 0 and opaque white at 1.
class TColorGradient {
public:
    TColorGradient();
    int StopCount() const { return int(FStops.size()); }
    const TGradientStop& Stop(int i) const { return FStops[std::size_t(i)]; }
    TColor32 GetColor(int i) const { return FStops[std::size_t(i)].Color; }
    void SetColor(TColor32 c, int i) { FStops[std::size_t(i)].Color = c; }
    // The colour at position t, linear between the neighbouring stops; the first or last stop outside.
    TVector4f ColorAt(float t) const;
    // Replaces every stop. At least one stop, positions finite, in 0..1 and non-decreasing;
    // anything else throws EQuilloraError and leaves the gradient unchanged.
    void SetGradient(const std::vector<TGradientStop>& stops);
    const std::vector<TGradientStop>& Stops() const { return FStops; }
    // The ramp: texel k holds the colour at position k / (LoadingRampWidth - 1).
    std::vector<TColor32> Ramp() const;
    bool operator==(const TColorGradient&) const = default;

private:
    std::vector<TGradientStop> FStops;
};

// An adjustment in -1..1 and its value rounded to two decimals, which the operations use.
struct TValueAdjustment {
    float Adjustment = 0;
    float AdjustmentRounded = 0;
    void Set(float value);
    void Reset() { if (Adjustment != 0) Adjustment = AdjustmentRounded = 0; }
    bool IsZero() const { return Adjustment == 0; }
    float Value() const { return AdjustmentRounded; }
};

// The master wetness with its easy levels. Wetness runs 0.01..1.
struct TMasterWetness {
    static constexpr std::array<float, 12> EasyLevelPercent{1, 3, 4, 6, 8, 9, 10, 15, 19, 40, 65, 100};
    float Value = 0.33f;
    float DryThreshold = 0.07f;
    bool UseEasyLevel = false;
    int EasyLevel = 1;
    float UserDelta = 0;    // drag accumulated while in easy levels
    bool LiteMode = false; // 10 easy levels instead of 12
    // Fired with the new value after every SetValue.
    std::function<void(float)> OnMasterWetnessChange;
    // Fired with the value after every easy-level change, for the stroke recorder's 'w' command.
    std::function<void(float)> OnRecordWetness;

    int MaxLevel() const { return LiteMode ? 10 : 12; }
    void SetValue(float x);
    void StartAdjust() { UserDelta = 0; }
    void AdjustWetness(float stepDir, float pressure, double deltaTime);
    void SetEasyLevel(int level);
    void SetFloatingPointEasyWetness(float value);
    int GetEasyLevelFromWetness(float wetness) const;
    void SetEasyLevelFromWetness(float wetness) { SetEasyLevel(GetEasyLevelFromWetness(wetness)); }
    void SetLiteMode(bool v) { LiteMode = v; }
    // The wetness the simulation deposits with: 0 at or below the dry threshold.
    float AsSimInput() const;
    float GetVisualWetness() const;
    float GetDisplayWetness() const;
    float GetSoakedness() const;
};

class TBrushLoading {
public:
    using TLoadingChangeEvent = std::function<void(TBrushLoading&)>;

    TBrushLoading();
    TBrushLoading(const TBrushLoading&) = delete;
    TBrushLoading& operator=(const TBrushLoading&) = delete;

    // Set once the colour panel has loaded the gradients; until then adjustments and alpha-mode
    // changes do not reload the ramp or notify the brush.
    bool Initialized() const { return FInitialized; }
    void SetInitialized(bool v) { FInitialized = v; }
    // Refreshes the ramp from the working gradient (or the single colour).
    void Reload();
    // Every base stop becomes white (transparent in user-alpha mode) at even positions.
    void Clear();

    TColorGradient& Base() { return FBase; }
    const TColorGradient& Base() const { return FBase; }
    const TColorGradient& Working() const { return FWorking; }
    // The colour at position t of the working gradient, premultiplied in premultiplied-alpha mode.
    TVector4f GetColorAt(float t) const;

    // The loading ramp (128 x 1, or 1 x 1 in mcMonoSeparate) and a counter that changes with it.
    const std::vector<TColor32>& LoadingRamp() const { return FRamp; }
    std::uint64_t RampVersion() const { return FRampVersion; }

    // Deposit colour.
    void UpdateDepositColor(TColor32 asColor32, bool forceUpdate);
    void UpdateDepositColorFromColor(TColor asColor) { UpdateDepositColor(ColorToColor32(asColor), false); }
    const TVector4f& DepositColorRGBA() const { return FDepositColorRGBA; }
    const TVector4f& DepositColorRGBAPM() const { return FDepositColorRGBAPM; }
    const TVector4f& DepositColorCMYA() const { return FDepositColorCMYA; }
    float DepositColorAlpha() const { return FDepositColorRGBA.a; }
    TColor32 DepositColor32() const { return FDepositColor32; }
    TColor DepositColor() const { return FDepositColor; }
    const TVector4f& LastDabColor() const { return FLastDabColor; }

    // Dab loading: blends newColor into the tip end of the base gradient; deeper pressure loads
    // further toward the root and a longer dwell loads more. The root stop is never loaded.
    void UserLoadDabLoading(const TVector4f& newColor, float pressure, double deltaTime, TArtworkAlphaMode alphaMode,
                            bool fromDepositedPaint, bool sampleHalfWay, float loadStrength);
    void DabLoadColor(const TVector4f& color, float pressure, double deltaTime, TArtworkAlphaMode alphaMode,
                      bool fromDepositedPaint, bool halfWay)
    {
        UserLoadDabLoading(color, pressure, deltaTime, alphaMode, fromDepositedPaint, halfWay, DabLoadStrength);
    }
    void DabLoadColor(TColor color, float alpha, float pressure, double deltaTime, TArtworkAlphaMode alphaMode,
                      bool fromDepositedPaint, bool halfWay)
    {
        DabLoadColor(ColorToVector4fAlpha(color, alpha), pressure, deltaTime, alphaMode, fromDepositedPaint, halfWay);
    }
    // Loads the whole brush (all but the root stop) with one colour.
    void UserSetSingleColor(const TVector4f& newColor);
    void UserSetSingleColor(TColor color) { UserSetSingleColor(ColorToVector4f(color)); }

    // Stroke hooks of the simulation's stroke begin and end.
    void OnStrokeDown() { FStrokeDown = true; }
    // Also rebuilds the half-way targets: every base stop moved toward newColor by maxLerp, opaque.
    void OnStrokeDown(const TVector4f& newColor, float maxLerp);
    void OnStrokeUp() { FStrokeDown = false; }
    // The stroke advanced by deltaDistance scene units; the brush head's records follow it.
    void OnStrokeProgress(float deltaDistance) { if (OnStrokeProgressHook) OnStrokeProgressHook(deltaDistance); }
    bool StrokeDown() const { return FStrokeDown; }
    // The colours a half-way load moves toward, one per stop (set at stroke begin).
    const std::vector<TColor32>& TargetColors() const { return FTargetColors; }
    void ResetUpdating() { FIsUpdating = false; }

    // Adjustments.
    void SetAdjustments(float sat, float val, float hue, float shf, float masterAlpha);
    void SetAdjustColorGrdient(float v) { SetAdjustments(Sat(), v, Hue(), Shf(), MasterAlpha); }
    void SetAdjustColorGrdientSaturation(float v) { SetAdjustments(v, Val(), Hue(), Shf(), MasterAlpha); }
    void SetAdjustColorGrdientHue(float v) { SetAdjustments(Sat(), Val(), v, Shf(), MasterAlpha); }
    void SetAdjustColorGrdientShift(float v) { SetAdjustments(Sat(), Val(), Hue(), v, MasterAlpha); }
    void AdjustColorGrdient(float d) { SetAdjustColorGrdient(Val() - d); }
    void AdjustColorGrdientSaturation(float d) { SetAdjustColorGrdientSaturation(Sat() - d); }
    void AdjustColorGrdientHue(float d) { SetAdjustColorGrdientHue(Hue() - d); }
    void AdjustColorGrdientShift(float d) { SetAdjustColorGrdientShift(Shf() - d); }
    void UpdateAdjustment(bool skipIfAllZero);
    bool AdjustmentsAreAllZeros() const;
    void ResetAdjustment(bool forceUpdateColor);
    std::string ConsolidatedAdjustmentAsString() const;
    std::string GetAdjustmentLightnessShiftHintString() const;
    std::string GetAdjustmentSatHueString() const;

    TValueAdjustment AdjustmentHue, AdjustmentLightness, AdjustmentSaturation, AdjustmentShift;
    float MasterAlpha = 1;
    float DabLoadStrength = 15;
    // How the artwork stores colour; the simulation keeps it current (single-colour loads use it).
    TArtworkAlphaMode ArtworkAlphaMode = TArtworkAlphaMode::laPreMultipliedRGBA;

    // Modes.
    TLoadingColorMode ColorMode() const { return FColorMode; }
    void SetColorMode(TLoadingColorMode m);
    bool Flipped() const { return FFlipped; }
    void SetFlipped(bool v);
    TSourceAlphaMode SourceAlphaMode() const { return FSourceAlphaMode; }
    void SetSourceAlphaMode(TSourceAlphaMode m);
    bool PreMultiplyAlphaMode() const { return FPreMultiplyAlphaMode; }
    void SetPreMultiplyAlphaMode(bool v) { FPreMultiplyAlphaMode = v; }
    bool TempNoColor() const { return FTempNoColor; }
    // On: the brush paints nothing (lightness -1); off: the remembered lightness comes back.
    void SetTempNoColor(bool v);
    bool RYBMode() const { return FRYBMode; }
    void SetRYBMode(bool v) { FRYBMode = v; }
    float UserAlpha() const { return FUserAlpha; }
    void SetUserAlpha(float v) { FUserAlpha = v; }
    // While on, light dabs (pressure below 0.45) load nothing until the 150 ms delay has run out;
    // the owner's timer calls OnDelayTimer once that time has passed.
    bool NeedDelay() const { return FNeedDelay; }
    void SetNeedDelay(bool v);
    bool DelayTimerEnabled() const { return FDelayTimerEnabled; }
    void OnDelayTimer();
    static constexpr int DabLoadingDelayMs = 150;

    // Wetness.
    TMasterWetness& MasterWetness() { return FMasterWetness; }
    const TMasterWetness& MasterWetness() const { return FMasterWetness; }
    bool EasyWetnessLevels() const { return FEasyWetnessLevels; }
    void SetEasyWetnessLevels(bool v);
    void UserWetnessAddOneStep();
    void UserWetnessMinusOneStep();
    void UserAdjustWetness(float stepDir, float pressure, double deltaTime);
    void ApplyMasterWetnessToEasyLevel();
    void UpdateFineSplitTCMultipler(float wetnessDelta, float spread = 0);
    float FineSplitTCMultipler() const { return FFineSplitTCMultipler; }

    // Base gradient storage in a section of an INI store: "GradientEditor_Color_NodeCount", then
    // per node "_Color<i>" ("$AARRGGBB") and "_Stop<i>" ("%.3f").
    void SaveColorGradient(TMemIniFile& ini, std::string_view section) const;
    // Reads the stored base gradient. A missing node count leaves everything unchanged; a count
    // outside 1..MaxGradientStops or a node whose colour or position is missing or out of range
    // throws EQuilloraError and also leaves both gradients unchanged.
    void LoadColorGradient(const TMemIniFile& ini, std::string_view section);

    TLoadingChangeEvent OnDepositColorChange;
    std::function<void(float)> OnMasterWetnessChange;   // relayed master-wetness changes
    std::function<void()> OnColorsChanged;              // the brush head tells its tuft surfaces
    std::function<void(float)> OnStrokeProgressHook;    // the brush head's distance records
    // The brush head's very-easy wetness steps (with ink consumption); returns false when it
    // does not take the step, so the loading steps its own wetness.
    std::function<bool(int stepDir)> OnVeryEasyWetnessStep;
    // Writes the recorder's 'w' command (only wired while recording).
    std::function<void(float)> OnRecordWetness;

private:
    float Sat() const { return AdjustmentSaturation.Adjustment; }
    float Val() const { return AdjustmentLightness.Adjustment; }
    float Hue() const { return AdjustmentHue.Adjustment; }
    float Shf() const { return AdjustmentShift.Adjustment; }
    void ApplyAlphaRule(float masterAlpha);
    void MonoFromWorkingStop0();
    void SetRamp(std::vector<TColor32> ramp);

    bool FInitialized = false;
    TVector4f FDepositColorCMYA{0, 0, 0, 1}, FDepositColorRGBA{0, 0, 0, 1}, FDepositColorRGBAPM{0, 0, 0, 1};
    TVector4f FLastDabColor{0, 0, 0, 0};
    bool FIsUpdating = false;
    TColorGradient FBase, FWorking;
    TMasterWetness FMasterWetness;
    TLoadingColorMode FColorMode = TLoadingColorMode::mcGradient;
    float FFineSplitTCMultipler = 1;
    std::vector<TColor32> FTargetColors;
    bool FStrokeDown = false;
    bool FEasyWetnessLevels = false;
    TColor FDepositColor = 0;
    TColor32 FDepositColor32 = 0xFF000000u;
    bool FTempNoColor = false;
    float FTempNoColorLightness = 0;
    bool FFlipped = false;
    bool FNeedDelay = false;
    bool FDelayTimerEnabled = false;
    bool FDabLoadingDelayDone = true;
    bool FRYBMode = false;
    TSourceAlphaMode FSourceAlphaMode = TSourceAlphaMode::aaAutoAlpha;
    float FUserAlpha = 1;
    bool FPreMultiplyAlphaMode = false;
    std::vector<TColor32> FRamp;
    std::uint64_t FRampVersion = 0;
};

} // namespace quillora
