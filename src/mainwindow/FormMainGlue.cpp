// The main window's accessors and small event handlers: the brush pose and quarter, the user
// commands' failures, the artwork file filter, the background packing progress, the system
// pause, the display and mode setters, size changes and the OpenGL debug output of the
// canvas's context.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "gl/GLTargetOps.h"
#include "foundation/ui/UIHelpers.h"

#include "mainwindow/FormMain.h"
#include "mainwindow/BrushPen.h"
#include "mainwindow/DialCapture.h"
#include "mainwindow/MainWindowRules.h"
#include "mainwindow/PenIdentity.h"
#include "input/InputManager.h"
#include "mainwindow/WindowBatchHost.h"
#include "foundation/ui/MessageForm.h"

#include "engine/session/PaintingSession.h"
#include "brush/BrushHead.h"
#include "foundation/Console.h"
#include "foundation/Formatting.h"
#include "foundation/Language.h"
#include "gl/GLCadencer.h"
#include "params/SettingsTable.h"
#include "view/ScreenCache.h"

#include <QResizeEvent>
#include <QScreen>

#include <cstring>
#include <iostream>

namespace quillora {

namespace {

} // namespace

// ---------------------------------------------------------------- brush and view

TBrushPost TFormMain::GetBrush6DOF() const
{
    TBrushPost post;
    if (!FSession) return post;
    const TBrushPose& pose = FSession->BrushPose();
    post.Pos = {pose.Pos.x, pose.Pos.y, pose.Pos.z};
    post.Pitch = pose.Pitch;
    post.Roll = pose.Roll;
    post.Turn = pose.Turn;
    post.Pressure = FSession->Head().Pressure();
    return post;
}

TQuarter TFormMain::BrushQuarter() const
{
    if (!FSession) return TQuarter::qtTopLeft;
    const TBrushPose& pose = FSession->BrushPose();
    return QuarterOf(pose.Pos.x, pose.Pos.z);
}

void TFormMain::PositionBrushToScreenCenter()
{
    if (!FSession) return;
    const glm::ivec2 view = FCamera.Viewport();
    TBrushPose pose = FSession->BrushPose();
    const glm::vec2 p = FCamera.ScreenToScene({view.x * 0.5f, view.y * 0.5f});
    pose.Pos.x = p.x;
    pose.Pos.z = p.y;
    FSession->SetBrushPose(pose, false);
}

void TFormMain::RenderTouchCursor()
{
    if (!LastPointerIsTouch && !FSceneCursor.IsBrushPen) return;
    if (FSceneCursor.TouchWidth <= 0) return;
    if (!FTouchCursor) FTouchCursor = std::make_unique<TTouchCursorRenderer>();
    const glm::ivec2 view = FCamera.Viewport();
    if (FSceneCursor.IsBrushPen) FSceneCursor.RenderTouchEllipse(*FTouchCursor, view.x, view.y, FCanvas->devicePixelRatioF());
    else FSceneCursor.RenderTouchCursor(*FTouchCursor, view.x, view.y, FCanvas->devicePixelRatioF());
}

// ---------------------------------------------------------------- questions

void TFormMain::RunUserCommand(std::string_view what, const std::function<void()>& command)
{
    std::string failure;
    try {
        command();
        return;
    } catch (const std::bad_alloc&) {
        failure = "there was not enough memory for it";
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "an unexpected error";
    }
    ConsoleSay(std::string(what) + " failed: " + failure);
    ShowErrorDialog(Tr("Error"), QString::fromStdString(std::string(what) + " failed: " + failure), false);
}

std::unique_ptr<IBatchHost> TFormMain::MakeBatchHost(std::function<TSnapshotParams()> params)
{
    return std::make_unique<TWindowBatchHost>(*this, std::move(params));
}

void TFormMain::NoteSnapshotSaved()
{
    if (UsageCounters) UsageCounters->LogSaveSnap();
}

QString TFormMain::ArtworkFileFilter()
{
    // The description as the file dialogs show it, then the patterns the toolkit filters by.
    return QStringLiteral("Quillora ") + Tr("Artwork files") + QStringLiteral(" (*.qaw; Preview *.jpg) (*.qaw *.jpg)");
}

// ---------------------------------------------------------------- background packing

void TFormMain::OnSaveCompressThreadProgress(int position, int total)
{
    // Any thread: only the latest percentage matters; one queued call shows it.
    FPacking = true;
    FPackingPercent = PackingPercent(position, total);
    if (FPackingReportQueued.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] { ApplyPackingProgress(); }, Qt::QueuedConnection);
}

void TFormMain::ApplyPackingProgress()
{
    FPackingReportQueued = false;
    if (!FPacking) return;
    SetCaptionMsg(Tr("File packing in background %d%%").replace("%d%%", QString::number(FPackingPercent.load()) + "%").toStdString());
}

void TFormMain::OnSaveThreadTerminate()
{
    FPacking = false;
    QMetaObject::invokeMethod(this, [this] { SetCaptionMsg({}); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- pause

void TFormMain::SetPauseSystem(bool value, bool pauseStylus, bool doGSensor)
{
    (void)pauseStylus;  // the stylus is not paused apart
    if (FFatalError) return;
    // A pause asked during a frame applies at the next one: nothing waits for the frame's end.
    FFrames.ApplyPause();
    const bool paused = SystemPaused();
    if (paused == FLastPauseSystem && !doGSensor) return;
    FLastPauseSystem = paused;
    for (const auto& hook : OnPauseSystem) hook(value, doGSensor);
}

void TFormMain::SetPauseDeposition(bool value)
{
    if (value == FPauseDeposition) return;
    FPauseDeposition = value;
    if (value) FPauseDepositionTimer.start();
    else FPauseDepositionTimer.stop();
}

// ---------------------------------------------------------------- settings

void TFormMain::SetNeedPromptSave(bool value)
{
    // The commands keep the one unsaved-changes state (the auto saver follows it there).
    if (FCommands) FCommands->SetNeedPromptSave(value);
    if (value && OnChangeSinceLastSave) OnChangeSinceLastSave();
}

void TFormMain::SetMouseControlMode(TMouseControlMode mode)
{
    FMouseControlMode = mode;
    if (mode == TMouseControlMode::mcSceneSpace && FInitRan) PositionBrushToScreenCenter();
}

void TFormMain::SetUseBrushLayer(bool value) { FUseBrushLayer = value; }

void TFormMain::UpdateUseBrushLayer(bool usingSeparateLayer, int brushUILevel)
{
    SetUseBrushLayer(usingSeparateLayer && brushUILevel > 2);
}

void TFormMain::SetBrushOpacity(float value) { FBrushOpacity = value; }

void TFormMain::SetBrushVisualShader(TBrushShader shader)
{
    FBrushVisuals.Shader = shader;
    RepaintCanvas();
}

void TFormMain::ApplyBrushUILook(const TBrushUILook& look, int level, bool moveBrushToCentre)
{
    SetDotCursorVisible(look.DotCursorVisible);
    FBrushVisuals.HandleIndicativeOnly = look.HandleIndicativeOnly;
    SetBrushVisualShader(look.Shader);
    UpdateUseBrushLayer(look.Transparent, level);
    // The brush fades while idle only where it is shown at all, and only with "Auto hide".
    FHUD.SetBrushDetailsLook(look.FaderEnabled, look.ViewerArrow);
    if (TScreenCache* cache = ScreenCaching()) cache->SetNeedBrushLayer(look.NeedBrushLayer);
    if (moveBrushToCentre && FMouseControlMode == TMouseControlMode::mcSceneSpace) PositionBrushToScreenCenter();
    RepaintCanvas();
}

void TFormMain::SetDotCursorSize(float size)
{
    FDotCursorSize = size;
    QScreen* s = screen();
    FDotCursorPixels = quillora::DotCursorPixels(size, s ? s->logicalDotsPerInch() : 96.0);
    FHUD.SetDotCursorPixels(DotCursorPixels());
    RepaintCanvas();
}

void TFormMain::SetDotCursorVisible(bool value)
{
    FDotCursorVisible = value;
    FHUD.SetDotCursorPixels(DotCursorPixels());
}

void TFormMain::SetClientDimensions(int newClientWidth, int newClientHeight)
{
    resize(width() + newClientWidth - FCanvas->width(), height() + newClientHeight - FCanvas->height());
    UpdateFPSOrZoomDisplay();
}

// ---------------------------------------------------------------- the playback's host

void TFormMain::NotePaintingChange() { FCommands->NoteChange(); }

void TFormMain::ClearPaperByRecording()
{
    FCommands->UserClearPaper(false, false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
}

// ---------------------------------------------------------------- brush visuals

void TFormMain::CreateBrushVisuals()
{
    // Before the heads-up widgets, which stay on top of the brush.
    RenderHooks.insert(RenderHooks.begin(), [this] { FBrushVisuals.RenderBrushVisuals(); });
    FrameSteps.push_back([this] { FBrushVisuals.SprayerAimStep(); });
    OnFormDestroy.push_back([this] {
        FCanvas->makeCurrent();  // the meshes and programs go with the context current
        FBrushVisuals.FreeViews();
        FCanvas->doneCurrent();
    });
}

// ---------------------------------------------------------------- size changes

void TFormMain::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    FLayout.Resized();
    FDevices.NoteScreenOrientation();
    ResetIdle();
}

// ---------------------------------------------------------------- OpenGL debug output

void TFormMain::GLDebugCallback(unsigned source, unsigned type, unsigned id, unsigned severity, int length,
                                const char* message, const void* user)
{
    (void)source;
    (void)severity;
    auto* form = static_cast<TFormMain*>(const_cast<void*>(user));
    std::string text = "GL debug " + std::to_string(type) + "/" + std::to_string(id) + ": " +
                       std::string(message, length >= 0 ? size_t(length) : std::strlen(message));
    // Synchronous output: the callback runs on the thread that made the call, the GUI thread.
    form->FGLDebugMessages.push_back(text);
    if (form->FGLDebugMessages.size() > 1000) form->FGLDebugMessages.erase(form->FGLDebugMessages.begin());
    if (auto* c = Console()) c->Display(text);
    else std::cerr << text << std::endl;
}

void TFormMain::SetDebugContext(bool value)
{
    if (value == FRelayDebugContext) return;
    FRelayDebugContext = value;
    // While frames are stopped the wish is remembered; the start-up timer applies it.
    if (FFrames.ClockEnabled() && FSession) ApplyDebugContext(value);
}

void TFormMain::ApplyDebugContext(bool value)
{
    if (value == FDebugContextOn || !FCanvas->context()) return;
    FCanvas->makeCurrent();
    // The context's format is fixed once made; debug output is switched on the live context.
    if (!DebugOutputOffered()) {
        ConsoleSay("OpenGL Debug Context: not offered by the driver");
        return;
    }
    SetDebugOutput(value ? &TFormMain::GLDebugCallback : nullptr, this);
    FDebugContextOn = value;
    ConsoleSay(std::string(value ? "Enabling" : "Disabling") + " OpenGL Debug Context");
}

// ---- the devices' host

void TFormMain::BindDial() { BindDialAndCapture(*this); }

void TFormMain::BindPen()
{
    // Pens told apart by serial: the digitizer's reports feed the pen identity.
    FPointer.InputManager().PenRawInput.OnReport = [this](std::span<const std::uint8_t> report) {
        ReadPenID(report, FPointer.InputManager().Stylus.WacomPenID);
    };
    FPointer.InputManager().PenRawInput.RegisterPenRawInput();
    BindBrushPen(*this);
}

} // namespace quillora
