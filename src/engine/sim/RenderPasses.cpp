// The render passes of the simulation in one table: for each renderer, the programs it draws with
// and their handlers, and the plan that decides, when it fires, which program it uses and which
// maps it writes. Following a pass means reading its row, its plan below, its handler and its
// program (gpu/shaders/). Output groups follow the programs' output order; a program told
// "uOut" = k writes only its group k, from location 0 ("uOut" = 0: all groups).

#include "engine/gpu/UniformGroups.h"
#include "engine/sim/ModPaintSim.h"

#include <cassert>
#include <cmath>

namespace quillora {

using enum TSettingId;
using enum TSimGrid;

namespace {

// The dry-mask program's variant for a stroke too wet for dry-brush streaks, the predictor's
// for a front that does not evaporate, the colour programs' for pigment released from the
// stroke alone (no effect's colour map), and the water program's that takes the hairs' lines
// from the wet-front pass (each water cell one texel).
constexpr std::string_view WetBrushDefine = "QUILLORA_WET_BRUSH";
constexpr std::string_view StillFrontDefine = "QUILLORA_STILL_FRONT";
constexpr std::string_view FacesWrittenOutDefine = "QUILLORA_FACES_WRITTEN_OUT";
constexpr std::string_view StrokeSourceDefine = "QUILLORA_STROKE_SOURCE";
constexpr std::string_view SeepLinesDefine = "QUILLORA_SEEP_LINES";
constexpr std::string_view SeepSitesDefine = "QUILLORA_SEEP_SITES";
constexpr std::string_view SameGridDefine = "QUILLORA_SAME_GRID";
constexpr std::string_view FrontSitesDefine = "QUILLORA_FRONT_SITES";
// The water program's that drains and stills the water a regional settle flagged (RunDryUp).
constexpr std::string_view DryUpDefine = "QUILLORA_DRY_UP";

// The wet-front pass keeps each water cell's hair line in SeepMap for the texel it draws the
// cell from: the texel itself while each cell is one texel. The lite modes keep their water in
// the mask alone and leave SeepMap as it was.
bool SeepLinesFit(const TModPaintSim& sim)
{
    return sim.UseStatePrograms && sim.FullMode() && !sim.GridDim(sgLBM).IsDifferent(sim.GridDim(sgPaint));
}

// The water lattice at the paint map's size: the wet-front and colour programs read a texel's
// water cell at the texel itself.
bool SameGrid(const TModPaintSim& sim) { return sim.UseStatePrograms && !sim.GridDim(sgLBM).IsDifferent(sim.GridDim(sgPaint)); }

// Selects a program's variant by one define, keeping its others.
void SelectVariant(TGLSLShader& program, std::string_view define, bool on)
{
    std::vector<std::string> defines = program.Defines();
    std::erase(defines, std::string(define));
    if (on) defines.emplace_back(define);
    program.SetDefines(std::move(defines));
}

} // namespace

// The pass table. A row names the renderer, the plan below that decides its program and targets
// when it fires, and every program the plan may pick with the handler binding its inputs
// (DepositionBinding.cpp, WaterBinding.cpp, EffectBinding.cpp, ModPaintSimPaper.cpp); the
// programs' texts are the catalogue's resources in gpu/shaders/.
std::span<const TSimPassRow> TModPaintSim::PassRows()
{
    using M = TModPaintSim;
    using enum TSimPass;
    static const TSimPassRow rows[] = {
        {spFootprint, &M::FBOFootprintUpdate, &M::FootprintPlan, true,
         {{{"ShFootprint", &M::ShFootprintApply},
           {"ShFootprintEx", &M::ShFootprintApply},
           {"ShFootprintEx2", &M::ShFootprintEx2Apply},
           {"ShFootprintErase", &M::ShFootprintEraseApply},
           {"ShFootprintS", &M::ShFootprintSApply},
           {"ShFootprintExS", &M::ShFootprintSApply}}}},
        {spDryMask, &M::FBODryMaskUpdate, &M::DryMaskPlan, false,
         {{{"ShDryMask", &M::ShDryMaskApply}, {"ShDryMaskEx", &M::ShDryMaskApply}}}},
        {spWetMask, &M::FBOWetMaskUpdate, &M::WetMaskPlan, false,
         {{{"ShMaskEvolve", &M::ShMaskEvolveApply},
           {"ShMaskEvolveEx", &M::ShMaskEvolveApply},
           {"ShMaskEvolveS", &M::ShMaskEvolveSApply}}}},
        {spWaterFlow, &M::FBOLBMUpdate, &M::LBMPlan, false,
         {{{"ShLBMFlow", &M::ShLBMFlowApply}, {"ShLBMFlowEx", &M::ShLBMFlowApply}}}},
        {spColorUpdate, &M::FBOColorUpdate, &M::ColorUpdatePlan, false, {{{"ShColorFlow", &M::ShColorFlowApply}}}},
        {spAdvectPass1, &M::FBOAdvectPass1, &M::AdvectPass1Plan, false,
         {{{"ShColorFlow1", &M::ShColorFlow1Apply}, {"ShColorFlow1Ex", &M::ShColorFlow1Apply}}}},
        {spAdvectPass2, &M::FBOAdvectPass2, &M::AdvectPass2Plan, false,
         {{{"ShColorFlow2", &M::ShColorFlow2Apply}, {"ShColorFlow2Ex", &M::ShColorFlow2ExApply}}}},
        {spSDFGen, &M::FBOSDFGen, &M::SDFGenPlan, false, {{{"ShSDFGen", &M::ShSDFGenApply}}}},
        // The damp-paint exchange writes PaintMap alone (the damp paint map is no longer kept).
        {spDampPaintExchange, &M::FBODampPaintExchange, &M::DampPaintExchangePlan, false,
         {{{"ShDampPaintExchange", &M::ShDampPaintExchangeApply}}}},
        // The pigment adjuster's and the blender's stamps (the blend program is bound for the
        // tools that draw it; the blender's pass smudges).
        {spStamp2D, &M::FBOStamp2D, &M::Stamp2DPlan, true,
         {{{"ShPigmentAdjust", &M::ShPigmentAdjustApply},
           {"ShPigmentBlend", &M::ShPigmentBlendApply},
           {"ShSmudge", &M::ShSmudgeApply}}}},
        // The flow mask's first program over the whole flow-mask grid (the generator runs it).
        {spFlowMask, &M::FBOFlowMaskUpdate, &M::FlowMaskPlan, false, {{{"ShFlowMask1", &M::ShFlowMask1Apply}}}},
        {spConvertFormat, &M::FBOConvertFormat, nullptr, false, {}},
        {spColorBlur, &M::FBOColorBlur, &M::ColorBlurPlan, false, {{{"ShColorBlur", &M::ShColorBlurApply}}}},
        {spSettleToDM, &M::FBOSettleToDM, &M::SettleToDMPlan, false, {{{"ShPaintSettleTo", &M::ShPaintSettleToApply}}}},
        {spSettleFr, &M::FBOSettleFr, &M::SettleFrPlan, false, {{{"ShPaintSettleFr", &M::ShPaintSettleFrApply}}}},
        {spLiftTo, &M::FBOLiftTo, &M::LiftToPlan, false, {{{"ShPaintLiftTo", &M::ShPaintLiftToApply}}}},
        {spLiftFrDM, &M::FBOLiftFrDM, &M::LiftFrDMPlan, false, {{{"ShPaintLiftFr", &M::ShPaintLiftFrApply}}}},
    };
    return rows;
}

// Programs that texture operations draw, with their handlers: paper preparation, water-map
// maintenance, and the flow-mask, apart, distance-field, import and effects generators.
std::span<const TSimPassProgram> TModPaintSim::OperationPrograms()
{
    using M = TModPaintSim;
    static const TSimPassProgram programs[] = {
        {"ShOpPaperTexture", &M::ShOpPaperTextureApply},
        {"ShClearSupPaint", &M::ShClearSupPaintApply},
        {"ShOpSoften", &M::ShOpSoftenApply},
        {"ShUndoDist", &M::ShUndoDistApply},
        {"ShFlowMask2", &M::ShFlowMask2Apply},
        {"ShFlowPattern", &M::ShFlowPatternApply},
        {"ShGenApart", &M::ShGenApartApply},
        {"ShGenGaussian", &M::ShGenGaussianApply},
        {"ShSDFExpand", &M::ShSDFExpandApply},
        {"ShSFXVis", &M::ShSFXVisApply},
        {"ShBCMask", &M::ShBCMaskApply},
        {"ShOnImportDryMask", &M::ShOnImportDryMaskApply},
        {"ShOpDisorderMap", &M::ShOpDisorderMapApply},
        {"ShHandleWaterVis", &M::ShHandleWaterVisApply},
        {"ShImportDryPaint", &M::ShImportDryPaintApply},
        {"ShPaintSettleFr2", &M::ShPaintSettleFr2Apply},
        {"ShPaintSettleFlatten", &M::ShPaintSettleFlattenApply},
        {"ShColorClean", &M::ShColorCleanApply},
        {"ShPickup", &M::ShPickupApply},
        {"ShSimpleColor", &M::ShSimpleColorApply},
    };
    return programs;
}

TGLFBORenderer& TModPaintSim::Renderer(TSimPass pass)
{
    for (const TSimPassRow& row : PassRows())
        if (row.Pass == pass) return this->*row.Renderer;
    assert(false && "TModPaintSim::Renderer: a pass without a renderer");
    throw EGLError("TModPaintSim::Renderer: a pass without a renderer");
}

void TModPaintSim::RenderPass(TSimPass pass, bool scissored)
{
    BlurScissored = scissored && pass == TSimPass::spColorBlur;
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{BlurScissored};
    Render(Renderer(pass));
}

const TSimPassRow* TModPaintSim::RowOf(TGLFBORenderer& fbo)
{
    for (const TSimPassRow& row : PassRows())
        if (&(this->*row.Renderer) == &fbo) return &row;
    return nullptr;
}

TSimPassPlan TModPaintSim::PlanFor(TGLFBORenderer& fbo)
{
    const TSimPassRow* row = RowOf(fbo);
    return row && row->Plan ? (this->*row->Plan)() : TSimPassPlan{};
}

// Every renderer draws through the pass machinery; every program of the tables binds its inputs
// through its handler.
void TModPaintSim::WirePasses()
{
    auto wire = [this](const TSimPassProgram& program) {
        if (program.Component.empty()) return;
        Shader(program.Component).OnApply = [this, bind = program.Bind](TGLSLShader& sh) { (this->*bind)(sh); };
    };
    for (const TSimPassProgram& program : OperationPrograms()) wire(program);
    for (const TSimPassRow& row : PassRows()) {
        for (const TSimPassProgram& program : row.Programs) wire(program);
        TGLFBORenderer& fbo = this->*row.Renderer;
        fbo.SetCamera(&FSimCamera);
        fbo.SetTextureTargets = [this](TGLFBORenderer& r) {
            r.ClearColorTargets();
            for (std::size_t i = 0; FGroup && i < FGroup->size(); ++i)
                r.SetColorTarget(TColorTarget{int(i)}, (*FGroup)[i].WriteTex());
        };
        fbo.BeforeRender = [this](TGLFBORenderer& r) { BeginPassRender(r); };
        fbo.OnDraw = [this](TGLFBORenderer&) { DrawPass(); };
        fbo.AfterRender = [](TGLFBORenderer& r) {
            if (r.UseDepthStencil()) glDisable(GL_DEPTH_TEST);
        };
        // Deposition passes draw the brush meshes with depth; the rest draw one quad.
        fbo.SetUseDepthStencil(row.Depth);
    }
}

// Footprint: water into Dist0Map (L) and the stroke's pigment into SupPaintMap (P), or the wet
// mask alone in the lite modes; the eraser also clears paint and mask with the new-stroke cache.
TSimPassPlan TModPaintSim::FootprintPlan()
{
    TSimPassPlan p;
    p.Scissor = TPassScissor::psDeposit;
    // Landed ink drops deposit as the bristles do.
    p.DrawsParticles = Brush.SprayerMode || Brush.DripperMode;
    p.ScissorToParticles = p.DrawsParticles;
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
    if (DryMaskPassIsIdle()) return p;  // nothing to draw: the maps stay as they are
    p.Scissor = TPassScissor::psDeposit;
    p.ScissorToParticles = Brush.SprayerMode || Brush.DripperMode;
    if (FullMode() && Brush.PigmentAdjusterMode) {
        // The adjuster's stamp reaches beyond the brush by its offset.
        const TDim2D P = GridDim(sgPaint);
        const glm::vec2 o = Step().View().AdjusterOffset;
        p.DepositMarginTexelsP = int(std::nearbyint((std::max(std::fabs(o.x), std::fabs(o.y)) + FPaperSize.x / 2) *
                                                    (float(P.Width) / FPaperSize.x)));
    }
    p.TuftProgram = &Shader(Brush.EraserOn() ? "ShDryMaskEx" : "ShDryMask");
    if (!Brush.EraserOn()) {
        // A stroke too wet for dry-brush streaks draws with the program's wet part alone (the
        // streaks' reads of noise and paper, at the dry mask's fine grid, are its dearest part).
        SelectVariant(*p.TuftProgram, WetBrushDefine, UseStatePrograms && StrokeTooWetForStreaks());
    }
    if (Brush.EraserOn() && FSettings.Checked(sSwitch_Brush_ApplyTo_SettledPaint))
        p.Groups = {{SetTarget(*FDryPaintSet, "DryMaskMap", sgDryMask), SetTarget(*FDryPaintSet, "DryPaintMap", sgDryMask),
                     SetTarget(*FDryPaintSet, "DryAttribMap", sgDryMask)}};
    else if (LaysDryBrushPaint())  // a dry brush's pigment settles where its bristles touch
        p.Groups = {{SetTarget(*FDryPaintSet, "DryMaskMap", sgDryMask), SetTarget(*FDryPaintSet, "DryPaintMap", sgDryMask)}};
    else
        p.Groups = {{SetTarget(*FDryPaintSet, "DryMaskMap", sgDryMask)}};
    // A wet brush away from every dry-brush mark would write back what it reads.
    if (WetBrushOnlyFillsMarks()) {
        const int index = FDryPaintSet->IndexOf("DryMaskMap");
        if (const std::optional<TMyRect> marks = FDryMarks.Of(FDryPaintSet->Read(index), FDryPaintSet->Write(index));
            marks && TMyRect::Intersect(TDryMarkRegion::FillReach(*marks), ScissorRect(p, sgDryMask)).IsEmpty())
            return {};
    }
    return p;
}

bool TModPaintSim::WetBrushOnlyFillsMarks()
{
    return UseStatePrograms && !Brush.EraserOn() && !Brush.SprayerMode && !LiteMode() && StrokeTooWetForStreaks();
}

bool TModPaintSim::ExtendedMaskRule()
{
    return Brush.EraserOn() || Step().View().WetMaskSyncStep || FixMaskValues > 0 || Env.SFXApply ||
           Env.Drying == TDryingState::dsDryCompletely || Env.Drying == TDryingState::dsWetWholePaper ||
           Step().View().WetAreaLock > 0 || RemoveLaidPureWater;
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
    SelectVariant(*p.PaperProgram, SameGridDefine, SameGrid(*this));
    // Each texel's site for the colour predictor, packed from the wet state the pass leaves
    // (the predictor would otherwise work out five per texel from the maps): with each water
    // cell one texel, the three groups draw as one part.
    const bool sites = SeepLinesFit(*this);
    SelectVariant(*p.PaperProgram, FrontSitesDefine, sites);
    FibreField();  // current before the pass binds it
    p.Groups = {{SetTarget(*FWetMaskSet, "MaskMap", sgPaint)}, {SingleTarget(SeepMap(), "SeepMap", sgLBM)}};
    if (sites) p.Groups.push_back({SingleTarget(FFrontSite, "FrontSiteMap", sgPaint)});
    return p;
}

bool TModPaintSim::AggregationUpdate()
{
    if (Brush.PusherMode) return FSettings.Checked(sCheckBox_PusherUpdatesAggre);
    const int every = std::max(1, int(std::nearbyint(FSettings.Value(sFrameSlider_Aggre_Update_Frequency))));
    return Step().View().StepCount % every == 0;
}

// Water flow: the three distribution maps every time, the slow aggregate only on the steps that
// update it (on the others its read copy stays, so nothing needs writing or flipping).
TSimPassPlan TModPaintSim::LBMPlan()
{
    TSimPassPlan p;
    p.Scissor = TPassScissor::psFlow;
    const bool ex = Brush.EraserOn() || RestoreWater || Brush.PusherMode || Env.SFXApply ||
                    Env.Drying == TDryingState::dsDryCompletely || Env.Drying == TDryingState::dsWetWholePaper;
    p.PaperProgram = &Shader(ex ? "ShLBMFlowEx" : "ShLBMFlow");
    SelectVariant(*p.PaperProgram, SeepLinesDefine, SeepLinesFit(*this));
    SelectVariant(*p.PaperProgram, DryUpDefine, FDryUpLevel > 0.0f);
    p.Groups = {{SetTarget(*FLBMSet, "Dist0Map", sgLBM), SetTarget(*FLBMSet, "Dist1Map", sgLBM),
                 SetTarget(*FLBMSet, "Dist2Map", sgLBM)}};
    if (AggregationUpdate()) {
        p.Groups.push_back({SetTarget(*FLBMSet, "AggreMap", sgLBM)});
        // The aggregate never shares a part with the three distribution maps (four targets).
        p.GroupPrograms = {nullptr, LBMAggregateProgram()};
    }
    return p;
}

// Schemes 0 and 2 (single pass). Scheme 2 renders like scheme 0: drawing into the map the pass
// samples would give undefined results, so it too writes the other copy and flips.
TGLSLShader* TModPaintSim::LBMAggregateProgram()
{
    if (!FLBMAggregateProgram.HasProgram()) {
        LoadGLSLShader(FLBMAggregateProgram, "LBMFlow.vp", "LBMAggregate.fp");
        FLBMAggregateProgram.OnApply = [this](TGLSLShader& sh) { ShLBMFlowApply(sh); };
    }
    return &FLBMAggregateProgram;
}

TSimPassPlan TModPaintSim::ColorUpdatePlan()
{
    TSimPassPlan p;
    p.Scissor = TPassScissor::psFlow;
    p.PaperProgram = &Shader("ShColorFlow");
    SelectVariant(*p.PaperProgram, StrokeSourceDefine, UseStatePrograms && !Env.SrcColMapApply);
    p.Groups = {{SetTarget(*FPaintMapSet, "PaintMap", sgPaint)}};
    return p;
}

TSimPassPlan TModPaintSim::AdvectPass1Plan()
{
    TSimPassPlan p;
    p.Scissor = TPassScissor::psFlow;
    p.PaperProgram = &Shader(Env.FlowVectorMultiplier > 1.0f ? "ShColorFlow1Ex" : "ShColorFlow1");
    // The drying edge's pull is read only while the front evaporates (the corrector's
    // uFrontDrying, from the same evaporation).
    const bool frontDries = EvaporationVector(FSettings, Env.NonIdleFPS, Env.Drying, Env.SFXSink).y > 0.0f;
    const bool stillFront = UseStatePrograms && !frontDries;
    SelectVariant(*p.PaperProgram, StillFrontDefine, stillFront);
    SelectVariant(*p.PaperProgram, SameGridDefine, SameGrid(*this));
    // The colour passes work out the four faces of a texel in a loop, which dry texels leave at
    // once; over the probed region, mostly wet, the faces written out cost less (same maps).
    SelectVariant(*p.PaperProgram, FacesWrittenOutDefine, Step().FlowRegionKnown());
    // The sites' hair lines come from SeepMap while nothing has written a flow map since the
    // wet-front pass kept them there.
    SelectVariant(*p.PaperProgram, SeepSitesDefine,
                  SeepLinesFit(*this) && FSeepLinesSerial != 0 && FSeepLinesSerial == FlowMapsSerial());
    // Its sites themselves, packed by the wet-front pass, likewise.
    FAdvectFromFrontSites = SeepLinesFit(*this) && FFrontSitesSerial != 0 && FFrontSitesSerial == FlowMapsSerial();
    SelectVariant(*p.PaperProgram, FrontSitesDefine, FAdvectFromFrontSites);
    // The corrector reads the sites and amounts of every neighbour of the texels it draws. It
    // draws where pigment was when the step began and the two texels it can move by then (one
    // by this pass, one by its own); this pass one more.
    p.FlowMarginTexelsP = 1;
    p.PigmentMarginTexelsP = 2;
    // While the front does not evaporate the predictor adds no pull to the sites it read: the
    // corrector reads them where the wet-front pass packed them, and the predictor writes none.
    FCorrectorFromFrontSites = FAdvectFromFrontSites && stillFront;
    p.Groups = {{SingleTarget(PaintMapBar(), "PaintMapBar", sgPaint)}};
    if (!FCorrectorFromFrontSites) p.Groups.front().push_back(SingleTarget(FAdvectSite, "AdvectSiteMap", sgPaint));
    return p;
}

TSimPassPlan TModPaintSim::AdvectPass2Plan()
{
    TSimPassPlan p;
    p.Scissor = TPassScissor::psFlow;
    const bool ex = Brush.EraserOn() || Env.FlowVectorMultiplier > 1.0f || Env.SFXApply || Step().View().WetAreaLock > 0;
    p.PaperProgram = &Shader(ex ? "ShColorFlow2Ex" : "ShColorFlow2");
    SelectVariant(*p.PaperProgram, StrokeSourceDefine, UseStatePrograms && !Env.SrcColMapApply);
    SelectVariant(*p.PaperProgram, SameGridDefine, SameGrid(*this));
    SelectVariant(*p.PaperProgram, FacesWrittenOutDefine, Step().FlowRegionKnown());
    // The pigment region has grown by the predictor's reach since it drew.
    p.PigmentMarginTexelsP = 0;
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
    p.PaperProgram = &Shader("ShFlowMask1");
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

// Settling and lifting work on the whole paper. Settled paint is on the dry-mask grid, wet paint
// on the paint grid (its lattice aggregate is kept as it is, so passes through).
TSimPassPlan TModPaintSim::SettleToDMPlan()
{
    TSimPassPlan p;
    p.PaperProgram = &Shader("ShPaintSettleTo");
    p.Groups = {{SetTarget(*FDryPaintSet, "DryPaintMap", sgDryMask), SetTarget(*FDryPaintSet, "DryAttribMap", sgDryMask)}};
    return p;
}

TSimPassPlan TModPaintSim::SettleFrPlan()
{
    TSimPassPlan p;
    p.PaperProgram = &Shader("ShPaintSettleFr");
    p.Groups = {{SetTarget(*FPaintMapSet, "PaintMap", sgPaint), SetTarget(*FWetMaskSet, "MaskMap", sgPaint),
                 SingleTarget(SupPaintMap(), "SupPaintMap", sgPaint, &FSupPaintScratch)},
                {SetTarget(*FLBMSet, "AggreMap", sgLBM)}};
    return p;
}

TSimPassPlan TModPaintSim::LiftToPlan()
{
    TSimPassPlan p;
    p.PaperProgram = &Shader("ShPaintLiftTo");
    p.Groups = {{SetTarget(*FPaintMapSet, "PaintMap", sgPaint), SetTarget(*FWetMaskSet, "MaskMap", sgPaint)},
                {SetTarget(*FLBMSet, "AggreMap", sgLBM)}};
    return p;
}

TSimPassPlan TModPaintSim::LiftFrDMPlan()
{
    TSimPassPlan p;
    p.PaperProgram = &Shader("ShPaintLiftFr");
    p.Groups = {{SetTarget(*FDryPaintSet, "DryPaintMap", sgDryMask), SetTarget(*FDryPaintSet, "DryAttribMap", sgDryMask)}};
    return p;
}

} // namespace quillora
