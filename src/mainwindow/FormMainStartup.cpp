// The main window's start-up, in the order its steps run: FormCreate (from the constructor),
// InitFirst and Init (from the program's module table), FormShow (once the painting exists on
// screen), the after-show work, the splash fade, the start-up timer with AfterAppStart, and the
// 20-second timer. Steps whose objects are made by other parts of the program run through the
// hooks of TFormMain, and are skipped while a hook is empty.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "engine/session/PaintingSession.h"
#include "engine/undo/UndoManager.h"
#include "foundation/Console.h"
#include "foundation/Formatting.h"
#include "foundation/Language.h"
#include "gl/GLCadencer.h"
#include "mainwindow/TaskDialog.h"
#include "platform/SystemFeatures.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDevice>
#include <QLocale>
#include <QScreen>
#include <QShowEvent>

#include <cmath>
#include <iostream>

namespace quillora {

namespace {

constexpr int SplashFadeIntervalMs = 20;
constexpr int StartupShortlyAfterMs = 1000;
constexpr int CmdLineTestSaveMs = 20000;

// The view-ready flag: the paper was checked after the first show; shutdown clears it.
bool ViewReady = false;

} // namespace

void TFormMain::FormCreate()
{
    // The DPI and its scale (the layout's), the frame limit (200), the rotate step, the idle start and the pointer
    // flags have their values from the member initialisers; the taskbar button, the cursor
    // manager, the brush-pen manager, the sprayers, the updater, the auto saver, the screen
    // hint, the view caches, the notificator, the gravity sensor and the extra images are made
    // by their own parts.
    FSceneCursor.Ground = [this](const QPointF& pos, glm::vec2& p) { return GetScenePosFromCursorPos(pos, p); };
    FSceneCursor.PixelScaling = [this] { return FCamera.PixelScale(); };
    FReleaseCursor.Ground = FSceneCursor.Ground;
    FReleaseCursor.PixelScaling = FSceneCursor.PixelScaling;

    FTimerSplashCloseAnimation.setInterval(SplashFadeIntervalMs);
    connect(&FTimerSplashCloseAnimation, &QTimer::timeout, this, [this] { TimerSplashCloseAnimation(); });
    FTimerStartupShortlyAfter.setInterval(StartupShortlyAfterMs);
    FTimerStartupShortlyAfter.setSingleShot(true);
    connect(&FTimerStartupShortlyAfter, &QTimer::timeout, this, [this] { Timer_StartupShortlyAfter(); });
    FTimerCmdLine20Sec.setInterval(CmdLineTestSaveMs);
    connect(&FTimerCmdLine20Sec, &QTimer::timeout, this, [this] { Timer_CmdLine20Sec(); });
    FTimerCmdLine20Sec.start();

    // The touch contact is drawn over the picture when a touch or the brush pen drives the cursor.
    RenderHooks.push_back([this] { RenderTouchCursor(); });
    FLayout.NoteStartScreen(screen());
}

void TFormMain::InitFirst()
{
    // The recent-files list and the input manager are their own parts'.
    if (QScreen* s = screen()) {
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

void TFormMain::Init()
{
    if (FFatalError) {
        EmergencyExit();
        return;
    }
    FLayout.ApplyScreen(screen());
    // The splash fades out from the first turn of the event loop (once per run).
    FTimerSplashCloseAnimation.start();
    InitNewArtwork();
    FInitRan = true;
    RestoreFormValues();  // ---- stored window values
}

void TFormMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (FShownOnce) return;
    FShownOnce = true;
    // The painting is made in the canvas's first paint; FormShow runs once it exists.
    if (FSession) FormShow();
}

void TFormMain::FormShow()
{
    if (FFatalError || FFormShowRan || !FSession) return;
    FFormShowRan = true;
    FFrames.EnableClock();
    if (FDisplay.MouseControlMode() == TDisplaySettingsController::TMouseControlMode::mcSceneSpace)
        FDisplay.PositionBrushToScreenCenter();
    // A fresh start with the undo manager empty. The paper needs no clearing: the painting was
    // made blank within this same paint, and a clear would keep the GPU busy at start-up.
    FCanvas->makeCurrent();
    FSession->Undo().Clear();
    ConsoleSay("Sys lang = " + QLocale::system().uiLanguages().value(0).toStdString() + " UI lang = " +
        QLocale().name().toStdString());
    BringToFront();
    ApplyRestoredFormValues();  // ---- stored window values
    QTimer::singleShot(0, this, [this] { WMAfterShow(); });
}

void TFormMain::WMAfterShow()
{
    if (FShutDownCount > 0) return;
    ViewReady = true;
    FLayout.RelayoutWindow();
    // An older settings file: only the canvas's size was kept, given back around the laid-out panels.
    if (FormStorage && FFormValues.WindowWidth <= 0 && FFormValues.ClientWidth > 0 && FFormValues.ClientHeight > 0 &&
        !FFormValues.Fullscreen)
        FDisplay.SetClientDimensions(FFormValues.ClientWidth, FFormValues.ClientHeight);
    UpdateFPSOrZoomDisplay();
    FAfterFormShow = true;
}

void TFormMain::TimerSplashCloseAnimation()
{
    // One fade step per tick; the start-up timer starts once the splash has gone.
    if (OnSplashCloseStep && !OnSplashCloseStep()) return;
    FTimerSplashCloseAnimation.stop();
    unsetCursor();
    FTimerStartupShortlyAfter.start();
}

void TFormMain::Timer_StartupShortlyAfter()
{
    FTimerStartupShortlyAfter.stop();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    FDisplay.ApplyRelayedDebugContext();
    AfterAppStart();
}

void TFormMain::AfterAppStart()
{
    if (FShutDownCount > 0) return;
#ifndef NDEBUG
    // A development build refuses to start as a program with a command that does nothing: every
    // action row has its handler or is answered by a window's stand-in on the not-yet list.
    if (FParts->Whole()) {
        const std::vector<std::string> problems = FCommands->VerifyAssembly();
        for (const std::string& p : problems) std::cerr << "Quillora: " << p << "\n";
        if (!problems.empty()) {
            std::cerr << "Quillora: the action table is incomplete (see above); stopping.\n";
            std::abort();
        }
    }
#endif
    const bool artworkLoaded = OnHandleCommandLine ? OnHandleCommandLine() : false;
    if (OnWelcome) OnWelcome(artworkLoaded);
    // The update check, the last files, the file association and the brush pen are their own
    // parts'; they hook in here in this order.
    for (const auto& hook : AfterAppStartHooks) {
        if (FShutDownCount > 0) return;  // a hook may end the program (an update installs)
        hook();
    }
    ResetIdle();
    if (StylusDetected && !StylusDetected()) ShowNoStylusNotice();
    if (!FLayout.CalledResizeOnce()) FLayout.RelayoutWindow();
    FAppStarted = true;
}

void TFormMain::ShowNoStylusNotice()
{
    if (WarnStylus) return;
    SetPauseForDialogInteraction(true);
    const QString content = QString::fromStdString(Translate("This app is designed for use with stylus. You can still use a mouse to draw.")) +
                            QString::fromStdString(Translate(" Touch input would be used for manipulating the page."));
    const TTaskDialogResult r =
        ShowTaskDialog(this, QStringLiteral("Quillora"), QString::fromStdString(Translate("No stylus detected")), content,
                       {QString::fromStdString(Translate("OK"))}, 0, QString::fromStdString(Translate("Don't show again")));
    WarnStylus = r.Verified;
    SetPauseForDialogInteraction(false);
}

void TFormMain::Timer_CmdLine20Sec()
{
    FTimerCmdLine20Sec.stop();
    if (!CommandLine.contains(QStringLiteral("testsave"), Qt::CaseInsensitive)) return;
    if (FileSavingInProgress && FileSavingInProgress()) {
        FTimerCmdLine20Sec.start();  // again in 20 s
        return;
    }
    if (OnTestSave) OnTestSave();
    AppExit(true, true);
}

void TFormMain::StopStartupTimers()
{
    ViewReady = false;
    FTimerSplashCloseAnimation.stop();
    FTimerStartupShortlyAfter.stop();
    FTimerCmdLine20Sec.stop();
    FDisplay.StopTimers();
}

bool TFormMain::ViewIsReady() { return ViewReady; }

} // namespace quillora
