#include "app/MainRoutine.h"

#include "app/LanguageChoice.h"
#include "app/PreRunCheck.h"
#include "app/Splash.h"
#include "app/StartupFolders.h"
#include "app/StartupPrompts.h"
#include "foundation/Console.h"
#include "foundation/ErrorDialog.h"
#include "foundation/GlobalPaths.h"
#include "foundation/Language.h"
#include "foundation/QuilloraError.h"
#include "foundation/ui/ConsoleWindow.h"
#include "mainwindow/FormMain.h"
#include "platform/Process.h"
#include "platform/SystemFeatures.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/SleepNotification.h"
#include "platform/ui/Taskbar.h"

#include <QApplication>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace quillora {

namespace {

// Everything start-up creates that lives for the whole run.
struct TRun {
    std::unique_ptr<TSingleInstanceGuard> Guard;
    std::unique_ptr<TConsole> Console;
    std::unique_ptr<TConsoleWindow> ConsoleWindow;
    std::unique_ptr<TFormSplash> SplashForm;
    std::unique_ptr<TFormMain> MainWindow;
    bool Debug = false;
    bool FirstRun = false;  // no settings file existed
    std::vector<std::string> Arguments;
    std::string CanvasProblem;
};

// One step of the module table: the caption it shows (none, shown, or appended; translated or
// not), then its action. An action returning false ends start-up before the message loop.
struct TStartupStep {
    enum TCaption { None, Show, Append } Caption;
    const char* Text;
    bool Translated;
    std::function<bool(TRun&)> Action;
};

void Caption(const TStartupStep& step)
{
    if (step.Caption == TStartupStep::None) return;
    const std::string text = step.Translated ? Translate(step.Text) : step.Text;
    if (step.Caption == TStartupStep::Show) ShowSplashMessage(text);
    else AppendSplashMessage(text);
}

bool Pending(TRun&) { return true; }  // a module of a window that does not exist yet

void Say(const std::string& line)
{
    if (auto* c = Console()) c->Display(line);
}

// The modules and windows in the order they are created and initialised. Parts of the program
// that do not exist yet keep their place as Pending.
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
        Say(line + step);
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

std::vector<TStartupStep> ModuleTable()
{
    using S = TStartupStep;
    return {
        {S::None, "", false, Pending},  // the simulation module
        {S::None, "", false, Pending},  // the glyph module
        {S::None, "", false, [](TRun& r) {  // the main window
             r.MainWindow = std::make_unique<TFormMain>();
             r.MainWindow->FirstRun = r.FirstRun;
             r.MainWindow->FormStorage = &MainConfigStore();  // the window's own values between runs
             for (const std::string& a : r.Arguments) r.MainWindow->CommandLine << QString::fromStdString(a);
             CreateTaskbar();
             return true;
         }},
        {S::None, "", false, Pending},  // the welcome window
        {S::None, "", false, [](TRun& r) {  // the debug console
             r.ConsoleWindow = std::make_unique<TConsoleWindow>(*r.Console);
             // The compatibility switch ("comp") shows it too.
             if (r.Debug || !Win8APIAvailable()) r.ConsoleWindow->show();
             return true;
         }},
        {S::Show, "Loading Shortcuts", false, Pending},
        {S::Show, "Loading Forms", false, Pending},  // settings, system settings, user data, HUD, message form
        {S::Show, "Loading Settings", true, Pending},  // the simulation module's initialisation
        {S::Show, "Initializing", true, [](TRun& r) {  // the main window's first initialisation
             r.MainWindow->InitFirst();
             return true;
         }},
        {S::Append, ".", false, Pending},              // the system settings' stored placement
        {S::Append, ".", false, Pending},              // the settings panel's initialisation
        {S::Append, ".", false, [](TRun& r) {          // the main window's initialisation
             TFormMain* window = r.MainWindow.get();
             window->EnableColorPanel();
             window->EnableBrushPanel();
             if (r.Guard)
                 r.Guard->SetReceiver(
                     [window](const QStringList& documents) {
                         for (const QString& d : documents) Say("Document handed over: " + d.toStdString());
                         window->BringToFront();
                         window->HandleCommandLine(documents);  // ---- commands
                     },
                     [window] { window->BringToFront(); });
             if (!SetSuspendResumeNotification(true, [](bool sleeping) {
                     Say(sleeping ? "Suspending" : "Resumed");
                 }) && Win8APIAvailable())
                 Say("Enable Win8 Suspend failed");
             window->Init();
             return !window->FatalError();
         }},
    };
}

void ApplyInterfaceLanguage(bool settingsExisted)
{
    InitTranslation("en_US");
    const TStartLanguage start = DecideStartLanguage(settingsExisted, LoadLanguageIndexFromIni(),
                                                     ReadConfigLanguage(GetConfigFilePath()), SystemLanguageIndex());
    int index = start.Index;
    if (start.ShowChooser) {
        SetUILanguage(0);
        index = ShowChooseLanguageDialog(0);
        SaveLanguageIndexToIni(index);
    }
    SetUILanguage(index);
    Say("Interface language: " + GetLanguageCode(index));
}

} // namespace

int RunMainRoutine(int argc, char** argv)
{
    QSurfaceFormat format;
    format.setVersion(RequiredGLMajor, RequiredGLMinor);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillora"));
    QApplication::setDesktopFileName(QStringLiteral("quillora"));

    TStartupTrace trace;
    TRun run;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    run.Debug = !arguments.empty() && arguments[0] == "debug";
    InitSystemFeatures(arguments);

    // The guard decides before anything else is made: a later start ends here.
    if (TSingleInstanceGuard::Start(arguments, run.Guard) == TSingleInstanceGuard::TRole::Forwarded) return 0;

    // The console collects from the start; its window comes with the modules.
    run.Console = std::make_unique<TConsole>();
    run.Console->SetCopyToStderr(run.Debug);
    SetConsole(run.Console.get());
    trace.Mark("Qt application and console");
    InstallStartupPrompts();
    ExecutePumpEvents() = [] { QApplication::processEvents(); };
    struct TCleanUp {
        ~TCleanUp()
        {
            SetSuspendResumeNotification(false);
            FreeTaskbar();
            ExecutePumpEvents() = nullptr;
            SetErrorDialogHandler({});
            SetConsole(nullptr);
            SetSplash(nullptr);
        }
    } cleanUp;

    TStartupFolders folders;
    try {
        folders = PrepareUserFolders();
    } catch (const EQuilloraError& e) {
        ShowErrorDialog(e.what(), Translate("Error Notice"));
        return 1;
    }

    trace.Mark("user folders");
    run.FirstRun = !folders.SettingsExisted;
    run.Arguments = arguments;
    std::string openGLVersion;
    if (!RunPreRunCheck(openGLVersion)) return 1;
    trace.Mark("graphics check");
    ApplyInterfaceLanguage(folders.SettingsExisted);
    trace.Mark("interface language");

    run.SplashForm = std::make_unique<TFormSplash>();
    SetSplash(run.SplashForm.get());
    ShowSplashMessage(Translate("Loading Application") + ".");
    run.SplashForm->show();
    run.SplashForm->repaint();
    QApplication::processEvents();
    trace.Mark("splash shown");

    const char* moduleNames[] = {"simulation module", "glyph module", "main window made", "welcome window",
                                 "debug console", "shortcuts", "forms", "settings", "main window's first initialisation",
                                 "system settings' placement", "settings panel", "main window initialised"};
    std::size_t module = 0;
    for (const TStartupStep& step : ModuleTable()) {
        Caption(step);
        if (!step.Action(run)) return 1;
        const auto* action = step.Action.target<bool (*)(TRun&)>();
        if (!(action && *action == &Pending) && module < std::size(moduleNames)) trace.Mark(moduleNames[module]);
        ++module;
    }

    TGLSceneViewer* canvas = run.MainWindow->Canvas();
    const bool probe = std::getenv("QUILLORA_STARTUP_PROBE") != nullptr;
    canvas->OnContextChecked = [&run](const std::string& problem) {
        if (problem.empty()) return;
        run.CanvasProblem = problem;
        QTimer::singleShot(0, [] { QApplication::exit(1); });
    };
    canvas->OnFirstFrame = [&run, &trace, probe] {
        trace.Mark("first frame painted");
        if (probe) {
            std::printf("first-frame\n");
            std::fflush(stdout);
            QTimer::singleShot(0, [] { QApplication::exit(0); });
        }
    };
    // The window's splash timer fades the splash out, one step a tick.
    run.MainWindow->OnSplashCloseStep = [&run] {
        if (!run.SplashForm) return true;
        run.SplashForm->AnimationProgress();
        if (!run.SplashForm->AnimatingClosing()) return false;
        SetSplash(nullptr);
        run.SplashForm.reset();
        return true;
    };
    run.MainWindow->OnTerminate = [] { QApplication::exit(0); };

    run.MainWindow->OnFatalError = [&run](const std::string& reason) {
        run.CanvasProblem = "the painting could not be made: " + reason;
        QApplication::exit(1);
    };
    // Without a context the canvas is never initialised: a window that cannot paint ends the run.
    QTimer::singleShot(10000, [&run, canvas] {
        if (!canvas->isValid() && run.CanvasProblem.empty()) {
            run.CanvasProblem = "the canvas got no OpenGL context";
            QApplication::exit(1);
        }
    });
    // ---- commands: the program's own parameters, once the painting exists.
    run.MainWindow->Commands().SetStartupCommandLine(
        std::vector<std::string>(arguments.begin() + (run.Debug ? 1 : 0), arguments.end()));
    trace.Mark("main window ready to show");  // its first frame is painted as it shows
    run.MainWindow->show();
    const int status = app.exec();
    if (!run.CanvasProblem.empty()) {
        const std::string msg = "Quillora cannot paint: " + run.CanvasProblem + ".";
        std::cerr << msg << "\n";
        ShowErrorDialog(msg, Translate("Error Notice"));
        return 1;
    }
    return status;
}

} // namespace quillora
