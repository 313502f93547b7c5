#include "platform/TimeAndDebug.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace quillora {
namespace {

// Sets TZ for one test and puts it back.
class TimeZone : public ::testing::Test {
protected:
    void Use(const char* zone)
    {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ")) Saved = tz;
    }
    void TearDown() override
    {
        if (Saved) ::setenv("TZ", Saved->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    std::optional<std::string> Saved;
};

TEST_F(TimeZone, BiasIsMinutesFromLocalToUTC)
{
    const std::time_t january = 1705320000;  // 2024-01-15 12:00 UTC
    const std::time_t july = 1721044800;     // 2024-07-15 12:00 UTC
    Use("UTC0");
    EXPECT_EQ(TimeZoneBiasAt(january), 0);
    Use("JST-9");
    EXPECT_EQ(TimeZoneBiasAt(january), -540);
    Use("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(TimeZoneBiasAt(january), 300);
    EXPECT_EQ(TimeZoneBiasAt(july), 240);
    Use("JST-9");
    EXPECT_DOUBLE_EQ(LocalToUTC(45000.5), 45000.5 - 540.0 / 1440.0);
}

TEST(LinkTimeStamp, IsTheBuildDayCountedFrom1899)
{
    const double stamp = GetLinkTimeStamp();
    const double today = double(std::time(nullptr)) / 86400.0 + 25569.0;
    EXPECT_GT(stamp, 45000.0);  // after 2023
    EXPECT_LE(stamp, today + 1);
}

TEST(OutputDebugMsg, SilentWithoutADebugger)
{
    if (DebuggerAttached()) GTEST_SKIP() << "a debugger traces the test";
    ::testing::internal::CaptureStderr();
    OutputDebugMsg("hello");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

} // namespace
} // namespace quillora
