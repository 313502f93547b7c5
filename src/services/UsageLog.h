#pragma once
// The usage log: what the painter did in each session (strokes, undos, saves, snapshots,
// clears), its length and frame rates, and running totals, kept in "Usage.log" in the per-user
// folder (an INI file written whole through a temporary file). It also builds the lines of the
// app-start usage mail. Nothing here leaves the machine by itself.

#include "foundation/IniFile.h"
#include "mainwindow/FrameStatus.h"
#include "mainwindow/UsageCounters.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillora {

struct TAvgFPS {
    double Overall = -1, Stroking = -1, Idle = -1;
    void Assign(const TAverageFPS& fps);
};

// round(min(value, 100) / step) times "|".
std::string UsageBar(double value, double step);

struct TSessionData {
    int UndoCount = 0, SaveCount = 0, ClearCount = 0, SaveSnapCount = 0, StrokeCount = 0;
    std::int64_t SessionTime = 0;  // whole seconds
    std::chrono::system_clock::time_point StartTime{};
    int SessionNumber = 0;         // 1 for the first session ever, 0 for none
    TAvgFPS AvgFPS;

    void Init();
    void SessionStart(std::chrono::system_clock::time_point now) { StartTime = now; }
    void UpdateSessionTime(std::chrono::system_clock::time_point now, const TAverageFPS& fps);
    void SaveLogToINIFile(TMemIniFile& ini, const std::string& section) const;
    void ReadLogINIFile(const TMemIniFile& ini, int sessionNumber);
    // The nine report lines, appended to content.
    void Report(std::vector<std::string>& content) const;
};

class TUsageLog : public IUsageCounters {
public:
    explicit TUsageLog(std::string fileName);

    // Starts the running session and reads the log. A missing or unreadable log reads as empty.
    void SessionStart(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
    // Closes the running session and writes the log (the old one stays whole when that fails,
    // which the console names); false when it could not be written.
    bool SessionEnd(const TAverageFPS& fps, std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    void LogStrokeCount() override { ++FCur.StrokeCount; }
    void LogUndo() override { ++FCur.UndoCount; }
    void LogSave() override { ++FCur.SaveCount; }
    void LogSaveSnap() override { ++FCur.SaveSnapCount; }
    void LogClear() override { ++FCur.ClearCount; }

    bool IsNewUser() const { return FLast.SessionNumber == 0; }
    // The app-start mail: the title (the public address with its last number masked, "*" first
    // for a new user) and the lines.
    void AppStartMailFill(std::string& title, std::vector<std::string>& content, bool reportCurSessionFPS,
                          const std::string& publicAddress, const TAverageFPS& fps, const std::string& machineLine,
                          std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    // The system settings' choice to show the welcome window, for the mail's "Welcome =" line
    // (none: no such line).
    std::optional<bool> WelcomeAtStart;

    const TSessionData& CurSessionData() const { return FCur; }
    const TSessionData& LastSessionData() const { return FLast; }
    int SessionCount() const { return FSessionCount; }
    double AvgSessionTime() const { return FAvgSessionTime; }
    std::int64_t TotalSessionTime() const { return FTotalSessionTime; }
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
    TSessionData FCur, FLast;
    int FSessionCount = 0;
    double FAvgSessionTime = -1;
    std::int64_t FTotalSessionTime = 0;
};

} // namespace quillora
