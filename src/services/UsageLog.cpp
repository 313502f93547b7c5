/*
 * Counts what happens in a painting session and keeps it in an INI log, one section per session
 * number plus a "Main" section with the totals. SessionStart comes first: it clears the running
 * record, reads the totals and the last session's record, and takes the next number. SessionEnd
 * reads the file again, adds the session's length to the totals and writes everything back.
 * AppStartMailFill turns the same records into text lines, for the running session or the last
 * one.
 */
#include "services/UsageLog.h"

#include "foundation/Console.h"
#include "foundation/Formatting.h"
#include "foundation/QuilloraError.h"
#include "foundation/Version.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace quillora {

namespace {

// Halves to even, as the log has always rounded.
std::int64_t RoundEven(double v)
{
    // nearbyint follows the current rounding mode, so the mode is set to nearest for the call and
    // then put back for the caller's own arithmetic. 2.5 gives 2 and 3.5 gives 4. The value must
    // fit 64 bits, because the cast checks nothing.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(mode);
    return static_cast<std::int64_t>(r);
}

std::string FpsText(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// A whole, non-negative, finite number of seconds; none for anything else.
bool ReadSeconds(const std::string& text, std::int64_t& out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it can't use, so the end pointer rejects both text
    // without a number and a tail, as in "12s". It also accepts "inf" and "nan", hence the finite
    // test. Up to 9.0e15 a double still holds whole numbers exactly.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v) || v < 0 || v > 9.0e15) return false;
    out = RoundEven(v);
    return true;
}

} // namespace

void TAvgFPS::Assign(const TAverageFPS& fps)
{
    Overall = fps.Overall.Value();
    Stroking = fps.Stroking.Value();
    Idle = fps.Idle.Value();
}

std::string UsageBar(double value, double step)
{
    // Written as !(step > 0) so that a NaN step is refused along with zero and negative ones.
    if (!(step > 0) || !std::isfinite(value) || value <= 0) return {};
    // A value of 12 with step 5 gives 2.4, so two bars; 250 with step 5 is capped to 100 and gives
    // twenty.
    return std::string(std::size_t(std::max<std::int64_t>(0, RoundEven(std::min(value, 100.0) / step))), '|');
}

void TSessionData::Init() { *this = TSessionData{}; }

void TSessionData::UpdateSessionTime(std::chrono::system_clock::time_point now, const TAverageFPS& fps)
{
    // Worked out anew from StartTime, so it can be called repeatedly during a session. The cast
    // drops fractions (59.9 s counts as 59), and a clock set back yields 0, not a negative length.
    SessionTime = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(now - StartTime).count());
    AvgFPS.Assign(fps);
}

void TSessionData::SaveLogToINIFile(TMemIniFile& ini, const std::string& section) const
{
    // A counter at zero leaves no key, which matches the default of 0 that ReadLogINIFile uses for
    // a missing one.
    auto count = [&](const char* key, int v) {
        if (v > 0) ini.WriteInteger(section, key, v);
    };
    count("Stroke", StrokeCount);
    count("Undo", UndoCount);
    count("Save", SaveCount);
    count("Clear", ClearCount);
    count("Snap", SaveSnapCount);
    ini.WriteString(section, "Time", std::to_string(SessionTime));
    const std::time_t t = std::chrono::system_clock::to_time_t(StartTime);
    std::tm tm {};
    ::localtime_r(&t, &tm);
    char start[32];
    std::strftime(start, sizeof start, "%y/%m/%d %H.%M", &tm);
    ini.WriteString(section, "Start", start);
    // Rates are kept as whole numbers. A rate never measured stays -1, the same value
    // ReadLogINIFile falls back to.
    ini.WriteString(section, "AvgFPS", std::to_string(RoundEven(AvgFPS.Overall)));
    ini.WriteString(section, "AvgFPS.Str", std::to_string(RoundEven(AvgFPS.Stroking)));
    ini.WriteString(section, "AvgFPS.Idl", std::to_string(RoundEven(AvgFPS.Idle)));
}

void TSessionData::ReadLogINIFile(const TMemIniFile& ini, int sessionNumber)
{
    // StartTime is not read back and keeps whatever it held, so SessionStart passes in a freshly
    // reset record.
    SessionNumber = sessionNumber;
    const std::string section = std::to_string(sessionNumber);
    UndoCount = ini.ReadInteger(section, "Undo", 0);
    SaveCount = ini.ReadInteger(section, "Save", 0);
    ClearCount = ini.ReadInteger(section, "Clear", 0);
    SaveSnapCount = ini.ReadInteger(section, "Snap", 0);
    StrokeCount = ini.ReadInteger(section, "Stroke", 0);
    SessionTime = ini.ReadInteger(section, "Time", 0);
    AvgFPS.Overall = ini.ReadInteger(section, "AvgFPS", -1);
    AvgFPS.Stroking = ini.ReadInteger(section, "AvgFPS.Str", -1);
    AvgFPS.Idle = ini.ReadInteger(section, "AvgFPS.Idl", -1);
}

void TSessionData::Report(std::vector<std::string>& content) const
{
    char line[160];
    content.push_back("Session = " + std::to_string(SessionNumber));
    content.push_back(UsageBar(SessionNumber, 5));
    content.push_back("Time   = " + std::to_string(SessionTime) + "s (" + FormatDuration(double(SessionTime)) + ")");
    content.push_back("Stroke = " + std::to_string(StrokeCount));
    content.push_back("Undo   = " + std::to_string(UndoCount));
    content.push_back("Clear  = " + std::to_string(ClearCount));
    content.push_back("Save   = " + std::to_string(SaveCount));
    content.push_back("Snap   = " + std::to_string(SaveSnapCount));
    std::snprintf(line, sizeof line, "AvgFPS = %s   Str: %s   Idl: %s", FpsText(AvgFPS.Overall).c_str(), FpsText(AvgFPS.Stroking).c_str(),
                  FpsText(AvgFPS.Idle).c_str());
    content.push_back(line);
}

TUsageLog::TUsageLog(std::string fileName) : FFileName(std::move(fileName)) {}

void TUsageLog::SessionStart(std::chrono::system_clock::time_point now)
{
    // The reset drops counts logged earlier, so the Log calls belong after SessionStart.
    FCur.Init();
    FCur.SessionStart(now);
    TMemIniFile ini;
    try {
        ini.LoadFromFile(FFileName);
    } catch (const EQuilloraError&) {
        // A missing log is a first session; an unreadable one reads as empty too.
    }
    FSessionCount = std::max(0, ini.ReadInteger("Main", "SessionCount", 0));
    FAvgSessionTime = ini.ReadFloat("Main", "AvgSessionTime", -1);
    FCur.SessionNumber = FSessionCount + 1;
    std::int64_t total = 0;
    const bool totalKnown = ReadSeconds(ini.ReadString("Main", "TotalSessionTime", ""), total);
    // -1 is the fallback for a missing average. One unusable figure discards both, so that total
    // and average always come from the same source.
    if (FAvgSessionTime == -1 || !totalKnown || !std::isfinite(FAvgSessionTime) || FAvgSessionTime < 0) {
        // No usable totals: rebuilt from the sessions' own times.
        total = 0;
        // Stored times of 60, 0 and 120 give a total of 180 and an average of 60. Negative times
        // count as 0.
        for (int n = 1; n <= FSessionCount; ++n) total += std::max(0, ini.ReadInteger(std::to_string(n), "Time", 0));
        FAvgSessionTime = total != 0 && FSessionCount > 0 ? double(total) / FSessionCount : 0;
    }
    FTotalSessionTime = total;
    FLast = TSessionData{};
    if (FSessionCount > 0) FLast.ReadLogINIFile(ini, FSessionCount);
    // Raised only after the last session was read under the old count. From here on it includes
    // the running session and equals FCur.SessionNumber.
    ++FSessionCount;
}

bool TUsageLog::SessionEnd(const TAverageFPS& fps, std::chrono::system_clock::time_point now)
{
    FCur.UpdateSessionTime(now, fps);
    try {
        // The file is loaded again so that the sections of earlier sessions are written back with
        // the new one.
        TMemIniFile ini;
        try {
            ini.LoadFromFile(FFileName);
        } catch (const EQuilloraError&) {
            ini.Clear();
        }
        // Each call adds the session's length to the total, so SessionEnd is meant to run once per
        // SessionStart.
        FTotalSessionTime += FCur.SessionTime;
        FAvgSessionTime = FSessionCount > 0 ? double(FTotalSessionTime) / FSessionCount : 0;
        ini.WriteInteger("Main", "SessionCount", FSessionCount);
        ini.WriteString("Main", "AvgSessionTime", std::to_string(RoundEven(FAvgSessionTime)));
        ini.WriteString("Main", "TotalSessionTime", std::to_string(FTotalSessionTime));
        FCur.SaveLogToINIFile(ini, std::to_string(FSessionCount));
        ini.SaveToFile(FFileName);
        return true;
    } catch (const std::exception& e) {
        ConsoleNote(std::string("Usage.log not written: ") + e.what());
        return false;
    }
}

void TUsageLog::AppStartMailFill(std::string& title, std::vector<std::string>& content, bool reportCurSessionFPS,
                                 const std::string& publicAddress, const TAverageFPS& fps, const std::string& machineLine,
                                 std::chrono::system_clock::time_point now)
{
    const bool newUser = IsNewUser();
    title = publicAddress;
    // The part after the last dot is replaced: a.b.c.d becomes a.b.c.*.
    if (const auto dot = title.rfind('.'); dot != std::string::npos) title = title.substr(0, dot + 1) + "*";
    if (newUser) title = "*" + title;
    content.clear();
    content.push_back("version=" + ProgramVersion() + (newUser ? " (New User)" : ""));
    if (WelcomeAtStart) content.push_back(std::string("Welcome = ") + (*WelcomeAtStart ? "True" : "False"));
    // Both figures leave out the running session, which joins them only in SessionEnd.
    content.push_back("Total Time = " + FormatDuration(double(FTotalSessionTime)));
    content.push_back("Avg   Time = " + FormatDuration(std::max(0.0, FAvgSessionTime)));
    content.push_back(UsageBar(FAvgSessionTime, 300));
    content.push_back("");
    if (reportCurSessionFPS) {
        content.push_back("[Curr Session]");
        // Without this update the running session would report a length of 0 and rates of -1.
        FCur.UpdateSessionTime(now, fps);
        FCur.Report(content);
    } else if (FLast.SessionNumber > 0) {
        content.push_back("[Last Session]");
        FLast.Report(content);
    }
    content.push_back("");
    content.push_back(machineLine);
    content.push_back("");
}

} // namespace quillora
