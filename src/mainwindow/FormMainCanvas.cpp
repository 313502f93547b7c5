// The canvas's frozen buffer: while the painting is rebuilt (layers deleted or merged, an export
// rendering at another size) the canvas keeps showing its last picture instead of drawing a
// painting in between states. The engine asks for it through the window's engine host.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "gl/GLTargetOps.h"

#include "mainwindow/FormMain.h"
#include "mainwindow/CanvasPresenter.h"

#include "brush/BrushHead.h"
#include "brush/BrushLoading.h"
#include "engine/artwork/Paper.h"
#include "engine/undo/UndoManager.h"
#include "gl/GLFBORenderer.h"
#include "gl/GLMaterialLibrary.h"
#include "gl/GLTexture.h"
#include "gl/GLTextureUtils.h"
#include "foundation/Console.h"
#include "foundation/Language.h"
#include "foundation/ui/MessageForm.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/FormThumbnail.h"
#include "mainwindow/HUDController.h"
#include "mainwindow/Notificator.h"
#include "mainwindow/PanelHosts.h"
#include "engine/artwork/LayerManager.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "panels/colors/ColorPanelHost.h"
#include "panels/refimage/UIRefImage.h"
#include "view/CanvasScene.h"
#include "view/HUDScene.h"
#include "view/ThumbnailViewCache.h"
#include "panels/colors/FrColors.h"
#include "params/EngineHost.h"
#include "params/EngineSettings.h"
#include "settings/FormSettings.h"
#include "view/CacheManager.h"
#include "view/ViewCacheScene.h"

#include <QColor>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace quillora {

namespace {

// The engine's calls that reach no part of the program yet (src/mainwindow/NotYet.txt names
// them): nothing is shown.
class TSettingsPanelStandIn {
public:
    void SetProxyCachedObjectsVisible(bool) {}
    void SetScreenViewCacheEnabled(bool) {}
    void SetBoundaryPlanesVisible(bool, bool, bool, bool) {}
    void RecreateSimTextures() {}
};

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The window as the engine's host: the window answers what it shows itself (the frozen view,
// GPU pauses, notices, questions, the view after a recovery) and the paper panel's re-render;
// the settings window's share goes to the settings window, and what reaches nothing yet to the
// stand-in.
class TMainEngineHost final : public TEngineHost {
public:
    explicit TMainEngineHost(TFormMain& main) : FMain(main) {}

    // ---- the settings window's: its undo row and its system mode; the undo and redo buttons
    void OnUndoBufferStackChange(bool isPart2, bool /*needRecreateUndoBuffer*/) override
    {
        // A developer watching the texture inspector sees the undo slots as they now are ("Undo
        // buf"); without it the undo planes go, as the slots they showed may be freed now (at
        // either half of a change).
        if (FMain.Session() && FMain.Display().UserLevel() > 2 && FMain.HUD().TextureInspectorVisible())
            FMain.HUD().UndoSlotsChanged(FMain.Session()->Settings().Checked(TSettingId::sCheckBox_DebugUndoBuffer));
        if (isPart2) return;  // the second half of a change: the first showed it
        if (TFormSettings* settings = Settings(); settings && FMain.Session())
            settings->ShowUndoBufferUse(FMain.Session()->Undo().TotalBufferUsed());
        FMain.Commands().UpdateUndoRedoEnabled();
    }
    void ReportMemoryUsage(int freeMB) override
    {
        if (TFormSettings* settings = Settings()) settings->ReportMemoryUsage(freeMB);
    }
    void SetSystemMode(TSystemMode mode) override
    {
        if (TFormSettings* settings = Settings()) settings->SetSystemMode(int(mode));
    }
    // The painter switched a lite painting to the full mode: asked by the settings window, whose
    // list the switch came from (by the window itself when the program made none).
    bool ConfirmLiteToFullConversion() override
    {
        const TFramebufferRestore keep;
        FMain.SetPauseForDialogInteraction(true);
        TFormSettings* settings = Settings();
        const bool yes = settings ? settings->ConfirmLiteToFullConversion()
                                  : ShowMessageDialog(Tr("Confirmation"), TFormSettings::LiteToFullQuestion(), mbYes | mbNo,
                                                      89, QColor(0, 120, 215), false) == mrYes;
        FMain.SetPauseForDialogInteraction(false);
        FMain.Canvas()->makeCurrent();
        return yes;
    }
    // ---- thumbnails and the stroke's notices
    // What shows the painting small: the navigator, by its update mode (the layers panel's rows
    // follow the painting in the window's frame steps). Unless forced, only while no stroke runs.
    void RefreshThumbnails(bool layersOnly, bool force) override
    {
        if (!force && FMain.Stroking()) return;
        if (layersOnly) return;  // the layers panel's rows follow by themselves
        if (TNavigator* navigator = FMain.Tools().Navigator()) navigator->RefreshPerUpdateMode(FMain.Stroking());
    }
    // Nothing shows which buttons these are: the panels update their own.
    void UpdateButtonStates(bool /*paperCleared*/) override {}
    // A stroke started: in quick-stroke mode one that neither pushes nor adjusts pigment is
    // drawn alone over a frozen picture of the canvas. (The paper operations' flow is never set
    // to thaw at a stroke's start.)
    void OnStrokeDown() override
    {
        TPaintingSession* session = FMain.Session();
        if (!session || !FMain.HUD().HasScene()) return;
        TQuickStrokeMode& quick = FMain.HUD().Scene().QuickStrokeMode;
        const TSimBrushInput& brush = session->Sim().Brush;
        if (quick.Enabled() && !brush.PusherMode && !brush.PigmentAdjusterMode) quick.Begin(brush.EraserOn());
    }
    // A stroke ended: the full display comes back in quick-stroke mode (also after a quick
    // stroke whose mode was switched off meanwhile); the thumbnails show it once the frame that
    // ended it is over (the layers panel's alone in the lite-only mode).
    void OnStrokeUp() override
    {
        if (FMain.Session() && FMain.HUD().HasScene()) {
            TQuickStrokeMode& quick = FMain.HUD().Scene().QuickStrokeMode;
            if (quick.Enabled() || quick.Active) quick.End();
        }
        QTimer::singleShot(0, &FMain, [this] {
            const bool liteOnly = FMain.Session() && FMain.Session()->Engine().LiteModeOnly();
            RefreshThumbnails(liteOnly, false);
        });
    }
    // ---- the parts still to be reached
    // Nothing to do: the window's frame step turns the moisture view with the canvas itself.
    void OnViewAngleChange(float /*angleInDeg*/) override {}
    // The brush's wetness changed (a key, the dial, a drag, a replay): the colour panel's wetness
    // slider shows it. (The dry-brush amount does not follow it here: a replay in the window
    // would then paint otherwise than the same replay without one.)
    void OnMasterWetnessChange(int /*easyLevel*/) override
    {
        TPaintingSession* session = FMain.Session();
        if (!session) return;
        session->Settings().SetValue(TSettingId::sFrameSlider_Master_Wetness,
                                     session->Head().BrushLoading->MasterWetness().Value);
    }
    // The brush's very-easy wetness as the ink runs down along a stroke, or as it was set: the
    // colour panel's brush-pen page shows it on its bar, with the level the brush was loaded at.
    void DisplayWetnessInSimpleUI(float reloadWetness, float wetness) override
    {
        if (TFrColors* colors = FMain.Tools().ColorPanel()) colors->DisplayWetnessInSimpleUI(reloadWetness, wetness);
    }
    // ---- the colour panel's: its RGBA switch, or the same switch made here before it exists
    bool AskSwitchToRGBAMode(std::string_view featureName) override
    {
        // Asked in the middle of the engine's GL work (a partial settle): a conversion's question
        // draws with the window's own state, which is put back for the work to go on.
        const TFramebufferRestore keep;
        FMain.SetPauseForDialogInteraction(true);
        const bool rgba = FMain.Tools().ColorPanel() ? FMain.Tools().ColorPanel()->AskSwitchToRGBAMode(featureName)
                                             : FMain.ApplyArtworkAlphaMode(TFrColors::DefaultRGBAMode);
        FMain.SetPauseForDialogInteraction(false);
        FMain.Canvas()->makeCurrent();
        return rgba;
    }
    // ---- the system mode's reach: the painting's record, the view caches, the brush's wetness
    // The program's engine converts a lite painting itself (the support objects bind it).
    void ConvertLiteToFull() override {}
    // The painting keeps its mode: it is saved with it, and its layer pans snap to its grid.
    void SetArtworkSystemMode(TSystemMode mode) override
    {
        if (FMain.Session()) FMain.Session()->Paper().ArtworkInfo.SystemMode = int(mode);
    }
    void SetCacheSimplifiedMode(bool liteMode) override
    {
        if (TCacheManager* caches = FMain.CacheManager()) caches->SetSimplifiedMode(liteMode);
    }
    // The lite modes offer ten easy wetness levels instead of twelve.
    void SetMasterWetnessLiteMode(bool liteMode) override
    {
        if (FMain.Session()) FMain.Session()->Head().BrushLoading->MasterWetness().SetLiteMode(liteMode);
    }
    // Nothing to do ahead: the lite programs are loaded by the passes that first draw with them.
    void LoadShadersForLiteMode() override {}
    // Nothing to do ahead: every program is compiled when it is first bound.
    void PreloadShaders(bool /*force*/) override {}
    // The canvas composes the painting with the program the settings pick (the wet area shown,
    // the drying flash, the eraser's residue; the lite modes' own composite).
    void SetCacheCompositeProgram(std::string_view program) override
    {
        FMain.SetCacheCompositeProgram(program);
    }
    // The Debug page's paper visualisation: the view caches draw the active layer with the debug
    // program, showing the map the list names, until "Normal" is picked again.
    void SetPaperDisplayProgram(std::string_view /*program*/) override
    {
        if (TPaintingSession* session = FMain.Session()) session->Display().DebugVisMode = session->Engine().DebugVisMode();
    }
    void SetProxyCachedObjectsVisible(bool visible) override { FSettings.SetProxyCachedObjectsVisible(visible); }
    void SetScreenViewCacheEnabled(bool enabled) override { FSettings.SetScreenViewCacheEnabled(enabled); }
    void SetBoundaryPlanesVisible(bool group, bool lbm, bool mask, bool paintMap) override
    {
        FSettings.SetBoundaryPlanesVisible(group, lbm, mask, paintMap);
    }
    void RecreateSimTextures() override { FSettings.RecreateSimTextures(); }
    // Nothing to do: the pen's handler reads no packets differently while power is saved.
    void SetIgnoreIdlePenPackets(bool /*ignore*/) override {}
    // ---- the paper panel's: a display setting changed, every cache draws anew
    void RefreshRendering() override { FMain.UpdateAllCache(); }

    // ---- the window's own
    void MarkAllCachesDirtyByContent() override { FMain.UpdateAllCache(); }
    void SetFrameLoopPaused(bool paused) override { FMain.SetSimulationPausedByUser(paused); }
    void WetWholePaper() override { FMain.Commands().WetWholePaper(); }
    void FreezeViewer() override { FMain.FreezeViewBuffer(); }
    void MeltViewer() override { FMain.MeltViewBuffer(); }
    // The undo store's GPU copies run on the GUI thread inside a frame or a command: no frame
    // can come between, and pausing the window there would also stop the pen mid-stroke.
    void PushPauseGPU() override {}
    void PopPauseGPU() override {}
    void ShowNotification(std::string_view title, std::string_view message) override
    {
        FMain.Aids().Notificator().ShowNotification(std::string(title), std::string(message));
    }
    void SetBrushHintShowForEyeDropper(bool on) override { FMain.HUD().Scene().BrushHint.SetShowForEyeDropper(on); }
    void Display(std::string_view message) override
    {
        if (auto* c = Console()) c->Display(message);
    }
    bool AskExpandPaperForImport(std::string_view question) override { return AskYesNo(Tr("Import"), Q(question)); }
    // A GPU fault: the user is told once the frame that met it has ended; recovery goes on.
    void ReportError(std::string_view message, std::string_view tip) override
    {
        const QString text = Q(message) + QStringLiteral("\n\n") + Q(tip);
        Display(std::string(message));
        QTimer::singleShot(0, &FMain, [text] { ShowErrorDialog(Tr("Error Notice"), text, false); });
    }
    void RecoverFromBrushDown() override { FMain.RecoverFromBrushDown(); }
    void ResetView() override { FMain.View().ResetView(0); }
    bool AskRestartApp(std::string_view question) override { return AskYesNo(Tr("Error Notice"), Q(question)); }
    // Asked in the middle of a frame's recovery: the painting ends only once that frame has
    // left the painting's code.
    void RestartApp() override
    {
        QTimer::singleShot(0, &FMain, [main = &FMain] { main->RestartProgram(); });
    }

private:
    static QString Tr(const char* text) { return QString::fromStdString(Translate(text)); }
    TFormSettings* Settings() const { return dynamic_cast<TFormSettings*>(FMain.Commands().Hooks.Settings); }
    // Asked in the middle of the engine's GL work: while the question is up the window draws
    // with its own state, which is put back for the work to go on.
    bool AskYesNo(const QString& caption, const QString& question)
    {
        const TFramebufferRestore keep;
        FMain.SetPauseForDialogInteraction(true);
        const int answer = ShowMessageDialog(caption, question, mbYes | mbNo, 89, QColor(0, 120, 215), false);
        FMain.SetPauseForDialogInteraction(false);
        FMain.Canvas()->makeCurrent();
        return answer == mrYes;
    }

    TFormMain& FMain;
    TSettingsPanelStandIn FSettings;
};

} // namespace

void TFormMain::RestartProgram()
{
    if (auto* c = Console()) c->Display("Restarting the program");
    if (OnRestart) OnRestart();
    else FLife.AppExit(true, true);
}

TGLSceneViewer::~TGLSceneViewer()
{
    FPresenter->Release();
    if (FFrozenPicture && FFrozenPicture->IsAllocated() && context()) {
        makeCurrent();
        FFrozenPicture.reset();
        doneCurrent();
    }
}

void TGLSceneViewer::Freeze()
{
    if (FFreezeDepth++ > 0 || !FContextGood || !context()) return;
    // The widget's framebuffer still holds the last picture: it is only discarded when the next
    // paint begins, so it is kept now.
    makeCurrent();
    // Asked in the middle of the painting's own passes: their framebuffer and scissor stay.
    const TFramebufferRestore keep;
    const int w = int(std::lround(width() * devicePixelRatioF())), h = int(std::lround(height() * devicePixelRatioF()));
    if (!FFrozenPicture) FFrozenPicture = std::make_unique<TGLTexture>();
    FFrozenPicture->SetLabel("FrozenCanvas");
    FFrozenPicture->InitFormatSize(std::max(w, 1), std::max(h, 1), TGLTextureFormat::tfRGBA);
    TTextureFramebuffer target(*FFrozenPicture);
    if (target.Complete() && w > 0 && h > 0) {
        BlitFramebufferColor(defaultFramebufferObject(), target.Id(), w, h);
        FFrozenPicture->NoteContentChanged();
    } else {
        FFrozenPicture->Release();
    }
}

void TGLSceneViewer::Melt()
{
    if (FFreezeDepth == 0) return;  // unbalanced: nothing was frozen
    if (--FFreezeDepth > 0) return;
    if (FFrozenPicture && FFrozenPicture->IsAllocated() && context()) {
        makeCurrent();
        FFrozenPicture->Release();
    }
    RequestFrame();
}

bool TGLSceneViewer::PaintFrozen()
{
    // Nothing kept, or the canvas has another size now: the kept picture cannot fill it, so the
    // canvas is drawn as usual.
    const int w = int(std::lround(width() * devicePixelRatioF())), h = int(std::lround(height() * devicePixelRatioF()));
    if (!FFrozenPicture || !FFrozenPicture->IsAllocated() || FFrozenPicture->Width() != w ||
        FFrozenPicture->Height() != h)
        return false;
    TTextureFramebuffer source(*FFrozenPicture);
    if (!source.Complete()) return false;
    BlitFramebufferColor(source.Id(), defaultFramebufferObject(), w, h);
    BindFramebuffer(defaultFramebufferObject());
    return true;
}

// ---- frozen view buffer

void TFormMain::CreateEngineHost()
{
    FEngineHost = std::make_unique<TMainEngineHost>(*this);
    if (FOptions.Host == nullptr) FOptions.Host = FEngineHost.get();
}

void TFormMain::FreezeViewBuffer() { FCanvas->Freeze(); }

void TFormMain::MeltViewBuffer() { FCanvas->Melt(); }

// ---- tool windows and panels: what the window gives them

void TFormMain::PaperSizeChanged()
{
    UpdateFitSceneScale();
    if (FSession && FCanvasScene) {
        const TDim2D paint = FSession->Sim().GridDim(TSimGrid::sgPaint), lbm = FSession->Sim().GridDim(TSimGrid::sgLBM);
        FCanvasScene->SetPaperDimension(FSession->Sim().PaperSize(), paint, lbm);
    }
    FTools.PaperSizeChanged();  // the size display, the layer thumbnails, the navigator
    // A light-boxed overlay is boxed anew.
    if (FAids.OverlayPanel() && FAids.OverlayPanel()->ImageLoaded() && FAids.OverlayPanel()->LightboxLevel() >= 0) {
        if (Canvas()) Canvas()->makeCurrent();
        FAids.OverlayPanel()->ApplyLightBox();
    }
    FViewStep = -1;  // the next frame redraws the whole view
    UpdateFPSOrZoomDisplay();  // the caption names the picture's size
    ResetIdle();
    UpdateAllCache();
}

TBitmap32 TFormMain::RenderWholeView(TDim2D size)
{
    if (!FSession || !FViewCaches || !FViewScene || size.Width <= 0 || size.Height <= 0 || !FCanvas->isValid()) return {};
    FCanvas->makeCurrent();
    TThumbnailViewCache& cache = *FViewCaches->Thumbnailing;
    TGLMaterialLibrary& thumbs = FSession->Sim().MLThumbnails();
    const TLayerManager& layers = FSession->Layers();
    if (!cache.Initialized()) {
        TViewCache::TInitOptions o;
        o.Extras = &thumbs;
        o.FixedNames = {"MainThumb"};
        o.Camera = &FCamera;
        o.Scene = FViewScene.get();
        o.LayerCount = layers.Count();
        o.UseMipmap = false;
        o.Transparent = true;
        o.AutoRenderExtras = true;
        cache.Init2(o);
        cache.OnConsole = [](const std::string& line) {
            if (auto* c = Console()) c->Display(line);
        };
        cache.Ready = true;
    }
    while (cache.LayerCount() < layers.Count()) cache.AddLayer(cache.LayerCount());
    while (cache.LayerCount() > layers.Count()) cache.DeleteLayer(cache.LayerCount() - 1);
    cache.SetActiveLayerIndex(layers.ActiveLayerIndex());
    cache.PaintMapDim = FSession->Sim().GridDim(TSimGrid::sgPaint);
    cache.SetFrameDim(size.Width, size.Height);
    cache.SetEnabled(true);
    cache.RenderNow(true);
    cache.SetEnabled(false);  // it renders when the navigator asks, not with the canvas
    TBitmap32 out;
    if (TGLTexture* t = GetMaterialTextureByName(thumbs, "MainThumb"); t && t->IsAllocated()) TextureToBitmap32(t, out);
    BindFramebuffer(FCanvas->defaultFramebufferObject());
    return out;
}

std::unique_ptr<TColorPanelHost> TFormMain::MakeColorPanelHost() { return MakeMainColorHost(*this); }

} // namespace quillora
