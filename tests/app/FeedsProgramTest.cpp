// The welcome window's news feeds in the assembled program, against local https servers with a
// certificate authority made for the run: the newest rows appear as plain titles, only web links
// open, hostile or broken feeds show "Error loading" and keep the rows there were, a feed
// without an address is not offered, and quitting does not wait for a server that hangs.
#include "ProgramFixture.h"
#include "UrlCatcher.h"
#include "services/NetTestServers.h"

#include "services/FormWelcome.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace quillora::test {
namespace {

namespace fs = std::filesystem;

// Titles and links go into the XML unescaped, so callers escape what should reach a row as text
// and can also pass an entity reference such as "&x;" to be expanded. The prolog lands between the
// XML declaration and the root element, the only place where a document type may stand.
std::string Feed(const std::vector<std::pair<std::string, std::string>>& items, const std::string& prolog = {})
{
    std::string doc = "<?xml version=\"1.0\"?>\n" + prolog + "<rss version=\"2.0\"><channel><title>News</title>\n";
    for (const auto& [title, link] : items) doc += "<item><title>" + title + "</title><link>" + link + "</link></item>\n";
    return doc + "</channel></rss>\n";
}

// Numbering starts at 1 while rows count from 0: row 2 of the list is "Topic 3" with the link
// ending in /t/3.
std::vector<std::pair<std::string, std::string>> Topics(int count)
{
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 1; i <= count; ++i)
        items.emplace_back("Topic " + std::to_string(i), "https://forum.example.org/t/" + std::to_string(i));
    return items;
}

// Uses the error_code overloads, so a folder that is missing or can't be read yields an empty or
// shorter set instead of an exception that would end the test.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> all;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) all.insert(it->path().string());
    return all;
}

// Runs the program against two local servers that the whole suite shares. A test first sets what
// they serve, then writes the services file, and only then starts the program, which reads the
// feed addresses and the authority file from there. FeedState is 0 while a refresh runs, 1 after a
// good one and -1 after a failed one or for a feed without an address.
class FeedsProgram : public TProgramFixture {
protected:
    static void SetUpTestSuite()
    {
        TProgramFixture::SetUpTestSuite();
        // A temporary folder of the suite's own, to see that no feed lands there.
        static QTemporaryDir work, temp;
        // Two separate servers let a test shut the blog's down while the forum's goes on
        // answering.
        Forum = std::make_unique<TNetTestServers>();
        Blog = std::make_unique<TNetTestServers>();
        // QDir::tempPath() follows TMPDIR, so from here on it names the suite's own folder. The
        // authority file lies in the other directory and therefore never turns up in the scans of
        // this one.
        qputenv("TMPDIR", temp.path().toUtf8());
        // One file trusting both servers' authorities.
        CAFile = work.path().toStdString() + "/ca.pem";
        std::ofstream ca(CAFile, std::ios::binary);
        for (auto* s : {Forum.get(), Blog.get()}) ca << std::ifstream(s->CAFile()).rdbuf();
    }
    static void TearDownTestSuite()
    {
        Forum.reset();
        Blog.reset();
    }
    // Grabs of the window for a look, when QUILLORA_TEST_GRABS names a folder.
    void Grab(QWidget& w, const char* name)
    {
        const QString folder = qEnvironmentVariable("QUILLORA_TEST_GRABS");
        if (!folder.isEmpty()) w.grab().save(folder + "/" + QString::fromLatin1(name));
    }
    void SetUp() override
    {
        TProgramFixture::SetUp();
        // All four schemes go to the catcher, so a script or file link that did get opened would
        // be recorded there and fail the test, and no real browser starts for the web links.
        for (const char* scheme : {"https", "http", "javascript", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &Catcher, "Open");
    }
    void TearDown() override
    {
        // The handlers point at this fixture's Catcher, so they have to go before it is destroyed
        // with the fixture.
        for (const char* scheme : {"https", "http", "javascript", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        TProgramFixture::TearDown();
    }
    static std::string ServicesFile() { return Home() + "/Quillora/Quillora x64/Config/Services.cfg"; }
    // Replaces the whole file. Each entry in links must end with a newline, or the [TLS] header
    // would run on from the last address.
    static void WriteServices(const std::string& links)
    {
        fs::create_directories(fs::path(ServicesFile()).parent_path());
        std::ofstream(ServicesFile(), std::ios::binary | std::ios::trunc) << "[Links]\n" << links << "[TLS]\nCAFile=" << CAFile << "\n";
        ::chmod(ServicesFile().c_str(), 0600);
    }
    TFormWelcome& Welcome() { return Program->Welcome(); }
    QStringList Titles(TNewsFeed feed)
    {
        QStringList out;
        QTreeWidget& list = Welcome().FeedList(feed);
        for (int i = 0; i < list.topLevelItemCount(); ++i) out << list.topLevelItem(i)->text(0);
        return out;
    }
    // Clicks the feed's caption ("Latest Topics", "Latest Entries") and waits for the refresh's end.
    bool RefreshByCaption(TNewsFeed feed, const char* button)
    {
        auto* caption = Welcome().findChild<QPushButton*>(QString::fromLatin1(button));
        if (!caption || !caption->isVisible()) return false;
        QTest::mouseClick(caption, Qt::LeftButton);
        // The click has to set the state to 0 before it returns. Without this check the wait below
        // could end at once on the result of the previous refresh, and a button that does nothing
        // would pass.
        if (Welcome().FeedState(feed) != 0) return false;
        return WaitUntil([&] { return Welcome().FeedState(feed) != 0; }, 30000);
    }
    // The state alone doesn't tell a failure, since a feed without an address is at -1 too; the
    // visible message makes the difference.
    bool ShowsErrorLoading(TNewsFeed feed)
    {
        return Welcome().FeedState(feed) == -1 && Welcome().FeedMessage(feed).isVisible() &&
               Welcome().FeedMessage(feed).text() == "Error loading";
    }
    // The row is scrolled into view first because visualItemRect is in viewport coordinates and a
    // row outside it can't be hit. The click goes to the viewport, the widget that receives an
    // item view's mouse events.
    void ClickRow(TNewsFeed feed, int row)
    {
        QTreeWidget& list = Welcome().FeedList(feed);
        list.scrollToItem(list.topLevelItem(row));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.topLevelItem(row)).center());
    }
    bool AnyFileHolds(const std::set<std::string>& files, const std::string& text)
    {
        for (const std::string& f : files) {
            std::ifstream in(f, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            if (s.str().find(text) != std::string::npos) return true;
        }
        return false;
    }

    TUrlCatcher Catcher;
    // The first test destroys Blog to play a server that is gone, so it is null for what runs
    // afterwards; the second test relies on Forum only.
    static inline std::unique_ptr<TNetTestServers> Forum, Blog;
    static inline std::string CAFile;
};

TEST_F(FeedsProgram, FeedsFillTheWelcomeWindowAndHostileFeedsChangeNothing)
{
    ASSERT_TRUE(Forum->Ready() && Blog->Ready());
    const std::string marker = "MARKER-" + std::to_string(::getpid()) + "-SECRET";
    const std::string markerFile = QDir::tempPath().toStdString() + "/marker.txt";
    std::ofstream(markerFile) << marker;
    Forum->Serve("rss", Feed(Topics(25)));
    // The first title is escaped once, so after parsing it holds literal tags, and the list must
    // show them as characters rather than as bold text. The file link names a file that really
    // exists, so a missing target can't be why nothing opens.
    Blog->Serve("1/feed", Feed({{"Plain &lt;b&gt;bold&lt;/b&gt; &amp; more", "https://blog.example.org/a"},
                                {"Script link", "javascript:alert(1)"},
                                {"File link", "file://" + markerFile}}));
    WriteServices("ForumFeed=" + Forum->Https("/rss") + "\nBlogFeed=" + Blog->Https("/1/feed") + "\n");
    // Taken after the marker file is written and before the program starts, so the later
    // difference holds only what appeared while it ran.
    const std::set<std::string> tempBefore = FilesIn(QDir::tempPath().toStdString());

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // The first start shows the welcome window, which refreshes both feeds.
    ASSERT_TRUE(WaitUntil([&] { return Welcome().isVisible(); }, 10000)) << "the welcome window did not show";
    ASSERT_TRUE(WaitUntil([&] {
        return Welcome().FeedState(TNewsFeed::Forum) == 1 && Welcome().FeedState(TNewsFeed::Blog) == 1;
    }, 30000)) << "forum " << Welcome().FeedState(TNewsFeed::Forum) << ", blog " << Welcome().FeedState(TNewsFeed::Blog);
    EXPECT_TRUE(Welcome().FeedList(TNewsFeed::Forum).isVisible());
    QStringList ten;
    for (int i = 1; i <= 10; ++i) ten << QStringLiteral("Topic %1").arg(i);
    // Of the 25 topics served only the first ten are listed, in the feed's order.
    EXPECT_EQ(Titles(TNewsFeed::Forum), ten);
    const QStringList blog{"Plain <b>bold</b> & more", "Script link", "File link"};
    EXPECT_EQ(Titles(TNewsFeed::Blog), blog);
    Grab(Welcome(), "feeds-loaded.png");

    // Clicking a row opens its web link; a script or file link opens nothing.
    ClickRow(TNewsFeed::Blog, 1);
    ClickRow(TNewsFeed::Blog, 2);
    // The links that must stay shut are clicked first, while the catcher is still empty; the two
    // web links after them show that such clicks do arrive.
    EXPECT_TRUE(Catcher.Opened.isEmpty()) << Catcher.Opened.join(' ').toStdString();
    ClickRow(TNewsFeed::Blog, 0);
    ClickRow(TNewsFeed::Forum, 2);
    EXPECT_EQ(Catcher.Opened, QStringList({"https://blog.example.org/a", "https://forum.example.org/t/3"}));

    // Feeds that fail: the message shows, the rows of the last good refresh stay.
    const std::string billion = R"(<!DOCTYPE rss [ <!ENTITY a "lol"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">
<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">
<!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;"><!ENTITY h "&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;">]>
)";
    // The first body would pull the marker file's text into a title through an external entity. In
    // the second each entity repeats the one before ten times, so &h; stands for 10^7 copies of
    // "lol", some 30 million characters. The last isn't XML at all.
    const std::pair<const char*, std::string> failing[] = {
        {"a local file through a document type",
         Feed({{"&x;", "https://forum.example.org/x"}}, "<!DOCTYPE rss [<!ENTITY x SYSTEM \"file://" + markerFile + "\">]>\n")},
        {"billion laughs", Feed({{"&h;", "https://forum.example.org/x"}}, billion)},
        {"not XML", "this is no feed <<<"},
    };
    for (const auto& [name, body] : failing) {
        SCOPED_TRACE(name);
        Forum->Serve("rss", body);
        ASSERT_TRUE(RefreshByCaption(TNewsFeed::Forum, "Button_Latest_Forum"));
        EXPECT_TRUE(ShowsErrorLoading(TNewsFeed::Forum));
        EXPECT_EQ(Titles(TNewsFeed::Forum), ten);
    }
    EXPECT_TRUE(ConsoleShows("Error in GetRSSFeed: ")) << "the failures are logged";
    // The marker in a title would mean that the external entity had been resolved and the local
    // file read.
    for (TNewsFeed feed : {TNewsFeed::Forum, TNewsFeed::Blog})
        for (const QString& title : Titles(feed)) EXPECT_FALSE(title.contains(QString::fromStdString(marker)));

    // A server gone (its port closed): the same.
    Blog.reset();
    ASSERT_TRUE(RefreshByCaption(TNewsFeed::Blog, "Button_Latest_Blog"));
    EXPECT_TRUE(ShowsErrorLoading(TNewsFeed::Blog));
    EXPECT_EQ(Titles(TNewsFeed::Blog), blog);
    Grab(Welcome(), "feeds-error.png");

    // And a good feed again replaces the rows.
    Forum->Serve("rss", Feed(Topics(3)));
    // Three topics after ten: leftovers of the longer list would show if the rows were merged
    // instead of replaced.
    ASSERT_TRUE(RefreshByCaption(TNewsFeed::Forum, "Button_Latest_Forum"));
    EXPECT_EQ(Welcome().FeedState(TNewsFeed::Forum), 1);
    EXPECT_FALSE(Welcome().FeedMessage(TNewsFeed::Forum).isVisible());
    EXPECT_EQ(Titles(TNewsFeed::Forum), QStringList({"Topic 1", "Topic 2", "Topic 3"}));

    // No feed was written to the temporary folder.
    std::set<std::string> added;
    for (const std::string& f : FilesIn(QDir::tempPath().toStdString()))
        if (!tempBefore.count(f)) added.insert(f);
    EXPECT_FALSE(AnyFileHolds(added, "Topic 1")) << "a feed was written to the temporary folder";
    for (const std::string& f : added) EXPECT_FALSE(f.ends_with(".xml")) << f;
}

// Forum's request is left hanging on purpose and the program is quit in the middle of it, with the
// time taken until it is fully destroyed.
TEST_F(FeedsProgram, AFeedWithoutAnAddressIsNotOfferedAndQuittingDoesNotWaitForAHangingOne)
{
    ASSERT_TRUE(Forum->Ready());
    // The forum's server holds its answer for 30 s; the blog has no address.
    WriteServices("ForumFeed=" + Forum->Https("/special/silent") + "\n");
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    Welcome().show();
    // Quitting has to begin while the fetch is under way, otherwise the time measured below would
    // prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return Welcome().FeedState(TNewsFeed::Forum) == 0; }, 10000));
    EXPECT_TRUE(Welcome().FeedPanel(TNewsFeed::Forum).isVisible());
    EXPECT_FALSE(Welcome().FeedPanel(TNewsFeed::Blog).isVisible());
    EXPECT_EQ(Welcome().FeedState(TNewsFeed::Blog), -1);
    EXPECT_EQ(Welcome().findChild<QPushButton*>(QStringLiteral("Button_Latest_Blog"))->isVisible(), false);

    // Quit is preferred where a question offers it, then Discard, so that neither a confirmation
    // nor unsaved work holds up the exit.
    Reply = [](const TModalQuestion& q) {
        if (q.Buttons.contains("Quit")) return QString("Quit");
        return q.Buttons.contains("Discard") ? QString("Discard") : QString();
    };
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ChooseMenuItem("File", "Action_Exit"));
    ASSERT_TRUE(WaitUntil([&] { return Program->EndRequested(); }, 10000));
    EXPECT_EQ(Program->Finish(0), 0);
    // Destroying the program belongs to the measured time, as a destructor that waited for the
    // fetch would otherwise go unnoticed.
    Program.reset();
    // A guard well under the server's 30 s: the fetch was aborted, not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

} // namespace
} // namespace quillora::test
