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
#include "foundation/ErrorDialog.h"
#include "foundation/IniFile.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QPushButton>
#include <QUrl>

#include <sys/stat.h>

#include <chrono>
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
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    std::vector<TUpdateCheck> checks;
    Program->Updates()->OnCheckFinishedObserver = [&](const TUpdateCheck& c) { checks.push_back(c); };
    const auto filesBefore = FilesUnder(Home());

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
    const int framesBefore = Window().PaintedFrames();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ChooseMenuItem("Help", "Action_Check_Update"));
    ASSERT_TRUE(WaitUntil([&] { return !checks.empty(); }, 10000));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(checks.back().Result, -1);
    EXPECT_LT(seconds, 5.0);
    EXPECT_TRUE(WasAsked("There was a network error"));
    EXPECT_EQ(Program->Updates()->ServerOption(), 1);
    // The window kept drawing during the check (it did not wait on the network).
    EXPECT_GT(Window().PaintedFrames() - framesBefore, int(seconds * 5)) << Window().PaintedFrames() - framesBefore << " frames in " << seconds << " s";

    // Server 2 has a build two days newer: the dialog offers it and "Update" opens its page.
    ASSERT_TRUE(ChooseMenuItem("Help", "Action_Check_Update"));
    ASSERT_TRUE(WaitUntil([&] { return checks.size() == 2; }, 10000));
    EXPECT_EQ(checks.back().Result, 1);
    ASSERT_TRUE(WaitUntil([&] { return !catcher.Opened.isEmpty(); }, 5000));
    EXPECT_EQ(catcher.Opened, QStringList{QString::fromStdString(Servers->Https("/up1/download.html"))});
    EXPECT_FALSE(newVersion.isEmpty());
    EXPECT_FALSE(newVersion.endsWith("(upd)"));
    // Nothing was downloaded or written, and the program runs on.
    EXPECT_EQ(FilesUnder(Home()), filesBefore);
    EXPECT_FALSE(Program->EndRequested());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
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
