// The services file: what it turns on, what it leaves off, and that it stays private.
#include "services/ServicesConfig.h"
#include "services/TLSOptions.h"

#include "foundation/Console.h"
#include "foundation/TestTempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

namespace quillora {
namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 0777;
}

std::string ConsoleText(TConsole& console)
{
    console.FlushThreadBuffer();
    std::string all;
    for (const auto& line : console.Lines()) all += line.Text + "\n";
    return all;
}

class ServicesFile : public ::testing::Test {
protected:
    void SetUp() override { SetConsole(FConsole.get()); }
    void TearDown() override { SetConsole(nullptr); }
    void Write(const std::string& text, mode_t mode)
    {
        std::ofstream(Path, std::ios::binary) << text;
        ::chmod(Path.c_str(), mode);
    }
    std::unique_ptr<TConsole> FConsole = std::make_unique<TConsole>();
    TTempDir Dir;
    std::string Path = Dir.Path() + "/Services.cfg";
};

TEST_F(ServicesFile, MissingFileIsCreatedEmptyAndPrivateWithEveryServiceOff)
{
    const TServicesConfig c = LoadServicesConfig(Path);
    EXPECT_EQ(ModeOf(Path), 0600u);
    std::ifstream in(Path);
    EXPECT_EQ(in.peek(), std::ifstream::traits_type::eof());
    EXPECT_FALSE(c.CanSendReports());
    EXPECT_FALSE(c.CanSendUsage());
    EXPECT_FALSE(c.CanCheckUpdates());
    EXPECT_FALSE(c.CanMail(TEmailAccount::Install, c.UsageMailbox));
    EXPECT_TRUE(c.CAFile.empty());
}

TEST_F(ServicesFile, ReadsEveryKeyAndTightensAWideFileWithoutNamingValues)
{
    Write("[Mail]\nHost=mail.example.org\nPort=465\nReportMailbox=reports@example.org\nUsageMailbox=usage@example.org\n"
          "[InApp]\nUser=inapp@example.org\nPassword=s3cret pass\n"
          "[Install]\nUser=install@example.org\nPassword=pw2\n"
          "[Update]\nServer1=https://one.example.org/rudo/\nServer2=https://two.example.org/files/rudo/\n"
          "LocalFolder=/srv/update/\nLogPage=https://example.org/log\n"
          "[Lookup]\nPage1=https://ip.example.org/\nMarker1=IP Address: \nPage2=https://ip2.example.org/\nMarker2=IP：\n"
          "[TLS]\nCAFile=/etc/test-ca.pem\n[Links]\nWelcome=https://example.org/w\nHelp=https://example.org/h\nSupport=https://example.org/s\n"
          "ForumFeed=https://forum.example.org/rss\nBlogFeed=https://example.org/1/feed\n"
          "[Cloud]\nHost=ftp.example.org\nPort=2121\nUser=cloud-user\nPassword=cl0ud pw\nFolders= ~/art ; ;/srv/shared \n",
          0644);
    const TServicesConfig c = LoadServicesConfig(Path);
    EXPECT_EQ(ModeOf(Path), 0600u);
    EXPECT_EQ(c.MailHost, "mail.example.org");
    EXPECT_EQ(c.MailPort, 465);
    EXPECT_EQ(c.ReportMailbox, "reports@example.org");
    EXPECT_EQ(c.UsageMailbox, "usage@example.org");
    EXPECT_EQ(c.InApp.User, "inapp@example.org");
    EXPECT_EQ(c.InApp.Password, "s3cret pass");
    EXPECT_EQ(c.Install.Password, "pw2");
    EXPECT_FALSE(c.SystemCheck.Usable());
    EXPECT_EQ(c.UpdateServer1, "https://one.example.org/rudo/");
    EXPECT_EQ(c.UpdateServer2, "https://two.example.org/files/rudo/");
    EXPECT_EQ(c.UpdateLocalFolder, "/srv/update/");
    EXPECT_EQ(c.UpdateLogPage, "https://example.org/log");
    EXPECT_EQ(c.Lookup[0].URL, "https://ip.example.org/");
    EXPECT_EQ(c.Lookup[0].Marker, "IP Address:");
    EXPECT_EQ(c.Lookup[1].Marker, "IP：");
    EXPECT_TRUE(c.Lookup[2].URL.empty());
    EXPECT_EQ(c.CAFile, "/etc/test-ca.pem");
    EXPECT_EQ(c.WelcomePage, "https://example.org/w");
    EXPECT_EQ(c.HelpPage, "https://example.org/h");
    EXPECT_EQ(c.SupportPage, "https://example.org/s");
    EXPECT_EQ(c.ForumFeed, "https://forum.example.org/rss");
    EXPECT_EQ(c.BlogFeed, "https://example.org/1/feed");
    EXPECT_TRUE(c.CanSendReports());
    EXPECT_TRUE(c.CanSendUsage());
    EXPECT_TRUE(c.CanMail(TEmailAccount::Install, c.UsageMailbox));
    EXPECT_FALSE(c.CanMail(TEmailAccount::SystemCheck, c.UsageMailbox));
    EXPECT_EQ(c.CloudHost, "ftp.example.org");
    EXPECT_EQ(c.CloudPort, 2121);
    EXPECT_EQ(c.CloudUser, "cloud-user");
    EXPECT_EQ(c.CloudPassword, "cl0ud pw");
    EXPECT_EQ(c.CloudFolders, (std::vector<std::string>{"~/art", "/srv/shared"}));
    const std::string console = ConsoleText(*FConsole);
    EXPECT_NE(console.find("private"), std::string::npos);
    for (const char* secret : {"s3cret", "pw2", "inapp@", "mail.example.org", "cl0ud", "ftp.example.org"}) EXPECT_EQ(console.find(secret), std::string::npos) << secret;
}

TEST_F(ServicesFile, AddressesThatAreNotHttpsAndBadPortsTurnTheirServiceOff)
{
    Write("[Mail]\nHost=mail.example.org\nPort=99999\nReportMailbox=r@example.org\n[InApp]\nUser=u\nPassword=p\n"
          "[Update]\nServer1=http://one.example.org/\nServer2=file:///tmp/x/\nLogPage=ftp://example.org/\n"
          "[Lookup]\nPage1=http://ip.example.org/\n[Links]\nForumFeed=http://forum.example.org/rss\nBlogFeed=file:///etc/hostname\n"
          "[Cloud]\nHost=ftp.example.org\nPort=70000\nUser=u\nPassword=p\n",
          0600);
    const TServicesConfig c = LoadServicesConfig(Path);
    EXPECT_FALSE(c.CanSendReports());
    EXPECT_TRUE(c.UpdateServer1.empty());
    EXPECT_TRUE(c.UpdateServer2.empty());
    EXPECT_TRUE(c.UpdateLogPage.empty());
    EXPECT_TRUE(c.Lookup[0].URL.empty());
    EXPECT_TRUE(c.ForumFeed.empty());
    EXPECT_TRUE(c.BlogFeed.empty());
    EXPECT_FALSE(c.CanCheckUpdates());
    EXPECT_TRUE(c.CloudHost.empty());
    const std::string console = ConsoleText(*FConsole);
    EXPECT_NE(console.find("Update/Server1 is not an https address"), std::string::npos);
    EXPECT_NE(console.find("Mail/Port"), std::string::npos);
    EXPECT_NE(console.find("Cloud/Port"), std::string::npos);
    EXPECT_EQ(console.find("one.example.org"), std::string::npos);
}

TEST_F(ServicesFile, AnUnreadableFileTurnsEverythingOff)
{
    Write("[Mail]\nHost=mail.example.org\nReportMailbox=r@example.org\n[InApp]\nUser=u\nPassword=p\n", 0000);
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    const TServicesConfig c = LoadServicesConfig(Path);
    EXPECT_FALSE(c.CanSendReports());
    EXPECT_NE(ConsoleText(*FConsole).find("could not be read"), std::string::npos);
}

TEST(HttpsAddress, OnlyHttpsWithAHost)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/", true}, {"HTTPS://example.org/x", true}, {"https://127.0.0.1:8443/u", true},
        {"http://example.org/", false}, {"file:///etc/passwd", false},    {"ftp://example.org/", false},
        {"C:\\x", false},               {"https://", false},              {"https:///path", false},
        {"https://a b/", false},        {"", false},                      {"example.org", false},
    };
    for (const auto& [url, ok] : cases) EXPECT_EQ(IsHttpsURL(url), ok) << url;
}

} // namespace
} // namespace quillora
