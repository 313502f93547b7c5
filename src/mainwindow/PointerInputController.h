#pragma once
// TPointerInputController: pen, mouse and touch on the canvas. It takes the canvas's pointer
// events, dispatches them (CatchAllPointerDown / Move / Up) to the heads-up layer, the brush, the
// view drags, the layer-content pan and the eye-dropper; it turns pen samples into the brush's
// pose, reads touch contacts and their gestures, and polls the held keys each frame. It owns the
// input devices' manager, the scene cursor's shape, the touch manipulator and the clock pointer
// samples are timed by. The window hosts it: the painting, the scene cursor, the stroke in
// progress, the view, the heads-up layer and the window's own commands and tool windows.

#include "input/InputManager.h"
#include "input/StrokeFrame.h"
#include "mainwindow/CursorManager.h"
#include "mainwindow/PointerClock.h"
#include "platform/Manipulator.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <glm/vec2.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QObject;
class QTabletEvent;

namespace quillora {

struct TBrushPose;
class TCanvasCamera;
class TCanvasViewController;
class TDialogShortcut;
class TGLSceneViewer;
class THUDController;
class TPaintingSession;
class TPaperSampler;
class TQtTabletSource;
class TSCursor;
enum class TGLCadencerMode;

class TPointerInputHost {
public:
    virtual ~TPointerInputHost() = default;
    // The painting; null until it exists and after shutdown.
    virtual TPaintingSession* Session() const = 0;
    virtual TCanvasViewController& View() = 0;
    virtual THUDController& HUD() = 0;
    // Where the pointer is on the paper, pressed or not, and the trail the frames walk.
    virtual TSCursor& SceneCursorRef() = 0;
    virtual void ResetIdle() = 0;
    // The frame clock's progress mode, as the painter's list asks at each pointer move.
    virtual void SetFrameClockMode(TGLCadencerMode mode) = 0;
    // ---- the stroke in progress
    virtual bool Stroking() const = 0;
    virtual void SetStroking(bool stroking) = 0;
    // The brush lifts and the stroke ends.
    virtual void RecoverFromBrushDown() = 0;
    // ---- the window around the canvas
    // Runs a command row by its name (the mouse's side buttons).
    virtual void RunCommand(const QString& name) = 0;
    // The brush shows in full detail while it paints or the right button tilts it.
    virtual void ForceBrushDetails(bool on) = 0;
    // Tool windows floating over the canvas fade while the pointer works on it.
    virtual void FadeFloatingToolWindows() = 0;
    // The shortcut dialog's frames the right click, pen buttons and touch gestures press (null
    // until it is made).
    virtual TDialogShortcut* ShortcutFrames() const = 0;
    virtual void RefreshLayerThumbnails() = 0;
    virtual void UpdateAllCache() = 0;
    // The other devices' frame step (dial, controllers, sensors).
    virtual void DevicesStep() = 0;
    // Held keys act only while the window is active.
    virtual bool InputWindowActive() const = 0;
    // The painting's settings observer ends with the painting.
    virtual void AddSettingsObserver(std::uint32_t token) = 0;
};

class TPointerInputController {
public:
    explicit TPointerInputController(TPointerInputHost& host);
    ~TPointerInputController();
    TPointerInputController(const TPointerInputController&) = delete;
    TPointerInputController& operator=(const TPointerInputController&) = delete;

    // Makes the input devices' manager and the tablet's source; Start then binds them and the
    // canvas's events (the dial is prepared between the two).
    void CreateInputManager();
    void Start(TGLSceneViewer& canvas);
    bool InputReady() const { return FInputManager != nullptr; }
    TInputManager& InputManager() { return *FInputManager; }
    const TInputManager& InputManager() const { return *FInputManager; }
    // Whether this machine has a pen: the window system lists a tablet tool, or the tablet
    // source has handed on a reading of one.
    bool PenDetected() const;
    TCursorManager& CursorManager() { return FCursorManager; }
    TManipulator& Manipulator() { return FManipulator; }
    // The clock pointer samples are timed by.
    TPointerClock& Clock() { return FPointerTime; }
    // The clock in nanoseconds (the window's monotonic clock when empty). A test that runs the
    // frames itself gives one that moves on a frame per frame, so a busy machine reads the same
    // brush speed.
    void SetPointerClock(std::function<qint64()> clockNs) { FPointerTime.SetClock(std::move(clockNs)); }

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
    bool MTRotationEnabled = true;
    bool BrushDrivingEnabled = true;
    // The canvas reads the left mouse button as the right one and back (a system-wide swap).
    bool MouseButtonsFlipped = false;
    // For pointer-smoothing helpers that move the system pointer: the pen's path follows the
    // pointer (not the tablet's own positions), and held keys are read while another window has
    // the focus.
    bool LNPCompatible = false;
    // Several mice as separate pointers (the window system here merges them into one).
    bool MultiMouseEnabled = false;
    // A pen pressure rising from nothing puts the pen down and falling to nothing lifts it, even
    // when the canvas gets no press or release (off for screens whose pressure cannot tell).
    void SetPressureForPenState(bool on);
    bool PressureForPenState() const { return FPressureForPenState; }

    // ---- the dispatch. Positions are canvas (client) pixels, fractions kept.
    void CatchAllPointerDown(TShiftState shift, QPointF pos, TPointerType pointerType);
    void CatchAllPointerMove(TShiftState shift, QPointF pos, TPointerType pointerType, int touchWidth = 0,
                             int touchHeight = 0, unsigned touchID = 0);
    void CatchAllPointerUp(TShiftState shift, QPointF pos, TPointerType pointerType);
    // The scene cursor follows the pointer; its sample is timed.
    void UpdateSceneCursor(const QPointF& pos);
    void StartPanLayer(QPointF pos, bool allLayers);
    void DoPanLayer(QPointF pos);
    void EndPanLayer();
    // A left drag with the move key (Shift, no drawing aid) moves the active layer's content, or
    // every layer's while the paper panel's "All layers" is down: one undo step a drag.
    bool LayerPanActive() const { return FLayerPanActive; }
    bool UserPanning() const { return FUserPanning; }
    // A pan, zoom or turn drag, or a touch gesture, is in progress.
    bool ViewBeingChanged() const { return FUserPanning || FZoomDrag || FRotateDrag || FManipulating; }
    bool PointerOutside() const { return FPointerOutside; }
    bool RightButtonDown() const { return FRightMouseButtonDown; }
    bool RightDragRotatedBrush() const { return FRightDragRotatedBrush; }
    // The pen's pressure drives the brush, not the mouse ramp.
    bool PenDriving() const { return FPenDriving; }
    // A stroke in progress is taken back, paint and undo step (a gesture took over).
    void CancelStroke();
    int MiddleClicks() const { return FMiddleClicks; }

    // ---- pen samples to the brush
    void OnStylusPacket(const TTablet6DOF& tablet6DOF, int button, bool ignoreOrientation, bool eraserMode,
                        bool mouseMode, std::uint64_t cursorID);
    void SetBrushTablet6DOF(const TTablet6DOF& tablet6DOF, int button, bool ignoreOrientation, bool mouseMode,
                            bool usingWindowsAPI);
    void SetBrush6DOF(const TBrushPose& brushPost, bool ignoreOrientation, bool updatePhysics);
    void OnBrushDriverMove(TShiftState shift, float x, float y);
    // A pressure for the next frame's input step.
    void FeedPressure(float pressure);
    void GLSceneViewerManipulate(const TManipulationValues& v);
    // ---- touch contacts: client position, contact ellipse diameters x 100, id, the number of
    // contacts in the event, whether a pen made it (the canvas's and the brush pen's fingers)
    void GLSceneViewerTouchDown(int x, int y, int w, int h, unsigned id, int count, bool fromPen);
    void GLSceneViewerTouchMove(int x, int y, int w, int h, unsigned id, int count, bool fromPen);
    void GLSceneViewerTouchUp(int x, int y, int w, int h, unsigned id, int count, bool fromPen);

    // ---- the frame
    // The frame's input: the brush controller, the devices, the pressure fed, the held keys.
    void PenInputStep();
    // The per-frame key poll: held keys set the interaction mode; arrows pan the view.
    void PollKeyboardFrame(float dt);
    // While the eye-dropper's press lasts, the sampled colour loads onto the brush.
    void EyeDropperFrameStep();
    // The eye-dropper's read-back texture goes (the canvas's context is current).
    void FreePaperSampler();

private:
    void BindPenSettings();
    void GLSceneViewerTabletEvent(QTabletEvent* e);
    void ApplySceneCursor(TSceneCursorId id);
    // The eye-dropper, while on, follows the pointer and samples the painting under it.
    void EyeDropperOnMouseMove();
    // A left press while the eye-dropper is on belongs to it (true); its release ends it.
    bool EyeDropperPress(QPointF pos);
    void EyeDropperRelease();
    // The middle button goes up where it went down, without a drag between.
    bool MiddleReleaseIsClick(QPointF pos) const;
    // The brush's pressure for a pen sample (with the hover mode's share), and for the pen's
    // newest reading, as the frame's sample would give it.
    float BrushPressureOf(const TTablet6DOF& t) const;
    float PenMovePressure() const;
    glm::vec2 DevicePoint(QPointF pos) const;
    TSCursor& Cursor() { return FHost.SceneCursorRef(); }
    TCanvasCamera& Camera();

    TPointerInputHost& FHost;
    TGLSceneViewer* FCanvas = nullptr;
    TPointerClock FPointerTime;
    float FEyeDropperPressure = 0;
    std::unique_ptr<TPaperSampler> FPaperSampler;
    std::unique_ptr<TInputManager> FInputManager;
    std::unique_ptr<TQtTabletSource> FTabletSource;
    std::unique_ptr<THeldKeys> FHeldKeys;
    TCursorManager FCursorManager;
    TManipulator FManipulator;
    bool FPointerOutside = false;  // the pointer left the canvas: it is over no heads-up icon
    bool FPenDriving = false;      // the pen's pressure drives the brush, not the mouse ramp
    bool FPressurePending = false;
    float FPendingPressure = 0;
    bool FUserPanning = false;
    bool FRightMouseButtonDown = false;
    bool FRightDragRotatedBrush = false;  // the right drag tilted or twisted the brush
    QPoint FRightDragStartScreenPos;
    bool FZoomDrag = false, FRotateDrag = false;
    bool FLayerPanBegun = false, FLayerPanActive = false;
    QPointF FLayerPanStart;
    bool FIsMultiTouch = false;
    // A pen barrel press and release in place works as a right click.
    bool FBarrelArmed = false, FBarrelMoved = false;
    bool FPenPressed = false;          // between the tablet's press and release
    bool FPenDownByPressure = false;   // down because its pressure rose without a press
    bool FPressureForPenState = true;
    QPointF FBarrelStart;
    // Touch gestures: the three-finger swipe's travel (in canvas widths), the two-finger tap.
    std::map<unsigned, QPointF> FTouchLast;
    double FSwipeTravel = 0;
    int FTouchMostContacts = 0;
    double FTouchTravel = 0;
    QElapsedTimer FTouchStarted, FLastTwoFingerTap;
    int FTouchContacts = 0;
    bool FPenSettingsBound = false;
    bool FManipulating = false;
    QPointF FPanningLastPos, FStartPt, FMMBDownPos, FRotateAnchorLastPos;
    bool FMMBDown = false, FJustMMBDrag = false;
    int FMiddleClicks = 0;
    float FStartPixelScale = 1;
    float FArrowSpeed = 0.3f;
};

} // namespace quillora
