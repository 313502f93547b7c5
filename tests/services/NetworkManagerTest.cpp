// Report mails and fetches against local servers with a certificate authority of the test run:
// what arrives, what is refused (and that a refusal never gives away the account), the waits
// between the mail thread and the GUI thread, and quitting.
#include "services/NetworkManager.h"
#include "services/SecureFetch.h"
#include "services/AutoUpdater.h"

#include "NetTestServers.h"
#include "foundation/Console.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace quillora {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::TNetTestServers;

// Runs the mail, fetch and update code over real connections to a set of local servers, started
// once and shared by the fixture's tests. A mail test points a configuration at one of these
// servers, sends, and compares what the server stored and logged with what the caller and the
// console were told. Stored mails and logs pile up from test to test, so a test notes their size
// first and looks only at what came after. Fetch and update tests serve a file and then ask for it
// through the code under test. The tests without the fixture work on fixed input and need no
// server.
std::string ReadAll(const std::string& path)
{
    // Binary mode keeps each byte as stored, which the hash comparisons depend on. A file that
    // cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

QJsonObject ReadMail(const std::string& path) { return TNetTestServers::ReadMail(path); }

std::string Sha256(const std::string& bytes)
{
    // The byte array takes its length from the string, so zero bytes inside the data are hashed
    // too. The result is 64 lower-case hex digits.
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

// The servers are static and live for the whole suite. The console and the job counter are
// ordinary members, and a new fixture object is made for each test, so both start fresh.
class Network : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Servers = std::make_unique<TNetTestServers>(); }
    static void TearDownTestSuite() { Servers.reset(); }
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test waits on servers that
        // never came up.
        ASSERT_TRUE(Servers->Ready()) << "the test servers did not start";
        SetConsole(FConsole.get());
    }
    // SetConsole was given a plain pointer to a member of this fixture. It is taken back here,
    // before the fixture and its console are destroyed.
    void TearDown() override { SetConsole(nullptr); }
    std::string ConsoleText()
    {
        // Flushed first, so that text still held for the calling thread is among the lines read
        // below.
        FConsole->FlushThreadBuffer();
        std::string all;
        for (const auto& line : FConsole->Lines()) all += line.Text + "\n";
        return all;
    }
    // Waits (bounded) until server has delivered count mails.
    bool WaitDelivered(const std::string& server, std::size_t count)
    {
        // 500 rounds of 20 ms make about 10 s. The count is a total since the servers started, so
        // callers pass their earlier count plus the mails they expect.
        for (int i = 0; i < 500; ++i) {
            if (Servers->Delivered(server).size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    static inline std::unique_ptr<TNetTestServers> Servers;
    std::unique_ptr<TConsole> FConsole = std::make_unique<TConsole>();
    // Managers are locals of the test bodies and go away before this counter does, so a test can
    // still read Count() after destroying its manager.
    TNetworkJobs Jobs;
};

// Follows one mail through the whole path: address lookup over https, STARTTLS, login, text in
// several scripts and a binary attachment. The parts are then checked as the receiving side
// decoded them.
TEST_F(Network, MailArrivesWholeWithSubjectSenderBodyAttachmentAndAddress)
{
    Servers->Serve("ip/page.html", "<html><body>Your IP Address: 203.0.113.77 (seen)</body></html>");
    TServicesConfig config = Servers->MailConfig("starttls");
    config.Lookup[0] = {Servers->Https("/ip/page.html"), "IP Address: "};
    TNetworkManager net(Jobs);
    net.SetConfig(config);
    std::vector<std::string> statuses;
    net.SetOnStatus([&](const std::string& s) { statuses.push_back(s); });

    TTempDir dir;
    std::string attachment(100 * 1024, '\0');
    // A fixed seed gives the same bytes in every run. Random bytes include zeros, line breaks and
    // values above 127, which would be damaged if the attachment were handled as text.
    std::mt19937 random(7);
    for (char& ch : attachment) ch = char(random());
    const std::string file = dir.Path() + "/report.bin";
    // The stream is a temporary: it is closed at the end of this statement, so the file is
    // complete on disk before SendEMail reads it.
    std::ofstream(file, std::ios::binary) << attachment;

    const std::size_t before = Servers->Delivered("starttls").size();
    const std::string logBefore = Servers->Log("starttls");
    TMailParts parts;
    // Written into a mail header as it stands, the line break would end the subject and make the
    // rest a Bcc header with one more recipient.
    parts.Title = "Fehlerbericht – 墨 report\r\nBcc: someone@test.invalid";
    parts.Lines = {"Zeile eins: äöü", "第二行", "line three"};
    parts.AppendFromIP = true;
    parts.AttachmentFileName = file;
    ASSERT_TRUE(net.SendEMail(parts)) << ConsoleText();
    ASSERT_TRUE(WaitDelivered("starttls", before + 1));

    const QJsonObject mail = ReadMail(Servers->Delivered("starttls").back());
    // The two line-break characters vanish without a space in their place: "report\r\nBcc:"
    // becomes "reportBcc:", and the address is only text within the subject.
    EXPECT_EQ(mail["subject"].toString().toStdString(), "Fehlerbericht – 墨 reportBcc: someone@test.invalid");
    EXPECT_EQ(mail["from"].toString().toStdString(), "InApp <" + Servers->User() + ">");
    EXPECT_EQ(mail["to"].toString().toStdString(), "reports@test.invalid");
    const std::string body = mail["body"].toString().toStdString();
    EXPECT_NE(body.find("Zeile eins: äöü\n第二行\nline three\n"), std::string::npos) << body;
    EXPECT_NE(body.find("IP = 203.0.113.77"), std::string::npos) << body;
    const QJsonArray attachments = mail["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    // Equal hashes show that the 100 KB came back byte for byte after base64 encoding and
    // decoding.
    EXPECT_EQ(attachments[0].toObject()["sha256"].toString().toStdString(), Sha256(attachment));
    EXPECT_EQ(attachments[0].toObject()["encoding"].toString().toStdString(), "base64");
    EXPECT_EQ(statuses, std::vector<std::string>{"Information sent."});
    // Cuts off what was logged before this send, so that a login from an earlier test cannot
    // satisfy the checks below.
    const std::string log = Servers->Log("starttls").substr(logBefore.size());
    // Must be fatal and come first: find returns the largest possible value when nothing is found,
    // so the order check on the next line would also pass with no AUTH at all.
    ASSERT_NE(log.find("AUTH"), std::string::npos) << log;
    EXPECT_LT(log.find("STARTTLS"), log.find("AUTH"));
    EXPECT_EQ(ReadAll(Servers->Delivered("starttls").back()).find(Servers->Password()), std::string::npos);
    EXPECT_EQ(ConsoleText().find(Servers->Password()), std::string::npos);
}

// Sends through the server with implicit TLS and, in the same mail, names an attachment that does
// not exist. The send still has to report success.
TEST_F(Network, ImplicitTLSPortDelivers)
{
    TNetworkManager net(Jobs);
    net.SetConfig(Servers->MailConfig("implicit"));
    const std::size_t before = Servers->Delivered("implicit").size();
    TMailParts parts;
    parts.Title = "plain subject";
    parts.Lines = {"body"};
    parts.AttachmentFileName = "/nonexistent/file.txt";  // left out, the mail still goes
    ASSERT_TRUE(net.SendEMail(parts)) << ConsoleText();
    ASSERT_TRUE(WaitDelivered("implicit", before + 1));
    const QJsonObject mail = ReadMail(Servers->Delivered("implicit").back());
    EXPECT_EQ(mail["subject"].toString().toStdString(), "plain subject");
    // toArray gives an empty array for a missing key as well, so this holds whether the stored
    // mail has an empty list or none.
    EXPECT_TRUE(mail["attachments"].toArray().isEmpty());
}

struct RefusalCase {
    const char* Name;
    const char* Server;
    // Only the password is replaced and the user stays, so the login is really tried and turned
    // down. That makes this the one row in which AUTH may appear in the server's log.
    bool WrongPassword;
    bool NoAccount;
    bool AuthSent;        // the server saw a login attempt (only with the wrong password)
    const char* Reason;   // in the console line
};

// Each row breaks one thing about a send that would otherwise work. The first four fail before the
// login, so the account must never reach the server; the last two use the good server with a wrong
// or an empty account.
TEST_F(Network, RefusedSendsDeliverNothingAndGiveNothingAway)
{
    const RefusalCase cases[] = {
        {"no STARTTLS", "plain", false, false, false, "offers no STARTTLS"},
        {"foreign CA", "foreign", false, false, false, "certificate could not be verified"},
        {"wrong host name", "wronghost", false, false, false, "certificate could not be verified"},
        {"expired certificate", "expired", false, false, false, "certificate could not be verified"},
        {"wrong password", "starttls", true, false, true, "refused the account"},
        {"no account", "starttls", false, true, false, "no mail account"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Emptied for each row, so that the reason found below belongs to this row and not to the
        // one before.
        FConsole->Clear();
        TServicesConfig config = Servers->MailConfig(c.Server);
        if (c.WrongPassword) config.InApp.Password = "not-the-password";
        if (c.NoAccount) config.InApp = {};
        TNetworkManager net(Jobs);
        net.SetConfig(config);
        net.SetMailTimeout(std::chrono::milliseconds(5000));
        // The status callback reports a mail that was sent; a refused send has to stay silent here
        // and tell its reason on the console.
        bool informed = false;
        net.SetOnStatus([&](const std::string&) { informed = true; });
        const std::string logBefore = Servers->Log(c.Server);
        const std::size_t before = Servers->Delivered(c.Server).size();
        TMailParts parts;
        parts.Title = "refused";
        parts.Lines = {"must not arrive"};
        EXPECT_FALSE(net.SendEMail(parts));
        EXPECT_FALSE(informed);
        EXPECT_EQ(Servers->Delivered(c.Server).size(), before);
        const std::string logAfter = Servers->Log(c.Server).substr(logBefore.size());
        EXPECT_EQ(logAfter.find("AUTH") != std::string::npos, c.AuthSent) << logAfter;
        // DATA is the SMTP command that opens the message text, so without it no part of the mail
        // was handed over.
        EXPECT_EQ(logAfter.find("DATA"), std::string::npos);
        const std::string console = ConsoleText();
        EXPECT_NE(console.find(c.Reason), std::string::npos) << console;
        // The console line may give the reason but not the account, either password or the host
        // name, which is "localhost" for these servers.
        for (const std::string& secret : {Servers->Password(), Servers->User(), std::string("localhost"), std::string("not-the-password")})
            EXPECT_EQ(console.find(secret), std::string::npos) << secret << " in " << console;
    }
}

// PreConnect starts the first mail on its own thread, and SendEMail is called while that one is
// still held by the slow server. The second send may wait for the first, but only for a limited
// time, and neither mail may be lost.
TEST_F(Network, GuiSendWaitsAtMostFiveSecondsForTheAppStartMailAndBothArrive)
{
    TNetworkManager net(Jobs);
    net.SetConfig(Servers->MailConfig("slowdata"));
    // The last argument passes on PreConnect's second one, so true yields the line "fps". The text
    // given to PreConnect follows the lines filled in here, as the body check below expects.
    net.SetOnFillAppStartMail([](std::string& title, std::vector<std::string>& lines, bool fps) {
        title = "app start";
        lines = {"version=test", fps ? "fps" : "no fps"};
    });
    const std::size_t before = Servers->Delivered("slowdata").size();
    ASSERT_TRUE(net.PreConnect("system report line", true));
    EXPECT_FALSE(net.PreConnect("again", true));  // once per run
    // The count is already 1 when PreConnect returns, and the refused second call has added
    // nothing to it.
    EXPECT_EQ(Jobs.Count(), 1);                    // counted by the starter
    TMailParts parts;
    parts.Title = "gui send";
    parts.Lines = {"from the gui thread"};
    const auto start = Clock::now();
    EXPECT_TRUE(net.SendEMail(parts)) << ConsoleText();
    // At most 5 s of waiting, then its own send, which the server holds 3 s.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(5000 + 3000 + 2500));
    ASSERT_TRUE(WaitDelivered("slowdata", before + 2));
    std::vector<std::string> subjects;
    for (std::size_t i = before; i < before + 2; ++i)
        subjects.push_back(ReadMail(Servers->Delivered("slowdata")[i])["subject"].toString().toStdString());
    // Both mails can be under way at the same time, so their order of arrival is open. Sorting
    // makes the comparison independent of it.
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(subjects, (std::vector<std::string>{"app start", "gui send"}));
    for (std::size_t i = before; i < before + 2; ++i) {
        const QJsonObject mail = ReadMail(Servers->Delivered("slowdata")[i]);
        if (mail["subject"].toString() != "app start") continue;
        EXPECT_EQ(mail["to"].toString().toStdString(), "usage@test.invalid");
        const std::string body = mail["body"].toString().toStdString();
        EXPECT_NE(body.find("version=test\nfps\nsystem report line\n"), std::string::npos) << body;
        EXPECT_NE(body.find("IP = unknown"), std::string::npos) << body;  // no lookup page: no address, no names
    }
}

// The manager is held by pointer so that its destructor can be timed on its own. It has to end the
// running mail thread, even though the server never answers, before it returns.
TEST_F(Network, QuittingWithASilentServerEndsWithinTheQuitWait)
{
    TServicesConfig config = Servers->MailConfig("starttls");
    config.MailPort = Servers->Port("silent");
    auto net = std::make_unique<TNetworkManager>(Jobs);
    net->SetConfig(config);
    ASSERT_TRUE(net->PreConnect("report", false));
    const auto start = Clock::now();
    net.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(16));
    // The counter is back at 0, so the thread has ended its job and nothing still uses the
    // destroyed manager.
    EXPECT_EQ(Jobs.Count(), 0);
}

// Uses the same silent server as the quit test, but calls FinishPreConnect directly. This has to
// end the thread within 2.5 s, where quitting is allowed up to 16 s, and return only when the job
// is over.
TEST_F(Network, AbortedMailThreadStopsAtOnce)
{
    TServicesConfig config = Servers->MailConfig("starttls");
    config.MailPort = Servers->Port("silent");
    TNetworkManager net(Jobs);
    net.SetConfig(config);
    ASSERT_TRUE(net.PreConnect("report", false));
    const auto start = Clock::now();
    net.FinishPreConnect();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(Jobs.Count(), 0);
}

TEST_F(Network, AddressLookupTakesOnlyAValidAddressFromMemory)
{
    struct Page {
        const char* Body;
        const char* Marker;
        const char* Expected;
    };
    const Page pages[] = {
        {"IP Address: 203.0.113.9\n", "IP Address: ", "203.0.113.9"},
        {"<p>IP：198.51.100.20</p>", "IP：", "198.51.100.20"},
        {"<span \"fz24\">192.0.2.1</span>", "\"fz24\">", "192.0.2.1"},
        {"IP Address: 999.1.2.3", "IP Address: ", ""},
        {"IP Address: 12.34", "IP Address: ", ""},
        {"IP Address: 2001:db8::1 is yours", "IP Address: ", "2001:db8::1"},
        {"no marker here 10.0.0.1", "IP Address: ", ""},
        {"my-host.example.org", "", ""},
    };
    TNetworkManager net(Jobs);
    for (const auto& p : pages) {
        SCOPED_TRACE(p.Body);
        Servers->Serve("ip/one.html", p.Body);
        TServicesConfig config;
        config.Lookup[0] = {Servers->Https("/ip/one.html"), p.Marker};
        config.CAFile = Servers->CAFile();
        // The same manager serves all rows and each expects its own address, so a new
        // configuration has to drop the address kept from the row before.
        net.SetConfig(config);
        // The number counts from 1 and asks just that lookup entry, here Lookup[0]. It gives an
        // empty string on failure, where GetIP() without a number gives "unknown".
        EXPECT_EQ(net.GetIP(1), p.Expected);
        EXPECT_EQ(net.GetIP(), *p.Expected ? std::string(p.Expected) : std::string("unknown"));
    }
    // The second page answers when the first gives nothing; the first answer is kept.
    Servers->Serve("ip/two.html", "IP Address: 203.0.113.5");
    TServicesConfig config;
    config.Lookup[0] = {Servers->Https("/missing.html"), "IP Address: "};
    config.Lookup[1] = {Servers->Https("/ip/two.html"), "IP Address: "};
    config.CAFile = Servers->CAFile();
    net.SetConfig(config);
    EXPECT_EQ(net.GetIP(), "203.0.113.5");
    // The page now holds .6, yet the next call must still return .5: once an address is known, the
    // page is not asked again.
    Servers->Serve("ip/two.html", "IP Address: 203.0.113.6");
    EXPECT_EQ(net.GetIP(), "203.0.113.5");
}

TEST(MailSubject, ControlCharactersAreRemoved)
{
    // The literal is split after \x7f because a hex escape takes every hex digit that follows, and
    // "c" is one. CR, LF, tab and DEL are removed, while the space stays.
    EXPECT_EQ(TNetworkManager::CleanSubject("a\r\nBcc: x\tb\x7f" "c"), "aBcc: xbc");
    // The bytes of UTF-8 characters lie above 127 and are negative where char is signed, so a
    // simple "less than 32" test would wrongly remove them.
    EXPECT_EQ(TNetworkManager::CleanSubject("墨 ü"), "墨 ü");
}

// --- fetching over https ---

TEST_F(Network, DownloadIsWholeOrNothingAndHttpsOnly)
{
    TTempDir dir;
    std::string payload(300 * 1024, '\0');
    std::mt19937 random(11);
    for (char& ch : payload) ch = char(random());
    Servers->Serve("files/payload.bin", payload);
    TFetchOptions options;
    options.CAFile = Servers->CAFile();
    // Short limits, so that the server that never answers is given up within the 8 s allowed for
    // each row below.
    options.Timeouts = {2, 4};
    const std::string target = dir.Path() + "/payload.bin";
    TFetchResult r = DownloadHttpsToFile(Servers->Https("/files/payload.bin"), target, options);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(Sha256(ReadAll(target)), Sha256(payload));
    // Removed so that the checks for a missing file below speak about the refused downloads and
    // not about this one.
    fs::remove(target);

    struct Bad {
        std::string URL;
        const char* Why;
    };
    // The first five begin as proper https requests and go wrong later: in the transfer, at a
    // redirect, by status or by silence. The last four are not https addresses at all.
    const Bad bad[] = {
        {Servers->Https("/special/truncated"), "cut short"},
        {Servers->Https("/special/to-http"), "redirect to http"},
        {Servers->Https("/special/to-file"), "redirect to file"},
        {Servers->Https("/missing.bin"), "404"},
        {Servers->Https("/special/silent"), "silent"},
        {"http://localhost:" + std::to_string(Servers->Port("https")) + "/files/payload.bin", "http"},
        {"file:///etc/hostname", "file"},
        {"ftp://localhost/x", "ftp"},
        {"C:\\x", "windows path"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.Why);
        const auto start = Clock::now();
        r = DownloadHttpsToFile(b.URL, target, options);
        EXPECT_FALSE(r.Ok);
        EXPECT_FALSE(r.Error.empty());
        EXPECT_FALSE(fs::exists(target));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(8));
    }
    // Looks at the whole folder, which also catches a partial file left behind under some other
    // name.
    EXPECT_TRUE(fs::is_empty(dir.Path()));

    // An https redirect is followed.
    r = DownloadHttpsToFile(Servers->Https("/special/to-www/files/payload.bin"), target, options);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(Sha256(ReadAll(target)), Sha256(payload));
    fs::remove(target);

    // Aborted part-way: no file.
    std::atomic<bool> abort{false};
    options.Abort = &abort;
    // The second limit goes up from 4 to 30, so that the slow transfer is ended by the abort flag
    // and not by a timeout, which would give another error than "cancelled".
    options.Timeouts = {2, 30};
    options.Progress = [&](std::uint64_t received, std::uint64_t) {
        // Waits for more than 20 bytes, so the abort comes in the middle of a transfer and not
        // before it has begun.
        if (received > 20) abort = true;
    };
    r = DownloadHttpsToFile(Servers->Https("/special/slow"), target, options);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, "cancelled");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST_F(Network, MemoryFetchIsCappedAndRefusesForeignCertificates)
{
    Servers->Serve("big.txt", std::string(70 * 1024, 'a'));
    TFetchOptions options;
    options.CAFile = Servers->CAFile();
    // The file has 71680 bytes and the limit is 65536: the fetch must fail as a whole, not return
    // the first 64 KB. With 81920 allowed, the same file arrives complete.
    TFetchResult r = FetchHttps(Servers->Https("/big.txt"), 64 * 1024, options);
    EXPECT_FALSE(r.Ok);
    r = FetchHttps(Servers->Https("/big.txt"), 80 * 1024, options);
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Body.size(), 70u * 1024);
    options.CAFile.clear();  // the system's store does not know the test authority
    r = FetchHttps(Servers->Https("/big.txt"), 80 * 1024, options);
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Error.find("certificate"), std::string::npos) << r.Error;
}

// --- the update check ---

std::string InfoDate(std::chrono::sys_seconds t)
{
    // Rounding down to the day splits the time into a date and a time of day. Seconds are dropped
    // in the text: 19:05:42 on 13 December 2026 becomes "13-12-2026 19:05".
    const auto day = std::chrono::floor<std::chrono::days>(t);
    const std::chrono::year_month_day ymd(day);
    const std::chrono::hh_mm_ss hms(t - day);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u-%02u-%04d %02d:%02d", unsigned(ymd.day()), unsigned(ymd.month()), int(ymd.year()),
                  int(hms.hours().count()), int(hms.minutes().count()));
    return buf;
}

TEST_F(Network, UpdateCheckOutcomes)
{
    TAutoUpdater updater;
    // The build time is the yardstick: a served date counts as newer only when it is more than an
    // hour later. For a build at 10:00:30, one hour on is written as 11:00 and gives 0, and a
    // minute more is written as 11:01 and gives 1.
    const auto build = updater.BuildTime;
    struct Case {
        const char* Name;
        std::string Folder;     // under the web root, or a special path
        std::string Info;       // the served "updateinfo64.ini"; none for special paths
        int Result;
        long Status;
        bool ShowError;
    };
    const Case cases[] = {
        {"an hour after the build", "/u1/", "[default]\ndate=" + InfoDate(build + std::chrono::seconds(3600)) + "\nupdater=get.html\n", 0, 0, true},
        {"a minute later", "/u2/", "[default]\ndate=" + InfoDate(build + std::chrono::seconds(3660)) + "\nupdater=get.html\n", 1, 0, true},
        {"no date", "/u3/", "[default]\nupdater=get.html\n", 0, 0, true},
        {"empty body", "/u4/", "", -1, 0, false},
        {"missing", "/u5/", "-", -1, 404, true},
        {"silent server", "/special/silent/", "-", -1, 0, true},
        {"redirect to http", "/special/to-http/", "-", -1, 0, true},
        {"redirect to file", "/special/to-file/", "-", -1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // "-" means that nothing is served, whereas an empty string serves an empty file.
        // substr(1) drops the leading slash, so "/u1/" becomes "u1/updateinfo64.ini" below the web
        // root.
        if (c.Info != "-") Servers->Serve(c.Folder.substr(1) + "updateinfo64.ini", c.Info);
        TServicesConfig config;
        config.UpdateServer1 = Servers->Https(c.Folder);
        config.UpdateServer2 = Servers->Https("/elsewhere/");
        config.CAFile = Servers->CAFile();
        updater.SetConfig(config);
        const auto start = Clock::now();
        const TUpdateCheck check = updater.CheckForNewUpdate(0);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
        EXPECT_EQ(check.Result, c.Result) << check.Error;
        // The status is 0 for a check that worked, not 200; among these rows only the missing file
        // carries a code.
        EXPECT_EQ(check.HttpStatus, c.Status);
        // ShowError is compared for failed checks only. The empty answer is the one failure here
        // that is not to be shown.
        if (c.Result == -1) {
            EXPECT_EQ(check.ShowError, c.ShowError);
        }
    }
    // The page "Update" opens: the server's own https folder and nothing else.
    const std::pair<const char*, bool> names[] = {{"get.html", true}, {"beta/get.html", true}, {"../x", false},
                                                  {"https://evil.example/x", false}, {"/etc/passwd", false}, {"a b", false}};
    for (const auto& [name, ok] : names) {
        // The date is long before the build, so the check gives 0. The page address must be
        // available all the same, since it depends on the name just read and not on an update
        // being found.
        Servers->Serve("u6/updateinfo64.ini", std::string("[default]\ndate=01-01-2000 00:00\nupdater=") + name + "\n");
        TServicesConfig config;
        config.UpdateServer1 = Servers->Https("/u6/");
        config.CAFile = Servers->CAFile();
        updater.SetConfig(config);
        ASSERT_EQ(updater.CheckForNewUpdate(0).Result, 0);
        // An accepted name is appended to the server's folder. A name that climbs out, starts at
        // the root, brings its own host or contains a space gives an empty address.
        EXPECT_EQ(updater.UpdaterPageURL(), ok ? Servers->Https("/u6/") + name : std::string()) << name;
    }
}

TEST(UpdateServers, IndexOnePicksServerTwoAndTheRestServerOne)
{
    TServicesConfig config;
    config.UpdateServer1 = "https://one.example.org/rudo";
    config.UpdateServer2 = "https://two.example.org/files/rudo/";
    TAutoUpdater updater(config);
    for (const auto& [index, folder] : std::vector<std::pair<int, std::string>>{
             {0, "https://one.example.org/rudo/"}, {1, "https://two.example.org/files/rudo/"}, {2, "https://one.example.org/rudo/"}, {-3, "https://one.example.org/rudo/"}}) {
        // Only 1 selects the second server; 2 and -3 fall back to the first. The folder ends in
        // exactly one slash, whether or not the configured address had one.
        updater.SetServerIndex(index);
        EXPECT_EQ(updater.HostServer().Folder, folder) << index;
    }
    TServicesConfig local;
    local.UpdateLocalFolder = "/srv/update";
    updater.SetConfig(local);
    EXPECT_EQ(updater.HostServer().Folder, "/srv/update/");
    EXPECT_EQ(updater.HostServer().ServerType, TServerType::stLocal);
    // With nothing configured there is no server to ask, so the check has to report failure by
    // itself.
    updater.SetConfig({});
    EXPECT_FALSE(updater.Available());
    EXPECT_EQ(updater.CheckForNewUpdate(0).Result, -1);
}

TEST(UpdateDate, ParsesDayMonthYearHourMinute)
{
    using namespace std::chrono;
    EXPECT_EQ(ParseUpdateDate("13-12-2026 19:05"), sys_days(2026y / 12 / 13) + hours(19) + minutes(5));
    // The whole text must match: a year in front, day 32, hour 25, a missing time or one extra
    // character each give no value.
    for (const char* bad : {"", "2026-12-13 19:05", "32-01-2026 10:00", "13-12-2026 25:00", "13-12-2026", "13-12-2026 10:00x"})
        EXPECT_FALSE(ParseUpdateDate(bad).has_value()) << bad;
}

// Both times are passed in, so the result does not depend on the clock of the machine. The limits
// are strict: exactly 1440 minutes is not yet due, 1441 is. Unknown choices such as 7 and -1 count
// as never.
TEST(UpdateSchedule, StartUpChecksByThePaintersChoice)
{
    using namespace std::chrono;
    const system_clock::time_point last = sys_days(2026y / 12 / 1) + hours(8);
    struct TCase {
        int Option;
        minutes Since;
        bool Due;
    };
    const TCase cases[] = {
        {0, minutes(0), true},         {0, minutes(-5), true},  // every start, whatever the clock says
        {1, minutes(1440), false},     {1, minutes(1441), true},   // daily: more than a day
        {2, minutes(10080), false},    {2, minutes(10081), true},  // weekly: more than a week
        {2, minutes(1441), false},     {3, minutes(100000), false}, // never
        {7, minutes(100000), false},   {-1, minutes(100000), false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NeedCheckUpdateOnStart(c.Option, last, last + c.Since), c.Due) << c.Option << " after " << c.Since.count() << " min";
    // A last check never made (the stored "False") is long past.
    EXPECT_TRUE(NeedCheckUpdateOnStart(2, system_clock::time_point{}, last));
}

} // namespace
} // namespace quillora
