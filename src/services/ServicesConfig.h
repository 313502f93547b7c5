#pragma once
// The accounts and addresses of the network services, from the user's "Config/Services.cfg".
// The file holds passwords: it is kept at mode 0600, its values are never written to the
// console, a log, a report or an exported settings file. The factory file is empty, and a
// service whose account or address is missing is off: a fresh install connects nowhere.
//
// Keys (all optional; an empty value is the same as a missing one):
//   [Mail]    Host, Port (587 by default), ImplicitTLS (true: TLS from the first byte, the rule on
//             port 465; false: STARTTLS, which is then required before the login; by default
//             true on port 465 only),
//             ReportMailbox (error and system reports), UsageMailbox (usage and install notices)
//   [InApp], [Install], [SystemCheck]   User, Password: the sender account of each kind of mail
//   [Update]  Server1, Server2 (https folders holding "updateinfo64.ini" and the "updater" page),
//             LocalFolder (a folder holding the same file), LogPage (the "What's New" page)
//   [Lookup]  Page1..Page3 (https pages naming the caller's address), Marker1..Marker3 (the text
//             in front of the address on each page)
//   [TLS]     CAFile: certificate authorities to trust instead of the system's store
//   [Links]   Welcome, Help, Support: pages the welcome, help and error windows open;
//             ForumFeed, BlogFeed: the news feeds (RSS) the welcome window lists;
//             Samples, Demos, FanPage, Feedback, Forum, Blog: the welcome window's links (a link
//             without its page is hidden), DemosChina, FanPageChina: the two that differ in the
//             region list's "China Mode";
//             Probe: the page the first run asks to tell whether the region list is offered
//             (none: no probe, no region list)
//   [Cloud]   Host, Port (21 by default), User, Password: the FTP account of the cloud storage
//             (TLS required); Folders: its remote folders, separated by ";" (by default the
//             login folder)

#include <array>
#include <string>
#include <vector>

namespace quillora {

enum class TEmailAccount { General, InApp1, InApp2, InApp3, Install, SystemCheck };

struct TMailAccount {
    std::string User;
    std::string Password;
    bool Usable() const { return !User.empty() && !Password.empty(); }
};

struct TLookupPage {
    std::string URL;
    std::string Marker;
};

struct TServicesConfig {
    std::string MailHost;
    int MailPort = 587;
    bool MailImplicitTLS = false;
    std::string ReportMailbox;
    std::string UsageMailbox;
    TMailAccount InApp;
    TMailAccount Install;
    TMailAccount SystemCheck;
    std::string UpdateServer1;
    std::string UpdateServer2;
    std::string UpdateLocalFolder;
    std::string UpdateLogPage;
    std::array<TLookupPage, 3> Lookup;
    std::string CAFile;  // empty: the system's store
    std::string WelcomePage;
    std::string HelpPage;
    std::string SupportPage;
    std::string ForumFeed;
    std::string BlogFeed;
    std::string SamplesPage;
    std::string DemosPage;
    std::string DemosPageChina;
    std::string FanPage;
    std::string FanPageChina;
    std::string FeedbackPage;
    std::string ForumPage;
    std::string BlogPage;
    std::string ProbePage;
    std::string CloudHost;
    int CloudPort = 21;
    std::string CloudUser;
    std::string CloudPassword;
    std::vector<std::string> CloudFolders;

    const TMailAccount& Account(TEmailAccount account) const;
    // A mail of this account can be sent to this mailbox: host, account and mailbox all set.
    bool CanMail(TEmailAccount account, const std::string& mailbox) const;
    bool CanSendReports() const { return CanMail(TEmailAccount::General, ReportMailbox); }
    bool CanSendUsage() const { return CanMail(TEmailAccount::General, UsageMailbox); }
    bool CanCheckUpdates() const { return !UpdateServer1.empty() || !UpdateServer2.empty() || !UpdateLocalFolder.empty(); }
};

// "Services.cfg" in the user's "Config/" folder (GlobalPaths().INIFileCustomPath).
std::string ServicesConfigPath();

// Reads fileName. A missing file is created empty at mode 0600; a file readable by others is
// set back to 0600 (the console says so, naming no value). A file that cannot be read gives the
// empty configuration (every service off) and a console line. Values that are not usable (a port
// outside 1..65535, an update server or lookup page that is not https) are left out, named by
// key only.
TServicesConfig LoadServicesConfig(const std::string& fileName);

// The configuration read at start-up (empty until SetServicesConfig); a copy, on any thread.
TServicesConfig ServicesConfig();
void SetServicesConfig(TServicesConfig config);

} // namespace quillora
