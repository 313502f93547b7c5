#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <ctime>

#include "UiTestSupport.h"
#include "foundation/IniFile.h"
#include "foundation/ui/UserConsole.h"

using namespace quillora;

namespace {

TEST(UserConsole, OpenedTwiceKeepsOneWindowWithTwoInstructionLines)
{
    static TMemIniFile ini;  // the console lives until the application ends and saves into it then
    TUserConsole* first = OpenStylusDataStream(&ini);
    TUserConsole* second = OpenStylusDataStream(&ini);
    EXPECT_EQ(first, second);
    EXPECT_EQ(UserConsole(), first);
    first->Flush();
    EXPECT_EQ(first->Memo()->toPlainText(),
              "[Move stylus in main window to log stylus data]\n[Move stylus in main window to log stylus data]");
    EXPECT_EQ(test::BlockColor(first->Memo(), 0), QColor(0, 0, 255));
    EXPECT_EQ(first->StatusText(), "Format: Type Pos(x,y) Sub-pixel-Pos(x,y) Pressure Tilt(x,y) Twist");
    EXPECT_EQ(first->windowTitle(), "User Console [2]");
    first->Clear();
    first->Flush();
    EXPECT_EQ(first->Memo()->toPlainText(), "");
}

struct TColorCase {
    int Code;
    QColor Color;
};
class UserConsoleColor : public ::testing::TestWithParam<TColorCase> {};
TEST_P(UserConsoleColor, WritesInItsColour)
{
    TUserConsole console;
    console.Display("pen", std::uint8_t(GetParam().Code));
    console.Flush();
    EXPECT_EQ(test::BlockColor(console.Memo(), 0), GetParam().Color);
}
INSTANTIATE_TEST_SUITE_P(Codes, UserConsoleColor,
                         ::testing::Values(TColorCase{3, QColor(0, 0, 255)}, TColorCase{5, QColor(128, 128, 128)},
                                           TColorCase{7, QColor(139, 0, 0)}, TColorCase{8, QColor(0, 0, 0)},
                                           TColorCase{9, QColor(0, 0, 0)}),
                         [](const auto& info) { return "Code" + std::to_string(info.param.Code); });

TEST(UserConsole, IsFadedTo216AfterEveryRestoreWhateverWasStored)
{
    TMemIniFile ini;
    ini.SetText("[UserConsole]\nLeft=300\nTop=200\nWidth=346\nHeight=299\nAutoFadeDegree=0\n");
    TUserConsole console;
    console.show();
    console.Init(&ini);
    EXPECT_EQ(console.FadeAlphaDegree(), 1);
    EXPECT_EQ(qRound(console.windowOpacity() * 255), 216);
    EXPECT_FALSE(console.AutoRollup1()->isVisible());
    EXPECT_FALSE(console.DockasTab1()->isVisible());
    EXPECT_TRUE(console.Fade1()->isVisible());
    // The fade menu applies its alpha at once, faded or not.
    console.FadeItem(2)->trigger();
    EXPECT_EQ(qRound(console.windowOpacity() * 255), 192);
}

TEST(UserConsole, DebugLinesAndTimeStampsNeverAppear)
{
    TUserConsole console;
    console.DebugMsg("debug");
    console.SensorPulse(3);
    console.Display("a");
    console.Flush();
    EXPECT_EQ(console.Memo()->toPlainText(), "a");
}

// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Pen packets arrive a few per event-loop turn; the window must take them without starving the
// frame timer of the main window. The gap between frames is counted in the GUI thread's own CPU
// time: what the log costs the loop, not how long a loaded test machine leaves the thread waiting.
TEST(UserConsole, TwentyThousandLinesKeepA16msTimerFiring)
{
    TUserConsole console;
    console.show();
    double last = ThreadCpuMs(), worstGapMs = 0;
    QTimer frame;
    QObject::connect(&frame, &QTimer::timeout, &frame, [&] {
        const double now = ThreadCpuMs();
        worstGapMs = std::max(worstGapMs, now - last);
        last = now;
    });
    frame.start(16);
    int written = 0;
    QTimer pen;
    QObject::connect(&pen, &QTimer::timeout, &pen, [&] {
        for (int i = 0; i < 50 && written < 20000; ++i, ++written)
            console.Display("Pen  X: 1024.25 Y: 768.50  P: 0.512  Tilt: 12, -7  Twist: 0  #" + std::to_string(written), 3);
    });
    pen.start(1);
    last = ThreadCpuMs();
    ASSERT_TRUE(test::WaitUntil([&] { return written == 20000; }, 240000));  // a loaded machine is slow
    QTest::qWait(2 * TUserConsole::AppendTickMs + 20);  // two append ticks: the timer that is measured
    RecordProperty("worst_frame_gap_cpu_ms", std::to_string(worstGapMs));
    EXPECT_LE(worstGapMs, 100.0);
    EXPECT_EQ(console.Memo()->document()->blockCount(), 20000);
}

} // namespace

namespace {

TEST(UserConsole, Screenshot)
{
    TUserConsole console;
    console.setGeometry(400, 300, 346, 299);
    console.show();
    console.SlotDisplay(0, "Format: Type Pos(x,y) Sub-pixel-Pos(x,y) Pressure Tilt(x,y) Twist");
    console.Display("[Move stylus in main window to log stylus data]", 3);
    for (int i = 0; i < 6; ++i) console.Display("Pen  512, " + std::to_string(300 + i * 7) + "  0.25, 0.75  0.41  12, -7  0", i % 2 ? 5 : 3);
    console.Flush();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
    // The lines in their colours (codes 3 and 5) are on the picture.
    for (const std::uint8_t code : {3, 5}) {
        const TConsoleRGB c = ConsoleColorRGB(code);
        EXPECT_TRUE(test::WaitUntil([&] { return test::PixelsNear(test::GrabImage(console, "user-console"), QColor(c.R, c.G, c.B), 40) > 5; }))
            << "no text of colour code " << int(code);
    }
}

} // namespace
