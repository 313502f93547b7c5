#include "engine/session/PaintingSession.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <span>

#include "brush/BrushHead.h"
#include "brush/BrushPresets.h"
#include "brush/ColorLoadingCommands.h"
#include "engine/artwork/Paper.h"
#include "engine/brushlink/BrushPaper.h"
#include "engine/brushlink/BrushSimLink.h"
#include "engine/brushlink/InkDrops.h"
#include "engine/brushlink/SimStrokeHost.h"
#include "engine/display/ArtworkRenderer.h"
#include "engine/display/PaintDisplay.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/PigmentBlender.h"
#include "engine/sim/SimStepper.h"
#include "engine/support/GPURecovery.h"
#include "engine/support/PaperDryer.h"
#include "engine/support/SimSupport.h"
#include "foundation/GlobalPaths.h"
#include "foundation/QuilloraError.h"
#include "gl/GLTextureTransfer.h"
#include "params/EngineHost.h"
#include "params/BrushRules.h"
#include "params/EngineSettings.h"
#include "params/PaperMaterial.h"
#include "params/PresetManagers.h"
#include "params/SimulationSettings.h"
#include "params/SettingsModel.h"

namespace quillora {

namespace {

constexpr float DegToRad = std::numbers::pi_v<float> / 180.0f;

std::vector<float> ReadBackFloats(TGLTexture& t)
{
    std::vector<float> data(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
    ReadTexture(t, GL_FLOAT, std::as_writable_bytes(std::span(data)));
    return data;
}

// The step's stripe choice: the tip stripe for a footprint under "Stripe Thres" dry-mask texels,
// the tubes' dab only above "MainMsh Thres". The stripe keeps its width in paint texels.
void ChooseStripes(TBrushHead& head, const TModPaintSim& sim, const TSettingsModel& model)
{
    head.SetStripeWidthScale(StripeScale(float(sim.GridDim(TSimGrid::sgPaint).Height)));
    const glm::vec2 paper = sim.PaperSize();
    head.ChooseStripes(
        sim.GridDim(TSimGrid::sgDryMask), paper.x, paper.y,
        int(std::lround(model.Value(TSettingId::sFrameSlider_Stripe_Rect_Thres))),
        int(std::lround(model.Value(TSettingId::sFrameSlider_Stripe_Rect_Thres_MainMesh))),
        model.ValueF(TSettingId::sFrameSlider_Stripe_Mul));
}

} // namespace

struct TPaintingSession::TImpl {
    using enum TSettingId;
    TImpl(TEngineHost& host, TSettingsModel* settings) : Model(settings ? *settings : OwnModel), Engine(Model, host) {}
    TSettingsModel OwnModel;  // unused when the program keeps the model
    TSettingsModel& Model;
    TPresetManagers Presets{Model};
    TEngineSettings Engine;
    TModPaintSim Sim{Model, Engine};
    TCurrentArtworkFile ArtworkFile;
    std::unique_ptr<TLayerPasses> Passes;
    TPaper Paper;
    TBrushPaper OwnBrushPaper{Paper, Sim};
    const IBrushPaper* BrushPaper = &OwnBrushPaper;   // what every brush of the session reads of the paper
    std::unique_ptr<TPaintDisplay> Display;
    std::unique_ptr<TArtworkRenderer> Renderer;
    std::unique_ptr<TSimSupport> Support;
    std::unique_ptr<TSimStrokeHost> StrokeHost;
    TBrushMesh MainMesh, LinkMesh;
    std::unique_ptr<TBrushHead> Head;
    std::unique_ptr<TBrushSimLink> Link;
    std::unique_ptr<TBrushRuleBinding> Rules;   // the brush panel's derived rules on the model
    std::unique_ptr<TInkDrops> Drops;           // the sprayer's and dripper's drops in the footprint pass
    std::uint64_t StrokeNumber = 0;             // strokes begun: the drops' random sequence per stroke
    TSettingsModel::TObserverToken PaperRowsToken = 0;

    TBrushPose Pose;              // the pen's last pose
    bool PoseDeforms = true;      // the next frame runs the brush physics
    bool Playing = false;
    int StepCount = 0;

    glm::vec2 PaperSize() const { return Sim.PaperSize(); }
    // The brush keeps its width in paint texels: its sizes in scene units follow the maps' size,
    // as the paper it reads gives it.
    void FollowPaperSize()
    {
        if (Head) Head->SetPaperRelativeScaleFactor(1.0f / Head->PaperRelativeScale());
    }
    // The paper panel's rows of which the paper and the simulation keep their own copies: the
    // value goes to its copy at start and on every change, and a loaded artwork's own values come
    // back into the rows (the model stays the one place the values are read from).
    bool ApplyPaperRow(TSettingId id, double value)
    {
        TArtworkInfo& info = Paper.ArtworkInfo;
        const bool on = value != 0.0;
        switch (id) {
        case sFrameImageSlider_Paper_Texture: info.SetTextureDegree(float(value)); break;
        case sFrameImageSlider_Granulation: info.GranulationParam.SetUserGranulation(float(value)); break;
        case sFrameImageSlider_GranulationBias: info.GranulationParam.SetTexBias(float(value)); break;
        case sFrameSlider_HighLight_Alpha: info.SetNominalHighlightDegree(float(value)); break;
        case sFrameSlider_Paper_Texture_Scale: Sim.PaperTexMapping.SetTextureScale(float(value)); break;
        case sCheckBox_Paper_Wrap_Around:
            Paper.SetWrapAround(on);
            Engine.SetPaperWrapAround(on);
            break;
        case sSwitch_DrySampleRemap:
            Model.SetChecked(sCheckBox_DrySampleRemap, on);
            info.SetPaperDryTouchRemap(on ? 1.0f : 0.0f);
            break;
        case sSwitch_BoundaryPigment: Model.SetChecked(sCheckBox_PatchEdgeColor, on); break;
        // How the artwork shows its paper: opaque or transparent, paper texture everywhere, on
        // the marks only or nowhere. The checker switch is the transparent mode's shortcut.
        case sComboBox_AlphaMode: info.SetAlphaMode(TAlphaMode(std::clamp(int(value), 0, 3))); break;
        case sComboBox_PaperTexMode: info.SetPaperTexMode(TPaperTexMode(std::clamp(int(value), 0, 2))); break;
        case sscGPSwitch_DisplayChecker: Model.SetItemIndex(sComboBox_AlphaMode, on ? 1 : 0); break;
        default: return false;
        }
        return true;
    }
    static constexpr TSettingId PaperRows[] = {
        sFrameImageSlider_Paper_Texture,   sFrameImageSlider_Granulation, sFrameImageSlider_GranulationBias,
        sFrameSlider_HighLight_Alpha,      sFrameSlider_Paper_Texture_Scale, sCheckBox_Paper_Wrap_Around,
        sSwitch_DrySampleRemap,            sSwitch_BoundaryPigment,
        sComboBox_AlphaMode,               sComboBox_PaperTexMode,
    };
    void LinkPaperRows()
    {
        for (TSettingId id : PaperRows) ApplyPaperRow(id, Model.Value(id));
        Sim.Stepper().SetSingleFrameProgress(Model.Checked(sCheckBox_singleFrameProgress));
        Sim.PigmentBlender().Stroke2D.SetStepSizeInTexel(Model.IntValue(sFrBarSpinEdit_Blender_StepInTexel));
        Paper.Absorbance = Model.ValueF(sFrameImageSlider_Absorbance);
        PaperRowsToken = Model.Subscribe(
            [this](TSettingId id, double value) {
                // The paper's absorbency: how far a very wet stroke's undo room reaches.
                if (id == sFrameImageSlider_Absorbance) Paper.Absorbance = float(value);
                // The very-easy wetness's ink consumption (the colour panel's "Consume").
                if (id == sCheckBox_Consumption && Head) Head->VeryEasyWetness.UseConsumption = value != 0.0;
                // The settings window's brush tuning and very-easy wetness reach the brush at once.
                if (Head && TBrushHead::IsTuningSetting(id)) Head->ApplyTuningSettings(Model);
                else if (Head && TBrushHead::IsWindowBrushSetting(id)) Head->ApplySettings(Model);
                if (id == sFrameSlider_VeryEasyWetness && Head) Head->VeryEasyWetness.SetVeryEasyWetness(float(value));
                if (id == sCheckBox_singleFrameProgress) Sim.Stepper().SetSingleFrameProgress(value != 0.0);
                // The order the deposition draws the tufts' tubes and links in ("Main b4 Link").
                if (id == sCheckBox_MainBeforeLinkMesh && Link) Link->SetMainBeforeLinkMesh(value != 0.0);
                // The pigment blender's stroke steps this many texels.
                if (id == sFrBarSpinEdit_Blender_StepInTexel) Sim.PigmentBlender().Stroke2D.SetStepSizeInTexel(Model.IntValue(id));
                if (!PaperRowsFollowArtwork && ApplyPaperRow(id, value) && Display)
                    Engine.Host().MarkAllCachesDirtyByContent();
                if (IsStreakRow(id)) UpdateStreakFactors();
            },
            true);
    }
    // The rows the wet paint's streak and dither factors are made of.
    static bool IsStreakRow(TSettingId id)
    {
        switch (id) {
        case sCheckBox_Streak_Enhancement: case sCheckBox_AdvectWithNoise:
        case sFrameSlider_Streak_Perturb_Factor: case sFrameSlider_Streak_Perturb_Factor2:
        case sFrameSlider_Flow_Dither_Factor: case sFrameSlider_Flow_Dither_Factor2:
        case sFrameSlider_Render_Enhance_Master: case sFrameSlider_Render_Enhance_Master2:
        case sCheckBox_Enhancement_ScaleAdjusted_Enabled:
            return true;
        default: return false;
        }
    }
    // The display's streak and dither factors from the rows, the artwork's format and the
    // paper's size; the views re-render when they changed.
    void UpdateStreakFactors()
    {
        if (!Display) return;
        const glm::vec2 f = StreakPerturbFactors(
            Model, {ArtworkFile.ShouldApplyStreakAdjustment, Paper.SizeFactorForStreak(), Paper.SizeFactorForDither()});
        if (f == Display->StreakPerturbFactors) return;
        Display->StreakPerturbFactors = f;
        Engine.Host().MarkAllCachesDirtyByContent();
    }
    std::function<void()> StreakFormatObserver;
    // A loaded artwork brings its own paper: its values become the rows' (their copies already
    // hold them, so writing them back changes nothing else).
    void PaperRowsFromArtwork()
    {
        const TArtworkInfo& info = Paper.ArtworkInfo;
        // The artwork keeps its values as read (a texture degree above the slider's range, too).
        PaperRowsFollowArtwork = true;
        Model.SetValue(sFrameImageSlider_Paper_Texture, info.TextureDegree());
        Model.SetValue(sFrameImageSlider_Granulation, info.GranulationParam.UserGranulation);
        Model.SetValue(sFrameImageSlider_GranulationBias, info.GranulationParam.TexBias);
        Model.SetChecked(sSwitch_DrySampleRemap, info.PaperDryTouchRemap > 0.0f);
        Model.SetChecked(sCheckBox_DrySampleRemap, info.PaperDryTouchRemap > 0.0f);
        Model.SetItemIndex(sComboBox_AlphaMode, int(info.AlphaMode()));
        Model.SetItemIndex(sComboBox_PaperTexMode, int(info.PaperTexMode()));
        PaperRowsFollowArtwork = false;
    }
    bool PaperRowsFollowArtwork = false;

    bool Spraying() const { return Head->IsInSprayerMode() || Head->IsInDripperMode(); }
    TVector3f BasePos() const
    {
        // The pose's height is the brush's height over the paper: the base stands one tuft
        // length above it, as the pen's pressure-to-height mapping places it. A spraying brush
        // hovers at its source height instead; the pen's pressure only opens the source.
        const float height = Spraying() ? TSprayer::GetSourceHeight(Head->AbsoluteSize()) : Pose.Pos[1];
        return {Pose.Pos[0], Head->AbsoluteLength() + height, Pose.Pos[2]};
    }
    // The frame clock's tick of the sprayer and the dripper: each emits while its mode is on and
    // the pen presses, from the brush's base down its axis; their drops move, land and die.
    void TickDrops(const T3DFrame& frame)
    {
        TBrushHead& h = *Head;
        TSprayerTick tick;
        tick.Pressure = GetParticlePressure(h.Pressure(), true);
        tick.BrushScale = h.GetScale();
        tick.Wetness = h.BrushLoading->MasterWetness().Value;
        tick.SourcePos = h.BaseOrigin();
        tick.BrushAxis = frame.e1;
        tick.InMode = h.IsInSprayerMode();
        h.Sprayer.SetEmitting(tick.InMode && Pose.Pressure > 0, h.AbsoluteRadius());
        h.Sprayer.Tick(FrameSec, tick);
        tick.InMode = h.IsInDripperMode();
        h.Dripper.SetEmitting(tick.InMode && Pose.Pressure > 0, h.AbsoluteRadius());
        h.Dripper.Tick(FrameSec, tick);
    }
    T3DFrame Frame() const { return TBrushHead::FrameFromPose(Pose.Pitch * DegToRad, Pose.Turn * DegToRad, Pose.Roll * DegToRad); }
    bool IsLayer(int index) const { return index >= 0 && index < Paper.LayerManager.Count(); }
};

TPaintingSession::TPaintingSession(const TPaintingSessionOptions& options)
    : F(std::make_unique<TImpl>(options.Host ? *options.Host : HeadlessEngineHost(), options.Settings))
{
    TModPaintSim& sim = F->Sim;
    if (options.BrushPaper) F->BrushPaper = options.BrushPaper;
    if (options.PaperSheet < 1 || options.PaperSheet > FactoryPaperSheetCount)
        throw EQuilloraError("No factory paper sheet " + std::to_string(options.PaperSheet) + " (1.." +
                             std::to_string(FactoryPaperSheetCount) + ")");
    // The paint maps are cleared to the empty value of the artwork's alpha mode.
    sim.Env.ArtworkAlphaMode = options.ArtworkAlphaMode;
    if (options.BeforeInit) options.BeforeInit(sim);
    TPaintSimDimensons d;
    d.Assign(options.Width, options.Height, options.LBMRatio, options.DryMaskRatio, 1.0f);
    // Init prepares the first sheet (or the plain paper when no data folder is found).
    sim.Init(d, options.FactoryPaper);
    if (options.FactoryPaper && options.PaperSheet != 1 && !sim.LoadFactoryPaper(FindDefaultDataFolder(), options.PaperSheet))
        throw EQuilloraError("The factory paper sheet " + std::to_string(options.PaperSheet) + " cannot be loaded");

    F->Passes = std::make_unique<TLayerPasses>(
        TActiveLayerMLPPSet{&sim.PaintMapSet(), &sim.LBMSet(), &sim.WetMaskSet(), &sim.DryPaintSet(), &sim.FlowMaskSet()},
        sim.Shaders(), sim.TextureOp(), F->ArtworkFile, sim.Settings());
    F->Passes->ClearColors.PaintMap = sim.GetPaintMapClearColor();
    F->Passes->AlphaModeValue = float(options.ArtworkAlphaMode);
    F->Paper.Init(*F->Passes);
    // A layer of an older document softens its flow history once its load into the active maps
    // has rebuilt it, with the simulation's own softening.
    F->Paper.LayerManager.OnSoftenActiveAggreMap = [&sim](int passCount) { sim.SmoothenAggreMap(passCount); };
    F->Paper.PaintSimDimensons.Assign(sim.Dimensons());
    F->Paper.UpdateSizeFactors();  // the streak and dither factors scale with the width
    F->Paper.ArtworkInfo.PaperTint_ = ColorWhite;
    F->Paper.ArtworkInfo.ArtworkAlphaMode = options.ArtworkAlphaMode;
    F->LinkPaperRows();
    // A new size reaches the maps here, for the window and for headless work alike.
    F->Paper.OnUpdateSimDimensons = [this](const TPaintSimDimensons& dims, const TCropExpandOp& op) {
        ApplyPaperSize(dims, op);
    };
    // Every way the maps take a new size (a new or opened painting, a resize, an import that
    // grows the paper, a recovery) ends here, and the brush follows it.
    sim.OnAfterPaperDimChange = [this](bool, bool) { F->FollowPaperSize(); };
    F->Paper.OnInfoContentApplied = [this] {
        F->PaperRowsFromArtwork();
        if (OnArtworkPaperApplied) OnArtworkPaperApplied();
    };
    F->Display = std::make_unique<TPaintDisplay>(sim, F->Paper);
    F->Display->Wire();
    F->UpdateStreakFactors();
    // An artwork's format decides which streak sliders are in force.
    F->ArtworkFile.OnFileVersionChange = [this](int) {
        F->UpdateStreakFactors();
        if (F->StreakFormatObserver) F->StreakFormatObserver();
    };
    F->Renderer = std::make_unique<TArtworkRenderer>(sim, F->Paper, *F->Display);

    F->Support = std::make_unique<TSimSupport>(sim, &F->Paper);
    F->Support->Display = F->Display.get();
    F->Support->PaperDryer.IsPlayingRecording = [this] { return F->Playing; };
    // The layer programs and the empty value of the paint copies follow the alpha mode.
    F->Support->OnArtworkAlphaModeChange = [this](int mode) {
        F->Passes->AlphaModeValue = float(mode);
        F->Passes->ClearColors.PaintMap = F->Sim.GetPaintMapClearColor();
    };
    F->StrokeHost = std::make_unique<TSimStrokeHost>(*F->Support);
    // A pan of layer content moves the stroke's supplement map with the active layer and, when
    // every layer moves, the pictures laid over and under the paper (white where they leave).
    F->Paper.OnTranslateSupPaintMap = [this](const TVector2f& texDelta) {
        F->Sim.TextureOp().TranslateTexture(F->Sim.SupPaintMap(), texDelta, glm::vec4(0.0f));
    };
    // A clear empties the simulation's staging maps too (the advection's intermediate, the
    // stroke's supplement, the pigment adjuster's copy), to the empty value of the paint maps,
    // so that nothing of the cleared paint comes back through them; and the next steps run in
    // full over the cleared maps.
    F->Paper.OnClearPaintMap2 = [this] {
        TGLMaterialLibrary& lib = F->Sim.MLPaintMap2();
        for (int i = 0; i < lib.Count(); ++i)
            if (TGLTexture& t = lib.At(i).Texture(); t.IsAllocated()) F->Sim.TextureOp().ClearTexture(t, F->Sim.GetPaintMapClearColor());
    };
    F->Paper.OnSkipEarlyExit = [this] { F->Sim.Stepper().SkipEarlyExit = true; };
    // A layer whose content moved (a flip, a pan) gets its distance field made anew.
    F->Paper.OnRegenerateLayerSDF = [this](int layerIndex) { F->Display->SDFGenerator().GenerateLayerSDF(layerIndex); };
    F->Paper.OnTranslateReferenceImages = [this](const TVector2f& texDelta) {
        for (TExtraImage* image : {&F->Support->Overlay, &F->Support->Underlay}) {
            if (!image->Loaded || image->Width() == 0) continue;
            F->Sim.TextureOp().TranslateTexture(image->Texture, texDelta, glm::vec4(1.0f));
            image->NotifyChange();
        }
    };


    MakeBrush();
    F->Link = std::make_unique<TBrushSimLink>(sim);
    F->Link->SetMainBeforeLinkMesh(F->Model.Checked(TSettingId::sCheckBox_MainBeforeLinkMesh));
    F->Rules = std::make_unique<TBrushRuleBinding>(F->Model, [this] { return double(F->Head->BrushLoading->MasterWetness().Value); });

    // A selected preset's values are in the model; the brush keeps its own copies of the brush
    // panel's, and the paint load (the loading gradient) is a named value of its profile. The
    // paper's are read from the model where they are used.
    F->Presets.OnProfileApplied = [this](const TProfileSet& set, int index, const TRestoreReport& report) {
        auto note = [this](const std::string& line) { if (OnNote) OnNote(line); };
        const std::string what = std::string(set.Kind().Type) + " preset " + std::to_string(index);
        if (!report.Skipped.empty()) {
            std::string keys;
            for (const TRestoreProblem& p : report.Skipped) keys += " " + p.Key + " (" + p.Reason + ")";
            note(what + ": entries skipped:" + keys);
        }
        if (&set == &F->Presets.Colors) {
            try {
                F->Head->BrushLoading->LoadColorGradient(set.Storage(), TProfileSet::SectionName(index));
            } catch (const EQuilloraError& e) {
                note(what + ": loading colours kept: " + e.what());
            }
        }
    };

    // An effects preset's values reach what the effects manager keeps of its own at once.
    F->Presets.OnSFXProfileApplied = [this] {
        F->Support->SFXMan.ApplyControlCodes();
        F->Support->SFXMan.ApplyTo(F->Sim.Env);
    };

    // A brush profile is applied as the brush panel applies it: rows, rules, tuft shape.
    F->Presets.ApplyBrushProfile = [this](const TProfileSet& set, int index) {
        const TBrushProfileOutcome outcome = ApplyBrushProfile(set, index, F->Model, *F->Head);
        if (!outcome.Applied) {
            if (OnNote) OnNote("Brush preset " + std::to_string(index) + " not applied: " + outcome.Refusal);
            return;
        }
        if (F->Presets.OnProfileApplied) F->Presets.OnProfileApplied(set, index, outcome.Report);
    };

    F->Support->GPURecovery().OnEndStroke = [this] { F->Head->RecoverFromBrushDown(); };
    F->Support->OnBrushStrokeDown = [this](bool cursorCanStartStroke) {
        TBrushHead& h = *F->Head;
        // As at pointer down: the tip stripe starts where the stroke does (the pose; the brush
        // itself follows it at the next step, so its own origin may still lie where it was).
        const TVector3f base = F->BasePos();
        h.SetStartPoint({base.x, 0, base.z});
        h.OnStrokeDown(F->Pose.Pressure, cursorCanStartStroke, F->PaperSize().x, F->PaperSize().y);
    };
    F->Support->OnBrushStrokeUp = [this](bool applyScissoring) {
        F->Head->OnStrokeUp(applyScissoring, F->PaperSize().x, F->PaperSize().y, F->Paper.Absorbance);
    };

    HangBrushAtRest();
}

TPaintingSession::~TPaintingSession()
{
    if (!F) return;
    // The link and the stroke host point into the simulation and its support: they go first.
    F->Model.Unsubscribe(F->PaperRowsToken);
    F->Sim.OnAfterPaperDimChange = nullptr;
    F->ArtworkFile.OnFileVersionChange = nullptr;
    F->Drops.reset();
    F->Link.reset();
    F->Head.reset();
    F->StrokeHost.reset();
    F->Support.reset();
    F->Renderer.reset();
    F->Display.reset();
}

// ---- the parts

TSettingsModel& TPaintingSession::Settings() { return F->Model; }
const TSettingsModel& TPaintingSession::Settings() const { return F->Model; }
TPresetManagers& TPaintingSession::Presets() { return F->Presets; }
TBrushRuleBinding& TPaintingSession::BrushRules() { return *F->Rules; }
TEngineSettings& TPaintingSession::Engine() { return F->Engine; }
TCurrentArtworkFile& TPaintingSession::ArtworkFile() { return F->ArtworkFile; }
TModPaintSim& TPaintingSession::Sim() { return F->Sim; }
TPaper& TPaintingSession::Paper() { return F->Paper; }
TLayerManager& TPaintingSession::Layers() { return F->Paper.LayerManager; }
TPaintDisplay& TPaintingSession::Display() { return *F->Display; }
TArtworkRenderer& TPaintingSession::Renderer() { return *F->Renderer; }
TSimSupport& TPaintingSession::Support() { return *F->Support; }
TUndoManager& TPaintingSession::Undo() { return F->Support->UndoManager(); }
TPaperDryer& TPaintingSession::Dryer() { return F->Support->PaperDryer; }
TSimStrokeHost& TPaintingSession::StrokeHost() { return *F->StrokeHost; }
TBrushHead& TPaintingSession::Head() { return *F->Head; }
const TBrushHead& TPaintingSession::Head() const { return *F->Head; }
TBrushSimLink& TPaintingSession::Link() { return *F->Link; }
const TBrushMesh& TPaintingSession::MainMesh() const { return F->MainMesh; }
const TBrushMesh& TPaintingSession::LinkMesh() const { return F->LinkMesh; }

// ---- frames

void TPaintingSession::SetBrushPose(const TBrushPose& pose, bool deforms)
{
    F->Pose = pose;
    F->Head->SetPressure(pose.Pressure);
    if (!deforms) {
        F->Head->UpdatePosForEffect(F->Frame(), F->BasePos());
        F->PoseDeforms = false;
    }
}

const TBrushPose& TPaintingSession::BrushPose() const { return F->Pose; }

void TPaintingSession::SetPointerStepSpan(float span) { F->Head->SetMotionStepSpan(span); }

void TPaintingSession::Step()
{
    // While the painter pans the view the painting holds still: no step, no drying and no
    // countdown until the release; only layer 0's distance field is made again for the moving
    // picture.
    if (F->Sim.Env.UserPanning) {
        F->Support->GenerateLayerSDF(0);
        return;
    }
    TBrushHead& head = *F->Head;
    const T3DFrame frame = F->Frame();
    const TVector3f base = F->BasePos();
    head.SetPressure(F->Pose.Pressure);
    // A frame after a jump moves the brush without updating it: its meshes stay where it was,
    // and this frame's deposit draws none of them. The tip stripe follows the tip (or the
    // footprint's centre) as the settings window sets it.
    const bool updated = F->PoseDeforms;
    if (updated)
        head.Update(frame, base + frame.e1 * head.AbsoluteLength(), base, F->Pose.Pitch * DegToRad, false,
                    F->Model.ValueF(TSettingId::sFrameSlider_Stripe_Pos_Lerp),
                    F->Model.Checked(TSettingId::sCheckBox_Stripe_Footprint_Center));
    head.SetMotionStepSpan(1.0f);  // a span set for this step only
    F->PoseDeforms = true;
    F->TickDrops(frame);
    head.UpdateFeibaiVariation();
    ChooseStripes(head, F->Sim, F->Model);
    F->Link->Frame(head.GetFrameState(), F->MainMesh, F->LinkMesh, *head.BrushLoading, updated);
    F->Drops->UpdateParticleRect();
    if (OnStepPhase) OnStepPhase(TStepPhase::spBrushDone);
    TSimStepper& stepper = F->Sim.Stepper();
    // The frame's guard: a fault of a pass goes to the recovery, and painting goes on. While layer
    // content is dragged the paper moves it from the copies it took at the drag's start, which a
    // pass would overwrite: the simulation waits for the drop.
    try {
        // In single-frame stepping a step runs only when one was asked for (StepOnce).
        if (!F->Paper.IsTranslating() && stepper.RunNextFrame) stepper.Step(FrameSec, false);
    } catch (const EQuilloraError& e) {
        if (!stepper.OnGPUException) throw;
        stepper.OnGPUException(e.what());
    }
    F->Support->FrameProgress(FrameSec);
    if (F->Support->FixLastDabRequest()) F->Support->FixLastDab();
    ++F->StepCount;
    if (OnStepPhase) OnStepPhase(TStepPhase::spSimDone);
}

bool TPaintingSession::Quiet()
{
    TBrushHead& head = *F->Head;
    if (F->Pose.Pressure > 0 || head.IsStroking() || head.IsTouching()) return false;
    if (head.IsInSprayerMode() || head.IsInDripperMode()) return false;
    if (head.Sprayer.PFXMan().Count() > 0 || head.Dripper.PFXMan().Count() > 0) return false;
    if (F->Support->FixLastDabRequest() || Dryer().DryingInProgress() || Dryer().IsApplyingMoistureDelta()) return false;
    if (F->Support->AggreSofteningPending()) return false;
    // The settle countdown counts steps.
    if (!F->Support->AutoSettler().CanGoIdle()) return false;
    const TSimStepper& stepper = F->Sim.Stepper();
    if (stepper.StrokeTailPending() || stepper.StraightenRequest || stepper.SkipFrames > 0) return false;
    const TActiveRegion& active = stepper.Active;
    return active.Known() && !active.ProbePending() && active.Box().IsEmpty();
}

void TPaintingSession::AdjustBrushHeightAboveSurface()
{
    TBrushHead& head = *F->Head;
    F->Pose.Pos.y = head.GetUpHeight(F->Pose.Pos.y, true);
    if (head.MainTuft().Surface.DirectEllipseMode()) return;
    const T3DFrame frame = F->Frame();
    const TVector3f base = F->BasePos();
    head.Update(frame, base + frame.e1 * head.AbsoluteLength(), base, F->Pose.Pitch * DegToRad, false, 1.0f, false);
}

void TPaintingSession::PassQuietFrame()
{
    if (!F->Sim.Env.UserPanning) F->Support->FrameProgress(FrameSec);
}

void TPaintingSession::Settle(int count)
{
    F->Pose.Pressure = 0;
    for (int i = 0; i < count; ++i) Step();
}

int TPaintingSession::SettleUntilDry(int maxSteps)
{
    // Reading the water back stalls the pipeline: look every few steps only.
    constexpr int CheckPeriod = 30;
    F->Pose.Pressure = 0;
    for (int done = 0; done < maxSteps;) {
        if (TotalWater() <= DryWaterLimit) return done;
        const int n = std::min(CheckPeriod, maxSteps - done);
        for (int i = 0; i < n; ++i) Step();
        done += n;
    }
    return maxSteps;
}

double TPaintingSession::TotalWater()
{
    const std::vector<float> d0 = ReadBackFloats(F->Sim.LBMSet().Read("Dist0Map"));
    double sum = 0;
    // Channel 0 is the water held in the paper, channel 2 the standing water over it.
    for (std::size_t i = 0; i + 3 < d0.size(); i += 4) sum += double(d0[i]) + double(d0[i + 2]);
    return sum;
}

int TPaintingSession::StepCount() const { return F->StepCount; }

void TPaintingSession::SetPlayingRecording(bool playing) { F->Playing = playing; }

// ---- pictures

void TPaintingSession::RenderToPNG(const std::string& fileName)
{
    TArtworkRenderOptions options;
    options.Export = true;
    F->Renderer->RenderToPNG(fileName, options);
}

std::vector<TMapDump> TPaintingSession::ReadMaps()
{
    std::vector<TMapDump> maps;
    TModPaintSim& sim = F->Sim;
    for (TGLMatLibPingPong* set : {&sim.PaintMapSet(), &sim.LBMSet(), &sim.WetMaskSet(), &sim.DryPaintSet()})
        for (int i = 0; i < set->TextureCount(); ++i) {
            TGLTexture& t = set->Read(i);
            maps.push_back({set->ReadMat(i).Name(), t.Width(), t.Height(), ReadBackFloats(t)});
        }
    TGLTexture& sup = sim.SupPaintMap();
    maps.push_back({"SupPaintMap", sup.Width(), sup.Height(), ReadBackFloats(sup)});
    return maps;
}

// ---- strokes and commands

void TPaintingSession::StrokeDown()
{
    // As the window's stroke start: the footprint colour starts at the brush's loading instead
    // of easing over from the last stroke's paint.
    F->Sim.FootprintColorResetRequest = true;
    // Each stroke sprays its own drops, the same ones every time it is played.
    ++F->StrokeNumber;
    F->Head->Sprayer.SeedRandom(SprayerStrokeSeed(F->StrokeNumber, false));
    F->Head->Dripper.SeedRandom(SprayerStrokeSeed(F->StrokeNumber, true));
    F->Support->DoStrokeDown(true);
    if (OnRecordSkeleton) OnRecordSkeleton(F->Head->SpineConfig());
}

void TPaintingSession::StartStroke()
{
    const TBrushPose pose = F->Pose;
    TBrushPose lifted = pose;
    lifted.Pos.y = F->Head->GetHeightFromPressure(0, 0, 0);
    lifted.Pressure = 0;
    SetBrushPose(lifted, false);
    StrokeDown();
    // The pose stays the stroke's first: the next step takes the brush there from the lifted
    // point without deforming it, the steps after it deform it.
    F->Pose = pose;
    F->Head->SetPressure(pose.Pressure);
}

void TPaintingSession::StrokeUp() { F->Support->DoStrokeUp(); }

bool TPaintingSession::CanUndoRedoNow() const
{
    return !F->Head->IsStroking() && !F->Support->UndoManager().StrokeInProgress();
}

void TPaintingSession::SetBrushSize(int size)
{
    // The size slider takes the value within its range; the brush reads the slider, also when
    // a later brush setting or preset applies the panel's values again.
    F->Model.SetValue(TSettingId::sFrameSlider_Brush_Size, size);
    F->Head->SetSize(F->Model.IntValue(TSettingId::sFrameSlider_Brush_Size));
}

void TPaintingSession::SetBrushStiffness(float stiffness)
{
    // The stiffness control: its rule runs also when the value stays (a played "f" repeats it).
    F->Model.SetValue(TSettingId::sFrameImageSlider_Brush_Stiffness, stiffness);
    ApplyStiffnessRule(F->Model, F->Model.Value(TSettingId::sFrameImageSlider_Brush_Stiffness));
    F->Head->ApplySettings(F->Model);
}

void TPaintingSession::SetMasterWetness(float wetness, bool applyToEasyLevel)
{
    F->Head->SetMasterWetness(wetness);
    if (applyToEasyLevel) F->Head->BrushLoading->ApplyMasterWetnessToEasyLevel();
}

bool TPaintingSession::SetEraserControl(int control)
{
    if (control < 0 || control > 2) return false;
    F->Head->Eraser.SetControl(TEraserControl(control));
    return true;
}

void TPaintingSession::SetSprayerMode(bool on)
{
    // Through the model, so later applications of the panel's values keep the mode.
    F->Model.SetChecked(TSettingId::sSpeedButton_Sprayer, on);
    F->Head->ApplyModeButtons(F->Model);
}

bool TPaintingSession::SetLoadingStopColor(int stop, int r, int g, int b)
{
    if (!LoadColorLoadingNode(*F->Head->BrushLoading, stop, r, g, b)) return false;
    F->Head->NotifyColorChange();
    return true;
}

bool TPaintingSession::AdjustLoading(int type, float value)
{
    if (!PerformAdjustComand(*F->Head->BrushLoading, type, value)) return false;
    F->Head->NotifyColorChange();
    return true;
}

bool TPaintingSession::SetDepositionParam(int type, float value)
{
    return quillora::SetDepositionParam(Settings(), type, value);
}

bool TPaintingSession::SwapLayers(int index0, int index1)
{
    if (!F->IsLayer(index0) || !F->IsLayer(index1)) return false;
    F->Support->SwapLayersAndRefresh(index0, index1, true, true);
    return true;
}

bool TPaintingSession::CycleLayers(bool forward)
{
    if (F->Paper.LayerManager.Count() != 3) return false;
    F->Support->RotateThreeLayers(forward);
    return true;
}

bool TPaintingSession::MoveLayer(int srcIndex, int dstIndex)
{
    if (!F->IsLayer(srcIndex) || !F->IsLayer(dstIndex)) return false;
    F->Support->MoveLayer(srcIndex, dstIndex);
    return true;
}

void TPaintingSession::TranslatePaper(float dx, float dy) { F->Paper.Translate({dx, dy}, F->PaperSize().x, F->PaperSize().y); }

void TPaintingSession::ClearPaper()
{
    F->Paper.ClearContent(false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
}

void TPaintingSession::ApplyPaperSize(const TPaintSimDimensons& dims, const TCropExpandOp& op)
{
    TModPaintSim& sim = F->Sim;
    if (!sim.InitTextures(dims, true, false, op)) {
        // The maps kept their size: so does the paper, and whoever asked hears why.
        F->Paper.PaintSimDimensons.Assign(sim.Dimensons());
        F->Paper.UpdateSizeFactors();
        throw EQuilloraError("The paper cannot take the size " + dims.TargetPaintMapDim.AsText() +
                             ": its maps cannot be made");
    }
    TLayerManager& layers = F->Paper.LayerManager;
    if (op.ResizeFlag)
        layers.CropExpand(op.Delta, dims.DryMaskRatio, dims.LBMRatio);  // the other layers' copies follow
    else
        layers.UpdateDimensions();  // every layer empty at the new size
    // The streak factors scale with the paper's width.
    F->UpdateStreakFactors();
    if (F->StreakFormatObserver) F->StreakFormatObserver();
    if (OnPaperSizeChanged) OnPaperSizeChanged(dims, op);
}

glm::vec2 TPaintingSession::StreakFactors() const { return F->Display ? F->Display->StreakPerturbFactors : glm::vec2(0.0f); }

bool TPaintingSession::StreakNewFormat() const { return F->ArtworkFile.ShouldApplyStreakAdjustment; }

void TPaintingSession::UpdateStreakFactors() { F->UpdateStreakFactors(); }

void TPaintingSession::SetStreakFormatObserver(std::function<void()> observer)
{
    F->StreakFormatObserver = std::move(observer);
}

bool TPaintingSession::Moisten(int code)
{
    TPaperDryer& dryer = F->Support->PaperDryer;
    switch (code) {
    case -2: dryer.DryCompletely(); return true;
    case -1: dryer.DryGradually(); return true;
    case 1: dryer.RewetPaintedArea(1.0f); return true;
    case 2: dryer.WetWholePaper(); return true;
    default: return false;
    }
}

// ---- fresh brush

void TPaintingSession::MakeBrush()
{
    // The old head and its mesh objects go first: a head adds its tufts to the meshes it is given.
    // Its drops go before it (they hold its sprayer), and before the new ones take the render hook.
    F->Drops.reset();
    F->Head.reset();
    F->MainMesh = TBrushMesh{};
    F->LinkMesh = TBrushMesh{};
    F->Head = std::make_unique<TBrushHead>(TBrushHead::DefaultTuftCount, TBrushHead::DefaultSegCount, F->MainMesh,
                                           F->LinkMesh, nullptr, F->BrushPaper);
    TBrushHead& head = *F->Head;
    F->FollowPaperSize();
    head.ApplySettings(F->Model);
    // Ink consumption follows the colour panel's switch (or, while it shows, the brush-pen
    // page's), changed through the model's observer or by the panel itself.
    head.VeryEasyWetness.UseConsumption = F->Model.Checked(TSettingId::sCheckBox_Consumption);
    head.VeryEasyWetness.SetVeryEasyWetness(F->Model.ValueF(TSettingId::sFrameSlider_VeryEasyWetness));
    // The very-easy wetness as the ink runs down: the window shows the level left against the
    // level the brush was loaded at.
    head.VeryEasyWetness.OnVeryEasyLevelConsumed = [this](float level) {
        F->Engine.Host().DisplayWetnessInSimpleUI(F->Head->VeryEasyWetness.ValueBeforeConsumption, level);
    };
    head.SetStrokeHost(F->StrokeHost.get());
    head.BrushLoading->SetInitialized(true);
    // The paint maps hold premultiplied colour, so the loading hands out premultiplied colour:
    // a colour that derives a partial alpha (white derives none: clear water) lays only that
    // much pigment.
    head.BrushLoading->SetPreMultiplyAlphaMode(true);
    F->Support->BrushLoading = head.BrushLoading.get();
    F->Drops = std::make_unique<TInkDrops>(F->Sim, head.Sprayer, head.Dripper);
}

void TPaintingSession::HangBrushAtRest()
{
    // The brush hangs at rest above the paper's centre until the pen moves it.
    TBrushHead& head = *F->Head;
    F->Pose = TBrushPose{};
    F->Pose.Pos = {0, head.GetHeightFromPressure(), 0};
    F->PoseDeforms = true;
    head.Update(F->Frame(), F->BasePos() + F->Frame().e1 * head.AbsoluteLength(), F->BasePos(), 0, false);
}

TBrushHead& TPaintingSession::ResetBrush()
{
    assert(!F->Head->IsStroking() && "ResetBrush: a stroke is running");
    MakeBrush();
    HangBrushAtRest();
    return *F->Head;
}

bool TPaintingSession::SetPaperTextureShift(float dx, float dy)
{
    if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
    F->Model.SetValue(TSettingId::sFrameSlider_PaperTexShiftX, dx);
    F->Model.SetValue(TSettingId::sFrameSlider_PaperTexShiftY, dy);
    return true;
}

} // namespace quillora
