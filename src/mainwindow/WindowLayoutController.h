#pragma once
// TWindowLayoutController: the main window's layout. The first placement beside the settings
// window, the client-area fit, the re-layout after size changes (and its hooks), full screen,
// the developers' title bar, the screen's DPI scale, the brand logo's place and whether it shows,
// the test whether the paper is still in view, and the tool windows' placement as the painter
// left it. The window hosts it: the window itself, its frame, the canvas, the view and the
// heads-up icon bar whose side the logo avoids.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

class QMainWindow;
class QOpenGLWidget;
class QScreen;

namespace quillora {

class TGLSceneViewer;

class TActionRegistry;
class TCanvasCamera;
class TConfigStore;
class TFormDockable;
class THUDController;
class TPaintingSession;
class TSCFormChrome;

class TWindowLayoutHost {
public:
    virtual ~TWindowLayoutHost() = default;
    // The window laid out; its dock layout holds the tool windows.
    virtual QMainWindow& LaidOutWindow() = 0;
    virtual TSCFormChrome* Chrome() const = 0;
    virtual TGLSceneViewer* CanvasWidget() const = 0;
    // The painting; null until it exists and after shutdown.
    virtual TPaintingSession* Session() const = 0;
    virtual const TCanvasCamera& Camera() const = 0;
    // The icon bar's side decides the logo's corner; the logo's sprite follows its visibility.
    virtual THUDController& HUD() = 0;
    // Start-up's Init ran: size changes from then on lay the window out again.
    virtual bool Initialized() const = 0;
    virtual bool ShuttingDown() const = 0;
    // Where the tool windows' placement is kept between runs (null: nowhere).
    virtual TConfigStore* FormValuesStore() const = 0;
    // A re-layout holds the frames (GPU work) while it runs.
    virtual void PushPauseGPU() = 0;
    virtual void PopPauseGPU() = 0;
    // The canvas has a new size: the paper's fit scale follows.
    virtual void UpdateFitSceneScale() = 0;
    virtual void UpdateFPSOrZoomDisplay() = 0;
    // The DPI scale changed: what is sized in screen points (the dot cursor) follows.
    virtual void DPIScaleChanged() = 0;
};

class TWindowLayoutController {
public:
    explicit TWindowLayoutController(TWindowLayoutHost& host);
    TWindowLayoutController(const TWindowLayoutController&) = delete;
    TWindowLayoutController& operator=(const TWindowLayoutController&) = delete;

    // The layout's action rows (full screen, "Align Windows").
    void BindActions(TActionRegistry& actions);

    // ---- placement
    // First layout: the settings window (OnLayoutSettingsForm gives its width) beside the window.
    void InitLayout(bool useWorkAreaHeight, QScreen* screen, bool alignToRight);
    // F12: leaves full screen and lays the window out again on the screen that holds it.
    void AlignWindows();
    std::function<int(int defaultHeight, bool alignToRight, const QRect& workArea)> OnLayoutSettingsForm;
    int LayoutDefaultHeight() const { return FLayoutDefaultHeight; }
    void FitClientArea(const QRect& clientRect, int margin, bool alignRight);
    bool ArtworkWithinWindow(int windowMargin) const;
    // A tool window back where the painter left it: docked or floating (the window's dock
    // layout), then its own placement, roll-up and fade. False when no dock layout was stored
    // (a first start, or a run without a settings store).
    bool RestoreToolWindow(TFormDockable& window);

    // ---- re-layout
    // The window's size changed (its resize event): laid out again once start-up's Init ran,
    // unless a placement of ours caused it; the size box shows only in a normal window.
    void Resized();
    void RelayoutWindow();
    std::vector<std::function<void(int w, int h)>> RelayoutHooks;  // view caches, icons, menus
    int RelayoutCount() const { return FRelayoutCount; }
    // A re-layout ran since the start.
    bool CalledResizeOnce() const { return FCalledResizeOnce; }

    // ---- display
    bool FullScreen() const { return FFullScreen; }
    void SetFullScreen(bool value);
    bool DevTitleBar() const;
    void SetDevTitleBar(bool value);
    // The screen the window starts on: its DPI and scale, its work area.
    void NoteStartScreen(QScreen* screen);
    void ApplyScreen(QScreen* screen);
    int DPI() const { return FDPI; }
    float DPIScale() const { return FDPIScale; }
    void SetDPIScale(float value);

    // ---- the brand logo in the canvas's bottom corner away from the icon bar
    void UpdateBrandnamePosition(bool iconsOnLeft, int viewerWidth, int viewerHeight);
    QPoint BrandnamePosition() const { return FBrandnamePos; }
    QSize BrandnameSize() const;
    // It rests with the bar.
    void SetBrandVisible(bool on);
    bool BrandVisible() const { return FBrandVisible; }

private:
    bool IconsOnLeft();

    TWindowLayoutHost& FHost;
    int FDPI = 96;
    float FDPIScale = 1.0f;
    bool FFullScreen = false;
    Qt::WindowStates FStateBeforeFullScreen;
    QRect FBoundsBeforeFullScreen;
    bool FDoOnResizePending = false, FCalledResizeOnce = false;
    int FRelayoutCount = 0;
    int FLayoutDefaultHeight = 0;
    QPoint FBrandnamePos;
    bool FBrandVisible = true;
    QRect FLastScreenRect;
    int FScreenHeightAtStart = 0;
};

} // namespace quillora
