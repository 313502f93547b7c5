/*
 * Packs settings and per-frame state into the small vectors that shader programs take as uniforms,
 * and uploads them. Larger sets are split in two: a builder reads the settings model and returns a
 * plain record, and a matching Apply function writes that record to a shader, mostly under names
 * the caller supplies. The remaining functions compute a single value from their arguments and
 * leave the upload to the caller. Nothing is kept between calls, so a record shows the settings as
 * they were when it was built. The position of each component is a contract with the shader
 * source, so reordering one here changes what the shader reads.
 */
#include "engine/gpu/UniformGroups.h"

#include "gl/GLSLShader.h"
#include "params/PaperMaterial.h"

namespace quillora {

using enum TSettingId;

namespace {

// Role uniforms are optional per program: an empty name means "not taken".
template <class T>
void SetNamed(TGLSLShader& sh, std::string_view name, const T& value)
{
    if (!name.empty()) sh.SetUniform(name, value);
}

// A fixed-name uniform that only some programs declare.
template <class T>
void SetIfPresent(TGLSLShader& sh, std::string_view name, const T& value)
{
    // Here the program itself decides, not the caller's name table, so one call serves programs
    // with and without the uniform.
    if (sh.HasUniform(name)) sh.SetUniform(name, value);
}

float Flag(bool b) { return b ? 1.0f : 0.0f; }

} // namespace

// Size of one paint map texel in texture coordinates: a 2000 x 1000 map gives (0.0005, 0.001).
// Both sides must be non-zero, or the result is infinite.
glm::vec2 PaintTexelSize(const TSimGridSizes& s)
{
    return {1.0f / float(s.PaintMap.x), 1.0f / float(s.PaintMap.y)};
}

// Two texel sizes share one vector: xy belongs to the LBM grid, zw to the dry mask, which may
// differ in size.
glm::vec4 LBMDryMaskTexelSize(const TSimGridSizes& s)
{
    return {1.0f / float(s.LBM.x), 1.0f / float(s.LBM.y), 1.0f / float(s.DryMask.x), 1.0f / float(s.DryMask.y)};
}

void ApplyTexelSizes(TGLSLShader& sh, const TSimGridSizes& s)
{
    // The same value goes out under two names, because programs may declare either one.
    SetIfPresent(sh, "uPp", PaintTexelSize(s));
    SetIfPresent(sh, "uPixelDim", PaintTexelSize(s));
    SetIfPresent(sh, "uLp", LBMDryMaskTexelSize(s));
}

TPaperMappingGroup PaperMappingGroup(const TSettingsModel& m, glm::vec2 paperSize, glm::vec4 textureMapping)
{
    return {paperSize, textureMapping, GetPaperTextureSwapXY(m) ? 1 : 0,
            {m.ValueF(sFrameSlider_PaperTexShiftX), m.ValueF(sFrameSlider_PaperTexShiftY)}};
}

void ApplyPaperMappingGroup(TGLSLShader& sh, const TPaperMappingGroup& g, const TPaperMappingNames& names)
{
    // PaperSize is set unconditionally under its fixed name; the other three are skipped when the
    // caller leaves their name empty.
    sh.SetUniform("PaperSize", g.PaperSize);
    SetNamed(sh, names.Mapping, g.Mapping);
    SetNamed(sh, names.Swap, g.Swap);
    SetNamed(sh, names.Shift, g.Shift);
}

glm::vec4 HindranceVector(const TSettingsModel& m)
{
    return {GetHindranceBase(m), m.ValueF(sFrameSlider_Hindrance_Disorder), m.ValueF(sFrameSlider_Hindrance_Upper_Limit),
            m.ValueF(sFrameSlider_Hindrance_Pigment)};
}

glm::vec2 TipSplitVector(const TSettingsModel& m, float fineSplitTCMultipler)
{
    // The manual slider replaces the caller's multiplier entirely; the two are never combined.
    const float split = m.Checked(sCheckBox_Tip_Split_Manual) ? m.ValueF(sFrameSlider_Tip_Split_Manual) : fineSplitTCMultipler;
    return {m.ValueF(sFrameSlider_Tip_Split_Width), split};
}

TDisorderGroup DisorderGroup(const TSettingsModel& m, glm::ivec2 paintMap, glm::ivec2 disorderTexture)
{
    // How often the disorder texture fits across the paint map at its own size: 3000 over 2000
    // texels gives 1.5, and a scale slider of 2 makes it 3. The sides become floats before the
    // division, since integer division would cut 1.5 down to 1.
    const glm::vec2 ratio{float(paintMap.x) / float(disorderTexture.x), float(paintMap.y) / float(disorderTexture.y)};
    return {ratio * m.ValueF(sFrameSlider_DisorderMap_Scale), ratio * m.ValueF(sFrameSlider_PinningTextureScale),
            GetPinning(m)};
}

void ApplyDisorderGroup(TGLSLShader& sh, const TDisorderGroup& g, const TDisorderNames& names)
{
    SetNamed(sh, names.DisorderScale, g.DisorderScale);
    SetNamed(sh, names.PinningScale, g.PinningScale);
    SetNamed(sh, names.Pinning, g.Pinning);
}

glm::vec2 EvaporationVector(const TSettingsModel& m, float nonIdleFPS, TDryingState drying, float sfxSink)
{
    // Frame rate and drying state affect only the surface value; the boundary value is taken as it
    // is, with sfxSink added on top.
    return {EvaporationValue(EvaporationSurface(m), nonIdleFPS, drying), EvaporationBoundary(m) + sfxSink};
}

TDryTouchGroup DryTouchGroup(const TSettingsModel& m, bool remapToggleEnable)
{
    TDryTouchGroup g;
    // The tiny offsets keep the shader's smoothstep edges apart at the sliders' ends.
    g.DryTouch = {float(m.Value(sFrPaperMat_FrameSlider_Graininess) - 0.00001),
                  float(m.Value(sFrPaperMat_FrameSlider_Softness) + 0.00001),
                  float(1.0 - m.Value(sFrameSlider_Imprint_Fill) * 0.25)};
    g.WetTrim = {m.ValueF(sFrameSlider_FeiBai_Wet_Dry_Transit), m.ValueF(sFrameSlider_FeiBai_Mask_Thres),
                 m.ValueF(sFrameSlider_FeiBai_Wet_Mod_Dry)};
    g.TrimWet = m.Checked(sCheckBox_Trim_Wet) ? 1 : 0;
    g.SoakNew = m.Checked(sCheckBox_SDF_Soak_New) ? 1 : 0;
    // With the remap toggle off, the middle component is -1 instead of the slider value, while the
    // third is still sent.
    g.DrySampling = {m.ValueF(sFrameSlider_Dry_Thin_Focus),
                     remapToggleEnable ? m.ValueF(sFrBarSpinEdit_DrySampleRemap0) : -1.0f,
                     m.ValueF(sFrBarSpinEdit_DrySampleRemap1)};
    return g;
}

void ApplyDryTouchGroup(TGLSLShader& sh, const TDryTouchGroup& g, bool applyWetTrim, const TDryTouchNames& names)
{
    SetNamed(sh, names.DryTouch, g.DryTouch);
    // When this is false the three wet-trim uniforms are not touched, so the program keeps
    // whatever values it already holds.
    if (applyWetTrim) {
        SetNamed(sh, names.WetTrim, g.WetTrim);
        SetNamed(sh, names.TrimWet, g.TrimWet);
        SetNamed(sh, names.SoakNew, g.SoakNew);
    }
    SetNamed(sh, names.DrySampling, g.DrySampling);
}

// Uses the same edge offsets as DryTouchGroup but reads a different pair of sliders. The offsets
// are applied in double, before narrowing to float.
glm::vec3 DryRender2Vector(const TSettingsModel& m)
{
    return {float(m.Value(sFormSettings_FrameSlider_Graininess) - 0.00001),
            float(m.Value(sFormSettings_FrameSlider_Softness) + 0.00001), 0.0f};
}

TFillBlendGroup FillBlendGroup(const TSettingsModel& m, glm::ivec2 paintMap)
{
    // Width and height repeat so that x and z are divided by the width, y and w by the height: an
    // offset of 2 texels on a 1000 texel wide map becomes 0.002. Only Dry4 is converted; Dry4x is
    // passed through.
    const glm::vec4 texels{float(paintMap.x), float(paintMap.y), float(paintMap.x), float(paintMap.y)};
    return {GetFBSamplingDry4(m) / texels, GetFBSamplingDry4x(m)};
}

TBoundaryGroup BoundaryGroup(const TSettingsModel& m, float cameraSceneScale, glm::ivec2 paintMap)
{
    TBoundaryGroup g;
    // Unchecked features send 0 in their own slot, so the shader needs no separate switch. The
    // softness gains half a unit divided by the view scale: softness 0.5 at scale 2 gives 0.2 +
    // 0.25 = 0.45, and zooming in shrinks the added part. cameraSceneScale must not be zero.
    g.Bt = {m.Checked(sCheckBox_boundaryTrimming) ? m.ValueF(sFrameSlider_Boundary_Threshold) : 0.0f,
            float(m.Value(sFrameSlider_Boundary_Softness) * 0.4 + 0.5 / double(cameraSceneScale)),
            m.ValueF(sFrameSlider_SDF_Usage_sample_delta),  // the distance field's sampling delta
            m.Checked(sCheckBox_Fibrous_Edge) ? m.ValueF(sFrameSlider_Fibrous_Min_Cut) : 0.0f};
    // Only the degree drops to 0 when the rougher edge is off; bias and scale are still sent.
    g.Br = {m.ValueF(sFrameSlider_Rougher_Bias), m.Checked(sCheckBox_Edge_Rougher) ? m.ValueF(sFrameSlider_Rougher_Degree) : 0.0f,
            m.ValueF(sFrameSlider_Rougher_Scale)};
    g.FillBlend = FillBlendGroup(m, paintMap);
    g.Darkening = GetBoundaryDarkening(m);
    g.EdgeDarkenThres = {m.ValueF(sFrBarSpinEdit_EdgeDarken_Thres0), m.ValueF(sFrBarSpinEdit_EdgeDarken_Thres1)};
    return g;
}

void ApplyBoundaryGroup(TGLSLShader& sh, const TBoundaryGroup& g, const TBoundarySwitches& sw, const TBoundaryNames& names)
{
    if (sw.WithBoundary) {
        sh.SetUniform("uBt", g.Bt);
        sh.SetUniform("uBr", g.Br);
    }
    // Tested after the boundary vectors, so a program can take uBt and uBr and nothing further.
    if (sw.StopEarly) return;
    SetNamed(sh, names.FillBlend.Dry4, g.FillBlend.Dry4);
    SetNamed(sh, names.FillBlend.Dry4x, g.FillBlend.Dry4x);
    // Simplified and suminagashi programs get the fill blend values but no edge darkening.
    if (sw.Simplified || sw.SuminagashiProgram) return;
    SetNamed(sh, names.Darkening, g.Darkening);
    SetNamed(sh, names.EdgeDarkenThres, g.EdgeDarkenThres);
}

TStreakGroup StreakGroup(const TSettingsModel& m, glm::vec2 streakPerturbFactors, bool suminagashiMode, bool inactiveLayer)
{
    TStreakGroup g;
    // In suminagashi mode Em keeps the record's default, and ApplyStreakGroup still uploads it.
    if (!suminagashiMode)
        g.Em = {streakPerturbFactors.x, streakPerturbFactors.y, 0.0f, float(m.ItemIndex(sComboBox_Streak_Mode))};
    g.Eo = {Flag(m.Checked(sCheckBox_Render_Enhance_Auto_Feather)), Flag(m.Checked(sCheckBox_Render_Enhance_Auto_Dither)),
            Flag(inactiveLayer), Flag(m.Checked(sCheckBox_FlowVector_Normalized))};
    return g;
}

void ApplyStreakGroup(TGLSLShader& sh, const TStreakGroup& g, bool stopEarly)
{
    sh.SetUniform("uEm", g.Em);
    if (!stopEarly) sh.SetUniform("uEo", g.Eo);
}

glm::vec4 SettleThresholdVector(const TSettingsModel& m)
{
    // Two checkboxes packed into one number: AlphaFix counts 2 and thinOnly counts 1, so both
    // together give 3. The last threshold is a tenth of its setting, so 5 is sent as 0.5.
    return {2.0f * Flag(m.Checked(sCheckBox_SP_AlphaFix)) + Flag(m.Checked(sCheckBox_SP_AlphaFix_thinOnly)),
            m.ValueF(sFrBarSpinEdit_SP_SettleThre0), m.ValueF(sFrBarSpinEdit_SP_SettleThre1),
            float(m.Value(sFrBarSpinEdit_SP_SettleThre2) / 10.0)};
}

glm::vec4 MergeRemapVector(const TSettingsModel& m)
{
    return {m.ValueF(sFrBarSpinEdit_FB_reduce_multiplier_LayerMerge), m.ValueF(sFrBarSpinEdit_FB_reduce_multiplier_top),
            m.ValueF(sFrBarSpinEdit_SP_Patch_Remap0), m.ValueF(sFrBarSpinEdit_SP_Patch_Remap1)};
}

glm::vec4 SettleWetnessVector(const TSettingsModel& m, float settleDegree, float flag)
{
    return {settleDegree, m.ValueF(sFrBarSpinEdit_SP_WetThres), m.ValueF(sFrBarSpinEdit_SP_WetRange), flag};
}

TGranulationGroup GranulationGroup(const TSettingsModel& m, glm::vec4 artworkGranulation, bool granulationEnabled,
                                   bool perLayerSwitchEnabled)
{
    TGranulationGroup g;
    g.Granulation = artworkGranulation;
    // Switching granulation off zeroes only x; the artwork's other three components still reach
    // the shader.
    if (!granulationEnabled) g.Granulation.x = 0.0f;
    // The clamp threshold is sent negated: a setting of 0.3 arrives as -0.3.
    g.GM = {m.ValueF(sFrBarSpinEdit_Granulation_Mode), float(m.ItemIndex(sComboBox_Granulation_AlphaMode)),
            float(m.ItemIndex(sComboBox_Debug_Granulation)), -m.ValueF(sFrBarSpinEdit_Granulation_Debug_ClampThres)};
    g.GM2 = {Flag(m.Checked(sCheckBox_OneMoreBacking)), Flag(GetGranulationPerLayer(m, perLayerSwitchEnabled)), 0.0f, 0.0f};
    return g;
}

void ApplyGranulationGroup(TGLSLShader& sh, const TGranulationGroup& g, std::string_view granulationName)
{
    SetNamed(sh, granulationName, g.Granulation);
    sh.SetUniform("uGM", g.GM);
    sh.SetUniform("uGM2", g.GM2);
}

TSettledPaintRenderGroup SettledPaintRenderGroup(const TSettingsModel& m, const TSettledPaintInputs& in)
{
    TSettledPaintRenderGroup g;
    const int mode = m.ItemIndex(sComboBox_SettledPaintRenderMode);
    const bool vexel5 = mode == 4;
    const double knob1 = m.Value(vexel5 ? sFrBarSpinEditSettleKnob1_vexel5 : sFrBarSpinEditSettleKnob1);
    const double knob2 = m.Value(vexel5 ? sFrBarSpinEditSettleKnob2_Vexel5 : sFrBarSpinEditSettleKnob2);
    // Bilinear (item 1) stands in while the view moves (when asked) and whenever the
    // pixels are too small to show a vexel's shape, except in a saved appearance.
    const bool fast = (m.Checked(sCheckBox_OptForSpeedWhePanningOrZooming) && in.UserPanningOrManipulatingPage) ||
                      (!in.SavingAppearance && in.PixelScaling < 2.0f);
    // Saving an appearance lifts only the pixel size test; panning with the speed option checked
    // still selects 1. A PixelScaling of exactly 2 keeps the chosen mode.
    const float r = fast ? 1.0f : float(mode);
    // With the second combo box at item 0, the y component is 1 whatever knob1 holds; at item 1 a
    // knob1 of 0.3 gives 0.7.
    g.DF = {r, float(1.0 - knob1 * m.ItemIndex(sComboBox_SettledPaintRenderMode2)), m.ValueF(sFrBarSpinEditSettleKnob0),
            float(m.Value(sFrameSlider_NewRender_ColorDiffThres) * 3.0)};
    // The small addition keeps the first component above zero when knob2 is 0.
    g.DF2 = {float(knob2 + 0.0001), m.ValueF(sFrBarSpinEditSettleKnob3), Flag(m.Checked(sCheckBox_ApplyPaperTex)),
             m.ValueF(sFrBarSpinEdit_SP_Apart)};
    g.VexelOptions = {Flag(m.Checked(sCheckBox_Vexel_V4_5_BlendEnabled)),
                      float(Flag(m.Checked(sCheckBox_Vexel_O)) * m.Value(sFrBarSpinEdit_Vexel_central_mask)),
                      Flag(m.Checked(sCheckBox_Vexel_DiamondSampling)), float(m.Value(sFrBarSpinEdit_Vexel45_Blend) * 2.0)};
    g.VexelSides = {Flag(m.Checked(sCheckBox_Vexel_L)), Flag(m.Checked(sCheckBox_Vexel_R)), Flag(m.Checked(sCheckBox_Vexel_B)),
                    Flag(m.Checked(sCheckBox_Vexel_T))};
    g.WetDryTransit = m.ValueF(sFrBarSpinEdit_SP_wetDryTransit);
    g.DryRender2 = DryRender2Vector(m);
    return g;
}

void ApplySettledPaintRenderGroup(TGLSLShader& sh, const TSettledPaintRenderGroup& g, bool withWetDryTransit,
                                  const TSettledPaintNames& names)
{
    sh.SetUniform("uDF_", g.DF);
    sh.SetUniform("uDF_2", g.DF2);
    SetNamed(sh, names.VexelOptions, g.VexelOptions);
    SetNamed(sh, names.VexelSides, g.VexelSides);
    // Needs both the caller's switch and a non-empty name.
    if (withWetDryTransit) SetNamed(sh, names.WetDryTransit, g.WetDryTransit);
    SetNamed(sh, names.DryRender2, g.DryRender2);
}

glm::vec4 GrayModeVector(const TSettingsModel& m, int a, int b)
{
    return {float(a), float(b), float(GetGrayMode(m)), m.ValueF(sFrameSlider_AlphaMask_Modulation)};
}

glm::vec3 GlazeBlend(const TSettingsModel& m, glm::vec3 colourPanelBlend, glm::vec3 artworkLayerBlend)
{
    return m.Checked(sCheckBox_CurrentGlazeSeparateBlend) ? colourPanelBlend : artworkLayerBlend;
}

float AlphaModeValue(int artworkAlphaMode) { return float(artworkAlphaMode); }

// Mode 0 selects the first three channels and leaves out the fourth; any other mode selects none.
glm::vec4 AlphaModeMask(int artworkAlphaMode)
{
    return artworkAlphaMode == 0 ? glm::vec4(1.0f, 1.0f, 1.0f, 0.0f) : glm::vec4(0.0f);
}

glm::vec3 SurfaceVector(bool paperWrapAround, float renderingQuality, int artworkAlphaMode)
{
    // The first component is inverted: 1 means the paper does not wrap around.
    return {Flag(!paperWrapAround), renderingQuality, AlphaModeValue(artworkAlphaMode)};
}

glm::vec3 GravityVector(glm::vec2 viewRotatedGravity, bool tiltHeld)
{
    // Holding the tilt zeroes only the third component; the gravity direction is still passed on.
    return {viewRotatedGravity.x, viewRotatedGravity.y, tiltHeld ? 0.0f : 0.15f};
}

glm::vec4 LayerBlendVector(const TLayerBlendInputs& in)
{
    // Snapped wins over LiteOnly, so with both set the alpha is 0.
    const float alpha = in.Snapped ? 0.0f : (in.LiteOnly ? 1.0f : in.ActiveLayerAlpha);
    return {in.ArtworkBlend, alpha};
}

glm::vec4 PaperTintVector(glm::vec3 tint, bool allowTint, bool withTexture, float textureDegreeWithToggle, bool markOnly)
{
    float w = 0.0f;
    // The sign carries markOnly and the magnitude is a quarter of the degree: 0.8 gives 0.2, or
    // -0.2 for marks only. Without a texture w stays 0.
    if (withTexture) w = (markOnly ? -0.25f : 0.25f) * textureDegreeWithToggle;
    return {allowTint ? tint : glm::vec3(1.0f), w};
}

int ColourMixingMode(bool rybMode) { return rybMode ? 2 : 0; }

glm::vec2 FloatingInkLUTScale(float lutScale) { return {lutScale, lutScale}; }

// A null pointer means that scale was not given. The snapshot's scale comes first, then the
// export's, then 4.
float CheckerScale(const float* snapshotScale, const float* exportScale)
{
    if (snapshotScale) return *snapshotScale;
    if (exportScale) return *exportScale;
    return 4.0f;
}

glm::vec2 LayerStackFlags(bool threeStackMode, int activeLayerIndex, int layerCount)
{
    // Outside three-stack mode the result is (0, 1). Inside it, with 3 layers, index 0 gives (0,
    // 1), index 2 gives (1, 1) and index 3 gives (1, 0).
    return {Flag(threeStackMode && activeLayerIndex > 0), Flag(!(threeStackMode && activeLayerIndex >= layerCount))};
}

glm::vec2 ThumbnailFlags(bool thumbnailGenerator, bool newUIMode, bool layerThumbVisible)
{
    // The second flag is 1 only when both the new UI mode and the layer thumbnails are off.
    return {Flag(thumbnailGenerator), Flag(!(newUIMode || layerThumbVisible))};
}

// Scale factors that make up for differing aspect ratios; one is 1 and the other at least 1. A
// 2000 x 1000 map with a square image gives (2, 1), a square map with a 2000 x 1000 image gives
// (1, 2). Heights and the image's width must be non-zero.
glm::vec2 AspectFit(glm::vec2 paintMap, glm::vec2 image)
{
    const float aPaint = paintMap.x / paintMap.y;
    const float aImage = image.x / image.y;
    if (aPaint > aImage) return {aPaint / aImage, 1.0f};
    return {1.0f, aImage / aPaint};
}

glm::vec4 UnderlayControlVector(const TUnderlayState& s)
{
    // The order of the tests is the priority: a stack texture beats the snap-down, and both apply
    // even when no underlay is loaded.
    if (s.HasStackTexture) return {2.0f, 0.0f, 0.0f, 0.0f};
    // The anti-aliased snap-down replaces whatever the underlay would show.
    if (s.Snapped) return {1.0f, 0.0f, 0.0f, 0.0f};
    if (s.LiteOnly || !s.Loaded || s.TopStack) return glm::vec4(0.0f);
    return {s.Alpha, Flag(s.LightBoxed), Flag(s.VexelRendering), Flag(s.BlendMultiply)};
}

glm::vec4 OverlayControlVector(const TOverlayState& s)
{
    // Written as a negated comparison so that a NaN alpha also hides the overlay, along with zero
    // and negative values.
    if (s.LiteOnly || !s.Loaded || !(s.Alpha > 0.0f)) return glm::vec4(0.0f);
    return {s.Alpha, s.IgnoreTexAlpha ? 0.0f : 1.0f, Flag(s.VexelRendering), float(s.BlendMode)};
}

float RefImageAlpha(float toggle, float panelAlpha)
{
    // A toggle above 1 forces full opacity whatever the panel says. Up to 1 it scales the panel's
    // alpha: 0.5 with a panel alpha of 0.8 gives 0.4.
    if (toggle > 1.0f) return 1.0f;
    return panelAlpha * toggle;
}

} // namespace quillora
