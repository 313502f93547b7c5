// "Usage.log": what a session start reads from logs in every state they are found in, what the
// session end writes (read back by Python's configparser), and the report and mail lines.
#include "services/UsageLog.h"

#include "foundation/Files.h"
#include "foundation/TestTempDir.h"
#include "foundation/Version.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace quillora {
namespace {

using namespace std::chrono;

std::string RunCommand(const std::string& cmd)
{
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

struct LogCase {
    const char* Name;
    const char* Text;        // nullptr: no file
    int SessionNumber;       // of the new session
    std::int64_t Total;      // read (or rebuilt) before the session
    double Average;
    std::int64_t TotalAfter; // after a session of 100 s
    const char* AverageAfter;
};

TEST(UsageLog, StartsAndEndsFromEveryStateOfTheLog)
{
    const std::string sessions = "[1]\nTime=30\nStroke=4\n[2]\nTime=50\nAvgFPS=31\n";
    const LogCase cases[] = {
        {"none", nullptr, 1, 0, 0, 100, "100"},
        {"no average", "[Main]\nSessionCount=2\nTotalSessionTime=999\n", 3, 80, 40, 180, "60"},
        {"total missing", "[Main]\nSessionCount=2\nAvgSessionTime=40\n", 3, 80, 40, 180, "60"},
        {"total negative", "[Main]\nSessionCount=2\nAvgSessionTime=40\nTotalSessionTime=-5\n", 3, 80, 40, 180, "60"},
        {"total 1E15", "[Main]\nSessionCount=2\nAvgSessionTime=40\nTotalSessionTime=1E15\n", 3, 1000000000000000, 40,
         1000000000000100, "333333333333367"},
        {"total abc", "[Main]\nSessionCount=2\nAvgSessionTime=40\nTotalSessionTime=abc\n", 3, 80, 40, 180, "60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string file = dir.Path() + "/Usage.log";
        if (c.Text) std::ofstream(file) << c.Text << sessions;
        TUsageLog log(file);
        const auto start = system_clock::now();
        log.SessionStart(start);
        EXPECT_EQ(log.CurSessionData().SessionNumber, c.SessionNumber);
        EXPECT_EQ(log.SessionCount(), c.SessionNumber);
        EXPECT_EQ(log.TotalSessionTime(), c.Total);
        EXPECT_DOUBLE_EQ(log.AvgSessionTime(), c.Average);
        EXPECT_EQ(log.IsNewUser(), c.SessionNumber == 1);
        if (c.SessionNumber == 3) {
            EXPECT_EQ(log.LastSessionData().SessionNumber, 2);
            EXPECT_EQ(log.LastSessionData().SessionTime, 50);
            EXPECT_EQ(log.LastSessionData().AvgFPS.Overall, 31);
            EXPECT_EQ(log.LastSessionData().AvgFPS.Idle, -1);  // not in the log
        }
        log.LogStrokeCount();
        log.LogStrokeCount();
        log.LogUndo();
        TAverageFPS fps;
        fps.Overall.Add(60);  // as the window samples: one idle frame rate, one while stroking
        fps.Idle.Add(60);
        fps.Overall.Add(30);
        fps.Stroking.Add(30);
        ASSERT_TRUE(log.SessionEnd(fps, start + seconds(100)));
        EXPECT_EQ(TFileAside::CountTemporaries(file), 0);
        // What Python reads of the file.
        const std::string py = RunCommand("/usr/bin/python3 -c \"import configparser,sys; c=configparser.ConfigParser(); c.optionxform=str; "
                                   "c.read(sys.argv[1]); s=c[sys.argv[2]]; "
                                   "print(c['Main']['SessionCount'], c['Main']['AvgSessionTime'], c['Main']['TotalSessionTime'], "
                                   "s['Stroke'], s['Undo'], 'Save' in s, s['Time'], s['AvgFPS'], s['AvgFPS.Str'], s['AvgFPS.Idl'], len(s['Start']))\" '" +
                                   file + "' " + std::to_string(c.SessionNumber));
        EXPECT_EQ(py, std::to_string(c.SessionNumber) + " " + c.AverageAfter + " " + std::to_string(c.TotalAfter) +
                          " 2 1 False 100 45 30 60 14\n");
        // The next start reads what this one wrote.
        TUsageLog next(file);
        next.SessionStart(start + seconds(200));
        EXPECT_EQ(next.CurSessionData().SessionNumber, c.SessionNumber + 1);
        EXPECT_EQ(next.TotalSessionTime(), c.TotalAfter);
        EXPECT_EQ(next.LastSessionData().StrokeCount, 2);
    }
}

TEST(UsageLog, AnUnwritableLogKeepsTheOldFileAndSaysSo)
{
    TTempDir dir;
    const std::string folder = dir.Path() + "/gone";
    TUsageLog log(folder + "/Usage.log");
    log.SessionStart();
    EXPECT_FALSE(log.SessionEnd(TAverageFPS{}));
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(UsageLog, ReportAndAppStartMailLines)
{
    const std::pair<int, std::string> bars[] = {{2, ""}, {3, "|"}, {100, std::string(20, '|')}, {250, std::string(20, '|')}};
    for (const auto& [session, bar] : bars) {
        TSessionData s;
        s.SessionNumber = session;
        std::vector<std::string> lines;
        s.Report(lines);
        ASSERT_EQ(lines.size(), 9u);
        EXPECT_EQ(lines[0], "Session = " + std::to_string(session));
        EXPECT_EQ(lines[1], bar) << session;
    }
    TTempDir dir;
    TUsageLog log(dir.Path() + "/Usage.log");
    const auto start = system_clock::now();
    log.SessionStart(start);
    log.LogStrokeCount();
    TAverageFPS fps;
    fps.Overall.Add(40);
    fps.Idle.Add(40);
    std::string title;
    std::vector<std::string> content;
    log.AppStartMailFill(title, content, true, "203.0.113.45", fps, "machine line", start + seconds(65));
    EXPECT_EQ(title, "*203.0.113.*");
    const std::vector<std::string> expected = {"version=" + ProgramVersion() + " (New User)",
                                               content[1], content[2], "", "",
                                               "[Curr Session]", "Session = 1", "", content[8],
                                               "Stroke = 1", "Undo   = 0", "Clear  = 0", "Save   = 0", "Snap   = 0",
                                               "AvgFPS = 40   Str: 0   Idl: 40", "", "machine line", ""};
    EXPECT_EQ(content, expected);
    EXPECT_EQ(content[8].rfind("Time   = 65s (", 0), 0u) << content[8];
    EXPECT_EQ(content[1].rfind("Total Time = ", 0), 0u);
    EXPECT_EQ(content[2].rfind("Avg   Time = ", 0), 0u);
}

} // namespace
} // namespace quillora
