// Parameter handlers of the deposition programs (footprint, eraser footprint, dry mask). They run
// each time the program is bound and read the brush state of this frame, the pings of the maps
// and the tuning values of the settings model.

#include "engine/sim/LaidPigment.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"

#include <algorithm>

namespace quillora {

using enum TSettingId;

namespace {

// Effector group: model matrix of the effector, inking, and (where asked) the stripe-use flag.
void ApplyEffectorGroup(TModPaintSim& sim, TGLSLShader& sh, bool withStripeUse, bool withStripe)
{
    const TSimBrushInput& b = sim.Brush;
    sh.SetUniform("uEffector", b.EffectorMatrix);
    sh.SetUniform("uInking", b.Inking);
    if (withStripeUse) {
        // Stripes are a full-mode feature; the quick-stroke eraser and adjuster draw without them.
        const bool allowed = sim.FullMode() && !(sim.Env.QuickStrokeMode && b.EraserOrPigmentAdjuster());
        sh.SetUniform("uStripeUse", allowed && b.UseStripe ? 1 : 0);
    }
    if (withStripe) sh.SetUniform("uStripe", b.UseStripe ? b.Stripe : glm::vec3(0.0f));
}

// The 2-D stamp: whether it is drawn instead of the tuft meshes, and its height field (every
// deposition and eraser footprint program shapes its work by it).
void ApplyStamp(TModPaintSim& sim, TGLSLShader& sh)
{
    sh.SetUniform("uStamp2D", sim.Stamp2DEnabled ? 1.0f : 0.0f);
    sim.BindSampler(sh, "tStampHF", sim.StampHeightField ? *sim.StampHeightField : sim.InputTexture("Blank"));
}

float NewStrokeWetnessOf(TModPaintSim& sim)
{
    TNewStrokeInputs in;
    in.Wetness = sim.Brush.WetnessOrStrength;
    in.EraserOrAdjuster = sim.Brush.EraserOrPigmentAdjuster();
    in.PigmentAdjuster = sim.Brush.PigmentAdjusterMode;
    in.LiteMode = sim.LiteMode();
    return NewStrokeWetness(sim.Settings(), in);
}

} // namespace

// The colour the footprint deposits eases along the bristles toward the lowest row of the first
// tuft, and from frame to frame by 15 %, so a brush loaded with a gradient changes tone smoothly.
glm::vec4 TModPaintSim::UpdateFootprintColor()
{
    const float c = Brush.LowestPtColorIndex;
    FFootprintColorPos += ((1.0f - c) / 2.0f - FFootprintColorPos) * 0.15f;
    const glm::vec4 fresh = Brush.ColorAt ? Brush.ColorAt(FFootprintColorPos) : Brush.TipColor;
    if (FootprintColorResetRequest) {
        FFootprintColor = fresh;
        FootprintColorResetRequest = false;
    } else {
        FFootprintColor += (fresh - FFootprintColor) * 0.15f;
    }
    return FFootprintColor;
}

glm::vec4 TModPaintSim::PeekFootprintColor() const
{
    if (!FootprintColorResetRequest) return FFootprintColor;
    return Brush.ColorAt ? Brush.ColorAt(FFootprintColorPos) : Brush.TipColor;
}

bool TModPaintSim::BrushIsDry()
{
    return !Brush.EraserOrPigmentAdjuster() && !Brush.SprayerMode && NewStrokeWetnessOf(*this) < WetBrushWetness;
}

bool TModPaintSim::StrokeTooWetForStreaks() { return !(NewStrokeWetnessOf(*this) < WetBrushWetness + 0.001f); }

// A wet brush runs the pass too: it fills the coverage of the dry-brush marks it passes over.
bool TModPaintSim::DryMaskPassIsIdle()
{
    return !Brush.EraserOn() && (Brush.SprayerMode || (Brush.PigmentAdjusterMode && NewStrokeWetnessOf(*this) >= WetBrushWetness));
}

void TModPaintSim::ShFootprintApply(TGLSLShader& sh)
{
    if (!FInitialized) return;
    const bool base = sh.Tag() == 0;
    ApplyEffectorGroup(*this, sh, base, false);
    BindSampler(sh, "tD0", FLBMSet->Read("Dist0Map"));
    BindSampler(sh, "tDm", FDryPaintSet->Read("DryMaskMap"));
    sh.SetUniform("PaperSize", FPaperSize);
    sh.SetUniform("ws", NewStrokeWetnessOf(*this));
    sh.SetUniform("uWetMaskThres", FSettings.ValueF(sFrameSlider_Deposition_Wet_Mask_Thres) / 100.0f);
    sh.SetUniform("uAdjOffset", Step().View().AdjusterOffset);
    ApplyStamp(*this, sh);
    // The wet-area lock confines a painting stroke to the wet area (Ctrl lifts it); the eraser's
    // programs, which share this binding, take no lock.
    if (sh.HasUniform("uLockState")) {
        sh.SetUniform("uLockState", WetAreaLockState(Step().View().WetAreaLock, Env.CtrlPressed));
        BindSampler(sh, "tMk", FWetMaskSet->Read("MaskMap"));
    }
    if (!base) return;
    // The stroke's pigment so far: the pass writes the other copy and never samples its target.
    BindSampler(sh, "tSp", SupPaintMap());
    // The paint already on the paper, which a wet pass over dry paint glazes.
    BindSampler(sh, "tWp", FPaintMapSet->Read("PaintMap"));
    sh.SetUniform("uAlphaMode", AlphaModeValue(Env.ArtworkAlphaMode));
    if (Brush.SprayerMode || Brush.UseStripe) sh.SetUniform("uDepositColor", LaidPigment(Brush.DepositColorPM, Env.ArtworkAlphaMode));
    // The drop renderer switches it on for each ink drop it draws.
    sh.SetUniform("uParticle", 0.0f);
    sh.SetUniform("uFootprintColor", LaidPigment(UpdateFootprintColor(), Env.ArtworkAlphaMode));
    sh.SetUniform("uSideSpread", glm::vec2(Brush.SideStrokeDegree, Brush.TipSpread * 0.8f + 0.2f));
    sh.SetUniform("uTipColor", LaidPigment(Brush.ColorAt ? Brush.ColorAt(0.0f) : Brush.TipColor, Env.ArtworkAlphaMode));
    sh.SetUniform("uPush", PushDirection(Brush.MotionVector, Brush.Pressure, Brush.PusherMode));
}

// Ink drops shown in flight take the colour their renderer chose.
void TModPaintSim::ShSimpleColorApply(TGLSLShader& sh) { sh.SetUniform("Color", ParticleColor); }

void TModPaintSim::ShFootprintEx2Apply(TGLSLShader& sh)
{
    ShFootprintApply(sh);
    if (FInitialized) sh.SetUniform("uAlphaMode", AlphaModeValue(Env.ArtworkAlphaMode));
}

void TModPaintSim::ShFootprintSApply(TGLSLShader& sh)
{
    if (!FInitialized) return;
    ApplyEffectorGroup(*this, sh, true, false);
    BindSampler(sh, "tMk", FWetMaskSet->Read("MaskMap"));
    BindSampler(sh, "tDm", FDryPaintSet->Read("DryMaskMap"));
    sh.SetUniform("PaperSize", FPaperSize);
    sh.SetUniform("ws", NewStrokeWetnessOf(*this));
    ApplyStamp(*this, sh);
}

void TModPaintSim::ShFootprintEraseApply(TGLSLShader& sh)
{
    if (!FInitialized) return;
    ApplyEffectorGroup(*this, sh, sh.Tag() == 0, false);
    BindSampler(sh, "tD0", FLBMSet->Read("Dist0Map"));
    BindSampler(sh, "tDm", FDryPaintSet->Read("DryMaskMap"));
    BindSampler(sh, "tWp", FPaintMapSet->Read("PaintMap"));
    sh.SetUniform("PaperSize", FPaperSize);
    sh.SetUniform("ws", NewStrokeWetnessOf(*this));
    sh.SetUniform("uWetMaskThres", FSettings.ValueF(sFrameSlider_Deposition_Wet_Mask_Thres) / 100.0f);
    sh.SetUniform("uAdjOffset", Step().View().AdjusterOffset);
    ApplyStamp(*this, sh);
}

void TModPaintSim::ShDryMaskApply(TGLSLShader& sh)
{
    const TSettingsModel& m = FSettings;
    ApplyEffectorGroup(*this, sh, false, true);
    sh.SetUniform("uFeibaiNow", Brush.FeibaiNow);
    sh.SetUniform("uFeibaiBefore", Brush.FeibaiBefore);
    const float c = 0.4f * m.ValueF(sFrameSlider_Feibai) + 0.2f;
    const float d = 0.5f - 0.35f * m.ValueF(sFrameSlider_FeiBai_Streakiness);
    const glm::vec2 texScale = m.Checked(sscGPToggleSwitch_BrushTexScale)
                                   ? glm::vec2(m.ValueF(sFrBarSpinEdit_FootprintScale_x), m.ValueF(sFrBarSpinEdit_FootprintScale_y))
                                   : glm::vec2(m.ValueF(sFrameSlider_Dry_TC_Scale), m.ValueF(sFrameSlider_Dry_TC_Scale2));
    sh.SetUniform("uStreakScale", glm::vec4(c - d, c + d, texScale.x, texScale.y));
    sh.SetUniform("uBrushParam", glm::vec4(Brush.FirstTuftRoot.x, -Brush.FirstTuftRoot.y,
                                           float(m.ItemIndex(sscGPComboBox_Footprint)), m.ValueF(sFrBarSpinEdit_FootprintScale)));
    sh.SetUniform("uFBpw", glm::vec2(m.ValueF(sFrameSlider_Dry_TC_Scale_Multiplier), m.ValueF(sFrameSlider_Dry_TC_Scale2_Multiplier)));
    BindSampler(sh, "tSn", InputTexture("SmoothNoiseMap"));
    sh.SetUniform("uFs", TipSplitVector(m, Brush.FineSplitTCMultipler));
    if (sh.Tag() == 1) {
        const bool settled = m.Checked(sSwitch_Brush_ApplyTo_SettledPaint);
        sh.SetUniform("uAlphaModeMask", AlphaModeMask(Env.ArtworkAlphaMode));
        sh.SetUniform("uEraser", float(Brush.EraserControl));
        sh.SetUniform("uSprayerMode", Brush.SprayerMode ? 1.0f : 0.0f);
        sh.SetUniform("uApplyTo", glm::vec2(m.Checked(sSwitch_Brush_ApplyTo_ActivePaint) ? 1.0f : 0.0f, settled ? 1.0f : 0.0f));
        if (Brush.EraserOn() && settled) {
            BindSampler(sh, "tDp", FDryPaintSet->Read("DryPaintMap"));
            BindSampler(sh, "tDa", FDryPaintSet->Read("DryAttribMap"));
        }
        const float g = m.ValueF(sFrameSlider_Rubber_Degree);
        const float k = Brush.AdjusterDarken ? g * 0.5f + 1.5f : g * -0.5f + 0.5f;
        sh.SetUniform("uRub", glm::vec2((k - 1.0f) * Brush.Pressure * 3.0f + 1.0f,
                                        settled ? m.ValueF(sFrameSlider_Rubber_Lerp) * float(Step().View().DeltaTime) : 0.0f));
        sh.SetUniform("uCursorPressure", Env.CursorPressure);
        BindSampler(sh, "tDpSrc", DryPaintMapFloat());
    } else {
        // A dry brush lays its pigment into the settled paint here (the footprint colour of the
        // last footprint bind: the dry-mask pass runs first in a step and must not ease it again).
        BindSampler(sh, "tDp", FDryPaintSet->Read("DryPaintMap"));
        sh.SetUniform("uFootprintColor", LaidPigment(PeekFootprintColor(), Env.ArtworkAlphaMode));
        // The paper's relief decides which fibres the bristles reach, placed as the display
        // places it by default: one height-field texel on one paint-map texel.
        TGLTexture& hf = InputTexture("PaperHeightField");
        BindSampler(sh, "uPf", hf);
        const TDim2D P = GridDim(TSimGrid::sgPaint);
        const glm::vec4 mapping = hf.Width() > 0 && hf.Height() > 0
                                      ? glm::vec4(float(P.Width) / float(hf.Width()), float(P.Height) / float(hf.Height()), 0.0f, 0.0f)
                                      : glm::vec4(0.0f);
        ApplyPaperMappingGroup(sh, PaperMappingGroup(m, FPaperSize, mapping), {"uPaperMap", "uPaperSwap", "uPaperShift"});
    }
    sh.SetUniform("uAlphaMode", AlphaModeValue(Env.ArtworkAlphaMode));
    // The lite modes keep their ink in the dry mask's coverage: a wet brush inks it too.
    if (sh.Tag() == 0) sh.SetUniform("uLite", LiteMode() ? 1.0f : 0.0f);
    ApplyStamp(*this, sh);
    BindSampler(sh, "tTuftColor", TuftColorMap ? *TuftColorMap : InputTexture("Blank"));
    BindSampler(sh, "tDryMap", TuftDryMap ? *TuftDryMap : InputTexture("Blank"));
    const float hair = m.ValueF(sFrameSlider_HairMap_Scale);
    sh.SetUniform("uHairMapScale", hair != 0.0f ? hair * Brush.MaxDimScale : 1.0f);
    BindSampler(sh, "tDm", FDryPaintSet->Read("DryMaskMap"));
    sh.SetUniform("PaperSize", FPaperSize);
    sh.SetUniform("uMeshPhase", LinkMeshRendering ? 0.0f : (Brush.FirstFrameOfStroke ? 2.0f : 1.0f));
    sh.SetUniform("uAcc", DepositAcceleration(m, Brush.MasterWetnessOrStrength, Brush.Pressure, Brush.MotionAlpha, Env.NonIdleFPS));
    sh.SetUniform("uSprayerOn", Brush.SprayerMode ? 1 : 0);
    sh.SetUniform("uRidgeMode", float(m.ItemIndex(sComboBox_RidgeMode)));
    sh.SetUniform("uMax", UMax);
    sh.SetUniform("uInitialDab", Brush.WithinInitialDab ? 1 : 0);
    sh.SetUniform("uSplitOn", Brush.FineSplitTCMultipler >= 10.0f ? 0.0f : 1.0f);
    sh.SetUniform("uApartScale", glm::vec2(m.ValueF(sFrBarSpinEdit_Apart_Scale_forStripe), m.ValueF(sFrBarSpinEdit_Apart_Scale)));
    // How wet the stroke is decides whether the bristles leave dry-brush streaks.
    sh.SetUniform("ws", NewStrokeWetnessOf(*this));
}

} // namespace quillora
