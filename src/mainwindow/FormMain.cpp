#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "gl/GLTargetOps.h"

#include "mainwindow/FormMain.h"
#include "mainwindow/CanvasPresenter.h"

#include "brush/BrushHead.h"
#include "engine/artwork/LayerManager.h"
#include "engine/artwork/Paper.h"
#include "engine/artwork/CurrentArtworkFile.h"
#include "engine/support/AlphaModeMan.h"
#include "engine/support/FormatConverter.h"
#include "engine/support/SimSupport.h"
#include "engine/brushlink/PaperSampler.h"
#include "engine/display/ArtworkRenderer.h"
#include "engine/display/PaintDisplay.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "engine/undo/UndoManager.h"
#include "input/StrokePlayer.h"
#include "input/StrokeRecorder.h"
#include "params/PresetManagers.h"
#include "foundation/Colors.h"
#include "foundation/Console.h"
#include "foundation/GlobalPaths.h"
#include "foundation/Language.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/SCFormBase.h"
#include "gl/GLCadencer.h"
#include "gl/GLContext.h"
#include "gl/GLError.h"
#include "gl/GLTexture.h"
#include "params/EngineSettings.h"
#include "view/CacheManager.h"
#include "view/CanvasScene.h"
#include "view/HUDScene.h"
#include "view/ScreenCache.h"
#include "view/ThumbnailViewCache.h"
#include "view/ViewCacheScene.h"
// ---- on-canvas aids
#include "files/ArtworkExport.h"
#include "files/Snapshotter.h"
#include "mainwindow/FormThumbnail.h"
#include "mainwindow/Notificator.h"
#include "mainwindow/ScreenHint.h"
#include "panels/paper/FrPaperOp.h"
#include "panels/HUDSettlePaint.h"
#include "panels/colors/HUDColorPicker.h"  // ---- quick colour picker
#include "panels/curves/FormCurves.h"  // ---- the pressure curve
#include "panels/effects/FrSFX.h"
#include "panels/oil/FrOilPaint.h"
#include "panels/layers/FrLayers.h"  // ---- the layers panel
#include "panels/papermat/FrPaperMat.h"  // ---- the paper material panel
#include "panels/refimage/UIRefImage.h"
#include "foundation/ui/ModalAnswerer.h"
#include "gl/SceneShapes.h"
#include "input/AdjustmentCurve.h"
#include "mainwindow/DialCapture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QToolButton>

#include <algorithm>
#include <limits>
#include <filesystem>
#include <cmath>
#include <iostream>
#include <utility>

namespace quillora {

namespace {

constexpr int RequiredMajor = 3, RequiredMinor = 3;
constexpr float MousePressure = 0.8f;         // the pressure a held mouse button reaches
constexpr float PressRate = 0.2f;             // share of the way to the target height per frame
constexpr int CaptionBarHeight = 30;

// The newest content of the water the composite shows (its two maps take turns every step).
std::uint64_t WaterContent(TModPaintSim& sim)
{
    return std::max(sim.LBMSet().Read("Dist0Map").ContentSerial(), sim.LBMSet().Write("Dist0Map").ContentSerial());
}

// The paint texels the simulation may change from now until the next step has run, grown by
// `grow`: the active region's rectangles. Where the water lies on a coarser grid than the paint
// its pass draws the region's box, and the box it is.
std::vector<TMyRect> SimChangeRegion(TModPaintSim& sim, int grow)
{
    const TActiveRegion& active = sim.Stepper().Active;
    std::vector<TMyRect> rects = sim.GridDim(TSimGrid::sgLBM).IsDifferent(sim.GridDim(TSimGrid::sgPaint))
                                     ? std::vector<TMyRect>{active.Box()}
                                     : active.Rects(0);
    std::erase_if(rects, [](const TMyRect& r) { return r.IsEmpty(); });
    for (TMyRect& r : rects) r.Inflate(grow, grow);
    return rects;
}

// Paint texels between two water cells: the water is read between its cells, which may be
// larger than the picture's texels.
int WaterReachTexels(TModPaintSim& sim)
{
    const TDim2D paint = sim.GridDim(TSimGrid::sgPaint), lbm = sim.GridDim(TSimGrid::sgLBM);
    const int cell = lbm.Width > 0 ? (paint.Width + lbm.Width - 1) / lbm.Width : 1;
    return 2 * cell;
}

// The view pixels that show the rectangles (paint-map texels), a box each; those out of view
// are left out.
std::vector<TScissorBox> ViewBoxes(const TCanvasCamera& camera, std::span<const TMyRect> rects)
{
    std::vector<TScissorBox> boxes;
    for (const TMyRect& r : rects)
        if (std::optional<TScissorBox> box = PaperRectToViewBox(camera, r, 1)) boxes.push_back(*box);
    return boxes;
}

} // namespace

struct TFormMain::TCompositeChanges {
    bool Whole = true;
    // Paint texels whose stacks (the refreshes redrew them) or water (the steps changed it)
    // changed, each grown by what the composite reads around a pixel.
    TViewRegionTracker Paper;
    std::uint64_t Stacks = 0, Water = 0;
    bool Refreshed = false;  // the canvas's refresh ran since the last composite
};

// ---------------------------------------------------------------- canvas

TGLSceneViewer::TGLSceneViewer(QWidget* parent) : QOpenGLWidget(parent)
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setVersion(RequiredMajor, RequiredMinor);
    format.setProfile(QSurfaceFormat::CoreProfile);
    setFormat(format);
    setMouseTracking(true);
    setObjectName(QStringLiteral("GLSceneViewer"));
    FPresenter = std::make_unique<TCanvasPresenter>(*this);
    FPresenter->OnExposed = [this] { RequestFrame(); };
}

void TGLSceneViewer::initializeGL()
{
    std::string problem;
    const QSurfaceFormat got = context()->format();
    if (got.version() < qMakePair(RequiredMajor, RequiredMinor) || got.profile() != QSurfaceFormat::CoreProfile)
        problem = "the canvas got OpenGL " + std::to_string(got.majorVersion()) + "." +
                  std::to_string(got.minorVersion()) + (got.profile() == QSurfaceFormat::CoreProfile ? " core" : "") +
                  ", it needs " + std::to_string(RequiredMajor) + "." + std::to_string(RequiredMinor) + " core";
    FContextGood = problem.empty();
    if (OnContextChecked) OnContextChecked(problem);
}

void TGLSceneViewer::paintGL()
{
    if (!FContextGood) return;
    const bool picture = (Frozen() && PaintFrozen()) || (OnPaint && OnPaint());
    if (OnAfterPaint) OnAfterPaint();
    if (picture && !FPictureShown) {
        FPictureShown = true;
        if (OnFirstFrame) OnFirstFrame();
    }
    FPresentedLast = false;
    if (!DirectPresentation()) FPresenter->Hide();
    else if ((FPresentedLast = FPresenter->Present()) && OnPresented) OnPresented();
}

// ---- presentation

bool TGLSceneViewer::DirectPresentation() const
{
    // Until the first picture the main window's composition shows the canvas: the window over
    // it and its context are made after the first frame, not before it.
    if (!FPresenter->Available() || !FPictureShown || !isValid() || !isVisible()) return false;
    for (const QObject* child : children())
        if (child->isWidgetType() && static_cast<const QWidget*>(child)->isVisible()) return false;
    return true;
}

void TGLSceneViewer::ShowComposed()
{
    FPresenter->Hide();
    update();
}

void TGLSceneViewer::RequestFrame()
{
    if (!DirectPresentation()) return ShowComposed();
    if (FFrameAsked) return;
    FFrameAsked = true;
    QMetaObject::invokeMethod(this, [this] { DrawFrame(); }, Qt::QueuedConnection);
}

void TGLSceneViewer::DrawFrame()
{
    FFrameAsked = false;
    if (!DirectPresentation()) return ShowComposed();
    makeCurrent();
    const qreal dpr = devicePixelRatioF();
    SetViewportSize(int(std::lround(width() * dpr)), int(std::lround(height() * dpr)));
    paintGL();
    // Not shown, and no exposure of the window over the canvas to come: the main window's
    // composition shows this frame.
    if (!FPresentedLast && !FPresenter->Waiting()) ShowComposed();
}

bool TGLSceneViewer::eventFilter(QObject* watched, QEvent* e)
{
    // A widget of the canvas's own shown or hidden: the picture goes on screen the other way.
    if (watched->parent() == this && (e->type() == QEvent::Show || e->type() == QEvent::Hide)) RequestFrame();
    return QOpenGLWidget::eventFilter(watched, e);
}

void TGLSceneViewer::moveEvent(QMoveEvent* e)
{
    QOpenGLWidget::moveEvent(e);
    RequestFrame();  // the window over the canvas follows it
}

void TGLSceneViewer::hideEvent(QHideEvent* e)
{
    QOpenGLWidget::hideEvent(e);
    FPresenter->Hide();
}

void TGLSceneViewer::mousePressEvent(QMouseEvent* e)
{
    if (OnMousePress) OnMousePress(e);
}
void TGLSceneViewer::mouseMoveEvent(QMouseEvent* e)
{
    if (OnMouseMove) OnMouseMove(e);
}
void TGLSceneViewer::mouseReleaseEvent(QMouseEvent* e)
{
    if (OnMouseRelease) OnMouseRelease(e);
}

// ---- the viewer's input side

void TGLSceneViewer::tabletEvent(QTabletEvent* e)
{
    e->accept();  // taken here: no mouse event is made of it
    if (OnTablet) OnTablet(e);
}

void TGLSceneViewer::enterEvent(QEnterEvent* e)
{
    QOpenGLWidget::enterEvent(e);
    FMouseInControl = true;
    if (OnMouseEnter) OnMouseEnter();
}

void TGLSceneViewer::leaveEvent(QEvent* e)
{
    QOpenGLWidget::leaveEvent(e);
    FMouseInControl = false;
    if (OnMouseLeave) OnMouseLeave();
}

void TGLSceneViewer::SetVSync(bool sync)
{
    // The interval is part of the context's format: it holds from the next context on.
    QSurfaceFormat f = format();
    if (f.swapInterval() == (sync ? 1 : 0)) return;
    f.setSwapInterval(sync ? 1 : 0);
    if (!context()) setFormat(f);
}

bool TGLSceneViewer::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        DispatchTouch(static_cast<QTouchEvent*>(e));
        e->accept();
        return true;
    case QEvent::TouchCancel:
        if (OnTouchCancel) OnTouchCancel();
        e->accept();
        return true;
    case QEvent::ChildAdded:
        if (QObject* child = static_cast<QChildEvent*>(e)->child(); child->isWidgetType()) child->installEventFilter(this);
        return QOpenGLWidget::event(e);
    default: return QOpenGLWidget::event(e);
    }
}

void TGLSceneViewer::DispatchTouch(QTouchEvent* e)
{
    const bool fromPen = e->pointingDevice() && e->pointingDevice()->type() == QInputDevice::DeviceType::Stylus;
    if (fromPen && !PenAsTouch) return;
    const auto& points = e->points();
    const int count = int(points.size());
    for (const QEventPoint& p : points) {
        const QPointF pos = p.position();
        const QSizeF d = p.ellipseDiameters();
        const int w = int(std::lround(d.width() * 100)), h = int(std::lround(d.height() * 100));
        const unsigned id = unsigned(p.id());
        const int x = int(std::lround(pos.x())), y = int(std::lround(pos.y()));
        switch (p.state()) {
        case QEventPoint::Pressed:
            if (OnTouchDown) OnTouchDown(x, y, w, h, id, count, fromPen);
            break;
        case QEventPoint::Updated:
            if (OnTouchMove) OnTouchMove(x, y, w, h, id, count, fromPen);
            break;
        case QEventPoint::Released:
            if (OnTouchUp) OnTouchUp(x, y, w, h, id, count, fromPen);
            break;
        default: break;
        }
    }
}

// ---------------------------------------------------------------- creation

TFormMain::TFormMain(const TPaintingSessionOptions& options, std::unique_ptr<TMainWindowParts> parts)
    : FOptions(options), FParts(std::move(parts)), FPicture(std::make_unique<TGLTexture>())
{
    setObjectName(QStringLiteral("FormMain"));
    FChrome = new TSCFormChrome(this, CaptionBarHeight);
    FChrome->InstallOnMainWindow(*this);
    FCanvas = new TGLSceneViewer(this);
    setCentralWidget(FCanvas);
    // 768 logical pixels high (Qt applies the screen's scale once), at most the work area.
    resize(1152, 768 + CaptionBarHeight);

    FCanvas->OnPaint = [this] { return PaintCanvas(); };
    connect(FCanvas, &QOpenGLWidget::frameSwapped, this, [this] { FFrames.ArmFrameTimer(); });
    FCanvas->OnPresented = [this] { FFrames.ArmFrameTimer(); };
    connect(FCanvas, &QOpenGLWidget::resized, this, [this] { UpdateFitSceneScale(); });
    InitPointerInput();
    // The view turn asked by keys and the wheel is applied by the next frame.
    FrameSteps.push_back([this] { FView.ApplyPendingTurn(); });
    // ---- commands
    FCommands = &FParts->MakeCommands(*this);
    FView.BindActions(FCommands->Registry());
    FLayout.BindActions(FCommands->Registry());  // ---- layout
    FTools.BindActions(FCommands->Registry());  // ---- tool windows and panels
    FDevices.BindActions(FCommands->Registry());  // ---- peripheral devices
    FLife.BindActions(FCommands->Registry());  // ---- start-up and shutdown
    FLife.FileSavingInProgress = [this] { return FCommands->SaveInProgress(); };
    FLife.OnTestSave = [this] { FCommands->TestSaveArtwork(); };
    if (auto* bar = dynamic_cast<TCaptionBar*>(FChrome->CloseButton()->parentWidget())) {
        auto* menuButton = new QToolButton(bar);
        menuButton->setObjectName(QStringLiteral("MenuButton"));
        menuButton->setText(QString::fromStdString(Translate("Menu")));
        menuButton->setPopupMode(QToolButton::InstantPopup);
        menuButton->setMenu(FCommands->MakeMenu(menuButton));
        bar->AddButton(menuButton);
    }
    InitNewArtwork();
    // The scene cursor and the cursor a release leaves find the paper through the view.
    FSceneCursor.Ground = [this](const QPointF& pos, glm::vec2& p) { return GetScenePosFromCursorPos(pos, p); };
    FSceneCursor.PixelScaling = [this] { return FCamera.PixelScale(); };
    FReleaseCursor.Ground = FSceneCursor.Ground;
    FReleaseCursor.PixelScaling = FSceneCursor.PixelScaling;
    FLife.Create();  // ---- start-up and shutdown
    // The touch contact is drawn over the picture when a touch or the brush pen drives the cursor.
    RenderHooks.push_back([this] { RenderTouchCursor(); });
    // ---- on-canvas aids
    FAids.Create();
    FLife.OnNotify = [this](const std::string& title, const std::string& text) { FAids.Notificator().ShowNotification(title, text); };
    // ---- heads-up widgets
    FHUD.Create();
    FCommands->AttachHeadsUp(FHUD.Commands());
    FLife.OnFormDestroy.push_back([this] { FHUD.Release(); });
    CreateBrushVisuals();  // ---- brush visuals
    CreateEngineHost();  // ---- frozen view buffer
}

TFormMain::~TFormMain()
{
    FLife.DoShutDown();
    FLife.Destroy();  // what other parts made for the window
    if (FTouchCursor) {  // its GL objects go with the canvas's context current
        FCanvas->makeCurrent();
        FTouchCursor.reset();
        FCanvas->doneCurrent();
    }
}

void TFormMain::InitNewArtwork()
{
    FArtworkName = Translate("New Artwork");
    FCommands->SetNeedPromptSave(false);
}

// ---- commands
bool TFormMain::HandleCommandLine(const QStringList& params)
{
    std::vector<std::string> list;
    for (const QString& p : params) list.push_back(p.toStdString());
    return FCommands->HandleCommandLine(list);
}

void TFormMain::SetArtworkName(const std::string& name)
{
    FArtworkName = name;
    UpdateFPSOrZoomDisplay();
}

void TFormMain::CreateSimulationObjects()
{
    FGLContext = std::make_unique<TExternalGLContext>();
    FGLContext->OnMakeCurrent = [this] { FCanvas->makeCurrent(); };
    FGLContext->OnDoneCurrent = [this] { FCanvas->doneCurrent(); };
    FGLContext->OnDisplayFramebuffer = [this] { return GLuint(FCanvas->defaultFramebufferObject()); };
    FGLContext->MakeCurrent();
    try {
        FSession = std::make_unique<TPaintingSession>(FOptions);
    } catch (const std::exception& e) {
        FFatalError = true;
        ConsoleSayAndStderr(std::string("Cannot create the painting: ") + e.what());
        throw;
    }
    FLife.NoteStartupStep("painting made");
    FPicture->SetFormat(TGLTextureFormat::tfRGBA);
    FFrames.SetRunning(true);
    // The pen turned round erases while its eraser end is down, then the brush does again what
    // it did before.
    FSession->Head().Eraser.EraserTipModeChange = [this](bool tipOn) {
        TEraser& eraser = FSession->Head().Eraser;
        if (tipOn) {
            FControlBeforeEraserTip = eraser.Control;
            eraser.SetControl(TEraserControl::ecErase);
        } else {
            eraser.SetControl(FControlBeforeEraserTip);
        }
    };
    // "Dry" pressed again while its double-press window is open dries all the paper at once.
    FSession->Dryer().WithinDoublePress = [this] { return FHUD.Scene().DryDoublePresser.JustPressed(); };
    FSession->Dryer().OnMarkPressed = [this] { FHUD.Scene().DryDoublePresser.SetJustPressed(true); };
    // "Save power on idle" is on unless the painter turns it off: with nothing wet, moving or
    // coming in, the frame loop stops until the next input wakes it.
    FSession->Engine().SetUserOptionPowerSavingMode(true);
    FCommands->SessionCreated();  // ---- commands
    if (auto* c = Console()) c->Display("Painting ready: " + FSession->Sim().GridDim(TSimGrid::sgPaint).AsText());
    UpdateFitSceneScale();
    // The window shows: the frame clock and the frame-rate timer start.
    FFrames.StartClocks();
    UpdateFPSOrZoomDisplay();
    FrameSteps.push_back([this] { FPointer.EyeDropperFrameStep(); });
    FTools.CreatePaperGrid();  // ---- tool windows and panels
    FLife.OnFormDestroy.push_back([this] { FTools.FreePaperGrid(); });
    FParts->MakePanels(*this);  // the tool panels work on the painting
    FAids.CreateRefImagePanels();  // ---- on-canvas aids
    FTools.CreatePaperMatPanel();   // ---- the paper material panel
    if (FStored.OnPaintingReady) FStored.OnPaintingReady();  // the stored settings handed on
    FLife.NoteStartupStep("tool panels made");
    KeepEasyWetnessLevel();
    FHUD.BindLoadingIndicator();  // ---- heads-up widgets
    // From now on (the stored wetness is in), a change of the brush's wetness shows its level
    // beside the brush with the loading indicator, and the level is kept for the next run.
    FSession->Head().BrushLoading->OnMasterWetnessChange = [this](float) {
        if (!FHUD.HasScene() || !FSession) return;
        const TMasterWetness& wetness = FSession->Head().BrushLoading->MasterWetness();
        if (wetness.UseEasyLevel) FSession->Settings().SetValue(TSettingId::sEasyWetnessLevel, wetness.EasyLevel);
        FHUD.Scene().BrushHint.UseEasyWetnessLevels = wetness.UseEasyLevel;
        FHUD.Scene().BrushHint.ShowLoadingHint(wetness.UseEasyLevel ? float(wetness.EasyLevel) : wetness.Value);
        FSession->Engine().Host().OnMasterWetnessChange(wetness.EasyLevel);  // the panels show it
        ResetIdle();
    };
    // The very-easy wetness level (its slider, a wetness step while ink consumption is on, the
    // ink running out along the stroke) is the brush's wetness, and a low level paints with dry
    // streaks: below level 5 the scratchiness rises towards 1 at level 1.
    FSession->Head().VeryEasyWetness.OnVeryEasyWetnessChange = [this](float level) {
        if (!FSession) return;
        FSession->Settings().SetValue(TSettingId::sFrameImageSlider_Feibai_Easy, level < 5 ? 1 - (level - 1) / 5 : 0.0);
        FSession->Head().BrushLoading->MasterWetness().SetFloatingPointEasyWetness(level);
    };
    // The lite modes show their one ink in the brush's colour: a new colour recolours the ink.
    auto calligraphyColour = [this](const TBrushLoading& loading) {
        const TVector4f c = loading.DepositColorRGBA();
        FSession->Display().CalliColorRGB = TVector3f(c.r, c.g, c.b);
    };
    calligraphyColour(*FSession->Head().BrushLoading);
    FSession->Head().BrushLoading->OnDepositColorChange = [this, calligraphyColour](TBrushLoading& loading) {
        if (!FSession) return;
        calligraphyColour(loading);
        if (FSession->Engine().LiteMode()) UpdateAllCache();
    };
    // Lite-plus ink brought to the active layer by a swap or move keeps its colour: the brush
    // takes it as a colour picked on the colour panel, once the layer work is done (the panel
    // draws in a context of its own).
    // The simulation's own notes (its undo store, dryer, lifter, conversions, GPU recovery).
    FSession->Sim().OnConsole = [](const std::string& line) { ConsoleSay(line); };
    // A conversion of the painting's maps runs for a while with the busy cursor; one to the RGBA
    // mode also says so on the hint line before its long pass and when it is done.
    FSession->Support().FormatConverter().OnBusy = [](bool busy) {
        if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
        else QApplication::restoreOverrideCursor();
    };
    FSession->Support().AlphaModeMan().OnHint = [this](const std::string& hint, bool done) {
        if (!done) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            FAids.ScreenHint().DisplayHint(Translate(hint.c_str()), false, true, true);
            FCanvas->makeCurrent();  // the events run to show the line may have drawn elsewhere
            return;
        }
        QApplication::restoreOverrideCursor();
        if (hint.empty()) FAids.ScreenHint().HideHint();
        else FAids.ScreenHint().DisplayHintDone(Translate(hint.c_str()));
    };
    FSession->Support().OnActiveInkColour = [this](glm::vec3 rgb) {
        const TColor c = Vector3fToColor(TVector3f(rgb.r, rgb.g, rgb.b));
        FSession->Head().BrushLoading->UpdateDepositColorFromColor(c);
        QTimer::singleShot(0, this, [this, c] { if (TFrColors* colors = FTools.ColorPanel()) colors->ChooseColor(c); });
    };
}

// ---- the heads-up layer's host

QAction* TFormMain::CommandAction(const QString& name) { return FCommands ? FCommands->Action(name) : nullptr; }

bool TFormMain::ViewBeingChanged() const { return FPointer.ViewBeingChanged(); }

// ---- pen and pointer input, and its host

void TFormMain::InitPointerInput()
{
    FPointer.CreateInputManager();
    PrepareDialStart(*this);
    FPointer.Start(*FCanvas);
}

void TFormMain::RunCommand(const QString& name) { FCommands->RunAction(name); }

void TFormMain::ForceBrushDetails(bool on)
{
    if (Commands().Hooks.Settings) Commands().Hooks.Settings->ForceDisplayBrushUILevel(on);
}

void TFormMain::FadeFloatingToolWindows() { FTools.FadeFloatingToolWindows(); }

void TFormMain::RefreshLayerThumbnails()
{
    if (TFrLayers* layers = FTools.LayersPanel()) layers->RefreshThumbnails();
}

glm::vec2 TFormMain::DevicePoint(QPointF pos) const
{
    const double dpr = FCanvas->devicePixelRatioF();
    return {float(pos.x() * dpr), float(pos.y() * dpr)};
}

QPointF TFormMain::ViewCentre() const { return QPointF(FCanvas->width() / 2.0, FCanvas->height() / 2.0); }

void TFormMain::ResetGestureRotation() { FPointer.Manipulator().ResetStartedWithRotation(); }

void TFormMain::RepaintCanvas() { FCanvas->RequestFrame(); }

bool TFormMain::PlaybackOwnsBrush() const { return FPlayback.NeedProgress() || FPlayback.DroveFrame(); }

void TFormMain::KeepEasyWetnessLevel()
{
    // The easy wetness level the last run kept is the brush's while easy levels are on: 0 (kept
    // while they were off) starts at level 6; -1 (none kept) leaves the brush's wetness as it
    // starts, at the level that wetness falls in, so a first step wetter or drier goes from
    // there. With easy levels off the level kept is 0.
    constexpr int LevelForNone = 6;
    TSettingsModel& m = FSession->Settings();
    auto apply = [this, &m] {
        TBrushLoading& loading = *FSession->Head().BrushLoading;
        // The box reaches the brush here, before its level is kept, whichever of the model's
        // observers hears of the change first.
        loading.SetEasyWetnessLevels(m.Checked(TSettingId::sCheckBox_Brush_Easy_Wetness_Levels));
        if (!loading.EasyWetnessLevels()) {
            m.SetValue(TSettingId::sEasyWetnessLevel, 0);
            return;
        }
        const int kept = m.IntValue(TSettingId::sEasyWetnessLevel);
        if (kept < 0) {
            loading.ApplyMasterWetnessToEasyLevel();
            return;
        }
        if (kept > 0 && loading.MasterWetness().EasyLevel == kept) return;
        loading.MasterWetness().SetEasyLevel(kept == 0 ? LevelForNone : kept);
        m.SetValue(TSettingId::sEasyWetnessLevel, loading.MasterWetness().EasyLevel);
        // The colour panel's wetness shows it.
        m.SetValue(TSettingId::sFrameSlider_Master_Wetness, loading.MasterWetness().Value);
    };
    apply();
    FSettingsObservers.push_back(m.Subscribe([apply](TSettingId id, double) {
        if (id == TSettingId::sEasyWetnessLevel || id == TSettingId::sCheckBox_Brush_Easy_Wetness_Levels) apply();
    }));
    // The settings window's base colour paints the canvas around the paper once the painter
    // picks one; until then the workspace keeps its own colour.
    FSettingsObservers.push_back(m.Subscribe([this, &m](TSettingId id, double) {
        if (id == TSettingId::sFormSettings_FrColorButton_PaperBaseColor) SetGLSceneBackgroundColor(TColor(m.IntValue(id)));
    }));
    UpdatePixelZoomLevel(m.ItemIndex(TSettingId::sComboBox_HQ_Mode));
    FSettingsObservers.push_back(m.Subscribe([this, &m](TSettingId id, double) {
        if (id == TSettingId::sComboBox_HQ_Mode) UpdatePixelZoomLevel(m.ItemIndex(id));
    }));
    FLife.PaintingReady();
}

void TFormMain::UpdatePixelZoomLevel(int userHQMode)
{
    FPixelZoomLevel = FCamera.PixelScale();
    // A quality the painter picks shows at once, over the whole picture.
    if (userHQMode != FRenderingHighQualityMode) FRenderingQualityPicked = true;
    FRenderingHighQualityMode = userHQMode;
    if (userHQMode == 0) FZoomLevelShouldUseHQ = FPixelZoomLevel > 1.5f * DPIScale();
    RepaintCanvas();
}

float TFormMain::GetRenderingHighQualityMode() const
{
    switch (FRenderingHighQualityMode) {
    case 0: {
        const bool viewBusy = FStroking || FPointer.ViewBeingChanged() || FAids.UserPanningOrManipulationPage();
        return FZoomLevelShouldUseHQ || !viewBusy ? 1.0f : 0.0f;
    }
    case 1: return 1.0f;
    case 2: return 0.5f;
    default: return 0.0f;
    }
}

void TFormMain::ApplyRenderingQuality()
{
    if (!FSession) return;
    // The zoom may have changed since the last frame.
    if (FRenderingHighQualityMode == 0) FZoomLevelShouldUseHQ = FCamera.PixelScale() > 1.5f * DPIScale();
    TPaintDisplay& display = FSession->Display();
    const float quality = GetRenderingHighQualityMode();
    const bool picked = std::exchange(FRenderingQualityPicked, false);
    if (quality == display.RenderingQuality && !picked) return;
    // A coarser quality draws what changes from now on (a stroke, a new view); a finer one, or
    // one the painter picked, draws everything anew.
    const bool redraw = picked || quality > display.RenderingQuality;
    display.RenderingQuality = quality;
    if (redraw) UpdateAllCache();
}

void TFormMain::SetGLSceneBackgroundColor(TColor color)
{
    FSceneBackground = glm::vec4(ColorToVector3f(color), 1.0f);
    if (TScreenCache* cache = ScreenCaching()) cache->BackgroundColorExtra = FSceneBackground;
    RepaintCanvas();
}

void TFormMain::BringToFront()
{
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------- drawing

void TFormMain::UpdateFitSceneScale()
{
    const double dpr = FCanvas->devicePixelRatioF();
    FCamera.SetViewport({int(std::lround(FCanvas->width() * dpr)), int(std::lround(FCanvas->height() * dpr))});
    if (FSession) {
        const TDim2D paint = FSession->Sim().GridDim(TSimGrid::sgPaint);
        FCamera.SetPaper(FSession->Sim().PaperSize(), {paint.Width, paint.Height});
    }
    FFitSceneScale = FCamera.FitScale();
}

bool TFormMain::PaintCanvas()
{
    // The painting is made once, in the first paint; one released by the shutdown is not made
    // again by a paint that comes before the program has ended.
    const QSize framebufferSize = FCanvas->size();
    bool made = false;
    if (!FSession && !FFatalError && !FLife.ShuttingDown() && FCanvas->ContextGood()) {
        try {
            CreateSimulationObjects();
            made = true;
        } catch (const std::exception& e) {
            const std::string msg = e.what();
            QTimer::singleShot(0, this, [this, msg] {
                if (OnFatalError) OnFatalError(msg);
                else ShowErrorDialog(Translate("Error Notice").c_str(), QString::fromStdString(msg), false);
            });
        }
    }
    const TPaperPlacement at = PaperPlacement();
    ClearFramebuffer(FCanvas->defaultFramebufferObject(), at.CanvasW, at.CanvasH, FSceneBackground.r, FSceneBackground.g,
                     FSceneBackground.b, FSceneBackground.a);
    FFrames.NotePaintedFrame();
    // A document being loaded rebuilds the maps: nothing is drawn from them meanwhile.
    if (!FSession || FCommands->ArtworkLoading()) return false;
    // The tool windows made with the painting took their room from the canvas, whose
    // framebuffer still has the size of the whole window: a picture drawn now would never be
    // seen, and the view's buffers made for it would be made again at once. The canvas paints
    // again at its own size.
    if (made && FCanvas->size() != framebufferSize) {
        FCanvas->RequestFrame();
        return false;
    }
    try {
        RenderCanvasScene();
        FLife.PictureDrawn();
        // An error the frame's drawing left is the frame's: taken here, it cannot fail the next
        // pass that checks (an export, a snapshot) in its place.
        if (const GLenum e = TakeGLError(); e != GL_NO_ERROR) ConsoleSayAndStderr("Canvas frame left GL error " + GLErrorName(e));
        return true;
    } catch (const std::exception& e) {
        FFrames.FrameFailed(e.what());
        return false;
    }
}

// ---------------------------------------------------------------- frame loop

void TFormMain::StepPainting()
{
    FSession->SetPointerStepSpan(FPointerStepSpan);  // ---- pointer time
    FSession->Step();
    // What the step changed of the water the canvas shows, and the water's content with it.
    if (FCompositeChanges) {
        TModPaintSim& sim = FSession->Sim();
        FCompositeChanges->Paper.Note(SimChangeRegion(sim, ViewRegionMarginTexels + WaterReachTexels(sim)));
        FCompositeChanges->Water = WaterContent(FSession->Sim());
    }
    // The eraser and the other tools change settled paint where no water moves: the
    // simulation's changed region misses it, so the whole view is recomposed.
    if (FStroking && FSession->Head().ToolMode() != TToolMode::tmPaint) FWholeViewStale = true;
}

bool TFormMain::InputHoldsFrames() const
{
    return FStroking || FSceneCursor.Pressed || FPlayback.NeedProgress();  // ---- playback and recording
}

void TFormMain::MakeCanvasCurrent() { FCanvas->makeCurrent(); }

void TFormMain::FramesWokeUp()
{
    // The heads-up clock slowed while idle ticks at once and takes its own pace again.
    FHUD.WakeClock();
}

void TFormMain::InputStep()
{
    TPaintingSession& s = *FSession;
    FPointer.PenInputStep();
    FPointerStepSpan = 1.0f;  // ---- pointer time: a recording's steps read one step each
    if (FPlayback.RecorderStep()) return;  // ---- playback and recording: the recording drives the brush
    const float fresh = FPointer.Clock().TakeStepSpan();  // ---- pointer time
    const float frame = FPointer.Clock().TakeFrameSpan();
    FPointerStepSpan = fresh;
    if (FSceneCursor.Pressed && !FStroking) {
        // The brush is over the pressed point before the stroke starts there.
        TBrushPose pose = s.BrushPose();
        pose.Pos = {FSceneCursor.DownPoint.x, s.Head().GetHeightFromPressure(0, 0, 0), FSceneCursor.DownPoint.y};
        pose.Pressure = 0;
        s.SetBrushPose(pose, false);
        FStroking = true;
        FTrailSpan = 0;
        FCommands->NoteChange();
        FPlayback.RecordColorLoadingAtStrokeStart();  // ---- playback and recording
        s.StartStroke();
        if (UsageCounters) UsageCounters->LogStrokeCount();
    }
    if (FStroking && !FDisplay.PauseDeposition() && !FSceneCursor.Trail.empty()) {
        // A stroke walks the pointer's whole trail each frame: the moves a slow frame hands over
        // at once are painted one after another instead of jumped over, and the brush is where
        // the hand is when the frame ends. The walk takes more than the frame's own step only
        // where one step would jump more than a brush's width, and no more steps than the hand's
        // time since the frame before holds (at most MaxStepsPerFrame; longer ones on a very
        // slow frame): on frames that keep pace a stroke takes a step a frame, as the hand's
        // time asks, so the brush neither spends its paint nor dries faster than it would.
        FTrailSpan += fresh;
        // The pen's pressure is the one it had at each point of the trail. Where the trail has
        // none, the walk takes it from the brush's to the frame's along the way; a release
        // waiting for the walk holds the brush's pressure there, not the lifted pen's.
        const float endPressure = FSceneCursor.ReleasePending ? s.BrushPose().Pressure : FSceneCursor.Pressure;
        const float length = FSceneCursor.TrailLength({s.BrushPose().Pos.x, s.BrushPose().Pos.z});
        const float width = std::max(s.Head().AbsoluteRadiusInGLSpace(), MinStepReach);
        const int byReach = int(std::ceil(length / width));
        const int byTime = int(std::lround(frame));
        const int steps = std::clamp(std::min(byReach, byTime), 1, MaxStepsPerFrame);
        const float reach = length / float(steps) * 1.0001f;
        for (int k = 1; k < steps && !FSceneCursor.Trail.empty() && !s.Undo().IsBusy(); ++k) {
            MoveBrushAlongTrail(reach, endPressure);
            FPlayback.RecordStep();  // ---- playback and recording: each step as the brush took it
            StepPainting();
        }
        MoveBrushAlongTrail(std::numeric_limits<float>::infinity(), endPressure);  // the last stretch: this frame's own step
    } else {
        UpdateBrushHeightByPressState(FSceneCursor.Pressed, false);
        TBrushPose pose = s.BrushPose();
        pose.Pos = {FSceneCursor.Point.x, s.Head().GetHeightFromPressure(FSceneCursor.Pressure, 0, 0), FSceneCursor.Point.y};
        pose.Pressure = FSceneCursor.Pressure;
        if (!FDisplay.PauseDeposition()) s.SetBrushPose(pose, true);  // a deposition pause holds the brush
        else FSceneCursor.Trail.clear();  // and paints nothing of the way moved meanwhile
    }
    if (FSceneCursor.ReleasePending && FSceneCursor.Trail.empty()) {
        // The brush is where the hand let go: the next step lifts it.
        FSceneCursor.ReleasePending = false;
        FSceneCursor.Pressed = false;
    } else if (!FSceneCursor.Pressed && FStroking) {
        FStroking = false;
        FSceneCursor.Trail.clear();
        s.StrokeUp();
    }
    FPlayback.RecordStep();  // ---- playback and recording
}

void TFormMain::MoveBrushAlongTrail(float reach, float endPressure)
{
    TPaintingSession& s = *FSession;
    // The mouse presses the brush down a step at a time; the pen presses as it did where it
    // passed, or, where the trail does not say, moves on to endPressure by the share of the way.
    UpdateBrushHeightByPressState(FSceneCursor.Pressed, false);
    TBrushPose pose = s.BrushPose();
    float share = 1;
    const TSCursor::TTrailPoint reached = FSceneCursor.WalkTrail({pose.Pos.x, pose.Pos.z}, pose.Pressure, reach, share);
    const glm::vec2 to = reached.Point;
    const float pressure = !FPointer.PenDriving()  ? FSceneCursor.Pressure
                           : reached.Pressure >= 0 ? reached.Pressure
                           : share < 1             ? pose.Pressure + (endPressure - pose.Pressure) * share
                                                   : endPressure;
    // The hand's time for the stretch walked: its share of the time the trail took.
    const float span = FTrailSpan * share;
    FTrailSpan -= span;
    FPointerStepSpan = std::min(span, TPointerClock::MaxStepSpan);
    pose.Pos = {to.x, s.Head().GetHeightFromPressure(pressure, 0, 0), to.y};
    pose.Pressure = pressure;
    s.SetBrushPose(pose, true);
}

void TFormMain::UpdateBrushHeightByPressState(bool pressed, bool immediate)
{
    // The mouse has no pressure: a held button presses the brush down over a few frames, a
    // released one lifts it at once.
    if (FPointer.PenDriving() && pressed) return;  // the pen's own pressure
    const float target = pressed ? MousePressure : 0.0f;
    float& p = FSceneCursor.Pressure;
    p = immediate || !pressed ? target : p + (target - p) * PressRate;
}

bool TFormMain::RecordingOwnsBrush() const
{
    // The frame a playback ends in is still the recording's: its step lays the stroke's last dab.
    return FPlayback.RecorderInControl() || FPlayback.DroveFrame();
}

void TFormMain::CheckStraightenBrush()
{
    if (!FSession || !FPointer.BrushDrivingEnabled || FStroking || RecordingOwnsBrush()) return;
    TBrushHead& head = FSession->Head();
    if (head.IsStroking() || head.Straightened()) return;
    head.Straighten(!head.IsInSprayerMode());
    if (head.Straightened() && Recorder().IsRecording()) Recorder().RecordCommand('S', {});
}

void TFormMain::AdjustBrushHeightAboveSurface()
{
    if (FSession && !RecordingOwnsBrush()) FSession->AdjustBrushHeightAboveSurface();
}

void TFormMain::RecoverFromBrushDown()
{
    FSceneCursor.Pressed = FSceneCursor.ReleasePending = false;
    FSceneCursor.Pressure = 0;
    if (!FStroking) return;
    FStroking = false;
    try {
        FSession->StrokeUp();
    } catch (const std::exception& e) {
        ConsoleSayAndStderr(std::string("Ending the stroke failed: ") + e.what());
    }
}

void TFormMain::PushPauseGPU()
{
    FFrames.Pause().PushGPU();
    FDisplay.SetPauseSystem(true, true, false);
}

void TFormMain::PopPauseGPU()
{
    if (!FFrames.Pause().PopGPU()) ConsoleSayAndStderr("PopPauseGPU without PushPauseGPU");
    FDisplay.SetPauseSystem(FFrames.Pause().GPUDepth() > 0, true, false);
}

void TFormMain::SetPauseForDialogInteraction(bool value)
{
    FFrames.Pause().SetDialog(value);
    FDisplay.SetPauseSystem(value, true, true);
}

// ---------------------------------------------------------------- status

void TFormMain::UpdateFPSOrZoomDisplay()
{
    TCaptionInfo info;
    info.ArtworkName = FArtworkName;
    if (FSession) {
        // The picture's own pixels (the size of a one-to-one export), not the finer dry mask's.
        const TDim2D d = FSession->Sim().GridDim(TSimGrid::sgPaint);
        info.PictureWidth = d.Width;
        info.PictureHeight = d.Height;
    }
    info.PixelScaling = GetPixelScaling();  // the zoom in effect: screen pixels per picture pixel
    info.CaptionMsg = FCaptionMsg;
    info.FrameCount = FFrames.CadencerCount();
    info.Idling = FFrames.Idling();
    info.FPS = FFrames.NonIdleFPS();
    info.PausedByUser = FFrames.SimulationPausedByUser();
    if (FSession) info.SystemMode = FSession->Engine().SystemMode();
    FChrome->SetCaption(QString::fromStdString(BuildWindowCaption(info)));
    FFrames.SampleShownFrameRate(FStroking, FSession && FSession->Engine().UserOptionPowerSavingMode());
}

void TFormMain::StatusTick()
{
    if (!FLife.Initialized() || FStroking || ViewBeingChanged() || !FHUD.HasScene()) return;
    if (FHUD.Scene().QuickStrokeMode.Enabled())
        if (TScreenCache* cache = ScreenCaching()) {
            FCanvas->makeCurrent();
            cache->CheckAndFixTextureSize();
        }
}

void TFormMain::ReportMemoryUse()
{
    if (!FSession || FStroking || FSession->Head().IsStroking()) return;
    // The free GPU memory the canvas measured at its last frame after the previous report (and
    // measures again at its next); 0 where the driver does not tell.
    if (FCanvasScene) {
        FSession->Support().LastGPUAvailableMemoryMB = FCanvasScene->LastGPUAvailableMemoryKB / 1024;
        FCanvasScene->NeedRefreshMemUsage = true;
    }
    std::int64_t screenBytes = 0, thumbnailBytes = 0;
    if (FViewCaches) {
        if (FViewCaches->ScreenCaching) screenBytes = FViewCaches->ScreenCaching->MemoryBytes();
        for (const TViewCache* cache : {static_cast<const TViewCache*>(FViewCaches->Thumbnailing.get()),
                                        static_cast<const TViewCache*>(FViewCaches->Thumbnailing2.get())})
            if (cache) thumbnailBytes += cache->MemoryBytes();
    }
    FSession->Support().ReportArtworkMemoryUsage(screenBytes >> 20, thumbnailBytes >> 20);
}

void TFormMain::SetCaptionMsg(const std::string& msg)
{
    FCaptionMsg = msg;
    UpdateFPSOrZoomDisplay();
}

// ---------------------------------------------------------------- scene cursor

TFormMain::TPaperPlacement TFormMain::PaperPlacement() const
{
    TPaperPlacement at;
    at.DPR = FCanvas->devicePixelRatioF();
    const glm::ivec2 view = FCamera.Viewport();
    at.CanvasW = view.x;
    at.CanvasH = view.y;
    if (!FSession) return at;
    // The paper's corners on screen (the blit shows the paper unturned).
    const glm::vec2 half = FCamera.PaperSize() * 0.5f;
    const glm::vec2 topLeft = FCamera.SceneToScreen(-half), bottomRight = FCamera.SceneToScreen(half);
    at.X0 = int(std::lround(topLeft.x));
    at.Top = int(std::lround(topLeft.y));
    at.W = int(std::lround(bottomRight.x)) - at.X0;
    at.H = int(std::lround(bottomRight.y)) - at.Top;
    at.Y0 = at.CanvasH - at.Top - at.H;
    return at;
}

bool TFormMain::GetScenePosFromCursorPos(const QPointF& pos, glm::vec2& scenePos) const
{
    if (!FSession) return false;
    const double dpr = FCanvas->devicePixelRatioF();
    const glm::vec2 p = FCamera.ScreenToScene({float(pos.x() * dpr), float(pos.y() * dpr)});
    if (!FCamera.OnPaper(p)) return false;
    scenePos = p;
    return true;
}

QPointF TFormMain::GetCursorPosFromScenePos(const glm::vec2& scenePos) const
{
    if (!FSession) return {};
    const double dpr = FCanvas->devicePixelRatioF();
    const glm::vec2 s = FCamera.SceneToScreen(scenePos);
    return {s.x / dpr, s.y / dpr};
}


// ---------------------------------------------------------------- shutdown

void TFormMain::closeEvent(QCloseEvent* e)
{
    if (FLife.CloseRequested()) e->accept();
    else e->ignore();
}

void TFormMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    FLife.WindowShown();
}

void TFormMain::ReleasePainting()
{
    if (FSession) {
        // The colour panel works on the painting's loading: it goes first.
        FTools.FreeColorAndBrushPanels();
        FTools.FreePaperMatPanel();  // ---- the paper material panel (keeps its preset going)
        FStored.Flush();  // the tool windows stored their placement going, the colour panel its own state
        FCanvas->makeCurrent();
        RecoverFromBrushDown();
        // With the context current: the panels, the pictures and the snapshotter hold GL objects
        // of the painting.
        FTools.FreeLayersPanel();  // the picture panels live in the layers window
        FTools.FreeNavigator();    // before the view caches it renders with
        FTools.FreeSFXPanel();     // its maps are textures of the painting
        FTools.FreeOilPaintPanel();  // its values are the painting's settings
        FTools.FreePaperOpPanel();
        FAids.Free();  // ---- on-canvas aids
        FHUD.FreeLoadingIndicator();  // ---- heads-up widgets
        FreeCanvasView();
        FPointer.FreePaperSampler();  // the eye-dropper's read-back texture
        // ---- commands: a running save ends first; old auto-saves go.
        FCommands->SessionEnding();
        FCommands->AutoSaver().ClearAutoSaveFolder(FCommands->AutoSaveKeepPeriodInDays, false);
        FPicture.reset();
        FPlayback.UnbindPainting();  // ---- playback and recording: bound to the painting
        for (std::uint32_t token : FSettingsObservers) FSession->Settings().Unsubscribe(token);
        FSettingsObservers.clear();
        FSession.reset();
        FCanvas->doneCurrent();
    }
    FFrames.SetRunning(false);
}

// ---------------------------------------------------------------- canvas view

TScreenCache* TFormMain::ScreenCaching() const { return FViewCaches ? FViewCaches->ScreenCaching.get() : nullptr; }
TCacheManager* TFormMain::CacheManager() const { return FViewCaches ? FViewCaches->CacheManager.get() : nullptr; }

void TFormMain::CreateCanvasView()
{
    FViewCaches = std::make_unique<TViewCaches>();
    CreateViewCaches(*FViewCaches);
    FViewScene = std::make_unique<TViewCacheScene>(FSession->Sim(), FSession->Paper(), FSession->Display());
    FCacheCompositeProgram = FSession->Engine().CacheCompositeShader();
    FDirectShowActiveLayerCache = FSession->Settings().Checked(TSettingId::sCheckBox_Cache_Direct_Render);
    FViewScene->SetScreenCompositeProgram(FDirectShowActiveLayerCache ? "ShCacheDirect" : FCacheCompositeProgram);
    FSettingsObservers.push_back(FSession->Settings().Subscribe([this](TSettingId id, double v) {
        if (id == TSettingId::sCheckBox_Cache_Direct_Render) SetDirectShowActiveLayerCache(v != 0);
    }));
    FMLScreenCache = std::make_unique<TGLMaterialLibrary>("MLScreenCache");
    for (const char* name : {"NewStroke", "NewStrokeBG", "BrushLayer"}) FMLScreenCache->Add(name);
    TScreenCache& cache = *FViewCaches->ScreenCaching;
    TViewCache::TInitOptions o;
    o.Extras = FMLScreenCache.get();
    o.FixedNames = {"NewStroke", "NewStrokeBG"};
    o.ExtraTags = {1, 1, 0};
    o.Camera = &FCamera;
    o.Scene = FViewScene.get();
    o.LayerCount = FSession->Layers().Count();
    // The composite reads the buffers texel for texel: no mipmaps are needed.
    o.UseMipmap = false;
    o.Transparent = true;
    cache.Init(o);
    cache.BackgroundColorExtra = FSceneBackground;
    cache.SetActiveLayerIndex(FSession->Layers().ActiveLayerIndex());
    cache.OnConsole = [](const std::string& line) { ConsoleSayAndStderr(line); };
    cache.CurrentFPS = [this] { return FFrames.NonIdleFPS(); };
    // An export renders the caches at another size and camera: the canvas keeps its picture.
    cache.OnBeforeRenderToBitmap = [this](TScreenCache&, bool freeze) {
        if (FSession) FSession->Engine().ScreenCacheBeforeRenderToBitmap(freeze);
    };
    cache.OnAfterRenderToBitmap = [this](TScreenCache&, bool freeze) {
        if (FSession) FSession->Engine().ScreenCacheAfterRenderToBitmap(freeze);
    };
    // The regulator's own timer asks for refreshes; a frame is drawn only when the paint changed.
    FTimerScreenCache.setObjectName(QStringLiteral("TimerScreenCache"));
    cache.Regulator().OnTimerChange = [this](bool on, int ms) {
        FTimerScreenCache.setInterval(ms);
        if (on && !FTimerScreenCache.isActive()) FTimerScreenCache.start();
        if (!on) FTimerScreenCache.stop();
    };
    connect(&FTimerScreenCache, &QTimer::timeout, this, [this] {
        if (!FViewCaches) return;
        // An idle window with nothing new to show wakes once a second; its next frame brings the
        // regulator's pace back.
        if (FFrames.Idling() && !CanvasViewStale()) {
            if (FTimerScreenCache.interval() < 1000) FTimerScreenCache.setInterval(1000);
            return;
        }
        TScreenCache& c = *FViewCaches->ScreenCaching;
        // A refresh outside the canvas's frame draws at once, in the canvas's context.
        if (!c.EmbeddedRendering) FCanvas->makeCurrent();
        c.Regulator().TimerTick();
        ShowCacheRefreshedAtOnce();
    });
    cache.OnRenderFlag = [this](bool on) {
        if (on && CanvasViewStale()) FCanvas->RequestFrame();
    };
    cache.SetEnabled(true);
    // Whether the screen cache refreshes inside the canvas's frame and whether its own timer
    // paces it, else the frames do ("Scene" and "Timer"); the thumbnail caches take both too.
    TSettingsModel& m = FSession->Settings();
    const auto applyCacheRefresh = [this, &m] {
        const bool embedded = m.Checked(TSettingId::sCheckBox_Cache_Use_EmbeddedRendering);
        const bool ownTimer = m.Checked(TSettingId::sCheckBox_Cache_User_Timer);
        for (TViewCache* c : std::initializer_list<TViewCache*>{FViewCaches->ScreenCaching.get(), FViewCaches->Thumbnailing.get(),
                                                                FViewCaches->Thumbnailing2.get()}) {
            c->EmbeddedRendering = embedded;
            c->SetUsingSelfTimer(ownTimer);
        }
    };
    applyCacheRefresh();
    FSettingsObservers.push_back(m.Subscribe([this, applyCacheRefresh](TSettingId id, double) {
        if (FViewCaches && (id == TSettingId::sCheckBox_Cache_Use_EmbeddedRendering || id == TSettingId::sCheckBox_Cache_User_Timer))
            applyCacheRefresh();
    }));
    cache.Ready = true;
    FViewRegion = std::make_unique<TViewRegionTracker>();
    FCompositeChanges = std::make_unique<TCompositeChanges>();
    FrameSteps.push_back([this] { NoteViewRegion(); });
    // Off its own timer, the screen cache is paced by the frames, with the time between them.
    FCacheFrameClock.start();
    FrameSteps.push_back([this] {
        if (!FViewCaches) return;
        ApplyRenderingQuality();
        const double now = double(FCacheFrameClock.nsecsElapsed()) * 1e-9;
        FViewCaches->ScreenCaching->Progress(now - FCacheFrameTime, now);
        FCacheFrameTime = now;
        ShowCacheRefreshedAtOnce();
    });
    CreateCanvasScene();
}

void TFormMain::CreateCanvasScene()
{
    FCanvasScene = std::make_unique<TCanvasScene>();
    TCanvasScene& scene = *FCanvasScene;
    scene.OnPaintLayer = [this](const TSceneRenderInfo&) { RefreshCanvasView(); };
    scene.OnPaintVisCache = [this](const TSceneRenderInfo&) { DrawCanvasComposite(); };
    scene.WholeView = [this] { return TScissorBox{0, 0, FCamera.Viewport().x, FCamera.Viewport().y}; };
    // The brush is drawn by the brush visuals (tufts, handle model and ferrule, skeleton) among
    // the window's render hooks, so the tree's traversal leaves the handle model out.
    scene.DisplayHandle = [] { return false; };
    // The window's drawing after the painting (brush visuals, touch cursor, heads-up), in order.
    TGLSceneNode& visual = scene.Node("DCVisual");
    visual.Add<TGLDirectHook>("DGLRenderHooks", [this](const TSceneRenderInfo&) {
        BindFramebuffer(FCanvas->defaultFramebufferObject());
        for (const auto& hook : RenderHooks) hook();
    });
    const TDim2D paint = FSession->Sim().GridDim(TSimGrid::sgPaint), lbm = FSession->Sim().GridDim(TSimGrid::sgLBM);
    scene.SetPaperDimension(FSession->Sim().PaperSize(), paint, lbm);
    BindQuickStrokeDisplay();
}

void TFormMain::BindQuickStrokeDisplay()
{
    TCanvasScene& scene = *FCanvasScene;
    // The new-stroke hooks scissor while the painting's scissored rendering is on (a sprayer's
    // drops land anywhere: never for it).
    scene.ScissoringInUse = [this] {
        return FSession && FSession->Settings().Checked(TSettingId::sCheckBox_Scissoring) && !FSession->Sim().Brush.SprayerMode;
    };
    scene.StrokeScissorRect = [this] { return NewStrokeScissorRect(); };
    scene.OnNewStrokeBG = [this](const TSceneRenderInfo&) {
        if (FViewCaches && FViewScene)
            FViewScene->DrawNewStrokeBackground(*FViewCaches->ScreenCaching, FCanvas->defaultFramebufferObject(), FCamera.Viewport());
    };
    scene.OnNewStrokeLayer = [this](const TSceneRenderInfo&) {
        if (FViewCaches && FViewScene)
            FViewScene->DrawNewStrokeLayer(*FViewCaches->ScreenCaching, FCanvas->defaultFramebufferObject(), FCamera.Viewport());
    };
    if (!FHUD.HasScene()) return;
    TQuickStrokeMode& q = FHUD.Scene().QuickStrokeMode;
    q.OnScissor = [this](bool on) { ShowQuickStrokeScissor(on); };
    ShowQuickStrokeScissor(FSession->Settings().Checked(TSettingId::sCheckBox_QuickStrokeModeScissor));
    q.ClearSupPaintLeavingWetBits = [this] {
        if (FSession) FSession->Sim().ClearSupPaintMapLeavingWetBits();
    };
    q.ShowNewStrokeRender = [this](bool on) {
        if (!FCanvasScene) return;
        FCanvasScene->Node("DCNormalRender").SetVisible(!on);
        FCanvasScene->Node("DCNewStrokeRender").SetVisible(on);
        // The composite's kept picture missed what the stroke painted meanwhile.
        if (!on && FViewScene) FViewScene->ForgetCanvasPicture();
        if (!on && FCompositeChanges) FCompositeChanges->Whole = true;
        FCanvas->RequestFrame();
    };
    // The simulation's quick-stroke steps (its programs for the stroke's own paint map, the
    // economy steps) last as long as the quick stroke: the paint flows fully once it ended.
    q.SetNewStrokeMode = [this](bool on, bool eraser) {
        if (!FSession) return;
        FSession->Sim().Env.QuickStrokeMode = on;
        FSession->Sim().Env.NewStrokeMode = on;
        if (!FViewCaches) return;
        TScreenCache& cache = *FViewCaches->ScreenCaching;
        // An erasing stroke changes the settled paint under it: the whole composition is drawn.
        cache.NewStrokeEraserMode = on && eraser;
        if (on) cache.CheckAndFixTextureSize();
        cache.SetNewStrokeMode(on);
    };
    q.StepSimulation = [this] {
        if (FSession) FSession->Sim().Stepper().Progress(0.0, false);
    };
    q.RegenerateLayerSDF = [this](int layer) {
        if (FSession) FSession->Display().SDFGenerator().GenerateLayerSDF(layer);
    };
    q.RenderScreenCacheFull = [this] {
        if (TScreenCache* cache = ScreenCaching()) cache->RenderNow(false);
    };
}

void TFormMain::ShowQuickStrokeScissor(bool on)
{
    if (!FCanvasScene) return;
    for (const char* name : {"DGLBeforeNewStrokeRender", "DGLAfterNewStrokeRender", "HUDNewStrokeBG"})
        FCanvasScene->Node(name).SetVisible(on);
}

TScissorBox TFormMain::NewStrokeScissorRect() const
{
    if (!FSession) return {};
    const TSceneSpaceRect& r = FSession->Head().BoundingRect.StrokeRectScene;
    if (r.IsEmpty()) return {};
    // Each corner of the stroke's rectangle on the paper, a pixel around it, in GL rows.
    const float viewH = float(FCamera.Viewport().y);
    int x0 = std::numeric_limits<int>::max(), y0 = x0, x1 = std::numeric_limits<int>::min(), y1 = x1;
    for (const glm::vec2 corner : {glm::vec2(r.Left, r.Top), glm::vec2(r.Right, r.Top), glm::vec2(r.Left, r.Bottom),
                                   glm::vec2(r.Right, r.Bottom)}) {
        const glm::vec2 s = FCamera.SceneToScreen(corner);
        if (!std::isfinite(s.x) || !std::isfinite(s.y)) return {};
        const int x = int(std::lround(std::clamp(s.x, -1.0e6f, 1.0e6f)));
        const int y = int(std::lround(std::clamp(viewH - s.y, -1.0e6f, 1.0e6f)));
        x0 = std::min(x0, x - 1);
        y0 = std::min(y0, y - 1);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void TFormMain::ShowCacheRefreshedAtOnce()
{
    TScreenCache& cache = *FViewCaches->ScreenCaching;
    // Inside the canvas's frame the flag asks for the refresh; outside it, raising the flag
    // refreshed the buffers already: the canvas composes them whole.
    if (cache.EmbeddedRendering || !cache.RenderFlag() || !FSession) return;
    NoteViewRegion();
    FViewRegion->Take();
    FCompositeChanges->Whole = true;
    FCompositeChanges->Stacks = cache.CompositeStacksContent();
    FViewStep = FSession->StepCount();
    cache.SetRenderFlag(false);
    FCanvas->RequestFrame();
}

void TFormMain::SetDirectShowActiveLayerCache(bool on)
{
    FDirectShowActiveLayerCache = on;
    // Its program is loaded the first time it is asked for.
    if (on && FSession && !FSession->Sim().Shader("ShCacheDirect").HasProgram()) FSession->Sim().Shaders().Load("ShCacheDirect");
    if (FViewScene) FViewScene->SetScreenCompositeProgram(on ? "ShCacheDirect" : FCacheCompositeProgram);
    FCanvas->RequestFrame();
}

void TFormMain::SetCacheCompositeProgram(std::string_view program)
{
    FCacheCompositeProgram = program;
    SetDirectShowActiveLayerCache(FDirectShowActiveLayerCache);
}

void TFormMain::NoteViewRegion()
{
    // Read before every step (and at the refresh): each reading holds what the step before it
    // wrote, the brush's footprints included. The active layer's picture changes only where its
    // paint can, and where the water moves within the streaks' reach of paint: on a sheet wet
    // all over, around where pigment lies.
    if (!FSession || !FViewRegion) return;
    TModPaintSim& sim = FSession->Sim();
    std::vector<TMyRect> rects = SimChangeRegion(sim, 0);
    if (const std::optional<int> reach = FViewScene ? FViewScene->ActivePassWaterReach() : std::nullopt)
        if (const auto pigment = sim.Stepper().KnownPigmentRects(AlphaModeValue(sim.Env.ArtworkAlphaMode), *reach))
            rects = RectsIntersect(rects, *pigment);
    FViewRegion->Note(rects);
}

void TFormMain::FreeCanvasView()
{
    FTimerScreenCache.stop();
    FCanvasScene.reset();
    FViewRegion.reset();
    FCompositeChanges.reset();
    if (FViewCaches) FreeViewCaches(*FViewCaches);
    FViewCaches.reset();
    FViewScene.reset();
    FMLScreenCache.reset();
}

bool TFormMain::CanvasViewStale() const
{
    if (!FViewCaches || !FSession) return false;
    const TScreenCache& c = *FViewCaches->ScreenCaching;
    return FSession->StepCount() != FViewStep || c.BotStackDirty() || c.TopStackDirty();
}

void TFormMain::UpdateAllCache()
{
    if (!FViewCaches) return;
    FViewCaches->CacheManager->SetDirtyByContent(true);
    FCanvas->RequestFrame();
}

void TFormMain::SetUnderlayPictureAlpha1()
{
    if (TUIRefImage* underlay = FAids.UnderlayPanel()) underlay->SetAlpha(1.0f);
}

void TFormMain::RenderCanvasScene()
{
    if (!FViewCaches) CreateCanvasView();
    FCanvasScene->ViewportPx = FCamera.Viewport();
    FCanvasScene->Render(TSceneRenderInfo{FCamera.ViewProjection(), glm::mat4(1.0f), 0});
}

void TFormMain::RefreshCanvasView()
{
    TScreenCache& cache = *FViewCaches->ScreenCaching;
    const glm::ivec2 view = FCamera.Viewport();
    if (view.x <= 0 || view.y <= 0) return;
    // Layers added, deleted or activated elsewhere: the buffers follow the painting.
    const TLayerManager& lm = FSession->Layers();
    while (cache.LayerCount() < lm.Count()) cache.AddLayer(cache.LayerCount());
    while (cache.LayerCount() > lm.Count()) cache.DeleteLayer(cache.LayerCount() - 1);
    if (cache.ActiveLayerIndex() != lm.ActiveLayerIndex()) {
        cache.SetActiveLayerIndex(lm.ActiveLayerIndex());
        FViewCaches->CacheManager->SetDirtyByContent(true);
    }
    if (FWholeViewStale) FViewCaches->CacheManager->SetDirtyByContent(true);
    // A new zoom, turn or pan recomposes what the user camera sees.
    const glm::mat4 vp = FCamera.ViewProjection();
    if (vp != FViewProjection) {
        FViewProjection = vp;
        FViewCaches->CacheManager->SetDirtyByView(true);
    }
    cache.SetDimension(view.x, view.y, 1.0f, true);  // a new size refreshes at once
    const int pace = cache.Regulator().TimerInterval();
    if (FTimerScreenCache.isActive() && FTimerScreenCache.interval() != pace) FTimerScreenCache.setInterval(pace);
    // The regulator paces refreshes while a stroke paints; otherwise a frame shows what the paint
    // holds (only the changed part of the active layer is redrawn).
    const bool stale = FSession->StepCount() != FViewStep;
    // Outside the canvas's frame the flag's refresh has run already (ShowCacheRefreshedAtOnce).
    const bool asked = cache.RenderFlag() && cache.EmbeddedRendering;
    if (asked || cache.BotStackDirty() || cache.TopStackDirty() || FViewStep < 0 || (stale && !FStroking)) {
        // Refreshed at the regulator's pace: frames between two refreshes show the last one.
        // While a stroke paints, only what the steps changed is redrawn.
        // Where the changes lie apart (a curved stroke, a drying ring) only their parts are.
        NoteViewRegion();
        const bool noted = !FViewRegion->Empty();
        const std::vector<TMyRect> changed = FViewRegion->TakeRects(ViewRegionMarginTexels);
        std::optional<std::vector<TScissorBox>> boxes;
        if (noted && FViewStep >= 0 && FSession->StepCount() != FViewStep && !cache.BotStackDirty() &&
            !cache.TopStackDirty())
            boxes = ViewBoxes(FCamera, changed);
        cache.SetActiveRegionBoxes(boxes);
        cache.Render();
        cache.SetActiveRegion(std::nullopt);
        // The composite shows what the refresh redrew.
        if (boxes) FCompositeChanges->Paper.Note(changed);
        else FCompositeChanges->Whole = true;
        FCompositeChanges->Stacks = cache.CompositeStacksContent();
        FCompositeChanges->Refreshed = true;
        FViewStep = FSession->StepCount();
        cache.SetRenderFlag(false);
        if (!FStroking) FWholeViewStale = false;
    }
}

void TFormMain::DrawCanvasComposite()
{
    const glm::ivec2 view = FCamera.Viewport();
    if (view.x <= 0 || view.y <= 0) return;
    // Only what changed under the composite is composed again; the rest of the picture is kept.
    TScreenCache& cache = *FViewCaches->ScreenCaching;
    TCompositeChanges& c = *FCompositeChanges;
    const std::uint64_t stacks = cache.CompositeStacksContent();
    const bool nothingButWater = !c.Whole && !FWholeViewStale && c.Stacks == stacks;
    const bool refreshed = std::exchange(c.Refreshed, false);
    std::optional<std::vector<TScissorBox>> changed;
    // While a stroke paints, the paint shows at the refreshes' pace, and so does the water under
    // it: a frame between two refreshes shows the picture the last one composed (nothing is
    // composed), and what the steps changed since is composed with the next.
    if (FStroking && !refreshed && nothingButWater) {
        changed.emplace();
    } else {
        // The eraser and the other tools change the paper where no water moves: composed whole.
        if (nothingButWater && c.Water == WaterContent(FSession->Sim())) changed = ViewBoxes(FCamera, c.Paper.TakeRects(0));
        c.Whole = false;
        c.Paper.Take();
        c.Stacks = stacks;
        c.Water = WaterContent(FSession->Sim());
    }
    // While a stroke paints the picture is kept for the frames up to the next refresh.
    FViewScene->DrawCanvasComposite(cache, PaperClipCorners(FCamera), FCanvas->defaultFramebufferObject(), view,
                                    FSceneBackground, changed, FStroking);
    FViewScene->DrawEffectsDisplay(PaperClipCorners(FCamera));  // the effect maps, when shown
}

// ---- colour panel

bool TFormMain::ApplyArtworkAlphaMode(TArtworkAlphaMode mode)
{
    if (!FSession) return false;
    TAlphaModeMan& man = FSession->Support().AlphaModeMan();
    if (man.Mode() == mode) return true;
    TCurrentArtworkFile& file = FSession->ArtworkFile();
    // A new artwork is saved in the newest format, as one of version 20 or later is.
    const bool recent = file.FileVersion == TCurrentArtworkFile::NewArtworkVersion || file.FileVersion >= 20;
    FCanvas->makeCurrent();
    if (recent || mode == TArtworkAlphaMode::laAlphaFromRGB) {
        man.SetMode(mode);
        UpdateAllCache();
        return true;
    }
    // An artwork of an older format keeps colour without alpha: it is converted, not reinterpreted.
    auto Tr = [](const char* text) { return QString::fromStdString(Translate(text)); };
    const QString question = Tr("We need to upgrade your artwork format in order to use this new features.") +
                             "\r\n\r\n" + Tr("The conversion is not reversible.") + "\r\n\r\n" +
                             Tr("Do you want to proceed?");
    if (ShowOKCancelDialog(GetConfirmCaption(), question, false) != mrOK) return false;
    FCanvas->makeCurrent();  // the dialog's window may have taken the context
    file.UpdateToLatestVesion();
    man.ConvertToRGBAMode(0.0f);
    man.SetMode(mode);
    UpdateAllCache();
    return true;
}

} // namespace quillora
