#include "platform/Web.h"

#include "foundation/Console.h"
#include "foundation/Files.h"

#include "platform/Curl.h"

#include <memory>

namespace quillora {

namespace {

TCurlPtr NewRequest(const std::string& url, const TWebTimeouts& timeouts, char* errorBuffer)
{
    TCurlPtr curl(NewCurlHandle());
    if (!curl) return curl;
    CURL* c = curl.get();
    CurlSetOption(c, CURLOPT_URL, url.c_str());
    CurlSetOption(c, CURLOPT_FOLLOWLOCATION, 1L);
    CurlSetOption(c, CURLOPT_MAXREDIRS, 10L);
    CurlSetOption(c, CURLOPT_CONNECTTIMEOUT, timeouts.ConnectSeconds);
    CurlSetOption(c, CURLOPT_TIMEOUT, timeouts.TotalSeconds);
    CurlSetOption(c, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: safe on worker threads
    CurlSetOption(c, CURLOPT_ERRORBUFFER, errorBuffer);
    CurlSetOption(c, CURLOPT_PROTOCOLS_STR, "http,https");
    CurlSetOption(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    return curl;
}

std::string ErrorText(CURLcode code, const char* buffer)
{
    return buffer[0] ? std::string(buffer) : std::string(Curl().easy_strerror(code));
}

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// The bytes received go to the aside file; a failed write stops the transfer with its reason.
struct TDownloadSink {
    TFileAside& File;
    std::string Error;
};

std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* sinkValue)
{
    auto& sink = *static_cast<TDownloadSink*>(sinkValue);
    try {
        sink.File.Write(std::string_view(data, size * count));
        return size * count;
    } catch (const EQuilloraError& e) {
        sink.Error = e.what();
        return 0;
    }
}

} // namespace

bool IsURLReachable(const std::string& url, const TWebTimeouts& timeouts)
{
    char error[CURL_ERROR_SIZE] = {};
    auto curl = NewRequest(url, timeouts, error);
    if (!curl) return false;
    CurlSetOption(curl.get(), CURLOPT_WRITEFUNCTION, Discard);
    CURLcode rc = Curl().easy_perform(curl.get());
    if (rc != CURLE_OK) {
        ConsoleNote("Site access fail: " + ErrorText(rc, error));
        return false;
    }
    long status = 0;
    Curl().easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400) {
        ConsoleNote(url + " Site access fail: HTTP " + std::to_string(status));
        return status != 404;
    }
    return true;
}

bool DownloadURLToFile(const std::string& url, const std::string& fileName, const TWebTimeouts& timeouts)
{
    char error[CURL_ERROR_SIZE] = {};
    auto curl = NewRequest(url, timeouts, error);
    if (!curl) return false;
    try {
        // The download replaces FileName only once it is whole; a failed one leaves nothing.
        TFileAside out(fileName);
        TDownloadSink sink{out, {}};
        CurlSetOption(curl.get(), CURLOPT_WRITEFUNCTION, WriteToFile);
        CurlSetOption(curl.get(), CURLOPT_WRITEDATA, &sink);
        CurlSetOption(curl.get(), CURLOPT_FAILONERROR, 1L);
        const CURLcode rc = Curl().easy_perform(curl.get());
        if (rc != CURLE_OK) {
            ConsoleNote("Download failed: " + url + ": " + (sink.Error.empty() ? ErrorText(rc, error) : sink.Error));
            return false;
        }
        out.Commit();
    } catch (const EQuilloraError& e) {
        ConsoleNote("Download failed: " + url + ": " + e.what());
        return false;
    }
    return true;
}

} // namespace quillora
