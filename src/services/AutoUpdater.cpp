#include "services/AutoUpdater.h"

#include "foundation/Console.h"
#include "foundation/GlobalPaths.h"
#include "foundation/IniFile.h"
#include "services/TLSOptions.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace quillora {

namespace {

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string TimeText(std::chrono::sys_seconds t)
{
    const auto day = std::chrono::floor<std::chrono::days>(t);
    const std::chrono::year_month_day ymd(day);
    const std::chrono::hh_mm_ss hms(t - day);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()),
                  int(hms.hours().count()), int(hms.minutes().count()));
    return buf;
}

} // namespace

bool NeedCheckUpdateOnStart(int option, std::chrono::system_clock::time_point lastCheck, std::chrono::system_clock::time_point now)
{
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - lastCheck).count();
    switch (option) {
    case 0: return true;
    case 1: return minutes > 1440;
    case 2: return minutes > 10080;
    default: return false;
    }
}

std::optional<std::chrono::sys_seconds> ParseUpdateDate(const std::string& text)
{
    int d = 0, m = 0, y = 0, h = 0, n = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%2d-%2d-%4d %2d:%2d%c", &d, &m, &y, &h, &n, &tail) != 5) return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(unsigned(m)), std::chrono::day(unsigned(d))};
    if (!ymd.ok() || h < 0 || h > 23 || n < 0 || n > 59) return std::nullopt;
    return std::chrono::sys_days(ymd) + std::chrono::hours(h) + std::chrono::minutes(n);
}

TAutoUpdater::TAutoUpdater(TServicesConfig config)
    : BuildTime(std::chrono::sys_seconds(BuildDate())), FConfig(std::move(config))
{
}

TAutoUpdater::~TAutoUpdater()
{
    if (FWorker.joinable()) FWorker.join();
}

void TAutoUpdater::SetConfig(TServicesConfig config)
{
    std::lock_guard lock(FLock);
    FConfig = std::move(config);
}

bool TAutoUpdater::Available() const
{
    std::lock_guard lock(FLock);
    return FConfig.CanCheckUpdates();
}

THostServer TAutoUpdater::HostServer() const
{
    std::lock_guard lock(FLock);
    THostServer host;
    const std::string& primary = FConfig.UpdateServer1.empty() ? FConfig.UpdateServer2 : FConfig.UpdateServer1;
    const std::string& alternate = FConfig.UpdateServer2.empty() ? FConfig.UpdateServer1 : FConfig.UpdateServer2;
    host.Folder = WithSlash(FServerIndex == 1 ? alternate : primary);
    if (host.Folder.empty() && !FConfig.UpdateLocalFolder.empty()) {
        host.Folder = WithSlash(FConfig.UpdateLocalFolder);
        host.ServerType = TServerType::stLocal;
    }
    return host;
}

TUpdateCheck TAutoUpdater::CheckForNewUpdate(int option)
{
    SetServerIndex(option);
    TUpdateCheck check;
    const THostServer host = HostServer();
    TServicesConfig config;
    {
        std::lock_guard lock(FLock);
        config = FConfig;
        FInfo = {};
    }
    if (host.Folder.empty()) {
        check.Error = "no update server is set up";
        return check;
    }
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    if (host.ServerType == TServerType::stLocal) {
        std::error_code ec;
        const std::string path = host.Folder + host.FileName;
        if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > 64 * 1024) {
            check.Error = "the update folder holds no update information";
            ConsoleNote("Local get error: " + check.Error);
            return check;
        }
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    } else {
        TFetchOptions options;
        options.Timeouts = CheckTimeouts;
        options.CAFile = config.CAFile;
        const TFetchResult r = FetchHttps(host.Folder + host.FileName, 64 * 1024, options);
        if (!r.Ok) {
            check.HttpStatus = r.Status >= 400 ? r.Status : 0;
            check.Error = r.Error;
            ConsoleNote((check.HttpStatus ? "HTTP Protocol Exception: " : "HTTP get error: ") + r.Error);
            return check;
        }
        text = r.Body;
    }
    char line[64];
    std::snprintf(line, sizeof line, "Check Update %4lld ms",
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
    ConsoleNote(line);
    if (text.empty()) {
        check.Error = "the server sent no update information";
        check.ShowError = false;
        return check;
    }
    TMemIniFile ini;
    ini.SetText(text);
    TUpdateInfo info;
    info.Filename = ini.ReadString("default", "updater", "");
    info.DateTime = ParseUpdateDate(ini.ReadString("default", "date", ""));
    {
        std::lock_guard lock(FLock);
        FInfo = info;
    }
    check.Result = info.DateTime && *info.DateTime > BuildTime + std::chrono::seconds(3600) ? 1 : 0;
    if (info.DateTime) ConsoleNote("Update Time  " + TimeText(*info.DateTime));
    ConsoleNote("LCompileTime " + TimeText(BuildTime + std::chrono::seconds(3600)));
    return check;
}

bool TAutoUpdater::StartCheck(int option, std::function<void(const TUpdateCheck&)> done)
{
    if (FChecking.exchange(true)) return false;
    if (FWorker.joinable()) FWorker.join();  // the last check has ended; its thread is gone
    FWorker = std::thread([this, option, done = std::move(done)] {
        const TUpdateCheck check = CheckForNewUpdate(option);
        FChecking = false;
        if (done) done(check);
    });
    return true;
}

TUpdateInfo TAutoUpdater::UpdateInfo() const
{
    std::lock_guard lock(FLock);
    return FInfo;
}

std::string TAutoUpdater::UpdaterPageURL() const
{
    const THostServer host = HostServer();
    const std::string name = UpdateInfo().Filename;
    if (host.ServerType != TServerType::stHttps || name.empty()) return {};
    // A plain name or path below the server folder: no scheme, no climbing out, no controls.
    if (name.find("://") != std::string::npos || name.find("..") != std::string::npos || name.front() == '/' || name.front() == '\\')
        return {};
    for (unsigned char ch : name)
        if (ch < 0x20 || ch == 0x7F || ch == '\\' || ch == ' ') return {};
    const std::string url = host.Folder + name;
    return IsHttpsURL(url) ? url : std::string();
}

TFetchResult TAutoUpdater::DownloadURLToFile(const std::string& url, const std::string& fileName, const TFetchOptions& options)
{
    return DownloadHttpsToFile(url, fileName, options);
}

} // namespace quillora
