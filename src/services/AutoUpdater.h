#pragma once
// Whether a newer build is published: the update server's "updateinfo64.ini" (section "default":
// "date" as "dd-mm-yyyy hh:nn", "updater" the name of the update page or package on the server)
// is fetched over verified https into memory, or read from the configured local folder. Nothing
// is downloaded to run: an update is only announced, and "Update" opens the server's page in the
// browser. The check runs on a worker thread, one at a time.

#include "services/SecureFetch.h"
#include "services/ServicesConfig.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quillora {

enum class TServerType { stLocal, stHttp, stHttps };

struct THostServer {
    std::string Folder;  // with a trailing "/": an https address, or a local folder
    std::string FileName = "updateinfo64.ini";
    TServerType ServerType = TServerType::stHttps;
};

struct TUpdateInfo {
    std::string Filename;                                // "updater"
    std::optional<std::chrono::sys_seconds> DateTime;    // "date", when it parses
};

struct TUpdateCheck {
    int Result = -1;       // 1 newer build, 0 none, -1 failure
    long HttpStatus = 0;   // the server's error status, 0 when none
    std::string Error;     // why it failed
    bool ShowError = true; // an empty answer fails without an error box
};

class TAutoUpdater {
public:
    explicit TAutoUpdater(TServicesConfig config = ServicesConfig());
    ~TAutoUpdater();  // waits for a running check
    TAutoUpdater(const TAutoUpdater&) = delete;
    TAutoUpdater& operator=(const TAutoUpdater&) = delete;

    void SetConfig(TServicesConfig config);
    // Some update server or folder is configured.
    bool Available() const;

    // 1: Server 2; any other value: Server 1 (the local folder when no server is configured).
    int ServerIndex() const { return FServerIndex; }
    void SetServerIndex(int index) { FServerIndex = index; }
    THostServer HostServer() const;

    // The check on the calling thread (option: the update button's server, 0 or 1).
    TUpdateCheck CheckForNewUpdate(int option);
    // The check on a worker; done runs there with the outcome. False (nothing started) while a
    // check runs.
    bool StartCheck(int option, std::function<void(const TUpdateCheck&)> done);
    bool CheckingInProgress() const { return FChecking; }

    TUpdateInfo UpdateInfo() const;
    // The page "Update" opens: the server folder + the "updater" name, when that is an https
    // address of the server's own folder; empty otherwise.
    std::string UpdaterPageURL() const;

    // The binary's build time (its build day, 00:00 UTC) that a release must pass by an hour.
    std::chrono::sys_seconds BuildTime;
    TWebTimeouts CheckTimeouts{2, 2};

    // Fetches url (https only) to fileName, whole or not at all; for the help window.
    static TFetchResult DownloadURLToFile(const std::string& url, const std::string& fileName, const TFetchOptions& options);

private:
    mutable std::mutex FLock;  // FConfig, FInfo
    TServicesConfig FConfig;
    TUpdateInfo FInfo;
    std::atomic<int> FServerIndex{0};
    std::atomic<bool> FChecking{false};
    std::thread FWorker;
};

// Whether start-up looks for an update, by the painter's choice: 0 every start, 1 when more
// than a day (1440 whole minutes) passed since lastCheck, 2 more than a week (10080), 3 never.
bool NeedCheckUpdateOnStart(int option, std::chrono::system_clock::time_point lastCheck,
                            std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// "dd-mm-yyyy hh:nn" as a time; none when it does not parse.
std::optional<std::chrono::sys_seconds> ParseUpdateDate(const std::string& text);

} // namespace quillora
