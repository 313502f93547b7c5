#pragma once
// TFormMain: the main window. A styled frame around the canvas (TGLSceneViewer, an OpenGL 3.3
// core widget) in whose context the painting session lives. The engine runs on the GUI thread:
// GL work outside paintGL makes the canvas's context current first, drawing targets the
// widget's own framebuffer.
//
// The frame loop: the frame clock (TGLCadencer) is ticked by a single-shot timer armed after
// each frame reached the screen, for the time left to the minimum step. Each frame reads the
// mouse, moves the brush, steps the paint and repaints. The loop idles (timer stopped) when no
// input came for a second, power saving is on and the paper is dry; input wakes it. It pauses
// while any pause source holds it (GPU work, a modal dialog, shutdown). A frame that throws is
// logged, shown once in a message box, ends a stroke in progress, and the next frame runs.

#include "engine/session/PaintingSession.h"
#include "gl/CanvasCamera.h"
#include "input/InputManager.h"
#include "mainwindow/CursorManager.h"
#include "platform/Manipulator.h"
#include "mainwindow/FrameStatus.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QOpenGLWidget>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

class QCloseEvent;
class QTabletEvent;
class QTouchEvent;

namespace quillora {

class TExternalGLContext;
class TGLCadencer;
class TGLTexture;
class TSCFormChrome;

// The canvas. Reports whether its context is good, paints through OnPaint, hands the mouse on.
class TGLSceneViewer : public QOpenGLWidget {
public:
    explicit TGLSceneViewer(QWidget* parent = nullptr);
    // Called once the context exists: empty text when it is good, else why it is not.
    std::function<void(const std::string& problem)> OnContextChecked;
    std::function<void()> OnPaint;
    std::function<void()> OnFirstFrame;
    std::function<void(QMouseEvent*)> OnMousePress, OnMouseMove, OnMouseRelease;
    bool ContextGood() const { return FContextGood; }

    // ---- pen and pointer input
    // Pen and touch are taken here (the window system makes no mouse events of them) and reach
    // the pointer handlers with ssPen, or ssTouch for the painting finger.
    std::function<void(QTabletEvent*)> OnTablet;
    // One touch contact: client position, contact ellipse diameters x 100, id, the number of
    // contacts in the event, whether a pen made it.
    using TTouchEvent = std::function<void(int X, int Y, int TouchWidth, int TouchHeight, unsigned TouchID,
                                           int TouchCount, bool FromPen)>;
    TTouchEvent OnTouchDown, OnTouchMove, OnTouchUp;
    std::function<void()> OnTouchCancel;
    std::function<void()> OnMouseEnter, OnMouseLeave;
    bool PenAsTouch = false;
    bool MouseInControl() const { return FMouseInControl; }
    // 0: no wait for the display; 1: one frame per refresh.
    void SetVSync(bool sync);
    // After each paint, with the context current (measurements read the frame here).
    std::function<void()> OnAfterPaint;
    // The picture as last drawn.
    QImage CreateSnapShotBitmap() { return grabFramebuffer(); }

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void tabletEvent(QTabletEvent* e) override;
    bool event(QEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void DispatchTouch(QTouchEvent* e);
    bool FMouseInControl = false;
    bool FContextGood = false;
    bool FPainted = false;
};

// The scene cursor: where the pointer meets the paper plane (scene x, z), and whether it is
// pressed. A pointer off the paper misses: the previous point stays and Hit says so.
struct TSCursor {
    glm::vec2 Point{0.0f};
    bool Hit = false;
    bool Pressed = false;
    float Pressure = 0.0f;
};

class TFormMain : public QMainWindow {
public:
    // The painting is made with options once the canvas has its context.
    explicit TFormMain(const TPaintingSessionOptions& options = {});
    ~TFormMain() override;

    TGLSceneViewer* Canvas() const { return FCanvas; }
    TSCFormChrome* Chrome() const { return FChrome; }
    // Null until the canvas's context exists, and after shutdown.
    TPaintingSession* Session() const { return FSession.get(); }
    void BringToFront();
    // The painting could not be made (the fatal error): the program cannot go on. Without a
    // handler the reason is shown in an error box.
    std::function<void(const std::string& reason)> OnFatalError;
    bool FatalError() const { return FFatalError; }

    // ---- frame loop
    void ResetIdle();
    bool CanGoIdle();
    bool Idling() const { return FIdling; }
    void PushPauseGPU();
    void PopPauseGPU();
    bool PauseForDialogInteraction() const { return FPause.DialogPaused(); }
    void SetPauseForDialogInteraction(bool value);
    bool SystemPaused() const { return FPause.Paused() || FFatalError; }
    // Runs one frame now, whatever the clock's timing.
    void AdvanceSimAndVisual();
    int CadencerCount() const { return FCadencerCount; }
    int PaintedFrames() const { return FPaintedFrames; }
    // Extra work run inside each frame's guard, in order (heads-up widgets and tools hook in).
    std::vector<std::function<void()>> FrameSteps;
    // Draw callbacks run after the picture, in order, with the canvas's context current.
    std::vector<std::function<void()>> RenderHooks;
    void SetFPSLimit(double limit);
    void SetSimulationPausedByUser(bool paused);
    double CadencerMinDeltaTime() const;

    // ---- status
    void UpdateFPSOrZoomDisplay();
    std::string CaptionMsg() const { return FCaptionMsg; }
    void SetCaptionMsg(const std::string& msg);
    float NonIdleFPS() const { return FNonIdleFPS; }
    float FitSceneScale() const { return FFitSceneScale; }
    const TAverageFPS& AverageFPS() const { return FAverageFPS; }
    // Frame failures logged so far ("CadencerProgress: ..."), and the boxes shown for them.
    const std::vector<std::string>& FrameErrors() const { return FFrameErrors; }
    int FrameErrorBoxes() const { return FFrameErrorBoxes; }

    // ---- mouse and brush
    // The view of the paper: zoom, turn and pan change it; the canvas draws through it.
    TCanvasCamera& Camera() { return FCamera; }
    const TCanvasCamera& Camera() const { return FCamera; }
    const TSCursor& SceneCursor() const { return FSceneCursor; }
    // The paper point under a canvas position (logical pixels); false when it misses the paper.
    bool GetScenePosFromCursorPos(const QPointF& pos, glm::vec2& scenePos) const;
    // The canvas position (logical pixels) of a paper point.
    QPointF GetCursorPosFromScenePos(const glm::vec2& scenePos) const;
    void UpdateBrushHeightByPressState(bool pressed, bool immediate);
    void RecoverFromBrushDown();

    // ---- shutdown
    bool NeedPromptSave() const { return FNeedPromptSave; }
    // Asks to save when there is something to save; true when the program may end.
    bool PromptSaveArtwork();
    int ShutDownCount() const { return FShutDownCount; }
    void DoShutDown();

    // ---- pen and pointer input
    TInputManager& InputManager() { return *FInputManager; }
    TCursorManager& CursorManager() { return FCursorManager; }
    TManipulator& Manipulator() { return FManipulator; }
    struct TOneFingerTouchMode {
        bool Paint = true;  // a single finger paints; otherwise it pans
        unsigned TouchID = 0;
        bool TouchActive = false;
        bool IsPaintingTouch() const { return Paint && TouchActive; }
    } OneFingerTouch;
    // Pressure from the pen only, or pressure plus the pen's hover near the tablet.
    struct TPressureHoverMode {
        int Mode = 0;  // 0 "Pressure", 1 "Pressure + Hover"
        float HoverContribution = 0.5f;
        float EffectiveContribution() const { return Mode == 1 ? HoverContribution : 0.0f; }
        void SetStylusInputMode(int mode) { Mode = mode; TTablet6DOF::PressureHoverMode = mode == 1; }
    } PressureHover;
    enum class TMouseControlMode { mcSceneSpace, mcScreenSpace };
    TMouseControlMode MouseControlMode = TMouseControlMode::mcScreenSpace;
    bool MTRotationEnabled = true;
    bool BrushDrivingEnabled = true;
    // Positions are canvas (client) pixels, fractions kept.
    void CatchAllPointerDown(TShiftState Shift, QPointF pos, TPointerType PointerType);
    void CatchAllPointerMove(TShiftState Shift, QPointF pos, TPointerType PointerType, int TouchWidth = 0,
                             int TouchHeight = 0, unsigned TouchID = 0);
    void CatchAllPointerUp(TShiftState Shift, QPointF pos, TPointerType PointerType);
    void OnStylusPacket(const TTablet6DOF& Tablet6DOF, int Button, bool ignoreOrientation, bool EraserMode,
                        bool MouseMode, std::uint64_t CursorID);
    void SetBrushTablet6DOF(const TTablet6DOF& Tablet6DOF, int Button, bool ignoreOrientation, bool MouseMode,
                            bool UsingWindowsAPI);
    void SetBrush6DOF(const TBrushPose& aBrushPost, bool ignoreOrientation, bool UpdatePhysics);
    void OnBrushDriverMove(TShiftState Shift, float x, float y);
    // A pressure for the next frame's input step.
    void FeedPressure(float aPressure);
    bool UserPanning() const { return FUserPanning; }
    bool Stroking() const { return FStroking; }
    // A stroke in progress is taken back, paint and undo step (a gesture took over).
    void CancelStroke();
    // The per-frame key poll: held keys set the interaction mode; arrows pan the view.
    void PollKeyboardFrame(float dt);
    int MiddleClicks() const { return FMiddleClicks; }
    std::function<void()> OnMiddleButtonClick;
    // View: pixel scale = device pixels per paint-map pixel; zoom and turn about a canvas point
    // (logical pixels) keep the paper point under it.
    float GetPixelScaling() const { return FCamera.PixelScale(); }
    float MinPixelScale() const;
    float MaxPixelScale() const { return 40.0f; }
    void SetPixelScale(float pixelScale);
    void ZoomViewAbout(QPointF pos, float factor);
    // A wheel or dial step: factor 1 + delta / 1000, never below the minimum zoom.
    void ZoomByWheelDelta(QPointF pos, float delta);
    void RotateViewAbout(QPointF pos, float deltaDeg);
    void PanViewByScreenDelta(QPointF delta);
    void SnapToRightAngles(float thresDeg);
    int InZoomToAll() const { return FInZoomToAll; }
    void ResetView(int level);
    void ResetViewCycle();
    void GLSceneViewerManipulate(const TManipulationValues& v);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void CreateSimulationObjects();
    void InitNewArtwork();
    void PaintCanvas();
    void ArmFrameTimer();
    void FrameTimerTimeout();
    void GLCadencerProgress(double deltaTime, double newTime);
    void InputStep();
    void GoIdle();
    void WakeUp();
    void ApplyPause();
    void FrameFailed(const std::string& message);
    void TimerMiscTimer();
    void UpdateFitSceneScale();
    void UpdateSceneCursor(const QPointF& pos);
    // Where the fitted paper lies on the canvas, in device pixels: the canvas size and the
    // paper's rectangle (X0, Top from the canvas's top edge, Y0 from its bottom as GL counts).
    struct TPaperPlacement {
        double DPR = 1;
        int CanvasW = 0, CanvasH = 0, X0 = 0, Y0 = 0, Top = 0, W = 0, H = 0;
    };
    TPaperPlacement PaperPlacement() const;
    bool PaperDry();

    TSCFormChrome* FChrome = nullptr;
    TGLSceneViewer* FCanvas = nullptr;
    std::unique_ptr<TExternalGLContext> FGLContext;
    TPaintingSessionOptions FOptions;
    std::unique_ptr<TPaintingSession> FSession;
    std::unique_ptr<TGLCadencer> FCadencer;
    std::unique_ptr<TGLTexture> FPicture;
    QTimer FFrameTimer, FTimerMisc;
    QElapsedTimer FSinceInput, FFPSClock;
    TPauseSources FPause;
    bool FFatalError = false;
    bool FIdling = false;
    bool FInitialized = false;
    bool FPausedByUser = false;
    double FFPSLimit = 200;
    int FCadencerCount = 0;
    int FPaintedFrames = 0, FFramesAtMeasure = 0;
    int FMiscTicks = 0;
    float FNonIdleFPS = 0;
    float FFitSceneScale = 1;
    TAverageFPS FAverageFPS;
    std::string FArtworkName;
    std::string FCaptionMsg;
    bool FPaperDry = false;
    int FFramesSinceDryCheck = 0;
    std::vector<std::string> FFrameErrors;
    std::set<std::string> FShownFrameErrors;
    int FFrameErrorBoxes = 0;
    TSCursor FSceneCursor;
    TCanvasCamera FCamera;
    bool FStroking = false;
    bool FNeedPromptSave = false;
    int FShutDownCount = 0;

    // ---- pen and pointer input
    void InitPointerInput();
    void PenInputStep();
    void BindPenSettings();
    void GLSceneViewerTabletEvent(QTabletEvent* e);
    void GLSceneViewerTouchDown(int X, int Y, int W, int H, unsigned ID, int Count, bool FromPen);
    void GLSceneViewerTouchMove(int X, int Y, int W, int H, unsigned ID, int Count, bool FromPen);
    void GLSceneViewerTouchUp(int X, int Y, int W, int H, unsigned ID, int Count, bool FromPen);
    void ApplySceneCursor(TSceneCursorId id);
    glm::vec2 DevicePoint(QPointF pos) const;
    std::unique_ptr<TInputManager> FInputManager;
    std::unique_ptr<QObject> FTabletSource;
    std::unique_ptr<THeldKeys> FHeldKeys;
    TCursorManager FCursorManager;
    TManipulator FManipulator;
    bool FPenDriving = false;      // the pen's pressure drives the brush, not the mouse ramp
    bool FPressurePending = false;
    float FPendingPressure = 0;
    bool FUserPanning = false;
    bool FRightMouseButtonDown = false;
    bool FZoomDrag = false, FRotateDrag = false;
    bool FIsMultiTouch = false;
    int FTouchContacts = 0;
    bool FPenSettingsBound = false;
    bool FManipulating = false;
    QPointF FPanningLastPos, FStartPt, FMMBDownPos, FRotateAnchorLastPos;
    bool FMMBDown = false, FJustMMBDrag = false;
    int FMiddleClicks = 0;
    float FStartPixelScale = 1;
    int FInZoomToAll = 0;
    float FArrowSpeed = 0.3f;
};

} // namespace quillora
