// The network services in the assembled program: a fresh install connects nowhere; with the
// services file set up, Help > "Check for update" checks a local https server on a worker while
// the canvas paints, announces a newer build and opens only its https page, and System Info's
// "Send" mails the report through a local mail server with STARTTLS.
#include "ProgramFixture.h"
#include "UrlCatcher.h"
#include "services/NetTestServers.h"

#include "foundation/GlobalPaths.h"
#include "foundation/Version.h"
#include "services/AutoUpdater.h"
#include "services/UpdateDialogs.h"
#include "services/ErrorReporter.h"
#include "services/FormHelp.h"
#include "services/FormWelcome.h"
#include "services/NetworkManager.h"
#include "services/UsageLog.h"
#include "services/UserData.h"
#include "foundation/ErrorDialog.h"
#include "foundation/IniFile.h"
#include "foundation/Language.h"
#include "foundation/ui/DialogProgress.h"
#include "mainwindow/ConfigStores.h"
#include "engine/session/PaintingSession.h"
#include "params/EngineSettings.h"
#include "settings/FormSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QDesktopServices>
#include <QDir>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>

namespace quillora::test {
namespace {

namespace fs = std::filesystem;

std::string InfoDate(std::chrono::sys_seconds t)
{
    const auto day = std::chrono::floor<std::chrono::days>(t);
    const std::chrono::year_month_day ymd(day);
    const std::chrono::hh_mm_ss hms(t - day);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u-%02u-%04d %02d:%02d", unsigned(ymd.day()), unsigned(ymd.month()), int(ymd.year()),
                  int(hms.hours().count()), int(hms.minutes().count()));
    return buf;
}

std::vector<std::string> FilesUnder(const std::string& folder)
{
    std::vector<std::string> all;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) all.push_back(it->path().string());
    std::sort(all.begin(), all.end());
    return all;
}

// A light canvas of the test's own: asks for a frame every 16 ms, so it paints about 60 a second
// whenever the GUI thread is free to paint it.
class TTickingCanvas : public QOpenGLWidget {
public:
    TTickingCanvas()
    {
        setWindowFlag(Qt::Tool);
        resize(64, 64);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] { update(); });
        FTimer.start(16);
    }
    int Frames() const { return FFrames; }
    // Frames a second over the next `ms` milliseconds while `until` is false (or the time runs out).
    double RateWhile(int ms, const std::function<bool()>& until = {})
    {
        const int first = FFrames, firstMain = MainFrames ? MainFrames() : 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms && !(until && until())) QTest::qWait(5);
        const double seconds = std::max<qint64>(clock.elapsed(), 1) / 1000.0;
        LastMainRate = MainFrames ? (MainFrames() - firstMain) / seconds : 0.0;
        return (FFrames - first) / seconds;
    }
    std::function<int()> MainFrames;
    double LastMainRate = 0.0;

protected:
    void paintGL() override
    {
        QOpenGLContext::currentContext()->functions()->glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        QOpenGLContext::currentContext()->functions()->glClear(GL_COLOR_BUFFER_BIT);
        ++FFrames;
    }

private:
    QTimer FTimer;
    int FFrames = 0;
};

class NetworkProgram : public TProgramFixture {
protected:
    static void SetUpTestSuite()
    {
        TProgramFixture::SetUpTestSuite();
        Servers = std::make_unique<TNetTestServers>();
    }
    static void TearDownTestSuite() { Servers.reset(); }
    static std::string ServicesFile() { return Home() + "/Quillora/Quillora x64/Config/Services.cfg"; }
    static void WriteServices(const std::string& text)
    {
        fs::create_directories(fs::path(ServicesFile()).parent_path());
        std::ofstream(ServicesFile(), std::ios::binary | std::ios::trunc) << text;
        ::chmod(ServicesFile().c_str(), 0600);
    }
    QAction* CheckAction() { return Window().Commands().Action(QStringLiteral("Action_Check_Update")); }
    // A welcome window shown at start checks quietly a second later: its check ends first, so
    // the test's own checks are not refused as "already running".
    void LetTheWelcomeCheckEnd()
    {
        if (!Program->Welcome().isVisible()) return;
        bool done = false;
        Program->Updates()->OnCheckFinishedObserver = [&](const TUpdateCheck&) { done = true; };
        (void)WaitUntil([&] { return done; }, 8000);
        (void)WaitUntil([&] { return !Program->Updates()->Updater().CheckingInProgress(); }, 8000);
        Program->Updates()->OnCheckFinishedObserver = nullptr;
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        Program.reset();
    }
    static inline std::unique_ptr<TNetTestServers> Servers;
};

TEST_F(NetworkProgram, AFreshInstallConnectsNowhere)
{
    ASSERT_TRUE(Servers->Ready());
    fs::remove(ServicesFile());
    StartProgram();
    // The services file is there, empty and private; the update command and Send are hidden.
    struct stat st {};
    ASSERT_EQ(::stat(ServicesFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    ASSERT_NE(CheckAction(), nullptr);
    EXPECT_FALSE(CheckAction()->isVisible());
    bool sendShown = true;
    Reply = [&](const TModalQuestion&) {
        if (auto* dialog = QApplication::activeModalWidget())
            if (auto* send = dialog->findChild<QPushButton*>(QStringLiteral("Button_Send"))) sendShown = send->isVisible();
        return QStringLiteral("Cancel");
    };
    ASSERT_TRUE(ChooseMenuItem("Help", "Action_System_Info"));
    EXPECT_FALSE(sendShown);
    // No update server: the App Menu page's update button is hidden too.
    auto* settings = dynamic_cast<TFormSettings*>(Window().Commands().Hooks.Settings);
    ASSERT_NE(settings, nullptr);
    auto* update = settings->findChild<TFrameUpdateButton*>(QStringLiteral("FrameUpdateButton"));
    ASSERT_NE(update, nullptr);
    EXPECT_FALSE(update->isVisibleTo(settings));
    // The command itself, run anyway, says why it does nothing.
    Window().Commands().RunAction(QStringLiteral("Action_Check_Update"));
    EXPECT_FALSE(Program->Updates()->Updater().CheckingInProgress());
}

TEST_F(NetworkProgram, CheckForUpdateAnnouncesANewerBuildAndOpensOnlyItsHttpsPage)
{
    ASSERT_TRUE(Servers->Ready());
    TAutoUpdater clock;
    Servers->Serve("up1/updateinfo64.ini", "[default]\ndate=" + InfoDate(clock.BuildTime + std::chrono::hours(48)) + "\nupdater=download.html\n");
    Servers->Serve("same/updateinfo64.ini", "[default]\ndate=" + InfoDate(clock.BuildTime) + "\nupdater=download.html\n");
    WriteServices("[Update]\nServer1=" + Servers->Https("/special/silent/") + "\nServer2=" + Servers->Https("/up1/") +
                  "\n[TLS]\nCAFile=" + Servers->CAFile() + "\n");
    StartProgram();
    ASSERT_TRUE(CheckAction()->isVisible());
    LetTheWelcomeCheckEnd();
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    std::vector<TUpdateCheck> checks;
    Program->Updates()->OnCheckFinishedObserver = [&](const TUpdateCheck& c) { checks.push_back(c); };
    auto filesBefore = FilesUnder(Home());

    // Server 1 stays silent: the check fails on its worker while the canvas keeps painting, the
    // error is shown, and the next check goes to Server 2.
    QString newVersion;
    Reply = [&](const TModalQuestion& q) -> QString {
        if (q.Caption.contains("Update Available")) {
            if (auto* d = dynamic_cast<TDialogNewUpdate*>(QApplication::activeModalWidget())) {
                newVersion = d->NewVersionText();
                GrabToPng(*d, "update-available");
            }
            return QStringLiteral("Update");
        }
        return QString();
    };
    TTickingCanvas canvas;
    canvas.MainFrames = [this] { return Window().PaintedFrames(); };
    canvas.show();
    ASSERT_TRUE(WaitUntil([&] { return canvas.Frames() > 5; }, 5000));
    // The rates just before, with the window awake as any command leaves it (the check's command
    // too): its own frames share the GUI thread with the test's canvas. Power saving is off while
    // they are measured: a window resting on its dry paper in the middle of the check's seconds
    // would paint fewer frames whatever the check did.
    TEngineSettings& engine = Window().Session()->Engine();
    const bool powerSaving = engine.UserOptionPowerSavingMode();
    engine.SetUserOptionPowerSavingMode(false);
    Window().ResetIdle();
    const double before = canvas.RateWhile(1200);
    const double mainBefore = canvas.LastMainRate;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ChooseMenuItem("Help", "Action_Check_Update"));
    const double during = canvas.RateWhile(10000, [&] { return !checks.empty(); });
    const double mainDuring = canvas.LastMainRate;
    engine.SetUserOptionPowerSavingMode(powerSaving);
    ASSERT_FALSE(checks.empty());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Both canvases kept painting while the check waited on the network: the test's at 20 frames
    // a second (or, on a machine too loaded for that even without a check, at most a little
    // slower than just before), the window's own about as fast as just before.
    const std::string rates = "canvas " + std::to_string(before) + " -> " + std::to_string(during) + " frames/s, window " +
                              std::to_string(mainBefore) + " -> " + std::to_string(mainDuring);
    EXPECT_GE(during, std::min(20.0, 0.6 * before)) << rates;
    EXPECT_GE(mainDuring, 0.6 * mainBefore) << rates;
    EXPECT_EQ(checks.back().Result, -1);
    EXPECT_LT(seconds, 5.0);
    EXPECT_TRUE(WasAsked("There was a network error"));
    EXPECT_EQ(Program->Updates()->ServerOption(), 1);

    // Server 2 has a build two days newer: the dialog offers it and "Update" opens its page.
    ASSERT_TRUE(ChooseMenuItem("Help", "Action_Check_Update"));
    ASSERT_TRUE(WaitUntil([&] { return checks.size() == 2; }, 10000));
    EXPECT_EQ(checks.back().Result, 1);
    ASSERT_TRUE(WaitUntil([&] { return !catcher.Opened.isEmpty(); }, 5000));
    EXPECT_EQ(catcher.Opened, QStringList{QString::fromStdString(Servers->Https("/up1/download.html"))});
    EXPECT_FALSE(newVersion.isEmpty());
    EXPECT_FALSE(newVersion.endsWith("(upd)"));
    // Nothing was downloaded or written (but the server choice, kept in the casual settings), and
    // the program runs on.
    std::vector<std::string> filesAfter = FilesUnder(Home());
    std::erase_if(filesAfter, [](const std::string& f) { return f.ends_with("/Config/Norvik_extra.cfg"); });
    std::erase_if(filesBefore, [](const std::string& f) { return f.ends_with("/Config/Norvik_extra.cfg"); });
    EXPECT_EQ(filesAfter, filesBefore);
    EXPECT_FALSE(Program->EndRequested());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST_F(NetworkProgram, TheAppMenuPagesUpdateButtonChecksTheChosenServerAndKeepsTheChoice)
{
    ASSERT_TRUE(Servers->Ready());
    TAutoUpdater clock;
    Servers->Serve("menu2/updateinfo64.ini", "[default]\ndate=" + InfoDate(clock.BuildTime + std::chrono::hours(30)) + "\nupdater=menu.html\n");
    WriteServices("[Update]\nServer1=" + Servers->Https("/special/silent/") + "\nServer2=" + Servers->Https("/menu2/") +
                  "\n[TLS]\nCAFile=" + Servers->CAFile() + "\n");
    StartProgram();
    LetTheWelcomeCheckEnd();
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    std::vector<TUpdateCheck> checks;
    Program->Updates()->OnCheckFinishedObserver = [&](const TUpdateCheck& c) { checks.push_back(c); };
    Reply = [](const TModalQuestion& q) { return q.Caption.contains("Update Available") ? QStringLiteral("Update") : QString(); };

    // F2 shows the App Menu page; the update button sits beside "More options".
    PressKey(Qt::Key_F2);
    auto* settings = dynamic_cast<TFormSettings*>(Window().Commands().Hooks.Settings);
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return settings->isVisible(); }, 5000));
    auto* frame = settings->findChild<TFrameUpdateButton*>(QStringLiteral("FrameUpdateButton"));
    ASSERT_NE(frame, nullptr);
    auto* more = settings->findChild<QToolButton*>(QStringLiteral("Button_More_Options"));
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(frame->parentWidget(), more->parentWidget());
    EXPECT_TRUE(frame->isVisibleTo(settings));
    EXPECT_EQ(frame->Button()->toolTip(), QStringLiteral("Check for update"));
    for (QWidget* w = frame->parentWidget(); w; w = w->parentWidget())
        if (auto* page = qobject_cast<QScrollArea*>(w)) {
            page->ensureWidgetVisible(frame);
            break;
        }
    LayOut();
    GrabToPng(*settings, "settings-update-button");

    // The painter picks Server 1 from its menu and clicks: the silent server fails on the worker,
    // the error shows, and both this button and the program switch to Server 2.
    frame->Button()->menu()->findChild<QAction*>(QStringLiteral("Server11"))->trigger();
    EXPECT_EQ(Program->Updates()->ServerOption(), 0);
    QTest::mouseClick(frame->Button(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return checks.size() == 1; }, 10000));
    EXPECT_EQ(checks.back().Result, -1);
    EXPECT_TRUE(WasAsked("There was a network error"));
    EXPECT_EQ(frame->ServerOption(), 1);
    EXPECT_EQ(CasualConfigStore().ReadInteger("FormSettings", "UpdateServerOption", -1), 1);

    // Clicked again: Server 2 has a newer build, offered in its dialog; "Update" opens its page.
    ASSERT_TRUE(WaitUntil([&] { return frame->Button()->isEnabled(); }, 5000));
    QTest::mouseClick(frame->Button(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return checks.size() == 2; }, 10000));
    EXPECT_EQ(checks.back().Result, 1);
    EXPECT_TRUE(WasAsked("Update Available"));
    ASSERT_TRUE(WaitUntil([&] { return !catcher.Opened.isEmpty(); }, 5000));
    EXPECT_EQ(catcher.Opened, QStringList{QString::fromStdString(Servers->Https("/menu2/menu.html"))});
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    // The choice outlives the run: the next start shows Server 2 checked.
    QuitFromTheFileMenu();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    auto* again = dynamic_cast<TFormSettings*>(Window().Commands().Hooks.Settings)->findChild<TFrameUpdateButton*>(QStringLiteral("FrameUpdateButton"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ServerOption(), 1);
    EXPECT_EQ(Program->Updates()->ServerOption(), 1);

    // The painter picks another language on the App Menu page: both update buttons (this one and
    // the welcome window's) speak it at once, and speak English again when it comes back.
    auto* welcome = Program->Welcome().findChild<TFrameUpdateButton*>(QStringLiteral("FrameUpdateButton"));
    ASSERT_NE(welcome, nullptr);
    const auto texts = [](TFrameUpdateButton* b) {
        return QStringList{b->Button()->text(), b->Button()->menu()->findChild<QAction*>(QStringLiteral("Server11"))->text(),
                           b->Button()->menu()->findChild<QAction*>(QStringLiteral("Server21"))->text()};
    };
    const QStringList english{"Update", "Server 1", "Server 2 (includes beta)"};
    const QStringList german{"Aktualisieren", "Server eins", "Server zwei (mit Betaversionen)"};
    EXPECT_EQ(texts(again), english);
    EXPECT_EQ(texts(welcome), english);
    auto* list = dynamic_cast<TFormSettings*>(Window().Commands().Hooks.Settings)->LanguageList();
    ASSERT_NE(list, nullptr);
    const std::string folder = TranslationFolder();
    const int language = list->currentIndex();
    SetTranslationFolder(QUILLORA_TEST_LOCALE);
    list->setCurrentIndex(int(TUILanguage::uiGerman));  // as the painter picks it
    EXPECT_EQ(texts(again), german);
    EXPECT_EQ(texts(welcome), german);
    EXPECT_EQ(again->Button()->toolTip(), QStringLiteral("Nach Aktualisierungen suchen"));
    LayOut();  // the row lays out again for the longer caption
    GrabToPng(*again->parentWidget(), "settings-update-button-de");
    list->setCurrentIndex(language);
    SetTranslationFolder(folder);
    EXPECT_EQ(texts(again), english);
    EXPECT_EQ(texts(welcome), english);
    EXPECT_EQ(again->Button()->toolTip(), QStringLiteral("Check for update"));
}

TEST_F(NetworkProgram, SystemInfoSendMailsTheReport)
{
    ASSERT_TRUE(Servers->Ready());
    const TServicesConfig mail = Servers->MailConfig("starttls");
    WriteServices("[Mail]\nHost=localhost\nPort=" + std::to_string(mail.MailPort) + "\nReportMailbox=reports@test.invalid\n[InApp]\nUser=" +
                  mail.InApp.User + "\nPassword=" + mail.InApp.Password + "\n[TLS]\nCAFile=" + Servers->CAFile() + "\n");
    StartProgram();
    EXPECT_FALSE(CheckAction()->isVisible());  // mail, but no update server
    const std::size_t before = Servers->Delivered("starttls").size();
    // The Send click runs inside the dialog's loop; its "sent" box is answered, then Cancel.
    int answered = 0;
    Reply = [&](const TModalQuestion& q) -> QString {
        if (q.Caption == "System Info" && answered++ == 0) {
            auto* dialog = QApplication::activeModalWidget();
            auto* send = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("Button_Send")) : nullptr;
            EXPECT_TRUE(send && send->isVisible());
            if (dialog) GrabToPng(*dialog, "system-info-send");
            if (send) send->click();
            return QStringLiteral("Cancel");
        }
        return QString();
    };
    ASSERT_TRUE(ChooseMenuItem("Help", "Action_System_Info"));
    EXPECT_TRUE(WasAsked("System Info Sent. Thank you!"));
    ASSERT_TRUE(WaitUntil([&] { return Servers->Delivered("starttls").size() > before; }, 10000));
    const std::string eml = Servers->Delivered("starttls").back();
    std::ifstream in(eml, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("Subject: SysInfo"), std::string::npos);
    EXPECT_EQ(text.find(mail.InApp.Password), std::string::npos);
}

TEST_F(NetworkProgram, ErrorsEscalateAndOfferNoReportWithoutAnAccount)
{
    ASSERT_TRUE(Servers->Ready());
    WriteServices("");
    StartProgram();
    Reply = [](const TModalQuestion& q) -> QString { return q.Text.contains("Quit app?") ? QStringLiteral("No") : QString(); };
    for (int i = 1; i <= 3; ++i) ShowErrorDialog("Test fault " + std::to_string(i), "");
    int errorBoxes = 0, quitQuestions = 0;
    for (const auto& q : Asked) {
        errorBoxes += q.Text.contains("Test fault");
        quitQuestions += q.Text.contains("Too many errors occurred. Quit app?");
    }
    EXPECT_EQ(errorBoxes, 3);
    EXPECT_EQ(quitQuestions, 1);
    EXPECT_FALSE(WasAsked("Send error report?"));
    EXPECT_FALSE(Program->EndRequested());
    // Quitting writes this session into Usage.log.
    const std::string usage = Home() + "/Quillora/Quillora x64/Usage.log";
    const int sessionsBefore = fs::exists(usage) ? TMemIniFile(usage).ReadInteger("Main", "SessionCount", 0) : 0;
    Program.reset();
    ASSERT_TRUE(fs::exists(usage));
    TMemIniFile log(usage);
    EXPECT_EQ(log.ReadInteger("Main", "SessionCount", 0), sessionsBefore + 1);
    EXPECT_TRUE(log.ValueExists(std::to_string(sessionsBefore + 1), "Time"));
}

TEST_F(NetworkProgram, AnAgreedErrorReportIsMailedAtQuitting)
{
    ASSERT_TRUE(Servers->Ready());
    const TServicesConfig mail = Servers->MailConfig("starttls");
    WriteServices("[Mail]\nHost=localhost\nPort=" + std::to_string(mail.MailPort) + "\nReportMailbox=reports@test.invalid\n[InApp]\nUser=" +
                  mail.InApp.User + "\nPassword=" + mail.InApp.Password + "\n[TLS]\nCAFile=" + Servers->CAFile() + "\n");
    StartProgram();
    int reportQuestions = 0;
    Reply = [&](const TModalQuestion& q) -> QString {
        if (q.Text.contains("Send error report?")) {
            ++reportQuestions;
            if (auto* box = QApplication::activeModalWidget()) GrabToPng(*box, "send-error-report");
            return QStringLiteral("Yes");
        }
        return QString();
    };
    ShowErrorDialog("Test fault for the report", "");
    ShowErrorDialog("Second test fault", "");
    EXPECT_EQ(reportQuestions, 1);  // asked once, until answered Yes
    const std::size_t before = Servers->Delivered("starttls").size();
    Program.reset();  // quitting sends the report
    ASSERT_TRUE(Servers->Delivered("starttls").size() > before);
    std::ifstream in(Servers->Delivered("starttls").back(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("Subject: Error Report"), std::string::npos);
    EXPECT_NE(text.find("@@Test fault for the report"), std::string::npos);  // the console's line
    EXPECT_NE(text.find("\nSecond test fault"), std::string::npos);          // the message log's line
    EXPECT_EQ(text.find(mail.InApp.Password), std::string::npos);
}

TEST_F(NetworkProgram, TheUsageLogCountsThePaintersWork)
{
    ASSERT_TRUE(Servers->Ready());
    WriteServices("");
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    Program->Welcome().hide();
    ASSERT_NO_FATAL_FAILURE(MouseStroke());
    ASSERT_NO_FATAL_FAILURE(MouseStroke({-1.5f, 0.8f}, {1.5f, 0.8f}));
    ASSERT_TRUE(ChooseMenuItem("Edit", "Action_Undo"));
    Commands().RunAction(QStringLiteral("Action_Clear_Artwork"));
    const std::string file = Home() + "/usage-counted.qaw";
    Commands().ChooseSaveFileName = [file](const std::string&, const std::string&) { return file; };
    ASSERT_TRUE(ChooseMenuItem("File", "Action_SaveAs"));
    Commands().WaitForSave();
    ASSERT_TRUE(fs::exists(file));
    // A save that fails counts nothing.
    Commands().ChooseSaveFileName = [](const std::string&, const std::string&) { return std::string("/proc/no-such/x.qaw"); };
    Reply = [](const TModalQuestion&) { return QStringLiteral("OK"); };
    (void)ChooseMenuItem("File", "Action_SaveAs");
    Commands().WaitForSave();
    const TSessionData& counted = Program->UsageLog()->CurSessionData();
    EXPECT_EQ(counted.StrokeCount, 2);
    EXPECT_EQ(counted.UndoCount, 1);
    EXPECT_EQ(counted.ClearCount, 1);
    EXPECT_EQ(counted.SaveCount, 1);
    EXPECT_EQ(counted.SaveSnapCount, 0);
    // Quitting writes them into this session's section of Usage.log.
    const int session = Program->UsageLog()->SessionCount();
    Program.reset();
    TMemIniFile log(Home() + "/Quillora/Quillora x64/Usage.log");
    const std::string section = std::to_string(session);
    EXPECT_EQ(log.ReadInteger(section, "Stroke", 0), 2);
    EXPECT_EQ(log.ReadInteger(section, "Undo", 0), 1);
    EXPECT_EQ(log.ReadInteger(section, "Clear", 0), 1);
    EXPECT_EQ(log.ReadInteger(section, "Save", 0), 1);
    EXPECT_FALSE(log.ValueExists(section, "Snap"));
}

TEST_F(NetworkProgram, TheAppStartMailGoesOnceAndOnlyWhenThePainterAllowsIt)
{
    ASSERT_TRUE(Servers->Ready());
    const TServicesConfig mail = Servers->MailConfig("starttls");
    Servers->Serve("ip/usage.html", "<html><body>IP Address: 203.0.113.77</body></html>");
    WriteServices("[Mail]\nHost=localhost\nPort=" + std::to_string(mail.MailPort) + "\nUsageMailbox=usage@test.invalid\n[InApp]\nUser=" +
                  mail.InApp.User + "\nPassword=" + mail.InApp.Password + "\n[Lookup]\nPage1=" + Servers->Https("/ip/usage.html") +
                  "\nMarker1=IP Address: \n[TLS]\nCAFile=" + Servers->CAFile() + "\n");
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    Program->Welcome().hide();
    auto* timer = Window().findChild<QTimer*>(QStringLiteral("Timer_FPSReportTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 30000);
    EXPECT_TRUE(timer->isActive());
    const std::size_t before = Servers->Delivered("starttls").size();
    // The painter has not allowed it (the factory choice): the timer keeps asking, nothing goes.
    int ticks = 0;
    QObject::connect(timer, &QTimer::timeout, [&] { ++ticks; });
    timer->start(20);
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 5; }, 10000));
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(Program->Network()->PreConnected());
    EXPECT_EQ(Servers->Delivered("starttls").size(), before);
    EXPECT_FALSE(ConsoleShows("PreConnect"));

    // Allowed (the system settings' box): the next tick sends this run's mail, and only one.
    ASSERT_NO_FATAL_FAILURE(MouseStroke());
    Window().Session()->Settings().SetChecked(TSettingId::sCheckBox_Send_Usage_Data, true);
    ASSERT_TRUE(WaitUntil([&] { return Servers->Delivered("starttls").size() > before; }, 20000));
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(Program->Network()->PreConnected());
    const QJsonObject read = TNetTestServers::ReadMail(Servers->Delivered("starttls").back());
    EXPECT_EQ(read["to"].toString(), "usage@test.invalid");
    // The subject is the address with its last number masked ("*" first for a new user).
    const QString subject = read["subject"].toString();
    EXPECT_TRUE(subject == "203.0.113.*" || subject == "*203.0.113.*") << subject.toStdString();
    const QString body = read["body"].toString();
    for (const char* line : {"version=", "Welcome = True", "Total Time = ", "[Curr Session]", "Stroke = 1", "IP = 203.0.113.77"})
        EXPECT_TRUE(body.contains(line)) << line << " in\n" << body.toStdString();
    std::ifstream in(Servers->Delivered("starttls").back(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find(mail.InApp.Password), std::string::npos);
    timer->start(20);
    ticks = 0;
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 1 || !timer->isActive(); }, 10000));
    Program.reset();
    EXPECT_EQ(Servers->Delivered("starttls").size(), before + 1);
}

TEST_F(NetworkProgram, StartUpLooksForUpdatesOnThePaintersSchedule)
{
    ASSERT_TRUE(Servers->Ready());
    TAutoUpdater clock;
    const auto release = clock.BuildTime + std::chrono::hours(72);
    Servers->Serve("start/updateinfo64.ini", "[default]\ndate=" + InfoDate(release) + "\nupdater=get.html\n");
    WriteServices("[Update]\nServer1=" + Servers->Https("/start/") + "\n[TLS]\nCAFile=" + Servers->CAFile() + "\n");
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");

    // The painter wants a check at every start (earlier checks of this run count as the last).
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    Window().Session()->Settings().SetItemIndex(TSettingId::sComboBox_Auto_Check_Update, 0);
    Window().Session()->Settings().SetChecked(TSettingId::sCheckBox_Show_Welcome, true);
    QuitFromTheFileMenu();

    // The welcome window shows: its notice checks (a second after it shows), not the start-up.
    auto started = std::chrono::system_clock::now();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TFormWelcome& welcome = Program->Welcome();
    ASSERT_TRUE(WaitUntil([&] { return welcome.isVisible(); }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return welcome.UpdatePanel().isVisible(); }, 15000)) << "no update notice";
    auto* label = welcome.findChild<QLabel*>(QStringLiteral("Label_Update_Avail"));
    ASSERT_NE(label, nullptr);
    const std::string day = InfoDate(release);  // dd-mm-yyyy hh:nn
    const std::string iso = day.substr(6, 4) + "-" + day.substr(3, 2) + "-" + day.substr(0, 2);
    EXPECT_TRUE(label->text().contains(QString::fromStdString("v." + iso + " available"))) << label->text().toStdString();
    EXPECT_GE(Window().Stored().LastUpdateCheck(), started - std::chrono::seconds(1));
    GrabToPng(welcome, "welcome-update-notice");
    // Its button opens the update's page at once: no question, nothing downloaded.
    welcome.UpdateButton().Button()->click();
    ASSERT_TRUE(WaitUntil([&] { return !catcher.Opened.isEmpty(); }, 10000));
    EXPECT_EQ(catcher.Opened, QStringList{QString::fromStdString(Servers->Https("/start/get.html"))});
    EXPECT_FALSE(WasAsked("Update Available"));
    // The painter closes the welcome window for good.
    Window().Session()->Settings().SetChecked(TSettingId::sCheckBox_Show_Welcome, false);
    QuitFromTheFileMenu();

    // No welcome window: start-up checks by itself, on a worker, and offers the update.
    Reply = [](const TModalQuestion& q) { return q.Caption.contains("Update Available") ? QStringLiteral("Later") : QString(); };
    started = std::chrono::system_clock::now();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_FALSE(Program->Welcome().isVisible());
    ASSERT_TRUE(WaitUntil([&] { return WasAsked("Update Available"); }, 15000));
    EXPECT_GE(Window().Stored().LastUpdateCheck(), started - std::chrono::seconds(1));
    Window().Session()->Settings().SetItemIndex(TSettingId::sComboBox_Auto_Check_Update, 1);
    QuitFromTheFileMenu();
    Asked.clear();

    // Daily, checked minutes ago: no check at this start.
    Reply = [](const TModalQuestion& q) { return q.Caption.contains("Update Available") ? QStringLiteral("Later") : QString(); };
    started = std::chrono::system_clock::now();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_FALSE(Program->Updates()->Updater().CheckingInProgress());
    EXPECT_LT(Window().Stored().LastUpdateCheck(), started);
    EXPECT_GT(Window().Stored().LastUpdateCheck(), started - std::chrono::hours(1)) << "the last check was kept";
    EXPECT_FALSE(WasAsked("Update Available"));
    Window().Session()->Settings().SetChecked(TSettingId::sCheckBox_Show_Welcome, true);
    Window().Session()->Settings().SetItemIndex(TSettingId::sComboBox_Auto_Check_Update, 2);
    QuitFromTheFileMenu();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST_F(NetworkProgram, GraphicsErrorsTakeTheirNoticesInsteadOfTheErrorBox)
{
    ASSERT_TRUE(Servers->Ready());
    WriteServices("");
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TErrorReporter& errors = *Program->Errors();
    struct TCase {
        const char* Message;
        const char* Notice;      // the notice's caption; none: the plain error box
        const char* Answer;      // the painter's answer to the notice
        const char* LogLine;     // the message log's line after the message itself
    };
    const TCase cases[] = {
        {"Unabled to create pbuffer of 20000 x 20000", "Unable to Create Image", "I don't Understand", "User Don't Understand."},
        {"Unabled to create pbuffer of 20000 x 20000", "Unable to Create Image", "OK", nullptr},
        {"Access violation in atioglxx.dll at 0x1234", "Error Notice", "Driver Update...", "User chose to visit AMD driver page."},
        {"Access violation in atioglxx.dll at 0x1234", "Error Notice", "Close", nullptr},
        {"Access violation in ATIOGLXX.DLL at 0x1234", nullptr, nullptr, nullptr},
        {"unabled to create PBUFFER", nullptr, nullptr, nullptr},
    };
    for (const TCase& c : cases) {
        Asked.clear();
        Reply = [&c](const TModalQuestion& q) -> QString {
            if (q.Text.contains("Quit app?")) return QStringLiteral("No");
            return c.Notice && q.Caption == QLatin1String(c.Notice) ? QString::fromLatin1(c.Answer) : QString();
        };
        const std::size_t before = Program->UserData()->MessageLog().size();
        errors.ErrorMessageRaw(c.Message);
        const bool noticed = std::any_of(Asked.begin(), Asked.end(), [&](const TModalQuestion& q) {
            return c.Notice && q.Caption == QLatin1String(c.Notice) && q.Buttons.contains(QLatin1String(c.Answer));
        });
        EXPECT_EQ(noticed, c.Notice != nullptr) << c.Message << ": the notice";
        EXPECT_EQ(WasAsked(c.Message), c.Notice == nullptr) << c.Message << ": the error box";
        const std::vector<std::string> log = Program->UserData()->MessageLog();
        ASSERT_GT(log.size(), before);
        if (c.LogLine) {
            ASSERT_GE(log.size(), 2u);
            EXPECT_EQ(log[log.size() - 2], c.Message);
            EXPECT_EQ(log.back(), c.LogLine);
        } else {
            EXPECT_EQ(log.back(), c.Message);
        }
    }
    Reply = nullptr;
}

TEST_F(NetworkProgram, WelcomeLinksOpenTheirPagesAndAFirstRunProbeDecidesTheRegionList)
{
    ASSERT_TRUE(Servers->Ready());
    Servers->Serve("probe/here.html", "ok");
    const std::string links = "[Links]\nSamples=" + Servers->Https("/samples.html") + "\nDemos=" + Servers->Https("/demos.html") +
                              "\nDemosChina=" + Servers->Https("/demos-cn.html") + "\nFeedback=" + Servers->Https("/feedback.html") +
                              "\nForum=http://plain.test/forum\n";
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    struct TCase {
        const char* Probe;  // the page a first run asks
        bool Offered;       // the region list shows
    };
    const TCase cases[] = {{"/probe/missing.html", true}, {"/probe/here.html", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Probe);
        // A first run: no settings file yet.
        fs::remove(Home() + "/Quillora/Quillora x64/Config/Norvik.cfg");
        WriteServices(links + "Probe=" + Servers->Https(c.Probe) + "\n[TLS]\nCAFile=" + Servers->CAFile() + "\n");
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        ASSERT_TRUE(Window().Life().FirstRun);
        TFormWelcome& welcome = Program->Welcome();
        ASSERT_TRUE(WaitUntil([&] { return welcome.isVisible(); }, 10000));
        ASSERT_TRUE(WaitUntil([&] { return welcome.ProbeState() >= 2; }, 15000)) << "the probe did not finish";
        EXPECT_EQ(welcome.ProbeState(), c.Offered ? 3 : 2);
        EXPECT_EQ(welcome.RegionList().isVisible(), c.Offered);
        QuitFromTheFileMenu();
    }

    // A later start probes nothing. Links without a page (or with a page that is not https) are
    // hidden; the others open their pages.
    WriteServices(links + "Probe=" + Servers->Https("/probe/missing.html") + "\n[TLS]\nCAFile=" + Servers->CAFile() + "\n");
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TFormWelcome& welcome = Program->Welcome();
    ASSERT_TRUE(WaitUntil([&] { return welcome.isVisible(); }, 10000));
    EXPECT_FALSE(Window().Life().FirstRun);
    EXPECT_EQ(welcome.ProbeState(), 0);
    EXPECT_FALSE(welcome.RegionList().isVisible());
    for (const char* shown : {"Button_Samples", "Button_Demos", "Button_Feedback"}) {
        ASSERT_NE(welcome.LinkButton(shown), nullptr) << shown;
        EXPECT_TRUE(welcome.LinkButton(shown)->isVisible()) << shown;
    }
    for (const char* hidden : {"Button_FanPage", "Button_Forum", "Button_Blog"}) {
        ASSERT_NE(welcome.LinkButton(hidden), nullptr) << hidden;
        EXPECT_FALSE(welcome.LinkButton(hidden)->isVisible()) << hidden;
    }
    GrabToPng(welcome, "welcome-links");
    QTest::mouseClick(welcome.LinkButton("Button_Demos"), Qt::LeftButton);
    QTest::mouseClick(welcome.LinkButton("Button_Samples"), Qt::LeftButton);
    // "China Mode" takes the other "Demos" page; "Samples" stays.
    welcome.RegionList().setCurrentIndex(1);
    EXPECT_TRUE(welcome.ChinaMode());
    QTest::mouseClick(welcome.LinkButton("Button_Demos"), Qt::LeftButton);
    QTest::mouseClick(welcome.LinkButton("Button_Samples"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return catcher.Opened.size() >= 4; }, 5000));
    EXPECT_EQ(catcher.Opened, QStringList({QString::fromStdString(Servers->Https("/demos.html")), QString::fromStdString(Servers->Https("/samples.html")),
                                           QString::fromStdString(Servers->Https("/demos-cn.html")),
                                           QString::fromStdString(Servers->Https("/samples.html"))}));
    // "Help (F1)" opens the help window.
    auto* help = welcome.findChild<QLabel*>(QStringLiteral("Label_Help"));
    ASSERT_NE(help, nullptr);
    emit help->linkActivated(QStringLiteral("help"));
    EXPECT_TRUE(WaitUntil([&] { return Program->Help().isVisible(); }, 5000));
    // The region choice is kept.
    QuitFromTheFileMenu();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_TRUE(Program->Welcome().ChinaMode());
    EXPECT_EQ(Program->Welcome().LinkPage("Button_Demos"), Servers->Https("/demos-cn.html"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST_F(NetworkProgram, TheHelpWindowFetchesTheGuideOfTheLanguageWholeOrNotAtAll)
{
    ASSERT_TRUE(Servers->Ready());
    const std::string plain = "%PDF-1.4 plain guide " + std::string(100 * 1024, 'p');
    const std::string chinese = "%PDF-1.4 zh_CN guide " + std::string(80 * 1024, 'c');
    Servers->Serve("guide/QuilloraUserGuide.pdf", plain);
    Servers->Serve("guide/QuilloraUserGuide-zh_CN.pdf", chinese);
    WriteServices("[Links]\nHelp=" + Servers->Https("/guide/") + "\n[TLS]\nCAFile=" + Servers->CAFile() + "\n");
    const std::string user = Home() + "/Quillora/Quillora x64/";
    for (const char* old : {"QuilloraUserGuide.pdf", "QuilloraUserGuide-zh_CN.pdf", "QuilloraUserGuide-fi.pdf"}) fs::remove(user + old);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    Program->Welcome().hide();
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    auto readAll = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    auto leftovers = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(user))
            if (e.path().filename().string().find("UserGuide") != std::string::npos) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // F1, as the painter asks for help; the window's "Guide" in the interface's language, and
    // again after the language changed (the window follows it).
    PressKey(Qt::Key_F1);
    TFormHelp& help = Program->Help();
    ASSERT_TRUE(WaitUntil([&] { return help.isVisible(); }, 5000));
    auto* guide = help.findChild<QToolButton*>(QStringLiteral("Button_UserGuide"));
    ASSERT_NE(guide, nullptr);
    const int language = UILanguageSetting().Index;
    struct TCase {
        TUILanguage Language;
        const char* File;
        const std::string* Body;
    };
    const TCase cases[] = {{TUILanguage::uiJapanese, "QuilloraUserGuide.pdf", &plain},
                           {TUILanguage::uiChinese, "QuilloraUserGuide-zh_CN.pdf", &chinese}};
    for (const TCase& c : cases) {
        SetUILanguage(int(c.Language));
        catcher.Opened.clear();
        guide->click();
        ASSERT_TRUE(WaitUntil([&] { return !catcher.Opened.isEmpty(); }, 20000)) << c.File;
        EXPECT_EQ(catcher.Opened, QStringList{QUrl::fromLocalFile(QString::fromStdString(user + c.File)).toString()});
        EXPECT_EQ(readAll(user + c.File), *c.Body) << c.File;
    }
    // "Update" fetches it again.
    const std::string newer = "%PDF-1.4 zh_CN guide, second edition";
    Servers->Serve("guide/QuilloraUserGuide-zh_CN.pdf", newer);
    catcher.Opened.clear();
    help.findChild<QAction*>(QStringLiteral("MI_Guide_Update"))->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !catcher.Opened.isEmpty(); }, 20000));
    EXPECT_EQ(readAll(user + "QuilloraUserGuide-zh_CN.pdf"), newer);

    // A body cut short, a guide over the size limit and a cancelled download keep what was there
    // and leave nothing beside it.
    help.GuideBaseURL = Servers->Https("/special/truncated/");
    Asked.clear();
    catcher.Opened.clear();
    help.findChild<QAction*>(QStringLiteral("MI_Guide_Update"))->trigger();
    EXPECT_TRUE(WasAsked("could not be downloaded"));
    EXPECT_EQ(readAll(user + "QuilloraUserGuide-zh_CN.pdf"), newer);
    help.GuideBaseURL = Servers->Https("/guide/");
    help.MaxGuideBytes = 1000;
    SetUILanguage(int(TUILanguage::uiJapanese));
    fs::remove(user + "QuilloraUserGuide.pdf");
    Asked.clear();
    guide->click();
    EXPECT_TRUE(WasAsked("larger than expected"));
    EXPECT_FALSE(fs::exists(user + "QuilloraUserGuide.pdf"));
    help.MaxGuideBytes = 64ull << 20;
    help.GuideBaseURL = Servers->Https("/special/slow/");
    SetUILanguage(int(TUILanguage::uiFinnish));
    QTimer abort;
    QObject::connect(&abort, &QTimer::timeout, [&] {
        if (auto* box = help.findChild<TDialogProgress*>(); box && box->isVisible()) box->ButtonAbort()->click();
    });
    abort.start(100);
    const auto start = std::chrono::steady_clock::now();
    guide->click();  // returns once the download ended
    abort.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "2000 bytes at 20 a second: not cancelled";
    EXPECT_FALSE(fs::exists(user + "QuilloraUserGuide-fi.pdf"));
    EXPECT_EQ(leftovers(), std::vector<std::string>({"QuilloraUserGuide-zh_CN.pdf"}));
    EXPECT_TRUE(catcher.Opened.isEmpty());
    SetUILanguage(language);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// The update button and the dialog as the settings and welcome windows place them.
TEST(UpdateButton, ServerChoiceIsClampedAndASecondClickStartsNothing)
{
    TFrameUpdateButton button;
    button.show();
    EXPECT_EQ(button.ServerOption(), 0);
    button.SetServerOption(5);
    EXPECT_EQ(button.ServerOption(), 1);
    EXPECT_TRUE(button.UseAlternateServer());
    button.SetServerOption(-3);
    EXPECT_EQ(button.ServerOption(), 0);
    button.CycleServerOption();
    EXPECT_EQ(button.ServerOption(), 1);
    int runs = 0;
    bool enabledInside = true;
    button.OnClick = [&] {
        ++runs;
        enabledInside = button.Button()->isEnabled();
        button.Button()->click();  // a second click while the handler runs
    };
    button.Button()->click();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(enabledInside);
    EXPECT_TRUE(button.Button()->isEnabled());
}

TEST(UpdateDialog, ASameDayBuildIsMarkedAsAnUpdate)
{
    TModalAnswerer::SetHandler([](const TModalQuestion&) { return QStringLiteral("Later"); });
    TDialogNewUpdate dialog;
    const QString today = QString::fromStdString(BuildDateText());
    EXPECT_EQ(dialog.ShowDialog(today, today), int(QDialog::Rejected));
    EXPECT_EQ(dialog.NewVersionText(), today + "(upd)");
    EXPECT_EQ(dialog.CurrentVersionText(), today);
    EXPECT_EQ(dialog.ShowDialog("2099.01.01", today), int(QDialog::Rejected));
    EXPECT_EQ(dialog.NewVersionText(), "2099.01.01");
    TModalAnswerer::SetHandler({});
}

} // namespace
} // namespace quillora::test
