// The main window's start-up, in the order its steps run, then quitting and the shutdown. Steps
// whose objects are made by other parts of the program run through the controller's hooks, and
// are skipped while a hook is empty.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "foundation/ui/UIHelpers.h"

#include "mainwindow/LifeCycleController.h"
#include "mainwindow/SceneViewer.h"

#include "engine/session/PaintingSession.h"
#include "engine/undo/UndoManager.h"
#include "foundation/Console.h"
#include "foundation/Formatting.h"
#include "foundation/Language.h"
#include "foundation/ui/MessageForm.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/CommandLine.h"
#include "mainwindow/DisplaySettingsController.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/FrameLoopController.h"
#include "mainwindow/TaskDialog.h"
#include "mainwindow/WindowLayoutController.h"
#include "mainwindow/WindowValuesController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDevice>
#include <QLocale>
#include <QMainWindow>
#include <QOpenGLWidget>
#include <QScreen>

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace quillora {

namespace {

constexpr int SplashFadeIntervalMs = 20;
constexpr int StartupShortlyAfterMs = 1000;
constexpr int CmdLineTestSaveMs = 20000;

// The view-ready flag: the paper was checked after the first show; shutdown clears it.
bool ViewReady = false;

} // namespace

TLifeCycleController::TLifeCycleController(TLifeCycleHost& host) : FHost(host) {}

void TLifeCycleController::BindActions(TActionRegistry& actions)
{
    actions.Bind("Action_Exit", "start-up and shutdown", [this] { FHost.LaidOutWindow().close(); });
}

// ---------------------------------------------------------------- start-up

void TLifeCycleController::Create()
{
    // The DPI and its scale (the layout's), the frame limit (200), the rotate step, the idle
    // start and the pointer flags have their values from the member initialisers; the taskbar
    // button, the cursor manager, the brush-pen manager, the sprayers, the updater, the auto
    // saver, the screen hint, the view caches, the notificator, the gravity sensor and the extra
    // images are made by their own parts.
    FTimerSplashCloseAnimation.setInterval(SplashFadeIntervalMs);
    QObject::connect(&FTimerSplashCloseAnimation, &QTimer::timeout, [this] { TimerSplashCloseAnimation(); });
    FTimerStartupShortlyAfter.setInterval(StartupShortlyAfterMs);
    FTimerStartupShortlyAfter.setSingleShot(true);
    QObject::connect(&FTimerStartupShortlyAfter, &QTimer::timeout, [this] { Timer_StartupShortlyAfter(); });
    FTimerCmdLine20Sec.setInterval(CmdLineTestSaveMs);
    QObject::connect(&FTimerCmdLine20Sec, &QTimer::timeout, [this] { Timer_CmdLine20Sec(); });
    FTimerCmdLine20Sec.start();
    FHost.Layout().NoteStartScreen(FHost.LaidOutWindow().screen());
}

void TLifeCycleController::InitFirst()
{
    // The recent-files list and the input manager are their own parts'.
    if (QScreen* s = FHost.LaidOutWindow().screen()) {
        const QSize size = s->size() * s->devicePixelRatio();
        const int scalePercent = int(std::lround(s->logicalDotsPerInch() / 96.0 * 100.0));
        ConsoleSay("Screen resolution: " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
            " (DPI Scale " + std::to_string(scalePercent) + "%)");
    }
    bool touch = false, multiTouch = false;
    for (const QInputDevice* d : QInputDevice::devices()) {
        if (d->type() != QInputDevice::DeviceType::TouchScreen) continue;
        touch = true;
        if (const auto* p = qobject_cast<const QPointingDevice*>(d); p && p->maximumPoints() > 1) multiTouch = true;
    }
    if (touch && multiTouch) ConsoleSay("Multitouch detected");
}

void TLifeCycleController::Init()
{
    if (FHost.FatalError()) {
        EmergencyExit();
        return;
    }
    FHost.Layout().ApplyScreen(FHost.LaidOutWindow().screen());
    // The splash fades out from the first turn of the event loop (once per run).
    FTimerSplashCloseAnimation.start();
    FHost.InitNewArtwork();
    FInitRan = true;
    FHost.Stored().Restore();
}

void TLifeCycleController::WindowShown()
{
    if (FShownOnce) return;
    FShownOnce = true;
    // The painting is made in the canvas's first paint; the first show's work runs once it exists.
    FormShow();
}

void TLifeCycleController::PaintingReady()
{
    if (FShownOnce) FormShow();
}

void TLifeCycleController::FormShow()
{
    TPaintingSession* session = FHost.Session();
    if (FHost.FatalError() || FFormShowRan || !session) return;
    FFormShowRan = true;
    FHost.Frames().EnableClock();
    TDisplaySettingsController& display = FHost.Display();
    if (display.MouseControlMode() == TDisplaySettingsController::TMouseControlMode::mcSceneSpace)
        display.PositionBrushToScreenCenter();
    // A fresh start with the undo manager empty. The paper needs no clearing: the painting was
    // made blank within this same paint, and a clear would keep the GPU busy at start-up.
    FHost.CanvasWidget()->makeCurrent();
    session->Undo().Clear();
    ConsoleSay("Sys lang = " + QLocale::system().uiLanguages().value(0).toStdString() + " UI lang = " +
        QLocale().name().toStdString());
    FHost.BringToFront();
    FHost.Stored().ApplyRestored();
    QTimer::singleShot(0, &FHost.LaidOutWindow(), [this] { WMAfterShow(); });
}

void TLifeCycleController::WMAfterShow()
{
    if (FShutDownCount > 0) return;
    ViewReady = true;
    FHost.Layout().RelayoutWindow();
    FHost.Stored().ApplyOlderClientSize();
    FHost.UpdateFPSOrZoomDisplay();
    FAfterFormShow = true;
    if (FAfterAppStartWaits) Timer_StartupShortlyAfter();
}

void TLifeCycleController::PictureDrawn()
{
    if (FAfterFirstFrameQueued) return;
    NoteStartupStep("first picture drawn");
    FAfterFirstFrameQueued = true;
    // Queued: the picture is swapped onto the screen first.
    QTimer::singleShot(0, &FHost.LaidOutWindow(), [this] {
        for (const auto& step : AfterFirstFrameSteps) step();
    });
}

void TLifeCycleController::NoteStartupStep(const std::string& step) const
{
    if (OnStartupStep) OnStartupStep(step);
}

void TLifeCycleController::TimerSplashCloseAnimation()
{
    // One fade step per tick; the start-up timer starts once the splash has gone.
    if (OnSplashCloseStep && !OnSplashCloseStep()) return;
    FTimerSplashCloseAnimation.stop();
    FHost.LaidOutWindow().unsetCursor();
    FTimerStartupShortlyAfter.start();
}

void TLifeCycleController::Timer_StartupShortlyAfter()
{
    FTimerStartupShortlyAfter.stop();
    // The command line loads into the painting and the welcome window shows over it: both wait
    // for the first show's work (a slow first paint may come after the splash has gone).
    if (!FAfterFormShow) {
        FAfterAppStartWaits = true;
        return;
    }
    FAfterAppStartWaits = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    FHost.Display().ApplyRelayedDebugContext();
    AfterAppStart();
}

void TLifeCycleController::AfterAppStart()
{
    if (FShutDownCount > 0) return;
#ifndef NDEBUG
    // A development build refuses to start as a program with a command that does nothing: every
    // action row has its handler or is answered by a window's stand-in on the not-yet list.
    if (FHost.AssemblyWhole()) {
        const std::vector<std::string> problems = FHost.Commands().VerifyAssembly();
        for (const std::string& p : problems) std::cerr << "Quillora: " << p << "\n";
        if (!problems.empty()) {
            std::cerr << "Quillora: the action table is incomplete (see above); stopping.\n";
            std::abort();
        }
    }
#endif
    // The program's own parameters run once, here: an artwork loaded from them keeps the welcome
    // window away.
    FCommandLineArtworkLoaded = OnHandleCommandLine ? OnHandleCommandLine() : false;
    if (OnWelcome) OnWelcome(FCommandLineArtworkLoaded);
    // The update check, the last files, the file association and the brush pen are their own
    // parts'; they hook in here in this order.
    for (const auto& hook : AfterAppStartHooks) {
        if (FShutDownCount > 0) return;  // a hook may end the program (an update installs)
        hook();
    }
    FHost.ResetIdle();
    if (StylusDetected && !StylusDetected()) ShowNoStylusNotice();
    if (!FHost.Layout().CalledResizeOnce()) FHost.Layout().RelayoutWindow();
    FAppStarted = true;
}

void TLifeCycleController::ShowNoStylusNotice()
{
    TWindowValuesController& stored = FHost.Stored();
    if (stored.WarnStylus()) return;
    FHost.SetPauseForDialogInteraction(true);
    const QString content = QString::fromStdString(Translate("This app is designed for use with stylus. You can still use a mouse to draw.")) +
                            QString::fromStdString(Translate(" Touch input would be used for manipulating the page."));
    const TTaskDialogResult r =
        ShowTaskDialog(&FHost.LaidOutWindow(), QStringLiteral("Quillora"), QString::fromStdString(Translate("No stylus detected")),
                       content, {QString::fromStdString(Translate("OK"))}, 0, QString::fromStdString(Translate("Don't show again")));
    stored.SetWarnStylus(r.Verified);
    FHost.SetPauseForDialogInteraction(false);
}

void TLifeCycleController::Timer_CmdLine20Sec()
{
    FTimerCmdLine20Sec.stop();
    std::vector<std::string> params;
    for (const QString& a : CommandLine) params.push_back(a.toStdString());
    if (!HasCmdLineSwitch(params, "testsave")) return;
    if (FileSavingInProgress && FileSavingInProgress()) {
        FTimerCmdLine20Sec.start();  // again in 20 s
        return;
    }
    if (OnTestSave) OnTestSave();
    AppExit(true, true);
}

void TLifeCycleController::StopStartupTimers()
{
    ViewReady = false;
    FTimerSplashCloseAnimation.stop();
    FTimerStartupShortlyAfter.stop();
    FTimerCmdLine20Sec.stop();
    FHost.Display().StopTimers();
}

bool TLifeCycleController::ViewIsReady() { return ViewReady; }

// ---------------------------------------------------------------- quitting and shutdown

bool TLifeCycleController::AppExit(bool noNeedPromptSave, bool noNeedConfirm)
{
    if (FShutDownCount > 0) return true;
    FHost.SetPauseForDialogInteraction(true);
    if (FHost.Packing() || (FileSavingInProgress && FileSavingInProgress())) {
        const std::string title = Translate("File saving is in progress."), text = Translate("Please wait for it to finish.");
        if (OnNotify) OnNotify(title, text);
        else ConsoleSayOrStderr(title + " " + text);
        FHost.SetPauseForDialogInteraction(false);
        return false;
    }
    bool quit;
    if (noNeedPromptSave) quit = true;
    // The commands ask, save and wait for the packer: the save counts only once it is written.
    else if (FHost.Commands().NeedPromptSave()) quit = FHost.Commands().PromptSaveArtwork(TPromptType::ptQuit, {});
    else quit = noNeedConfirm || PromptQuit();
    if (!quit) {
        FHost.SetPauseForDialogInteraction(false);
        return false;
    }
    DoShutDown();
    EmergencyExit();
    return true;
}

bool TLifeCycleController::PromptQuit()
{
    return ShowQuitCancelDialog(GetConfirmCaption(), Tr("Are you sure to quit?"), false) != mrCancel;
}

void TLifeCycleController::EmergencyExit()
{
    try {
        if (OnEmergencyExit) OnEmergencyExit();
    } catch (const std::exception& e) {
        ConsoleSayOrStderr(std::string("Quitting: ") + e.what());
    }
    if (OnTerminate) OnTerminate();
}

bool TLifeCycleController::CloseRequested() { return FShutDownCount > 0 || AppExit(false, false); }

void TLifeCycleController::DoShutDown()
{
    if (FShutDownCount++ > 0) return;
    FHost.Stored().Store();
    FHost.Frames().Shutdown();
    StopStartupTimers();
    FHost.ReleasePainting();
}

void TLifeCycleController::Destroy()
{
    for (const auto& hook : OnFormDestroy) hook();
    OnFormDestroy.clear();
}

} // namespace quillora
