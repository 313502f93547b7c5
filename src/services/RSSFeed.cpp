/*
 * Fetches a feed on a worker thread and parses it with a forward-only XML reader. The constructor
 * counts the job and starts Execute, which fetches, parses, ends the job and hands the result to
 * the handler. Failures travel as text in the result, and a failed parse delivers no items. The
 * atomic abort flag is shared with the transfer, so the destructor can stop it before joining.
 */
#include "services/RSSFeed.h"

#include <QUrl>
#include <QXmlStreamReader>

namespace quillora {

namespace {

// The text of the current element (its child elements' texts included), as one plain line.
QString ElementText(QXmlStreamReader& xml)
{
    return xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
}

// The item the reader is at: its "title" and "link" children.
bool ReadItem(QXmlStreamReader& xml, TFeedItem& item)
{
    // Each child is read or skipped to its end tag, so the loop sees direct children only. If a
    // title or link occurs twice, the later one wins.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("title")) item.Title = ElementText(xml);
        else if (xml.name() == QLatin1String("link")) {
            const QString link = ElementText(xml);
            item.Link = IsWebLink(link) ? link : QString();
        } else xml.skipCurrentElement();
    }
    return !xml.hasError();
}

} // namespace

bool IsWebLink(const QString& url)
{
    const QUrl u(url, QUrl::StrictMode);
    // Relative addresses such as "news/1" have no host and fail here.
    if (!u.isValid() || u.host().isEmpty()) return false;
    const QString scheme = u.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

TFeedResult ParseRSSFeed(const QByteArray& document, int maxItems)
{
    TFeedResult result;
    QXmlStreamReader xml(document);
    // The reader resolves no external entity; any declaration at all is refused before it counts.
    auto refuseDTD = [&] {
        // XML allows a DTD only before the document element, so checking the tokens up to the
        // first start element is enough.
        if (xml.tokenType() != QXmlStreamReader::DTD) return false;
        result.Error = QStringLiteral("the feed declares a document type");
        return true;
    };
    // The document element, then its first child element: the channel.
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement)
        if (refuseDTD()) return result;
    if (xml.hasError() || xml.tokenType() != QXmlStreamReader::StartElement) {
        result.Error = xml.hasError() ? xml.errorString() : QStringLiteral("the feed is empty");
        return result;
    }
    if (xml.name() != QLatin1String("rss") || !xml.readNextStartElement() || xml.name() != QLatin1String("channel")) {
        result.Error = xml.hasError() ? xml.errorString() : QStringLiteral("the document is not an RSS feed");
        return result;
    }
    // The count is tested first, so nothing after the last wanted item is read. With maxItems 0 a
    // valid channel gives an Ok result without items.
    while (int(result.Items.size()) < maxItems && xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("item")) {
            xml.skipCurrentElement();
            continue;
        }
        TFeedItem item;
        if (!ReadItem(xml, item)) break;
        result.Items.push_back(std::move(item));
    }
    if (xml.hasError()) {
        // An error in the third item also drops the first two: callers get a whole result or none.
        result.Items.clear();
        result.Error = xml.errorString();
        return result;
    }
    result.Ok = true;
    return result;
}

TRSSFeedThread::TRSSFeedThread(std::string url, int maxNewsEntryCount, TFetchOptions options, TOnFinish onFinish,
                               TNetworkJobs& jobs)
    : FURL(std::move(url)), FMaxNewsEntryCount(maxNewsEntryCount), FOptions(std::move(options)),
      FOnFinish(std::move(onFinish)), FJobs(jobs)
{
    // Replaces any flag the caller passed, so that Abort and the destructor reach the transfer.
    FOptions.Abort = &FAbort;
    FJobs.Begin();
    try {
        FThread = std::thread([this] { Execute(); });
    } catch (...) {
        // No thread started, so Execute will not end the job, and no destructor runs for an object
        // whose constructor throws.
        FJobs.End();
        throw;
    }
}

TRSSFeedThread::~TRSSFeedThread()
{
    FAbort = true;
    // FOnFinish must not destroy this object: it runs on the worker, and a thread cannot join
    // itself.
    if (FThread.joinable()) FThread.join();
}

void TRSSFeedThread::Execute()
{
    TFeedResult result;
    try {
        const TFetchResult fetched = FetchHttps(FURL, MaxFeedBytes, FOptions);
        if (!fetched.Ok) result.Error = QString::fromStdString(fetched.Error);
        else if (FAbort) result.Error = QStringLiteral("aborted");
        else result = ParseRSSFeed(QByteArray::fromStdString(fetched.Body), FMaxNewsEntryCount);
    } catch (const std::exception& e) {
        result = {};
        result.Error = QString::fromUtf8(e.what());
    }
    // Ended before the handler runs, so a handler that waits for idle jobs does not wait for its
    // own. Finished can likewise be true while the handler still runs.
    FJobs.End();
    FFinished = true;
    if (FOnFinish) FOnFinish(std::move(result));
}

} // namespace quillora
