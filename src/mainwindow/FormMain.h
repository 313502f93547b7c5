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

#include "brush/BrushModes.h"
#include "engine/session/PaintingSession.h"
#include "gl/CanvasCamera.h"
#include "mainwindow/BrushVisualsController.h"
#include "mainwindow/CanvasViewController.h"
#include "mainwindow/DevicesController.h"
#include "mainwindow/DisplaySettingsController.h"
#include "mainwindow/FrameLoopController.h"
#include "mainwindow/HUDController.h"
#include "mainwindow/LifeCycleController.h"
#include "mainwindow/PictureAidsController.h"
#include "mainwindow/PlaybackController.h"
#include "mainwindow/PointerClock.h"
#include "mainwindow/PointerInputController.h"
#include "mainwindow/SceneViewer.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/ConfigStores.h"
#include "input/InputManager.h"
#include "mainwindow/CursorManager.h"
#include "platform/Manipulator.h"
#include "mainwindow/FrameStatus.h"
#include "mainwindow/SceneCursor.h"
#include "mainwindow/UsageCounters.h"
#include "mainwindow/ToolWindowsController.h"
#include "mainwindow/WindowLayoutController.h"
#include "mainwindow/WindowValuesController.h"
#include "mainwindow/WindowParts.h"
#include "engine/artwork/ArtworkInfo.h"
#include "foundation/Bitmap32.h"
#include "foundation/Colors.h"
#include "input/StrokeFrame.h"
#include "panels/colors/FrColors.h"
#include "panels/FrBrush.h"
#include "playback/EnginePlaybackTarget.h"

#include <span>
#include "view/HUDScene.h"
#include "view/BrushVisuals.h"  // ---- brush visuals
#include "view/PaperGrid.h"

#include <QElapsedTimer>

#include <map>
#include <QImage>
#include <QMainWindow>
#include <QRect>
#include <QStringList>
#include <QOpenGLWidget>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

class QAction;
class QCloseEvent;
class QMenu;
class QToolButton;
class QResizeEvent;
class QShowEvent;
class QTabletEvent;
class QTouchEvent;

namespace quillora {
class TPaperSampler;

class TSettingsModel;
class TDialogShortcut;
class TFormDockable;
class TExternalGLContext;
class IBatchHost;
class TGLCadencer;
class TGLPaperQuad;
class TGLMaterialLibrary;
class TScreenCache;
class TCacheManager;
class TViewCacheScene;
class TCanvasScene;
struct TViewCaches;
class TViewRegionTracker;
class TGLTexture;
class TSCFormChrome;
class TFrLayers;
class TFrSFX;
class TSFXPanelHost;
class TNavigator;
class TFrOilPaint;
class TOilPaintPanelHost;
class TNavigatorHost;
class TLayersPanelHost;
class TFrPaperMat;
class TPaperMatPanelHost;
class TPaperOpPanelHost;
class TFrPaperOp;
class TFormHUDSettlePaint;
struct TSnapshotParams;
class TStrokePlayer;
class TStrokeRecorder;

class TFormMain : public QMainWindow,
                  private TCanvasViewHost,
                  private TPlaybackHost,
                  private TBrushVisualsHost,
                  private TFrameLoopHost,
                  private THUDHost,
                  private TPointerInputHost,
                  private TPictureAidsHost,
                  private TWindowLayoutHost,
                  private TToolWindowsHost,
                  private TDevicesHost,
                  private TDisplaySettingsHost,
                  private TLifeCycleHost,
                  private TWindowValuesHost {
public:
    // The painting is made with options once the canvas has its context. parts makes the
    // window's commands as it is made and its tool panels once the painting exists; a window is
    // made by MakeMainWindow (WindowParts.h), as the program and its tests make it.
    TFormMain(const TPaintingSessionOptions& options, std::unique_ptr<TMainWindowParts> parts);
    ~TFormMain() override;
    // The brush pen's handlers drive the pointer, the scene cursor and the touch gestures.
    friend void BindBrushPen(TFormMain& window);
    // The dial's "Enabled" box is followed for as long as the window lives.
    friend void BindDialAndCapture(TFormMain& window);

    TGLSceneViewer* Canvas() const { return FCanvas; }
    TSCFormChrome* Chrome() const override { return FChrome; }
    // Null until the canvas's context exists, and after shutdown.
    TPaintingSession* Session() const override { return FSession.get(); }
    void BringToFront() override;
    // The canvas around the paper (the viewer's background) in that colour.
    void SetGLSceneBackgroundColor(TColor color);
    glm::vec4 SceneBackgroundColor() const { return FSceneBackground; }
    static constexpr glm::vec4 WorkspaceColor{0.25f, 0.25f, 0.27f, 1.0f};
    // The painter's rendering quality ("Rendering Quality": 0 automatic, 1 high, 2 mid, 3 low)
    // at the current zoom. Automatic draws high where a paint texel covers more than 1.5 times
    // the screen's scale in pixels, or while nothing strokes, zooms, turns or pans; low otherwise.
    void UpdatePixelZoomLevel(int userHQMode);
    int UserHQMode() const { return FRenderingHighQualityMode; }
    // What the paint programs draw at now: 1 high, 0.5 mid, 0 low.
    float GetRenderingHighQualityMode() const;
    // The painting could not be made (the fatal error): the program cannot go on. Without a
    // handler the reason is shown in an error box.
    std::function<void(const std::string& reason)> OnFatalError;
    bool FatalError() const override { return FFatalError; }

private:
    TFrameLoopController FFrames{*this};

public:
    // ---- frame loop
    // The frames: clock, rest, pauses, frame-rate samples and failures.
    TFrameLoopController& Frames() override { return FFrames; }
    void ResetIdle() override { FFrames.ResetIdle(); }
    void SetFrameClockMode(TGLCadencerMode mode) override { FFrames.SetClockMode(mode); }
    bool CanGoIdle() { return FFrames.CanGoIdle(); }
    bool Idling() const { return FFrames.Idling(); }
    void PushPauseGPU() override;
    void PopPauseGPU() override;
    bool PauseForDialogInteraction() const override { return FFrames.Pause().DialogPaused(); }
    void SetPauseForDialogInteraction(bool value) override;
    bool SystemPaused() const { return FFrames.SystemPaused(); }
    // Runs one frame now, whatever the clock's timing.
    void AdvanceSimAndVisual() { FFrames.AdvanceSimAndVisual(); }
    int CadencerCount() const { return FFrames.CadencerCount(); }
    int PaintedFrames() const { return FFrames.PaintedFrames(); }
    // Extra work run inside each frame's guard, in order (heads-up widgets and tools hook in).
    std::vector<std::function<void()>>& FrameSteps = FFrames.FrameSteps;
    // Draw callbacks run after the picture, in order, with the canvas's context current.
    std::vector<std::function<void()>>& RenderHooks = FFrames.RenderHooks;
    // Told when the frames go to rest (true) and at every input (false).
    std::vector<std::function<void(bool resting)>>& RestHooks = FFrames.RestHooks;
    void SetFPSLimit(double limit) { FFrames.SetFPSLimit(limit); }
    void SetSimulationPausedByUser(bool paused) { FFrames.SetSimulationPausedByUser(paused); }
    double CadencerMinDeltaTime() const { return FFrames.CadencerMinDeltaTime(); }

    // ---- status
    void UpdateFPSOrZoomDisplay() override;
    // At rest (no stroke, no change of the view) in quick-stroke mode: the screen cache's extra
    // buffers are checked against its size.
    void StatusTick() override;
    void ReportMemoryUse() override;
    std::string CaptionMsg() const { return FCaptionMsg; }
    void SetCaptionMsg(const std::string& msg) override;
    float NonIdleFPS() const { return FFrames.NonIdleFPS(); }
    float FitSceneScale() const { return FFitSceneScale; }
    const TAverageFPS& AverageFPS() const { return FFrames.AverageFPS(); }
    // Frame failures logged so far ("CadencerProgress: ..."), and the boxes shown for them.
    const std::vector<std::string>& FrameErrors() const { return FFrames.FrameErrors(); }
    int FrameErrorBoxes() const { return FFrames.FrameErrorBoxes(); }

    // ---- mouse and brush
    // The view of the paper: zoom, turn and pan change it; the canvas draws through it.
    TCanvasCamera& Camera() { return FCamera; }
    const TCanvasCamera& Camera() const override { return FCamera; }
    const TSCursor& SceneCursor() const { return FSceneCursor; }
    // The paper point under a canvas position (logical pixels); false when it misses the paper.
    bool GetScenePosFromCursorPos(const QPointF& pos, glm::vec2& scenePos) const;
    // The canvas position (logical pixels) of a paper point.
    QPointF GetCursorPosFromScenePos(const glm::vec2& scenePos) const;
    void UpdateBrushHeightByPressState(bool pressed, bool immediate);
    void RecoverFromBrushDown() override;
    // The step after a stroke's end asks this of a medium-stiff brush: it springs back straight
    // (its height adjusted above the paper unless it sprays), and a recording being made keeps
    // that as its 'S' command. Nothing while the pen does not drive the brush, a stroke runs or
    // a played recording owns the brush (the recording straightens it where it was recorded).
    void CheckStraightenBrush();
    // The brush's height is kept above the paper where it straightened (TPaintingSession::
    // AdjustBrushHeightAboveSurface), unless a played recording owns the brush.
    void AdjustBrushHeightAboveSurface();
    // A played recording drives the brush: playing, paused, or in the frame its playback ended in.
    bool RecordingOwnsBrush() const;

    // ---- commands
    // The action table, undo and redo, file and layer commands, keys, command lines, auto-save.
    TMainCommands& Commands() override { return *FCommands; }
    bool DoUserUndo() override { return FCommands->DoUserUndo(); }
    bool DoUserRedo() override { return FCommands->DoUserRedo(); }
    bool CanUndoRedoNow() const override { return FCommands->CanUndoRedoNow(); }
    // A command line of the program or forwarded by a second start; true when it loaded an artwork.
    bool HandleCommandLine(const QStringList& params);
    bool InputHexColor(const std::string& hex) { return FCommands->InputHexColor(hex); }
    // Observer: told of strokes, undos, saves, snapshots and clears (the program's usage log).
    IUsageCounters* UsageCounters = nullptr;
    bool Stroking() const override { return FStroking; }
    void SetArtworkName(const std::string& name);
    // The paper has a new size: the view refits, the walls and the size display follow, the caches redraw.
    void PaperSizeChanged() override;
    // ---- pen and pointer input
    // Pen, mouse and touch on the canvas: the dispatch, pen samples, gestures, the key poll.
    TPointerInputController& Pointer() override { return FPointer; }
    const TPointerInputController& Pointer() const { return FPointer; }
    TInputManager& InputManager() override { return FPointer.InputManager(); }
    TCursorManager& CursorManager() override { return FPointer.CursorManager(); }
    void SetBrush6DOF(const TBrushPose& brushPost, bool ignoreOrientation, bool updatePhysics) override
    {
        FPointer.SetBrush6DOF(brushPost, ignoreOrientation, updatePhysics);
    }
    bool UserPanning() const override { return FPointer.UserPanning(); }
    // The view of the paper: zoom, turn, pan and the reset cycle.
    TCanvasViewController& View() override { return FView; }
    const TCanvasViewController& View() const { return FView; }
    // Device pixels per paint-map pixel.
    float GetPixelScaling() const override { return FCamera.PixelScale(); }
    bool RightDragRotatedBrush() const override { return FPointer.RightDragRotatedBrush(); }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void CreateSimulationObjects();
    bool PaintCanvas();  // true when it drew the picture
    // ---- the frame loop's host
    void FrameInput() override { InputStep(); }
    bool InputHoldsFrames() const override;
    void StepPainting() override;
    void MakeCanvasCurrent() override;
    void FramesWokeUp() override;
    void InputStep();
    void UpdateFitSceneScale() override;
    // Where the fitted paper lies on the canvas, in device pixels: the canvas size and the
    // paper's rectangle (X0, Top from the canvas's top edge, Y0 from its bottom as GL counts).
    struct TPaperPlacement {
        double DPR = 1;
        int CanvasW = 0, CanvasH = 0, X0 = 0, Y0 = 0, Top = 0, W = 0, H = 0;
    };
    TPaperPlacement PaperPlacement() const;

    TSCFormChrome* FChrome = nullptr;
    TGLSceneViewer* FCanvas = nullptr;
    std::unique_ptr<TExternalGLContext> FGLContext;
    TPaintingSessionOptions FOptions;
    std::unique_ptr<TMainWindowParts> FParts;
    std::unique_ptr<TPaintingSession> FSession;
    std::unique_ptr<TGLTexture> FPicture;
    bool FFatalError = false;
    float FFitSceneScale = 1;
    TEraserControl FControlBeforeEraserTip = TEraserControl::ecOff;  // what the pen's eraser end replaced
    bool FWholeViewStale = false;
    std::string FArtworkName;
    std::string FCaptionMsg;
    TSCursor FSceneCursor;
    TCanvasViewController FView{*this};
    TCanvasCamera& FCamera = FView.Camera();
    // ---- the canvas view's host
    QPointF ViewCentre() const override;
    glm::vec2 DevicePoint(QPointF pos) const override;
    void ResetGestureRotation() override;
    void RepaintCanvas() override;
    bool FStroking = false;
    int FRenderingHighQualityMode = 2;
    float FPixelZoomLevel = 1.0f;
    bool FZoomLevelShouldUseHQ = false;
    bool FRenderingQualityPicked = false;
    // The paint programs take the quality of the moment; a finer one draws the caches anew.
    void ApplyRenderingQuality();

    // ---- start-up and shutdown
public:
    // Start-up's steps in order, quitting (AppExit) and the shutdown, with their hooks.
    TLifeCycleController& Life() { return FLife; }
    const TLifeCycleController& Life() const { return FLife; }
    bool Initialized() const override { return FLife.Initialized(); }
    bool ShuttingDown() const override { return FLife.ShuttingDown(); }
    void SetFatalError() { FFatalError = true; }
    // ---- stored window values
    // What the window keeps between runs: restored at start-up, stored at the shutdown.
    TWindowValuesController& Stored() override { return FStored; }
    const TWindowValuesController& Stored() const { return FStored; }
private:
    TLifeCycleController FLife{*this};
    TWindowValuesController FStored{*this};
    // ---- the start-up's and the stored values' host
    bool AssemblyWhole() const override { return FParts->Whole(); }
    void InitNewArtwork() override;
    void ReleasePainting() override;
public:
    // ---- layout
    // Window placement, the re-layout after size changes, full screen, the title bar, the DPI
    // scale, the brand logo's place and the tool windows' placement.
    TWindowLayoutController& Layout() override { return FLayout; }
    const TWindowLayoutController& Layout() const { return FLayout; }
    float DPIScale() const override { return FLayout.DPIScale(); }

    // ---- display and mode settings
    // The frame limit, the debug output, the deposition pause, the mouse's space, the brush's
    // opacity and layer, the dot cursor, the brush-details look, the painter's level, the lite
    // mode, the client size and the system pause.
    TDisplaySettingsController& Display() override { return FDisplay; }
    const TDisplaySettingsController& Display() const { return FDisplay; }
    void SetNeedPromptSave(bool value) override;

    // ---- accessors and event glue
    TBrushPost GetBrush6DOF() const override;
    TQuarter BrushQuarter() const override;
    TSCursor& SceneCursorRef() override { return FSceneCursor; }
    TSCursor& ReleaseCursor() { return FReleaseCursor; }
    bool ReleaseCursorPending = false;
    bool LastPointerIsTouch = false;
    static QString ArtworkFileFilter();
    // Progress of the background packing: callable from any thread, shown by the GUI thread.
    void OnSaveCompressThreadProgress(int position, int total);
    void OnSaveThreadTerminate();
    bool Packing() const override { return FPacking.load(); }
    // Draws the touch contact of the scene cursor (render hook).
    void RenderTouchCursor();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void ApplyPackingProgress();

    TSCursor FReleaseCursor;
    std::unique_ptr<TTouchCursorRenderer> FTouchCursor;
    std::atomic<bool> FPacking{false};
    std::atomic<int> FPackingPercent{-1};
    std::atomic<bool> FPackingReportQueued{false};
    TDisplaySettingsController FDisplay{*this};
    // ---- the display settings' host
    // The settings' own values, as the other controllers ask for them.
    float BrushOpacity() const override { return FDisplay.BrushOpacity(); }
    void SetBrushOpacity(float value) override { FDisplay.SetBrushOpacity(value); }
    bool UseBrushLayer() const override { return FDisplay.UseBrushLayer(); }
    int UserLevel() const override { return FDisplay.UserLevel(); }
    bool LiteMode() const override { return FDisplay.LiteMode(); }
    // ---- canvas view
public:
    // The canvas's view caches (null until the painting exists, and after shutdown).
    TScreenCache* ScreenCaching() const override;
    TCacheManager* CacheManager() const;
    TViewCacheScene* ViewScene() const { return FViewScene.get(); }
    // Refreshes of the screen cache paced by its regulator.
    QTimer& TimerScreenCache() { return FTimerScreenCache; }
    // The next frame recomposes every layer (after changes of the layers, their order or look).
    void UpdateAllCache() override;
    // The tree the canvas draws (null until the painting exists, and after shutdown).
    TCanvasScene* CanvasScene() const override { return FCanvasScene.get(); }
    // The canvas shows the active layer's cache alone ("Just active"), without the paper or the
    // other layers, whatever composite the painting's settings pick.
    bool DirectShowActiveLayerCache() const { return FDirectShowActiveLayerCache; }
    void SetDirectShowActiveLayerCache(bool on);
    // The composite the painting's settings pick; the canvas draws it unless it shows the active
    // layer's cache alone.
    void SetCacheCompositeProgram(std::string_view program);

private:
    void CreateCanvasView();
    void FreeCanvasView();
    // The canvas scene: its caching hook refreshes the view caches, its paint hook composes them
    // onto the canvas, the window's render hooks follow.
    void CreateCanvasScene();
    void RenderCanvasScene();
    void RefreshCanvasView();
    void DrawCanvasComposite();
    // The quick-stroke display: the new-stroke branch of the canvas scene drawn from the screen
    // cache's extra buffers, its scissor box, and what a quick stroke switches at its start and
    // end (the heads-up branch's quick-stroke mode runs them).
    void BindQuickStrokeDisplay();
    // "QSM Scissoring": the new-stroke scissor hooks and the frozen picture under them drawn.
    void ShowQuickStrokeScissor(bool on);
    // The stroke's rectangle on the paper as a box of view pixels (GL rows), a pixel larger all
    // round; empty before the stroke covered any.
    TScissorBox NewStrokeScissorRect() const;
    std::unique_ptr<TCanvasScene> FCanvasScene;
    bool CanvasViewStale() const;
    std::unique_ptr<TViewCaches> FViewCaches;
    std::unique_ptr<TViewCacheScene> FViewScene;
    std::unique_ptr<TGLMaterialLibrary> FMLScreenCache;
    QTimer FTimerScreenCache;
    bool FDirectShowActiveLayerCache = false;
    // The frames' clock for the screen cache's pace, and its time at the last frame (seconds).
    QElapsedTimer FCacheFrameClock;
    double FCacheFrameTime = 0;
    void ShowCacheRefreshedAtOnce();
    std::string FCacheCompositeProgram;
    void NoteViewRegion();
    glm::mat4 FViewProjection{0.0f};
    int FViewStep = -1;
    std::unique_ptr<TViewRegionTracker> FViewRegion;  // what the steps changed since the last refresh
    // What changed under the canvas's composite since it was last drawn: the view pixels the
    // refreshes redrew and the paper the steps changed (the water it shows), with the contents of
    // the stacks and the water they account for. A change of those contents they do not account
    // for (a command between frames, an export) composes the whole view.
    struct TCompositeChanges;
    std::unique_ptr<TCompositeChanges> FCompositeChanges;
public:
    // ---- peripheral devices
    // The phone tilt set-up, game controllers, the gravity sensor and the hand tracker.
    TDevicesController& Devices() { return FDevices; }
private:
    TDevicesController FDevices{*this};
    // ---- the devices' host
    std::vector<std::function<void(bool paused, bool doGSensor)>>& PauseSystemObservers() override { return FDisplay.OnPauseSystem; }
    void BindDial() override;
    void BindPen() override;
    // ---- commands
    TMainCommands* FCommands = nullptr;  // a child object of the window
    // ---- pen and pointer input
    void InitPointerInput();
    TPointerInputController FPointer{*this};
    // ---- the pointer input's host
    void RunCommand(const QString& name) override;
    void ForceBrushDetails(bool on) override;
    void FadeFloatingToolWindows() override;
    TDialogShortcut* ShortcutFrames() const override { return ShortcutDialog ? ShortcutDialog() : nullptr; }
    void RefreshLayerThumbnails() override;
    void DevicesStep() override { FDevices.Step(); }
    bool InputWindowActive() const override { return isActiveWindow(); }
    // ---- on-canvas aids: pictures in and out, the hint line, notifications
public:
    // The hint line, notifications, view-change flags, picture imports, pastes, copies and
    // exports, the reference pictures and drops on the canvas.
    TPictureAidsController& Aids() override { return FAids; }
    const TPictureAidsController& Aids() const { return FAids; }
    void NoteViewChange(bool zooming, bool rotating, bool panning) override { FAids.NoteViewChange(zooming, rotating, panning); }
    // The colour panel's RGBA switch: puts the artwork into the alpha mode (a new artwork or one
    // of a recent format, or the mode without alpha, at once; an older artwork is converted after
    // the painter agrees, one undo step). False when it stays as it was.
    bool ApplyArtworkAlphaMode(TArtworkAlphaMode mode);
    // Runs a command the user gave (an action, a key, a drop): whatever it throws is told to the
    // user and logged, and the program goes on with the painting as the command left it.
    void RunUserCommand(std::string_view what, const std::function<void()>& command) override;
private:
    TPictureAidsController FAids{*this};
    // ---- the picture aids' host
    TExternalGLContext* GLContext() const override { return FGLContext.get(); }
    QWidget& DialogParent() override { return *this; }
    std::string ArtworkName() const override { return FArtworkName; }
    TConfigStore* FormValuesStore() const override { return FStored.FormStorage; }
    std::unique_ptr<IBatchHost> MakeBatchHost(std::function<TSnapshotParams()> params) override;
    void NoteSnapshotSaved() override;
    // ---- window layout
    TWindowLayoutController FLayout{*this};
    // ---- the window layout's host
    QMainWindow& LaidOutWindow() override { return *this; }
    void DPIScaleChanged() override { FDisplay.SetDotCursorSize(FDisplay.DotCursorSize()); }
    QPoint BrandnamePosition() const override { return FLayout.BrandnamePosition(); }
    QSize BrandnameSize() const override { return FLayout.BrandnameSize(); }
    bool BrandVisible() const override { return FLayout.BrandVisible(); }
    void UpdateBrandnamePosition(bool iconsOnLeft, int viewerWidth, int viewerHeight) override
    {
        FLayout.UpdateBrandnamePosition(iconsOnLeft, viewerWidth, viewerHeight);
    }
    // ---- tool windows and panels
public:
    // The colour, brush, layers, paper operations, paper material, special-effects and
    // oil-paint windows, the navigator and the paper grid.
    TToolWindowsController& Tools() override { return FTools; }
    const TToolWindowsController& Tools() const { return FTools; }
    // The whole painting as the artwork's thumbnail, rendered by the thumbnail view cache at
    // size (the paint map fitted into it) and read back; empty when it cannot be made now.
    TBitmap32 RenderWholeView(TDim2D size) override;
private:
    TToolWindowsController FTools{*this};
    // ---- the tool windows' host
    TFrColors* ColorPanel() const override { return FTools.ColorPanel(); }
    TFrBrush* BrushPanel() const override { return FTools.BrushPanel(); }
    TFrLayers* LayersPanel() const override { return FTools.LayersPanel(); }
    TFrPaperOp* PaperOpPanel() const override { return FTools.PaperOpPanel(); }
    void ShowLayersWindow() override { FTools.ShowLayersWindow(); }
    std::unique_ptr<TColorPanelHost> MakeColorPanelHost() override;
    // ---- playback and recording
public:
    // The recorder, its playback into the painting and the recording of the brush.
    TPlaybackController& Playback() { return FPlayback; }
    // The stroke recorder the frame step records into and plays from.
    TStrokeRecorder& Recorder() override { return FPlayback.Recorder(); }
    // What recordings played in the window act on (the panels follow them).
    TEnginePlaybackTarget& PlaybackTarget() { return FPlayback.PlaybackTarget(); }
private:
    TPlaybackController FPlayback{*this};
    // ---- the playback's host
    void SetStroking(bool stroking) override { FStroking = stroking; }
    void NotePaintingChange() override;
    void ClearPaperByRecording() override;
    // ---- heads-up widgets
public:
    // The heads-up layer: icon bar, brush hint and fader, menus, geometric aid, quick-stroke
    // mode, the display snap-down, the loading indicator and the texture inspector.
    THUDController& HUD() override { return FHUD; }
    const THUDController& HUD() const override { return FHUD; }
private:
    THUDController FHUD{*this};
    // ---- the heads-up layer's host
    QWidget& MenuParent() override { return *this; }
    TGLSceneViewer* CanvasWidget() const override { return FCanvas; }
    QAction* CommandAction(const QString& name) override;
    bool ViewBeingChanged() const override;
    bool PointerOutside() const override { return FPointer.PointerOutside(); }
    bool RightButtonDown() const override { return FPointer.RightButtonDown(); }
    bool ScreenSpaceControl() const override
    {
        return FDisplay.MouseControlMode() == TDisplaySettingsController::TMouseControlMode::mcScreenSpace;
    }
    bool PlaybackOwnsBrush() const override;
    TGLMaterialLibrary* ScreenCacheExtras() const override { return FMLScreenCache.get(); }
    void SetUnderlayPictureAlpha1() override;
    TViewCaches* ViewCaches() const override { return FViewCaches.get(); }
    void AddSettingsObserver(std::uint32_t token) override { FSettingsObservers.push_back(token); }
    // The easy wetness level the last run kept becomes the brush's.
    void KeepEasyWetnessLevel();
    // ---- brush visuals, and the sprayer over the canvas
public:
    // The brush over the canvas: tufts, ferrule, skeleton views, the sprayer's drops and aim.
    TBrushVisualsController& BrushVisuals() override { return FBrushVisuals; }
    const TBrushVisualsController& BrushVisuals() const override { return FBrushVisuals; }
    // The brush pen paints its contact's ellipse and the frames after its down have passed.
    bool TuftsHiddenByBrushPen() const override;
private:
    // Its render hook, frame step and release at the window's end.
    void CreateBrushVisuals();
    bool RecordingDrivesBrush() const override { return FPlayback.RecorderInControl(); }
    TBrushVisualsController FBrushVisuals{*this};
    // ---- commands: snap-down
public:
    // Bakes every paint layer (allLayers) or the top one into the underlay picture at its
    // target size (the paint map scaled by its snap-down scale when no picture set one), then
    // empties them; snapping one layer first moves it to the bottom.
    void ShiftLayersToUnderlay(bool allLayers);
    // ---- restart
public:
    // A new run of the program in place of this one (a GPU recovery that failed). The program's
    // assembly binds how (it lets a new start be the first); without it the program only ends.
    std::function<void()> OnRestart;
    void RestartProgram();
    // ---- frozen view buffer
public:
    // The canvas keeps its last picture while the painting is rebuilt (layer delete and merge,
    // exports); the painting's engine calls these through the window's engine host.
    void FreezeViewBuffer();
    void MeltViewBuffer();
private:
    // The painting is made with the window as its engine host unless the options name another.
    void CreateEngineHost();
    std::unique_ptr<TEngineHost> FEngineHost;
    // ---- the window's shortcuts
public:
    // The shortcut dialog, whose frames the right click, the pen's buttons and eraser and the
    // touch gestures press; made on its first use (none: the window has no such dialog).
    std::function<TDialogShortcut*()> ShortcutDialog;
private:
    // The window's own observers of the settings model: they end with the painting, since the
    // model may outlive the window.
    std::vector<std::uint32_t> FSettingsObservers;
    glm::vec4 FSceneBackground = WorkspaceColor;
    // ---- pointer time
private:
    float FPointerStepSpan = 1.0f;
    float FTrailSpan = 0;  // the hand's time for the trail the brush has still to walk, in steps
    // A walk's steps a frame: a dozen moves bunched by a slow frame are walked about a brush's
    // width a step; walked in longer steps, the tufts do not spread with the pressure.
    static constexpr int MaxStepsPerFrame = 16;
    static constexpr float MinStepReach = 1e-3f;
    // Moves the brush along the trail by at most reach, with the hand's time for that stretch.
    void MoveBrushAlongTrail(float reach, float endPressure);
public:
    // The pointer's time the next step's brush move took, in nominal steps (0: no new sample).
    float PointerStepSpan() const override { return FPointerStepSpan; }
    void SetPointerStepSpan(float span) override { FPointerStepSpan = span; }
};

} // namespace quillora
