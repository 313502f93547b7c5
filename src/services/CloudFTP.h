#pragma once
// The cloud storage's FTP client: libcurl over TLS only (AUTH TLS on the control connection and
// PROT P on every data connection, the server's certificate chain and host name verified),
// passive, binary, IPv4, 10 s to connect. A server that offers no TLS is left before the login:
// the account never crosses in the clear. Each operation connects, does its work and closes the
// connection. Never throws; the calls block, so the window runs them on a worker.
//
// Names from a listing are the server's text: only plain names (no "/", "\", "..", "." or
// control characters, at most 255 bytes) are ever fetched, and a fetched file is written to a
// temporary name inside the cache folder and renamed over its name once whole.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillora {

struct TCloudAccount {
    std::string Host;
    int Port = 21;
    std::string User;
    std::string Password;
    std::string CAFile;  // empty: the system's store
    bool Usable() const { return !Host.empty() && !User.empty() && !Password.empty(); }
};

struct TCloudEntry {
    std::string Name;
    std::int64_t Size = 0;
    std::string Modified;  // the server's "modify" fact, YYYYMMDDHHMMSS (UTC), or empty
    int Index = 0;         // the position in the server's listing, from 0
};

struct TCloudListing {
    bool Ok = false;
    std::string Error;                // why it failed, naming neither host nor account
    std::vector<TCloudEntry> Files;   // files whose names pass the filter, in listing order
    std::vector<std::string> Skipped; // files with names that are not plain (never fetched)
};

struct TCloudResult {
    bool Ok = false;
    std::string Error;
    std::int64_t Size = -1;  // upload: the size the server reports for the stored file
    int Done = 0;            // download: files written
};

// A name that can be written inside a folder as it stands.
bool IsPlainRemoteName(const std::string& name);
// One line of an MLSD listing: false for a line that is not "facts; name".
bool ParseMLSDLine(const std::string& line, std::string& type, TCloudEntry& entry);
// The files of an MLSD listing whose names match masks (";"-separated wildcards, case-insensitive),
// in listing order; matching names that are not plain go to Skipped.
TCloudListing ParseMLSDListing(const std::string& text, const std::string& masks);
// The address of a remote folder: "" or "~" the login folder, "~/x" and "x" inside it,
// "/x" from the server's root.
std::string CloudFolderURL(const TCloudAccount& account, const std::string& folder);

class TCloudFTP {
public:
    explicit TCloudFTP(TCloudAccount account) : FAccount(std::move(account)) {}

    // Progress on the working thread: an upload's bytes sent of its total; a download's bytes of
    // the current file, with the files done and to do.
    std::function<void(std::int64_t sent, std::int64_t total)> OnUploadProgress;
    std::function<void(std::int64_t received, int filesDone, int fileCount)> OnDownloadProgress;
    // Set on any thread: the operation stops at its next progress tick.
    std::atomic<bool> Abort{false};

    // The files of folder whose names match masks (";"-separated wildcards, case-insensitive).
    TCloudListing List(const std::string& folder, const std::string& masks);
    // localFile into folder under its bare name; the result's Size is the server's size of it.
    TCloudResult Upload(const std::string& folder, const std::string& localFile);
    // Each of names from folder into cacheFolder (which ends with "/"); a name that is not plain
    // is refused and nothing of it is written.
    TCloudResult Download(const std::string& folder, const std::vector<std::string>& names, const std::string& cacheFolder);

private:
    TCloudAccount FAccount;
};

} // namespace quillora
