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
bool IsURLReachable(const std::string& URL, const TWebTimeouts& Timeouts = {});
// Fetches URL into FileName: all or nothing. The body goes to a temporary file beside FileName
// that replaces it only after a complete, successful transfer; any failure (HTTP error status,
// broken transfer, time-out) leaves FileName as it was and returns false.
bool DownloadURLToFile(const std::string& URL, const std::string& FileName, const TWebTimeouts& Timeouts = {600, 3600});

} // namespace quillora
