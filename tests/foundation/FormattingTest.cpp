#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>

#include "foundation/Formatting.h"
#include "foundation/QuilloraError.h"
#include "CommaLocale.h"

using namespace quillora;

namespace {

struct TTextCase { const char* Name; double Value; const char* Expected; };
std::ostream& operator<<(std::ostream& os, const TTextCase& c) { return os << c.Name; }

constexpr double MB = 1024.0 * 1024.0, GB = 1000.0 * MB;

const TTextCase ByteSizeCases[] = {
    {"Zero", 0, " bytes"},
    {"One", 1, "1 bytes"},
    {"ExactlyOneKB", 1024, "1024 bytes"},
    {"JustOverKB", 1025, "1 KB"},
    {"ExactlyOneMB", MB, "1024 KB"},
    {"OnePointFourSixMB", 1.46 * MB, "1 MB"},
    {"JustOverGB", GB + 1, "1 GB"},
    {"OneAndAHalfGB", 1.5 * GB, "1.5 GB"},
    {"TwoTB", 2000 * GB, "2 TB"},
    {"Negative", -5, "-5 bytes"},
};

class FormatByteSizeCases : public ::testing::TestWithParam<TTextCase> {};
TEST_P(FormatByteSizeCases, Formats) { EXPECT_EQ(FormatByteSize(std::int64_t(GetParam().Value)), GetParam().Expected); }
INSTANTIATE_TEST_SUITE_P(Sizes, FormatByteSizeCases, ::testing::ValuesIn(ByteSizeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

const TTextCase DurationCases[] = {
    {"AlmostAMinute", 59.9, "59s"},
    {"OneMinute", 60, "1m"},
    {"OneHour", 3600, "1h 0m"},
    {"DayAndHour", 90061, "1 day 1h"},
    {"TwoWeeks", 14 * 86400 + 2 * 86400, "2 weeks 2 days"},
    {"OneYear", 365.0 * 86400, "1 year 0 weeks"},
    {"Centuries", 750 * 365.0 * 86400, "8 centuries"},
    {"Millennia", 6500 * 365.0 * 86400, "6 millennia"},
    {"Huge", 1e30, "an eternity"},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN(), "an eternity"},
    {"Infinite", std::numeric_limits<double>::infinity(), "an eternity"},
};

class FormatDurationCases : public ::testing::TestWithParam<TTextCase> {};
TEST_P(FormatDurationCases, Formats) { EXPECT_EQ(FormatDuration(GetParam().Value), GetParam().Expected); }
INSTANTIATE_TEST_SUITE_P(Durations, FormatDurationCases, ::testing::ValuesIn(DurationCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Formatting, NumbersAndNames)
{
    EXPECT_EQ(FormatMegabytes(1024), "1024 MB");
    EXPECT_EQ(FormatMegabytes(1536), "1.50 GB");
    EXPECT_EQ(FormatNumberGrouped(1234567.6f), "1,234,568");
    EXPECT_EQ(FormatNumberGrouped(-999.f), "-999");
    EXPECT_EQ(FormatNumberGrouped(0.2f), "0");
    EXPECT_EQ(FormatNameValueInt("Size", 2.7f), "Size = 3");
    EXPECT_EQ(FormatNameValue3("Omega", 1.5f), "Omega = 1.500");
    EXPECT_EQ(Pluralize(1, "day"), "1 day");
    EXPECT_EQ(Pluralize(0, "day"), "0 days");
    EXPECT_EQ(IntWithSuffix(5, "h"), "5h");
    EXPECT_EQ(ColorToHexString(0x00FF8000), "$00FF8000");
    EXPECT_EQ(ColorToHexString(-1), "$FFFFFFFF");
    EXPECT_EQ(VersionStringToNumber("3.0"), 30);
    EXPECT_EQ(VersionStringToNumber("2.1 Mesa"), 21);
    EXPECT_THROW(VersionStringToNumber("x.1"), EQuilloraError);
    EXPECT_THROW(VersionStringToNumber("3"), EQuilloraError);
}

TEST(Formatting, DecimalToFractionEndsForEveryInput)
{
    struct { double Value, Num, Den; } cases[] = {
        {0.5, 1, 2}, {1.3333333, 4, 3}, {2, 2, 1}, {-0.75, -3, 4}, {1e-20, 1, 1e19}, {1e20, 1e20, 1},
        {std::numeric_limits<double>::quiet_NaN(), 0, 1}, {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 1},
    };
    for (const auto& c : cases) {
        double num = -1, den = -1;
        DecimalToFraction(c.Value, num, den, 0.001);
        EXPECT_EQ(num, c.Num) << c.Value;
        EXPECT_EQ(den, c.Den) << c.Value;
    }
    double num, den;
    DecimalToFraction(std::sqrt(2.0), num, den, 0);  // unreachable accuracy: still ends
    EXPECT_NEAR(num / den, std::sqrt(2.0), 1e-12);
}

TEST(Formatting, StringHelpers)
{
    EXPECT_TRUE(StrContains("abc", "xxABCxx", false));
    EXPECT_FALSE(StrContains("abc", "xxABCxx", true));
    const std::string_view list[] = {"One", "Two"};
    EXPECT_TRUE(IsStringInList("Two", list));
    EXPECT_FALSE(IsStringInList("two", list));
    const std::string_view subs[] = {"ab", "C"};
    EXPECT_EQ(RemoveStrings("xABycabz", subs), "xyz");
    EXPECT_EQ(ExtractBetween("a<b>c<d>", "<", ">"), "b");
    EXPECT_EQ(ExtractBetween("a<b", "<", ">"), "");
    EXPECT_EQ(ExtractBetween("ab>", "<", ">"), "");

    std::vector<std::string> lines = {"Foo foo", "bar"};
    ReplaceInStrings(lines, "foo", "x", unsigned(TReplaceFlag::rfReplaceAll) | unsigned(TReplaceFlag::rfIgnoreCase));
    EXPECT_EQ(lines, (std::vector<std::string>{"x x", "bar"}));
    lines = {"foo foo"};
    ReplaceInStrings(lines, "foo", "x", 0);
    EXPECT_EQ(lines, std::vector<std::string>{"x foo"});

    lines = {"a", "  ", "\t\r", "", "b "};
    RemoveEmptyLines(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b "}));
}

TEST(Formatting, HexBytesRoundTripAndBadHexIsRefused)
{
    const std::vector<std::uint8_t> bytes = {74, 0, 255};
    EXPECT_EQ(BytesToHexString(bytes), "$4A$00$FF");
    EXPECT_EQ(HexStringToBytes("$4A$00$ff"), bytes);
    EXPECT_TRUE(HexStringToBytes("").empty());
    for (const char* bad : {"$4A$0", "$4G", "44A", "$4A$00$FF$", "$-1", "$ A"})
        EXPECT_THROW(HexStringToBytes(bad), EQuilloraError) << bad;
}

TEST(Formatting, ScramblingRoundTripsAndRefusesBadText)
{
    EXPECT_EQ(EncryptString("", 719), "");
    EXPECT_EQ(DecryptString("", 719), "");
    struct { const char* Text; std::size_t Characters; } cases[] = {
        {"UILanguage", 10}, {"a", 1}, {"FormSettings_Width", 18}, {"Caf\xC3\xA9", 4}};
    for (const auto& c : cases) {
        const std::string enc = EncryptString(c.Text, 719);
        EXPECT_EQ(enc.size(), 6 * c.Characters) << c.Text;
        EXPECT_EQ(DecryptString(enc, 719), c.Text);
        EXPECT_NE(DecryptString(enc, 1000), c.Text);
    }
    // Key 719 >> 8 is 2: 'U' (0x55) xor 2 is 0x57.
    EXPECT_TRUE(EncryptString("UILanguage", 719).starts_with("$57$00"));
    for (const char* bad : {"$57$0", "$57$00$4", "$5Z$00", "abcdef"})
        EXPECT_THROW(DecryptString(bad, 719), EQuilloraError) << bad;
}

TEST(Formatting, NumberedNames)
{
    EXPECT_EQ(IncrementNameSuffix("Brush", 1), "Brush (1)");
    EXPECT_EQ(IncrementNameSuffix("Brush (2)", 1), "Brush (3)");
    EXPECT_EQ(IncrementNameSuffix("Brush (12)", 1), "Brush (12) (1)");
    const std::vector<std::string> items = {"Brush (1)", "Brush (2)", "Other"};
    EXPECT_EQ(UniqueItemName("Brush", items), "Brush (1)");  // the very first item does not count
    const std::vector<std::string> items2 = {"Default", "Brush (1)", "Brush (2)"};
    EXPECT_EQ(UniqueItemName("Brush", items2), "Brush (3)");
}

struct TDecimalCase { const char* Text; bool Valid; double Value; };
const TDecimalCase DecimalCases[] = {
    {"1.5", true, 1.5},     {"-2", true, -2.0},      {"+3e2", true, 300.0},   {"0,25", true, 0.25},
    {"1,000.5", false, 0},  {"1,2,3", false, 0},     {"", false, 0},          {"+", false, 0},
    {" 1.5", false, 0},     {"1.5x", false, 0},      {"nan", false, 0},       {"inf", false, 0},
    {"1e999", false, 0},    {"0x10", false, 0},
};

TEST(Formatting, DecimalsParseAlikeInEveryLocale)
{
    for (const bool comma : {false, true}) {
        std::optional<test::TCommaLocale> locale;
        if (comma) {
            locale.emplace();
            if (!locale->Active) continue;
        }
        for (const TDecimalCase& c : DecimalCases) {
            double v = -7.0;
            EXPECT_EQ(ParseDecimal(c.Text, v), c.Valid) << c.Text << (comma ? " (comma locale)" : "");
            EXPECT_EQ(v, c.Valid ? c.Value : -7.0) << c.Text;
        }
    }
}

TEST(Formatting, FixedDecimalsIgnoreTheLocaleAndDatesUseDots)
{
    EXPECT_EQ(FormatFixed(1.5, 3), "1.500");
    EXPECT_EQ(FormatFixed(-0.125, 2), "-0.12");
    const auto t = std::chrono::system_clock::now();
    const std::string d = FormatShortDate(t);
    ASSERT_EQ(d.size(), 10u);
    EXPECT_EQ(d[4], '.');
    EXPECT_EQ(d[7], '.');
    EXPECT_EQ(FormatTimeOfDay(t, true).size(), std::string("hh:mm:ss.zzz").size());
}

// The program's own date texts: the two pictures with "-" between date parts and ":" between
// time parts; what is written reads back to the same minute, and anything else is refused with
// the time left as it was.
TEST(Formatting, FormatSettingsWriteAndReadTheProgramsDates)
{
    const TFormatSettings fs = CreateFormatSettings("dd-mm-yyyy", "hh:nn");
    EXPECT_EQ(fs.ShortDateFormat, "dd-mm-yyyy");
    EXPECT_EQ(fs.ShortTimeFormat, "hh:nn");
    EXPECT_EQ(fs.DateSeparator, '-');
    EXPECT_EQ(fs.TimeSeparator, ':');
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 24;
    tm.tm_hour = 18;
    tm.tm_min = 5;
    tm.tm_sec = 42;
    tm.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    const std::string text = DateTimeToStr(when, fs);
    EXPECT_EQ(text, "24-12-2026 18:05");
    auto read = std::chrono::system_clock::time_point{};
    ASSERT_TRUE(TryStrToDateTime(text, read, fs));
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(when - read).count(), 42) << "same date and minute";

    const auto before = read;
    for (const char* bad : {"False", "", "24-12-2026 18:05x", "31-02-2026 10:00", "24/12/2026 18:05", "24-12-2026 25:00",
                            "24-13-2026 10:00"}) {
        EXPECT_FALSE(TryStrToDateTime(bad, read, fs)) << bad;
        EXPECT_EQ(read, before) << bad;
    }
    ASSERT_TRUE(TryStrToDateTime("24-12-2026", read, fs));
    EXPECT_EQ(DateTimeToStr(read, fs), "24-12-2026 00:00");
    // "/" and ":" in a picture stand for the separators.
    EXPECT_EQ(DateTimeToStr(when, CreateFormatSettings("yyyy/m/d", "h:nn:ss")), "2026-12-24 18:05:42");
}

} // namespace
