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
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/FrameStatus.h"

#include <QElapsedTimer>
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

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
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
    bool NeedPromptSave() const { return FCommands && FCommands->NeedPromptSave(); }
    // Asks to save when there is something to save; true when the program may end.
    bool PromptSaveArtwork();
    int ShutDownCount() const { return FShutDownCount; }
    void DoShutDown();

    // ---- commands
    // The action table, undo and redo, file and layer commands, keys, command lines, auto-save.
    TMainCommands& Commands() { return *FCommands; }
    bool DoUserUndo() { return FCommands->DoUserUndo(); }
    bool DoUserRedo() { return FCommands->DoUserRedo(); }
    bool CanUndoRedoNow() const { return FCommands->CanUndoRedoNow(); }
    // A command line of the program or forwarded by a second start; true when it loaded an artwork.
    bool HandleCommandLine(const QStringList& params);
    bool InputHexColor(const std::string& hex) { return FCommands->InputHexColor(hex); }
    bool Stroking() const { return FStroking; }
    void SetArtworkName(const std::string& name);
    void PaperSizeChanged() { UpdateFitSceneScale(); }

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
    // ---- commands
    TMainCommands* FCommands = nullptr;  // a child object of the window
};

} // namespace quillora
