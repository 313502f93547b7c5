#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "foundation/ui/UIHelpers.h"

#include "mainwindow/ToolWindowsController.h"
#include "mainwindow/SceneViewer.h"

#include "engine/artwork/ArtworkInfo.h"
#include "engine/artwork/LayerManager.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/PaintSimDimensions.h"
#include "engine/support/AlphaModeMan.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "files/BatchProcess.h"
#include "files/Progress.h"
#include "files/Snapshotter.h"
#include "files/ui/DialogSnapshot.h"
#include "foundation/Bitmap32.h"
#include "foundation/Console.h"
#include "foundation/GlobalPaths.h"
#include "foundation/Language.h"
#include "foundation/ui/DialogProgress.h"
#include "foundation/ui/FormDockable.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModalAnswerer.h"
#include "gl/CanvasCamera.h"
#include "gl/GLTargetOps.h"
#include "input/AdjustmentCurve.h"
#include "input/InputManager.h"
#include "input/StrokeRecorder.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/FormThumbnail.h"
#include "mainwindow/FrameLoopController.h"
#include "mainwindow/MainWindowRules.h"
#include "mainwindow/PanelHosts.h"
#include "mainwindow/PictureAidsController.h"
#include "mainwindow/TaskDialog.h"
#include "mainwindow/WindowBatchHost.h"
#include "mainwindow/WindowLayoutController.h"
#include "panels/FrBrush.h"
#include "panels/HUDSettlePaint.h"
#include "panels/colors/ColorPanelHost.h"
#include "panels/colors/FrColors.h"
#include "panels/colors/HUDColorPicker.h"
#include "panels/curves/FormCurves.h"
#include "panels/effects/FrSFX.h"
#include "panels/layers/FrLayers.h"
#include "panels/oil/FrOilPaint.h"
#include "panels/paper/FrPaperOp.h"
#include "panels/paper/ThumbMoisture.h"
#include "panels/papermat/FrPaperMat.h"
#include "panels/refimage/UIRefImage.h"
#include "params/SettingsModel.h"
#include "params/SimulationSettings.h"
#include "view/ScreenCache.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLocale>
#include <QMainWindow>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <utility>

namespace quillora {

namespace {

// ---- the windows

// The layers panel's window: docked beside the canvas; closing a floating one docks it back.
// 444 pixels high as designed, at most 350 wide.
class TFormLayers final : public TFormDockable {
public:
    TFormLayers(TFrLayers& frame, QWidget* parent) : TFormDockable(parent)
    {
        setObjectName(QStringLiteral("FormLayers"));
        SetCaption(Tr("Layers"));
        SetContentFrame(&frame);
        setMaximumWidth(350);
        resize(300, 444);
    }
};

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

// The paper material panel's window: docked beside the canvas; closing a floating one docks it
// back. 629 pixels high as designed.
class TFormPaperMat final : public TFormDockable {
public:
    TFormPaperMat(TFrPaperMat& frame, QWidget* parent) : TFormDockable(parent)
    {
        setObjectName(QStringLiteral("FormPaperMat"));
        SetCaption(Tr("Paper Material"));
        SetContentFrame(&frame);
        resize(300, 629);
    }
};

// The window of the effects panel: docked beside the canvas; closing a floating one docks it back.
// 806 pixels high as designed, at most 350 wide.
class TFormSFX final : public TFormDockable {
public:
    TFormSFX(TFrSFX& frame, QWidget* parent) : TFormDockable(parent)
    {
        setObjectName(QStringLiteral("FormSFX"));
        SetCaption(Tr("Special Effects"));
        SetContentFrame(&frame);
        setMaximumWidth(350);
        resize(300, 806);
    }
};

// The window of the oil-paint panel: 347 x 447 as designed, rolled up to its caption.
class TFormOilPaint final : public TFormDockableRollUp {
public:
    TFormOilPaint(TFrOilPaint& frame, QWidget* parent) : TFormDockableRollUp(parent)
    {
        setObjectName(QStringLiteral("FormOilPaint"));
        SetCaption(Tr("Oil Paint"));
        SetContentFrame(&frame);
        resize(347, 447);
    }
};

// ---- the panels' hosts

// The layers panel's host: it reaches the layer commands through the action table.
class TMainLayersHost final : public TLayersPanelHost, public TLayersPanelCommands {
public:
    TMainLayersHost(TToolWindowsHost& host, TToolWindowsController& tools) : FHost(host), FTools(tools) {}
    void RunAction(const std::string& name) override
    {
        if (QAction* a = FHost.Commands().Action(QString::fromStdString(name)); a && a->isEnabled()) a->trigger();
    }
    bool ActionEnabled(const std::string& name) override
    {
        QAction* a = FHost.Commands().Action(QString::fromStdString(name));
        return a && a->isEnabled();
    }
    void LayerMove(int srcIndex, int dstIndex) override { FHost.Commands().UserLayerMove(srcIndex, dstIndex); }
    void LayerSwap(int index0, int index1) override { FHost.Commands().UserLayerSwap(index0, index1); }
    void SetActiveLayer(int index) override
    {
        TPaintingSession* s = FHost.Session();
        if (!s || FHost.Stroking() || index < 0 || index >= s->Layers().Count()) return;
        FHost.CanvasWidget()->makeCurrent();
        s->Layers().SetActiveLayerIndex(index);
        FHost.UpdateAllCache();
        FHost.CanvasWidget()->RequestFrame();
    }
    void LayerLookChanged() override
    {
        FHost.UpdateAllCache();
        FHost.ResetIdle();
        FHost.CanvasWidget()->RequestFrame();
    }
    TBitmap32 LayerThumbnail(int index, int side) override
    {
        TPaintingSession* s = FHost.Session();
        if (!s || index < 0 || index >= s->Layers().Count() || !FHost.CanvasWidget()->isValid()) return {};
        const TDim2D paint = s->Sim().GridDim(TSimGrid::sgPaint);
        const TDim2D dim = paint.ScaleToMax({side, side});
        if (dim.Width <= 0 || dim.Height <= 0) return {};
        // The layer alone on the paper (with its base colour), as a one-layer export shows it.
        std::vector<float> alphas(std::size_t(s->Layers().Count()), 0.0f);
        alphas[std::size_t(index)] = 1.0f;
        FHost.CanvasWidget()->makeCurrent();
        try {
            const TExtraAlphaPush extras(*s, 0.0f, 0.0f, 0.0f);
            return FHost.Aids().Snapshotter().CreateSnapShotBitmap(
                dim, MakeRenderModeTexFlag(TAlphaMode::amNoAlpha, false, TPaperColorMode::pcFullColor), alphas);
        } catch (const std::exception& e) {
            if (auto* c = Console()) c->Display(std::string("Layer thumbnail not made: ") + e.what());
            return {};
        }
    }
    int AskTask(const QString& instruction, const QString& content, const QStringList& buttons,
                const QString& verification, bool& verified) override
    {
        FHost.SetPauseForDialogInteraction(true);
        const TTaskDialogResult r = ShowTaskDialog(&FHost.LaidOutWindow(), QStringLiteral("Quillora"), instruction,
                                                   content, buttons, 0, verification, false);
        FHost.SetPauseForDialogInteraction(false);
        verified = r.Verified;
        return r.Button;
    }
    QString SnapDownTargetText(int factor) override
    {
        TPaintingSession* s = FHost.Session();
        if (!s) return {};
        const TDim2D paint = s->Sim().GridDim(TSimGrid::sgPaint);
        const QLocale locale;
        return QStringLiteral("%1 x %2").arg(locale.toString(qlonglong(paint.Width) * factor),
                                             locale.toString(qlonglong(paint.Height) * factor));
    }
    void BigReferenceChanged() override
    {
        FHost.SetNeedPromptSave(true);
        FHost.ResetIdle();  // the next frame shows it
        FHost.CanvasWidget()->RequestFrame();
    }
    // F5: the window shown, or hidden when it shows.
    void ToggleLayersPage() override
    {
        if (FTools.LayersWindow() && FTools.LayersWindow()->isVisible()) FTools.LayersWindow()->hide();
        else FTools.ShowLayersWindow();
    }

private:
    TToolWindowsHost& FHost;
    TToolWindowsController& FTools;
};

// The paper operations panel's host; it answers the paper rows of the action table too.
class TMainPaperOpHost final : public TPaperOpPanelHost, public TPaperOperationsCommands {
public:
    TMainPaperOpHost(TToolWindowsHost& host, TToolWindowsController& tools) : FHost(host), FTools(tools) {}
    QAction* Action(const std::string& name) override { return FHost.Commands().Action(QString::fromStdString(name)); }
    void SettlePaint(float degree) override { FHost.Commands().SettlePaintAt(degree); }
    void LiftPaint(bool global, float degree) override { FHost.Commands().LiftPaintAt(global, degree); }
    void ApplyWetAreaLock(int mode) override { FHost.Commands().ApplyWetAreaLock(mode); }
    void Wake() override
    {
        FHost.ResetIdle();
        FHost.UpdateAllCache();
        if (FHost.CanvasWidget()) FHost.CanvasWidget()->RequestFrame();
    }
    int UserLevel() override { return FHost.UserLevel(); }
    int MaxOutputSize() override { return std::min(2 * MaxSimTextureSize(), 32768); }
    QImage RenderArtwork(int width, int height) override
    {
        TScreenCache* cache = FHost.ScreenCaching();
        if (!cache || width <= 0 || height <= 0) return {};
        FHost.CanvasWidget()->makeCurrent();
        TBitmap32 bitmap;
        if (!cache->RenderToBitmap(width, height, &bitmap, false, true, true) || bitmap.Empty()) return {};
        const QImage view(reinterpret_cast<const uchar*>(bitmap.Pixels().data()), bitmap.Width(), bitmap.Height(),
                          bitmap.Width() * 4, QImage::Format_ARGB32);
        return view.copy();
    }
    void NoteArtworkChange() override
    {
        FHost.Commands().NoteChange();
        FHost.Commands().UpdateUndoRedoEnabled();
    }
    void ShowError(const QString& text) override
    {
        if (auto* c = Console()) c->Display(text.toStdString());
        ShowErrorDialog(Tr("Error Notice"), text, false);
    }
    void MakeCurrent() override { FHost.CanvasWidget()->makeCurrent(); }
    bool PromptSaveArtwork() override { return FHost.Commands().PromptSaveArtwork(TPromptType::ptPaperChange, ""); }
    void PaperReplaced() override
    {
        FHost.Session()->Undo().Clear();  // its steps belong to a sheet of another size
        FHost.Commands().SetNeedPromptSave(false);
        FHost.Commands().UpdateUndoRedoEnabled();
    }
    bool MoisturePicture(TMoistureView& view, int width, int height) override
    {
        if (!FHost.Session() || !FHost.CanvasWidget() || width <= 0 || height <= 0) return false;
        FHost.CanvasWidget()->makeCurrent();
        return view.RenderPicture(FHost.Session()->Sim(), width, height);
    }
    TQuarter BrushQuarter() override { return FHost.BrushQuarter(); }
    bool AskYesNo(const QString& text) override
    {
        return ShowMessageDialog(Tr("Confirmation"), text, mbYes | mbNo, 0, QColor(0, 128, 255), false) == mrYes;
    }
    bool ChooseNewPaper() override { return FTools.PaperOpPanel() && FTools.PaperOpPanel()->ShowSetPaperSizeDialog(true); }
    void TogglePaperOperationsPage() override
    {
        if (FTools.PaperOpWindow() && FTools.PaperOpWindow()->isVisible()) FTools.PaperOpWindow()->hide();
        else FTools.ShowPaperOpWindow();
    }
    void ToggleFreezeFlow() override
    {
        if (FTools.PaperOpPanel()) FTools.PaperOpPanel()->ToggleFreezeFlow();
    }
    void ToggleWetAreaLock() override
    {
        if (FTools.PaperOpPanel()) FTools.PaperOpPanel()->ToggleWetAreaLock();
    }

private:
    TToolWindowsHost& FHost;
    TToolWindowsController& FTools;
};

// The paper material panel's host.
class TMainPaperMatHost final : public TPaperMatPanelHost {
public:
    explicit TMainPaperMatHost(TToolWindowsHost& host) : FHost(host) {}
    void PaperLookChanged() override
    {
        FHost.UpdateAllCache();
        FHost.ResetIdle();
        FHost.CanvasWidget()->RequestFrame();
    }
    bool LoadPaperTextures(const std::string& folder, int lod, TPaperTexturesLoaded& loaded, std::string& error) override
    {
        TPaintingSession* s = FHost.Session();
        if (!s) {
            error = "there is no painting";
            return false;
        }
        FHost.CanvasWidget()->makeCurrent();
        try {
            loaded = quillora::LoadPaperTextures(s->Sim(), folder, FindDefaultDataFolder(), lod);
            return true;
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }
    bool AskYesNo(const QString& text) override
    {
        FHost.SetPauseForDialogInteraction(true);
        const TTaskDialogResult r = ShowTaskDialog(&FHost.LaidOutWindow(), QStringLiteral("Quillora"), text, QString(),
                                                   {Tr("Yes"), Tr("No")}, 1);
        FHost.SetPauseForDialogInteraction(false);
        return r.Button == 0;
    }
    void ShowError(const QString& text) override
    {
        if (auto* c = Console()) c->Display(text.toStdString());
        ShowErrorDialog(Tr("Error"), text, false);
    }
    bool SimulationPausedByUser() const override { return FHost.Frames().SimulationPausedByUser(); }
    void SetSimulationPausedByUser(bool paused) override { FHost.Frames().SetSimulationPausedByUser(paused); }
    void RecordCommand(char command, float p0, float p1) override
    {
        if (FHost.Recorder().IsRecording()) FHost.Recorder().RecordCommand(command, {p0, p1});
    }

private:
    TToolWindowsHost& FHost;
};

// The effects panel's host. A run saves one undo step and keeps the frames awake until it ends.
class TMainSFXHost final : public TSFXPanelHost {
public:
    TMainSFXHost(TToolWindowsHost& host, TToolWindowsController& tools)
        : FHost(host), FTools(tools), FPaletteHost(host.MakeColorPanelHost()) {}
    void MakeCurrent() override { FHost.CanvasWidget()->makeCurrent(); }
    void SaveRunUndoStep() override
    {
        TPaintingSession* s = FHost.Session();
        if (!s) return;
        TMyRect whole;
        whole.Left = -1;
        whole.Top = whole.Right = whole.Bottom = 0;
        FHost.CanvasWidget()->makeCurrent();
        s->Undo().SaveToUndo(false, NewUndoOperation(TUndoAction::uaActiveLayerSanSP, whole, true, TQuarter::qtUndefined, 0), true);
    }
    void WakeFrames() override { FHost.ResetIdle(); }
    void ContentChanged() override
    {
        FHost.UpdateAllCache();
        FHost.ResetIdle();
        FHost.CanvasWidget()->RequestFrame();
    }
    int MaxTextureSide() override
    {
        FHost.CanvasWidget()->makeCurrent();
        return std::max(1, MaxTextureSize());
    }
    std::string AskPictureFile(const std::string& caption) override { return FHost.Aids().AskPictureFile(caption); }
    TColorPanelHost& PaletteHost() override { return *FPaletteHost; }
    TColorPanelFolders PaletteFolders() override { return {GlobalPaths().INIFileCustomPath, GlobalPaths().DefaultPath}; }
    std::string StoredMapFile(const std::string& name) override
    {
        TConfigStore* store = FHost.FormValuesStore();
        return store ? store->Ini().ReadString("FrSFX", name, "") : std::string();
    }
    void StoreMapFile(const std::string& name, const std::string& file) override
    {
        if (TConfigStore* store = FHost.FormValuesStore()) store->Ini().WriteString("FrSFX", name, file);
    }
    void ShowError(const QString& text) override
    {
        ConsoleSay(text.toStdString());
        ShowErrorDialog(Tr("Error Notice"), text, false);
    }
    void OutputSequence() override { FTools.ShowSFXSequenceOutput(); }

private:
    TToolWindowsHost& FHost;
    TToolWindowsController& FTools;
    std::unique_ptr<TColorPanelHost> FPaletteHost;
};

// The oil-paint panel's host.
class TMainOilPaintHost final : public TOilPaintPanelHost {
public:
    explicit TMainOilPaintHost(TToolWindowsHost& host) : FHost(host) {}
    void ShowError(const QString& text) override
    {
        ConsoleSay(text.toStdString());
        ShowErrorDialog(Tr("Error Notice"), text, false);
    }

private:
    TToolWindowsHost& FHost;
};

// The navigator's host: its picture is the whole painting rendered by the window.
class TMainNavigatorHost final : public TNavigatorHost {
public:
    explicit TMainNavigatorHost(TToolWindowsHost& host) : FHost(host) {}
    TBitmap32 RenderWholeView(TDim2D size) override { return FHost.RenderWholeView(size); }
    TDim2D PaintDim() override
    {
        return FHost.Session() ? FHost.Session()->Sim().GridDim(TSimGrid::sgPaint) : TDim2D{1, 1};
    }
    bool Stroking() override { return FHost.Stroking(); }
    QWidget* MainWindow() override { return &FHost.LaidOutWindow(); }
    void Log(const std::string& line) override
    {
        if (auto* c = Console()) c->Display(line);
    }

private:
    TToolWindowsHost& FHost;
};

// The progress window of a sequence output, with its abort button.
class TSequenceProgress final : public IDialogProgress {
public:
    TSequenceProgress(QWidget* owner, std::function<void()> backToWork) : FDialog(owner), FBackToWork(std::move(backToWork))
    {
        FDialog.SetCustomCaption(Tr("Sequence Output"));
        FDialog.show();
        FBackToWork();
    }
    ~TSequenceProgress() override { FDialog.close(); }
    void SetCaption(const std::string& c) override { FDialog.SetCustomCaption(QString::fromStdString(c)); }
    void SetMessage(const std::string& m) override { FDialog.ShowMessage(QString::fromStdString(m)); }
    void SetDetail(const std::string& d) override { FDialog.SetDetailText(QString::fromStdString(d)); }
    void SetStepCount(int n) override { FDialog.SetStepCount(n); }
    void Step() override
    {
        FDialog.IncrementProgress();
        FBackToWork();
    }
    void SetSecondary(double f) override { FDialog.ShowProgressSecondary(float(f)); }
    bool Aborted() const override { return FDialog.UserAbort; }

private:
    TDialogProgress FDialog;
    std::function<void()> FBackToWork;
};

} // namespace

std::unique_ptr<TLayersPanelHost> MakeMainLayersHost(TFormMain& window) { return window.Tools().MakeLayersHost(); }

TFormDockable* MakeLayersWindow(TFrLayers& panel, TFormMain& window) { return new TFormLayers(panel, &window); }

TToolWindowsController::TToolWindowsController(TToolWindowsHost& host) : FHost(host) {}

TToolWindowsController::~TToolWindowsController() = default;

void TToolWindowsController::BindActions(TActionRegistry& actions)
{
    // The paper operations' keys: answered by its panel once the painting made it.
    TMainCommands& commands = FHost.Commands();
    actions.Bind("Action_LockWetArea", "paper operations", [&commands] {
        if (commands.Hooks.PaperOp) commands.Hooks.PaperOp->ToggleWetAreaLock();
    });
    actions.Bind("Action_Show_Paper_Operations", "paper operations", [&commands] {
        if (commands.Hooks.PaperOp) commands.Hooks.PaperOp->TogglePaperOperationsPage();
    });
    actions.Bind("Action_Freeze_Flow", "paper operations", [&commands] {
        if (commands.Hooks.PaperOp) commands.Hooks.PaperOp->ToggleFreezeFlow();
    });
}

void TToolWindowsController::Dock(TFormDockable& window)
{
    window.MagnetTarget = &FHost.LaidOutWindow();
    KeepRolledUpWhileStroking(window);
    FHost.LaidOutWindow().addDockWidget(Qt::RightDockWidgetArea, &window);
}

void TToolWindowsController::KeepRolledUpWhileStroking(TFormDockable& window)
{
    window.OnGetIsStroking = [this] { return FHost.Stroking(); };
}

void TToolWindowsController::ShowDocked(TFormDockable& window)
{
    if (window.isFloating()) {
        window.show();
        window.raise();
    } else {
        window.DockToPageControl(&FHost.LaidOutWindow());
    }
}

// ---------------------------------------------------------------- colour panel

void TToolWindowsController::ReceiveColorPanel(std::unique_ptr<TColorPanelHost> host, TFrColors& panel, TFormColors& form)
{
    TPaintingSession& session = *FHost.Session();
    FColorHost = std::move(host);
    FColorPanel = &panel;
    FFormColors = &form;
    // The RGBA switch shows the artwork's alpha mode, whoever changes it.
    FColorPanel->FollowArtworkAlphaMode(session.Support().AlphaModeMan().Mode());
    session.Support().OnArtworkAlphaModeChange = [this, before = session.Support().OnArtworkAlphaModeChange](int mode) {
        if (before) before(mode);
        if (FColorPanel) FColorPanel->FollowArtworkAlphaMode(TArtworkAlphaMode(mode));
    };
    Dock(*FFormColors);
    FHost.Layout().RestoreToolWindow(*FFormColors);
    FFormColors->show();
    FHost.Frames().FrameSteps.push_back([this] {
        if (!FColorPanel || !FColorPanel->ColorPickerMouseDown()) return;
        FHost.ResetIdle();  // held on a source: the loading goes on while the pen rests
        FColorPanel->HeadsUpStep(TPaintingSession::FrameSec);
    });
    // ---- the panel's commands, keys and menu items
    FHost.Commands().AttachColorPanel(*FColorPanel);
    // The quick colour picker (F8): loads while its area is held and the pen presses.
    FHost.Commands().Registry().Bind("Action_Quick_Color_Picker", "colour panel", [this] {
        if (!FColorPanel) return;
        if (FColorPanel->ColorSourceUI() == TColorSourceUI::csEyeDropper) FColorPanel->ToggleEyeDropper();
        CreateFormHUDColorPicker(*FColorPanel).ShowAsPopup(FColorPanel->Loading().DepositColor());
    });
    // F7 shows or hides the panel's window.
    FHost.Commands().Registry().Bind("Action_Show_Colors_Window", "colour panel", [this] {
        FFormColors->setVisible(!FFormColors->isVisible());
        if (FFormColors->isVisible()) FFormColors->raise();
    });
    FHost.Frames().FrameSteps.push_back([this] {
        TFormHUDColorPicker* picker = FormHUDColorPicker();
        if (!FColorPanel || !picker || !picker->isVisible() || FColorHost->CursorPressure() <= 0) return;
        FHost.ResetIdle();
        picker->DabLoadingOnProgress(FColorPanel->ColorPickupBlendEnabled() ? TPaintingSession::FrameSec : 1000000.0);
    });
}

// ---------------------------------------------------------------- brush panel

void TToolWindowsController::ShowPressureCurveDialog()
{
    TfrmCurves dialog(&FHost.LaidOutWindow(), &AdjustmentCurve(), &FHost.InputManager().Stylus);
    dialog.SetFolders(QString::fromStdString(GlobalPaths().INIFileCustomPath + "Curves/"),
                      QString::fromStdString(GlobalPaths().DefaultPath + "Curves/"));
    // A curve made straight again puts the panel's simple adjustment back to none.
    dialog.OnPassThru = [this] {
        if (TPaintingSession* s = FHost.Session()) s->Settings().SetValue(TSettingId::sFrameImageSlider_Pressure_Adj, 0);
    };
    FHost.SetPauseForDialogInteraction(true);
    TModalAnswerer::Exec(dialog, dialog.windowTitle());
    FHost.SetPauseForDialogInteraction(false);
}

void TToolWindowsController::ReceiveBrushPanel(std::unique_ptr<TBrushPanelHost> host, TFrBrush& panel, TFormBrush& form)
{
    FBrushHost = std::move(host);
    FBrushPanel = &panel;
    FFormBrush = &form;
    // Without a settings window to rejoin, closing it only hides it.
    FFormBrush->OnRejoin = [this] { FFormBrush->hide(); };
    QMainWindow& main = FHost.LaidOutWindow();
    KeepRolledUpWhileStroking(*FFormBrush);
    main.addDockWidget(Qt::RightDockWidgetArea, FFormBrush);
    const bool laidOutBefore = FHost.Layout().RestoreToolWindow(*FFormBrush);
    FFormBrush->show();
    // With no column stored, the colour and brush windows share its height equally, whatever
    // their contents ask for. Split once the main window has laid the column out: a split set
    // by hand keeps the column as wide as it is at that moment.
    if (!laidOutBefore)
        QTimer::singleShot(0, FFormBrush, [this, &main] {
            if (FFormColors && FFormColors->isVisible() && FFormBrush->isVisible() && !FFormColors->isFloating() &&
                !FFormBrush->isFloating() && main.dockWidgetArea(FFormColors) == main.dockWidgetArea(FFormBrush))
                main.resizeDocks({FFormColors, FFormBrush}, {1, 1}, Qt::Vertical);
        });
    // ---- the panel's commands, keys and menu items
    FHost.Commands().AttachBrushPanel(*FBrushPanel);
    // F6 shows or hides the panel's window.
    FHost.Commands().Registry().Bind("Action_Show_Brush_Window", "brush panel", [this] {
        FFormBrush->setVisible(!FFormBrush->isVisible());
        if (FFormBrush->isVisible()) FFormBrush->raise();
    });
}

void TToolWindowsController::FadeFloatingToolWindows()
{
    for (TFormDockable* w : {static_cast<TFormDockable*>(FFormColors), static_cast<TFormDockable*>(FFormBrush)})
        if (w) w->AutoSemiHide(&FHost.LaidOutWindow());
}

void TToolWindowsController::FreeColorAndBrushPanels()
{
    if (FColorPanel) FColorPanel->Finalize();
    delete FFormColors;
    FFormColors = nullptr;
    FColorPanel = nullptr;
    if (FBrushPanel) FBrushPanel->Finalize();
    delete FFormBrush;
    FFormBrush = nullptr;
    FBrushPanel = nullptr;
}

void TToolWindowsController::StoreBrushPresets()
{
    if (!FBrushPanel) return;
    FBrushPanel->BrushProfileManager().SaveCurrent();
    if (!FBrushPanel->BrushProfileManager().WriteFile()) ConsoleSay("Brush presets not written: " + FBrushPanel->BrushProfileManager().LastError());
}

// ---------------------------------------------------------------- the layers panel

std::unique_ptr<TLayersPanelHost> TToolWindowsController::MakeLayersHost()
{
    return std::make_unique<TMainLayersHost>(FHost, *this);
}

void TToolWindowsController::ReceiveLayersPanel(std::unique_ptr<TLayersPanelHost> host, TFrLayers& panel, TFormDockable& form)
{
    FLayersPanel = &panel;
    FFormLayers = &form;
    Dock(*FFormLayers);
    FHost.Layout().RestoreToolWindow(*FFormLayers);
    FFormLayers->hide();  // F5 or an arriving picture shows it
    // The controller's own host answers the layer commands; any other leaves them unbound, and
    // the start-up check names them.
    TMainCommands& commands = FHost.Commands();
    commands.Hooks.Layers = dynamic_cast<TMainLayersHost*>(host.get());
    FLayersHost = std::move(host);
    // A layer added, deleted, exchanged or made active, by a command, an undo, a load or a
    // replay: the rows follow at once.
    if (TPaintingSession* session = FHost.Session()) {
        TLayerManager& layers = session->Layers();
        layers.OnAddNewLayer = [this] { FLayersPanel->SyncFromLayers(false); };
        layers.OnDeleteLayer = [this] { FLayersPanel->SyncFromLayers(false); };
        layers.OnLayerExchange = [this](int, int) { FLayersPanel->SyncFromLayers(false); };
        layers.OnActiveLayerIndexChange = [this](int) { FLayersPanel->SyncFromLayers(false); };
    }
    // Thumbnails follow the painting: after a stroke ends, not while it paints, and only the
    // row of the layer it painted. While paint dries that row follows about once a second.
    // Layer commands remake every row themselves.
    struct TFollow {
        long long Step = -1;
        bool WasStroking = false;
        int Layer = -1;  // the layer the last stroke painted
        QElapsedTimer Since;
    };
    auto follow = std::make_shared<TFollow>();
    follow->Since.start();
    FHost.Frames().FrameSteps.push_back([this, follow] {
        TPaintingSession* session = FHost.Session();
        if (!FLayersPanel || !session || !FFormLayers->isVisible()) return;
        const bool stroking = FHost.Stroking();
        const bool strokeEnded = follow->WasStroking && !stroking;
        follow->WasStroking = stroking;
        if (stroking) {
            follow->Layer = session->Layers().ActiveLayerIndex();
            return;
        }
        const long long step = session->StepCount();
        if (step == follow->Step || (!strokeEnded && follow->Since.elapsed() < 1000)) return;
        follow->Step = step;
        follow->Since.restart();
        const int active = session->Layers().ActiveLayerIndex();
        if (strokeEnded && follow->Layer >= 0 && follow->Layer != active) FLayersPanel->RefreshThumbnail(follow->Layer);
        FLayersPanel->RefreshThumbnail(active);
    });
    commands.Registry().Bind("Action_Show_Layers", "layers panel", [&commands] {
        if (commands.Hooks.Layers) commands.Hooks.Layers->ToggleLayersPage();
    });
}

void TToolWindowsController::ShowLayersWindow()
{
    if (!FFormLayers) return;
    // Docked, it takes a tab beside the other tool windows (a full height for its rows).
    ShowDocked(*FFormLayers);
    if (FLayersPanel) {
        FLayersPanel->SyncFromLayers();
        FLayersPanel->RefreshThumbnails();
    }
}

void TToolWindowsController::FreeLayersPanel()
{
    if (TPaintingSession* session = FHost.Session()) {
        TLayerManager& layers = session->Layers();
        layers.OnAddNewLayer = layers.OnDeleteLayer = nullptr;
        layers.OnLayerExchange = nullptr;
        layers.OnActiveLayerIndexChange = nullptr;
    }
    delete FFormLayers;  // and the panel and the picture panels in it
    FFormLayers = nullptr;
    FLayersPanel = nullptr;
    FHost.Commands().Hooks.Layers = nullptr;
    FLayersHost.reset();
}

// ---------------------------------------------------------------- paper operations window

void TToolWindowsController::CreatePaperOpPanel()
{
    TPaintingSession* session = FHost.Session();
    if (FPaperOpPanel || !session) return;
    QMainWindow& window = FHost.LaidOutWindow();
    auto host = std::make_unique<TMainPaperOpHost>(FHost, *this);
    FPaperOpPanel = new TFrPaperOp(*session, *host, nullptr);
    FFormPaperOp = new TFormPaperOp(*FPaperOpPanel, &window);
    Dock(*FFormPaperOp);
    FHost.Layout().RestoreToolWindow(*FFormPaperOp);
    FFormPaperOp->hide();  // F4 shows it
    // The moisture view turns its tilted plane with the view, as the gravity does: the gravity
    // counts the view's turn against the canvas's, so the view takes it back the other way.
    session->Support().SurfaceGravity.OnViewAngleChange = [this](float angleDeg) {
        if (TThumbMoisture* view = FPaperOpPanel ? FPaperOpPanel->MoistureView() : nullptr) view->SetViewRotateAngle(-angleDeg);
    };
    // Every new size of the paper (the size dialog, an undo of one, an opened artwork) reaches
    // the view, the caches and the size display.
    session->OnPaperSizeChanged = [this](const TPaintSimDimensons& dims, const TCropExpandOp&) {
        FHost.PaperSizeChanged();
        if (auto* c = Console(); c && FPaperOpPanel)
            c->Display("Setting paper to " + FPaperOpPanel->SizeText().toStdString() + " (" +
                       dims.TargetPaintMapDim.AsText() + " px)");
    };
    FHost.Commands().Hooks.PaperOp = host.get();
    FPaperOpHost = std::move(host);
    // The paper formats are the painter's, kept between runs by a window with a settings store.
    FPaperOpPanel->InitProfileManagers(FHost.FormValuesStore() ? GlobalPaths().INIFileCustomPath : std::string());
    // The settling timer: a floating tool window, hidden until the brush panel's button asks.
    FSettleTimer = new TFormHUDSettlePaint(session->Settings(), session->Support().AutoSettler(),
                                           [this](float degree) { FHost.Commands().SettlePaintAt(degree); }, &window);
    Dock(*FSettleTimer);
    FSettleTimer->setFloating(true);
    FHost.Layout().RestoreToolWindow(*FSettleTimer);
    FSettleTimer->hide();
    FSettleTimer->OnClosedByUser = [this] {
        if (FBrushPanel)
            if (auto* b = FBrushPanel->findChild<QToolButton*>(QStringLiteral("Button_Toggle_HUDSettlePaintTimer"))) b->setChecked(false);
    };
    // The settings window's "Settling Timer": as the brush panel's button, which follows it.
    FHost.Commands().Registry().Bind("Action_Show_Settle_Timer", "paper operations", [this] {
        auto* button = FBrushPanel ? FBrushPanel->findChild<QToolButton*>(QStringLiteral("Button_Toggle_HUDSettlePaintTimer")) : nullptr;
        if (button) button->setChecked(!FSettleTimer->isVisible());
        else ShowSettleTimer(!FSettleTimer->isVisible());
    });
    // The view's turn reaches the gravity (a tilt to the right stays to the right on screen); the
    // moisture view follows the tilt every frame and the paper's moisture ten times a second.
    FHost.Frames().FrameSteps.push_back([this, lastPicture = std::make_shared<QElapsedTimer>()] {
        TPaintingSession* s = FHost.Session();
        if (!s || !FPaperOpPanel) return;
        TSimSupport& support = s->Support();
        const float angle = FHost.Camera().AngleDeg();
        // The camera turns the paper counter-clockwise on screen; the gravity counts the view's
        // turn the other way round, so that it turns the painter's tilt back onto the paper.
        if (-angle != support.SurfaceGravity.ViewAngle()) {
            support.SurfaceGravity.SetViewAngle(-angle);
            support.UpdateEnvironment();
        }
        if (!FPaperOpPanel->MoistureThumbVisible()) return;
        const bool picture = !lastPicture->isValid() || lastPicture->elapsed() >= 100;
        if (picture) lastPicture->start();
        FPaperOpPanel->MoistureView()->Follow(picture);
    });
    // The settle countdown's progress, in this panel, the brush panel and the settling timer.
    FHost.Frames().FrameSteps.push_back([this] {
        TPaintingSession* s = FHost.Session();
        if (!s || !FPaperOpPanel) return;
        const TAutoSettler& settler = s->Support().AutoSettler();
        FPaperOpPanel->ShowSettleProgress(settler.Progress(), settler.ProgressMax());
        if (FSettleTimer && FSettleTimer->isVisible()) FSettleTimer->Follow();
        if (FBrushPanel)
            if (auto* bar = FBrushPanel->findChild<QProgressBar*>(QStringLiteral("ProgressBar_AutoSettle"))) {
                if (bar->maximum() != settler.ProgressMax()) bar->setMaximum(settler.ProgressMax());
                if (bar->value() != settler.Progress()) bar->setValue(settler.Progress());
            }
    });
}

void TToolWindowsController::PaperSizeChanged()
{
    if (FPaperOpPanel) FPaperOpPanel->UpdatePaperDimensonsDisplay();
    // What shows the painting small follows its new shape.
    if (FLayersPanel) FLayersPanel->RefreshThumbnails();
    if (FNavigator) FNavigator->RefreshPerUpdateMode(false);
}

void TToolWindowsController::ShowPaperOpWindow()
{
    if (!FFormPaperOp) return;
    ShowDocked(*FFormPaperOp);
    if (FPaperOpPanel) FPaperOpPanel->UpdatePaperDimensonsDisplay();
}

void TToolWindowsController::ShowSettleTimer(bool on)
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

void TToolWindowsController::FreePaperOpPanel()
{
    delete FSettleTimer;
    FSettleTimer = nullptr;
    QOpenGLWidget* canvas = FHost.CanvasWidget();
    const bool canvasCurrent = canvas && canvas->context() && QOpenGLContext::currentContext() == canvas->context();
    delete FFormPaperOp;  // and the panel in it
    FFormPaperOp = nullptr;
    // A GL view's end leaves no context current: the painting's goes on being current.
    if (canvasCurrent) canvas->makeCurrent();
    FPaperOpPanel = nullptr;
    if (TPaintingSession* session = FHost.Session()) session->Support().SurfaceGravity.OnViewAngleChange = nullptr;
    FHost.Commands().Hooks.PaperOp = nullptr;
    FPaperOpHost.reset();
}

// ---------------------------------------------------------------- the paper grid

void TToolWindowsController::CreatePaperGrid()
{
    TPaintingSession* session = FHost.Session();
    if (!session) return;
    TSettingsModel& m = session->Settings();
    FPaperGrid.Shown = m.Checked(TSettingId::sSpdBtn_Show_Paper_Grid);
    FHost.AddSettingsObserver(m.Subscribe([this, &m](TSettingId id, double) {
        if (id != TSettingId::sSpdBtn_Show_Paper_Grid || FPaperGrid.Shown == m.Checked(id)) return;
        FPaperGrid.Shown = m.Checked(id);
        FHost.ResetIdle();  // the next frame shows it
        FHost.CanvasWidget()->RequestFrame();
    }));
    auto& hooks = FHost.Frames().RenderHooks;
    hooks.insert(hooks.begin(), [this] { FPaperGrid.Render(FHost.Camera()); });
}

void TToolWindowsController::FreePaperGrid()
{
    FHost.CanvasWidget()->makeCurrent();
    FPaperGrid.FreeGL();
    FHost.CanvasWidget()->doneCurrent();
}

// ---------------------------------------------------------------- the navigator

void TToolWindowsController::CreateNavigator()
{
    if (FNavigator || !FHost.Session()) return;
    FNavigatorHost = std::make_unique<TMainNavigatorHost>(FHost);
    FNavigator = std::make_unique<TNavigator>(*FNavigatorHost);
    TConfigStore* store = FHost.FormValuesStore();
    FNavigator->Storage = store ? &store->Ini() : nullptr;  // where the window was last
    // The real-time modes refresh on every 5th or 15th frame the canvas steps.
    FHost.Frames().FrameSteps.push_back([this] {
        if (FNavigator) FNavigator->FrameRendered(FHost.Stroking());
    });
    FHost.Commands().Registry().Bind("Action_Show_WholeView", "navigator", [this] {
        if (FNavigator) FNavigator->Toggle();
    });
}

void TToolWindowsController::FreeNavigator()
{
    FNavigator.reset();
    FNavigatorHost.reset();
}

// ---------------------------------------------------------------- the special-effects window

void TToolWindowsController::ShowSFXSequenceOutput()
{
    TPaintingSession* session = FHost.Session();
    if (!session || !FSFXPanel) return;
    TFrSFX& panel = *FSFXPanel;
    QMainWindow& window = FHost.LaidOutWindow();
    // The sequence folders' maps; a panel without one gives the map it holds.
    std::vector<std::string> maps = panel.GetCtrlMapFileList(), colors = panel.GetColMapFileList();
    if (maps.empty() && panel.ControlMapPanel()->ImageLoaded()) maps.push_back(panel.ControlMapPanel()->ImageFilename());
    if (colors.empty() && panel.ColorMapPanel()->ImageLoaded()) colors.push_back(panel.ColorMapPanel()->ImageFilename());
    if (maps.empty()) {
        ShowErrorDialog(Tr("Sequence Output"), Tr("There is no control map to run: choose a sequence folder first."), false);
        return;
    }
    // The export choices.
    TDialogSnapshot dialog(&window);
    dialog.setWindowTitle(Tr("Sequence Output"));
    FHost.CanvasWidget()->makeCurrent();
    const int maxTex = MaxTextureSize();
    const TDim2D paint = session->Sim().GridDim(TSimGrid::sgPaint);
    dialog.Storage = &MainConfigStore().Ini();
    FHost.Aids().InitSnapshotDialog(dialog, paint, maxTex);
    FHost.SetPauseForDialogInteraction(true);
    const int answer = TModalAnswerer::Exec(dialog, Tr("Sequence Output"));
    FHost.SetPauseForDialogInteraction(false);
    MainConfigStore().Flush();
    if (answer != QDialog::Accepted) return;
    const std::string folder = ChooseSequenceFolder ? ChooseSequenceFolder()
                                                    : QFileDialog::getExistingDirectory(&window, Tr("Sequence Output")).toStdString();
    if (folder.empty()) return;
    const TSnapshotParams params = dialog.GetSnapshotParams();
    std::unique_ptr<IBatchHost> host = FHost.MakeBatchHost([params] { return params; });
    TBatchProcessor run;
    run.SrcFileMode = TSrcFileMode::sfSFX;
    run.Files = maps;
    run.ColorMaps = colors;
    run.ColorMapMode = session->Settings().IntValue(TSettingId::sComboBox_SFX_Input_ColorMap_Mode) == 1 ? TColorMapMode::cmFirstOnly
                                                                                                           : TColorMapMode::cmLoop;
    run.Format = dialog.FormatIndex();
    run.OutputFolder = folder;
    run.IncludeTimeStamp = false;
    TBatchResult result;
    {
        TSequenceProgress progress(&window, [this] {
            QCoreApplication::processEvents();
            FHost.CanvasWidget()->makeCurrent();
        });
        if (auto* windowHost = dynamic_cast<TWindowBatchHost*>(host.get()))
            windowHost->Aborted = [&progress] { return progress.Aborted(); };
        result = run.Run(*host, &progress);
    }
    if (!result.Started) ShowErrorDialog(Tr("Sequence Output"), QString::fromStdString(result.Message), false);
    else if (!result.SkippedWarning().empty()) ShowErrorDialog(Tr("Sequence Output"), QString::fromStdString(result.SkippedWarning()), false);
    ConsoleSay("Sequence output: " + std::to_string(result.Written.size()) + " pictures written to " + folder);
}

void TToolWindowsController::OpenEffectPresets()
{
    TPaintingSession* session = FHost.Session();
    if (!session) return;
    // The last presets reach the model now, whether or not their windows are ever made.
    const std::string folder = FHost.FormValuesStore() ? GlobalPaths().INIFileCustomPath : std::string();
    const TPanelPresetsOpening opening = session->Presets().OpenPanelPresets(folder, GlobalPaths().DefaultPath);
    const std::pair<const TProfileSetOpening*, QString> told[] = {
        {&opening.SFX, Tr("The effect presets were not read: %1")}, {&opening.OilPaint, Tr("The oil-paint presets were not read: %1")}};
    for (const auto& [o, readFailure] : told) {
        QString text;
        if (!o->ReadProblem.empty()) text = QString(readFailure).arg(QString::fromStdString(o->ReadProblem));
        else if (!o->WriteProblem.empty()) text = QString::fromStdString(o->WriteProblem);
        if (text.isEmpty()) continue;
        ConsoleSay(text.toStdString());
        ShowErrorDialog(Tr("Error Notice"), text, false);
    }
    // What the two panels' rows do reaches the painting with or without their windows.
    TSettingsModel& m = session->Settings();
    FHost.AddSettingsObserver(m.Subscribe(
        [this, &m](TSettingId id, double) {
            switch (id) {
            case TSettingId::sscGPToggleSwitch_OilPaint: case TSettingId::sscGPToggleSwitch_BrushTexScale:
                // Either switch puts the painting into oil-paint mode as the oil switch says.
                SetOilPaintMode(m, m.Checked(TSettingId::sscGPToggleSwitch_OilPaint));
                EffectContentChanged();
                break;
            case TSettingId::sComboBox_OilPaint_Mode: case TSettingId::sComboBox_Debug_Mode: EffectContentChanged(); break;
            case TSettingId::sscGPSwitch_Suminagashi:
                // The floating ink's palette draws its look-up texture: the effects panel holds it.
                if (!FSFXPanel && m.Checked(id)) QTimer::singleShot(0, &FHost.LaidOutWindow(), [this] { CreateSFXPanel(); });
                if (!FSFXPanel) EffectContentChanged();
                break;
            case TSettingId::sCheckBox_LUT: case TSettingId::sFrameSlider_SuminagashiFlowRange:
            case TSettingId::sFrameSlider_SuperFlow: case TSettingId::sComboBox_SFX_debugMode:
                if (!FSFXPanel) EffectContentChanged();  // the panel's own observer answers while it is there
                break;
            default: break;
            }
        },
        true));
    FHost.Commands().Registry().Bind("Action_Show_SFX", "effects panel", [this] {
        if (FFormSFX && FFormSFX->isVisible()) FFormSFX->hide();
        else ShowSFXWindow();
    });
    FHost.Commands().Registry().Bind("Action_Show_OilPaint", "oil-paint panel", [this] {
        if (FFormOilPaint && FFormOilPaint->isVisible()) {
            FFormOilPaint->hide();
            return;
        }
        CreateOilPaintPanel();
        if (FFormOilPaint) ShowDocked(*FFormOilPaint);
    });
    // The maps of the last run show over the paper, and the floating ink needs its palette,
    // from the first frame on.
    TConfigStore* store = FHost.FormValuesStore();
    const bool maps = store && (!store->Ini().ReadString("FrSFX", "SFXMap", "").empty() ||
                                !store->Ini().ReadString("FrSFX", "SFXSrcColMap", "").empty());
    if (maps || m.Checked(TSettingId::sscGPSwitch_Suminagashi)) CreateSFXPanel(true);
}

void TToolWindowsController::EffectContentChanged()
{
    FHost.UpdateAllCache();
    FHost.ResetIdle();
    if (FHost.CanvasWidget()) FHost.CanvasWidget()->RequestFrame();
}

void TToolWindowsController::RestoreLateToolWindow(TFormDockable& window)
{
    TConfigStore* store = FHost.FormValuesStore();
    // The main window's stored layout was restored as the start made its windows; a window made
    // later takes its own place in it alone.
    FHost.LaidOutWindow().restoreDockWidget(&window);
    window.Init(store ? &store->Ini() : nullptr);
}

void TToolWindowsController::CreateSFXPanel(bool atStart)
{
    TPaintingSession* session = FHost.Session();
    if (FSFXPanel || !session) return;
    auto host = std::make_unique<TMainSFXHost>(FHost, *this);
    FSFXPanel = new TFrSFX(*session, *host, nullptr);
    FFormSFX = new TFormSFX(*FSFXPanel, &FHost.LaidOutWindow());
    Dock(*FFormSFX);
    if (atStart) FHost.Layout().RestoreToolWindow(*FFormSFX);
    else RestoreLateToolWindow(*FFormSFX);
    FFormSFX->hide();  // View > Special Effects shows it
    FSFXHost = std::move(host);
}

void TToolWindowsController::ShowSFXWindow()
{
    CreateSFXPanel();
    if (FFormSFX) ShowDocked(*FFormSFX);
}

void TToolWindowsController::FreeSFXPanel()
{
    delete FFormSFX;  // and the panel and its map panels
    FFormSFX = nullptr;
    FSFXPanel = nullptr;
    FSFXHost.reset();
}

// ---------------------------------------------------------------- the oil-paint window

void TToolWindowsController::CreateOilPaintPanel()
{
    TPaintingSession* session = FHost.Session();
    if (FOilPaintPanel || !session) return;
    QMainWindow& main = FHost.LaidOutWindow();
    TConfigStore* store = FHost.FormValuesStore();
    auto host = std::make_unique<TMainOilPaintHost>(FHost);
    FOilPaintPanel = new TFrOilPaint(session->Settings(), session->Presets(), *host, nullptr);
    FOilPaintPanel->SetBetaFeature(FHost.UserLevel() > 2);  // the developers' level shows every page
    auto* window = new TFormOilPaint(*FOilPaintPanel, &main);
    FFormOilPaint = window;
    Dock(*FFormOilPaint);
    main.restoreDockWidget(window);  // its place in the layout restored at start, the others staying
    window->Init(0, store ? &store->Ini() : nullptr, 347);  // rolls up to its caption
    FFormOilPaint->hide();  // View > Oil Paint shows it
    FOilPaintHost = std::move(host);
}

void TToolWindowsController::FreeOilPaintPanel()
{
    delete FFormOilPaint;  // and the panel
    FFormOilPaint = nullptr;
    FOilPaintPanel = nullptr;
    FOilPaintHost.reset();
}

// ---------------------------------------------------------------- the paper material panel

void TToolWindowsController::CreatePaperMatPanel()
{
    TPaintingSession* session = FHost.Session();
    if (FPaperMatPanel || !session) return;
    auto host = std::make_unique<TMainPaperMatHost>(FHost);
    // The presets are the user's, kept between runs by a window with a settings store.
    const std::string presets = FHost.FormValuesStore() ? GlobalPaths().INIFileCustomPath + "Paper.cfg" : std::string();
    FPaperMatPanel = new TFrPaperMat(*session, *host, GetUserDataFolder() + "Data/Paper/", presets, nullptr);
    FFormPaperMat = new TFormPaperMat(*FPaperMatPanel, &FHost.LaidOutWindow());
    Dock(*FFormPaperMat);
    FHost.Layout().RestoreToolWindow(*FFormPaperMat);
    FFormPaperMat->hide();  // F3 shows it
    FPaperMatHost = std::move(host);
    FPaperMatPanel->Init();
    FPaperMatPanel->SetUserLevel(FHost.UserLevel());
    FHost.Commands().Registry().Bind("Action_Show_Paper_Material", "paper material panel", [this] {
        if (FFormPaperMat && FFormPaperMat->isVisible()) FFormPaperMat->hide();
        else ShowPaperMatWindow();
    });
}

void TToolWindowsController::ShowPaperMatWindow()
{
    if (FFormPaperMat) ShowDocked(*FFormPaperMat);
}

void TToolWindowsController::FreePaperMatPanel()
{
    delete FFormPaperMat;  // and the panel in it (which keeps its current preset)
    FFormPaperMat = nullptr;
    FPaperMatPanel = nullptr;
    FPaperMatHost.reset();
}

// ---------------------------------------------------------------- all of them

void TToolWindowsController::SetUserLevel(int level)
{
    if (FOilPaintPanel) FOilPaintPanel->SetBetaFeature(level > 2);  // its height-field and shading pages
    if (FPaperMatPanel) FPaperMatPanel->SetUserLevel(level);
}

void TToolWindowsController::StorePanelValues()
{
    if (FNavigator) FNavigator->SavePlace();
    // The effects' and oil display's values as the painter left them, their windows made or not.
    if (TPaintingSession* session = FHost.Session())
        for (const std::string& problem : session->Presets().FlushPanelPresets()) ShowErrorDialog(Tr("Error Notice"), QString::fromStdString(problem), false);
}

} // namespace quillora
