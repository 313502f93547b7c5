// The render passes of the simulation: for each renderer, which programs it draws with and which
// maps it writes, decided when it fires. Output groups follow the programs' output order; a
// program told "uOut" = k writes only its group k, from location 0 ("uOut" = 0: all groups).

#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"

#include <cmath>

namespace quillora {

using enum TSettingId;
using enum TSimGrid;

TSimPassPlan TModPaintSim::PlanFor(TGLFBORenderer& fbo)
{
    if (&fbo == &FBOFootprintUpdate) return FootprintPlan();
    if (&fbo == &FBODryMaskUpdate) return DryMaskPlan();
    if (&fbo == &FBOWetMaskUpdate) return WetMaskPlan();
    if (&fbo == &FBOLBMUpdate) return LBMPlan();
    if (&fbo == &FBOColorUpdate) return ColorUpdatePlan();
    if (&fbo == &FBOAdvectPass1) return AdvectPass1Plan();
    if (&fbo == &FBOAdvectPass2) return AdvectPass2Plan();
    if (&fbo == &FBOSDFGen) return SDFGenPlan();
    if (&fbo == &FBOStamp2D) return Stamp2DPlan();
    if (&fbo == &FBOFlowMaskUpdate) return FlowMaskPlan();
    if (&fbo == &FBOColorBlur) return ColorBlurPlan();
    // The damp-paint exchange targets a map the simulation no longer keeps, and the format
    // converter renders through the texture operation: neither has a plan of its own.
    return {};
}

// Footprint: water into Dist0Map (L) and the stroke's pigment into SupPaintMap (P), or the wet
// mask alone in the lite modes; the eraser also clears paint and mask with the new-stroke cache.
TSimPassPlan TModPaintSim::FootprintPlan()
{
    TSimPassPlan p;
    p.Scissor = TPassScissor::psDeposit;
    if (LiteMode()) {
        LoadShadersForLiteMode();
        p.TuftProgram = &Shader(Brush.EraserOn() ? "ShFootprintExS" : "ShFootprintS");
        p.Groups = {{SetTarget(*FWetMaskSet, "MaskMap", sgPaint)}};
        return p;
    }
    const bool quick = Env.QuickStrokeMode;
    if (!Brush.EraserOn()) {
        p.TuftProgram = &Shader(quick ? "ShFootprintEx2" : "ShFootprint");
        p.Groups = {{SetTarget(*FLBMSet, "Dist0Map", sgLBM)},
                    {SingleTarget(SupPaintMap(), "SupPaintMap", sgPaint, &FSupPaintScratch)}};
        return p;
    }
    p.TuftProgram = &Shader(quick ? "ShFootprintErase" : "ShFootprintEx");
    p.Groups = {{SetTarget(*FLBMSet, "Dist0Map", sgLBM)}};
    if (Env.NewStrokeMode)
        p.Groups.push_back({SetTarget(*FPaintMapSet, "PaintMap", sgPaint), SetTarget(*FWetMaskSet, "MaskMap", sgPaint)});
    return p;
}

TSimPassPlan TModPaintSim::DryMaskPlan()
{
    TSimPassPlan p;
    p.Scissor = TPassScissor::psDeposit;
    if (FullMode() && Brush.PigmentAdjusterMode) {
        // The adjuster's stamp reaches beyond the brush by its offset.
        const TDim2D P = GridDim(sgPaint);
        const glm::vec2 o = FStepper->AdjusterOffset;
        p.DepositMarginTexelsP = int(std::nearbyint((std::max(std::fabs(o.x), std::fabs(o.y)) + FPaperSize.x / 2) *
                                                    (float(P.Width) / FPaperSize.x)));
    }
    p.TuftProgram = &Shader(Brush.EraserOn() ? "ShDryMaskEx" : "ShDryMask");
    if (Brush.EraserOn() && FSettings.Checked(sSwitch_Brush_ApplyTo_SettledPaint))
        p.Groups = {{SetTarget(*FDryPaintSet, "DryMaskMap", sgDryMask), SetTarget(*FDryPaintSet, "DryPaintMap", sgDryMask),
                     SetTarget(*FDryPaintSet, "DryAttribMap", sgDryMask)}};
    else if (LaysDryBrushPaint())  // a dry brush's pigment settles where its bristles touch
        p.Groups = {{SetTarget(*FDryPaintSet, "DryMaskMap", sgDryMask), SetTarget(*FDryPaintSet, "DryPaintMap", sgDryMask)}};
    else
        p.Groups = {{SetTarget(*FDryPaintSet, "DryMaskMap", sgDryMask)}};
    return p;
}

bool TModPaintSim::ExtendedMaskRule()
{
    return Brush.EraserOn() || FStepper->WetMaskSyncStep || FFixMaskValues > 0 || Env.SFXApply ||
           Env.Drying == TDryingState::dsDryCompletely || Env.Drying == TDryingState::dsWetWholePaper ||
           FStepper->WetAreaLock > 0 || FRemoveLaidPureWater;
}

TSimPassPlan TModPaintSim::WetMaskPlan()
{
    TSimPassPlan p;
    p.Scissor = TPassScissor::psFlow;
    if (LiteMode()) {
        LoadShadersForLiteMode();
        p.PaperProgram = &Shader("ShMaskEvolveS");
        p.Groups = {{SetTarget(*FWetMaskSet, "MaskMap", sgPaint)}};
        return p;
    }
    p.PaperProgram = &Shader(ExtendedMaskRule() ? "ShMaskEvolveEx" : "ShMaskEvolve");
    p.Groups = {{SetTarget(*FWetMaskSet, "MaskMap", sgPaint)}, {SingleTarget(SeepMap(), "SeepMap", sgLBM)}};
    return p;
}

bool TModPaintSim::AggregationUpdate()
{
    if (Brush.PusherMode) return FSettings.Checked(sCheckBox_PusherUpdatesAggre);
    const int every = std::max(1, int(std::nearbyint(FSettings.Value(sFrameSlider_Aggre_Update_Frequency))));
    return FStepper->StepCount % every == 0;
}

// Water flow: the three distribution maps every time, the slow aggregate only on the steps that
// update it (on the others its read copy stays, so nothing needs writing or flipping).
TSimPassPlan TModPaintSim::LBMPlan()
{
    TSimPassPlan p;
    p.Scissor = TPassScissor::psFlow;
    const bool ex = Brush.EraserOn() || FRestoreWater || Brush.PusherMode || Env.SFXApply ||
                    Env.Drying == TDryingState::dsDryCompletely || Env.Drying == TDryingState::dsWetWholePaper;
    p.PaperProgram = &Shader(ex ? "ShLBMFlowEx" : "ShLBMFlow");
    p.Groups = {{SetTarget(*FLBMSet, "Dist0Map", sgLBM), SetTarget(*FLBMSet, "Dist1Map", sgLBM),
                 SetTarget(*FLBMSet, "Dist2Map", sgLBM)}};
    if (AggregationUpdate()) p.Groups.push_back({SetTarget(*FLBMSet, "AggreMap", sgLBM)});
    return p;
}

// Schemes 0 and 2 (single pass). Scheme 2 renders like scheme 0: drawing into the map the pass
// samples would give undefined results, so it too writes the other copy and flips.
TSimPassPlan TModPaintSim::ColorUpdatePlan()
{
    TSimPassPlan p;
    p.Scissor = TPassScissor::psFlow;
    p.PaperProgram = &Shader("ShColorFlow");
    p.Groups = {{SetTarget(*FPaintMapSet, "PaintMap", sgPaint)}};
    return p;
}

TSimPassPlan TModPaintSim::AdvectPass1Plan()
{
    TSimPassPlan p;
    p.Scissor = TPassScissor::psFlow;
    p.PaperProgram = &Shader(Env.FlowVectorMultiplier > 1.0f ? "ShColorFlow1Ex" : "ShColorFlow1");
    p.Groups = {{SingleTarget(PaintMapBar(), "PaintMapBar", sgPaint)}};
    return p;
}

TSimPassPlan TModPaintSim::AdvectPass2Plan()
{
    TSimPassPlan p;
    p.Scissor = TPassScissor::psFlow;
    const bool ex = Brush.EraserOn() || Env.FlowVectorMultiplier > 1.0f || Env.SFXApply || FStepper->WetAreaLock > 0;
    p.PaperProgram = &Shader(ex ? "ShColorFlow2Ex" : "ShColorFlow2");
    p.Groups = {{SetTarget(*FPaintMapSet, "PaintMap", sgPaint)}};
    return p;
}

TSimPassPlan TModPaintSim::SDFGenPlan()
{
    TSimPassPlan p;
    if (SDFTarget == nullptr || SDFSourceMask == nullptr) return p;
    p.PaperProgram = &Shader("ShSDFGen");
    p.Groups = {{SingleTarget(*SDFTarget, "SDFTarget", sgPaint)}};
    return p;
}

// The pigment adjuster writes paint and aggregate; the blender paint only (the aggregate is then
// neither written nor flipped).
TSimPassPlan TModPaintSim::Stamp2DPlan()
{
    TSimPassPlan p;
    p.Scissor = TPassScissor::psDeposit;
    if (Brush.PigmentAdjusterMode) {
        p.TuftProgram = &Shader("ShPigmentAdjust");
        p.Groups = {{SetTarget(*FPaintMapSet, "PaintMap", sgPaint)}, {SetTarget(*FLBMSet, "AggreMap", sgLBM)}};
    } else {
        p.TuftProgram = &Shader("ShSmudge");
        p.Groups = {{SetTarget(*FPaintMapSet, "PaintMap", sgPaint)}};
    }
    return p;
}

TSimPassPlan TModPaintSim::FlowMaskPlan()
{
    TSimPassPlan p;
    p.Scissor = TPassScissor::psDeposit;
    p.TuftProgram = &Shader("ShFlowMask1");
    p.Groups = {{SetTarget(*FFlowMaskSet, "FlowMaskMap", sgFlowMask)}};
    return p;
}

TSimPassPlan TModPaintSim::ColorBlurPlan()
{
    TSimPassPlan p;
    p.Scissor = BlurScissored ? TPassScissor::psStroke : TPassScissor::psNone;
    p.PaperProgram = &Shader("ShColorBlur");
    p.Groups = {{SetTarget(*FPaintMapSet, "PaintMap", sgPaint), SetTarget(*FWetMaskSet, "MaskMap", sgPaint)}};
    return p;
}

void TModPaintSim::WireHandlers()
{
    auto wire = [this](std::string_view name, void (TModPaintSim::*handler)(TGLSLShader&)) {
        Shader(name).OnApply = [this, handler](TGLSLShader& sh) { (this->*handler)(sh); };
    };
    wire("ShFootprint", &TModPaintSim::ShFootprintApply);
    wire("ShFootprintEx", &TModPaintSim::ShFootprintApply);
    wire("ShFootprintEx2", &TModPaintSim::ShFootprintEx2Apply);
    wire("ShFootprintErase", &TModPaintSim::ShFootprintEraseApply);
    wire("ShFootprintS", &TModPaintSim::ShFootprintSApply);
    wire("ShFootprintExS", &TModPaintSim::ShFootprintSApply);
    wire("ShDryMask", &TModPaintSim::ShDryMaskApply);
    wire("ShDryMaskEx", &TModPaintSim::ShDryMaskApply);
    wire("ShMaskEvolve", &TModPaintSim::ShMaskEvolveApply);
    wire("ShMaskEvolveEx", &TModPaintSim::ShMaskEvolveApply);
    wire("ShMaskEvolveS", &TModPaintSim::ShMaskEvolveSApply);
    wire("ShLBMFlow", &TModPaintSim::ShLBMFlowApply);
    wire("ShLBMFlowEx", &TModPaintSim::ShLBMFlowApply);
    wire("ShColorFlow", &TModPaintSim::ShColorFlowApply);
    wire("ShColorFlow1", &TModPaintSim::ShColorFlow1Apply);
    wire("ShColorFlow1Ex", &TModPaintSim::ShColorFlow1Apply);
    wire("ShColorFlow2", &TModPaintSim::ShColorFlow2Apply);
    wire("ShColorFlow2Ex", &TModPaintSim::ShColorFlow2ExApply);
    wire("ShColorBlur", &TModPaintSim::ShColorBlurApply);
    wire("ShSDFGen", &TModPaintSim::ShSDFGenApply);
    wire("ShFlowMask1", &TModPaintSim::ShFlowMask1Apply);
    wire("ShFlowMask2", &TModPaintSim::ShFlowMask2Apply);
    wire("ShFlowPattern", &TModPaintSim::ShFlowPatternApply);
    wire("ShGenApart", &TModPaintSim::ShGenApartApply);
    wire("ShGenGaussian", &TModPaintSim::ShGenGaussianApply);
    wire("ShHandleWaterVis", &TModPaintSim::ShHandleWaterVisApply);
    wire("ShImportDryPaint", &TModPaintSim::ShImportDryPaintApply);
    wire("ShSDFExpand", &TModPaintSim::ShSDFExpandApply);
    wire("ShSFXVis", &TModPaintSim::ShSFXVisApply);
}

} // namespace quillora
