// Parameter handlers of the wet-mask, water-flow, colour-flow, blur and distance-field programs.

#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "params/PaperMaterial.h"

#include <algorithm>
#include <cmath>

namespace quillora {

using enum TSettingId;

namespace {

const TDisorderNames DisorderNames{"uDisorderScale", "uPinningScale", "uPinning"};

glm::ivec2 SizeOf(const TGLTexture& t) { return {std::max(1, t.Width()), std::max(1, t.Height())}; }

} // namespace

void TModPaintSim::ShMaskEvolveApply(TGLSLShader& sh)
{
    const TSettingsModel& m = FSettings;
    BindSampler(sh, "tMk", FWetMaskSet->Read("MaskMap"));
    BindSampler(sh, "tD0", FLBMSet->Read("Dist0Map"));
    BindSampler(sh, "tSup", SupPaintMap());
    BindSampler(sh, "tWp", FPaintMapSet->Read("PaintMap"));
    BindSampler(sh, "tDd", InputTexture("DisorderMap"));
    BindSampler(sh, "uPf", InputTexture("PaperHeightField"));  // pinning, blocking and grain of the paper
    BindSampler(sh, "tFibre", FFibreField);  // the way its fibres run (made by the pass's plan)
    // The colour predictor's sites (variant QUILLORA_FRONT_SITES): its dry threshold, and the
    // region they are packed over.
    sh.SetUniform("uBacktrace", -m.ValueF(sFrameSlider_BacktraceDryThres));
    FFrontSiteRect = FRegion;
    ApplyTexelSizes(sh, GridSizes());
    ApplyDisorderGroup(sh, DisorderGroup(m, GridSizes().PaintMap, SizeOf(InputTexture("DisorderMap"))), DisorderNames);
    sh.SetUniform("uEvap", EvaporationVector(m, Env.NonIdleFPS, Env.Drying, 0.0f));
    sh.SetUniform("uFlowLayer", glm::vec3(Env.FlowLayerCapacity, Env.ColorSeepDegree, Brush.TempNoColor));
    const TSimStepView step = Step().View();
    sh.SetUniform("uBlur", glm::vec4(0.0f, float(step.BlurPassCount), m.ValueF(sFrameSlider_Blur_Wetness_Thres),
                                     step.BlurEnabled ? 1.0f : 0.0f));
    if (m.Checked(sCheckBox_MaskmrhoRemap)) {
        const float r0 = m.ValueF(sFrBarSpinEdit_Mask_MaxRho_Remap0), r1 = m.ValueF(sFrBarSpinEdit_Mask_MaxRho_Remap1);
        sh.SetUniform("uRhoRemap", glm::vec3(r0, r0 - r1, r0 + r1));
    } else {
        sh.SetUniform("uRhoRemap", glm::vec3(0.0f));
    }
    sh.SetUniform("uSpeedMod", Brush.SpeedModFactor);
    if (sh.Tag() == 1) {
        sh.SetUniform("uFixMask", float(FixMaskValues));
        sh.SetUniform("uFixThres", glm::vec2(m.ValueF(sBMDSpinEdit_Fix_mx_rho_thres), m.ValueF(sBMDSpinEdit_Fix_mx_rho_Max)));
        BindSampler(sh, "tDm", FDryPaintSet->Read("DryMaskMap"));
        BindSampler(sh, "tSFX", FMLSFX.At(0).Texture());
        sh.SetUniform("uSFXk", Env.SFXApply ? Env.SFXChannels : glm::vec4(0.0f));
        sh.SetUniform("uSFXs", Env.SFXApply ? Env.SFXSourceSink : glm::vec4(0.0f));
        sh.SetUniform("uFgeat", m.ValueF(sFrameSlider_Deposition_Wet_Mask_Thres2));
        const float alphaMode = AlphaModeValue(Env.ArtworkAlphaMode);
        sh.SetUniform("uRemoveClearWater",
                      alphaMode * (RemoveLaidPureWater ? 1.0f : 0.0f) * m.ValueF(sFrBarSpinEdit_RemoveLaidPureWaterSpread));
        sh.SetUniform("uAlphaMode", alphaMode);
        sh.SetUniform("uLockState", WetAreaLockState(step.WetAreaLock, Env.CtrlPressed));
    }
    // A synchronisation request is consumed by the first bind that sees it.
    if (Step().TakeWetMaskSync()) {
        sh.SetUniform("uSync", glm::vec2(m.ValueF(sFrameSlider_WetMask_Sync_Thres), m.ValueF(sFrameSlider_WetMask_Sync_F0_Multiplier)));
    } else {
        sh.SetUniform("uSync", glm::vec2(0.0f));
    }
    sh.SetUniform("uEraserOnActive",
                  Brush.EraserOrPigmentAdjuster() && m.Checked(sSwitch_Brush_ApplyTo_ActivePaint) ? 1 : 0);
    sh.SetUniform("uBg", HindranceVector(m));
}

void TModPaintSim::ShMaskEvolveSApply(TGLSLShader& sh)
{
    BindSampler(sh, "tMk", FWetMaskSet->Read("MaskMap"));
    BindSampler(sh, "tDd", InputTexture("DisorderMap"));
    ApplyTexelSizes(sh, GridSizes());
    ApplyDisorderGroup(sh, DisorderGroup(FSettings, GridSizes().PaintMap, SizeOf(InputTexture("DisorderMap"))), DisorderNames);
    sh.SetUniform("uEvap", EvaporationVector(FSettings, Env.NonIdleFPS, Env.Drying, Env.SFXSink));
}

void TModPaintSim::ShLBMFlowApply(TGLSLShader& sh)
{
    const TSettingsModel& m = FSettings;
    BindSampler(sh, "tD0", FLBMSet->Read("Dist0Map"));
    BindSampler(sh, "tD1", FLBMSet->Read("Dist1Map"));
    BindSampler(sh, "tD2", FLBMSet->Read("Dist2Map"));
    BindSampler(sh, "tAg", FLBMSet->Read("AggreMap"));
    BindSampler(sh, "tMk", FWetMaskSet->Read("MaskMap"));
    BindSampler(sh, "tSeep", SeepMap());  // wetness and paper of the cells, from the wet-front pass
    sh.SetUniform("uEvap", EvaporationVector(m, Env.NonIdleFPS, Env.Drying, Env.SFXSink));
    sh.SetUniform("uAo", glm::vec2(m.ValueF(sFrameSlider_AdvectMod), m.ValueF(sFrameSlider_Omega)));
    sh.SetUniform("uFlowLayer", glm::vec2(Env.FlowLayerCapacity, Env.ColorSeepDegreeUserInput));
    sh.SetUniform("uPinning", GetPinning(m));  // the paper's sizing: how hard its fibres draw
    // Without a run the map's values are 0 (a program keeps a uniform from its last use).
    BindSampler(sh, "tSFX", FMLSFX.At(0).Texture());
    sh.SetUniform("uSFXs", Env.SFXApply ? Env.SFXSourceSink : glm::vec4(0.0f));
    sh.SetUniform("uGravity", GravityVector(Env.ViewRotatedGravity, Env.TiltHeld));
    ApplyTexelSizes(sh, GridSizes());
    if (sh.Tag() == 1) sh.SetUniform("uRestoreWater", RestoreWater ? 1 : 0);
    sh.SetUniform("uMoisture", glm::vec3(Env.ApplyingMoistureDelta ? Env.MoistureDelta : 0.0f, m.ValueF(sFrameSlider_Pusher_Deg), 0.0f));
    sh.SetUniform("uAggreUpdate", glm::vec4(AggregationUpdate() ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f));
    sh.SetUniform("uRegional", RegionalVector());
    if (FDryUpLevel > 0.0f) {
        BindSampler(sh, "tDryUp", FDryUpMap);
        sh.SetUniform("uDryUpLevel", FDryUpLevel);
    }
}

glm::vec4 TModPaintSim::RegionalVector()
{
    const TSettingsModel& m = FSettings;
    return {Env.AutoRegionalModeParam, m.ValueF(sFrBarSpinEdit_DryUpStrokeMaskingThress),
            Brush.Stroking ? 1.0f : Env.DryUpFallOff, FloodFillSrcThres(m)};
}

void TModPaintSim::RunDryUp()
{
    // Below this the flags drain nothing a half float keeps: the dry-up is over.
    constexpr float DryUpEnd = 1.0f / 256.0f;
    const int mode = int(std::lround(Env.AutoRegionalModeParam));
    const TDim2D L = GridDim(TSimGrid::sgLBM);
    const bool sized = FDryUpMap.Width() == L.Width && FDryUpMap.Height() == L.Height;
    if (mode == 1) {
        if (!sized) {
            for (TGLTexture* t : {&FDryUpMap, &FDryUpScratch}) {
                t->InitFormatSize(L.Width, L.Height, TGLTextureFormat::tfRGBAFloat16);
                t->SetMinFilter(TGLMinFilter::miNearest);
                t->SetMagFilter(TGLMagFilter::maNearest);
                t->SetLabel("DryUpMap");
            }
        }
        FDryUpLevel = 1.0f;
    } else if (FDryUpLevel > 0.0f) {
        // Flags of another size belonged to water that is gone.
        FDryUpLevel = sized ? FDryUpLevel * std::clamp(Brush.Stroking ? 1.0f : Env.DryUpFallOff, 0.0f, 1.0f) : 0.0f;
    }
    if (mode == 0 || !FullMode() || FDryUpLevel < DryUpEnd) {
        FDryUpLevel = 0.0f;
        return;
    }
    // The flags change only when they are made and where a stroke lays paint; in between they
    // fall off by the level alone.
    if (mode != 1 && !Brush.Stroking) return;
    if (!FDryUpProgram.HasProgram()) LoadGLSLShader(FDryUpProgram, "TexSimple.vp", "DryUp.fp");
    FDryUpProgram.OnApply = [this](TGLSLShader& sh) {
        BindSampler(sh, "tDryUp", FDryUpMap);
        BindSampler(sh, "tD0", FLBMSet->Read("Dist0Map"));
        BindSampler(sh, "tSeep", SeepMap());
        BindSampler(sh, "tSup", SupPaintMap());
        sh.SetUniform("uRegional", RegionalVector());
        sh.SetUniform("uStroking", Brush.Stroking ? 1.0f : 0.0f);
        ApplyTexelSizes(sh, GridSizes());
    };
    TGLTexture* target[1] = {&FDryUpScratch};
    TextureOp().ProcessTexture(target, FDryUpProgram);
    FDryUpProgram.OnApply = nullptr;
    std::swap(FDryUpMap, FDryUpScratch);
}

namespace {

// Whether the wet front evaporates: its pull draws the pigment afloat out towards the edge.
void FrontDrying(TModPaintSim& sim, TGLSLShader& sh)
{
    const glm::vec2 e = EvaporationVector(sim.Settings(), sim.Env.NonIdleFPS, sim.Env.Drying, sim.Env.SFXSink);
    sh.SetUniform("uFrontDrying", e.y > 0.0f ? 1.0f : 0.0f);
}

// Shared by the single-pass and the second-pass colour programs.
void ApplyColorFlowCommon(TModPaintSim& sim, TGLSLShader& sh)
{
    sim.BindSampler(sh, "tWp", sim.PaintMapSet().Read("PaintMap"));
    // While an effect runs with its source colour map, the water takes its pigment from the map
    // (whole paper) instead of from the stroke.
    const bool colorMap = sim.Env.SrcColMapApply;
    sh.SetUniform("uSFXC", colorMap ? 1 : 0);
    sh.SetUniform("uState", glm::vec3(sim.Env.Drying == TDryingState::dsWetWholePaper ? 1.0f : 0.0f,
                                      AlphaModeValue(sim.Env.ArtworkAlphaMode), sim.Brush.TempNoColor));
    sim.BindSampler(sh, "tSrcColor", colorMap ? sim.MLSFX().At(1).Texture() : sim.SupPaintMap());
    sh.SetUniform("uRewetting", sim.Brush.Rewetting);
    FrontDrying(sim, sh);
}

float PigmentHindrance(const TModPaintSim& sim) { return sim.Env.PigmentHindranceSlider * 0.32f; }

} // namespace

void TModPaintSim::ShColorFlowApply(TGLSLShader& sh)
{
    ApplyColorFlowCommon(*this, sh);
    BindSampler(sh, "tD0", FLBMSet->Read("Dist0Map"));
    BindSampler(sh, "tMk", FWetMaskSet->Read("MaskMap"));
    BindSampler(sh, "tSeep", SeepMap());
    ApplyTexelSizes(sh, GridSizes());
    if (Step().View().AdvectionScheme == 1) sh.SetUniform("uFlowVector", Env.FlowVectorMultiplier);
    sh.SetUniform("uPigmentHindrance", PigmentHindrance(*this));
    BindSampler(sh, "uPf", InputTexture("PaperHeightField"));  // valleys collect pigment
}

void TModPaintSim::ShColorFlow1Apply(TGLSLShader& sh)
{
    BindSampler(sh, "tD0", FLBMSet->Read("Dist0Map"));
    BindSampler(sh, "tSeep", SeepMap());  // the hair lines, from this step's wet-front pass
    BindSampler(sh, "tWp", FPaintMapSet->Read("PaintMap"));
    ApplyTexelSizes(sh, GridSizes());
    // The predictor moves pigment as the corrector does: the same wet texels, the same speeds.
    BindSampler(sh, "tMk", FWetMaskSet->Read("MaskMap"));
    BindSampler(sh, "uPf", InputTexture("PaperHeightField"));
    sh.SetUniform("uAlphaMode", AlphaModeValue(Env.ArtworkAlphaMode));
    sh.SetUniform("uPigmentHindrance", PigmentHindrance(*this));
    sh.SetUniform("uBacktrace", -FSettings.ValueF(sFrameSlider_BacktraceDryThres));
    FAdvectSiteRect = FRegion;
    if (FAdvectFromFrontSites) {
        // The sites the wet-front pass packed: dry paper beyond the region it drew.
        BindSampler(sh, "tSite", FFrontSite);
        const TMyRect& r = FFrontSiteRect;
        sh.SetUniform("uSiteRect", glm::vec4(float(r.Left), float(r.Top), float(r.Right), float(r.Bottom)));
    }
}

void TModPaintSim::ShColorFlow2Apply(TGLSLShader& sh)
{
    const TSettingsModel& m = FSettings;
    const float lock = WetAreaLockState(Step().View().WetAreaLock, Env.CtrlPressed);
    if (lock > 0.0f) sh.SetUniform("uLockState", lock);
    BindSampler(sh, "tD0", FLBMSet->Read("Dist0Map"));
    BindSampler(sh, "tMk", FWetMaskSet->Read("MaskMap"));
    BindSampler(sh, "tSeep", SeepMap());
    BindSampler(sh, "tbr", PaintMapBar());
    // The predictor's sites, valid over the region it drew (the corrector draws the same one), or
    // the wet-front pass's, valid over its region, when the predictor added nothing to them.
    BindSampler(sh, "tSite", FCorrectorFromFrontSites ? FFrontSite : FAdvectSite);
    const TMyRect& r = FCorrectorFromFrontSites ? FFrontSiteRect : FAdvectSiteRect;
    sh.SetUniform("uSiteRect", glm::vec4(float(r.Left), float(r.Top), float(r.Right), float(r.Bottom)));
    BindSampler(sh, "tDm", FDryPaintSet->Read("DryMaskMap"));
    BindSampler(sh, "tSDF", FMLTempSDF.At(0).Texture());
    ApplyColorFlowCommon(*this, sh);
    sh.SetUniform("uDryStrokeSeep", lock > 0.0f ? -1.0f : Env.ColorSeepDegreeDryStroke);
    sh.SetUniform("uPigmentHindrance", PigmentHindrance(*this));
    sh.SetUniform("uBacktrace", -m.ValueF(sFrameSlider_BacktraceDryThres));
    sh.SetUniform("uBlend", Env.BlendParams);
    const float stain = m.ValueF(sFrameImageSlider_Stain_fr_Bottom);
    sh.SetUniform("uStain", stain != 0.0f && !Brush.PusherMode
                                ? glm::vec3(stain * 0.0045f + 0.0005f, m.ValueF(sFrameSlider_Stain_Src_Multiplier),
                                            m.ValueF(sFrameSlider_Stain_DryMask_Thres))
                                : glm::vec3(0.0f));
    sh.SetUniform("uAlphaMode", AlphaModeValue(Env.ArtworkAlphaMode));
    BindSampler(sh, "tDp", FDryPaintSet->Read("DryPaintMap"));
    BindSampler(sh, "uPf", InputTexture("PaperHeightField"));  // valleys collect pigment
    ApplyTexelSizes(sh, GridSizes());
    // Patch index 0 cycles 1, 1, 2, 2, ..., 8, 8 over the steps.
    const int patch = m.IntValue(sSpinEdit_PatchIndex);
    const int p = patch > 0 ? patch : (Step().View().StepCount / 2) % 8 + 1;
    sh.SetUniform("uPMode", glm::vec2(m.Checked(sCheckBox_PatchEdgeColor) ? 1.0f : 0.0f, float(p) * 0.001f));
}

void TModPaintSim::ShColorFlow2ExApply(TGLSLShader& sh)
{
    ShColorFlow2Apply(sh);
    sh.SetUniform("uAlphaModeMask", AlphaModeMask(Env.ArtworkAlphaMode));
    sh.SetUniform("uFlowVector", Env.FlowVectorMultiplier);
    sh.SetUniform("uNotOnActive", FSettings.Checked(sSwitch_Brush_ApplyTo_ActivePaint) ? 0.0f : 1.0f);
}

void TModPaintSim::ShColorBlurApply(TGLSLShader& sh)
{
    BindSampler(sh, "tWp", FPaintMapSet->Read("PaintMap"));
    BindSampler(sh, "tMk", FWetMaskSet->Read("MaskMap"));
    ApplyTexelSizes(sh, GridSizes());
}

void TModPaintSim::ShSDFGenApply(TGLSLShader& sh)
{
    BindSampler(sh, "tMk", SDFSourceMask ? *SDFSourceMask : InputTexture("Blank"));
    sh.SetUniform("uSg", SDFSampleParams);
    sh.SetUniform("uInA", SDFSourceIsInactiveLayer ? 1 : 0);
    ApplyTexelSizes(sh, GridSizes());
}

} // namespace quillora
