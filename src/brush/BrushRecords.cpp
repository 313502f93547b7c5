/*
 * Holds the rules by which pressure, speed, slant and travel become the brush's rectangles, press
 * depth, streaks, dashes and wetness. Scene rectangles are gathered first and turned into texels
 * only when a getter asks, behind a dirty flag. The streak and pressure formulas are plain
 * functions of their arguments and the record's settings. Eraser, speed modulation and wetness
 * report through callbacks that may be unbound. Ink consumption works from the level set by the
 * user, so that level survives while the shown one falls.
 */
#include "brush/BrushRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/MathUtils.h"

namespace quillora {

TTexelRect ClipTexelRect(const TTexelRect& r, int mapWidth, int mapHeight)
{
    TTexelRect c{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, mapWidth), std::min(r.Bottom, mapHeight)};
    // A rectangle wholly off the map comes out inverted: 120..130 on a map 100 wide clips to
    // 120..100, which becomes the zero rectangle.
    if (c.Right <= c.Left || c.Bottom <= c.Top) return {};
    return c;
}

// ---- bounding rectangles ----

namespace {
// An empty (zero or prepared) rectangle holds nothing: the union is the other one, not a box that
// reaches back to the origin.
TSceneSpaceRect UnionOf(const TSceneSpaceRect& a, const TSceneSpaceRect& b)
{
    if (a.IsEmpty()) return b;
    TSceneSpaceRect r = a;
    r.Union(b);
    return r;
}
} // namespace

void TBrushBoundingRect::Init()
{
    FootprintRect.Zero();
    LastFootprintRect.Zero();
    DepositRectScene.Zero();
    StrokeRectScene.Zero();
    BrushAvatarRect.Zero();
    // LastMapDim is left alone; the flag is enough to force the next conversion.
    TexelRectsDirty = true;
    MinAparture = 1;
}

void TBrushBoundingRect::UpdateSceneRects(const TSceneSpaceRect& footprintRect)
{
    TexelRectsDirty = true;
    // The old footprint must be kept before it is overwritten. The deposit then spans the gap of a
    // fast move: footprints at 0..2 and 5..7 give 0..7.
    LastFootprintRect = FootprintRect;
    FootprintRect = footprintRect;
    DepositRectScene = UnionOf(LastFootprintRect, FootprintRect);
    StrokeRectScene = UnionOf(StrokeRectScene, FootprintRect);
}

// Call it after UpdateSceneRects, which replaces the footprint. The grown footprint becomes the
// next frame's last footprint, so the next deposit covers r as well.
void TBrushBoundingRect::Include(const TSceneSpaceRect& r)
{
    if (r.IsEmpty()) return;
    TexelRectsDirty = true;
    FootprintRect = UnionOf(FootprintRect, r);
    DepositRectScene = UnionOf(DepositRectScene, r);
    StrokeRectScene = UnionOf(StrokeRectScene, r);
}

namespace {
// Union works on non-empty rectangles; an inverted (prepared) rectangle takes the other whole.
TTexelRect TexelsOf(const TSceneSpaceRect& r, TDim2D mapDim, float paperWidth, float paperHeight)
{
    if (r.IsEmpty()) return {};
    return r.AsTexelRect(mapDim.Width, mapDim.Height, paperWidth, paperHeight);
}
} // namespace

void TBrushBoundingRect::UpdateTexelRects(TDim2D mapDim, float paperWidth, float paperHeight, int mainTuftRectTexels)
{
    // The first getter after a change does the conversion, and its mainTuftRectTexels sets the
    // aperture until the next change.
    if (!TexelRectsDirty && !mapDim.IsDifferent(LastMapDim)) return;
    FootprintRectTexel = TexelsOf(FootprintRect, mapDim, paperWidth, paperHeight);
    DepositRect = TexelsOf(DepositRectScene, mapDim, paperWidth, paperHeight);
    // With MinAparture 1, a main tuft of 0 texels gives 0.0078125 and one of 5 texels gives
    // 1.0078125, so the aperture does not reach zero.
    Aparture_ = SmoothStep(0, 1, float(mainTuftRectTexels) / 5) + float(MinAparture) * 0.0078125f;
    StrokeRect = TexelsOf(StrokeRectScene, mapDim, paperWidth, paperHeight);
    TexelRectsDirty = false;
    LastMapDim = mapDim;
}

TTexelRect TBrushBoundingRect::GetDepositRect(TDim2D mapDim, float paperWidth, float paperHeight, int expansionTexels,
                                              int mainTuftRectTexels)
{
    UpdateTexelRects(mapDim, paperWidth, paperHeight, mainTuftRectTexels);
    // Growing the zero rectangle by 2 would give -2..2 and deposit at the map's corner, so an
    // empty deposit returns first.
    if (DepositRect == TTexelRect{}) return {};
    // The copy keeps the expansion out of the cached rectangle, where it would add up over
    // repeated calls.
    TTexelRect r = DepositRect;
    r.Expand(expansionTexels);
    return ClipTexelRect(r, mapDim.Width, mapDim.Height);
}

TTexelRect TBrushBoundingRect::GetStrokeRect(TDim2D mapDim, float paperWidth, float paperHeight, int mainTuftRectTexels)
{
    UpdateTexelRects(mapDim, paperWidth, paperHeight, mainTuftRectTexels);
    return StrokeRect;
}

TTexelRect TBrushBoundingRect::GetFootprintRect(TDim2D mapDim, float paperWidth, float paperHeight, int mainTuftRectTexels)
{
    UpdateTexelRects(mapDim, paperWidth, paperHeight, mainTuftRectTexels);
    return FootprintRectTexel;
}

// ---- pressure range ----

float TPressRange::GetPressRange(float pressure, float slantedAngle) const
{
    // With the defaults, pressure 0.75 is halfway from LoPt to HiPt and gives 0.295. Slant then
    // blends towards 0.8: a slantedAngle of 0.5 makes it 0.5475.
    const float c = RangeLo + (RangeHi - RangeLo) * SmoothStep(LoPt, HiPt, pressure);
    return c + (0.8f - c) * slantedAngle;
}

// ---- eraser ----

void TEraser::SetControl(TEraserControl value)
{
    if (value == Control) return;
    // Stored before the event, so a handler that sets the same value again returns at once.
    Control = value;
    if (EraserModeChange) EraserModeChange(value, IsOn());
}

void TEraser::SetStylusTipMode(bool value)
{
    StylusTipMode = value;
    // SetEraserOverride only stores its flag, so a changed override reaches the event at the next
    // call here.
    const bool effective = EraserOverride || value;
    if (effective == LastEffectiveTip) return;
    LastEffectiveTip = effective;
    if (EraserTipModeChange) EraserTipModeChange(effective);
}

// ---- dry brush ----

float TFeibai::GetBulkVariation(float pressure, float speed) const
{
    // Pressure shifts the result both ways: with PressVarDeg 1 it adds 0.5 at no pressure and
    // takes off 0.5 at full pressure, so the sum can be negative.
    return SmoothStep(0, 1, 0.2f * SmoothStep(0, 0.185f, speed) * SpeedVarDeg) + PressVarDeg * (0.5f - pressure);
}

float TFeibai::GetSideStreakiness(float sideStrokeDegree, float streakiness)
{
    // Streakiness 0 returns the side-stroke degree unchanged and 1 returns 1 throughout. At 0.5
    // the range is 0.5..1, so a degree of 0.2 gives 0.6.
    const float c = 0.5f * streakiness + 0.5f;
    const float lo = c > 0.5f ? (c - 0.5f) / 0.5f : 0.0f;
    const float hi = c > 0.5f ? 1.0f : c / 0.5f;
    return lo + (hi - lo) * sideStrokeDegree;
}

void TFeibai::UpdateFeibaiVariation(float pressure, float speed, float sideStrokeDegree, float aparture)
{
    BulkVariation = GetBulkVariation(pressure, speed);
    SideStreakiness = GetSideStreakiness(sideStrokeDegree, SideStrokeStreakiness);
    Aparture = aparture;
}

// Copies the current values, so it must run before the next update for the Last fields to hold the
// previous step.
void TFeibai::SaveLastFeibaiVariation()
{
    LastBulkVariation = BulkVariation;
    LastSideStreakiness = SideStreakiness;
    LastAparture = Aparture;
}

float TFeibai::GetFeibaiModulation(float feibaiEasy, float w, float pressure, float speed, float absorbance) const
{
    float g = 1;
    if (!(w > 0.27f)) {
        const float b = GetBulkVariation(pressure, speed);
        // The extra 0.0001 keeps u just above zero when the dryness is at its full value.
        const float u = 1.0001f - SmoothStep(0, 0.5f, feibaiEasy + b);
        g = u + (1 - u) * SmoothStep(0.1f, 0.5f, w);
    }
    // Absorbance lifts the result back towards 1: a g of 0.0001 on paper with absorbance 0.25
    // gives about 0.25.
    return g + (1 - g) * absorbance;
}

// ---- dotted line ----

void TStripeSettings::Advance(float x, float z)
{
    NewX = x;
    NewZ = z;
    const double dx = double(LastX) - x, dz = double(LastZ) - z;
    Travel = float(Travel + std::sqrt(dx * dx + dz * dz));
    // With a dash of 0.01, a travel of 0.008 plus a step of 0.005 flips the phase and leaves
    // 0.003. A zero dash length flips on every call, and the check below spares fmod a zero
    // divisor.
    if (Travel >= DashLength) {
        DashPhase = !DashPhase;
        // Carry the overshoot into the next dash, so coarse frames do not lengthen the dashes.
        Travel = DashLength > 0 ? std::fmod(Travel - DashLength, DashLength) : 0.0f;
    }
    LastX = x;
    LastZ = z;
}

// ---- expression ----

float TExpression::SpeedModulated(float speed, float w)
{
    // Without modulation the factor and the indicator keep their last values.
    if (SpeedModDegree <= 0) return w;
    // A dry brush has nothing to modulate; the indicator then shows no slowing.
    SpeedModFactor = w > 0 ? 1 - SmoothStep(0, 1, speed / w) : 1.0f;
    if (OnSpeedModIndicator) OnSpeedModIndicator(1 - SpeedModFactor);
    // For w 0.5 and speed 0.25 the factor is 0.5: degree 1 gives 0.25, degree 0.5 gives 0.375.
    return w + (SpeedModFactor * w - w) * SpeedModDegree;
}

// ---- very easy wetness ----

void TVeryEasyWetness::Init(const TMasterWetness& masterWetness)
{
    MasterWetness = masterWetness;
    MasterWetness.OnMasterWetnessChange = nullptr;
    MasterWetness.OnRecordWetness = nullptr;
    // Also sets the matching distance: 25 - 20 * 0.5 = 15.
    SetConsumptionRate(0.5f);
}

void TVeryEasyWetness::SetVeryEasyWetness(float value)
{
    // A value that is not finite keeps the current level, which may already be partly consumed.
    const float v = std::isfinite(value) ? std::clamp(value, 1.0f, 12.0f) : VeryEasyWetness;
    VeryEasyWetness = v;
    // Must be set before ResetConsumption, which derives the level from it.
    ValueBeforeConsumption = v;
    ResetConsumption();
    // Fires even when the level is unchanged, and a second time when the reset has already
    // reported the new level.
    if (OnVeryEasyWetnessChange) OnVeryEasyWetnessChange(v);
}

// Steps start from the level after consumption: 8 worn down to 6.4 rounds to 6 and goes to 7.
void TVeryEasyWetness::IncrementByOneStep() { SetVeryEasyWetness(std::nearbyint(VeryEasyWetness) + 1); }
void TVeryEasyWetness::DecrementByOneStep() { SetVeryEasyWetness(std::nearbyint(VeryEasyWetness) - 1); }

void TVeryEasyWetness::ResetConsumption()
{
    ConsumptionFactor = 1;
    StrokeDistance = 0;
    UpdateEasyLevelConsumed(UseConsumption, 1);
}

void TVeryEasyWetness::ConsumeProgress(float deltaDistance)
{
    float d = deltaDistance < TStrokeDistance::MinStep ? 0.0f : deltaDistance;
    // The wettest levels run dry even under a still brush: ink keeps flowing into the paper.
    if (EasyLevelConsumed > 9) d = std::max(d, (EasyLevelConsumed - 9) * 0.002f / 3);
    // At level 12 a still brush adds 0.002 per call. The larger of the two amounts counts, not
    // their sum.
    StrokeDistance += d;
    // With the distance 15, a travel of 7.5 leaves half the ink; the floor stops the factor at 0
    // beyond 15.
    ConsumptionFactor = std::max(1 - StrokeDistance / ConsumeDistanceDenom, 0.0f);
    UpdateEasyLevelConsumed(UseConsumption, ConsumptionFactor);
    if (DebugInkConsumption && OnDebugLine) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "FStrokeDistance %.2f aDeltaDistance %.5f FConsumptionFactor %.2f",
                      double(StrokeDistance), double(deltaDistance), double(ConsumptionFactor));
        OnDebugLine(buf);
    }
}

void TVeryEasyWetness::UpdateEasyLevelConsumed(bool useConsumption, float consumptionFactor)
{
    // Only the part above level 1 is consumed: a start of 9 at factor 0.5 gives 5, and factor 0
    // gives 1. Starting from ValueBeforeConsumption keeps repeated calls from compounding.
    const float level = useConsumption ? (ValueBeforeConsumption - 1) * consumptionFactor + 1 : ValueBeforeConsumption;
    if (level == EasyLevelConsumed) return;
    // Both fields are set before the events, so handlers read the new level.
    EasyLevelConsumed = level;
    VeryEasyWetness = level;
    if (OnVeryEasyLevelConsumed) OnVeryEasyLevelConsumed(level);
    if (OnVeryEasyWetnessChange) OnVeryEasyWetnessChange(level);
}

} // namespace quillora
