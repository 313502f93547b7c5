// The paper operations panel in its tool window: made with the painting, reached by F4, and the
// owner of the wet-area lock (K) and the flow hold (F). Its settle progress follows the settle
// countdown every frame, as the brush panel's does.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "foundation/ui/UIHelpers.h"

#include "mainwindow/FormMain.h"

#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/PaintSimDimensions.h"
#include "foundation/Bitmap32.h"
#include "view/CanvasScene.h"
#include "view/ScreenCache.h"
#include "engine/support/SimSupport.h"
#include "foundation/Console.h"
#include "foundation/GlobalPaths.h"
#include "engine/undo/UndoManager.h"
#include "engine/gpu/TextureOp.h"
#include "gl/GLTextureUtils.h"
#include "gl/CanvasCamera.h"
#include "panels/paper/ThumbMoisture.h"
#include "foundation/Language.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/FormDockable.h"
#include "mainwindow/FormMainCommands.h"
#include "panels/FrBrush.h"
#include "panels/HUDSettlePaint.h"
#include "panels/layers/FrLayers.h"
#include "panels/paper/FrPaperOp.h"
#include "panels/refimage/UIRefImage.h"
#include "mainwindow/FormThumbnail.h"

#include <QAction>
#include <QOpenGLContext>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QToolButton>

#include <algorithm>

namespace quillora {

namespace {

// The paper operations panel's window: 610 pixels high as designed.
class TFormPaperOp final : public TFormDockable {
public:
    TFormPaperOp(TFrPaperOp& frame, QWidget* parent) : TFormDockable(parent)
    {
        setObjectName(QStringLiteral("FormPaperOp"));
        SetCaption(Tr("Paper Operation"));
        SetContentFrame(&frame);
        resize(300, 610);
    }
};

} // namespace

// The main window as the paper operations panel's host.
class TMainPaperOpHost final : public TPaperOpPanelHost, public TPaperOperationsCommands {
public:
    explicit TMainPaperOpHost(TFormMain& main) : FMain(main) {}
    QAction* Action(const std::string& name) override { return FMain.Commands().Action(QString::fromStdString(name)); }
    void SettlePaint(float degree) override { FMain.Commands().SettlePaintAt(degree); }
    void LiftPaint(bool global, float degree) override { FMain.Commands().LiftPaintAt(global, degree); }
    void ApplyWetAreaLock(int mode) override { FMain.Commands().ApplyWetAreaLock(mode); }
    void Wake() override
    {
        FMain.ResetIdle();
        FMain.UpdateAllCache();
        if (FMain.Canvas()) FMain.Canvas()->update();
    }
    int UserLevel() override { return FMain.UserLevel(); }
    int MaxOutputSize() override { return std::min(2 * MaxSimTextureSize(), 32768); }
    QImage RenderArtwork(int width, int height) override
    {
        TScreenCache* cache = FMain.ScreenCaching();
        if (!cache || width <= 0 || height <= 0) return {};
        FMain.Canvas()->makeCurrent();
        TBitmap32 bitmap;
        if (!cache->RenderToBitmap(width, height, &bitmap, false, true, true) || bitmap.Empty()) return {};
        const QImage view(reinterpret_cast<const uchar*>(bitmap.Pixels().data()), bitmap.Width(), bitmap.Height(),
                          bitmap.Width() * 4, QImage::Format_ARGB32);
        return view.copy();
    }
    void NoteArtworkChange() override
    {
        FMain.Commands().NoteChange();
        FMain.Commands().UpdateUndoRedoEnabled();
    }
    void ShowError(const QString& text) override
    {
        if (auto* c = Console()) c->Display(text.toStdString());
        ShowErrorDialog(Tr("Error Notice"), text, false);
    }
    void MakeCurrent() override { FMain.Canvas()->makeCurrent(); }
    bool PromptSaveArtwork() override { return FMain.Commands().PromptSaveArtwork(TPromptType::ptPaperChange, ""); }
    void PaperReplaced() override
    {
        FMain.Session()->Undo().Clear();  // its steps belong to a sheet of another size
        FMain.Commands().SetNeedPromptSave(false);
        FMain.Commands().UpdateUndoRedoEnabled();
    }
    bool MoisturePicture(TMoistureView& view, int width, int height) override
    {
        if (!FMain.Session() || !FMain.Canvas() || width <= 0 || height <= 0) return false;
        FMain.Canvas()->makeCurrent();
        return view.RenderPicture(FMain.Session()->Sim(), width, height);
    }
    TQuarter BrushQuarter() override { return FMain.BrushQuarter(); }
    bool AskYesNo(const QString& text) override
    {
        return ShowMessageDialog(Tr("Confirmation"), text, mbYes | mbNo, 0, QColor(0, 128, 255), false) == mrYes;
    }
    bool ChooseNewPaper() override { return FMain.PaperOpPanel() && FMain.PaperOpPanel()->ShowSetPaperSizeDialog(true); }
    void TogglePaperOperationsPage() override
    {
        if (FMain.PaperOpWindow() && FMain.PaperOpWindow()->isVisible()) FMain.PaperOpWindow()->hide();
        else FMain.ShowPaperOpWindow();
    }
    void ToggleFreezeFlow() override
    {
        if (FMain.PaperOpPanel()) FMain.PaperOpPanel()->ToggleFreezeFlow();
    }
    void ToggleWetAreaLock() override
    {
        if (FMain.PaperOpPanel()) FMain.PaperOpPanel()->ToggleWetAreaLock();
    }

private:
    TFormMain& FMain;
};

void TFormMain::CreatePaperOpPanel()
{
    if (FPaperOpPanel || !FSession) return;
    auto host = std::make_unique<TMainPaperOpHost>(*this);
    FPaperOpPanel = new TFrPaperOp(*FSession, *host, nullptr);
    FFormPaperOp = new TFormPaperOp(*FPaperOpPanel, this);
    FFormPaperOp->MagnetTarget = this;
    addDockWidget(Qt::RightDockWidgetArea, FFormPaperOp);
    FLayout.RestoreToolWindow(*FFormPaperOp);
    FFormPaperOp->hide();  // F4 shows it
    // Every new size of the paper (the size dialog, an undo of one, an opened artwork) reaches
    // the view, the caches and the size display.
    FSession->OnPaperSizeChanged = [this](const TPaintSimDimensons& dims, const TCropExpandOp&) {
        PaperSizeChanged();
        if (auto* c = Console(); c && FPaperOpPanel)
            c->Display("Setting paper to " + FPaperOpPanel->SizeText().toStdString() + " (" +
                       dims.TargetPaintMapDim.AsText() + " px)");
    };
    Commands().Hooks.PaperOp = host.get();
    FPaperOpHost = std::move(host);
    // The paper formats are the painter's, kept between runs by a window with a settings store.
    FPaperOpPanel->InitProfileManagers(FormStorage ? GlobalPaths().INIFileCustomPath : std::string());
    // The settling timer: a floating tool window, hidden until the brush panel's button asks.
    FSettleTimer = new TFormHUDSettlePaint(FSession->Settings(), FSession->Support().AutoSettler(),
                                           [this](float degree) { Commands().SettlePaintAt(degree); }, this);
    FSettleTimer->MagnetTarget = this;
    addDockWidget(Qt::RightDockWidgetArea, FSettleTimer);
    FSettleTimer->setFloating(true);
    FLayout.RestoreToolWindow(*FSettleTimer);
    FSettleTimer->hide();
    FSettleTimer->OnClosedByUser = [this] {
        if (FBrushPanel)
            if (auto* b = FBrushPanel->findChild<QToolButton*>(QStringLiteral("Button_Toggle_HUDSettlePaintTimer"))) b->setChecked(false);
    };
    // The settings window's "Settling Timer": as the brush panel's button, which follows it.
    Commands().Registry().Bind("Action_Show_Settle_Timer", "paper operations", [this] {
        auto* button = FBrushPanel ? FBrushPanel->findChild<QToolButton*>(QStringLiteral("Button_Toggle_HUDSettlePaintTimer")) : nullptr;
        if (button) button->setChecked(!FSettleTimer->isVisible());
        else ShowSettleTimer(!FSettleTimer->isVisible());
    });
    // The view's turn reaches the gravity (a tilt to the right stays to the right on screen); the
    // moisture view follows the tilt every frame and the paper's moisture ten times a second.
    FrameSteps.push_back([this, lastPicture = std::make_shared<QElapsedTimer>()] {
        if (!FSession || !FPaperOpPanel) return;
        TSimSupport& support = FSession->Support();
        const float angle = FCamera.AngleDeg();
        // The camera turns the paper counter-clockwise on screen; the gravity counts the view's
        // turn the other way round, so that it turns the painter's tilt back onto the paper.
        if (-angle != support.SurfaceGravity.ViewAngle()) {
            support.SurfaceGravity.SetViewAngle(-angle);
            support.UpdateEnvironment();
            if (TThumbMoisture* view = FPaperOpPanel->MoistureView()) view->SetViewRotateAngle(angle);
        }
        if (!FPaperOpPanel->MoistureThumbVisible()) return;
        const bool picture = !lastPicture->isValid() || lastPicture->elapsed() >= 100;
        if (picture) lastPicture->start();
        FPaperOpPanel->MoistureView()->Follow(picture);
    });
    // The settle countdown's progress, in this panel, the brush panel and the settling timer.
    FrameSteps.push_back([this] {
        if (!FSession || !FPaperOpPanel) return;
        const TAutoSettler& settler = FSession->Support().AutoSettler();
        FPaperOpPanel->ShowSettleProgress(settler.Progress(), settler.ProgressMax());
        if (FSettleTimer && FSettleTimer->isVisible()) FSettleTimer->Follow();
        if (FBrushPanel)
            if (auto* bar = FBrushPanel->findChild<QProgressBar*>(QStringLiteral("ProgressBar_AutoSettle"))) {
                if (bar->maximum() != settler.ProgressMax()) bar->setMaximum(settler.ProgressMax());
                if (bar->value() != settler.Progress()) bar->setValue(settler.Progress());
            }
    });
}

void TFormMain::PaperSizeChanged()
{
    UpdateFitSceneScale();
    if (FSession && FCanvasScene) {
        const TDim2D paint = FSession->Sim().GridDim(TSimGrid::sgPaint), lbm = FSession->Sim().GridDim(TSimGrid::sgLBM);
        FCanvasScene->SetPaperDimension(FSession->Sim().PaperSize(), paint, lbm);
    }
    if (FPaperOpPanel) FPaperOpPanel->UpdatePaperDimensonsDisplay();
    // What shows the painting small follows its new shape; a light-boxed overlay is boxed anew.
    if (FLayersPanel) FLayersPanel->RefreshThumbnails();
    if (FNavigator) FNavigator->RefreshPerUpdateMode(false);
    if (FAids.OverlayPanel() && FAids.OverlayPanel()->ImageLoaded() && FAids.OverlayPanel()->LightboxLevel() >= 0) {
        if (Canvas()) Canvas()->makeCurrent();
        FAids.OverlayPanel()->ApplyLightBox();
    }
    FViewStep = -1;  // the next frame redraws the whole view
    UpdateFPSOrZoomDisplay();  // the caption names the picture's size
    ResetIdle();
    UpdateAllCache();
}

void TFormMain::ShowPaperOpWindow()
{
    if (!FFormPaperOp) return;
    if (FFormPaperOp->isFloating()) {
        FFormPaperOp->show();
        FFormPaperOp->raise();
    } else {
        FFormPaperOp->DockToPageControl(this);
    }
    if (FPaperOpPanel) FPaperOpPanel->UpdatePaperDimensonsDisplay();
}

void TFormMain::ShowSettleTimer(bool on)
{
    if (!FSettleTimer) return;
    if (!on) {
        FSettleTimer->hide();
        return;
    }
    FSettleTimer->show();
    FSettleTimer->raise();
    FSettleTimer->Follow();
}

void TFormMain::FreePaperOpPanel()
{
    delete FSettleTimer;
    FSettleTimer = nullptr;
    const bool canvasCurrent = FCanvas && FCanvas->context() && QOpenGLContext::currentContext() == FCanvas->context();
    delete FFormPaperOp;  // and the panel in it
    FFormPaperOp = nullptr;
    // A GL view's end leaves no context current: the painting's goes on being current.
    if (canvasCurrent) FCanvas->makeCurrent();
    FPaperOpPanel = nullptr;
    if (FCommands) FCommands->Hooks.PaperOp = nullptr;
    FPaperOpHost.reset();
}

} // namespace quillora
