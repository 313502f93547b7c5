/*
 * Saves the artwork at intervals under a time-stamped name and removes old saves. The interval
 * timer calls TimerStep, which either saves at once, skips the turn, or leaves a pending save that
 * a second, single-shot timer keeps retrying until the painter is idle. Both routes end in
 * DoAutoSave, which pauses the host for the duration and clears the change flag only on success.
 * The naming and name-checking functions must agree on one pattern, or cleanup would miss the
 * saver's own files.
 */
#include "mainwindow/AutoSaver.h"

#include "foundation/Files.h"
#include "foundation/GlobalPaths.h"
#include "foundation/Language.h"

#include <cctype>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace quillora {

namespace fs = std::filesystem;

// Gives 13 characters in local time: eight date digits, an underscore, then hour and minute. Two
// saves within the same minute get the same name.
std::string AutoSaveBaseName(std::chrono::system_clock::time_point t)
{
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d_%H%M", &tm);
    return buf;
}

bool IsAutoSaveFileName(std::string_view name)
{
    if (name.size() < 13) return false;
    for (int i = 0; i < 13; ++i) {
        const char c = name[std::size_t(i)];
        // The cast matters because isdigit is undefined for negative char values, which non-ASCII
        // file names can produce.
        if (i == 8 ? c != '_' : !std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    const std::string_view rest = name.substr(13);
    return rest == ".qaw" || rest == "_preview.jpg" || rest == "_preview.png";
}

// A negative age deletes nothing and 0 deletes matching files of any age. With 7, a file must be
// more than 168 hours old; one of exactly 168 hours stays. Subfolders are not entered, and a
// folder that cannot be opened gives 0.
int DeleteAutoSaveFiles(const std::string& folder, int olderThanDays, std::chrono::system_clock::time_point now)
{
    if (olderThanDays < 0) return 0;
    std::error_code ec;
    int count = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (!IsAutoSaveFileName(p.filename().string())) continue;
        // A link is never followed nor removed: only plain files the saver can have written.
        std::error_code sec;
        if (fs::symlink_status(p, sec).type() != fs::file_type::regular || sec) continue;
        if (olderThanDays > 0) {
            const auto written = fs::last_write_time(p, sec);
            if (sec) continue;
            // File times use their own clock and must be converted before they can be compared
            // with now.
            const auto writtenSys = std::chrono::file_clock::to_sys(written);
            if (now - writtenSys <= std::chrono::hours(24) * olderThanDays) continue;
        }
        if (fs::remove(p, sec) && !sec) ++count;
    }
    return count;
}

TAutoSaver::TAutoSaver(TAutoSaverHost host) : FHost(std::move(host))
{
    AutoSaveFolder = GetDefaultAutoSaveFolder();
    FTimer.setObjectName(QStringLiteral("Timer_AutoSave"));
    FTimer.setInterval(FIntervalinMin * 60000);
    connect(&FTimer, &QTimer::timeout, this, [this] { TimerStep(); });
    FRetry.setSingleShot(true);
    FRetry.setInterval(PendingRetryMs);
    connect(&FRetry, &QTimer::timeout, this, [this] { CheckAndDoPendingAutoSave(); });
}

TAutoSaver::~TAutoSaver() = default;

std::string TAutoSaver::GetDefaultAutoSaveFolder() { return GetUserDataFolder() + "AutoSave"; }

std::string TAutoSaver::GetDefaultAutoSaveFolderOld()
{
    return IncludeTrailingPathDelimiter(GetLocalAppDataFolder()) + "Quillora/AutoSave";
}

// The timer never runs below one minute: 0 gives 60000 ms, although the field keeps the 0.
void TAutoSaver::SetIntervalinMin(int minutes)
{
    FIntervalinMin = minutes;
    FTimer.setInterval(std::max(1, minutes) * 60000);
}

void TAutoSaver::SetEnabled(bool on)
{
    FEnabled = on;
    if (on) FTimer.start();
    else FTimer.stop();
}

bool TAutoSaver::CanAutoSaveNow() const
{
    return !Ask(FHost.PausedForDialog, false) && !Ask(FHost.FileIOBusy, false) && !FAutoSavingInProgress &&
           !Ask(FHost.InInteraction, false);
}

void TAutoSaver::TimerStep()
{
    if (!FGotChangeSinceLastSave || Ask(FHost.DebugMode, false)) return;
    if (!Ask(FHost.NeedPromptSave, true) || !Ask(FHost.Initialized, true)) return;
    // A due save that does not run says why on the console.
    auto putOff = [this](const char* why) {
        if (FHost.Log) FHost.Log(std::string("AutoSave put off: ") + why);
    };
    // Returning here sets no pending save, so the next try comes with the next interval.
    if (!CanAutoSaveNow()) return putOff("a dialog, a file operation or a view change is under way");
    if (Ask(FHost.ShuttingDown, false)) return;
    if (Ask(FHost.UserIdle, true)) {
        // A retry still scheduled from an earlier step finds this flag cleared and does nothing.
        FPendingAutoSave = false;
        DoAutoSave();
    } else {
        // The save waits for the painter to rest (checked every second), not for the next step.
        if (!FPendingAutoSave) putOff("waiting for the painter to rest");
        FPendingAutoSave = true;
        FRetry.start();
    }
}

void TAutoSaver::CheckAndDoPendingAutoSave()
{
    if (!FPendingAutoSave) return;
    if (!FGotChangeSinceLastSave || Ask(FHost.ShuttingDown, false)) {
        FPendingAutoSave = false;
        return;
    }
    if (!FUnlocked || !CanAutoSaveNow() || !Ask(FHost.UserIdle, true)) {
        // The retry timer is single-shot, so it must be started again for another check.
        FRetry.start();
        return;
    }
    FPendingAutoSave = false;
    DoAutoSave();
}

std::string TAutoSaver::NextFileName() const
{
    return IncludeTrailingPathDelimiter(AutoSaveFolder) + AutoSaveBaseName(std::chrono::system_clock::now());
}

void TAutoSaver::DoAutoSave()
{
    // CanAutoSaveNow tests this flag, which keeps a timer event arriving during the save from
    // starting a second one.
    FAutoSavingInProgress = true;
    if (FHost.PushPause) FHost.PushPause();
    // Released on every path, also when even the default folder cannot be made.
    struct TRelease {
        TAutoSaver& S;
        ~TRelease()
        {
            if (S.FHost.PopPause) S.FHost.PopPause();
            S.FAutoSavingInProgress = false;
        }
    } release{*this};
    // The guard is declared outside the try block, so the catch part still runs paused and with
    // the in-progress flag set.
    try {
        if (!CheckAndCreateFolder(AutoSaveFolder, false)) {
            // The fallback replaces the configured folder for later saves as well.
            AutoSaveFolder = GetDefaultAutoSaveFolder();
            if (FHost.OnFolderFallback) FHost.OnFolderFallback(AutoSaveFolder);
        }
        CheckAndCreateFolder(AutoSaveFolder, true);
        const std::string name = NextFileName();
        if (!FHost.Save) throw std::runtime_error("no artwork to save");
        FHost.Save(name);
        FLastFileName = name;
        // Reached only when Save did not throw; after a failure the change flag stays set and a
        // later timer step tries again.
        FGotChangeSinceLastSave = false;
        if (FHost.Log) FHost.Log("AutoSave: " + name);
    } catch (const std::exception& e) {
        std::string text = Translate("Error in AutoSave: %s");
        if (const auto p = text.find("%s"); p != std::string::npos) text.replace(p, 2, e.what());
        if (FHost.Log) FHost.Log(text);
        if (FHost.ShowError) FHost.ShowError(text);
    }
}

int TAutoSaver::ClearAutoSaveFolder(int olderThanDays, bool displayUserMsg)
{
    const int count = DeleteAutoSaveFiles(AutoSaveFolder, olderThanDays, std::chrono::system_clock::now());
    std::string text = Translate("Deleted %d files in %s (older than %d days)");
    // Fills the first remaining placeholder, so the calls below must follow the order in the text:
    // count, folder, days.
    auto put = [&text](const std::string& v) {
        const auto p = text.find('%');
        if (p != std::string::npos && p + 1 < text.size()) text.replace(p, 2, v);
    };
    put(std::to_string(count));
    put(AutoSaveFolder);
    put(std::to_string(olderThanDays));
    if (FHost.Log) FHost.Log(text);
    if (displayUserMsg && FHost.ShowError) FHost.ShowError(text);
    return count;
}

} // namespace quillora
