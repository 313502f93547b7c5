#pragma once
// TLifeCycleController: the main window's start-up and shutdown. Start-up runs in this order:
// Create (from the window's constructor), InitFirst and Init (from the program's module table),
// the first show once the painting exists on screen, the after-show work, the splash fade, the
// start-up timer (AfterAppStart) and the 20-second timer. Quitting goes through AppExit whoever
// asks (the close box, "Exit", the test-save switch): it refuses while a file is being written,
// asks to save or to confirm, then shuts down once; EmergencyExit ends without questions. The
// window hosts it: the window itself, its painting, its frames, its layout and display settings,
// its stored values and its commands.

#include <QStringList>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class QMainWindow;
class QOpenGLWidget;

namespace quillora {

class TGLSceneViewer;

class TActionRegistry;
class TDisplaySettingsController;
class TFrameLoopController;
class TMainCommands;
class TPaintingSession;
class TWindowLayoutController;
class TWindowValuesController;

class TLifeCycleHost {
public:
    virtual ~TLifeCycleHost() = default;
    // The window: its screen, its cursor, its close box; the parent of the start-up's notices.
    virtual QMainWindow& LaidOutWindow() = 0;
    // The canvas: its context is made current for the first show's work.
    virtual TGLSceneViewer* CanvasWidget() const = 0;
    // The painting; null until it exists and after shutdown.
    virtual TPaintingSession* Session() const = 0;
    // The painting could not be made: the program cannot go on.
    virtual bool FatalError() const = 0;
    virtual TFrameLoopController& Frames() = 0;
    virtual TWindowLayoutController& Layout() = 0;
    virtual TDisplaySettingsController& Display() = 0;
    // What the window keeps between runs: restored at Init and the first show, stored at shutdown.
    virtual TWindowValuesController& Stored() = 0;
    // Unsaved changes, the save prompt, the action table's check.
    virtual TMainCommands& Commands() = 0;
    // The window was made with every part the program has (not a test's partial window).
    virtual bool AssemblyWhole() const = 0;
    // The window's artwork is a new one, with nothing to save.
    virtual void InitNewArtwork() = 0;
    virtual void BringToFront() = 0;
    virtual void UpdateFPSOrZoomDisplay() = 0;
    virtual void ResetIdle() = 0;
    virtual void SetPauseForDialogInteraction(bool value) = 0;
    // A save packs the artwork in the background.
    virtual bool Packing() const = 0;
    // The painting and everything that works on it go: the last step of the shutdown.
    virtual void ReleasePainting() = 0;
};

class TLifeCycleController {
public:
    explicit TLifeCycleController(TLifeCycleHost& host);
    TLifeCycleController(const TLifeCycleController&) = delete;
    TLifeCycleController& operator=(const TLifeCycleController&) = delete;

    // The row of quitting ("Exit"): it closes the window, which asks through AppExit.
    void BindActions(TActionRegistry& actions);

    // ---- start-up
    // The start-up's timers; the window's constructor runs it.
    void Create();
    void InitFirst();
    void Init();
    bool Initialized() const { return FInitRan; }
    // The paper was checked after the first show (the settings then size their thumbnails).
    static bool ViewIsReady();
    bool AfterFormShow() const { return FAfterFormShow; }
    bool AppStarted() const { return FAppStarted; }
    // The window's first show event, and the painting made (in the canvas's first paint): the
    // first show's work runs once both happened.
    void WindowShown();
    void PaintingReady();
    // A picture of the painting was drawn: the first one is traced, and the after-first-frame
    // steps run once it has reached the screen.
    void PictureDrawn();
    // Tells the start-up's trace of a step (none while OnStartupStep is empty).
    void NoteStartupStep(const std::string& step) const;

    // Start-up hooks of parts that are made elsewhere; each is skipped while empty.
    std::function<bool()> OnSplashCloseStep;  // one fade step; true once the splash is gone
    // Observer: the steps of the first paint (the painting made, its panels made, its first
    // picture drawn), for the start-up's timed trace.
    std::function<void(const std::string& step)> OnStartupStep;
    // The program's own parameters, run once by the after-start step; true when an artwork
    // came from them.
    std::function<bool()> OnHandleCommandLine;
    bool CommandLineArtworkLoaded() const { return FCommandLineArtworkLoaded; }
    std::function<void(bool artworkLoaded)> OnWelcome;
    std::function<bool()> StylusDetected;  // the input manager's answer; none: not known
    // The "testsave" switch's save: the artwork without dialogs, its packing ended.
    std::function<void()> OnTestSave;
    std::vector<std::function<void()>> AfterAppStartHooks;
    // Run once, in order, as soon as the first picture of the painting has reached the screen:
    // what the first frame does not show is made here rather than before it.
    std::vector<std::function<void()>> AfterFirstFrameSteps;
    bool FirstRun = false;  // no settings file existed
    QStringList CommandLine;
    // The start opens the newest recent painting again.
    bool RestoreLastFiles = false;
    // The no-stylus notice; its "Don't show again" is kept with the window's values.
    void ShowNoStylusNotice();

    // ---- shutdown
    // Quitting: true when the program is ending. Refused while a file is being written.
    bool AppExit(bool noNeedPromptSave, bool noNeedConfirm);
    bool PromptQuit();
    void EmergencyExit();
    // Stores the window's values, stops the frames and the timers and releases the painting;
    // runs once, however often it is asked.
    void DoShutDown();
    int ShutDownCount() const { return FShutDownCount; }
    bool ShuttingDown() const { return FShutDownCount > 0; }
    // The window's close box (its close event): true when the window may close.
    bool CloseRequested();
    // Runs the OnFormDestroy hooks once, in the order they were registered.
    void Destroy();
    // Ends the program's event loop; none in tests (then EmergencyExit only logs).
    std::function<void()> OnTerminate;
    std::function<void()> OnEmergencyExit;  // usage log, user data: before terminating
    // What other parts made for the window goes with it, in the order they were registered.
    std::vector<std::function<void()>> OnFormDestroy;
    // A file is being written (background packing or a save): quitting waits for it.
    std::function<bool()> FileSavingInProgress;
    // How a refused quit is told (the window binds its notifier); none: the console.
    std::function<void(const std::string& title, const std::string& text)> OnNotify;

private:
    void FormShow();
    void WMAfterShow();
    void TimerSplashCloseAnimation();
    void Timer_StartupShortlyAfter();
    void AfterAppStart();
    void Timer_CmdLine20Sec();
    void StopStartupTimers();

    TLifeCycleHost& FHost;
    bool FInitRan = false, FAfterFormShow = false, FAppStarted = false, FFormShowRan = false;
    bool FShownOnce = false;
    bool FAfterAppStartWaits = false, FCommandLineArtworkLoaded = false;
    bool FAfterFirstFrameQueued = false;
    int FShutDownCount = 0;
    QTimer FTimerSplashCloseAnimation, FTimerStartupShortlyAfter, FTimerCmdLine20Sec;
};

} // namespace quillora
