// The main window's layout: the first placement beside the settings window, the client-area
// fit, the re-layout after size changes, full screen, the title bar, the DPI scale, the brand
// name's place and the test whether the paper is still in view.
#include "mainwindow/WindowLayoutController.h"
#include "mainwindow/SceneViewer.h"

#include "engine/session/PaintingSession.h"
#include "foundation/Console.h"
#include "foundation/ui/FormDockable.h"
#include "foundation/ui/SCFormBase.h"
#include "gl/CanvasCamera.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/HUDController.h"
#include "mainwindow/MainWindowRules.h"

#include <QMainWindow>
#include <QOpenGLWidget>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace quillora {

TWindowLayoutController::TWindowLayoutController(TWindowLayoutHost& host) : FHost(host) {}

void TWindowLayoutController::BindActions(TActionRegistry& actions)
{
    const std::string owner = "window layout";
    actions.Bind("Action_View_Fullscreen", owner, [this] {
        QMainWindow& window = FHost.LaidOutWindow();
        if (window.isFullScreen()) window.showNormal();
        else window.showFullScreen();
    });
    actions.Bind("Action_AlignWindows", owner, [this] { AlignWindows(); });
}

// Before the heads-up scene exists the icons count as being on the left, so the logo can be placed
// during start-up.
bool TWindowLayoutController::IconsOnLeft()
{
    THUDController& hud = FHost.HUD();
    return !hud.HasScene() || hud.Scene().IconManager.IconsOnLeft();
}

// ---------------------------------------------------------------- placement

void TWindowLayoutController::InitLayout(bool useWorkAreaHeight, QScreen* screen, bool alignToRight)
{
    ConsoleSay(alignToRight ? "InitLayout R" : "InitLayout L");
    // A null screen means the one the window is on; if there is none either, nothing is laid out
    // and the default height keeps its value.
    if (!screen) screen = FHost.LaidOutWindow().screen();
    if (!screen) return;
    const QRect work = screen->availableGeometry();
    // Logical pixels: Qt applies the screen's scale once.
    FLayoutDefaultHeight = quillora::LayoutDefaultHeight(useWorkAreaHeight, work.size(), screen->size());
    // The hook places the settings window and returns the width to leave free for it. Without a
    // hook the margin is 0 and the main window takes the whole work area.
    const int margin = OnLayoutSettingsForm ? OnLayoutSettingsForm(FLayoutDefaultHeight, alignToRight, work) : 0;
    FitClientArea(work, margin, alignToRight);
}

// Back to a normal window first, since the geometry set by the layout is meant for that state.
void TWindowLayoutController::AlignWindows()
{
    QMainWindow& window = FHost.LaidOutWindow();
    if (window.isFullScreen()) window.showNormal();
    if (window.isMaximized()) window.showNormal();
    InitLayout(true, window.screen(), false);
}

// Leaves a strip of margin pixels free, on the right when alignRight is set and otherwise on the
// left. With a work area from 0 to 1920 and a margin of 400 the window is 1520 wide either way,
// starting at 0 or at 400. A margin wider than the area still gives a width of 1.
void TWindowLayoutController::FitClientArea(const QRect& clientRect, int margin, bool alignRight)
{
    ConsoleSay("FitClientArea");
    const int left = alignRight ? clientRect.left() : clientRect.left() + margin;
    // The re-layout below is the one for this change: the resize handler leaves it alone.
    FDoOnResizePending = true;
    // Clears the flag on every way out, even when RelayoutWindow returns early at shutdown and
    // does not clear it itself.
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } clear{FDoOnResizePending};
    FHost.LaidOutWindow().setGeometry(left, clientRect.top(), std::max(1, clientRect.width() - margin), clientRect.height());
    RelayoutWindow();
}

bool TWindowLayoutController::RestoreToolWindow(TFormDockable& window)
{
    TConfigStore* storage = FHost.FormValuesStore();
    if (!storage) {
        window.Init(nullptr);
        return false;
    }
    // The dock layout is restored before Init, which then applies the tool window's own stored
    // values on top. The result speaks of the dock layout only; Init runs in either case.
    const bool restored = RestoreDockHostState(FHost.LaidOutWindow(), storage->Ini());
    window.Init(&storage->Ini());
    return restored;
}

// ---------------------------------------------------------------- re-layout

void TWindowLayoutController::Resized()
{
    // The flag stops a resize event that arrives during a layout from starting a second one inside
    // it.
    if (!FDoOnResizePending && FHost.Initialized()) {
        FDoOnResizePending = true;
        RelayoutWindow();
    }
    // The size box shows only in a normal window.
    const bool hideBox = FHost.LaidOutWindow().isMaximized() || FFullScreen;
    // Compared first, so the chrome is touched only when the box's state really has to change.
    if (FHost.Chrome()->UseResizeBox() == hideBox) FHost.Chrome()->SetUseResizeBox(!hideBox);
}

// Recomputes what depends on the canvas size, in order: the logo's place, the paper's fit scale,
// then the hooks, which can therefore rely on both. It does not look at the pending flag, so
// direct callers always get their layout unless the window is shutting down.
void TWindowLayoutController::RelayoutWindow()
{
    if (FHost.ShuttingDown()) return;
    FHost.PushPauseGPU();
    // Runs on every exit past this point, also when a hook throws, so the GPU pause stays balanced
    // and later resizes are not blocked by a flag left set.
    struct TFinally {
        TWindowLayoutController& L;
        ~TFinally()
        {
            L.FHost.PopPauseGPU();
            L.FCalledResizeOnce = true;
            L.FDoOnResizePending = false;
        }
    } finally{*this};
    const QOpenGLWidget* canvas = FHost.CanvasWidget();
    const int w = canvas->width(), h = canvas->height();
    ConsoleSay("Window resize to " + std::to_string(w) + " x " + std::to_string(h));
    UpdateBrandnamePosition(IconsOnLeft(), w, h);
    FHost.UpdateFitSceneScale();
    for (const auto& hook : RelayoutHooks) hook(w, h);
    // Counted after the hooks, so a layout cut short by an exception is not included.
    ++FRelayoutCount;
    FHost.UpdateFPSOrZoomDisplay();
}

bool TWindowLayoutController::ArtworkWithinWindow(int windowMargin) const
{
    if (!FHost.Session()) return false;
    const QOpenGLWidget* canvas = FHost.CanvasWidget();
    const TCanvasCamera& camera = FHost.Camera();
    // The canvas reports logical pixels, while the test works in device pixels. At a ratio of 1.5,
    // a width of 1000 becomes 1500 and a margin of 20 becomes 30.
    const double dpr = canvas->devicePixelRatioF();
    const float m = float(windowMargin * dpr);
    const float W = float(canvas->width() * dpr), H = float(canvas->height() * dpr);
    return PaperWithinView(
        camera.PaperSize(), W, H, m, [&camera](glm::vec2 s) { return camera.ScreenToScene(s); },
        [&camera](glm::vec2 p) { return camera.SceneToScreen(p); });
}

// ---------------------------------------------------------------- the brand logo

QSize TWindowLayoutController::BrandnameSize() const
{
    // Scaled and rounded first, then halved with integer division: a scale of 1 gives 200 x 68,
    // and 1.25 gives 250 x 85.
    return {int(std::lround(400 * FDPIScale)) / 2, int(std::lround(137 * FDPIScale)) / 2};
}

void TWindowLayoutController::UpdateBrandnamePosition(bool iconsOnLeft, int viewerWidth, int viewerHeight)
{
    FBrandnamePos = BrandnamePlace(iconsOnLeft, viewerWidth, viewerHeight, BrandnameSize(), FDPIScale);
}

void TWindowLayoutController::SetBrandVisible(bool on)
{
    FBrandVisible = on;
    FHost.HUD().UpdateBrandSprite();
    if (TGLSceneViewer* canvas = FHost.CanvasWidget()) canvas->RequestFrame();
}

// ---------------------------------------------------------------- display settings

void TWindowLayoutController::SetFullScreen(bool value)
{
    // Needed for more than speed: a second switch to full screen would overwrite the saved state
    // and bounds with those of the full screen window.
    if (value == FFullScreen) return;
    FFullScreen = value;
    QMainWindow& window = FHost.LaidOutWindow();
    TSCFormChrome* chrome = FHost.Chrome();
    chrome->CaptionBar()->setVisible(!value);
    // The canvas stays where it is: moving it to another parent would destroy its context.
    if (value) {
        FStateBeforeFullScreen = window.windowState();
        // For a maximized window the normal geometry is the size it would return to; the current
        // geometry serves only when Qt has no valid one.
        FBoundsBeforeFullScreen = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
        chrome->SetFrameWidth(0);
        window.showFullScreen();
    } else {
        chrome->SetFrameWidth(1);
        // A window that was maximized goes back to that without its bounds, since setting a
        // geometry would take it out of the maximized size. Otherwise the bounds follow
        // showNormal, so that they apply to the normal state.
        if (FStateBeforeFullScreen & Qt::WindowMaximized) {
            window.showMaximized();
        } else {
            window.showNormal();
            window.setGeometry(FBoundsBeforeFullScreen);
        }
    }
    // The size handling after the switch, once the window system has the new state.
    QTimer::singleShot(0, &window, [this] {
        FHost.Chrome()->FixUI();
        RelayoutWindow();
    });
}

bool TWindowLayoutController::DevTitleBar() const
{
    // Asks whether the bar would show once the window does, so the answer also holds while the
    // window itself is hidden.
    return FHost.Chrome()->CaptionBar()->isVisibleTo(&FHost.LaidOutWindow());
}

void TWindowLayoutController::SetDevTitleBar(bool value)
{
    TSCFormChrome* chrome = FHost.Chrome();
    if (value == chrome->CaptionBar()->isVisibleTo(&FHost.LaidOutWindow())) return;
    chrome->CaptionBar()->setVisible(value);
    chrome->FixUI();
    RelayoutWindow();
}

void TWindowLayoutController::NoteStartScreen(QScreen* screen)
{
    FScreenHeightAtStart = screen ? screen->geometry().height() : 0;
}

void TWindowLayoutController::ApplyScreen(QScreen* screen)
{
    // 96 dots per inch is scale 1, so 120 gives a scale of 1.25. Without a screen 96 is assumed
    // and the last work area is kept.
    const double ppi = screen ? screen->logicalDotsPerInch() : 96.0;
    FDPI = int(std::lround(ppi));
    SetDPIScale(float(ppi / 96.0));
    if (screen) FLastScreenRect = screen->availableGeometry();
}

void TWindowLayoutController::SetDPIScale(float value)
{
    if (value == FDPIScale) return;
    // Stored before the host is told, so that whatever it resizes, and the logo placed next, reads
    // the new scale.
    FDPIScale = value;
    FHost.DPIScaleChanged();
    UpdateBrandnamePosition(IconsOnLeft(), FHost.CanvasWidget()->width(), FHost.CanvasWidget()->height());
}

} // namespace quillora
