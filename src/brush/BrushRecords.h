#pragma once
// The small records of brush state the brush head keeps, each with its own rule: footprint,
// deposit and stroke rectangles; the pressure range; the ground levels; the eraser control; the
// dry-brush (feibai) streaks; the tip-stripe thresholds and the dotted-line dashes; the speed
// modulation of wetness; the stroke distance; and the very-easy wetness levels with ink
// consumption along the stroke. Values the records need of the brush head are passed in, so
// each record is tested alone.

#include <cstdint>
#include <functional>

#include "brush/BrushGeometry.h"
#include "brush/BrushLoading.h"
#include "brush/BrushModes.h"
#include "foundation/Dim2D.h"

namespace quillora {

// A texel rectangle clipped to a mapWidth x mapHeight map; nothing left gives the zero rectangle.
TTexelRect ClipTexelRect(const TTexelRect& r, int mapWidth, int mapHeight);

// Footprint, deposit and stroke rectangles of the brush, in scene units and as texels.
struct TBrushBoundingRect {
    bool TexelRectsDirty = true;
    TDim2D LastMapDim;
    TSceneSpaceRect FootprintRect, LastFootprintRect, DepositRectScene, StrokeRectScene, BrushAvatarRect;
    TTexelRect DepositRect, StrokeRect, FootprintRectTexel;
    float Aparture_ = 0;
    int MinAparture = 1;

    void Init();
    // Per frame: the deposit rectangle covers the last and the new footprint, the stroke
    // rectangle grows by the new footprint.
    void UpdateSceneRects(const TSceneSpaceRect& footprintRect);
    // More of this frame's deposit (the tip stripe): the footprint, deposit and stroke
    // rectangles grow by r.
    void Include(const TSceneSpaceRect& r);
    // At stroke begin: the next footprint starts the stroke rectangle afresh.
    void PrepareForStrokeRectUpdate() { StrokeRectScene.PrepareForUpdate(); }
    // Recomputes the texel rectangles when dirty or when the map size changed. mainTuftRectTexels
    // is the larger side of the main tuft's rectangle in texels (it sets the aperture).
    void UpdateTexelRects(TDim2D mapDim, float paperWidth, float paperHeight, int mainTuftRectTexels);
    // The deposit rectangle grown by expansionTexels on every side, then clipped to the map.
    TTexelRect GetDepositRect(TDim2D mapDim, float paperWidth, float paperHeight, int expansionTexels,
                              int mainTuftRectTexels = 0);
    TTexelRect GetStrokeRect(TDim2D mapDim, float paperWidth, float paperHeight, int mainTuftRectTexels = 0);
    TTexelRect GetFootprintRect(TDim2D mapDim, float paperWidth, float paperHeight, int mainTuftRectTexels = 0);
    float Aparture() const { return Aparture_; }
};

// How far the pen can push the brush down: a share of the tuft length.
struct TPressRange {
    float LoPt = 0.5f, HiPt = 1, RangeLo = 0.25f, RangeHi = 0.34f;
    // HiPt stays 1: the range always completes at full pressure.
    void Init(float rangeLo, float rangeHi, float loPt, float /*aHiPt*/)
    {
        RangeLo = rangeLo;
        RangeHi = rangeHi;
        LoPt = loPt;
        HiPt = 1;
    }
    float GetPressRange(float pressure, float slantedAngle) const;
};

// Ground levels for collision and inking, scaled by the brush's size.
struct TGroundLevel {
    float Inking = 0.05f;
    float Collision = 0;
    std::function<float()> MaxDimScale;   // the brush head's; 1 when unbound

    void SetCollision(float v) { Collision = v; }
    void SetInking(float v) { Inking = v; }
    float Scale() const { return MaxDimScale ? MaxDimScale() : 1.0f; }
    float GetCollision() const { return Collision * Scale(); }
    float GetScaledInking() const { return Inking * Scale(); }
};

struct TEraser {
    bool StylusTipMode = false;
    TEraserControl Control = TEraserControl::ecOff;
    std::function<void(TEraserControl, bool isOn)> EraserModeChange;
    std::function<void(bool eraserTipOn)> EraserTipModeChange;
    bool EraserOverride = false;
    float Strength = 0.85f;   // used instead of the wetness while erasing
    bool LastEffectiveTip = false;

    bool IsOn() const { return Control != TEraserControl::ecOff; }
    bool IsErasing() const { return Control == TEraserControl::ecErase; }
    void SetControl(TEraserControl value);
    void CycleMode() { SetControl(Control == TEraserControl::ecErase ? TEraserControl::ecOff : TEraserControl::ecErase); }
    void SetEraserOverride(bool v) { EraserOverride = v; }
    void SetStylusTipMode(bool value);
};

// Dry-brush streaks.
struct TFeibai {
    float FeiBaiValue = 0, SpeedVarDeg = 0, PressVarDeg = 0, SideStrokeStreakiness = 0;
    float LastSideStreakiness = 0, LastBulkVariation = 0, LastAparture = 0;
    float SideStreakiness = 0, BulkVariation = 0, Aparture = 0;

    float GetBulkVariation(float pressure, float speed) const;
    static float GetSideStreakiness(float sideStrokeDegree, float streakiness);
    // Once per simulation step.
    void UpdateFeibaiVariation(float pressure, float speed, float sideStrokeDegree, float aparture);
    void SaveLastFeibaiVariation();
    // The dry-brush modulation of the deposition: 1 leaves no streaks; w is the brush's wetness
    // (or eraser strength), absorbance the paper's.
    float GetFeibaiModulation(float feibaiEasy, float w, float pressure, float speed, float absorbance) const;
};

enum class TStripeEnableMode : std::uint8_t { seDisabled, seEnabled, seAuto };

struct TStripeRendering {
    bool ShouldRenderStripe = false, ShouldRenderMainMesh = true;
};

struct TTipStripeManager {
    TStripeEnableMode StripeEnableMode = TStripeEnableMode::seAuto;
    bool MasterStripeEnabled = true;
    float ThresSlantAngle = 0.6f, ThresFeibai = 0.5f;
    bool ShouldDisable(float slantAngle, float feibai) const { return slantAngle > ThresSlantAngle || feibai > ThresFeibai; }
};

// Dotted-line dashes of the tip stripe: the phase flips after every dash length of tip travel.
struct TStripeSettings {
    float LastX = 0, LastZ = 0, NewX = 0, NewZ = 0;
    float DashLength = 0.01f;
    float DashLengthSq = 0.0001f;   // kept with the length for callers that compare squares
    float Travel = 0;       // tip path since the last flip, scene units
    bool DashPhase = false;
    bool DottedLine = false;

    void SetScale(float value)
    {
        DashLength = value;
        DashLengthSq = value * value;
    }
    // The tip moved to (x, z). Travel sums path lengths, so a dash is as long at any frame rate.
    void Advance(float x, float z);
    float GetStripeValue(float value) const { return DottedLine && !DashPhase ? 0.0f : value; }
};

// Speed modulation of wetness.
struct TExpression {
    float SpeedModDegree = 0, SpeedModFactor = 1, LastSpeedModFactor = 1;
    std::function<void(float)> OnSpeedModIndicator;   // the brush panel's indicator, 0..1

    void Init() { SpeedModDegree = 0; }
    float SpeedModulated(float speed, float w);
    void Tick() { LastSpeedModFactor = SpeedModFactor; }
};

struct TStrokeDistance {
    float StrokeDistance = 0;
    // Steps below this are jitter of a still pen, not travel.
    static constexpr float MinStep = 0.002f;
    void OnStrokeProgress(float deltaDistance) { if (deltaDistance >= MinStep) StrokeDistance += deltaDistance; }
    void Reset() { StrokeDistance = 0; }
    float Value() const { return StrokeDistance; }
};

// Wetness in twelve easy levels with ink consumption along the stroke.
struct TVeryEasyWetness {
    float VeryEasyWetness = 1;
    TMasterWetness MasterWetness;
    std::function<void(float)> OnVeryEasyWetnessChange;
    float EasyLevelConsumed = 1;
    std::function<void(float)> OnVeryEasyLevelConsumed;
    float ConsumptionFactor = 1;
    bool UseConsumption = false;
    float ConsumptionRate = 0.5f;
    float ConsumeDistanceDenom = 15;
    bool DebugInkConsumption = false;
    float StrokeDistance = 0;
    float ValueBeforeConsumption = 1;
    std::function<void(const char*)> OnDebugLine;

    // Copies the master wetness values (not its events).
    void Init(const TMasterWetness& masterWetness);
    void SetConsumptionRate(float r)
    {
        ConsumptionRate = r;
        ConsumeDistanceDenom = 25 - 20 * r;
    }
    void SetVeryEasyWetness(float value);
    void IncrementByOneStep();
    void DecrementByOneStep();
    void ResetConsumption();
    void ConsumeProgress(float deltaDistance);
    void UpdateEasyLevelConsumed(bool useConsumption, float consumptionFactor);
    void UserAdjustWetness(float, float, double) {}
};

} // namespace quillora
