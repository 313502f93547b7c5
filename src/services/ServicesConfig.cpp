#include "services/ServicesConfig.h"

#include "foundation/Console.h"
#include "foundation/GlobalPaths.h"
#include "foundation/IniFile.h"
#include "foundation/QuilloraError.h"
#include "services/TLSOptions.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace quillora {

namespace {

std::string Trimmed(std::string s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Creates an empty file at 0600 when none is there, and sets a wider file back to 0600.
void KeepPrivate(const std::string& fileName)
{
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) {
        if (errno != ENOENT) return;
        const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
        return;
    }
    if ((st.st_mode & 077) != 0) {
        if (::chmod(fileName.c_str(), 0600) == 0)
            ConsoleNote("Services.cfg was readable by other users; it is now private to you.");
        else
            ConsoleNote(std::string("Services.cfg is readable by other users and could not be made private: ") + std::strerror(errno));
    }
}

std::mutex& ConfigLock()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<const TServicesConfig>& CurrentConfig()
{
    static std::shared_ptr<const TServicesConfig> c = std::make_shared<TServicesConfig>();
    return c;
}

} // namespace

const TMailAccount& TServicesConfig::Account(TEmailAccount account) const
{
    switch (account) {
    case TEmailAccount::Install: return Install;
    case TEmailAccount::SystemCheck: return SystemCheck;
    default: return InApp;
    }
}

bool TServicesConfig::CanMail(TEmailAccount account, const std::string& mailbox) const
{
    return !MailHost.empty() && !mailbox.empty() && Account(account).Usable();
}

std::string ServicesConfigPath() { return GlobalPaths().INIFileCustomPath + "Services.cfg"; }

TServicesConfig LoadServicesConfig(const std::string& fileName)
{
    TServicesConfig c;
    KeepPrivate(fileName);
    TMemIniFile ini;
    try {
        ini.LoadFromFile(fileName);
    } catch (const EQuilloraError&) {
        ConsoleNote("Services.cfg could not be read; the network services are off.");
        return c;
    }
    auto read = [&](const char* section, const char* key) { return Trimmed(ini.ReadString(section, key, "")); };
    // An address that is not https is left out: the feature it serves stays off.
    auto https = [&](const char* section, const char* key) {
        std::string url = read(section, key);
        if (!url.empty() && !IsHttpsURL(url)) {
            ConsoleNote(std::string("Services.cfg: ") + section + "/" + key + " is not an https address; it is not used.");
            url.clear();
        }
        return url;
    };
    c.MailHost = read("Mail", "Host");
    const std::string port = read("Mail", "Port");
    if (!port.empty()) {
        const int p = ini.ReadInteger("Mail", "Port", 0);
        if (p >= 1 && p <= 65535) c.MailPort = p;
        else {
            ConsoleNote("Services.cfg: Mail/Port is not a port number; mail is off.");
            c.MailHost.clear();
        }
    }
    c.MailImplicitTLS = ini.ReadBool("Mail", "ImplicitTLS", c.MailPort == 465);
    c.ReportMailbox = read("Mail", "ReportMailbox");
    c.UsageMailbox = read("Mail", "UsageMailbox");
    auto account = [&](const char* section) { return TMailAccount{read(section, "User"), ini.ReadString(section, "Password", "")}; };
    c.InApp = account("InApp");
    c.Install = account("Install");
    c.SystemCheck = account("SystemCheck");
    c.UpdateServer1 = https("Update", "Server1");
    c.UpdateServer2 = https("Update", "Server2");
    c.UpdateLocalFolder = read("Update", "LocalFolder");
    c.UpdateLogPage = https("Update", "LogPage");
    for (int i = 0; i < 3; ++i) {
        const std::string page = "Page" + std::to_string(i + 1);
        const std::string marker = "Marker" + std::to_string(i + 1);
        c.Lookup[std::size_t(i)] = {https("Lookup", page.c_str()), ini.ReadString("Lookup", marker, "")};
    }
    c.CAFile = read("TLS", "CAFile");
    c.WelcomePage = https("Links", "Welcome");
    c.HelpPage = https("Links", "Help");
    c.SupportPage = https("Links", "Support");
    c.ForumFeed = https("Links", "ForumFeed");
    c.BlogFeed = https("Links", "BlogFeed");
    c.SamplesPage = https("Links", "Samples");
    c.DemosPage = https("Links", "Demos");
    c.DemosPageChina = https("Links", "DemosChina");
    c.FanPage = https("Links", "FanPage");
    c.FanPageChina = https("Links", "FanPageChina");
    c.FeedbackPage = https("Links", "Feedback");
    c.ForumPage = https("Links", "Forum");
    c.BlogPage = https("Links", "Blog");
    c.ProbePage = https("Links", "Probe");
    c.CloudHost = read("Cloud", "Host");
    c.CloudUser = read("Cloud", "User");
    c.CloudPassword = ini.ReadString("Cloud", "Password", "");
    const int cloudPort = ini.ReadInteger("Cloud", "Port", 21);
    if (cloudPort >= 1 && cloudPort <= 65535) {
        c.CloudPort = cloudPort;
    } else {
        ConsoleNote("Services.cfg: Cloud/Port is not a port number; the cloud storage is off.");
        c.CloudHost.clear();
    }
    {
        std::string folders = read("Cloud", "Folders");
        for (std::size_t start = 0; start <= folders.size();) {
            const std::size_t end = std::min(folders.find(';', start), folders.size());
            const std::string folder = Trimmed(folders.substr(start, end - start));
            if (!folder.empty()) c.CloudFolders.push_back(folder);
            start = end + 1;
        }
    }
    return c;
}

TServicesConfig ServicesConfig()
{
    std::lock_guard lock(ConfigLock());
    return *CurrentConfig();
}

void SetServicesConfig(TServicesConfig config)
{
    std::lock_guard lock(ConfigLock());
    CurrentConfig() = std::make_shared<const TServicesConfig>(std::move(config));
}

} // namespace quillora
