#pragma once
// Asking web addresses: whether one answers, and fetching one into a file. Both never throw and
// are safe on any thread (their notes go to the console's thread-safe buffer).

#include <string>

namespace quillora {

struct TWebTimeouts {
    long ConnectSeconds = 5;   // name look-up and connection
    long TotalSeconds = 15;    // the whole exchange
};

// GET, body discarded. True for a success and for every HTTP error status but 404; false for
// 404 and for any failure to get an answer (no connection, unknown name, time-out).
bool IsURLReachable(const std::string& url, const TWebTimeouts& timeouts = {});
// Fetches url into fileName: all or nothing. The body goes to a temporary file beside fileName
// that replaces it only after a complete, successful transfer; any failure (HTTP error status,
// broken transfer, time-out) leaves fileName as it was and returns false.
bool DownloadURLToFile(const std::string& url, const std::string& fileName, const TWebTimeouts& timeouts = {600, 3600});

} // namespace quillora
