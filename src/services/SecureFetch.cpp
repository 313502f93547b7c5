/*
 * Runs one https transfer through libcurl and delivers the answer to a string or a file. Both
 * public functions fill a TTransfer and pass it to Run, which sets up the handle and blocks until
 * the transfer ends. Meanwhile libcurl calls Receive for data and Progress for cancelling and
 * reporting; both find their state through the TTransfer pointer and leave their own failure
 * reason in it. The caller's options are only pointed to, so they must outlive the call.
 */
#include "services/SecureFetch.h"

#include "foundation/Files.h"
#include "foundation/QuilloraError.h"
#include "platform/Curl.h"
#include "services/TLSOptions.h"

#include <curl/curl.h>

#include <memory>

namespace quillora {

namespace {

// Either Body or File is set: Receive appends to Body when there is one and writes to File
// otherwise. MaxBytes limits Body only.
struct TTransfer {
    const TFetchOptions* Options = nullptr;
    std::string* Body = nullptr;
    std::size_t MaxBytes = 0;
    TFileAside* File = nullptr;
    std::string Error;
};

std::size_t Receive(char* data, std::size_t size, std::size_t count, void* value)
{
    auto& t = *static_cast<TTransfer*>(value);
    const std::size_t n = size * count;
    if (t.Body) {
        // Tested before appending, so the body never exceeds the limit: with MaxBytes 65536 and
        // 65000 bytes held, a block of 1000 is refused, while one of 536 still fits.
        if (t.Body->size() + n > t.MaxBytes) {
            t.Error = "the answer is larger than expected";
            // Returning fewer bytes than were offered makes libcurl stop the transfer.
            return 0;
        }
        t.Body->append(data, n);
        return n;
    }
    try {
        t.File->Write(std::string_view(data, n));
        // The exception is caught here because it must not travel through libcurl's C code; its
        // text is kept for Reason.
        return n;
    } catch (const EQuilloraError& e) {
        t.Error = e.what();
        return 0;
    }
}

int Progress(void* value, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    auto& t = *static_cast<TTransfer*>(value);
    if (t.Options->Abort && t.Options->Abort->load()) {
        t.Error = "cancelled";
        return 1;
    }
    if (t.Options->Progress) t.Options->Progress(std::uint64_t(received), std::uint64_t(total > 0 ? total : 0));
    return 0;
}

// Reasons in words of the user's, without the server's name.
std::string Reason(CURLcode code, const std::string& transferError, long status)
{
    // The callbacks' own reason comes first, as the curl code would only tell of a write error or
    // an aborted callback.
    if (!transferError.empty()) return transferError;
    switch (code) {
    case CURLE_HTTP_RETURNED_ERROR: return "the server answered HTTP " + std::to_string(status);
    case CURLE_UNSUPPORTED_PROTOCOL: return "the address or a redirect is not https";
    case CURLE_TOO_MANY_REDIRECTS: return "too many redirects";
    case CURLE_PEER_FAILED_VERIFICATION: return "the server's certificate could not be verified";
    case CURLE_SSL_CONNECT_ERROR: return "no secure connection could be made";
    case CURLE_OPERATION_TIMEDOUT: return "the server did not answer in time";
    case CURLE_PARTIAL_FILE: return "the transfer was cut short";
    case CURLE_COULDNT_RESOLVE_HOST: return "the server's name is unknown";
    case CURLE_COULDNT_CONNECT: return "no connection to the server";
    default: return Curl().easy_strerror(code);
    }
}

TFetchResult Run(const std::string& url, TTransfer& t)
{
    TFetchResult r;
    if (!IsHttpsURL(url)) {
        r.Error = "only https addresses are fetched";
        return r;
    }
    TCurlPtr curl(NewCurlHandle());
    if (!curl) {
        r.Error = "the transfer could not be set up";
        return r;
    }
    CURL* c = curl.get();
    SetHttpsOnlyOptions(c, t.Options->CAFile);
    CurlSetOption(c, CURLOPT_URL, url.c_str());
    CurlSetOption(c, CURLOPT_CONNECTTIMEOUT, t.Options->Timeouts.ConnectSeconds);
    CurlSetOption(c, CURLOPT_TIMEOUT, t.Options->Timeouts.TotalSeconds);
    // Makes a status of 400 or above fail the transfer, so an error page is not delivered as the
    // content.
    CurlSetOption(c, CURLOPT_FAILONERROR, 1L);
    CurlSetOption(c, CURLOPT_WRITEFUNCTION, Receive);
    CurlSetOption(c, CURLOPT_WRITEDATA, &t);
    CurlSetOption(c, CURLOPT_NOPROGRESS, 0L);
    CurlSetOption(c, CURLOPT_XFERINFOFUNCTION, Progress);
    CurlSetOption(c, CURLOPT_XFERINFODATA, &t);
    const CURLcode code = Curl().easy_perform(c);
    // Read after failures too, since Reason puts the status into its HTTP message.
    Curl().easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.Status);
    if (code != CURLE_OK) {
        r.Error = Reason(code, t.Error, r.Status);
        return r;
    }
    r.Ok = true;
    return r;
}

} // namespace

TFetchResult FetchHttps(const std::string& url, std::size_t maxBytes, const TFetchOptions& options)
{
    std::string body;
    TTransfer t{&options, &body, maxBytes, nullptr, {}};
    TFetchResult r = Run(url, t);
    // A body received in part is dropped on failure, and r.Body stays empty.
    if (r.Ok) r.Body = std::move(body);
    return r;
}

TFetchResult DownloadHttpsToFile(const std::string& url, const std::string& fileName, const TFetchOptions& options)
{
    // Checked before TFileAside is created, so a refused address does not touch the disk.
    if (!IsHttpsURL(url)) return {false, 0, {}, "only https addresses are fetched"};
    try {
        TFileAside out(fileName);
        TTransfer t{&options, nullptr, 0, &out, {}};
        TFetchResult r = Run(url, t);
        // Only a whole transfer is committed; on failure out goes out of scope without it and
        // fileName keeps its old content.
        if (r.Ok) out.Commit();
        return r;
    } catch (const EQuilloraError& e) {
        return {false, 0, {}, e.what()};
    }
}

} // namespace quillora
