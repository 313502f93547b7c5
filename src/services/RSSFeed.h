#pragma once
// News feeds: one RSS document fetched over verified https into memory and turned into its
// newest items' (title, link) pairs. A feed is data from a server the program does not control:
// a document type declaration (entity bombs, references to local files) is refused, titles are
// plain text, and a link is kept only when it is an http or https address.

#include "services/NetworkJobs.h"
#include "services/SecureFetch.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace quillora {

struct TFeedItem {
    QString Title;  // plain text, white space collapsed
    QString Link;   // an http or https address, or empty when the item's link was anything else
};

struct TFeedResult {
    bool Ok = false;
    std::vector<TFeedItem> Items;
    QString Error;  // why it failed
};

// The largest feed document read; a longer one fails.
inline constexpr std::size_t MaxFeedBytes = 1 << 20;

// The first maxItems items of an RSS document ("rss" > "channel" > "item" with "title" and
// "link"). Fails on a document that is not well-formed up to the last item taken, on any
// document type declaration, and on a document that is not RSS.
TFeedResult ParseRSSFeed(const QByteArray& document, int maxItems);

// Whether url is an absolute http or https address with a host.
bool IsWebLink(const QString& url);

// One refresh of one feed on a worker thread of its own. The starter counts the refresh as a
// running network job before the thread exists; the job ends when the thread does. OnFinish runs
// on the worker with the result. The destructor aborts a running transfer and waits for the
// thread: quitting never waits for a slow server.
class TRSSFeedThread {
public:
    using TOnFinish = std::function<void(TFeedResult result)>;

    TRSSFeedThread(std::string url, int maxNewsEntryCount, TFetchOptions options, TOnFinish onFinish,
                   TNetworkJobs& jobs = NetworkJobs());
    ~TRSSFeedThread();
    TRSSFeedThread(const TRSSFeedThread&) = delete;
    TRSSFeedThread& operator=(const TRSSFeedThread&) = delete;

    void Abort() { FAbort = true; }
    bool Finished() const { return FFinished; }

private:
    void Execute();

    std::string FURL;
    int FMaxNewsEntryCount;
    TFetchOptions FOptions;
    TOnFinish FOnFinish;
    TNetworkJobs& FJobs;
    std::atomic<bool> FAbort{false};
    std::atomic<bool> FFinished{false};
    std::thread FThread;
};

} // namespace quillora
