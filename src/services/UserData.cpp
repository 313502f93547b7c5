/*
 * Collects console lines and a bounded message log into a report and mails it through the network
 * manager, or mails a short notice about an update. The message log is shared state guarded by
 * FLock; the mail methods fill a TMailParts and return whether it was sent.
 */
#include "services/UserData.h"

#include "foundation/Console.h"
#include "foundation/Version.h"

#include <cstdio>

namespace quillora {

TModUserData::TModUserData(TNetworkManager& network, TConsole* console) : FNetwork(network), FConsole(console) {}

std::vector<std::string> TModUserData::GetSystemDataReport() const
{
    std::vector<std::string> lines;
    if (FConsole) {
        FConsole->FlushThreadBuffer();
        for (const auto& line : FConsole->Lines()) lines.push_back(line.Stamp + line.Text);
        lines.push_back(FConsole->GetStatusString());
    }
    // MessageLog hands back a copy made under the lock, so the lock is not held while the report
    // is put together.
    const std::vector<std::string> log = MessageLog();
    lines.insert(lines.end(), log.begin(), log.end());
    return lines;
}

void TModUserData::LogMessage(const std::string& msg)
{
    std::lock_guard lock(FLock);
    // Added first, then trimmed from the front: message 2001 pushes out the oldest.
    FMessageLog.push_back(msg);
    while (FMessageLog.size() > MessageLogLines) FMessageLog.pop_front();
}

std::vector<std::string> TModUserData::MessageLog() const
{
    std::lock_guard lock(FLock);
    return {FMessageLog.begin(), FMessageLog.end()};
}

bool TModUserData::SendUserSystemData(std::function<void(const std::string&)> status, const std::string& title,
                                      const std::string& attachmentFileName)
{
    FNetwork.SetOnStatus(std::move(status));
    TMailParts parts;
    parts.Title = title;
    parts.Lines = GetSystemDataReport();
    parts.AppendFromIP = true;
    parts.AttachmentFileName = attachmentFileName;
    const bool sent = FNetwork.SendEMail(parts);
    // The callback is taken off again, since it may refer to objects of the caller that don't
    // outlive this call.
    FNetwork.SetOnStatus({});
    return sent;
}

bool TModUserData::SendInstallUpdateNotice(const std::string& updateFileName, const std::string& host, const std::string& date)
{
    // One local copy, so the receiver and the CanMail check below rest on the same configuration.
    const TServicesConfig config = FNetwork.Config();
    TMailParts parts;
    char subject[256];
    std::snprintf(subject, sizeof subject, "Update %s <- %s", date.c_str(), ProgramVersion().c_str());
    parts.Title = subject;
    parts.Receiver = config.UsageMailbox;
    parts.Lines = {host, updateFileName};
    parts.AppendFromIP = true;
    parts.Account = TEmailAccount::Install;
    if (!config.CanMail(parts.Account, parts.Receiver)) return false;
    return FNetwork.SendEMailTo(parts);
}

} // namespace quillora
