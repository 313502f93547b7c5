#include "app/Assembly.h"

#include "app/HeapPrefault.h"
#include "app/LanguageChoice.h"
#include "app/PreRunCheck.h"
#include "app/Splash.h"
#include "app/StartupFolders.h"
#include "app/StartupPrompts.h"
#include "app/WelcomeHost.h"
#include "brush/BrushHead.h"
#include "brush/Effectors.h"
#include "engine/artwork/CurrentArtworkFile.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/PigmentBlender.h"
#include "engine/sim/SimStepper.h"
#include "foundation/Console.h"
#include "foundation/ErrorDialog.h"
#include "foundation/Files.h"
#include "foundation/GlobalPaths.h"
#include "foundation/LastUsed.h"
#include "foundation/Language.h"
#include "foundation/QuilloraError.h"
#include "foundation/ui/ConsoleWindow.h"
#include "foundation/ui/DialogTemplate.h"
#include "foundation/ui/ModGlyphs.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/SettingsArchiveCommands.h"
#include "mainwindow/CommandLine.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/FormRecorder.h"
#include "mainwindow/StoredSettings.h"
#include "params/BrushRules.h"
#include "params/SettingsModel.h"
#include "params/SettingsTable.h"
#include "platform/Process.h"
#include "platform/SystemFeatures.h"
#include "platform/SystemInfo.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/SleepNotification.h"
#include "platform/ui/Taskbar.h"
#include "services/FormHelp.h"
#include "services/AutoUpdater.h"
#include "services/FormWelcome.h"
#include "services/SimulationBenchmarkHost.h"
#include "services/SystemInfoDialog.h"
#include "services/NetworkManager.h"
#include "services/UpdateDialogs.h"
#include "services/UserData.h"
#include "settings/FormSettings.h"
#include "services/UsageLog.h"
#include "services/ErrorReporter.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <filesystem>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <cstdlib>
#include <iostream>

namespace quillora {

namespace {

// Whether the recorder window runs in its advanced mode (both rows of buttons). The settings
// panel's user level sets it once that panel exists; until then every painter gets both rows.
constexpr bool RecorderAdvanced = true;

} // namespace

// The start-up's timed trace on the console (on standard error with `quillora debug`): each step
// with the time since the program was executed and since the step before.
class TStartupTrace {
public:
    TStartupTrace() : FStart(std::chrono::steady_clock::now()), FExecMs(MsSinceExec()) {}
    void Mark(const std::string& step)
    {
        const auto now = std::chrono::steady_clock::now();
        const double sinceStart = std::chrono::duration<double, std::milli>(now - FStart).count();
        const double total = FExecMs + sinceStart;
        char line[160];
        std::snprintf(line, sizeof line, "Start-up: %.0f ms since exec (+%.0f ms): ", total, total - FLastMs);
        FLastMs = total;
        ConsoleSay(line + step);
    }

private:
    // Milliseconds the process had run before the trace began: its start time (clock ticks since
    // boot, /proc/self/stat) against the time since boot; 0 where the system does not tell.
    static double MsSinceExec()
    {
        std::ifstream f("/proc/self/stat");
        const std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) return 0.0;
        std::istringstream fields(stat.substr(close + 1));
        std::string field;
        for (int i = 3; i < 22 && fields >> field; ++i) {}  // the start time is field 22
        unsigned long long startTicks = 0;
        timespec now{};
        const long ticks = sysconf(_SC_CLK_TCK);
        if (!(fields >> startTicks) || ticks <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return 0.0;
        const double ms = (double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - double(startTicks) / double(ticks)) * 1000.0;
        return ms > 0.0 ? ms : 0.0;
    }

    std::chrono::steady_clock::time_point FStart;
    double FExecMs = 0.0, FLastMs = 0.0;
};

// One module step: the caption it shows (none, shown, or appended; translated or not), then its
// action. An action returning false ends start-up before the message loop.
struct TAssembly::TStep {
    enum TCaption { None, Show, Append } Caption;
    const char* Text;
    bool Translated;
    std::function<bool()> Action;
};

TAssembly::TAssembly(std::vector<std::string> arguments) : FArguments(std::move(arguments))
{
    FDebug = !FArguments.empty() && FArguments[0] == "debug";
    FTrace = std::make_unique<TStartupTrace>();
}

TAssembly::~TAssembly()
{
    // The tool windows go with the main window (its destroy list); then the shared routines let
    // go of what they were given.
    FBenchmarkWindow.reset();
    // The session is written and an agreed error report sent while the window is still whole.
    EndSession();
    FHelp.reset();
    if (FWelcome) FWelcome->SaveRecentFiles();
    FWelcome.reset();
    if (FEffectorObserver && FSettings) FSettings->Model().Unsubscribe(FEffectorObserver);
    FMainWindow.reset();
    FEffectors.reset();
    FSettings.reset();
    // A running update check ends first; the network manager waits for its mails (bounded).
    if (FErrors) SetErrorDialogHandler({});
    FUpdates.reset();
    FErrors.reset();
    FUsageLog.reset();
    FUserData.reset();
    FNetwork.reset();
    FSplash.reset();
    FConsoleWindow.reset();
    if (FGlobalsSet) {
        SetSuspendResumeNotification(false);
        FreeTaskbar();
        ExecutePumpEvents() = nullptr;
        SetErrorDialogHandler({});
        SetConsole(nullptr);
        SetSplash(nullptr);
    }
    FConsole.reset();
}

void TAssembly::EndSession()
{
    if (FSessionEnded || !FUsageLog || !FMainWindow) return;
    FSessionEnded = true;
    FUsageLog->SessionEnd(FMainWindow->AverageFPS());
    FErrors->DoOnQuit();
}

void TAssembly::EndRun(int status)
{
    FEndRequested = true;
    FExitStatus = status;
    // Only a running loop is told: an exit asked for outside it would end every later modal
    // loop at once.
    if (FInLoop) QTimer::singleShot(0, [status] { QApplication::exit(status); });
}

int TAssembly::Run()
{
    if (FEndRequested) return Finish(FExitStatus);
    FInLoop = true;
    const int status = QApplication::exec();
    FInLoop = false;
    return Finish(status);
}

bool TAssembly::Start(std::unique_ptr<TSingleInstanceGuard> guard)
{
    FGuard = std::move(guard);
    InitSystemFeatures(FArguments);

    // The console collects from the start; its window comes with the modules.
    FConsole = std::make_unique<TConsole>();
    FConsole->SetCopyToStderr(FDebug);
    FConsole->SetInDebugMode(FDebug);
    SetConsole(FConsole.get());
    FGlobalsSet = true;
    FTrace->Mark("Qt application and console");
    InstallStartupPrompts();
    ExecutePumpEvents() = [] { QApplication::processEvents(); };

    if (!PrepareFoldersAndDriver()) return false;
    ShowSplash();
    FTrace->Mark("splash shown");
    for (const TStep& step : ModuleSteps()) {
        if (step.Caption != TStep::None) {
            const std::string text = step.Translated ? Translate(step.Text) : step.Text;
            if (step.Caption == TStep::Show) ShowSplashMessage(text);
            else AppendSplashMessage(text);
        }
        if (!step.Action()) {
            FExitStatus = 1;
            return false;
        }
    }
    JoinRunningProgram();
    FTrace->Mark("main window ready to show");  // its first frame is painted as it shows
    if (FHeapPrefault) FHeapPrefault->Release();
    FMainWindow->show();
    return true;
}

bool TAssembly::PrepareFoldersAndDriver()
{
    TStartupFolders folders;
    try {
        folders = PrepareUserFolders();
    } catch (const EQuilloraError& e) {
        ShowErrorDialog(e.what(), Translate("Error Notice"));
        FExitStatus = 1;
        return false;
    }
    // What saves and loads killed half-way left in the temporary folder; a running program's
    // folders stay (each process holds the lock of its own).
    FTrace->Mark("user folders");
    if (const int stale = RemoveStaleTempFolders()) ConsoleSay("Removed " + std::to_string(stale) + " stale temporary folders");
    FFirstRun = !folders.SettingsExisted;
    std::string openGLVersion;
    if (!RunPreRunCheck(openGLVersion)) {
        FExitStatus = 1;
        return false;
    }
    if (FHeapPrefault && !TexturesInProcessMemory(SystemInfo().GPUInfo.Renderer)) FHeapPrefault->Discard();
    FTrace->Mark("graphics check");
    InitTranslation("en_US");
    FLanguageIniIndex = LoadLanguageIndexFromIni();
    FLanguageIniRead = true;
    const TStartLanguage start = DecideStartLanguage(folders.SettingsExisted, FLanguageIniIndex,
                                                     ReadConfigLanguage(GetConfigFilePath()), SystemLanguageIndex());
    int index = start.Index;
    if (start.ShowChooser) {
        SetUILanguage(0);
        index = ShowChooseLanguageDialog(0);
        SaveLanguageIndexToIni(index);
        FLanguageIniIndex = index;
    }
    SetUILanguage(index);
    ConsoleSay("Interface language: " + GetLanguageCode(index));
    FTrace->Mark("interface language");
    return true;
}

void TAssembly::ShowSplash()
{
    FSplash = std::make_unique<TFormSplash>();
    SetSplash(FSplash.get());
    ShowSplashMessage(Translate("Loading Application") + ".");
    FSplash->show();
    FSplash->repaint();
    QApplication::processEvents();
}

// The modules and windows in the order they are made and initialised.
std::vector<TAssembly::TStep> TAssembly::ModuleSteps()
{
    using S = TStep;
    return {
        {S::None, "", false, [this] {  // the simulation module: the painting's make-up
             // The painting itself needs the canvas's OpenGL context: the main window makes it
             // in its first paint with these options, its engine host the window.
             FPaintingOptions = TPaintingSessionOptions{};
             // The settings model is the program's: the painting is made with it, and it is
             // restored and saved here.
             FSettings = std::make_unique<TStoredSettings>(&MainConfigStore(), &CasualConfigStore());
             FPaintingOptions.Settings = &FSettings->Model();
             return true;
         }},
        {S::None, "", false, [] {  // the glyph module, scaled once to the screen (shared by every run)
             static bool scaled = false;
             if (!scaled) {
                 const QScreen* screen = QGuiApplication::primaryScreen();
                 TModGlyphs::Instance().Init(screen ? screen->logicalDotsPerInch() / 96.0 : 1.0);
                 scaled = true;
             }
             return true;
         }},
        {S::None, "", false, [this] {  // the main window
             // The brush module's effector manager first: the brush it serves comes with the painting.
             FEffectors = std::make_unique<TEffectorManager>();
             // Its commands and auto-saver with it, its colour and brush panels with its painting.
             FMainWindow = MakeMainWindow(FPaintingOptions, TWindowPanels{});
             FMainWindow->Life().FirstRun = FFirstRun;
             // Without a pen the start tells the painter so, until told not to.
             FMainWindow->Life().StylusDetected = [window = FMainWindow.get()] { return window->Pointer().PenDetected(); };
             FMainWindow->Stored().FormStorage = &MainConfigStore();  // the window's own values between runs
             FMainWindow->Stored().CasualStorage = &CasualConfigStore();
             for (TConfigStore* store : {&MainConfigStore(), &CasualConfigStore()})
                 store->OnError = [](const std::string& error) { ConsoleSay(error); };
             // Once the painting and its panels exist the restored values are handed on; the
             // window's shutdown and the settings export write them.
             FMainWindow->Stored().OnPaintingReady = [this] {
                 BindEffectors();
                 BindBrushStraightening();
                 FSettings->Replay();
                 FTrace->Mark("stored settings handed on");
                 if (FFirstRun)
                     if (auto* settings = dynamic_cast<TFormSettings*>(FMainWindow->Commands().Hooks.Settings))
                         settings->StartWithoutSettingsFile();
                 if (FUpdates) PlaceSettingsServiceButtons(*FMainWindow, *FUpdates);  // the settings window is made now
             };
             FMainWindow->Stored().OnStoreSettings = [this] { FSettings->Save(); };
             for (const std::string& a : FArguments) FMainWindow->Life().CommandLine << QString::fromStdString(a);
             CreateTaskbar();
             FTrace->Mark("main window made");
             return true;
         }},
        {S::None, "", false, [this] {  // the welcome window with the recent-artwork list
             FWelcomeHost = std::make_unique<TWelcomeHost>(*FMainWindow);
             FWelcome = MakeWelcomeWindow(*FMainWindow, *FWelcomeHost);
             FTrace->Mark("welcome window");
             return true;
         }},
        {S::None, "", false, [this] {  // the debug console
             // The compatibility switch ("comp") shows it too; hidden, the first frame goes first.
             if (FDebug || !Win8APIAvailable()) ConsoleWindow().show();
             else FMainWindow->Life().AfterFirstFrameSteps.push_back([this] { ConsoleWindow(); });
             FTrace->Mark("debug console");
             return true;
         }},
        // The settings window is made with the painting's panels and takes the values restored
        // here once the painting is ready; the shortcut dialog comes with the main window's
        // commands. The message form is made on first use.
        {S::Show, "Loading Forms", false, [this] {  // the tool windows over the main window
             // The settings, before the first frame (the painting is made in it).
             FSettings->Restore();
             FTrace->Mark("settings restored");
             TFormRecorder& recorder = EnsureRecorderForm(*FMainWindow, &MainConfigStore().Ini(), RecorderAdvanced);
             recorder.hide();
             return true;
         }},
        {S::Show, "Initializing", true, [this] {  // the main window's first initialisation
             FMainWindow->Life().InitFirst();
             FTrace->Mark("main window's first initialisation");
             return true;
         }},
        {S::Append, ".", false, [this] {  // the main window's initialisation
             TFormMain* window = FMainWindow.get();
             if (FGuard)
                 FGuard->SetReceiver(
                     [this, window](const QStringList& documents) {
                         std::vector<std::string> arguments;
                         for (const QString& d : documents) {
                             const bool colour = !arguments.empty() && arguments.back() == "-c";
                             if (!colour && d != QStringLiteral("-c")) ConsoleSay("Document handed over: " + d.toStdString());
                             arguments.push_back(d.toStdString());
                         }
                         window->BringToFront();
                         HandOver(arguments);
                     },
                     [window] { window->BringToFront(); });
             if (!SetSuspendResumeNotification(true, [](bool sleeping) { ConsoleSay(sleeping ? "Suspending" : "Resumed"); }) &&
                 Win8APIAvailable())
                 ConsoleSay("Enable Win8 Suspend failed");
             window->Life().Init();
             FTrace->Mark("main window initialised");
             return !window->FatalError();
         }},
    };
}

TConsoleWindow& TAssembly::ConsoleWindow()
{
    if (!FConsoleWindow) FConsoleWindow = std::make_unique<TConsoleWindow>(*FConsole);
    return *FConsoleWindow;
}

void TAssembly::HandOver(const std::vector<std::string>& arguments)
{
    // A later start's command line: "debug" first is the start's own switch, the rest the same
    // requests as this start's own parameters (a document, a recording, "-c" and a colour).
    std::vector<std::string> params(arguments.begin() + (!arguments.empty() && arguments[0] == "debug" ? 1 : 0),
                                    arguments.end());
    QStringList list;
    for (const std::string& p : params) list << QString::fromStdString(p);
    FMainWindow->HandleCommandLine(list);
}

void TAssembly::JoinRunningProgram()
{
    TFormMain& window = *FMainWindow;
    TGLSceneViewer* canvas = window.Canvas();
    const bool probe = std::getenv("QUILLORA_STARTUP_PROBE") != nullptr;
    canvas->OnContextChecked = [this](const std::string& problem) {
        if (problem.empty()) return;
        FCanvasProblem = problem;
        EndRun(1);
    };
    window.Life().OnStartupStep = [this](const std::string& step) { FTrace->Mark(step); };
    // Last of the steps the window runs once its first frame has shown (the parts' steps came first).
    window.Life().AfterFirstFrameSteps.push_back([this] { FTrace->Mark("made after the first frame"); });
    canvas->OnFirstFrame = [this, probe] {
        if (!FMainWindow->Session()) return;  // no painting: its fault ends the run
        FTrace->Mark("first frame painted");
        if (!probe) return;
        std::printf("first-frame\n");
        std::fflush(stdout);
        EndRun(0);
    };
    // The window's splash timer fades the splash out, one step a tick.
    window.Life().OnSplashCloseStep = [this] {
        if (!FSplash) return true;
        FSplash->AnimationProgress();
        if (!FSplash->AnimatingClosing()) return false;
        SetSplash(nullptr);
        FSplash.reset();
        return true;
    };
    window.Life().OnTerminate = [this] { EndRun(0); };
    // A restart: this run lets go of being the first start, starts the next and ends.
    window.OnRestart = [this, &window] {
        if (FGuard) FGuard->Close();
        QStringList arguments;
        for (const std::string& a : FArguments) arguments << QString::fromStdString(a);
        const QString program = FRestartFile.empty() ? QCoreApplication::applicationFilePath() : QString::fromStdString(FRestartFile);
        if (!QProcess::startDetached(program, arguments)) ConsoleSay("The program could not be started again: " + program.toStdString());
        window.Life().AppExit(true, true);
    };
    window.OnFatalError = [this](const std::string& reason) {
        FCanvasProblem = "the painting could not be made: " + reason;
        EndRun(1);
    };
    // Without a context the canvas is never initialised: a window that cannot paint ends the run.
    QTimer::singleShot(10000, &window, [this, canvas] {
        if (!canvas->isValid() && FCanvasProblem.empty()) {
            FCanvasProblem = "the canvas got no OpenGL context";
            EndRun(1);
        }
    });
    BindProgramActions();
    StartServices();
    // The program's own parameters, run by the after-start step; what they load decides the
    // welcome window.
    std::vector<std::string> params(FArguments.begin() + (FDebug ? 1 : 0), FArguments.end());
    window.Life().OnHandleCommandLine = [&window, params = std::move(params)] { return window.Commands().HandleCommandLine(params); };
}

void TAssembly::BindEffectors()
{
    TFormMain& window = *FMainWindow;
    TPaintingSession& session = *window.Session();
    TEffectorManager& effectors = *FEffectors;
    auto debugLine = [](const std::string& line) {
        if (TConsole* c = quillora::Console()) c->DebugMsg(line);
    };
    effectors.OnDebugLine = debugLine;
    effectors.Stamp2D.OnDebugLine = debugLine;
    // A switch shows at once (the frames wake): the 3-D brush, or the square the stamp presses.
    effectors.OnSetEffectorType = [&window] { window.ResetIdle(); };
    effectors.Init();
    // The brush's effector type (the brush panel's "Type") switches the manager; the brush
    // hands the deposition passes the active effector's matrix, and its tip places the stamp.
    TBrushHead& head = session.Head();
    head.SetEffectorManager(&effectors);
    head.OnEffectorTypeChange = [&effectors](TEffectorType type) { effectors.OnEffectorTypeChange(type); };
    effectors.SetEffectorType(head.EffectorType());
    // The stamp's size: the brush's radius in scene units times the stamp scaling, whenever
    // either changes.
    TSettingsModel& model = session.Settings();
    auto scaleStamp = [&session, &model, &effectors] {
        effectors.Stamp2D.SetScale(session.Head().AbsoluteRadiusInGLSpace() * model.ValueF(TSettingId::sFrBarSpinEdit_Stamp2D_Scaling));
    };
    head.OnBrushDimChange = [before = head.OnBrushDimChange, scaleStamp] {
        if (before) before();
        scaleStamp();
    };
    scaleStamp();
    // "Pickup size": the pigment blender's pickup maps become that square (cleared).
    FEffectorObserver = model.Subscribe(
        [&window, &session, &model, scaleStamp](TSettingId id, double) {
            if (id == TSettingId::sFrBarSpinEdit_Stamp2D_Scaling) {
                scaleStamp();
            } else if (id == TSettingId::sFrBarSpinEdit_PickupSize) {
                const int side = model.IntValue(TSettingId::sFrBarSpinEdit_PickupSize);
                window.Canvas()->makeCurrent();
                session.Sim().PigmentBlender().SetDimensions(side, side);
            }
        },
        true);
}

void TAssembly::BindBrushStraightening()
{
    TFormMain& window = *FMainWindow;
    TPaintingSession& session = *window.Session();
    // The step after a stroke's end asks for a straightening: a medium-stiff brush (the brush
    // panel's stiffness control at "Medium") springs back straight; the other stiffnesses keep
    // the shape the stroke left.
    session.Sim().Stepper().OnStraighten = [&window, &session] {
        const double stiffness = session.Settings().Value(TSettingId::sFrameImageSlider_Brush_Stiffness);
        if (BrushStiffnessOf(stiffness) == TBrushStiffness::bsMedium) window.CheckStraightenBrush();
    };
    // A brush straightened with its height adjusted hangs just above the paper.
    session.Head().OnAdjustBrushHeightAboveSurface = [&window] { window.AdjustBrushHeightAboveSurface(); };
}

void TAssembly::BindProgramActions()
{
    TFormMain& window = *FMainWindow;
    TMainCommands& commands = window.Commands();
    TMemIniFile* storage = &MainConfigStore().Ini();
    commands.BindAction("Action_Show_Recorder", [&window, storage] {
        ShowRecorderForm(window, storage, RecorderAdvanced);
    });
    // The record shortcut belongs to debug mode.
    commands.BindAction("Action_Recorder_Hotkey", [this, &window, storage] {
        if (FConsole->InDebugMode()) RecorderHotkey(window, storage, RecorderAdvanced);
    });
    // F1: the help window with the shortcut page.
    commands.Hooks.Help = &Help();
    commands.BindAction("Action_Help", [this] { Help().ShowHelp(); });
    commands.BindAction("Action_System_Info", [this, &window] {
        window.SetPauseForDialogInteraction(true);
        TSystemInfoDevices devices;
        devices.Joystick = &window.InputManager().Joystick;
        devices.Gravity = &window.InputManager().GravitySensor;
        devices.JoystickEnabled = [&window] { return window.InputManager().Joystick.Enabled(); };
        devices.SetJoystickEnabled = [&window](bool on) { window.Devices().SetJoystickUserEnabled(on); };
        devices.OpenShortcutSetup = [&window] { window.Commands().RunAction(QStringLiteral("Action_Shortcut_Setup")); };
        ShowSystemInfoDialog(FConsole.get(), &window, &MainConfigStore().Ini(), FUserData.get(), devices);
        window.SetPauseForDialogInteraction(false);
    });
    BindSettingsArchiveActions(window);
}

TFormHelp& TAssembly::Help()
{
    if (!FHelp) {
        FHelp = std::make_unique<TFormHelp>(FMainWindow.get(), HelpDocFolder(), GetUserDataFolder());
        ToolWinToggler().RegisterWindow(FHelp.get());
    }
    return *FHelp;
}

void TAssembly::StartServices()
{
    TFormMain& window = *FMainWindow;
    // (The auto-saver takes its switch, interval and keeping period from the system settings,
    // whose stored or factory values are handed on with the painting.)
    TMainCommands& commands = window.Commands();
    // The network services, with the accounts and addresses of the user's private services file
    // (empty at first: then nothing connects, and the update command is hidden).
    SetServicesConfig(LoadServicesConfig(ServicesConfigPath()));
    FNetwork = std::make_unique<TNetworkManager>();
    FUserData = std::make_unique<TModUserData>(*FNetwork, FConsole.get());
    {
        // The help window's guide folder and support page (none: the window says so).
        const TServicesConfig services = ServicesConfig();
        Help().GuideBaseURL = services.HelpPage;
        Help().SupportURL = services.SupportPage;
        Help().CAFile = services.CAFile;
    }
    FUpdates = std::make_unique<TUpdateController>(&window);
    FUpdates->OnBeforeInstall = [this](const std::string& file, const std::string& host, const std::string& date) {
        FUserData->SendInstallUpdateNotice(file, host, date);
    };
    commands.Hooks.Update = FUpdates.get();
    // The usage log and the program's error reporter: every error the painter must see from now
    // on goes through it; the session is written, and an agreed error report mailed, at quitting.
    FUsageLog = std::make_unique<TUsageLog>(GetUserDataFolder() + "Usage.log");
    FUsageLog->SessionStart();
    FErrors = std::make_unique<TErrorReporter>(*FUserData, *FNetwork, [&window] { window.Life().AppExit(true, true); });
    SetErrorDialogHandler([this](const std::string& msg, const std::string&) { FErrors->ErrorMessage(msg); });
    // Errors inside the graphics driver, and images too large for the graphics processor, get
    // their own notices instead of the plain error box.
    FErrors->OnGraphicsDriverNotice = [&window] { return ShowGraphicsDriverUpdateDialog(&window); };
    FErrors->OnGPUImageNotice = [&window] { return ShowGPUErrorCreateImageDialog(&window); };
    auto endSession = [this] { EndSession(); };
    window.Life().OnEmergencyExit = endSession;
    commands.BindAction("Action_Check_Update", [this] { FUpdates->CheckUpdate(); });
    if (QAction* check = commands.Action(QStringLiteral("Action_Check_Update"))) check->setVisible(FUpdates->Available());
    // The painter's strokes, undos, saves, snapshots and clears are counted for the usage log.
    window.UsageCounters = FUsageLog.get();
    // Every check that starts is the last check the start-up schedule counts from.
    FUpdates->OnCheckStarted = [&window] { window.Stored().ResetLastCheckTime(); };
    FWelcomeHost->SetUpdates(FUpdates.get(), [this] { return UpdateCheckDue(); });
    PlaceSettingsServiceButtons(window, *FUpdates);
    // The usage mail of this run, tried every 30 s until the program is ready and allowed to.
    FUsageReportTimer = new QTimer(&window);
    FUsageReportTimer->setObjectName(QStringLiteral("Timer_FPSReportTimer"));
    FUsageReportTimer->setInterval(30000);
    QObject::connect(FUsageReportTimer, &QTimer::timeout, &window, [this] { UsageReportTick(); });
    FUsageReportTimer->start();
    // At start, unless the welcome window shows (its notice checks then).
    window.Life().AfterAppStartHooks.push_back([this] { CheckUpdateAtStart(); });
    // Then the last painting, when the painter asked for it.
    window.Life().AfterAppStartHooks.push_back([this] { RestoreLastFile(); });
    // "-bench" runs the simulation benchmark once the program has started.
    if (HasBenchSwitch(FArguments)) window.Life().AfterAppStartHooks.push_back([this] { RunBenchmark(); });
}

void TAssembly::UsageReportTick()
{
    TFormMain& window = *FMainWindow;
    const TPaintingSession* session = window.Session();
    if (!window.Initialized() || window.ShuttingDown() || FUpdates->Updater().CheckingInProgress()) return;
    if (!session || !session->Settings().Checked(TSettingId::sCheckBox_Send_Usage_Data)) return;
    FUsageReportTimer->stop();
    if (TNetworkManager::IsInternetConnected()) SendAppStartMail();
}

void TAssembly::SendAppStartMail()
{
    // Nothing goes without the usage account and mailbox of the services file.
    if (!FNetwork->Config().CanSendUsage()) {
        ConsoleNote("Usage mail: no usage account is set up.");
        return;
    }
    TFormMain& window = *FMainWindow;
    std::string report;
    for (const std::string& line : FUserData->GetSystemDataReport()) report += line + "\n";
    // The mail thread works on values taken here, on this thread: a copy of the usage log as it
    // stands, the frame rates and the machine line.
    TUsageLog usage = *FUsageLog;
    if (const TPaintingSession* session = window.Session())
        usage.WelcomeAtStart = session->Settings().Checked(TSettingId::sCheckBox_Show_Welcome);
    const TAverageFPS fps = window.AverageFPS();
    const std::string machine = TSystemInfo::GetSystemBuilderInfo();
    TNetworkManager* network = FNetwork.get();
    FNetwork->SetOnFillAppStartMail(
        [usage, fps, machine, network](std::string& title, std::vector<std::string>& lines, bool reportCurSessionFPS) mutable {
            usage.AppStartMailFill(title, lines, reportCurSessionFPS, network->GetIP(), fps, machine);
        });
    FNetwork->PreConnect(report, true);
}

bool TAssembly::UpdateCheckDue() const
{
    const TPaintingSession* session = FMainWindow->Session();
    const int option = session ? session->Settings().ItemIndex(TSettingId::sComboBox_Auto_Check_Update) : 2;
    return NeedCheckUpdateOnStart(option, FMainWindow->Stored().LastUpdateCheck());
}

void TAssembly::RestoreLastFile()
{
    // "Restore last opened files": the painting and the stroke recording last worked with open
    // again, unless this start opened a painting already. One that is gone, or a painting that
    // does not load, is forgotten: the start goes on with a new painting, not with an older one.
    TFormMain& window = *FMainWindow;
    if (!window.Life().RestoreLastFiles || !FWelcomeHost) return;
    if (TPaintingSession* s = window.Session(); s && !s->ArtworkFile().FilenameWithFullPath.empty()) return;
    TLastUsed& last = LastUsed();
    std::error_code ec;
    if (const std::string artwork = last.LastArtworkFile; !artwork.empty()) {
        const std::string stem = artwork.size() > 4 && artwork.ends_with(".qaw") ? artwork.substr(0, artwork.size() - 4) : artwork;
        if (std::filesystem::is_regular_file(artwork, ec) && FWelcomeHost->OpenRecentArtwork(stem, true)) {
            if (FWelcome) FWelcome->hide();
        } else {
            last.LastArtworkFile.clear();
        }
    }
    if (const std::string strokes = last.LastStrokeFile; !strokes.empty()) {
        if (std::filesystem::is_regular_file(strokes, ec))
            ShowRecorderForm(window, &MainConfigStore().Ini(), RecorderAdvanced).LoadStrokeFile(strokes);
        else
            last.LastStrokeFile.clear();
    }
}

void TAssembly::CheckUpdateAtStart()
{
    if (!FUpdates->Available() || (FWelcome && FWelcome->isVisible()) || !UpdateCheckDue()) return;
    if (!TNetworkManager::IsInternetConnected()) return;
    try {
        FUpdates->Execute(FUpdates->ServerOption(), true);
    } catch (const std::exception&) {
        ConsoleSay("There was an error while checking for update.");
    }
}

void TAssembly::RunBenchmark()
{
    TFormMain& window = *FMainWindow;
    TPaintingSession* session = window.Session();
    if (!session) return;
    ConsoleSay("Benchmark mode");
    if (!FBenchmarkWindow) FBenchmarkWindow = std::make_unique<TFormBenchmarkInfo>();
    TGLSceneViewer* canvas = window.Canvas();
    TSimulationBenchmarkHost host(
        session->Sim(), session->Settings(), session->Engine(),
        {.Enter = [&window, canvas](int, int) {  // the frames stop, the view shows all the paper
             window.PushPauseGPU();
             window.Pointer().BrushDrivingEnabled = false;
             window.View().ResetView(0);
             canvas->makeCurrent();
         },
         .Leave = [&window] {
             window.Pointer().BrushDrivingEnabled = true;
             window.PopPauseGPU();
             window.ResetIdle();
         },
         .ShowProgress = {},  // the benchmark window shows its own bar
         .SetProgress = {},
         .ProcessMessages = [canvas] {
             QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
             canvas->makeCurrent();
         }});
    const int score = FBenchmarkWindow->PerformBenchmarking(host);
    ConsoleSay("Benchmark score: " + std::to_string(score));
}

int TAssembly::Finish(int loopStatus)
{
    // The language the painter picked in the settings window is kept for the next start.
    if (FLanguageIniRead && FMainWindow && UILanguageSetting().Index != FLanguageIniIndex)
        SaveLanguageIndexToIni(UILanguageSetting().Index);
    if (FCanvasProblem.empty()) return loopStatus;
    const std::string msg = "Quillora cannot paint: " + FCanvasProblem + ".";
    std::cerr << msg << "\n";
    ConsoleSay(msg);
    ShowErrorDialog(msg, Translate("Error Notice"));
    return 1;
}

} // namespace quillora
