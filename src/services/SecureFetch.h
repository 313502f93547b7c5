#pragma once
// Fetching over verified https only (TLSOptions.h): a small page into memory, or a file to disk
// all or nothing. Never throws; safe on any thread. Addresses of any other scheme ("http://",
// "file://", "ftp://", a local path) are refused without a connection, and so are redirects to
// them.

#include "platform/Web.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace quillora {

struct TFetchResult {
    bool Ok = false;
    long Status = 0;       // the HTTP status, 0 when none came
    std::string Body;      // FetchHttps only
    std::string Error;     // why it failed, naming neither host nor account
};

// received and total bytes (total 0 when unknown); called on the fetching thread.
using TFetchProgress = std::function<void(std::uint64_t received, std::uint64_t total)>;

struct TFetchOptions {
    TWebTimeouts Timeouts{5, 15};
    std::string CAFile;                            // empty: the system's store
    const std::atomic<bool>* Abort = nullptr;      // set (on any thread) to stop the transfer
    TFetchProgress Progress;
};

// The body of url into memory; more than maxBytes fails (nothing is written anywhere). An HTTP
// error status fails, with Status set.
TFetchResult FetchHttps(const std::string& url, std::size_t maxBytes, const TFetchOptions& options);

// url into fileName through a temporary file beside it: fileName is replaced only by a whole,
// successful transfer; a failed, cut-short or aborted one leaves no new file.
TFetchResult DownloadHttpsToFile(const std::string& url, const std::string& fileName, const TFetchOptions& options);

} // namespace quillora
