/*
 * Builds mails and sends them through libcurl, either on the caller's thread or, for the app-start
 * mail, on one background thread. Both ways meet in Send, which checks the account, gathers the
 * body (looking up the public address if asked), sets up the transfer and turns its outcome into a
 * console line and a bool. Config, handlers and the cached address are shared under FLock, and are
 * copied out so that no network call or handler runs while it is held. Atomic flags stop running
 * transfers. The background thread uses this object, so it is joined before the object goes.
 */
#include "services/NetworkManager.h"

#include "foundation/Console.h"
#include "platform/Curl.h"
#include "services/SecureFetch.h"
#include "services/TLSOptions.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkInformation>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

namespace quillora {

namespace {

struct TMimeDeleter {
    void operator()(curl_mime* m) const { Curl().mime_free(m); }
};
struct TListDeleter {
    void operator()(curl_slist* l) const { Curl().slist_free_all(l); }
};

// Three bytes become four digits of six bits each; a rest of one or two bytes is padded with "=".
// For the single byte "M" (0x4D), v is 0x4D0000, the digits are 19 and 16, and the result is
// "TQ=="; "Ma" gives "TWE=".
std::string Base64(const std::string& bytes)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], digits[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16;
        out += {digits[v >> 18], digits[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], '='};
    }
    return out;
}

// A header value: as it stands when plain ASCII, else as RFC 2047 encoded words (whole UTF-8
// characters in each).
std::string EncodeHeader(const std::string& text)
{
    bool ascii = true;
    for (unsigned char ch : text) ascii = ascii && ch < 0x80;
    if (ascii) return text;
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // 45 bytes become 60 Base64 digits, and with the 12 characters around them a word has 72,
        // within the 75 that RFC 2047 allows. The next loop moves end back while it points into
        // the middle of a UTF-8 character: if a two-byte character starts at byte 44, end goes
        // from 45 to 44 and the character opens the next word.
        std::size_t end = std::min(text.size(), i + 45);
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        if (!out.empty()) out += " ";
        out += "=?UTF-8?B?" + Base64(text.substr(i, end - i)) + "?=";
        i = end;
    }
    return out;
}

std::string MailDate()
{
    char buf[64];
    const std::time_t now = std::time(nullptr);
    // The time is broken down as UTC to match the fixed +0000 below, and into a local tm, so
    // concurrent sends share no buffer.
    std::tm tm {};
    ::gmtime_r(&now, &tm);
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    return buf;
}

// Replaces every occurrence of each secret in text.
std::string Scrubbed(std::string text, const std::vector<std::string>& secrets)
{
    for (const auto& s : secrets) {
        // An empty string is found at every position, so without this check the loop would insert
        // text for ever.
        if (s.empty()) continue;
        for (std::size_t at = text.find(s); at != std::string::npos; at = text.find(s, at)) {
            text.replace(at, s.size(), "(hidden)");
            // Steps over the 8 characters of "(hidden)", so a secret that occurs inside that word
            // is not replaced again and again.
            at += 8;
        }
    }
    return text;
}

// detail is libcurl's error buffer, an empty string when it had nothing to add. It can name the
// host, so Send passes the whole reason through Scrubbed before it reaches the console.
std::string MailReason(CURLcode code, const char* detail)
{
    switch (code) {
    case CURLE_USE_SSL_FAILED: return "the mail server offers no STARTTLS, so the account was not sent";
    case CURLE_PEER_FAILED_VERIFICATION:
        return std::string("the mail server's certificate could not be verified") + (detail[0] ? std::string(" (") + detail + ")" : "");
    case CURLE_SSL_CONNECT_ERROR: return std::string("no secure connection could be made") + (detail[0] ? std::string(" (") + detail + ")" : "");
    case CURLE_LOGIN_DENIED: return "the mail server refused the account";
    case CURLE_OPERATION_TIMEDOUT: return "the mail server did not answer in time";
    case CURLE_ABORTED_BY_CALLBACK: return "the send was cancelled";
    case CURLE_COULDNT_CONNECT: return "no connection to the mail server";
    case CURLE_COULDNT_RESOLVE_HOST: return "the mail server's name is unknown";
    default: return Curl().easy_strerror(code);
    }
}

// Send points A at the caller's stop flag and B at FAbort. For the app-start mail these are two
// different flags; for the other sends both are FAbort.
struct TStopFlags {
    const std::atomic<bool>* A;
    const std::atomic<bool>* B;
};

int StopCheck(void* value, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& f = *static_cast<TStopFlags*>(value);
    // A non-zero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which
    // MailReason words as a cancelled send.
    return (f.A->load() || f.B->load()) ? 1 : 0;
}

// The leading address after marker in page: IPv4 (four numbers) or IPv6, valid as a host address.
std::string AddressAfter(const std::string& page, const std::string& marker)
{
    // An empty marker means that the address is expected at the very start of the page. A marker
    // that is given but not found yields no address.
    std::size_t at = 0;
    if (!marker.empty()) {
        at = page.find(marker);
        if (at == std::string::npos) return {};
        at += marker.size();
    }
    while (at < page.size() && (page[at] == ' ' || page[at] == '\t')) ++at;
    std::string candidate;
    while (at < page.size() && candidate.size() < 45 && (std::isxdigit(static_cast<unsigned char>(page[at])) || page[at] == '.' || page[at] == ':'))
        candidate += page[at++];
    const bool v6 = candidate.find(':') != std::string::npos;
    // Without a colon, exactly three dots are required. This drops words made of hex digits, such
    // as "fade", and bare numbers before QHostAddress gets to interpret them.
    if (!v6 && std::count(candidate.begin(), candidate.end(), '.') != 3) return {};
    QHostAddress address;
    if (!address.setAddress(QString::fromStdString(candidate))) return {};
    return address.toString().toStdString();
}

} // namespace

TNetworkManager::TNetworkManager(TNetworkJobs& jobs) : FJobs(jobs), FConfig(ServicesConfig()) {}

TNetworkManager::~TNetworkManager()
{
    if (!FJobs.WaitIdle(std::chrono::seconds(15))) ConsoleNote("Network jobs still running at quitting; they are stopped.");
    // Needed even after a successful wait: the job count reaches zero slightly before the thread
    // ends, and destroying a std::thread that is still joinable terminates the program.
    FinishPreConnect();
}

void TNetworkManager::SetConfig(TServicesConfig config)
{
    std::lock_guard lock(FLock);
    FConfig = std::move(config);
    // The cached address came from the old lookup pages, so the next GetIP asks the new ones.
    FIP.clear();
}

// Returns a copy, so a send keeps one consistent set of accounts while another thread calls
// SetConfig.
TServicesConfig TNetworkManager::Config() const
{
    std::lock_guard lock(FLock);
    return FConfig;
}

void TNetworkManager::SetOnStatus(TStatus handler)
{
    std::lock_guard lock(FLock);
    FOnStatus = std::move(handler);
}

void TNetworkManager::SetOnFillAppStartMail(TFillMail handler)
{
    std::lock_guard lock(FLock);
    FOnFill = std::move(handler);
}

// The flag is never cleared again. It stops a running send and a running address lookup alike, and
// later ones on this object are cancelled too.
void TNetworkManager::SetAppQuitPending() { FAbort = true; }

bool TNetworkManager::IsInternetConnected()
{
    // Without an application object or a usable backend the state cannot be told, and the answer
    // is true, so that a missing backend does not keep mails from being tried.
    if (!QCoreApplication::instance()) return true;
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    auto* info = QNetworkInformation::instance();
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

std::string TNetworkManager::CleanSubject(const std::string& title)
{
    std::string out;
    // Dropping CR and LF keeps a title within its one header line: "A\r\nB" becomes "AB". Bytes
    // from 0x80 up pass, so UTF-8 text survives.
    for (unsigned char ch : title)
        if (ch >= 0x20 && ch != 0x7F) out += char(ch);
    return out;
}

bool TNetworkManager::SendEMailTo(const TMailParts& parts) { return Send(parts, Config(), false, FAbort); }

bool TNetworkManager::SendEMail(TMailParts parts)
{
    const TServicesConfig config = Config();
    // Replaces whatever receiver the caller set, and takes it from the same config copy that Send
    // then uses.
    parts.Receiver = config.ReportMailbox;
    return Send(parts, config, false, FAbort);
}

// noWait is for the mail thread, which is itself a counted job: waiting for the count to reach
// zero would only run out the full 5 seconds. It also leaves out the status text.
bool TNetworkManager::Send(const TMailParts& parts, const TServicesConfig& config, bool noWait, const std::atomic<bool>& stop)
{
    if (!config.CanMail(parts.Account, parts.Receiver)) {
        ConsoleNote("Mail not sent: no mail account or mailbox is set up in Services.cfg.");
        return false;
    }
    if (!noWait) FJobs.WaitIdle(std::chrono::seconds(5));  // background mails first, then on in any case
    const TMailAccount& account = config.Account(parts.Account);
    const std::vector<std::string> secrets{account.Password, account.User, config.MailHost};

    std::vector<std::string> lines = parts.Lines;
    // The first GetIP can fetch up to three pages, one after the other. This happens before the
    // clock for the console line starts, so the reported time covers the mail transfer only.
    if (parts.AppendFromIP) lines.push_back("IP = " + GetIP());
    std::string body;
    for (const auto& l : lines) body += l + "\r\n";

    TCurlPtr curl(NewCurlHandle());
    if (!curl) return false;
    CURL* c = curl.get();
    char detail[CURL_ERROR_SIZE] = {};
    const bool implicitTLS = config.MailImplicitTLS;
    const std::string url = std::string(implicitTLS ? "smtps://" : "smtp://") + config.MailHost + ":" + std::to_string(config.MailPort);
    CurlSetOption(c, CURLOPT_URL, url.c_str());
    CurlSetOption(c, CURLOPT_PROTOCOLS_STR, implicitTLS ? "smtps" : "smtp");
    CurlSetOption(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));  // no TLS, no login
    SetTLS12Options(c, config.CAFile);
    CurlSetOption(c, CURLOPT_ERRORBUFFER, detail);
    CurlSetOption(c, CURLOPT_USERNAME, account.User.c_str());
    CurlSetOption(c, CURLOPT_PASSWORD, account.Password.c_str());
    const std::string from = "<" + account.User + ">";
    CurlSetOption(c, CURLOPT_MAIL_FROM, from.c_str());
    // libcurl keeps only pointers to the recipient list, the header list, the mime tree, detail
    // and flags, so all of them must live until easy_perform has returned. The string options,
    // such as the URL, are copied.
    std::unique_ptr<curl_slist, TListDeleter> rcpt(Curl().slist_append(nullptr, ("<" + parts.Receiver + ">").c_str()));
    CurlSetOption(c, CURLOPT_MAIL_RCPT, rcpt.get());
    const long timeoutMs = long(FMailTimeout.count());
    CurlSetOption(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // This option counts whole seconds, and 0 would select libcurl's own default. 30000 ms gives
    // 30, while 500 ms would give 0 and is raised to 1.
    CurlSetOption(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, timeoutMs / 1000));
    TStopFlags flags{&stop, &FAbort};
    // libcurl calls the progress function only when NOPROGRESS is 0; without this line StopCheck
    // would not run and the flags would have no effect.
    CurlSetOption(c, CURLOPT_NOPROGRESS, 0L);
    CurlSetOption(c, CURLOPT_XFERINFOFUNCTION, StopCheck);
    CurlSetOption(c, CURLOPT_XFERINFODATA, &flags);

    std::string subject = CleanSubject(parts.Title);
    std::unique_ptr<curl_slist, TListDeleter> headers;
    // slist_append returns the head of the list, which is a new node on the first call, so
    // ownership is released to it and taken back with the result.
    auto header = [&](const std::string& h) { headers.reset(Curl().slist_append(headers.release(), h.c_str())); };
    header("Subject: " + EncodeHeader(subject));
    header("From: InApp <" + account.User + ">");
    header("To: <" + parts.Receiver + ">");
    header("Date: " + MailDate());
    CurlSetOption(c, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, TMimeDeleter> mime(Curl().mime_init(c));
    curl_mimepart* text = Curl().mime_addpart(mime.get());
    Curl().mime_data(text, body.data(), body.size());
    Curl().mime_type(text, "text/plain; charset=UTF-8");
    Curl().mime_encoder(text, "quoted-printable");
    std::error_code ec;
    // The error_code overload turns an unreadable path into false instead of an exception; the
    // mail then goes out without an attachment.
    if (!parts.AttachmentFileName.empty() && std::filesystem::is_regular_file(parts.AttachmentFileName, ec)) {
        curl_mimepart* file = Curl().mime_addpart(mime.get());
        Curl().mime_filedata(file, parts.AttachmentFileName.c_str());
        Curl().mime_type(file, "application/octet-stream");
        Curl().mime_encoder(file, "base64");
    }
    CurlSetOption(c, CURLOPT_MIMEPOST, mime.get());

    const auto start = std::chrono::steady_clock::now();
    const CURLcode code = Curl().easy_perform(c);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (code != CURLE_OK) {
        ConsoleNote("Mail not sent: " + Scrubbed(MailReason(code, detail), secrets));
        return false;
    }
    // A mail that gets through while the program is quitting still counts as sent but writes no
    // timing line.
    if (!FAbort) {
        char line[64];
        std::snprintf(line, sizeof line, "Email sending took %4lld ms", static_cast<long long>(ms));
        ConsoleNote(line);
    }
    if (!noWait) {
        TStatus status;
        {
            std::lock_guard lock(FLock);
            // The handler is copied under the lock and called after its release, since one that
            // calls Config or SetOnStatus would otherwise deadlock on FLock.
            status = FOnStatus;
        }
        if (status) status("Information sent.");
    }
    return true;
}

bool TNetworkManager::PreConnect(const std::string& systemInfo, bool reportCurSessionFPS)
{
    if (FPreConnected) return false;
    const TServicesConfig config = Config();
    if (!config.CanSendUsage()) return false;
    if (!IsInternetConnected()) {
        ConsoleNote("PreConnect: no internet connection.");
        return false;
    }
    TFillMail fill;
    {
        std::lock_guard lock(FLock);
        fill = FOnFill;
    }
    // Set only after the checks above, so a call refused for a missing account or connection does
    // not use up the one start and can be repeated.
    FPreConnected = true;
    FJobs.Begin();  // counted by the starter: a wait begun now already sees it
    FMailThread = std::thread([this, config, fill, systemInfo, reportCurSessionFPS] {
        // A std::exception from the fill handler or from Send ends here. Escaping the thread
        // function, it would terminate the program.
        try {
            TMailParts parts;
            parts.Receiver = config.UsageMailbox;
            parts.AppendFromIP = true;
            if (fill) fill(parts.Title, parts.Lines, reportCurSessionFPS);
            // The body holds the handler's lines first, then the system information and a blank
            // line; Send adds the "IP = " line last.
            parts.Lines.push_back(systemInfo);
            parts.Lines.push_back("");
            // FStopMail is this mail's own stop flag, so FinishPreConnect can end it without
            // cancelling sends on other threads.
            Send(parts, config, true, FStopMail);
        } catch (const std::exception& e) {
            ConsoleNote(std::string("App-start mail failed: ") + e.what());
        }
        FJobs.End();
    });
    ConsoleNote("PreConnect");
    return true;
}

void TNetworkManager::FinishPreConnect()
{
    FStopMail = true;
    // After the join the thread is no longer joinable, so a second call, such as the destructor's
    // after an explicit one, does nothing.
    if (FMailThread.joinable()) FMailThread.join();
}

std::string TNetworkManager::LookUp(const TServicesConfig& config, int serverIndex)
{
    // Pages are numbered from 1, so index 1 reads Lookup[0]. Other numbers, and pages without a
    // URL, give "" with no console line.
    if (serverIndex < 1 || serverIndex > 3) return {};
    const TLookupPage& page = config.Lookup[std::size_t(serverIndex - 1)];
    if (page.URL.empty()) return {};
    TFetchOptions options;
    options.Timeouts = {5, 10};
    options.CAFile = config.CAFile;
    options.Abort = &FAbort;
    const TFetchResult r = FetchHttps(page.URL, 64 * 1024, options);
    if (!r.Ok) {
        ConsoleNote("Address lookup " + std::to_string(serverIndex) + " failed: " + r.Error);
        return {};
    }
    return AddressAfter(r.Body, page.Marker);
}

std::string TNetworkManager::GetIP(int serverIndex) { return LookUp(Config(), serverIndex); }

std::string TNetworkManager::GetIP()
{
    {
        std::lock_guard lock(FLock);
        if (!FIP.empty()) return FIP;
    }
    const TServicesConfig config = Config();
    std::string ip;
    // The lock is not held during the lookups, as they can take many seconds. Two threads may
    // therefore both look up, and the later result is kept.
    for (int i = 1; i <= 3 && ip.empty(); ++i) ip = LookUp(config, i);
    // "unknown" is cached like a real address, so failed lookups are not repeated by each mail;
    // SetConfig clears it.
    if (ip.empty()) ip = "unknown";
    std::lock_guard lock(FLock);
    FIP = ip;
    return FIP;
}

} // namespace quillora
