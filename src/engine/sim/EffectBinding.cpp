// Parameter handlers of the flow-mask, apart-map, Gaussian, distance-field expansion, import,
// effects-display and handle-indicator programs. The flow-mask maps are four times the paint map
// along each side.

#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"

namespace quillora {

using enum TSettingId;

// Supplies shader programs with their parameters and maps: each handler copies panel settings and
// the state held in Effects, Env and Brush into uniforms, and binds the textures its program
// samples. Maps kept in pairs are bound through their read copy, which holds the last completed
// result, while passes draw into the other. Binding goes through BindSampler, which also notes the
// input in the pass trace when one is kept. The handlers only pass on what they find, so the
// Effects fields must be set before a program is applied. The last method uses one of these
// programs itself, to derive the wet mask from the dry one.
void TModPaintSim::ShFlowMask1Apply(TGLSLShader& sh)
{
    const TSettingsModel& m = FSettings;
    const int velocityMode = m.ItemIndex(sComboBox_FlowMaskVelocityMode);
    BindSampler(sh, "tNm", InputTexture("NoiseMap"));
    // Mode 1 gets the map with one swirl along each side; every other mode, 0 included, gets the
    // one with two. FlowVelocityMap makes each map on its first request and keeps it.
    BindSampler(sh, "tVelMap", FlowVelocityMap(velocityMode));
    BindSampler(sh, "tD0", FLBMSet->Read("Dist0Map"));
    BindSampler(sh, "tFMV", FFlowMaskSet->Read("FlowMaskVelMap"));
    sh.SetUniform("uVMul", Effects.FlowMaskVelMul);
    sh.SetUniform("uVelMode", glm::vec2(float(velocityMode), m.ValueF(sFrBarSpinEdit_FlowMaskVelMapTCScale)));
    sh.SetUniform("uConst", glm::vec2(m.ValueF(sFrBarSpinEdit_FlowMask_SrcStrength), m.ValueF(sFrBarSpinEdit_FlowMaskDissipateRate)));
    sh.SetUniform("uVelRemap", glm::vec4(m.ValueF(sFrBarSpinEdit_FlowMask_VelMapRemapShiftX),
                                         m.ValueF(sFrBarSpinEdit_FlowMask_VelMapRemapShiftY),
                                         m.ValueF(sFrBarSpinEdit_FlowMask_VelMapRemapScaleX),
                                         m.ValueF(sFrBarSpinEdit_FlowMask_VelMapRemapScaleY)));
    // The size comes from the simulation's dimensions and not from the bound texture, which stays
    // 1 by 1 until MakeFlowMaskMaps has succeeded.
    const TDim2D F = GridDim(TSimGrid::sgFlowMask);
    const float k = m.ValueF(sFrBarSpinEdit_FlowMaskVelDeltaMul);
    // The step is k texels in texture coordinates: with k = 2 and a map 4096 wide, x is 2/4096.
    sh.SetUniform("uPp", glm::vec2(k / float(F.Width), k / float(F.Height)));
}

void TModPaintSim::ShFlowMask2Apply(TGLSLShader& sh)
{
    BindSampler(sh, "tFM", FFlowMaskSet->Read("FlowMaskMap"));
    BindSampler(sh, "tFMV", FFlowMaskSet->Read("FlowMaskVelMap"));
    sh.SetUniform("uFM2", Effects.FlowMask2Params);
    sh.SetUniform("uConst", glm::vec2(0.001f, FSettings.ValueF(sFrBarSpinEdit_FlowMaskDiffuseMul)));
    const TDim2D F = GridDim(TSimGrid::sgFlowMask);
    // Exactly one texel here, while ShFlowMask1Apply scales the uniform of the same name by a
    // setting.
    sh.SetUniform("uPp", glm::vec2(1.0f / float(F.Width), 1.0f / float(F.Height)));
}

void TModPaintSim::ShFlowPatternApply(TGLSLShader& sh)
{
    BindSampler(sh, "tNm", InputTexture("NoiseMap"));
    BindSampler(sh, "tD0", FLBMSet->Read("Dist0Map"));
    BindSampler(sh, "tDa", FDryPaintSet->Read("DryAttribMap"));
    sh.SetUniform("uPattern", glm::vec2(Effects.FlowPatternUNormalized, 0.0f));
}

void TModPaintSim::ShGenApartApply(TGLSLShader& sh)
{
    const TSettingsModel& m = FSettings;
    BindSampler(sh, "tDa", FDryPaintSet->Read("DryAttribMap"));
    BindSampler(sh, "tDp", FDryPaintSet->Read("DryPaintMap"));
    sh.SetUniform("uThres", glm::vec4(m.ValueF(sFrBarSpinEdit_GenApart_Thres0), m.ValueF(sFrBarSpinEdit_GenApart_Thres1),
                                      m.ValueF(sFrBarSpinEdit_GenApart_laplace_mul),
                                      float(m.ItemIndex(sComboBox_GenApart_Edge_Mode))));
    // Only a flag of exactly 1 picks the plain range pair; any other value takes the _p2 pair. The
    // flag itself still reaches the program in uPass.
    const bool pass4 = Effects.ApartPass4Flag == 1;
    const float range0 = m.ValueF(pass4 ? sFrBarSpinEdit_GenApart_Mask_Range0 : sFrBarSpinEdit_GenApart_Mask_Range0_p2);
    const float range1 = m.ValueF(pass4 ? sFrBarSpinEdit_GenApart_Mask_Range1 : sFrBarSpinEdit_GenApart_Mask_Range1_p2);
    sh.SetUniform("uParam2", glm::vec4(range0, range1, m.ValueF(sFrBarSpinEdit_GenApart_BlurSize),
                                       float(m.IntValue(sFrBarSpinEdit_GenApart_BlurQual))));
    // With the remap box unticked the last component is 0 whatever its spin edit holds, but Remap0
    // is sent either way.
    sh.SetUniform("uParam3", glm::vec4(float(m.IntValue(sFrBarSpinEdit_GenApart_BlurDirCount)),
                                       m.ValueF(sFrBarSpinEdit_GenApart_BlurClamp), m.ValueF(sFrBarSpinEdit_GenApart_Remap0),
                                       m.Checked(sCheckBox_GenApart_Remap) ? m.ValueF(sFrBarSpinEdit_GenApart_Remap1) : 0.0f));
    sh.SetUniform("uPass", glm::vec2(float(Effects.ApartPass), float(Effects.ApartPass4Flag)));
    sh.SetUniform("uAlphaMode", AlphaModeValue(Env.ArtworkAlphaMode));
    // These passes run on the dry-mask grid: both halves of "uLp" are its texel.
    const TDim2D D = GridDim(TSimGrid::sgDryMask);
    const glm::vec2 d{1.0f / float(D.Width), 1.0f / float(D.Height)};
    sh.SetUniform("uLp", glm::vec4(d, d));
}

void TModPaintSim::ShGenGaussianApply(TGLSLShader& sh)
{
    sh.SetUniform("uFallOff", glm::vec2(FSettings.ValueF(sFrBarSpinEdit_FallOffP0), FSettings.ValueF(sFrBarSpinEdit_FallOffP1)));
}

void TModPaintSim::ShHandleWaterVisApply(TGLSLShader& sh)
{
    // The medium handle shows the indicator from a lower water level unless its ferrule top draws.
    const float a = Effects.MediumHandle && !Effects.FerruleTopRendering ? 0.45f : 0.0f;
    // Without the shift, dryness is simply 1 - wetness. With a = 0.45, wetness 0 gives 1 -
    // 0.45/1.45, about 0.69, and wetness 1 still gives 0, so only the dry end moves.
    sh.SetUniform("uDryness", 1.0f - (Effects.DisplayWetness + a) / (a + 1.0f));
    sh.SetUniform("uIndicatorAlpha", Effects.WetnessIndicatorAlpha);
    // Both flags are needed here, but the shift above looks at FerruleTopRendering alone: with the
    // hook hidden, the shift stays off and this is 0.
    sh.SetUniform("uFerruleTop", Effects.FerruleTopRendering && Effects.FerruleTopHookVisible ? 1 : 0);
    sh.SetUniform("uBaseColor", glm::vec3(0.5f));
    sh.SetUniform("uWaterColor", Brush.Erasing() || Brush.PigmentAdjusterMode ? glm::vec3(0.6f, 0.6f, 0.7f)
                                                                             : glm::vec3(0.2f, 0.4f, 0.7f));
}

void TModPaintSim::ShImportDryPaintApply(TGLSLShader& sh)
{
    sh.SetUniform("uImportPlane", Effects.ImportPlaneMatrix);
    // Scene units, not texels: UpdateScene makes the longer side 10, so a 2000 by 1000 paint map
    // gives 10 by 5.
    sh.SetUniform("PaperSize", FPaperSize);
    sh.SetUniform("uAlphaMode", AlphaModeValue(Env.ArtworkAlphaMode));
    // The importer's stages read the maps of the stage before (its own scratch maps) when set.
    const auto& src = Effects.ImportSources;
    // Each of the three sources falls back on its own, so a stage may replace one map and still
    // read the painting's others. The order is paint, mask, attributes.
    BindSampler(sh, "tDp", src[0] ? *src[0] : FDryPaintSet->Read("DryPaintMap"));
    BindSampler(sh, "tDm", src[1] ? *src[1] : FDryPaintSet->Read("DryMaskMap"));
    BindSampler(sh, "tDa", src[2] ? *src[2] : FDryPaintSet->Read("DryAttribMap"));
    // Without an image the sampler gets the 1 by 1 Blank map, which Init fills with zeros.
    BindSampler(sh, "tIp", Effects.ImportImage ? *Effects.ImportImage : InputTexture("Blank"));
    sh.SetUniform("uImportMode", Effects.ImportMode);
    sh.SetUniform("uStage", Effects.ImportStage);
    sh.SetUniform("uLayerBlend", Effects.LayerBlend);
    ApplyTexelSizes(sh, GridSizes());
}

void TModPaintSim::ShSDFExpandApply(TGLSLShader& sh)
{
    // The field is read from the first scratch map, which has no second copy: it must be filled
    // beforehand, and the pass must draw into another texture.
    BindSampler(sh, "tSDF", FMLTempSDF.At(0).Texture());
    sh.SetUniform("uSg", SDFSampleParams);
    ApplyTexelSizes(sh, GridSizes());
}

void TModPaintSim::ShSFXVisApply(TGLSLShader& sh)
{
    sh.SetUniform("uImageAlphas", Effects.SFXImageAlphas);
    // A display mode that needs a picture the panel does not hold shows nothing.
    int mode = Effects.SFXSavedDisplayMode;
    // Modes 1 and 2 need the control map and mode 3 the colour map; other values pass unchanged.
    // Only the local copy is altered, so a saved mode 2 is sent as 0 while the control map is
    // absent and as 2 again once it is there.
    if (mode == 1 || mode == 2) mode = Effects.SFXHasControlMap ? mode : 0;
    else if (mode == 3) mode = Effects.SFXHasColorMap ? 3 : 0;
    sh.SetUniform("uDisplayMode", float(mode));
    sh.SetUniform("uSFXk", Env.SFXChannels);
    sh.SetUniform("uSFXs", Env.SFXSourceSink);
    // Both maps are bound in every mode; Init gives them a transparent texel, so there is a
    // texture to sample before any picture is loaded.
    BindSampler(sh, "TexMap0", FMLSFX.At(0).Texture());
    BindSampler(sh, "TexMap1", FMLSFX.At(1).Texture());
}

void TModPaintSim::ShBCMaskApply(TGLSLShader& sh) { sh.SetUniform("uBlock", 1.0f); }

void TModPaintSim::ShOnImportDryMaskApply(TGLSLShader& sh) { BindSampler(sh, "tDm", FDryPaintSet->Read("DryMaskMap")); }

void TModPaintSim::ShOpDisorderMapApply(TGLSLShader& sh)
{
    // Init starts both maps as a single grey texel, so their size need not match any simulation
    // grid.
    BindSampler(sh, "tDd", InputTexture("DisorderMap"));
    BindSampler(sh, "tPn", InputTexture("PinningMap"));
}

// Runs ShOnImportDryMask over the wet mask, with the dry mask as its tDm input. The wet mask lies
// on the paint grid and the dry mask on its own grid, so their sizes may differ.
void TModPaintSim::RegenerateWetMaskFromDryMask()
{
    TGLTexture& mask = FWetMaskSet->Read("MaskMap");
    TextureOp().ProcessTexture(mask, Shader("ShOnImportDryMask"), false);
    FWetMaskSet->CopyRawPingToPong(FWetMaskSet->IndexOf("MaskMap"));
}

} // namespace quillora
