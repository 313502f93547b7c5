/*
 * Keeps the main window's display and mode settings and passes each on to the host's part that
 * shows it: frames, heads-up layer, brush visuals, tool panels or screen cache. Setters store
 * their value first where one is kept, then push it out, and those that change the picture
 * directly ask for a repaint. The dot cursor's size and visibility are kept apart and joined again
 * whenever its pixels are sent. Debug output has two states, the one wished for and the one live
 * on the context, because a wish can come before it can be carried out.
 */
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "gl/GLTargetOps.h"

#include "mainwindow/DisplaySettingsController.h"
#include "mainwindow/SceneViewer.h"

#include "engine/session/PaintingSession.h"
#include "foundation/Console.h"
#include "gl/CanvasCamera.h"
#include "mainwindow/BrushVisualsController.h"
#include "mainwindow/FrameLoopController.h"
#include "mainwindow/HUDController.h"
#include "mainwindow/MainWindowRules.h"
#include "mainwindow/ToolWindowsController.h"
#include "view/ScreenCache.h"

#include <QMainWindow>
#include <QOpenGLWidget>
#include <QScreen>

#include <cstring>
#include <iostream>

namespace quillora {

namespace {

constexpr int PauseDepositionMs = 500;

} // namespace

// The timer is a member, so the connection ends with it and the captured this cannot outlive the
// controller.
TDisplaySettingsController::TDisplaySettingsController(TDisplaySettingsHost& host) : FHost(host)
{
    FPauseDepositionTimer.setInterval(PauseDepositionMs);
    FPauseDepositionTimer.setSingleShot(true);
    QObject::connect(&FPauseDepositionTimer, &QTimer::timeout, [this] { SetPauseDeposition(false); });
}

// ---------------------------------------------------------------- frames

int TDisplaySettingsController::GLSceneFPSLimit() const { return int(FHost.Frames().FPSLimit()); }

void TDisplaySettingsController::SetGLSceneFPSLimit(int limit) { FHost.Frames().SetFPSLimit(limit); }

void TDisplaySettingsController::SetPauseSystem(bool value, bool pauseStylus, bool doGSensor)
{
    (void)pauseStylus;  // the stylus is not paused apart
    if (FHost.FatalError()) return;
    // A pause asked during a frame applies at the next one: nothing waits for the frame's end.
    FHost.Frames().ApplyPause();
    const bool paused = FHost.Frames().SystemPaused();
    // The comparison uses the state the frames really reached, so a call that leaves it unchanged
    // runs no hooks. With doGSensor they run regardless.
    if (paused == FLastPauseSystem && !doGSensor) return;
    FLastPauseSystem = paused;
    for (const auto& hook : OnPauseSystem) hook(value, doGSensor);
}

void TDisplaySettingsController::SetPauseDeposition(bool value)
{
    // Asking again during a hold does not restart the timer: a second request at 300 ms still ends
    // 500 ms after the first. The timeout comes back through here with false.
    if (value == FPauseDeposition) return;
    FPauseDeposition = value;
    if (value) FPauseDepositionTimer.start();
    else FPauseDepositionTimer.stop();
}

// ---------------------------------------------------------------- the brush and the cursor

void TDisplaySettingsController::SetMouseControlMode(TMouseControlMode mode)
{
    FMouseControlMode = mode;
    // Before Init only the mode is stored and the brush stays where it is.
    if (mode == TMouseControlMode::mcSceneSpace && FHost.Initialized()) PositionBrushToScreenCenter();
}

void TDisplaySettingsController::PositionBrushToScreenCenter()
{
    TPaintingSession* session = FHost.Session();
    if (!session) return;
    const TCanvasCamera& camera = FHost.Camera();
    const glm::ivec2 view = camera.Viewport();
    TBrushPose pose = session->BrushPose();
    // The middle of a 1920 x 1080 view is (960, 540) on screen. The scene point's second component
    // goes into Pos.z; Pos.y and the rest of the pose are kept.
    const glm::vec2 p = camera.ScreenToScene({view.x * 0.5f, view.y * 0.5f});
    pose.Pos.x = p.x;
    pose.Pos.z = p.y;
    session->SetBrushPose(pose, false);
}

void TDisplaySettingsController::UpdateUseBrushLayer(bool usingSeparateLayer, int brushUILevel)
{
    // Levels up to 2 never get a separate layer, whatever the look asks. Without it BrushOpacity()
    // reports half, so 1.0 becomes 0.5.
    SetUseBrushLayer(usingSeparateLayer && brushUILevel > 2);
}

void TDisplaySettingsController::SetBrushVisualShader(TBrushShader shader)
{
    FHost.BrushVisuals().Shader = shader;
    FHost.RepaintCanvas();
}

TBrushShader TDisplaySettingsController::BrushVisualShader() const { return FHost.BrushVisuals().Shader; }

bool TDisplaySettingsController::ViewerArrow() const { return FHost.HUD().ViewerArrow(); }

void TDisplaySettingsController::ApplyBrushUILook(const TBrushUILook& look, int level, bool moveBrushToCentre)
{
    SetDotCursorVisible(look.DotCursorVisible);
    FHost.BrushVisuals().HandleIndicativeOnly = look.HandleIndicativeOnly;
    SetBrushVisualShader(look.Shader);
    UpdateUseBrushLayer(look.Transparent, level);
    // The brush fades while idle only where it is shown at all, and only with "Auto hide".
    FHost.HUD().SetBrushDetailsLook(look.FaderEnabled, look.ViewerArrow);
    // The cache may be null, in which case the layer need is simply not passed on.
    if (TScreenCache* cache = FHost.ScreenCaching()) cache->SetNeedBrushLayer(look.NeedBrushLayer);
    if (moveBrushToCentre && FMouseControlMode == TMouseControlMode::mcSceneSpace) PositionBrushToScreenCenter();
    FHost.RepaintCanvas();
}

void TDisplaySettingsController::SetDotCursorSize(float size)
{
    FDotCursorSize = size;
    QScreen* s = FHost.LaidOutWindow().screen();
    // The qualifier is needed because the member of the same name hides the free function. Without
    // a screen, 96 dots per inch is assumed.
    FDotCursorPixels = quillora::DotCursorPixels(size, s ? s->logicalDotsPerInch() : 96.0);
    // Sent through the getter, so a new size given while the cursor is hidden still sends 0.
    FHost.HUD().SetDotCursorPixels(DotCursorPixels());
    FHost.RepaintCanvas();
}

void TDisplaySettingsController::SetDotCursorVisible(bool value)
{
    FDotCursorVisible = value;
    FHost.HUD().SetDotCursorPixels(DotCursorPixels());
}

// ---------------------------------------------------------------- the window

void TDisplaySettingsController::SetClientDimensions(int newClientWidth, int newClientHeight)
{
    QMainWindow& window = FHost.LaidOutWindow();
    const QOpenGLWidget* canvas = FHost.CanvasWidget();
    // The window grows by what the canvas lacks: a 1200 x 900 window with a 1000 x 700 canvas,
    // asked for 1280 x 720, becomes 1480 x 920. The canvas must exist.
    window.resize(window.width() + newClientWidth - canvas->width(), window.height() + newClientHeight - canvas->height());
    FHost.UpdateFPSOrZoomDisplay();
}

void TDisplaySettingsController::SetUserLevel(int level)
{
    FUserLevel = level;
    FHost.HUD().ApplyUserLevel(level);
    FHost.Tools().SetUserLevel(level);
}

// ---------------------------------------------------------------- OpenGL debug output

void TDisplaySettingsController::GLDebugCallback(unsigned source, unsigned type, unsigned id, unsigned severity, int length,
                                                 const char* message, const void* user)
{
    (void)source;
    (void)severity;
    // The pointer is the this that ApplyDebugContext registered along with the callback.
    auto* display = static_cast<TDisplaySettingsController*>(const_cast<void*>(user));
    std::string text = "GL debug " + std::to_string(type) + "/" + std::to_string(id) + ": " +
                       std::string(message, length >= 0 ? size_t(length) : std::strlen(message));
    // Synchronous output: the callback runs on the thread that made the call, the GUI thread.
    display->FGLDebugMessages.push_back(text);
    // Keeps the latest 1000 messages; the 1001st pushes out the oldest.
    if (display->FGLDebugMessages.size() > 1000) display->FGLDebugMessages.erase(display->FGLDebugMessages.begin());
    if (auto* c = Console()) c->Display(text);
    else std::cerr << text << std::endl;
}

void TDisplaySettingsController::SetDebugContext(bool value)
{
    // Compared with the last wish, not with the live state, which may lag behind it.
    if (value == FRelayDebugContext) return;
    FRelayDebugContext = value;
    // While frames are stopped the wish is remembered; the start-up timer applies it.
    if (FHost.Frames().ClockEnabled() && FHost.Session()) ApplyDebugContext(value);
}

void TDisplaySettingsController::ApplyRelayedDebugContext()
{
    if (FRelayDebugContext != FDebugContextOn) ApplyDebugContext(FRelayDebugContext);
}

void TDisplaySettingsController::ApplyDebugContext(bool value)
{
    QOpenGLWidget* canvas = FHost.CanvasWidget();
    // Leaving here without a context keeps FDebugContextOn unchanged, so ApplyRelayedDebugContext
    // still sees the difference and can try again.
    if (value == FDebugContextOn || !canvas->context()) return;
    canvas->makeCurrent();
    // The context's format is fixed once made; debug output is switched on the live context.
    if (!DebugOutputOffered()) {
        ConsoleSay("OpenGL Debug Context: not offered by the driver");
        return;
    }
    // Switching off registers a null callback. The live flag changes only after this, so a driver
    // that offers no debug output leaves it as it was.
    SetDebugOutput(value ? &TDisplaySettingsController::GLDebugCallback : nullptr, this);
    FDebugContextOn = value;
    ConsoleSay(std::string(value ? "Enabling" : "Disabling") + " OpenGL Debug Context");
}

} // namespace quillora
