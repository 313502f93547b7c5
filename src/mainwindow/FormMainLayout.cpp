// The main window's layout: the first placement beside the settings window, the client-area
// fit, the re-layout after size changes, full screen, the title bar, the DPI scale, the brand
// name's place and the test whether the paper is still in view. Also the OpenGL debug output of
// the canvas's context.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "gl/GLTargetOps.h"

#include "mainwindow/FormMain.h"
#include "mainwindow/MainWindowRules.h"

#include "foundation/Console.h"
#include "foundation/ui/SCFormBase.h"
#include "gl/GLCadencer.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

#include <cmath>
#include <cstring>
#include <iostream>

namespace quillora {

namespace {

} // namespace

// ---------------------------------------------------------------- placement

void TFormMain::InitLayout(bool useWorkAreaHeight, QScreen* screen, bool alignToRight)
{
    ConsoleSay(alignToRight ? "InitLayout R" : "InitLayout L");
    if (!screen) screen = this->screen();
    if (!screen) return;
    const QRect work = screen->availableGeometry();
    // Logical pixels: Qt applies the screen's scale once.
    FLayoutDefaultHeight = quillora::LayoutDefaultHeight(useWorkAreaHeight, work.size(), screen->size());
    const int margin = OnLayoutSettingsForm ? OnLayoutSettingsForm(FLayoutDefaultHeight, alignToRight, work) : 0;
    FitClientArea(work, margin, alignToRight);
}

void TFormMain::AlignWindows()
{
    if (isFullScreen()) showNormal();
    if (isMaximized()) showNormal();
    InitLayout(true, screen(), false);
}

void TFormMain::FitClientArea(const QRect& clientRect, int margin, bool alignRight)
{
    ConsoleSay("FitClientArea");
    const int left = alignRight ? clientRect.left() : clientRect.left() + margin;
    // The re-layout below is the one for this change: the resize handler leaves it alone.
    FDoOnResizePending = true;
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } clear{FDoOnResizePending};
    setGeometry(left, clientRect.top(), std::max(1, clientRect.width() - margin), clientRect.height());
    RelayoutWindow();
}

void TFormMain::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    if (!FDoOnResizePending && FInitRan) {
        FDoOnResizePending = true;
        RelayoutWindow();
    }
    // The size box shows only in a normal window.
    const bool hideBox = isMaximized() || FFullScreen;
    if (FChrome->UseResizeBox() == hideBox) FChrome->SetUseResizeBox(!hideBox);
    NoteScreenOrientation();
    ResetIdle();
}

void TFormMain::RelayoutWindow()
{
    if (FShutDownCount > 0) return;
    PushPauseGPU();
    struct TFinally {
        TFormMain& F;
        ~TFinally()
        {
            F.PopPauseGPU();
            F.FCalledResizeOnce = true;
            F.FDoOnResizePending = false;
        }
    } finally{*this};
    const int w = FCanvas->width(), h = FCanvas->height();
    ConsoleSay("Window resize to " + std::to_string(w) + " x " + std::to_string(h));
    UpdateBrandnamePosition(!FHUD.HasScene() || FHUD.Scene().IconManager.IconsOnLeft(), w, h);
    UpdateFitSceneScale();
    for (const auto& hook : RelayoutHooks) hook(w, h);
    ++FRelayoutCount;
    UpdateFPSOrZoomDisplay();
}

bool TFormMain::ArtworkWithinWindow(int windowMargin) const
{
    if (!FSession) return false;
    const double dpr = FCanvas->devicePixelRatioF();
    const float m = float(windowMargin * dpr);
    const float W = float(FCanvas->width() * dpr), H = float(FCanvas->height() * dpr);
    return PaperWithinView(
        FCamera.PaperSize(), W, H, m, [this](glm::vec2 s) { return FCamera.ScreenToScene(s); },
        [this](glm::vec2 p) { return FCamera.SceneToScreen(p); });
}

QSize TFormMain::BrandnameSize() const
{
    return {int(std::lround(400 * FDPIScale)) / 2, int(std::lround(137 * FDPIScale)) / 2};
}

void TFormMain::UpdateBrandnamePosition(bool iconsOnLeft, int viewerWidth, int viewerHeight)
{
    FBrandnamePos = BrandnamePlace(iconsOnLeft, viewerWidth, viewerHeight, BrandnameSize(), FDPIScale);
}

// ---------------------------------------------------------------- display settings

void TFormMain::SetFullScreen(bool value)
{
    if (value == FFullScreen) return;
    FFullScreen = value;
    FChrome->CaptionBar()->setVisible(!value);
    // The canvas stays where it is: moving it to another parent would destroy its context.
    if (value) {
        FStateBeforeFullScreen = windowState();
        FBoundsBeforeFullScreen = normalGeometry().isValid() ? normalGeometry() : geometry();
        FChrome->SetFrameWidth(0);
        showFullScreen();
    } else {
        FChrome->SetFrameWidth(1);
        if (FStateBeforeFullScreen & Qt::WindowMaximized) {
            showMaximized();
        } else {
            showNormal();
            setGeometry(FBoundsBeforeFullScreen);
        }
    }
    // The size handling after the switch, once the window system has the new state.
    QTimer::singleShot(0, this, [this] {
        FChrome->FixUI();
        RelayoutWindow();
    });
}

bool TFormMain::DevTitleBar() const { return FChrome->CaptionBar()->isVisibleTo(this); }

void TFormMain::SetDevTitleBar(bool value)
{
    if (value == FChrome->CaptionBar()->isVisibleTo(this)) return;
    FChrome->CaptionBar()->setVisible(value);
    FChrome->FixUI();
    RelayoutWindow();
}

void TFormMain::SetDPIScale(float value)
{
    if (value == FDPIScale) return;
    FDPIScale = value;
    SetDotCursorSize(FDotCursorSize);
    UpdateBrandnamePosition(!FHUD.HasScene() || FHUD.Scene().IconManager.IconsOnLeft(), FCanvas->width(), FCanvas->height());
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

} // namespace quillora
