// Parameter handlers of the pigment-tool stamp programs (adjuster, blender, smudge, pickup), and
// of the flatten, colour-cleaning and damp-paint programs; the damp-paint exchange's plan.

#include "engine/sim/ModPaintSim.h"
#include "engine/sim/PigmentBlender.h"
#include "engine/sim/SimStepper.h"

namespace quillora {

using enum TSettingId;
using enum TSimGrid;

// Returns the adjustment factor in x and the blend amount in y. Degree 0 halves the strength
// rather than removing it: pressure 0.2 with degree 1 gives k = 0.6, so x is 1.6 when darkening
// and 0.4 when lightening; with degree 0, k is 0.3. Zero pressure leaves x at 1 either way.
glm::vec2 TModPaintSim::PigmentAdjustVector(bool darken, float pressure, float rubberDegree, float rubberLerp,
                                            double deltaTimeSec, bool applyToActivePaint)
{
    const float k = 3.0f * pressure * (0.5f * rubberDegree + 0.5f);
    // Scaling by the step's time ties the blend to elapsed time instead of step count: a lerp of 2
    // over 0.016 s gives 0.032. With active paint excluded y is 0, while x is still computed.
    return {darken ? 1.0f + k : 1.0f - k, applyToActivePaint ? float(rubberLerp * deltaTimeSec) : 0.0f};
}

glm::vec2 TModPaintSim::PigmentAdjustVector()
{
    return PigmentAdjustVector(Brush.AdjusterDarken, Brush.Pressure, FSettings.ValueF(sFrameSlider_Rubber_Degree),
                               FSettings.ValueF(sFrameSlider_Rubber_Lerp), Stepper().DeltaTime,
                               FSettings.Checked(sSwitch_Brush_ApplyTo_ActivePaint));
}

// The stamp set: the effector's matrix, the paper's size and the 2-D stamp's height field.
void TModPaintSim::BindStampSet(TGLSLShader& sh)
{
    sh.SetUniform("uEffector", Brush.EffectorMatrix);
    sh.SetUniform("PaperSize", FPaperSize);
    sh.SetUniform("uStamp2D", Stamp2DEnabled ? 1.0f : 0.0f);
    // The sampler gets the blank texture when the stamp has no height field, so it does not keep
    // an earlier binding.
    BindSampler(sh, "tStampHF", StampHeightField ? *StampHeightField : InputTexture("Blank"));
    // Uniforms persist in a program, so the flag is reset here; ShPickupApply raises it
    // afterwards.
    sh.SetUniform("uToPickup", 0);
    sh.SetUniform("uAlphaMode", AlphaModeValue(Env.ArtworkAlphaMode));
}

void TModPaintSim::ShPigmentAdjustApply(TGLSLShader& sh)
{
    BindStampSet(sh);
    BindSampler(sh, "tWp", FPaintMapSet->Read("PaintMap"));
    // Only the adjuster needs the aggregate, because Stamp2DPlan makes it write AggreMap as well
    // as PaintMap.
    BindSampler(sh, "tModMap", FLBMSet->Read("AggreMap"));
    sh.SetUniform("uAdjust", PigmentAdjustVector());
    sh.SetUniform("uPressure", Brush.Pressure);  // the pen's pressure this frame
}

void TModPaintSim::ShPigmentBlendApply(TGLSLShader& sh)
{
    BindStampSet(sh);
    BindSampler(sh, "tWp", FPaintMapSet->Read("PaintMap"));
    sh.SetUniform("uAdjust", PigmentAdjustVector());
    sh.SetUniform("uPressure", Brush.Pressure);  // the pen's pressure this frame
}

void TModPaintSim::ShSmudgeApply(TGLSLShader& sh)
{
    ShPigmentBlendApply(sh);
    // PickupPaint flips the pair after rendering, so the read copy holds the latest pickup.
    BindSampler(sh, "tPickup", FPigmentBlender->GetPickupMap(false));
    sh.SetUniform("vDelta", FPigmentBlender->Stroke2D.vDelta());
}

// The pickup renders as a texture pass over the pickup map, the stamp placed by its own matrix.
void TModPaintSim::ShPickupApply(TGLSLShader& sh)
{
    BindStampSet(sh);
    // Must follow BindStampSet, which has just set the brush's own matrix and a zero uToPickup;
    // the later values win.
    sh.SetUniform("uEffector", FPigmentBlender->PickupMatrix());
    sh.SetUniform("uToPickup", 1);
    sh.SetUniform("uPressure", 1.0f);
    BindSampler(sh, "tDp", FPigmentBlender->SrcPaintMap(false));
    // The previous pickup is read while the new one renders into the write copy; a change of size
    // clears both first.
    BindSampler(sh, "tPickup", FPigmentBlender->GetPickupMap(false));
}

void TModPaintSim::ShPaintSettleFlattenApply(TGLSLShader& sh)
{
    BindSampler(sh, "tDp", FDryPaintSet->Read("DryPaintMap"));
    BindSampler(sh, "tDa", FDryPaintSet->Read("DryAttribMap"));
    sh.SetUniform("ufTopSP", glm::vec2(1.0f, -1.0f));
    sh.SetUniform("uRemap", SettleRemap(FSettings));
    sh.SetUniform("uAlphaMode", AlphaModeValue(Env.ArtworkAlphaMode));
}

void TModPaintSim::ShColorCleanApply(TGLSLShader& sh)
{
    // Here tDp is the wet paint, unlike in the flatten and pickup handlers, which bind settled
    // paint to that name.
    BindSampler(sh, "tDp", FPaintMapSet->Read("PaintMap"));
    BindSampler(sh, "tMk", FWetMaskSet->Read("MaskMap"));
    BindSampler(sh, "tDm", FDryPaintSet->Read("DryMaskMap"));
    sh.SetUniform("uClean", glm::vec4(FSettings.ValueF(sFrBarSpinEdit_CleanFBHiddenColorWetThres),
                                      FSettings.ValueF(sFrBarSpinEdit_CleanFBHiddenColorT0),
                                      FSettings.ValueF(sFrBarSpinEdit_CleanFBHiddenColorT1),
                                      FSettings.Checked(sCheckBox_CleanColorDebug) ? 1.0f : 0.0f));
    sh.SetUniform("uLod", FSettings.ValueF(sFrBarSpinEdit_CleanFBLOD));
    sh.SetUniform("uApart", FSettings.ValueF(sFrBarSpinEdit_CleanFBApart));
    sh.SetUniform("uAlphaMode", AlphaModeValue(Env.ArtworkAlphaMode));
}

// Without a damp paint map the paint exchanges with itself (see RunDampPaintExchange).
void TModPaintSim::ShDampPaintExchangeApply(TGLSLShader& sh)
{
    BindSampler(sh, "tWp", FPaintMapSet->Read("PaintMap"));
    BindSampler(sh, "tDd", FPaintMapSet->Read("PaintMap"));
    BindSampler(sh, "tD0", FLBMSet->Read("Dist0Map"));
    // The wetness threshold is remapped so that a setting of 0 still gives 0.001; 0.5 gives 0.0505
    // and 1 gives 0.1.
    sh.SetUniform("uExchange", glm::vec2(FSettings.ValueF(sFrBarSpinEdit_ToDampDeg),
                                         FSettings.ValueF(sFrBarSpinEdit_ToDampWetThres) * 0.099f + 0.001f));
}

TSimPassPlan TModPaintSim::DampPaintExchangePlan()
{
    TSimPassPlan p;
    p.PaperProgram = &Shader("ShDampPaintExchange");
    // Both paint samplers use the read copy, so the target is the pair's other copy.
    p.Groups = {{SetTarget(*FPaintMapSet, "PaintMap", sgPaint)}};
    return p;
}

} // namespace quillora
