// News feeds: what a feed document turns into, what is refused, and a refresh on its worker
// against the local https server (the test certificate authority of the run).
#include "services/RSSFeed.h"

#include "NetTestServers.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace quillora {
namespace {

using Clock = std::chrono::steady_clock;
using test::TNetTestServers;

// Builds small feed documents as text and gives them straight to ParseRSSFeed, then has
// TRSSFeedThread fetch such documents from the local https server. In both ways a good feed gives
// its items, and a bad one gives an error and no items, never a part of the list. The thread
// delivers its result through a callback, so the fetch tests wait for it under a lock or watch
// atomic flags. Destroying the thread object ends its fetch, after which the job counter must be
// back at 0.
QByteArray Feed(const std::vector<std::pair<std::string, std::string>>& items, const std::string& prolog = {})
{
    // The prolog goes between the XML declaration and the root element, the only place where a
    // document type may stand.
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prolog +
                      "<rss version=\"2.0\"><channel><title>News</title><link>https://example.org/</link>\n";
    // Titles and links are inserted without escaping, so that a case can put entities or CDATA
    // sections into them. Callers have to escape what is meant as plain text.
    for (const auto& [title, link] : items)
        doc += "<item><title>" + title + "</title><link>" + link + "</link><description>d</description></item>\n";
    return QByteArray::fromStdString(doc + "</channel></rss>\n");
}

std::vector<std::pair<std::string, std::string>> Numbered(int count)
{
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 1; i <= count; ++i)
        items.emplace_back("Topic " + std::to_string(i), "https://example.org/t/" + std::to_string(i));
    return items;
}

// Each level names the one before it ten times, so &i; stands for 10^8 copies of "lol", about 300
// million characters, from a document of well under a kilobyte.
const char* const BillionLaughs = R"(<?xml version="1.0"?>
<!DOCTYPE rss [
 <!ENTITY a "lol">
 <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
 <!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
 <!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">
 <!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">
 <!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">
 <!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;">
 <!ENTITY h "&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;">
 <!ENTITY i "&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;">
]>
<rss><channel><item><title>&i;</title><link>https://example.org/</link></item></channel></rss>
)";

TEST(RSSFeedParse, TakesTheFirstItemsAsPlainTitlesAndWebLinks)
{
    struct Case {
        const char* name;
        QByteArray doc;
        int max;
        std::vector<std::pair<QString, QString>> rows;
    };
    // The first two rows leave the expected list empty because the loop checks them by name; for
    // "no items" the empty list is the real expectation. A refused link leaves its item in place
    // with an empty link, and the scheme is recognised in capitals too.
    const Case cases[] = {
        {"25 items, 10 taken", Feed(Numbered(25)), 10, {}},
        {"3 items", Feed(Numbered(3)), 10, {}},
        {"markup in a title stays text",
         Feed({{"&lt;b&gt;Bold&lt;/b&gt; &amp; <![CDATA[<i>more</i>]]>", "https://example.org/b"}}), 10,
         {{"<b>Bold</b> & <i>more</i>", "https://example.org/b"}}},
        {"white space collapsed", Feed({{"  Two\n\tlines  ", "http://example.org/x"}}), 10,
         {{"Two lines", "http://example.org/x"}}},
        {"only http and https links are kept",
         Feed({{"js", "javascript:alert(1)"}, {"file", "file:///etc/passwd"}, {"data", "data:text/html,x"},
               {"relative", "/t/1"}, {"mail", "mailto:a@b.c"}, {"ok", "HTTPS://example.org/ok"}}),
         10, {{"js", ""}, {"file", ""}, {"data", ""}, {"relative", ""}, {"mail", ""}, {"ok", "HTTPS://example.org/ok"}}},
        {"no items", Feed({}), 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Entities are decoded once: "&lt;b&gt;" becomes the visible text "<b>", and the CDATA
        // part is joined to it as plain text.
        const TFeedResult r = ParseRSSFeed(c.doc, c.max);
        ASSERT_TRUE(r.Ok) << r.Error.toStdString();
        if (std::string(c.name).starts_with("25")) {
            ASSERT_EQ(r.Items.size(), 10u);
            EXPECT_EQ(r.Items.front().Title, "Topic 1");
            EXPECT_EQ(r.Items.back().Title, "Topic 10");
            EXPECT_EQ(r.Items.back().Link, "https://example.org/t/10");
        } else if (std::string(c.name) == "3 items") {
            ASSERT_EQ(r.Items.size(), 3u);
            EXPECT_EQ(r.Items[2].Title, "Topic 3");
        } else {
            // Fatal, because the loop below indexes the items by the number of expected rows.
            ASSERT_EQ(r.Items.size(), c.rows.size());
            for (std::size_t i = 0; i < c.rows.size(); ++i) {
                EXPECT_EQ(r.Items[i].Title, c.rows[i].first);
                EXPECT_EQ(r.Items[i].Link, c.rows[i].second);
            }
        }
    }
}

TEST(RSSFeedParse, RefusesDocumentTypesBrokenDocumentsAndOtherFormats)
{
    // The second row shows that a document type is refused even when it declares nothing. In the
    // last one the text before the items takes 120 bytes, so the cut at 200 falls inside the first
    // item, after its title and link; even that item must not be returned.
    const std::pair<const char*, QByteArray> cases[] = {
        {"external entity",
         Feed({{"&x;", "https://example.org/"}}, "<!DOCTYPE rss [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>\n")},
        {"empty internal subset", Feed(Numbered(2), "<!DOCTYPE rss>\n")},
        {"billion laughs", QByteArray(BillionLaughs)},
        {"undeclared entity", Feed({{"&x;", "https://example.org/"}})},
        {"not XML", QByteArray("this is not a feed <<<")},
        {"empty", QByteArray()},
        {"HTML", QByteArray("<html><body><p>hello</p></body></html>")},
        {"cut short in the items", Feed(Numbered(3)).left(200)},
    };
    for (const auto& [name, doc] : cases) {
        SCOPED_TRACE(name);
        const TFeedResult r = ParseRSSFeed(doc, 10);
        EXPECT_FALSE(r.Ok);
        EXPECT_TRUE(r.Items.empty());
        EXPECT_FALSE(r.Error.isEmpty());
    }
    // The entity bomb is refused at its declaration, before anything is expanded (the bound only
    // guards against a parser that starts expanding).
    const auto start = Clock::now();
    EXPECT_FALSE(ParseRSSFeed(QByteArray(BillionLaughs), 10).Ok);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
}

class RSSFeedThread : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Servers = std::make_unique<TNetTestServers>(); }
    static void TearDownTestSuite() { Servers.reset(); }

    // One refresh of url; the result, or nothing when it did not finish within the guard.
    std::optional<TFeedResult> Refresh(const std::string& url, TNetworkJobs& jobs)
    {
        TFetchOptions options;
        options.CAFile = Servers->CAFile();
        // These three are declared outside the inner block so that they outlive the thread object,
        // whose callback writes to them until it has been destroyed.
        std::mutex m;
        std::condition_variable cv;
        std::optional<TFeedResult> out;
        {
            TRSSFeedThread thread(url, 10, options, [&](TFeedResult r) {
                std::lock_guard lock(m);
                out = std::move(r);
                cv.notify_all();
            }, jobs);
            // Counted by the starter; a fetch refused at once (file://) may already be over.
            EXPECT_LE(jobs.Count(), 1);
            // Declared after the thread, so the lock is released before the thread's destructor
            // runs. Otherwise a late callback would wait for the mutex while the destructor waits
            // for the callback.
            std::unique_lock lock(m);
            // The condition is tested before waiting, so a result that came in earlier is not
            // missed. After 30 s without one, out stays empty.
            cv.wait_for(lock, std::chrono::seconds(30), [&] { return out.has_value(); });
        }
        EXPECT_EQ(jobs.Count(), 0);
        return out;
    }
    static inline std::unique_ptr<TNetTestServers> Servers;
};

TEST_F(RSSFeedThread, FetchesTheFeedIntoMemoryAndFailsOnBadAnswers)
{
    ASSERT_TRUE(Servers->Ready());
    TNetworkJobs jobs;
    Servers->Serve("feeds/25.xml", Feed(Numbered(25)).toStdString());
    // The padding alone is one byte more than the limit, whatever the size of the feed behind it.
    Servers->Serve("feeds/big.xml", std::string(MaxFeedBytes + 1, ' ') + Feed(Numbered(1)).toStdString());
    Servers->Serve("feeds/junk.xml", "not xml at all");
    auto r = Refresh(Servers->Https("/feeds/25.xml"), jobs);
    ASSERT_TRUE(r && r->Ok) << (r ? r->Error.toStdString() : "no answer");
    EXPECT_EQ(r->Items.size(), 10u);
    // A closed port: a port bound here and let go.
    int port = 0;
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, which lets the system choose a free one; getsockname then tells which.
        // Nothing listens there, so a connection is refused.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        ::close(s);
    }
    for (const std::string& url : {Servers->Https("/feeds/big.xml"), Servers->Https("/feeds/junk.xml"),
                                    Servers->Https("/feeds/missing.xml"), "https://127.0.0.1:" + std::to_string(port) + "/rss",
                                    "http://localhost:" + std::to_string(Servers->Port("https")) + "/feeds/25.xml",
                                    std::string("file:///etc/hostname")}) {
        SCOPED_TRACE(url);
        r = Refresh(url, jobs);
        // A failed fetch must also call back: no value here would mean that the caller was never
        // told.
        ASSERT_TRUE(r.has_value());
        EXPECT_FALSE(r->Ok);
        EXPECT_TRUE(r->Items.empty());
    }
}

TEST_F(RSSFeedThread, GoingAwayAbortsAFetchThatHangs)
{
    ASSERT_TRUE(Servers->Ready());
    TNetworkJobs jobs;
    TFetchOptions options;
    options.CAFile = Servers->CAFile();
    std::atomic<bool> underWay{false}, finished{false};
    // Progress serves only as a sign that the transfer has started; the byte counts do not matter,
    // as this server sends no answer.
    options.Progress = [&](std::uint64_t, std::uint64_t) { underWay = true; };
    auto thread = std::make_unique<TRSSFeedThread>(Servers->Https("/special/silent"), 10, options,
                                                   [&](TFeedResult r) { finished = !r.Ok; }, jobs);
    const auto asked = Clock::now();
    while (!underWay && Clock::now() - asked < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Without this, the reset below might stop a fetch that had not begun, which is not the case
    // under test.
    ASSERT_TRUE(underWay);
    EXPECT_EQ(jobs.Count(), 1);  // counted for as long as it runs
    const auto start = Clock::now();
    thread.reset();
    // Well before the 30 s the server holds the answer (a guard against waiting for it).
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    // The flag is read right after the reset, so the callback must have run before the destructor
    // returned, and with a failed result: a successful one would leave the flag false.
    EXPECT_TRUE(finished);
    EXPECT_EQ(jobs.Count(), 0);
}

} // namespace
} // namespace quillora
