#include "engine/support/SimSupport.h"

#include "foundation/Console.h"

#include "brush/BrushLoading.h"
#include "engine/brushlink/Stamp2DTextures.h"
#include "engine/display/PaintDisplay.h"
#include "engine/artwork/Paper.h"
#include "engine/sim/SimStepper.h"
#include "engine/support/AlphaModeMan.h"
#include "engine/support/ApartGenerator.h"
#include "engine/support/FlowMaskGenerator.h"
#include "engine/support/FormatConverter.h"
#include "engine/support/GPURecovery.h"
#include "engine/support/ImageImporter.h"
#include "engine/undo/UndoManager.h"
#include "foundation/Bitmap32.h"
#include "foundation/Colors.h"
#include "foundation/Formatting.h"
#include "gl/GLTextureTransfer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace quillora {

using enum TSettingId;

namespace {

// Sets a flag for the scope and clears it on every exit.
struct TFlagSet {
    bool& Flag;
    explicit TFlagSet(bool& f) : Flag(f) { Flag = true; }
    ~TFlagSet() { Flag = false; }
};

} // namespace

TSimSupport::TSimSupport(TModPaintSim& sim, TPaper* paper)
    : EyeDropper([&host = sim.Engine().Host()](bool on) { host.SetBrushHintShowForEyeDropper(on); }),
      FSim(sim), FPaper(paper)
{
    TUndoTextureSources src;
    src.Active = {&sim.LBMSet(), &sim.PaintMapSet(), &sim.WetMaskSet(), &sim.DryPaintSet(), &sim.MLPaintMap2().At(1)};
    src.Layers = paper ? &paper->LayerManager : nullptr;
    src.Underlay = &Underlay;
    src.Overlay = &Overlay;
    src.LiteMode = [this] { return FSim.LiteMode(); };
    if (paper) src.OnClearSurfaceWetness = [paper] { paper->ClearSurfaceWetness(); };
    FStore = std::make_unique<TUndoTextureStore>(sim.TextureOp(), sim.Shaders(), std::move(src));
    FUndo = std::make_unique<TUndoManager>(*FStore);
    FUndo->OnConsole = [this](const std::string& s) { if (FSim.OnConsole) FSim.OnConsole(s); };
    TEngineHost& host = sim.Engine().Host();
    FUndo->OnNotify = [&host](const std::string& title, const std::string& text) { host.ShowNotification(title, text); };
    FUndo->OnBeforeEdit = [this] { CompleteStrokeTail(); };
    FUndo->OnBeforeGPUOperation = [&host] { host.PushPauseGPU(); };
    FUndo->OnAfterGPUOperation = [&host] { host.PopPauseGPU(); };
    FUndo->OnBufferStackChange = [&host](bool isPart2, bool recreate) { host.OnUndoBufferStackChange(isPart2, recreate); };
    // An undo step of the RGBA conversion puts the mode back.
    FUndo->OnSetArtworkAlphaMode = [this](int mode) { FAlphaModeMan->SetMode(mode); };
    FUndo->OnBeforeUndoRedoRestore = [this](const TUndoOperation& op, TIsUndoRedo) { BeforeUndoRestore(op); };
    FUndo->OnAfterUndoRedoRestore = [this](const TUndoOperation& op, TIsUndoRedo) { AfterUndoRestore(op); };
    FUndo->OnDoLayerSwap = [this](int i, int j) { PerformUndoLayerSwap(i, j); };
    FUndo->OnDoLayerMove = [this](int i, int j, bool reverse) { PerformUndoLayerMove(i, j, reverse); };
    FUndo->OnShiftLayersUp = [this] { ShiftLayersUp(); };
    FUndo->OnDoFlipH = [this] { FlipArtwork(false); };
    FUndo->OnDoLayerCycle = [this](bool forward) { RotateThreeLayers(forward); };
    if (paper) {
        FUndo->OnDoCropExpand = [paper](const TMargin4i& d) { paper->CropExpand(d); };
        if (!paper->OnUserCropExpand) {
            paper->OnUserCropExpand = [this](const TMargin4i& d) { UserCropExpand(d); };
            FBoundUserCropExpand = true;
        }
        // The stroke's supplementary paint belongs to the layer it was painted on: a layer switch
        // and a cleared paper take it away, so that no pigment of one layer flows into another.
        paper->OnClearSupPaintMap = [this] {
            if (FSim.SupPaintMap().IsAllocated()) FSim.TextureOp().ClearTexture(FSim.SupPaintMap(), FSim.GetPaintMapClearColor());
        };
        paper->LayerManager.OnClearSupPaint = [paper] { paper->ClearSupPaintMap(); };
        // Layers come and go through the layer manager, which keeps the active maps with the
        // active layer; the panels follow through the refresh hooks.
        FUndo->OnDoLayerAdd = [this, paper](int index) {
            paper->LayerManager.InsertNewLayer(index);
            if (OnRefreshThumbnails) OnRefreshThumbnails();
        };
        FUndo->OnDoLayerDelete = [this, paper](int index) {
            paper->LayerManager.DeleteLayer(index);
            if (OnRefreshThumbnails) OnRefreshThumbnails();
        };
        FUndo->OnDoSelectActiveLayer = [this](int index, int) { SelectActiveLayer(index); };
        // The last stroke's tail lands on the layer it painted, not on the next active one.
        paper->LayerManager.OnBeforeActiveMapsChange = [this, paper] {
            CompleteStrokeTail();
            FSim.CancelDryUp();  // the flags belong to the water of the layer left
            // The lite modes show the active layer's ink in the brush's colour: the layer left
            // keeps the colour its ink showed in.
            TLayerManager& layers = paper->LayerManager;
            const int a = layers.ActiveLayerIndex();
            if (Display && FSim.Engine().LiteMode() && a >= 0 && a < layers.Count())
                layers.Layer(a).MonoColorRGB = Display->CalliColorRGB;
        };
    }

    PaperDryer.UndoManager = FUndo.get();
    PaperDryer.SetEnvironment(&sim.Env);
    PaperDryer.OnProgressStep = [this](bool force) { FSim.Stepper().Progress(0.0, force); };
    PaperDryer.OnConsole = [this](const std::string& s) { if (FSim.OnConsole) FSim.OnConsole(s); };
    PaperDryer.OnDryingFlash = [this](bool on) { FSim.Engine().SetDryingFlashOn(on); };
    SFXMan.OnDryPaper = [this] { PaperDryer.DryCompletely(); };

    FSettler = std::make_unique<TPaintSettler>(sim, *FUndo);
    FSettler->OnDryMaskFill = [this] { DryMaskFill(); };
    FSettler->OnClearWetPaint = [this] {
        if (FPaper) {
            FPaper->ClearContent(true, {TPaperClearFlag::pcWetPaint});
            return;
        }
        FSim.PaintMapSet().ClearAllTextures(FSim.GetPaintMapClearColor());
        FSim.LBMSet().ClearAllTextures();
        FSim.WetMaskSet().ClearAllTextures();
        FSim.FlowMaskSet().ClearAllTextures();
    };
    FLifter = std::make_unique<TPaintLifter>(sim, *FUndo, *FSettler);
    FLifter->OnLayerImageRefresh = [this] { if (OnCachesDirty) OnCachesDirty(); };
    FLifter->OnAfterLiftPaint = [this] { if (OnCachesDirty) OnCachesDirty(); };
    // Every lift (the command, its redo, the rewetting brush's own) takes the paint up again: a
    // running settle countdown starts over and waits for the next stroke's end.
    FLifter->OnBeforeLiftPaint = [this](TPaintLifter&, float, bool) { FAutoSettler.ReStartTimer(true); };
    FUndo->OnPerformTempQuarterRender = [this](TQuarter quarter) { RemapActiveMapsToQuarter(quarter); };
    FUndo->OnDoSettlePaint = [this](float degree) { FSettler->SettlePaint(degree, false, false); };
    // The countdown ends inside a step; its settle waits for the step to be over.
    FAutoSettler.OnSettle = [this](bool saveUndo, float degree) {
        FPendingSettle = {true, saveUndo, degree};
    };
    FUndo->OnDoLiftPaint = [this](float degree) { FLifter->Rewet(true, degree, false); };
    WireConversions();

    TSimStepper& stepper = sim.Stepper();
    FPreviousExtrasStep = stepper.OnExtrasStep;
    stepper.OnExtrasStep = [this](int stepCount) {
        if (FPreviousExtrasStep) FPreviousExtrasStep(stepCount);
        FSettler->ResetAutoRegionalInitFlag();
        FLifter->ProgressLift(stepCount);
        FFlowMask->Progress(stepCount);
    };
    FPreviousFinishStep = stepper.OnFinishStep;
    stepper.OnFinishStep = [this] { StepFinished(); };
    FRecovery = std::make_unique<TGPURecovery>(*this);
    FImporter = std::make_unique<TImageImporter>(*this);
    ApplyImportMode();
    FImporter->SetProcessStage(sim.Settings().IntValue(sFrBarSpinEdit_Import_Stage));
    FFlowMask = std::make_unique<TFlowMaskGenerator>(sim);
    FFlowMask->Init();
    FFlowMask->ReadSettings(sim.Settings());
    FApart = std::make_unique<TApartGenerator>(sim);
    FSettler->UseGeneratedApart = sim.Settings().Checked(sCheckBox_UseGeneratedApart);
    FSettler->AutoRegional = sim.Settings().Checked(sCheckBox_Settle_Auto_Regional);
    FSettler->DryUpFlagFallOff = sim.Settings().ValueF(sFrBarSpinEdit_DryUpFlagFallOff);
    FSettler->PushRegional();
    FLifter->SetLiftInterval(sim.Settings().ItemIndex(sComboBox_InteractiveLift));
    FSettler->OnRegenerateApart = [this] {
        const TSettingsModel& m = FSim.Settings();
        FApart->Generate(m.ItemIndex(sComboBox_GenApart_Blur_Mode) != 0, m.Checked(sCheckBox_GenApart_Blur_AutoUpdate_Edge));
        FApart->RunPass4(true);
    };
    FPreviousGPUException = stepper.OnGPUException;
    stepper.OnGPUException = [this](const std::string& message) {
        // Taken before the recovery runs: nothing of this object is read once it has run.
        const std::function<void(const std::string&)> previous = FPreviousGPUException;
        FRecovery->DoOnGPUException(message);
        if (previous) previous(message);
    };
    FPreviousDryCompletely = stepper.OnDryCompletely;
    stepper.OnDryCompletely = [this] { PaperDryer.DryCompletely(); };
    // The paper's exclusive operations (clearing, swapping, moving, negating or drying layers)
    // change its maps as a whole: a step asked for while one runs does nothing.
    FPreviousPaperBusy = stepper.IsPaperBusy;
    if (paper) stepper.IsPaperBusy = [paper] { return paper->IsBusy(); };
    FStamp2D = std::make_unique<TStamp2DTextures>();
    FStamp2D->Init(sim.Shader("ShGenGaussian"), sim.TextureOp());
    sim.StampHeightField = &FStamp2D->HeightFieldTexture();
    UpdateEnvironment();
    ApplyUndoSetting(sComboBox_UndoLevel);
    // The fall-off settings are read where the generator binds them, so only every-setting
    // observers hear them change.
    FStampToken = sim.Settings().Subscribe(
        [this](TSettingId id, double) {
            if (id == sFrBarSpinEdit_FallOffP0 || id == sFrBarSpinEdit_FallOffP1) FStampFallOffChanged = true;
        },
        true);
    FSettingsToken = sim.Settings().Subscribe([this](TSettingId id, double) {
        ApplyUndoSetting(id);
        FFlowMask->ApplySetting(FSim.Settings(), id);
        if (id == sCheckBox_UseGeneratedApart) FSettler->UseGeneratedApart = FSim.Settings().Checked(id);
        if (id == sCheckBox_Settle_Auto_Regional) FSettler->AutoRegional = FSim.Settings().Checked(id);
        if (id == sFrBarSpinEdit_DryUpFlagFallOff) FSettler->DryUpFlagFallOff = FSim.Settings().ValueF(id);
        if (id == sCheckBox_Settle_Auto_Regional || id == sFrBarSpinEdit_DryUpFlagFallOff) FSettler->PushRegional();
        if (id == sComboBox_InteractiveLift) FLifter->SetLiftInterval(FSim.Settings().ItemIndex(id));
        if (id == sCheckBox_Paste_Replace) ApplyImportMode();
        if (id == sFrBarSpinEdit_Import_Stage) FImporter->SetProcessStage(FSim.Settings().IntValue(id));
        if (id == sComboBox_ArtworkAlphaMode) ApplyAlphaModeSetting();
        ApplyEffectSetting(id);
    });
    for (const TSettingInfo& row : SettingsTable)
        if (row.Form == "FrSFX") ApplyEffectSetting(row.Id);
}

// The settings window's alpha-mode list sets the holder's mode as it is: the paint is
// reinterpreted, not converted (its own buttons multiply or divide by alpha).
void TSimSupport::ApplyAlphaModeSetting()
{
    const int mode = FSim.Settings().ItemIndex(sComboBox_ArtworkAlphaMode);
    if (mode == FAlphaModeMan->GetMode()) return;
    FAlphaModeMan->SetMode(mode);
    if (OnCachesDirty) OnCachesDirty();
}

// A pasted or imported picture replaces the settled paint under it, or lies over it.
void TSimSupport::ApplyImportMode()
{
    FImporter->ImportMode = FSim.Settings().Checked(sCheckBox_Paste_Replace) ? TImportMode::imReplace : TImportMode::imOver;
}

// ---- map maintenance ----

void TSimSupport::CleanColorMaskedByFB(bool saveUndo)
{
    if (saveUndo)
        FUndo->SaveToUndo(true, NewUndoOperation(TUndoAction::uaActiveLayerSanSP, WholeTextureRect, true, TQuarter::qtUndefined, 0),
                          true);
    FSim.ProcessSetMap(FSim.PaintMapSet(), "PaintMap", FSim.Shader("ShColorClean"), true, true);
}

void TSimSupport::AssignDryMaskFromMaskMapTch() { DryMaskFix(TDryMaskFillMode::dfFillFromMxTch, true); }

void TSimSupport::ClearDryMaskZWChannels() { FSim.ClearDryMaskZWChannels(); }

void TSimSupport::RemapActiveMapsToQuarter(TQuarter quarter)
{
    if (!FPaper) return;
    TQuarterParam param;
    FPaper->ArtworkInfo.QuarterModeMan.GetParam(quarter, param);
    for (TGLMatLibPingPong* set : {&FSim.PaintMapSet(), &FSim.LBMSet(), &FSim.WetMaskSet(), &FSim.DryPaintSet()}) {
        for (int i = 0; i < set->TextureCount(); ++i) FSim.TextureOp().RemapToQuarter(set->Write(i), set->Read(i), param);
        for (int i = 0; i < set->TextureCount(); ++i) set->CopyPongToPing(i);
    }
}

// ---- GPU faults ----

void TSimSupport::EndStrokeWithoutPainting()
{
    FUndo->SetStrokeInProgress(false);
    if (FUndo->AwaitingPart2()) FUndo->SaveToUndoPart2(WholeTextureRect);
    FSim.Brush.Stroking = FSim.Brush.TouchesPaper = false;
    if (FPaper) FPaper->OnStrokeUp();
    if (BrushLoading) BrushLoading->OnStrokeUp();
    EyeDropper.SetStrokeDown(false);
}

void TSimSupport::RecoverToValidDim()
{
    if (FPaper) {
        FPaper->RecoverToValidDim();
        // Made anew even where a size handler resized them: after a fault the old maps are suspect.
        if (!FSim.InitTextures(FPaper->PaintSimDimensons, true, true))
            throw EQuilloraError("The maps of the safe paper size cannot be made");
        FPaper->LayerManager.UpdateDimensions();
    } else {
        // The simulation's own size when it is a valid one, else the safe size.
        TPaintSimDimensons d = FSim.Dimensons();
        try {
            TPaintSimDimensons::CheckValues(d.TargetPaintMapDim.Width, d.TargetPaintMapDim.Height, d.LBMRatio, d.DryMaskRatio,
                                            d.OutputScale);
        } catch (const EBadDimensionsError&) {
            d.Assign(SafePaperWidth, SafePaperHeight, 1, 2, 1.0f);
        }
        if (!FSim.InitTextures(d, true, true)) throw EQuilloraError("The maps of the safe paper size cannot be made");
    }
    FSim.ClearMaps();
    FUndo->Clear();
}

std::string TSimSupport::ReportArtworkMemoryUsage(std::int64_t screenCacheMB, std::int64_t thumbnailCachesMB)
{
    std::int64_t active = GetMaterialLibraryMemoryMB(&FSim.MLTempSDF()), inactive = 0;
    for (TGLMatLibPingPong* set : {&FSim.PaintMapSet(), &FSim.LBMSet(), &FSim.WetMaskSet(), &FSim.DryPaintSet(), &FSim.FlowMaskSet()})
        active += GetMaterialLibraryMemoryMB(&set->RawPing()) + GetMaterialLibraryMemoryMB(&set->RawPong());
    active += GetMaterialLibraryMemoryMB(&FSim.MLPaintMap2()) + GetMaterialLibraryMemoryMB(&FSim.MLWetMask2());
    if (TLayerManager* layers = Layers())
        for (int i = 0; i < layers->Count(); ++i)
            if (i != layers->ActiveLayerIndex()) inactive += layers->Layer(i).GetMemoryUsage();
    const std::int64_t thumbs = GetMaterialLibraryMemoryMB(&FSim.MLThumbnails()) + thumbnailCachesMB;
    auto mb = [](std::int64_t v) { return FormatMegabytes(int(v)); };
    const std::string line = "Act: " + mb(active) + " Inact: " + mb(inactive) + " Cch: " + mb(screenCacheMB) +
                             " Thm: " + mb(thumbs) + " Undo: " + mb(FUndo->GetMemoryUsage()) +
                             " Free: " + (LastGPUAvailableMemoryMB > 0 ? mb(LastGPUAvailableMemoryMB) : "unknown");
    // The console's status line, not its log: the report is made every other second.
    if (TConsole* console = Console()) console->SlotDisplay(0, line);
    FSim.Engine().Host().ReportMemoryUsage(LastGPUAvailableMemoryMB);
    return line;
}

// ---- conversions ----

void TSimSupport::WireConversions()
{
    FConverter = std::make_unique<TFormatConverter>(*this);
    FConverter->OnCalliColor = [this] { return Display ? Display->CalliColorRGB : glm::vec3(0.0f); };
    TEngineSettings& engine = FSim.Engine();
    engine.OnConvertLiteToFull = [this](bool singleColor) { FConverter->ConvertLiteToFull(singleColor); };
    // Switching a painted lite painting to the full mode offers its conversion: the engine follows
    // whether the paper holds paint.
    if (FPaper) {
        engine.SetActiveLayerHasContent(FPaper->HasContent());
        FPaper->OnHasContentChange = [&engine](bool hasContent) { engine.SetActiveLayerHasContent(hasContent); };
    }
    FAlphaModeMan = std::make_unique<TAlphaModeMan>(FSim, *FUndo, *FConverter,
                                                    TArtworkAlphaMode(std::clamp(FSim.Env.ArtworkAlphaMode, 0, 3)));
    // Everyone who keeps a copy of the mode follows the holder.
    FAlphaModeMan->OnChange = [this] {
        const int mode = FAlphaModeMan->GetMode();
        FSim.Env.ArtworkAlphaMode = mode;
        if (FPaper) FPaper->ArtworkInfo.ArtworkAlphaMode = mode;
        if (BrushLoading) {
            BrushLoading->ArtworkAlphaMode = FAlphaModeMan->Mode();
            BrushLoading->SetPreMultiplyAlphaMode(FAlphaModeMan->PreMultiplied());
        }
        // The settings window's list shows the mode, whoever set it.
        FSim.Settings().SetItemIndex(sComboBox_ArtworkAlphaMode, mode);
        if (OnArtworkAlphaModeChange) OnArtworkAlphaModeChange(mode);
    };
    FSim.Settings().SetItemIndex(sComboBox_ArtworkAlphaMode, FAlphaModeMan->GetMode());
    FAlphaModeMan->OnCachesDirty = [this] { if (OnCachesDirty) OnCachesDirty(); };
    // A loaded artwork information brings its own mode.
    if (FPaper) {
        FPreviousInfoAlphaModeChange = FPaper->ArtworkInfo.OnAlphaModeChange;
        FPaper->ArtworkInfo.OnAlphaModeChange = [this] {
            if (FPreviousInfoAlphaModeChange) FPreviousInfoAlphaModeChange();
            FAlphaModeMan->SetMode(FPaper->ArtworkInfo.ArtworkAlphaMode);
        };
    }
}

TSimSupport::~TSimSupport()
{
    FSim.Engine().OnConvertLiteToFull = nullptr;
    if (FPaper) FPaper->OnHasContentChange = nullptr;
    if (FPaper) FPaper->ArtworkInfo.OnAlphaModeChange = FPreviousInfoAlphaModeChange;
    FSim.Settings().Unsubscribe(FSettingsToken);
    FSim.Settings().Unsubscribe(FStampToken);
    if (FSim.StampHeightField == &FStamp2D->HeightFieldTexture()) FSim.StampHeightField = nullptr;
    TSimStepper& stepper = FSim.Stepper();
    stepper.OnFinishStep = FPreviousFinishStep;
    stepper.OnDryCompletely = FPreviousDryCompletely;
    stepper.OnExtrasStep = FPreviousExtrasStep;
    stepper.OnGPUException = FPreviousGPUException;
    stepper.IsPaperBusy = FPreviousPaperBusy;
    PaperDryer.SetEnvironment(nullptr);
    if (FBoundUserCropExpand) FPaper->OnUserCropExpand = nullptr;
    if (FPaper) FPaper->LayerManager.OnBeforeActiveMapsChange = nullptr;
}

TLayerManager* TSimSupport::Layers() const { return FPaper ? &FPaper->LayerManager : nullptr; }

void TSimSupport::ApplyUndoSetting(TSettingId id)
{
    const TSettingsModel& m = FSim.Settings();
    switch (id) {
    case sComboBox_UndoLevel: {
        const TUndoLevelSetting level = UndoLevelSetting(m);
        FUndo->SetAutoUndoLevel(level.Auto);
        if (!level.Auto) FUndo->SetLevelOfUndo(level.Levels);
        // "Auto" works the level out again, from the GPU's free memory once it is known, else
        // the default level: a level picked before (0 turns undo off) does not stay.
        else if (LastGPUAvailableMemoryMB > 0)
            FUndo->AutoUpdateUndoLevel(float(LastGPUAvailableMemoryMB), FSim.GridDim(TSimGrid::sgPaint));
        else
            FUndo->AutoUpdateUndoLevel(0);
        break;
    }
    case sCheckBox_UndoSubCopy: FUndo->SetUseSubCopy(m.Checked(id)); break;
    case sCheckBox_SaveUndo_StrokeUp: FUndo->SetFlagSaveUndoOnStrokeUp(m.Checked(id)); break;
    default: break;
    }
}

void TSimSupport::ApplyEffectSetting(TSettingId id)
{
    using enum TSFXInput;
    const TSettingsModel& m = FSim.Settings();
    const auto channel = [&](TSettingId row) { return std::uint8_t(std::clamp(m.ItemIndex(row), 0, 3)); };
    const auto enable = [&](TSFXInput c, TSettingId on) { SFXMan.SetSFXEnabled(c, m.Checked(on)); };
    switch (id) {
    case sFrLEDButton_SFX_Block: enable(siBlock, id); break;
    case sFrLEDButton_SFX_Sink: enable(siSink, id); break;
    case sFrLEDButton_SFX_Src: enable(siSource, id); break;
    case sBMDSpinEdit_SFX_Block: SFXMan.SetMultiplier(siBlock, float(m.Value(id))); break;
    case sBMDSpinEdit_SFX_Sink: SFXMan.SetMultiplier(siSink, float(m.Value(id))); break;
    case sBMDSpinEdit_SFX: SFXMan.SetMultiplier(siSource, float(m.Value(id))); break;
    case sComboBox_SFX_Src_Channel: SFXMan.ChannelIndices[0] = channel(id); break;
    case sComboBox_SFX_Sink_Channel: SFXMan.ChannelIndices[1] = channel(id); break;
    case sComboBox_SFX_Block_Channel: SFXMan.ChannelIndices[2] = channel(id); break;
    case sComboBox_SFX_Count_Mod_Channel:
        SFXMan.ChannelIndices[3] = channel(id);
        SFXMan.ApplyControlCodes();
        break;
    case sFrLEDButton_MaxFrameCountMod:
        SFXMan.SetFrameCounterModEnabled(m.Checked(id));
        SFXMan.ApplyControlCodes();
        break;
    case sBMDSpinEdit_SFX_MaxFrameCount:
        SFXMan.SetMaxFrameCount(int(std::lround(m.Value(id))));
        SFXMan.ApplyControlCodes();
        break;
    case sBMDSpinEdit_SFX_MaxFrameCountDelta:
        SFXMan.SetMaxFrameCountDelta(int(std::lround(m.Value(id))));
        SFXMan.ApplyControlCodes();
        break;
    case sCheckBox_SFX_AlwaysApplyBlock: SFXMan.AlwaysApplyBlock = m.Checked(id); break;
    case sCheckBox_SFX_DryPaperWhenCounterStops: SFXMan.DryPaperOnCounterStop = m.Checked(id); break;
    case sFrLEDButton_SFX_SrcColorMap: SFXMan.SrcColMapEnabled = m.Checked(id); break;
    case sCheckBox_SFX_FillColorFirstFrame: SFXMan.FillColorFirstFrame = m.Checked(id); break;
    case sscGPSwitch_Suminagashi:
        if (FSim.Engine().SuminagashiMode() != m.Checked(id)) FSim.Engine().SetSuminagashiMode(m.Checked(id));
        break;
    case sFrameSlider_SuperFlow: case sFrameSlider_SuminagashiFlowRange: break;
    default: return;
    }
    // The flow vector: 1 + the floating-ink flow while that mode is on, else the super flow.
    FSim.Env.FlowVectorMultiplier =
        1.0f + float(m.Checked(sscGPSwitch_Suminagashi) ? m.Value(sFrameSlider_SuminagashiFlowRange) : m.Value(sFrameSlider_SuperFlow));
    SFXMan.ApplyTo(FSim.Env);
}

void TSimSupport::SetEffectMap(int which, const TBitmap32& picture)
{
    TGLTexture& t = FSim.MLSFX().At(which == 0 ? 0 : 1).Texture();
    const int w = std::max(1, picture.Width()), h = std::max(1, picture.Height());
    // Row 0 at the bottom, as textures store them; a cleared map is one transparent texel.
    std::vector<std::uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4, 0);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const TColor32 c = picture.Pixel(x, picture.Height() - 1 - y);
            std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            p[0] = std::uint8_t(c >> 16), p[1] = std::uint8_t(c >> 8), p[2] = std::uint8_t(c), p[3] = std::uint8_t(c >> 24);
        }
    t.InitFormatSize(w, h, TGLTextureFormat::tfRGBA);
    WriteTextureRect(t, {0, 0, w, h}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(rgba)));
    (which == 0 ? SFXMan.SFXMapTextureLoaded : SFXMan.SrcColMapTextureLoaded) = !picture.Empty();
    SFXMan.ApplyTo(FSim.Env);
}

void TSimSupport::StepFinished()
{
    if (std::exchange(FStampFallOffChanged, false)) FStamp2D->GenerateGaussian(128);
    if (FPreviousFinishStep) FPreviousFinishStep();
    PaperDryer.OnStepFinished(FSim.Stepper().DeltaTime);
    SFXMan.Tick();
    UpdateEnvironment();
    FAutoSettler.Tick();
}

void TSimSupport::UpdateEnvironment()
{
    PaperDryer.ApplyTo(FSim.Env);
    SFXMan.ApplyTo(FSim.Env);
    SurfaceGravity.ApplyTo(FSim.Env);
}

void TSimSupport::SetTilt(glm::vec2 userVector)
{
    SurfaceGravity.SetVector(userVector);
    SurfaceGravity.ApplyTo(FSim.Env);
}

bool TSimSupport::SetUserTilt(float nx, float ny)
{
    if (!std::isfinite(nx) || !std::isfinite(ny)) return false;
    nx = std::clamp(nx, -1.0f, 1.0f);
    ny = std::clamp(ny, -1.0f, 1.0f);
    if (OnRecordCommand) OnRecordCommand('t', {nx, ny});
    SetTilt({UserTiltScale * nx, UserTiltScale * ny});
    return true;
}

bool TSimSupport::AggreSofteningPending() const
{
    return FSoftenAggrePending > 0 && FSim.Settings().Checked(sCheckBox_SoftenAggreAfterStroke);
}

void TSimSupport::FrameProgress(double deltaTimeSec)
{
    FUndo->ProgressTimers(deltaTimeSec);
    // Counted from the stroke's end, not the program's frames, so a replay softens on the same
    // frames as the painting it replays.
    if (!FSim.Brush.Stroking && FSoftenAggrePending > 0 && ++FFramesSinceStrokeUp % SoftenAggreFrameInterval == 0 &&
        FSim.Settings().Checked(sCheckBox_SoftenAggreAfterStroke)) {
        FSim.SmoothenAggreMap(1);
        --FSoftenAggrePending;
    }
    if (!std::exchange(FPendingSettle.Pending, false)) return;
    // A stroke or an open undo step since the countdown ended: no settle under it.
    if (FSim.Brush.Stroking || FUndo->StrokeInProgress()) return;
    if (FPendingSettle.SaveUndo) FSettler->SettlePaint(FPendingSettle.Degree, true, false);
    else FSettler->SettlePaint(FPendingSettle.Degree, false, false);
    if (OnCachesDirty) OnCachesDirty();
}

// ---- strokes ----

void TSimSupport::DoStrokeDown(bool cursorCanStartStroke)
{
    if (FPaper) {
        FPaper->SetHasContent(true);
        if (FSim.Brush.MasterWetnessOrStrength > 0.0f) FPaper->SomePartIsWet = true;
    }
    FUndo->SetStrokeInProgress(cursorCanStartStroke);
    if (BrushLoading) FAutoSettler.UpdateBrushStatus(BrushLoading->MasterWetness().Value);
    FAutoSettler.SetBrushIsUp(false);
    // A new stroke starts with none of the last stroke's unreleased pigment: its water would
    // otherwise carry that paint out again (clear water dropped into a wash would tint itself
    // instead of pushing the wash aside).
    // The stroke's undo step (saved by the brush) keeps the supplement as it was; it goes after.
    if (OnBrushStrokeDown) OnBrushStrokeDown(cursorCanStartStroke);
    if (cursorCanStartStroke) FSim.TextureOp().ClearTexture(FSim.SupPaintMap());
    if (FPaper) FPaper->OnStrokeDown();
    if (EyeDropper.Enabled()) {
        EyeDropper.SetStrokeDown(true);
        if (BrushLoading) BrushLoading->OnStrokeDown(EyeDropper.CurrentColor(), EyeDropper.SampleHalfWay() ? 0.5f : 1.0f);
    } else if (BrushLoading) {
        BrushLoading->OnStrokeDown();
    }
    FSim.Engine().Host().OnStrokeDown();
}

void TSimSupport::DoStrokeUp()
{
    const bool scissoring = FSim.Settings().Checked(sCheckBox_Scissoring) && !FSim.Brush.SprayerMode;
    // The brush completes the stroke's undo step; undo is allowed again once it has.
    FUndo->SetStrokeInProgress(false);
    if (OnBrushStrokeUp) OnBrushStrokeUp(scissoring);
    FAutoSettler.SetBrushIsUp(true);
    if (FPaper) FPaper->OnStrokeUp();
    TSimStepper& stepper = FSim.Stepper();
    if (FSim.FullMode() && stepper.BlurKernel.Mode == 1)
        stepper.BlurWetPaint(FSim.Settings().IntValue(sSpinEdit_Blur_Pass_Count), false, false);
    FFixLastDabRequest = true;
    FSoftenAggrePending = SoftenAggrePassesAfterStroke;
    FFramesSinceStrokeUp = 0;
    if (FSim.Brush.Stroking) stepper.BlurKernel.RemainingPasses = stepper.BlurKernel.PassCount;
    if (FSim.Brush.PigmentAdjusterMode) {
        FSim.TextureOp().CopyTexture(FSim.DryPaintMapFloat(), FSim.DryPaintSet().Write("DryPaintMap"));
        FSim.TextureOp().CopyTexture(FSim.SupPaintMap(), FSim.PaintMapSet().Write("PaintMap"));
    }
    if (BrushLoading) BrushLoading->OnStrokeUp();
    EyeDropper.SetStrokeDown(false);
    stepper.StraightenRequest = true;
    // The stroke is over for the steps too (the next frame's brush state says so again): its
    // tail is pending from now on.
    FSim.Brush.Stroking = false;
    FSim.Engine().Host().OnStrokeUp();  // the windows: thumbnails
}

void TSimSupport::SaveStrokeUndo(TUndoAction action, bool wholeDryMask)
{
    const TQuarter quarter = FPaper ? FPaper->ArtworkInfo.QuarterModeMan.GetUndoQuarter() : TQuarter::qtUndefined;
    FUndo->SaveToUndo(true, NewUndoOperation(action, {}, wholeDryMask, quarter, 0), false);
}

void TSimSupport::CopyDryMaskPingToPong(const TMyRect& rect)
{
    const TDim2D d = FSim.GridDim(TSimGrid::sgDryMask);
    TMyRect r = rect;
    r.Intersect(TMyRect::Create(0, 0, d.Width, d.Height));
    if (r.IsEmpty()) return;
    TGLMatLibPingPong& set = FSim.DryPaintSet();
    // The write copy takes the read copy's texels: no mark moves.
    FSim.WriteDryMaskKeepingMarks([&] { set.CopyPingToPong(set.IndexOf("DryMaskMap"), r); });
}

void TSimSupport::ClearSurfaceWetness()
{
    if (FPaper) {
        FPaper->ClearSurfaceWetness();
        FPaper->ClearSupPaintMap();
    }
    FSim.TextureOp().ClearTexture(FSim.SupPaintMap());
}

void TSimSupport::CancelStroke()
{
    FUndo->SetStrokeInProgress(false);
    FSim.Brush.Stroking = FSim.Brush.TouchesPaper = false;
    // The stroke's last dab goes with it: the next step must not lay it again.
    FSim.Stepper().DropStrokeTail();
    if (FUndo->RevertLastSaveUndo()) FFixLastDabRequest = false;
}

void TSimSupport::CompleteStrokeTail()
{
    FSim.Stepper().RunStrokeTail();
    if (FFixLastDabRequest) FixLastDab();
}

void TSimSupport::FixLastDab()
{
    FFixLastDabRequest = false;
    if (FSim.FullMode()) FSim.PaintMapSet().CopyPingToPong();
    FSim.WriteDryMaskKeepingMarks([this] { FSim.DryPaintSet().CopyPingToPong(); });
}

// ---- repair passes ----

namespace {

// One pass of the fill program from src into dst (in place when both are the same texture).
void FillPass(TModPaintSim& sim, TPaintDisplay& display, TDryMaskFillMode mode, TGLTexture& src, TGLTexture& dst)
{
    display.DryMaskUpdateSrcTexture = &src;
    display.DryMaskFillMode = mode;
    struct TReset {
        TPaintDisplay& D;
        ~TReset() { D.DryMaskUpdateSrcTexture = nullptr; }
    } reset{display};
    sim.TextureOp().ProcessTexture(dst, sim.Shader("ShDryMaskFill"), &src == &dst);
}

} // namespace

void TSimSupport::DryMaskFill()
{
    if (FSim.OnConsole) FSim.OnConsole("DryMaskFill");
    DryMaskFix(TDryMaskFillMode::dfFillFromMxRho, false);
}

void TSimSupport::DryMaskFix(TDryMaskFillMode mode, bool saveUndo)
{
    if (!Display) return;
    if (saveUndo)
        FUndo->SaveToUndo(false, NewUndoOperation(TUndoAction::uaActiveLayerSanSP, WholeTextureRect, false,
                                                  TQuarter::qtUndefined, 0),
                          true);
    TGLMatLibPingPong& set = FSim.DryPaintSet();
    std::vector<const char*> maps{"DryMaskMap"};
    if (mode == TDryMaskFillMode::dfJustRectify) maps = {"DryMaskMap", "DryPaintMap", "DryAttribMap"};
    for (const char* name : maps) {
        const int i = set.IndexOf(name);
        FillPass(FSim, *Display, mode, set.Read(i), set.Write(i));
        set.Swap(i);
    }
}

void TSimSupport::RectifyDryMaskAfterLoad()
{
    if (!Display) return;
    DryMaskFix(TDryMaskFillMode::dfJustRectify, false);
    TLayerManager* m = Layers();
    if (!m) return;
    for (int i = 1; i < m->Count(); ++i) {
        TCustomPaintLayer& layer = m->Layer(i);
        if (layer.IsActive() || !layer.Initialized()) continue;
        for (std::string_view name : {layer_maps::LyDryMaskMap, layer_maps::LyDryPaintMap, layer_maps::LyPaintMap}) {
            TGLTexture& t = layer.BufferTex(name);
            FillPass(FSim, *Display, TDryMaskFillMode::dfJustRectify, t, t);
        }
    }
}

void TSimSupport::RemoveLaidPureWater()
{
    FUndo->SaveToUndo(false, NewUndoOperation(TUndoAction::uaActiveLayerSanSP, WholeTextureRect, false,
                                              TQuarter::qtUndefined, 0),
                      true);
    TFlagSet flag(FSim.RemoveLaidPureWater);
    FSim.Render(FSim.FBOWetMaskUpdate);
}

void TSimSupport::FixDryPaintMapMipmap()
{
    TGLMatLibPingPong& dry = FSim.DryPaintSet();
    for (TGLTexture* t : {&dry.Read("DryPaintMap"), &dry.Write("DryPaintMap")}) {
        SetTextureMipmapping(*t, true);
        t->Handle();  // the mipmapped sampling applied: the chain is built from level 0
        SetTextureMipmapping(*t, false);
        t->Handle();
    }
}

void TSimSupport::FixMaskMapShiftedValues()
{
    struct TReset {
        int& V;
        ~TReset() { V = 0; }
    } reset{FSim.FixMaskValues};
    FSim.FixMaskValues = 1;
    if (FPaper) FPaper->ClearSupPaintMap();
    FSim.Stepper().Progress(0.0, false);
}

void TSimSupport::ApplyLightBoxing(TGLTexture& tex, float degree)
{
    if (!Display) return;
    Display->LightBoxSource = &tex;
    Display->LightBoxDegree = degree;
    struct TReset {
        TPaintDisplay& D;
        ~TReset() { D.LightBoxSource = nullptr; }
    } reset{*Display};
    FSim.TextureOp().ProcessTexture(tex, FSim.Shader("ShOpLightBox"), true);
    tex.GenerateMipmaps();
}

void TSimSupport::FixMaskMap_mx_rho()
{
    auto repairStep = [this] {
        struct TReset {
            int& V;
            ~TReset() { V = 0; }
        } reset{FSim.FixMaskValues};
        FSim.FixMaskValues = 2;
        FSim.Stepper().Progress(0.0, false);
    };
    repairStep();
    if (!FPaper || FPaper->LayerManager.Count() < 2) return;
    FPaper->SwapLayers(0, 1);
    struct TSwapBack {
        TPaper& P;
        ~TSwapBack() { P.SwapLayers(0, 1); }
    } swapBack{*FPaper};
    repairStep();
}

void TSimSupport::RecoverArtworkWetMask()
{
    TFlagSet flag(FRecoveringWetMask);
    FSim.Stepper().Step(0.0, false);
}

// ---- layers ----

std::vector<TSimSupport::TLayerInk> TSimSupport::LitePlusInks() const
{
    std::vector<TLayerInk> out;
    const TLayerManager* m = Layers();
    if (!m || !FSim.Engine().LiteModePlus() || !BrushLoading) return out;
    const TVector4f brush = BrushLoading->DepositColorRGBA();
    for (int i = 0; i < m->Count(); ++i) {
        const TCustomPaintLayer& l = m->Layer(i);
        out.push_back({l.IsActive() ? glm::vec3(brush.x, brush.y, brush.z) : l.MonoColorRGB, l.ContentFlags.HasContent()});
    }
    return out;
}

void TSimSupport::CarryInkColours(const std::vector<TLayerInk>& before, const std::vector<int>& from)
{
    TLayerManager* m = Layers();
    if (!m || before.empty() || int(before.size()) != m->Count() || from.size() != before.size()) return;
    const TVector4f brush = BrushLoading->DepositColorRGBA();
    std::optional<glm::vec3> active;
    for (int i = 0; i < m->Count(); ++i) {
        const TLayerInk& ink = before[std::size_t(from[std::size_t(i)])];
        TCustomPaintLayer& l = m->Layer(i);
        if (!l.IsActive()) l.MonoColorRGB = ink.Colour;
        // A blank layer brought to the active place leaves the brush's colour as it was.
        else if (ink.Inked && ink.Colour != glm::vec3(brush.x, brush.y, brush.z)) active = ink.Colour;
    }
    if (!active) return;
    if (OnActiveInkColour) OnActiveInkColour(*active);
    else BrushLoading->UpdateDepositColorFromColor(Vector3fToColor(*active));
}

void TSimSupport::SwapLayersAndRefresh(int index0, int index1, bool refresh, bool restoreWater)
{
    FSim.TextureOp().ClearTexture(FSim.SupPaintMap());
    const std::vector<TLayerInk> inks = LitePlusInks();
    if (FPaper) FPaper->SwapLayers(index0, index1);
    if (!inks.empty()) {
        std::vector<int> from(inks.size());
        for (std::size_t i = 0; i < from.size(); ++i) from[i] = int(i);
        std::swap(from[std::size_t(index0)], from[std::size_t(index1)]);
        CarryInkColours(inks, from);
    }
    if (restoreWater && FSim.Stepper().WaterFlowEnabled) {
        TFlagSet flag(FSim.RestoreWater);
        FSim.Render(FSim.FBOLBMUpdate);
    }
    GenerateLayerSDF(index0);
    GenerateLayerSDF(index1);
    if (refresh) {
        if (OnCachesDirty) OnCachesDirty();
        if (OnRefreshThumbnails) OnRefreshThumbnails();
    }
}

namespace {

// Keeps the screen caches frozen for a batch of layer swaps and thaws them however it ends.
class TScreenCacheFreeze {
public:
    explicit TScreenCacheFreeze(TEngineSettings& engine) : FEngine(engine) { FEngine.ScreenCacheBeforeRenderToBitmap(true); }
    ~TScreenCacheFreeze() { FEngine.ScreenCacheAfterRenderToBitmap(true); }
    TScreenCacheFreeze(const TScreenCacheFreeze&) = delete;
    TScreenCacheFreeze& operator=(const TScreenCacheFreeze&) = delete;

private:
    TEngineSettings& FEngine;
};

} // namespace

void TSimSupport::ShiftLayersDown()
{
    TLayerManager* m = Layers();
    if (!m) return;
    const TScreenCacheFreeze freeze(FSim.Engine());
    for (int n = m->Count() - 1; n >= 1; --n) SwapLayersAndRefresh(n, n - 1, true, true);
}

void TSimSupport::ShiftLayersUp()
{
    TLayerManager* m = Layers();
    if (!m) return;
    const TScreenCacheFreeze freeze(FSim.Engine());
    for (int n = 1; n < m->Count(); ++n) SwapLayersAndRefresh(n, n - 1, true, true);
}

void TSimSupport::RotateThreeLayers(bool forward)
{
    TLayerManager* m = Layers();
    if (!m || m->Count() < 3) return;
    if (forward) {
        SwapLayersAndRefresh(1, 2, true, true);
        SwapLayersAndRefresh(0, 1, true, true);
    } else {
        SwapLayersAndRefresh(0, 1, true, true);
        SwapLayersAndRefresh(1, 2, true, true);
    }
    GenerateAllLayerSDF();
}

void TSimSupport::FlipArtwork(bool allLayers)
{
    if (FPaper) FPaper->Flip(allLayers);
    if (OnCachesDirty) OnCachesDirty();
    if (OnRefreshThumbnails) OnRefreshThumbnails();
}

void TSimSupport::RebuildDistMaps()
{
    FSim.RebuildDistributions();
    // Both copies hold the rebuilt populations: a scissored pass keeps the write copy outside
    // its region, which must not bring back the populations of the undone state.
    TGLMatLibPingPong& lbm = FSim.LBMSet();
    lbm.CopyPingToPong(lbm.IndexOf("Dist1Map"));
    lbm.CopyPingToPong(lbm.IndexOf("Dist2Map"));
}

void TSimSupport::GenerateLayerSDF(int layerIndex)
{
    if (Display) {
        Display->SDFGenerator().GenerateLayerSDF(layerIndex);
        return;
    }
    TLayerManager* m = Layers();
    const int active = m ? m->ActiveLayerIndex() : 0;
    if (layerIndex != active) {
        if (FPaper && FPaper->OnRegenerateLayerSDF) FPaper->OnRegenerateLayerSDF(layerIndex);
        return;
    }
    // The active layer's field is the one the colour-flow programs read: "SDFMap00".
    FSim.SDFSourceMask = &FSim.WetMaskSet().Read("MaskMap");
    FSim.SDFSourceIsInactiveLayer = false;
    FSim.SDFTarget = &FSim.MLTempSDF().At(0).Texture();
    struct TReset {
        TModPaintSim& S;
        ~TReset() { S.SDFSourceMask = nullptr; S.SDFTarget = nullptr; }
    } reset{FSim};
    FSim.Render(FSim.FBOSDFGen);
}

void TSimSupport::GenerateAllLayerSDF()
{
    const int count = Layers() ? Layers()->Count() : 1;
    for (int i = 0; i < count; ++i) GenerateLayerSDF(i);
}

namespace {

TUndoOperation LayerStep(TUndoAction action, int param, int param2)
{
    TUndoOperation op = NewUndoOperation(action, WholeTextureRect, true, TQuarter::qtUndefined, param);
    op.Param2 = param2;
    return op;
}

} // namespace

void TSimSupport::UserCycleLayers(bool forward)
{
    FUndo->SaveToUndo(true, LayerStep(TUndoAction::uaLayerCycle, forward ? 1 : 0, 0), true);
    RotateThreeLayers(forward);
    if (OnRecordCommand) OnRecordCommand('L', {1, forward ? 1.0f : 0.0f});
}

void TSimSupport::UserMoveLayer(int srcIndex, int dstIndex)
{
    FUndo->SaveToUndo(true, LayerStep(TUndoAction::uaLayerMove, srcIndex, dstIndex), true);
    PerformUndoLayerMove(srcIndex, dstIndex, false);
    if (OnRecordCommand) OnRecordCommand('L', {0, float(srcIndex), float(dstIndex)});
}

void TSimSupport::UserSwapLayers(int index0, int index1)
{
    FUndo->SaveToUndo(true, LayerStep(TUndoAction::uaLayerSwap, index0, index1), true);
    PerformUndoLayerSwap(index0, index1);
    if (OnRecordCommand) OnRecordCommand('L', {0, float(index0), float(index1)});
}

void TSimSupport::UserCropExpand(const TMargin4i& delta)
{
    if (!FPaper) return;
    TUndoOperation op = LayerStep(TUndoAction::uaCropExpand, 0, 0);
    op.Delta = delta;
    FUndo->SaveToUndo(true, op, true);
    try {
        FPaper->CropExpand(delta);
    } catch (...) {
        // A size the paper refuses changed nothing: no step stays for it.
        FUndo->CancelLastSaveUndo();
        throw;
    }
    if (OnCachesDirty) OnCachesDirty();
}

void TSimSupport::PerformUndoLayerSwap(int i, int j)
{
    const TScreenCacheFreeze freeze(FSim.Engine());
    SwapLayersAndRefresh(i, j, true, true);
}

void TSimSupport::MoveLayer(int srcIndex, int dstIndex)
{
    if (!FPaper) return;
    const std::vector<TLayerInk> inks = LitePlusInks();
    FPaper->MoveLayer(srcIndex, dstIndex);
    if (inks.empty()) return;
    std::vector<int> from(inks.size());
    for (std::size_t i = 0; i < from.size(); ++i) from[i] = int(i);
    const auto src = from.begin() + srcIndex;
    if (srcIndex < dstIndex) std::rotate(src, src + 1, from.begin() + dstIndex + 1);
    else std::rotate(from.begin() + dstIndex, src, src + 1);
    CarryInkColours(inks, from);
}

void TSimSupport::PerformUndoLayerMove(int i, int j, bool reverse)
{
    if (!FPaper) return;
    const TScreenCacheFreeze freeze(FSim.Engine());
    // The undo of a move from i to j takes the layer from j back to i.
    if (reverse)
        MoveLayer(j, i);
    else
        MoveLayer(i, j);
    GenerateAllLayerSDF();
    if (OnCachesDirty) OnCachesDirty();
    if (OnRefreshThumbnails) OnRefreshThumbnails();
}

void TSimSupport::BeforeUndoRestore(const TUndoOperation& op)
{
    FAutoSettler.ReStartTimer(true);
    FSim.CancelDryUp();  // the water a regional settle dried up is put back as it was
    if (op.ActionType == TUndoAction::uaLayerDeleteRev && Layers()) {
        // The layer that follows the one about to be deleted becomes active first.
        int newActive = 0;
        Layers()->GetNextActiveLayerIndex(op.Param, newActive);
        Layers()->DoSetActiveLayerIndex(newActive, false);
    }
}

void TSimSupport::SelectActiveLayer(int index)
{
    TLayerManager* m = Layers();
    if (!m) return;
    index = std::clamp(index, 0, m->Count() - 1);
    if (index != m->ActiveLayerIndex()) m->DoSetActiveLayerIndex(index, true);
    if (OnRefreshThumbnails) OnRefreshThumbnails();
}

void TSimSupport::AfterUndoRestore(const TUndoOperation& op)
{
    // A cancelled stroke's step put back the water's populations and the stroke supplement as
    // they were at pen down. Otherwise Dist0Map alone fixes the water state: the populations
    // follow it and the supplement of a stroke that no longer exists goes. The distance fields
    // follow the restored masks; a step of the active layer alone leaves the other layers'
    // fields as they are (each field costs a full-paper pass chain, most of an undo's time).
    if (!FUndo->ExactRevert()) {
        RebuildDistMaps();
        FSim.TextureOp().ClearTexture(FSim.SupPaintMap());
    }
    if (FPaper) FPaper->OnUndoRedoRestore();
    if (OnRefreshThumbnails) OnRefreshThumbnails();
    if (op.RestoresActiveLayerOnly())
        GenerateLayerSDF(Layers() ? Layers()->ActiveLayerIndex() : 0);
    else
        GenerateAllLayerSDF();
    if (OnCachesDirty) OnCachesDirty();
}

} // namespace quillora
