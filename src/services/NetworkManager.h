#pragma once
// The program's mail client: plain-text report mails over SMTP with verified TLS (STARTTLS
// required on 587 and any other port but 465, where TLS starts with the first byte), the
// app-start usage mail on a background thread, the machine's public address, and the running
// network jobs that sends and quitting wait for. Accounts and addresses come from the services
// file; a mail whose account or mailbox is missing is not sent. No console line, status text or
// mail names the account, its password or the mail server.

#include "services/NetworkJobs.h"
#include "services/ServicesConfig.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillora {

struct TMailParts {
    std::string Title;
    std::string Receiver;
    std::vector<std::string> Lines;
    bool AppendFromIP = false;
    TEmailAccount Account = TEmailAccount::General;
    std::string AttachmentFileName;  // sent when the file exists
};

class TNetworkManager {
public:
    // Fills the app-start mail on the mail thread: the title by reference, the lines, and whether
    // to report the running session's frame rates.
    using TFillMail = std::function<void(std::string& title, std::vector<std::string>& lines, bool reportCurSessionFPS)>;
    using TStatus = std::function<void(const std::string& status)>;

    explicit TNetworkManager(TNetworkJobs& jobs = NetworkJobs());
    // Waits up to 15 s for running jobs, then stops the mail thread and waits for it to end.
    ~TNetworkManager();
    TNetworkManager(const TNetworkManager&) = delete;
    TNetworkManager& operator=(const TNetworkManager&) = delete;

    // The accounts and addresses; the default is ServicesConfig() at construction.
    void SetConfig(TServicesConfig config);
    TServicesConfig Config() const;

    // One mail to parts.Receiver: waits up to 5 s for running jobs, then sends on this thread.
    // True only when the server took the mail.
    bool SendEMailTo(const TMailParts& parts);
    // To the report mailbox.
    bool SendEMail(TMailParts parts);

    // Starts the app-start usage mail to the usage mailbox on the mail thread, once per run;
    // false (nothing started) when the usage account or mailbox is missing or it ran already.
    // Everything the thread needs is taken here, on the caller's thread.
    bool PreConnect(const std::string& systemInfo, bool reportCurSessionFPS);
    bool PreConnected() const { return FPreConnected; }
    // Stops the mail thread (its transfer is aborted) and waits for it to end.
    void FinishPreConnect();

    // The machine's public address from the configured lookup pages (in memory; the first page
    // naming a valid address wins), kept for later calls; "unknown" when none does.
    std::string GetIP();
    // One lookup at page 1..3, not kept: the address, or "" when the page gives none.
    std::string GetIP(int serverIndex);

    // Connection and stall time-out of a send.
    std::chrono::milliseconds MailTimeout() const { return FMailTimeout; }
    void SetMailTimeout(std::chrono::milliseconds timeout) { FMailTimeout = timeout; }

    // Receives "Information sent." after a successful send of the GUI thread.
    void SetOnStatus(TStatus handler);
    void SetOnFillAppStartMail(TFillMail handler);

    // Set by quitting (and by the abort of the quit-time report): a running send stops at once.
    void SetAppQuitPending();
    bool AppQuitPending() const { return FAbort; }
    // Whether the desktop reports a network connection; true unless it says there is none.
    static bool IsInternetConnected();

    // A subject as it may go into a mail: control characters removed.
    static std::string CleanSubject(const std::string& title);

private:
    bool Send(const TMailParts& parts, const TServicesConfig& config, bool noWait, const std::atomic<bool>& stop);
    std::string LookUp(const TServicesConfig& config, int serverIndex);

    TNetworkJobs& FJobs;
    mutable std::mutex FLock;  // guards FConfig, FIP, FOnStatus, FOnFill
    TServicesConfig FConfig;
    std::string FIP;
    TStatus FOnStatus;
    TFillMail FOnFill;
    std::atomic<bool> FAbort{false};
    std::atomic<bool> FStopMail{false};  // FinishPreConnect: the mail thread's send stops
    std::atomic<bool> FPreConnected{false};
    std::chrono::milliseconds FMailTimeout{30000};
    std::thread FMailThread;
};

} // namespace quillora
