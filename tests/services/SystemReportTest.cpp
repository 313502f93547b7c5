#include "services/SystemReport.h"

#include "foundation/Console.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using Lines = std::vector<std::string>;

TEST(SystemReport, UserViewSkipsAtLinesAndStopsAtFifteenOrTheEnd)
{
    Lines report;
    for (int i = 0; i < 30; ++i) report.push_back(i % 3 == 0 ? "@hidden " + std::to_string(i) : "line " + std::to_string(i));
    const Lines view = ReportUserView(report);
    ASSERT_EQ(view.size(), 15u);
    EXPECT_EQ(view.front(), "line 1");
    EXPECT_EQ(view.back(), "line 22");
    // A short report: its lines, no more (nothing read past its end).
    EXPECT_EQ(ReportUserView({"@a", "b", "", "@c"}), (Lines{"b", ""}));
    EXPECT_TRUE(ReportUserView({}).empty());
}

TEST(SystemReport, ComesFromTheConsole)
{
    TConsole console;
    console.Display("OS: Example 1");
    console.SlotDisplay(0, "ready");
    const Lines report = BuildSystemReport(console);
    ASSERT_GE(report.size(), 3u);
    EXPECT_EQ(report[report.size() - 2], "OS: Example 1");
    EXPECT_NE(report.back().find("ready"), std::string::npos);
}

} // namespace
} // namespace quillora
