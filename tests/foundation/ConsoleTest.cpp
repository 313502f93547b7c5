/*
 * Logs lines to a TConsole by each of its output calls and reads them back through Lines(),
 * MemoLastLine(), the caption, the status string, events or stderr. Most tests start from
 * TFreshConsole, so line counts and indexes refer to what the test itself wrote. Text either goes
 * straight into the log with Display, or waits in a buffer after DisplayThreadSafe until
 * FlushThreadBuffer moves it over. Debug mode, quitting and time stamps are switches on the
 * console object, so their order relative to the output calls decides the expected lines.
 */
#include <gtest/gtest.h>

#include "foundation/Console.h"
#include "foundation/GlobalPaths.h"

using namespace quillora;

namespace {

// A console whose start line is cleared, so tests see only their own lines.
struct TFreshConsole : TConsole {
    // A plain TConsole already holds one line, as the first test asserts, so without this call
    // each exact count would be one too high.
    TFreshConsole() { Clear(); }
};

std::vector<std::string> Texts(const TConsole& c)
{
    std::vector<std::string> out;
    for (const TConsoleLine& l : c.Lines()) out.push_back(l.Shown());
    return out;
}

TEST(Console, FirstLineNamesProgramBuildAndStart)
{
    TConsole c;
    EXPECT_EQ(c.ProgramVersionString(), "Quillora x64 (v." + BuildDateText() + ")");
    ASSERT_EQ(c.LineCount(), 1u);
    EXPECT_TRUE(c.MemoLastLine().starts_with(c.ProgramVersionString() + " - "));
    EXPECT_TRUE(c.MemoLastLine().ends_with(" started"));
}

// A, A, B, B gives three lines: the second A replaces the first, B differs and is added, and the
// last B is added because its flag is false. The comparison has to use the bare text, as two
// stamped lines can differ in their time alone.
TEST(Console, NoDuplicateReplacesARepeatEvenWithTimeStamps)
{
    for (bool stamped : {false, true}) {
        TFreshConsole c;
        c.SetTimeStamped(stamped);
        c.Display("A", 0, true);
        c.Display("A", 0, true);
        c.Display("B", 0, true);
        c.Display("B", 0, false);
        ASSERT_EQ(c.LineCount(), 3u) << "stamped " << stamped;
        EXPECT_EQ(c.Lines()[0].Text, "A");
        if (stamped) {
            EXPECT_TRUE(c.MemoLastLine().starts_with("["));
            EXPECT_TRUE(c.MemoLastLine().ends_with("] B"));
            // The stamp is 15 characters with its trailing space and is kept apart from Text,
            // which is still the plain "A" above.
            EXPECT_EQ(c.Lines()[0].Stamp.size(), std::string("[hh:mm:ss.zzz] ").size());
        } else {
            EXPECT_EQ(c.MemoLastLine(), "B");
        }
    }
}

TEST(Console, DisplayValueReplacesOnlyTheSameName)
{
    TFreshConsole c;
    c.DisplayValue("Speed", 1.2f, 0, true);
    c.DisplayValue("Speed", 1.5f, 0, true);
    EXPECT_EQ(Texts(c), std::vector<std::string>{"Speed = 1.500"});

    c.DisplayValue("MaxSpeed", 3.0f);
    // The last line is now MaxSpeed, so this Speed is added and the older one stays at 1.500. A
    // match on the end of the name would wrongly take "MaxSpeed" for "Speed".
    c.DisplayValue("Speed", 2.0f, 0, true);
    EXPECT_EQ(Texts(c), (std::vector<std::string>{"Speed = 1.500", "MaxSpeed = 3.000", "Speed = 2.000"}));

    c.DisplayValue("Count", 7);
    c.DisplayValue("Flag", true);
    c.DisplayValueInt("Stored", 2.5f, true);
    // Shown as a whole number, 3.6 becomes 4, and it replaces the line for 2.5 because the name is
    // the same.
    c.DisplayValueInt("Stored", 3.6f, true);
    c.DisplayVector("Rect", std::array<int, 4>{1, 2, 3, 4});
    c.DisplayVector("Pos", std::array<float, 3>{0.5f, 1.0f, -2.25f});
    // 0.125 is exact in binary, so two decimals is a true tie and goes to the even digit, 0.12.
    c.DisplayVector("Col", std::array<float, 4>{0.f, 0.125f, 1.f, 0.333f});
    const auto t = Texts(c);
    EXPECT_EQ(std::vector<std::string>(t.end() - 6, t.end()),
              (std::vector<std::string>{"Count = 7", "Flag = True", "Stored = 4", "Rect (1, 2, 3, 4)",
                                        "Pos (0.50, 1.00, -2.25)", "Col (0.00, 0.12, 1.00, 0.33)"}));
}

TEST(Console, ColourCodesAndDebugLines)
{
    EXPECT_EQ(ConsoleColorRGB(2), (TConsoleRGB{0, 128, 0}));
    EXPECT_EQ(ConsoleColorRGB(8), (TConsoleRGB{0, 100, 0}));
    EXPECT_EQ(ConsoleColorRGB(9), (TConsoleRGB{0, 0, 0}));

    TFreshConsole c;
    c.DebugMsg_("hidden", 1);
    c.DebugMsg("hidden too");
    c.SensorPulse(4);
    EXPECT_EQ(c.LineCount(), 0u);
    c.SetInDebugMode(true);
    c.DebugMsg_("shown", 7);
    c.SensorPulse(4);
    EXPECT_EQ(Texts(c), (std::vector<std::string>{std::string(35, '-'), "shown", "Sensor 4"}));
    EXPECT_EQ(c.Lines()[0].ColorCode, 7);
    EXPECT_EQ(c.Lines()[2].ColorCode, 3);
}

TEST(Console, ThreadBufferFlushesInOrderAndNothingIsWrittenWhileQuitting)
{
    TFreshConsole c;
    c.Display("red", 1);
    c.DisplayThreadSafe("one");
    c.DisplayThreadSafe("two");
    EXPECT_EQ(c.LineCount(), 1u);  // not before the flush
    c.FlushThreadBuffer();
    EXPECT_EQ(Texts(c), (std::vector<std::string>{"red", "one", "two"}));

    c.DisplayThreadSafe("pending");
    c.SetNowQuitting(true);
    c.DisplayThreadSafe("late");
    c.Display("late too");
    // Flushing while quitting writes nothing but keeps what was buffered before. "pending"
    // therefore appears at the next flush, while "late" was refused on entry.
    c.FlushThreadBuffer();
    EXPECT_EQ(c.LineCount(), 3u);
    c.SetNowQuitting(false);
    c.FlushThreadBuffer();
    EXPECT_EQ(c.MemoLastLine(), "pending");  // dropped after quitting began, kept before
}

TEST(Console, StatusLineCaptionAndEvents)
{
    TFreshConsole c;
    c.SetCaptionText("Console");
    c.SlotDisplay(0, "Fps", 59.5f);
    c.SlotDisplay(1, "ignored");
    EXPECT_EQ(c.SlotText(0), "Fps:59.50");
    // Slot 1 got text without a value and adds nothing here. StatusString() then returns the
    // string this call built, prefix included.
    EXPECT_EQ(c.GetStatusString("Info: "), "Info: Fps:59.50 Console");
    EXPECT_EQ(c.StatusString(), "Info: Fps:59.50 Console");

    int before = 0, after = 0, changed = 0;
    c.OnBeforeDisplay = [&](TConsole&) { ++before; };
    c.OnAfterDisplay = [&](TConsole&) { ++after; };
    c.SetOnChanged([&](TConsole&) { ++changed; });
    c.Display("x");
    c.Display("y");
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(c.Caption(), "Console [2]");
    c.DeleteLastLine();
    EXPECT_EQ(c.MemoLastLine(), "x");
    c.Clear();
    // Deleting from an empty log must do no harm, and the last line then reads as an empty string.
    c.DeleteLastLine();
    EXPECT_EQ(c.MemoLastLine(), "");
}

TEST(Console, GlobalAccessPointIsEmptyUntilSet)
{
    EXPECT_EQ(Console(), nullptr);
    TConsole c;
    SetConsole(&c);
    EXPECT_EQ(Console(), &c);
    // The access point holds a bare pointer to a local console, so it is reset before that console
    // is destroyed.
    SetConsole(nullptr);
}

TEST(Console, CopiesLinesToStderrWhenAsked)
{
    TFreshConsole c;
    testing::internal::CaptureStderr();
    c.Display("quiet");
    c.SetCopyToStderr(true);
    c.Display("loud");
    c.DisplayThreadSafe("buffered");
    c.FlushThreadBuffer();
    // "quiet" was written before copying was switched on and is not sent later. The buffered line
    // is copied when it is flushed.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "loud\nbuffered\n");
}

} // namespace
