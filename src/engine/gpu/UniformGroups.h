#pragma once
// The uniform sets that many shader handlers share. Each group is computed from the
// settings model plus the few engine values it needs (a plain struct, testable
// without GL) and then bound by name on the program being applied. Uniforms with
// fixed names ("uBg", "uBt", ...) are bound under those; the others are named by
// the program, so their binding takes the names, and an empty name skips one.

#include "params/SettingsModel.h"
#include "params/SimulationSettings.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <string_view>

namespace quillora {

class TGLSLShader;

// Sizes of the simulation grids in texels.
struct TSimGridSizes {
    glm::ivec2 PaintMap{1, 1}, LBM{1, 1}, DryMask{1, 1};
};

// "uPp" and "uPixelDim": one over the paint-map size.
glm::vec2 PaintTexelSize(const TSimGridSizes& s);
// "uLp": one over the LBM size, then one over the dry-mask size.
glm::vec4 LBMDryMaskTexelSize(const TSimGridSizes& s);
void ApplyTexelSizes(TGLSLShader& sh, const TSimGridSizes& s);  // whichever of the three the program has

// Paper mapping group.
struct TPaperMappingGroup {
    glm::vec2 PaperSize{0.0f};  // "PaperSize", scene units
    glm::vec4 Mapping{0.0f};    // (scale, scale x aspect, streak scale / 100, 0)
    int Swap = 0;               // paper texture x and y swapped
    glm::vec2 Shift{0.0f};
    bool operator==(const TPaperMappingGroup&) const = default;
};
struct TPaperMappingNames { std::string_view Mapping, Swap, Shift; };
TPaperMappingGroup PaperMappingGroup(const TSettingsModel& m, glm::vec2 paperSize, glm::vec4 textureMapping);
void ApplyPaperMappingGroup(TGLSLShader& sh, const TPaperMappingGroup& g, const TPaperMappingNames& names);

// "uBg": (hindrance base, disorder, upper limit, pigment).
glm::vec4 HindranceVector(const TSettingsModel& m);
// "uFs": (split width, manual split while ticked else the brush loading's own).
glm::vec2 TipSplitVector(const TSettingsModel& m, float fineSplitTCMultipler);

// Disorder group: texture scales of the disorder and pinning maps over the paint map.
struct TDisorderGroup {
    glm::vec2 DisorderScale{0.0f}, PinningScale{0.0f}, Pinning{0.0f};
    bool operator==(const TDisorderGroup&) const = default;
};
struct TDisorderNames { std::string_view DisorderScale, PinningScale, Pinning; };
TDisorderGroup DisorderGroup(const TSettingsModel& m, glm::ivec2 paintMap, glm::ivec2 disorderTexture);
void ApplyDisorderGroup(TGLSLShader& sh, const TDisorderGroup& g, const TDisorderNames& names);

// Evaporation (surface per step at the frame rate, boundary + effects sink).
glm::vec2 EvaporationVector(const TSettingsModel& m, float nonIdleFPS, TDryingState drying, float sfxSink);

// Dry-touch group.
struct TDryTouchGroup {
    glm::vec3 DryTouch{0.0f};
    glm::vec3 WetTrim{0.0f};
    int TrimWet = 0, SoakNew = 0;
    glm::vec3 DrySampling{0.0f};
    bool operator==(const TDryTouchGroup&) const = default;
};
struct TDryTouchNames { std::string_view DryTouch, WetTrim, TrimWet, SoakNew, DrySampling; };
// remapToggleEnable: the paper's dry-sampling remap for display programs, false for
// merge and flatten programs (their lower bound is then -1).
TDryTouchGroup DryTouchGroup(const TSettingsModel& m, bool remapToggleEnable);
void ApplyDryTouchGroup(TGLSLShader& sh, const TDryTouchGroup& g, bool applyWetTrim, const TDryTouchNames& names);
// The settings window's own graininess and softness for the second dry render.
glm::vec3 DryRender2Vector(const TSettingsModel& m);

// Fill-blend sampling group: sample deltas in texels of the paint map, and weights.
struct TFillBlendGroup {
    glm::vec4 Dry4{0.0f}, Dry4x{0.0f};
    bool operator==(const TFillBlendGroup&) const = default;
};
struct TFillBlendNames { std::string_view Dry4, Dry4x; };
TFillBlendGroup FillBlendGroup(const TSettingsModel& m, glm::ivec2 paintMap);

// Boundary group of the display and settling programs.
struct TBoundaryGroup {
    glm::vec4 Bt{0.0f};   // "uBt"
    glm::vec3 Br{0.0f};   // "uBr"
    TFillBlendGroup FillBlend;
    glm::vec3 Darkening{0.0f};
    glm::vec2 EdgeDarkenThres{0.0f};
    bool operator==(const TBoundaryGroup&) const = default;
};
struct TBoundarySwitches {
    bool Simplified = false, WithBoundary = true, StopEarly = false;
    bool SuminagashiProgram = false;  // the floating-ink program takes no darkening
};
struct TBoundaryNames {
    TFillBlendNames FillBlend;
    std::string_view Darkening, EdgeDarkenThres;
};
// cameraSceneScale: the main viewer camera's scene scale (softness widens as it shrinks).
TBoundaryGroup BoundaryGroup(const TSettingsModel& m, float cameraSceneScale, glm::ivec2 paintMap);
void ApplyBoundaryGroup(TGLSLShader& sh, const TBoundaryGroup& g, const TBoundarySwitches& sw, const TBoundaryNames& names);

// Streak group: "uEm" (streak, dither, 0, streak mode), zero under floating ink;
// "uEo" (feather, dither, inactive layer, normalised flow vector).
struct TStreakGroup {
    glm::vec4 Em{0.0f}, Eo{0.0f};
    bool operator==(const TStreakGroup&) const = default;
};
TStreakGroup StreakGroup(const TSettingsModel& m, glm::vec2 streakPerturbFactors, bool suminagashiMode, bool inactiveLayer);
void ApplyStreakGroup(TGLSLShader& sh, const TStreakGroup& g, bool stopEarly);

// Settle threshold (2 x preserve + thin only, three thresholds, the last / 10).
glm::vec4 SettleThresholdVector(const TSettingsModel& m);
// Merge remap (the lower layer's and the top layer's settled-paint multipliers where the two
// overlap, the patch smooth-step edges).
glm::vec4 MergeRemapVector(const TSettingsModel& m);
// Settle wetness (settle degree, wet threshold, wet range, flag).
glm::vec4 SettleWetnessVector(const TSettingsModel& m, float settleDegree, float flag);

// Granulation group.
struct TGranulationGroup {
    glm::vec4 Granulation{0.0f};  // (user granulation or 0, texture bias, pale, blank)
    glm::vec4 GM{0.0f};           // "uGM"
    glm::vec4 GM2{0.0f};          // "uGM2"
    bool operator==(const TGranulationGroup&) const = default;
};
// artworkGranulation: the artwork's (user granulation, bias, pale modifier, blank
// modifier); granulationEnabled false zeroes the first.
TGranulationGroup GranulationGroup(const TSettingsModel& m, glm::vec4 artworkGranulation, bool granulationEnabled,
                                   bool perLayerSwitchEnabled);
void ApplyGranulationGroup(TGLSLShader& sh, const TGranulationGroup& g, std::string_view granulationName);

// Settled-paint render group.
struct TSettledPaintInputs {
    bool UserPanningOrManipulatingPage = false;
    bool SavingAppearance = false;
    float PixelScaling = 1.0f;
};
struct TSettledPaintRenderGroup {
    glm::vec4 DF{0.0f};    // "uDF_"
    glm::vec4 DF2{0.0f};   // "uDF_2"
    glm::vec4 VexelOptions{0.0f}, VexelSides{0.0f};
    float WetDryTransit = 0.0f;
    glm::vec3 DryRender2{0.0f};
    bool operator==(const TSettledPaintRenderGroup&) const = default;
};
struct TSettledPaintNames { std::string_view VexelOptions, VexelSides, WetDryTransit, DryRender2; };
TSettledPaintRenderGroup SettledPaintRenderGroup(const TSettingsModel& m, const TSettledPaintInputs& in);
void ApplySettledPaintRenderGroup(TGLSLShader& sh, const TSettledPaintRenderGroup& g, bool withWetDryTransit,
                                  const TSettledPaintNames& names);

// Gray mode (a, b, gray mode, alpha-mask modulation).
glm::vec4 GrayModeVector(const TSettingsModel& m, int a, int b);

// Glaze blend: the colour panel's own blend while its separate-blend box is ticked,
// else the artwork's layer blend.
glm::vec3 GlazeBlend(const TSettingsModel& m, glm::vec3 colourPanelBlend, glm::vec3 artworkLayerBlend);

// Alpha-mode values: the artwork alpha mode as a number (0 alpha from RGB,
// 1 premultiplied, 2 premultiplied for wet paint only, 3 straight) and its mask,
// (1, 1, 1, 0) when alpha comes from RGB, else zero.
float AlphaModeValue(int artworkAlphaMode);
glm::vec4 AlphaModeMask(int artworkAlphaMode);

// Surface vector (1 unless the paper wraps around, rendering quality 0..1, alpha mode).
glm::vec3 SurfaceVector(bool paperWrapAround, float renderingQuality, int artworkAlphaMode);

// Gravity (view-rotated gravity, or zero; then 0 while the tilt is held, else 0.15).
glm::vec3 GravityVector(glm::vec2 viewRotatedGravity, bool tiltHeld);

// Layer blend (overall, gouache, gouache transparency) and, with alpha, the active
// layer's alpha: 0 while an anti-aliased snap-down shows, 1 in the lite-only mode.
struct TLayerBlendInputs {
    glm::vec3 ArtworkBlend{0.0f};
    bool Snapped = false, LiteOnly = false;
    float ActiveLayerAlpha = 1.0f;
};
glm::vec4 LayerBlendVector(const TLayerBlendInputs& in);

// Paper tint: the tint (0..1) when tint is allowed, else white; w = 0 without the
// texture, else 0.25 x texture degree, negated when the paper texture shows on
// marks only.
glm::vec4 PaperTintVector(glm::vec3 tint, bool allowTint, bool withTexture, float textureDegreeWithToggle, bool markOnly);

// Colour mixing of the footprint programs: 2 while mixing in RYB, else 0.
int ColourMixingMode(bool rybMode);

// Floating-ink LUT scale (s, s) and its enabled flag as a float.
glm::vec2 FloatingInkLUTScale(float lutScale);

// Checker scale of the transparent background: the snapshot dialog's while it
// exists, else the export window's, else 4.
float CheckerScale(const float* snapshotScale, const float* exportScale);

// Layer-stack flags of a view cache.
glm::vec2 LayerStackFlags(bool threeStackMode, int activeLayerIndex, int layerCount);

// Thumbnail flags (rendering a thumbnail, layer thumbnail hidden).
glm::vec2 ThumbnailFlags(bool thumbnailGenerator, bool newUIMode, bool layerThumbVisible);

// Aspect fit of a paint map of size (w, h) inside an image of size (W, H).
glm::vec2 AspectFit(glm::vec2 paintMap, glm::vec2 image);

// Control vectors of the reference images. With a stack texture the underlay shows
// the stack; an anti-aliased snap-down shows nothing of it but the snap.
struct TUnderlayState {
    bool HasStackTexture = false, Snapped = false, LiteOnly = false, Loaded = false, TopStack = false;
    float Alpha = 0.0f;  // the toggle-adjusted alpha
    bool LightBoxed = false, VexelRendering = false, BlendMultiply = false;
};
glm::vec4 UnderlayControlVector(const TUnderlayState& s);
struct TOverlayState {
    bool LiteOnly = false, Loaded = false, IgnoreTexAlpha = false, VexelRendering = false;
    float Alpha = 0.0f;
    int BlendMode = 0;
};
glm::vec4 OverlayControlVector(const TOverlayState& s);
// The toggle-adjusted alpha of a reference image: 1 once the toggle exceeds 1,
// else the panel's alpha times the toggle.
float RefImageAlpha(float toggle, float panelAlpha);

} // namespace quillora
