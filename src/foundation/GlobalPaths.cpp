/*
 * Holds the process-wide folders, the file names built from them, the build date, and two flags
 * that can be read from any thread. The names are rebuilt from GlobalPaths() on each call, so they
 * follow whatever start-up put there and are bare file names while it is empty.
 * StopSettingsFolderWrites has no counterpart that lifts it.
 */
#include "foundation/GlobalPaths.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "foundation/Files.h"

namespace quillora {

namespace {
std::atomic<bool> GAppQuitting{false};
} // namespace

TGlobalPaths& GlobalPaths()
{
    static TGlobalPaths paths;
    return paths;
}

std::string GetConfigFileName() { return "Norvik.cfg"; }
namespace {
std::atomic<bool> SettingsWritesStopped{false};
} // namespace

void StopSettingsFolderWrites() { SettingsWritesStopped = true; }

bool SettingsFolderWriteStopped(const std::string& path)
{
    if (!SettingsWritesStopped) return false;
    const std::string& folder = GlobalPaths().INIFileCustomPath;
    // With no folder set, every path counts as blocked once writes are stopped. The last two tests
    // catch the folder itself: "/u/Config" matches the folder "/u/Config/" although it is shorter
    // than the prefix.
    return folder.empty() || path.rfind(folder, 0) == 0 || path + "/" == folder || path == folder;
}

std::string GetConfigFilePath() { return GlobalPaths().INIFileCustomPath + GetConfigFileName(); }
std::string GetExtraConfigFilePath() { return GlobalPaths().INIFileCustomPath + "Norvik" + "_extra" + ".cfg"; }

std::string GetUserDataFolder() { return GetAppDataSubFolder("Quillora", "Quillora x64"); }

std::string FindDefaultDataFolder()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string program = ProgramFolder();
    // The build tree comes before the installed layout. With the error code passed in, an
    // unreadable candidate counts as no directory instead of throwing, and the ".." of the second
    // one is resolved before it is returned.
    for (const std::string& candidate : {program + "Default", program + "../share/quillora/Default"})
        if (fs::is_directory(candidate, ec)) return IncludeTrailingPathDelimiter(fs::weakly_canonical(candidate, ec).string());
    if (const char* env = std::getenv("QUILLORA_DATA_DIR"); env && *env && fs::is_directory(env, ec))
        return IncludeTrailingPathDelimiter(env);
    return "";
}

std::chrono::sys_days BuildDate()
{
    // QUILLORA_BUILD_DATE is "YYYY-MM-DD", set by the build.
    int y = 0;
    unsigned m = 0, d = 0;
    std::sscanf(QUILLORA_BUILD_DATE, "%d-%u-%u", &y, &m, &d);
    return std::chrono::sys_days(std::chrono::year(y) / std::chrono::month(m) / std::chrono::day(d));
}

std::string BuildDateText()
{
    const std::chrono::year_month_day ymd(BuildDate());
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d.%02u.%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return buf;
}

bool AppQuitting() { return GAppQuitting.load(); }
void SetAppQuitting(bool value) { GAppQuitting.store(value); }

} // namespace quillora
