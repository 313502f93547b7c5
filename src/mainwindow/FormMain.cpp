#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "brush/BrushHead.h"
#include "engine/display/ArtworkRenderer.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/undo/UndoManager.h"
#include "foundation/Console.h"
#include "foundation/Language.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/SCFormBase.h"
#include "gl/GLCadencer.h"
#include "gl/GLContext.h"
#include "gl/GLTexture.h"
#include "params/EngineSettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QOpenGLContext>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace quillora {

namespace {

constexpr int RequiredMajor = 3, RequiredMinor = 3;
constexpr int NoInputIdleMs = 1000;           // the input manager's idle-check interval at creation
constexpr int DryCheckPeriod = 15;            // frames between two reads of the paper's water
constexpr float MousePressure = 0.8f;         // the pressure a held mouse button reaches
constexpr float PressRate = 0.2f;             // share of the way to the target height per frame
constexpr int CaptionBarHeight = 30;

void Log(const std::string& line)
{
    if (auto* c = Console()) c->Display(line);
    std::cerr << line << std::endl;
}

} // namespace

// ---------------------------------------------------------------- canvas

TGLSceneViewer::TGLSceneViewer(QWidget* parent) : QOpenGLWidget(parent)
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setVersion(RequiredMajor, RequiredMinor);
    format.setProfile(QSurfaceFormat::CoreProfile);
    setFormat(format);
    setMouseTracking(true);
    setObjectName(QStringLiteral("GLSceneViewer"));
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
    if (OnPaint) OnPaint();
    if (OnAfterPaint) OnAfterPaint();
    if (!FPainted) {
        FPainted = true;
        if (OnFirstFrame) OnFirstFrame();
    }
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

// ---------------------------------------------------------------- creation

TFormMain::TFormMain(const TPaintingSessionOptions& options)
    : FOptions(options), FCadencer(std::make_unique<TGLCadencer>()), FPicture(std::make_unique<TGLTexture>())
{
    setObjectName(QStringLiteral("FormMain"));
    FChrome = new TSCFormChrome(this, CaptionBarHeight);
    FChrome->InstallOnMainWindow(*this);
    FCanvas = new TGLSceneViewer(this);
    setCentralWidget(FCanvas);
    // 768 logical pixels high (Qt applies the screen's scale once), at most the work area.
    resize(1152, 768 + CaptionBarHeight);

    // The clock stays off until the window shows; frames are driven by the single-shot timer.
    FCadencer->SetEnabled(false);
    FCadencer->SetMinDeltaTimeSec(MinDeltaTime(FFPSLimit, false));
    FCadencer->OnProgress = [this](double dt, double t) { GLCadencerProgress(dt, t); };
    FFrameTimer.setSingleShot(true);
    FFrameTimer.setTimerType(Qt::PreciseTimer);
    connect(&FFrameTimer, &QTimer::timeout, this, [this] { FrameTimerTimeout(); });
    FTimerMisc.setInterval(1000);
    connect(&FTimerMisc, &QTimer::timeout, this, [this] { TimerMiscTimer(); });

    FCanvas->OnPaint = [this] { PaintCanvas(); };
    connect(FCanvas, &QOpenGLWidget::frameSwapped, this, [this] { ArmFrameTimer(); });
    connect(FCanvas, &QOpenGLWidget::resized, this, [this] { UpdateFitSceneScale(); });
    InitPointerInput();
    FSinceInput.start();
    FFPSClock.start();
    InitNewArtwork();
}

TFormMain::~TFormMain() { DoShutDown(); }

void TFormMain::InitNewArtwork()
{
    FArtworkName = Translate("New Artwork");
    FNeedPromptSave = false;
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
        Log(std::string("Cannot create the painting: ") + e.what());
        throw;
    }
    FPicture->SetFormat(TGLTextureFormat::tfRGBA);
    FInitialized = true;
    if (auto* c = Console()) c->Display("Painting ready: " + FSession->Sim().GridDim(TSimGrid::sgPaint).AsText());
    UpdateFitSceneScale();
    // The window shows: the frame clock and the status timer start.
    FCadencer->SetEnabled(!SystemPaused());
    FTimerMisc.start();
    UpdateFPSOrZoomDisplay();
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

void TFormMain::PaintCanvas()
{
    if (!FSession && !FFatalError && FCanvas->ContextGood()) {
        try {
            CreateSimulationObjects();
        } catch (const std::exception& e) {
            const std::string msg = e.what();
            QTimer::singleShot(0, this, [this, msg] {
                if (OnFatalError) OnFatalError(msg);
                else ShowErrorDialog(Translate("Error Notice").c_str(), QString::fromStdString(msg), false);
            });
        }
    }
    const GLuint screen = FCanvas->defaultFramebufferObject();
    glBindFramebuffer(GL_FRAMEBUFFER, screen);
    const TPaperPlacement at = PaperPlacement();
    glViewport(0, 0, at.CanvasW, at.CanvasH);
    glClearColor(0.25f, 0.25f, 0.27f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ++FPaintedFrames;
    if (!FSession) return;
    try {
        FSession->Renderer().Render(*FPicture);
        const int pw = FPicture->Width(), ph = FPicture->Height();
        GLuint read = 0;
        glGenFramebuffers(1, &read);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, FPicture->Handle(), 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screen);
        // Texture row 0 (the paper's +z edge) at the canvas's bottom: the paper's -z edge shows
        // at the top, as in the artwork's pictures.
        glBlitFramebuffer(0, 0, pw, ph, at.X0, at.Y0, at.X0 + at.W, at.Y0 + at.H, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &read);
        glBindFramebuffer(GL_FRAMEBUFFER, screen);
        for (const auto& hook : RenderHooks) hook();
    } catch (const std::exception& e) {
        FrameFailed(e.what());
    }
}

// ---------------------------------------------------------------- frame loop

void TFormMain::ArmFrameTimer()
{
    if (!FInitialized || SystemPaused() || FIdling || !FCadencer->Enabled()) return;
    if (FFrameTimer.isActive()) return;
    const double now = FCadencer->Clock ? FCadencer->Clock() : 0.0;
    const double left = FCadencer->CurrentTimeSec() + CadencerMinDeltaTime() - now;
    FFrameTimer.start(std::max(0, int(std::ceil(left * 1000.0))));
}

void TFormMain::FrameTimerTimeout()
{
    if (!FInitialized || SystemPaused() || FIdling) return;
    FCanvas->makeCurrent();
    const bool ran = FCadencer->Tick();
    if (ran || FIdling) FCanvas->update();
    else ArmFrameTimer();
}

void TFormMain::AdvanceSimAndVisual()
{
    if (!FSession) return;
    if (!FCadencer->Enabled() && !SystemPaused()) FCadencer->SetEnabled(true);
    const double now = FCadencer->Clock();
    const double dt = FCadencer->CurrentTimeSec() > 0 ? now - FCadencer->CurrentTimeSec() : TPaintingSession::FrameSec;
    FCanvas->makeCurrent();
    GLCadencerProgress(dt, now);
    FCanvas->update();
}

void TFormMain::GLCadencerProgress(double /*deltaTime*/, double /*newTime*/)
{
    if (!FSession) return;
    try {
        InputStep();
        for (const auto& step : FrameSteps) step();
        if (CanGoIdle()) {
            GoIdle();
            return;
        }
        if (!FSession->Undo().IsBusy()) FSession->Step();
        ++FCadencerCount;
    } catch (const std::exception& e) {
        FrameFailed(e.what());
    }
}

void TFormMain::InputStep()
{
    TPaintingSession& s = *FSession;
    PenInputStep();
    if (FSceneCursor.Pressed && !FStroking) {
        // The brush is over the pressed point before the stroke starts there.
        TBrushPose pose = s.BrushPose();
        pose.Pos = {FSceneCursor.Point.x, s.Head().GetHeightFromPressure(0, 0, 0), FSceneCursor.Point.y};
        pose.Pressure = 0;
        s.SetBrushPose(pose, false);
        FStroking = true;
        FNeedPromptSave = true;
        s.StrokeDown();
    }
    UpdateBrushHeightByPressState(FSceneCursor.Pressed, false);
    TBrushPose pose = s.BrushPose();
    pose.Pos = {FSceneCursor.Point.x, s.Head().GetHeightFromPressure(FSceneCursor.Pressure, 0, 0), FSceneCursor.Point.y};
    pose.Pressure = FSceneCursor.Pressure;
    s.SetBrushPose(pose, true);
    if (!FSceneCursor.Pressed && FStroking) {
        FStroking = false;
        s.StrokeUp();
    }
}

void TFormMain::UpdateBrushHeightByPressState(bool pressed, bool immediate)
{
    // The mouse has no pressure: a held button presses the brush down over a few frames, a
    // released one lifts it at once.
    if (FPenDriving && pressed) return;  // the pen's own pressure
    const float target = pressed ? MousePressure : 0.0f;
    float& p = FSceneCursor.Pressure;
    p = immediate || !pressed ? target : p + (target - p) * PressRate;
}

void TFormMain::RecoverFromBrushDown()
{
    FSceneCursor.Pressed = false;
    FSceneCursor.Pressure = 0;
    if (!FStroking) return;
    FStroking = false;
    try {
        FSession->StrokeUp();
    } catch (const std::exception& e) {
        Log(std::string("Ending the stroke failed: ") + e.what());
    }
}

bool TFormMain::PaperDry()
{
    // Reading the water back stalls the pipeline: look every few frames only.
    if (FPaperDry) return true;
    if (++FFramesSinceDryCheck < DryCheckPeriod) return false;
    FFramesSinceDryCheck = 0;
    FPaperDry = FSession->TotalWater() <= TPaintingSession::DryWaterLimit;
    return FPaperDry;
}

bool TFormMain::CanGoIdle()
{
    if (!FSession || FStroking || FSceneCursor.Pressed) return false;
    if (FSinceInput.elapsed() < NoInputIdleMs) return false;
    if (!FSession->Engine().UserOptionPowerSavingMode()) return false;
    return PaperDry();
}

void TFormMain::GoIdle()
{
    FIdling = true;
    FCadencer->SetMode(TGLCadencerMode::cmManual);
    FFrameTimer.stop();
    UpdateFPSOrZoomDisplay();
}

void TFormMain::ResetIdle()
{
    FSinceInput.restart();
    FPaperDry = false;
    FFramesSinceDryCheck = 0;
    if (FIdling) WakeUp();
}

void TFormMain::WakeUp()
{
    FIdling = false;
    FCadencer->SetMode(TGLCadencerMode::cmASAP);
    if (!SystemPaused()) FCadencer->SetEnabled(true);  // restarts the clock's count
    FFPSClock.restart();
    FFramesAtMeasure = FPaintedFrames;
    ArmFrameTimer();
    FCanvas->update();
}

void TFormMain::ApplyPause()
{
    // A pause asked during a frame takes effect at the next one: nothing waits here.
    const bool run = FInitialized && !SystemPaused();
    if (run != FCadencer->Enabled()) FCadencer->SetEnabled(run);
    if (run) {
        if (!FIdling) ArmFrameTimer();
    } else {
        FFrameTimer.stop();
    }
}

void TFormMain::PushPauseGPU()
{
    FPause.PushGPU();
    ApplyPause();
}

void TFormMain::PopPauseGPU()
{
    if (!FPause.PopGPU()) Log("PopPauseGPU without PushPauseGPU");
    ApplyPause();
}

void TFormMain::SetPauseForDialogInteraction(bool value)
{
    FPause.SetDialog(value);
    ApplyPause();
}

void TFormMain::SetFPSLimit(double limit)
{
    FFPSLimit = limit;
    FCadencer->SetMinDeltaTimeSec(MinDeltaTime(FFPSLimit, FPausedByUser));
}

void TFormMain::SetSimulationPausedByUser(bool paused)
{
    FPausedByUser = paused;
    FCadencer->SetMinDeltaTimeSec(MinDeltaTime(FFPSLimit, FPausedByUser));
}

double TFormMain::CadencerMinDeltaTime() const { return FCadencer->MinDeltaTimeSec(); }

void TFormMain::FrameFailed(const std::string& message)
{
    const std::string text = "CadencerProgress: " + message;
    FFrameErrors.push_back(text);
    Log(text);
    RecoverFromBrushDown();
    // One box per message; frames wait while it shows and run again once it is answered.
    if (!FShownFrameErrors.insert(text).second) return;
    SetPauseForDialogInteraction(true);
    QTimer::singleShot(0, this, [this, text] {
        ++FFrameErrorBoxes;
        ShowErrorDialog(Translate("Error Notice").c_str(), QString::fromStdString(text), false);
        SetPauseForDialogInteraction(false);
    });
}

// ---------------------------------------------------------------- status

void TFormMain::TimerMiscTimer()
{
    if (FShutDownCount > 0 || !FInitialized) return;
    if (FPause.DialogPaused()) return;
    if (++FMiscTicks % 2 != 0) return;
    const double seconds = FFPSClock.restart() / 1000.0;
    if (!FIdling) FNonIdleFPS = float(FramesPerSecond(FPaintedFrames - FFramesAtMeasure, seconds));
    FFramesAtMeasure = FPaintedFrames;
    UpdateFPSOrZoomDisplay();
}

void TFormMain::UpdateFPSOrZoomDisplay()
{
    TCaptionInfo info;
    info.ArtworkName = FArtworkName;
    if (FSession) {
        const TDim2D d = FSession->Sim().GridDim(TSimGrid::sgDryMask);
        info.DryMaskWidth = d.Width;
        info.DryMaskHeight = d.Height;
    }
    info.PixelScaling = FFitSceneScale;
    info.CaptionMsg = FCaptionMsg;
    info.FrameCount = FCadencerCount;
    info.Idling = FIdling;
    info.FPS = FNonIdleFPS;
    info.PausedByUser = FPausedByUser;
    if (FSession) info.SystemMode = FSession->Engine().SystemMode();
    FChrome->SetCaption(QString::fromStdString(BuildWindowCaption(info)));
    const bool powerSaving = FSession && FSession->Engine().UserOptionPowerSavingMode();
    if (!FIdling && (!powerSaving || FSinceInput.elapsed() < NoInputIdleMs))
        FAverageFPS.UpdateNewValue(FNonIdleFPS, FStroking);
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

void TFormMain::UpdateSceneCursor(const QPointF& pos)
{
    glm::vec2 p;
    FSceneCursor.Hit = GetScenePosFromCursorPos(pos, p);
    if (FSceneCursor.Hit) FSceneCursor.Point = p;  // a miss keeps the last point on the paper
}

// ---------------------------------------------------------------- shutdown

bool TFormMain::PromptSaveArtwork()
{
    if (!FNeedPromptSave) return true;
    const QString msg = QString::fromStdString(Translate("%s is going to terminate.")).replace("%s", "Quillora") +
                        "\r\n" + QString::fromStdString(Translate("Save artwork before proceeding?"));
    const int answer = ShowSaveDiscardCancelDialog(GetConfirmCaption(), msg, false);
    if (answer == mrNo) {  // Discard
        FNeedPromptSave = false;
        return true;
    }
    if (answer == mrYes) Log("Saving artwork is not available yet: the artwork stays open.");
    return false;  // Cancel, or a save that could not be done
}

void TFormMain::closeEvent(QCloseEvent* e)
{
    if (FShutDownCount > 0) {
        e->accept();
        return;
    }
    SetPauseForDialogInteraction(true);
    if (!PromptSaveArtwork()) {
        SetPauseForDialogInteraction(false);
        e->ignore();
        return;
    }
    DoShutDown();
    e->accept();
}

void TFormMain::DoShutDown()
{
    if (FShutDownCount++ > 0) return;
    FPause.SetShutdown();
    FTimerMisc.stop();
    FFrameTimer.stop();
    FCadencer->SetEnabled(false);
    if (FSession) {
        FCanvas->makeCurrent();
        RecoverFromBrushDown();
        FPicture.reset();
        FSession.reset();
        FCanvas->doneCurrent();
    }
    FInitialized = false;
}

} // namespace quillora
