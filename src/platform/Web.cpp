#include "platform/Web.h"

#include "foundation/Console.h"
#include "foundation/Files.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace quillora {

namespace {

void Note(const std::string& Msg)
{
    if (auto* c = Console()) c->DisplayThreadSafe(Msg);
}

struct TCurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

std::unique_ptr<CURL, TCurlDeleter> NewRequest(const std::string& URL, const TWebTimeouts& Timeouts, char* ErrorBuffer)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl) return curl;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, URL.c_str());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, Timeouts.ConnectSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, Timeouts.TotalSeconds);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: safe on worker threads
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, ErrorBuffer);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    return curl;
}

std::string ErrorText(CURLcode Code, const char* Buffer)
{
    return Buffer[0] ? std::string(Buffer) : std::string(curl_easy_strerror(Code));
}

std::size_t Discard(char*, std::size_t Size, std::size_t Count, void*) { return Size * Count; }

// The bytes received go to the aside file; a failed write stops the transfer with its reason.
struct TDownloadSink {
    TFileAside& File;
    std::string Error;
};

std::size_t WriteToFile(char* Data, std::size_t Size, std::size_t Count, void* Sink)
{
    auto& sink = *static_cast<TDownloadSink*>(Sink);
    try {
        sink.File.Write(std::string_view(Data, Size * Count));
        return Size * Count;
    } catch (const EQuilloraError& e) {
        sink.Error = e.what();
        return 0;
    }
}

} // namespace

bool IsURLReachable(const std::string& URL, const TWebTimeouts& Timeouts)
{
    char error[CURL_ERROR_SIZE] = {};
    auto curl = NewRequest(URL, Timeouts, error);
    if (!curl) return false;
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Discard);
    CURLcode rc = curl_easy_perform(curl.get());
    if (rc != CURLE_OK) {
        Note("Site access fail: " + ErrorText(rc, error));
        return false;
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400) {
        Note(URL + " Site access fail: HTTP " + std::to_string(status));
        return status != 404;
    }
    return true;
}

bool DownloadURLToFile(const std::string& URL, const std::string& FileName, const TWebTimeouts& Timeouts)
{
    char error[CURL_ERROR_SIZE] = {};
    auto curl = NewRequest(URL, Timeouts, error);
    if (!curl) return false;
    try {
        // The download replaces FileName only once it is whole; a failed one leaves nothing.
        TFileAside out(FileName);
        TDownloadSink sink{out, {}};
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteToFile);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
        const CURLcode rc = curl_easy_perform(curl.get());
        if (rc != CURLE_OK) {
            Note("Download failed: " + URL + ": " + (sink.Error.empty() ? ErrorText(rc, error) : sink.Error));
            return false;
        }
        out.Commit();
    } catch (const EQuilloraError& e) {
        Note("Download failed: " + URL + ": " + e.what());
        return false;
    }
    return true;
}

} // namespace quillora
