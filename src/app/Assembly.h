#pragma once
// TAssembly: the one place where the program's windows, tool windows and services are made, in
// their start-up order, and joined to each other. The main routine and the tests of the whole
// program run the same start-up through it:
//
//   console, user folders, pre-run graphics check, interface language, splash, then the module
//   steps (glyphs, painting options, main window, debug console, shortcuts, forms, settings,
//   "Initializing", the window's initialisation), then the joins of the running program
//   (canvas checks, splash fade, end of the run, commands that open tool windows), and the
//   main window shows.
//
// Steps whose windows are still to be built are listed in src/mainwindow/NotYet.txt. GUI thread
// only; a QApplication must exist.

#include "engine/session/PaintingSession.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace quillora {

class TConsole;
class TConsoleWindow;
class TEffectorManager;
class TFormBenchmarkInfo;
class TFormMain;
class TFormSplash;
class TFormHelp;
class TFormWelcome;
class THeapPrefault;
class TWelcomeHost;
class TErrorReporter;
class TModUserData;
class TUsageLog;
class TNetworkManager;
class TUpdateController;
class TSingleInstanceGuard;
class TStartupTrace;
class TStoredSettings;

class TAssembly {
public:
    // arguments: the command line without the program's name ("debug" first: the console shows
    // from the start and the program runs in debug mode).
    explicit TAssembly(std::vector<std::string> arguments);
    ~TAssembly();
    TAssembly(const TAssembly&) = delete;
    TAssembly& operator=(const TAssembly&) = delete;

    // The heap warmed for the start-up's maps (may be null; must outlive Start): given back once
    // the graphics check finds a GPU, which keeps textures in memory of its own, otherwise freed
    // for the maps right before the main window shows (its first paint makes the painting).
    void SetHeapPrefault(THeapPrefault* prefault) { FHeapPrefault = prefault; }
    // Runs the start-up up to the shown main window. False when the run ends before the message
    // loop; ExitStatus() is then the program's status. guard: the single-instance guard of this
    // (first) start, which then receives what later starts hand over; may be null.
    bool Start(std::unique_ptr<TSingleInstanceGuard> guard);
    // Runs the message loop until the run ends, then Finish with its status. (Tests turn the
    // events themselves instead; an end asked for meanwhile is only recorded.)
    int Run();
    // The program's status once the message loop returned loopStatus: a canvas that could not
    // paint is reported (console, standard error, error box) and ends it with 1.
    int Finish(int loopStatus);
    int ExitStatus() const { return FExitStatus; }
    // Why the canvas cannot paint; empty while it can.
    const std::string& CanvasProblem() const { return FCanvasProblem; }
    // The run asked to end (the window's quit, a fatal error, the start-up probe), with status.
    bool EndRequested() const { return FEndRequested; }

    bool Debug() const { return FDebug; }
    TConsole& Console() { return *FConsole; }
    TFormMain& MainWindow() { return *FMainWindow; }
    // The console's window: shown from the start in debug mode, otherwise made once the first
    // frame has shown (or by this call before).
    TConsoleWindow& ConsoleWindow();
    // The painter's settings, restored from the settings files before the first frame.
    TStoredSettings& Settings() { return *FSettings; }
    // The program a restart starts: this process's own executable unless set.
    void SetRestartFile(std::string file) { FRestartFile = std::move(file); }
    // The benchmark window once "-bench" (or "/bench") ran it; null before.
    TFormBenchmarkInfo* BenchmarkWindow() const { return FBenchmarkWindow.get(); }
    // The brush's effector manager (3-D tufts or the 2-D stamp), one for the whole run; bound
    // to the brush once the painting exists.
    TEffectorManager& Effectors() { return *FEffectors; }
    // The welcome window, made with the main window; keeps the recent-artwork list.
    TFormWelcome& Welcome() { return *FWelcome; }
    // The help window (F1), made with the program's actions.
    TFormHelp& Help();
    // The network services (report mails, update checks), made by StartServices.
    TNetworkManager* Network() const { return FNetwork.get(); }
    TModUserData* UserData() const { return FUserData.get(); }
    TUpdateController* Updates() const { return FUpdates.get(); }
    TUsageLog* UsageLog() const { return FUsageLog.get(); }
    TErrorReporter* Errors() const { return FErrors.get(); }
    // Whether this start looks for a new version (the painter's update frequency, the last look).
    bool UpdateCheckDue() const;

private:
    struct TStep;
    std::vector<TStep> ModuleSteps();
    bool PrepareFoldersAndDriver();
    void ShowSplash();
    void JoinRunningProgram();
    // The effector manager joined to the painting's brush, the stamp's scale and the pickup size.
    void BindEffectors();
    // The stroke's end straightens a medium-stiff brush, its height kept above the paper.
    void BindBrushStraightening();
    void BindProgramActions();
    void HandOver(const std::vector<std::string>& arguments);
    void StartServices();
    // The once-a-run usage mail (only with the painter's consent) and the start-up update check.
    void UsageReportTick();
    void SendAppStartMail();
    void CheckUpdateAtStart();
    void RestoreLastFile();
    void RunBenchmark();
    void EndRun(int status);
    // At quitting: the usage log's session written, an agreed error report mailed; once.
    void EndSession();

    std::vector<std::string> FArguments;
    bool FDebug = false;
    bool FFirstRun = false;
    int FExitStatus = 0;
    bool FEndRequested = false;
    bool FInLoop = false;
    std::string FCanvasProblem;
    std::string FRestartFile;
    TPaintingSessionOptions FPaintingOptions;
    std::unique_ptr<TSingleInstanceGuard> FGuard;
    std::unique_ptr<TConsole> FConsole;
    std::unique_ptr<TConsoleWindow> FConsoleWindow;
    std::unique_ptr<TFormSplash> FSplash;
    // The settings model the painting works with, kept between runs: it outlives the window.
    std::unique_ptr<TStoredSettings> FSettings;
    std::unique_ptr<TEffectorManager> FEffectors;
    std::uint32_t FEffectorObserver = 0;  // its settings observer (0: none)
    std::unique_ptr<TFormMain> FMainWindow;
    std::unique_ptr<TFormBenchmarkInfo> FBenchmarkWindow;
    std::unique_ptr<TWelcomeHost> FWelcomeHost;
    std::unique_ptr<TFormWelcome> FWelcome;
    std::unique_ptr<TFormHelp> FHelp;
    std::unique_ptr<TNetworkManager> FNetwork;
    std::unique_ptr<TModUserData> FUserData;
    std::unique_ptr<TUpdateController> FUpdates;
    QTimer* FUsageReportTimer = nullptr;  // owned by the main window
    std::unique_ptr<TUsageLog> FUsageLog;
    std::unique_ptr<TErrorReporter> FErrors;
    bool FSessionEnded = false;
    bool FGlobalsSet = false;
    // "Lang" of "Language.ini" as read at start (-1: none); read at all only once the folders
    // are there, and written at exit only then and only when the language in force differs.
    bool FLanguageIniRead = false;
    int FLanguageIniIndex = -1;
    std::unique_ptr<TStartupTrace> FTrace;
    THeapPrefault* FHeapPrefault = nullptr;
};

} // namespace quillora
