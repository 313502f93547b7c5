#pragma once
// The report mails of the program: the system data report (the console's lines, its status line
// and the message log) on the painter's request, and the notice of an update being fetched.
// Both go through the network manager, and only with the account the services file sets up.

#include "services/NetworkManager.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace quillora {

class TConsole;

class TModUserData {
public:
    TModUserData(TNetworkManager& network, TConsole* console);

    // The report: the console's lines, its status line, then the message log.
    std::vector<std::string> GetSystemDataReport() const;
    // Notable events (errors, the painter's answers to error questions); the last 2,000 lines.
    void LogMessage(const std::string& msg);
    std::vector<std::string> MessageLog() const;

    // Reports can be mailed: the report account and mailbox are set up.
    bool CanSendReports() const { return FNetwork.Config().CanSendReports(); }
    // Mails the report titled title (with the file when it exists); status receives the mail
    // client's status texts while it runs. True only when the mail went.
    bool SendUserSystemData(std::function<void(const std::string&)> status, const std::string& title,
                            const std::string& attachmentFileName = {});
    // "Update <date> <- <version>", to the usage mailbox with the install account.
    bool SendInstallUpdateNotice(const std::string& updateFileName, const std::string& host, const std::string& date);

    static constexpr std::size_t MessageLogLines = 2000;

private:
    TNetworkManager& FNetwork;
    TConsole* FConsole;
    mutable std::mutex FLock;
    std::deque<std::string> FMessageLog;
};

} // namespace quillora
