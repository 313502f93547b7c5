// Parameter handlers of the settle and lift programs, and the settle step of the dry mask. The
// values come from the paint settler and lifter through SettleLift.

#include "engine/sim/ModPaintSim.h"

namespace quillora {

using enum TSettingId;

// The curve is linear in two pieces that meet at 1 for a degree of 0.5, so the slider has no jump
// there: 0.25 gives 0.5, 0.5 gives 1, and 1 gives 1 + 2 * 0.5 * 9.01 = 10.01. Nothing is clamped,
// so a degree outside 0..1 simply runs on along its piece.
float SettleLiftProportion(float degree)
{
    return degree < 0.5f ? 2.0f * degree : 1.0f + 2.0f * (degree - 0.5f) * 9.01f;
}

glm::vec4 SettleRemap(const TSettingsModel& m)
{
    return {m.ValueF(sFrBarSpinEdit_FB_reduce_multiplier_bottom), m.ValueF(sFrBarSpinEdit_FB_reduce_multiplier_top),
            m.ValueF(sFrBarSpinEdit_SP_Patch_Remap0), m.ValueF(sFrBarSpinEdit_SP_Patch_Remap1)};
}

namespace {

// The two switches travel as 0 or 1 in y and w, between the proportion in x and the degree in z;
// the shader reads them by position, so the order here must match it.
glm::vec4 SettleVector(const TSettleLiftInputs& s)
{
    return {s.SettleProportion, s.Regional ? 1.0f : 0.0f, s.SettleDegree, s.SettledOnly ? 1.0f : 0.0f};
}

// Both settle passes: the wet pigment and the settle values.
void BindSettleInputs(TModPaintSim& m, TGLSLShader& sh)
{
    m.BindSampler(sh, "tWp", m.PaintMapSet().Read("PaintMap"));
    // Both passes take this vector from the same SettleLift, which keeps the share added to the
    // settled maps in step with the share taken out of the wet ones.
    sh.SetUniform("uSettle", SettleVector(m.SettleLift));
    sh.SetUniform("uAlphaMode", AlphaModeValue(m.Env.ArtworkAlphaMode));
}

} // namespace

void TModPaintSim::ShPaintSettleToApply(TGLSLShader& sh)
{
    BindSettleInputs(*this, sh);
    BindSampler(sh, "tDp", FDryPaintSet->Read("DryPaintMap"));
    BindSampler(sh, "tDa", FDryPaintSet->Read("DryAttribMap"));
    BindSampler(sh, "tDm", FDryPaintSet->Read("DryMaskMap"));
    // The wet area from the wet mask itself: the layer's distance field is only brought up to
    // date by layer operations, and regenerating it costs more than the whole settle.
    BindSampler(sh, "tMk", FWetMaskSet->Read("MaskMap"));
    sh.SetUniform("uSettleRemap", SettleRemap(FSettings));
    sh.SetUniform("uSettleThres", SettleThresholdVector(FSettings));
    sh.SetUniform("uSettleWet", SettleWetnessVector(FSettings, SettleLift.SettleDegree, SettleLift.SettledOnly ? 1.0f : 0.0f));
    // With the check box off the range is sent as (-1, -1) instead of being left out, because a
    // program keeps its last uniform value and would go on using an old range.
    sh.SetUniform("uFBRemap", FSettings.Checked(sCheckBox_SP_FB_Remap)
                                  ? glm::vec2(FSettings.ValueF(sFrBarSpinEdit_SP_FB_Remap0), FSettings.ValueF(sFrBarSpinEdit_SP_FB_Remap1))
                                  : glm::vec2(-1.0f));
}

void TModPaintSim::ShPaintSettleFrApply(TGLSLShader& sh)
{
    BindSettleInputs(*this, sh);
    BindSampler(sh, "tSp", SupPaintMap());  // lowered with the paint
    BindSampler(sh, "tMk", FWetMaskSet->Read("MaskMap"));
    BindSampler(sh, "tAg", FLBMSet->Read("AggreMap"));
}

void TModPaintSim::ShPaintSettleFr2Apply(TGLSLShader& sh)
{
    BindSampler(sh, "tDm", FDryPaintSet->Read("DryMaskMap"));
    BindSampler(sh, "tMk", FWetMaskSet->Read("MaskMap"));
    // The threshold drops to 0 while the option is off and shares one uniform with the regional
    // switch: x is the switch, y the threshold.
    const float clearThres = FSettings.Checked(sCheckBox_ClearFBOnSettlingWetPaint)
                                 ? FSettings.ValueF(sFrBarSpinEdit_ClearFB_onsettlingWetPaint_Thres)
                                 : 0.0f;
    sh.SetUniform("uRegional", glm::vec2(SettleLift.Regional ? 1.0f : 0.0f, clearThres));
}

namespace {

// Shared by the two lift passes, so that the paint added to the wet maps and the paint taken from
// the settled maps follow the same proportion and thresholds.
void ApplyLiftGroup(TGLSLShader& sh, const TSettleLiftInputs& s, const TSettingsModel& m)
{
    sh.SetUniform("uLift", s.LiftProportion);
    // The flag is inverted on the way: the shader gets 1 when the lift is not global.
    sh.SetUniform("uLocalLift", s.GlobalLift ? 0.0f : 1.0f);
    sh.SetUniform("uLiftThres", glm::vec4(m.ValueF(sFrBarSpinEdit_InteractiveLift_Thres_Wetness0),
                                          m.ValueF(sFrBarSpinEdit_InteractiveLift_Thres_Wetness1),
                                          m.ValueF(sFrBSE_InteractiveLift_Thres_SDF0),
                                          m.ValueF(sFrBSE_InteractiveLift_Thres_SDF1)));
}

} // namespace

void TModPaintSim::ShPaintLiftToApply(TGLSLShader& sh)
{
    BindSampler(sh, "tDp", FDryPaintSet->Read("DryPaintMap"));
    BindSampler(sh, "tWp", FPaintMapSet->Read("PaintMap"));
    BindSampler(sh, "tAg", FLBMSet->Read("AggreMap"));
    BindSampler(sh, "tMk", FWetMaskSet->Read("MaskMap"));
    ApplyLiftGroup(sh, SettleLift, FSettings);
    sh.SetUniform("uAlphaMode", AlphaModeValue(Env.ArtworkAlphaMode));
}

void TModPaintSim::ShPaintLiftFrApply(TGLSLShader& sh)
{
    BindSampler(sh, "tDp", FDryPaintSet->Read("DryPaintMap"));
    BindSampler(sh, "tDa", FDryPaintSet->Read("DryAttribMap"));
    BindSampler(sh, "tMk", FWetMaskSet->Read("MaskMap"));
    ApplyLiftGroup(sh, SettleLift, FSettings);
    sh.SetUniform("uAlphaMode", AlphaModeValue(Env.ArtworkAlphaMode));
}

void TModPaintSim::RunSettleDryMaskStep()
{
    const int index = FDryPaintSet->IndexOf("DryMaskMap");
    // The settle only clears coverage: unmarked paper stays as it is.
    WriteDryMaskKeepingMarks([&] {
        TGLTexture* target[1] = {&FDryPaintSet->Write(index)};
        TextureOp().ProcessTexture(target, Shader("ShPaintSettleFr2"));
        // The result is copied back rather than flipped, so the read side holds the cleared mask
        // and both sides agree afterwards.
        FDryPaintSet->CopyPongToPing(index);
    });
}

// Draws into the write side of one named map and then makes the result readable, either by copying
// it back, which leaves both sides equal, or by flipping, which is cheaper but leaves the old
// content on the other side. Without one of the two, the next Read would still give the map as it
// was before the draw.
void TModPaintSim::ProcessSetMap(TGLMatLibPingPong& set, std::string_view name, TGLSLShader& program, bool readWrite,
                                 bool copyBack)
{
    const int index = set.IndexOf(name);
    TextureOp().ProcessTexture(set.Write(index), program, readWrite);
    if (copyBack) set.CopyPongToPing(index);
    else set.Flip(index);
}

} // namespace quillora
