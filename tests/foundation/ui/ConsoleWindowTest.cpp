/*
 * Checks that the console window mirrors its TConsole: lines, colours, line count in the title,
 * and clearing. Lines reach the console directly, through its buffer or from another thread, and
 * the tests run the event loop where delivery depends on timers. Window state goes through
 * in-memory ini files, so nothing is stored on disk for it. In each test the console is declared
 * before the window and so outlives it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QMenu>
#include <QTextBlock>
#include <QPlainTextEdit>
#include <cstdlib>
#include <thread>

#include "UiTestSupport.h"
#include "foundation/Console.h"
#include "foundation/IniFile.h"
#include "foundation/ui/ConsoleWindow.h"

using namespace quillora;

namespace {

TEST(ConsoleWindow, ShowsLinesInTheirColoursAndFollowsDeletions)
{
    TConsole console;
    TConsoleWindow window(console);
    console.SetCaptionText("Console");
    console.Display("red line", 1);
    console.Display("colour nine", 9);
    QPlainTextEdit* memo = window.Memo();
    ASSERT_EQ(memo->document()->blockCount(), 3);  // the start line and two more
    EXPECT_EQ(memo->document()->findBlockByNumber(1).text(), "red line");
    EXPECT_EQ(test::BlockColor(memo, 1), QColor(255, 0, 0));
    // Colour code 9 is shown in black.
    EXPECT_EQ(test::BlockColor(memo, 2), QColor(0, 0, 0));
    EXPECT_EQ(window.windowTitle(), "Console [3]");

    // The text is the same but the colour is new: three blocks, with the last now green, show that
    // the old line was removed and not just followed by another.
    console.Display("colour nine", 2, true);  // replaces the repeat
    EXPECT_EQ(memo->document()->blockCount(), 3);
    EXPECT_EQ(test::BlockColor(memo, 2), QColor(0, 128, 0));
    console.Clear();
    EXPECT_EQ(memo->toPlainText(), "");
    EXPECT_EQ(window.windowTitle(), "Console [0]");
}

TEST(ConsoleWindow, BufferedAndOtherThreadLinesArriveThroughTheTimers)
{
    TConsole console;
    // Drops the line a new console starts with, so the memo can be compared with the worker's two
    // lines alone.
    console.Clear();
    TConsoleWindow window(console);
    // The worker has ended before the loop below starts, so all that remains is delivery to the
    // window on this thread.
    std::thread([&console] {
        console.Display("from a worker");
        console.DisplayThreadSafe("buffered");
    }).join();
    // Timers fire only while events are processed, and the sleep gives them time to fall due. The
    // loop stops as soon as both lines are there, or after 30 rounds, which is at least 1.5
    // seconds.
    for (int i = 0; i < 30 && window.Memo()->toPlainText() != "from a worker\nbuffered"; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(window.Memo()->toPlainText(), "from a worker\nbuffered");
}

TEST(ConsoleWindow, MenuStatusLineAndStoredState)
{
    TConsole console;
    TConsoleWindow window(console);
    console.SlotDisplay(0, "Ready");
    EXPECT_EQ(window.findChild<QStatusBar*>("StatusBar")->findChild<QLabel*>()->text(), "Ready");
    EXPECT_TRUE(window.DisplayPowerNotifications());
    EXPECT_FALSE(window.DebugWMPointerMode());
    window.DebugOptionMenu()->findChild<QAction*>("DebugWMPointer1")->trigger();
    EXPECT_TRUE(window.DebugWMPointerMode());

    TMemIniFile ini;
    // The stored values are the opposite of the defaults where it matters: power notifications
    // were on above, so the 0 must have been read.
    ini.SetText("[Console]\nLeft=10\nTop=20\nWidth=300\nHeight=200\nMenuDebugForces=1\nDisplayPowerNotifications1=0\n");
    window.RestoreState(ini);
    EXPECT_FALSE(window.DisplayPowerNotifications());
    EXPECT_TRUE(window.DebugOptionMenu()->findChild<QAction*>("MenuDebugForces")->isChecked());
    EXPECT_EQ(window.geometry().size(), QSize(300, 200));
    TMemIniFile saved;
    window.SaveState(saved);
    EXPECT_EQ(saved.ReadInteger("Console", "Width", 0), 300);
    // The fallback is true, so false can come only from a key that SaveState wrote.
    EXPECT_FALSE(saved.ReadBool("Console", "DisplayPowerNotifications1", true));

    // The menu entry empties the console itself, not just the text on show.
    window.DebugOptionMenu()->findChild<QAction*>("Clear1")->trigger();
    EXPECT_EQ(console.LineCount(), 0u);
}

TEST(ConsoleWindow, KeepsToTheEdgesItSatAgainst)
{
    TConsole console;
    TConsoleWindow window(console);
    window.setGeometry(1600, 0, 320, 200);  // flush top-right of a 1920 x 1080 work area
    // The right edge was flush (1600 + 320 = 1920), so it follows the narrower screen: 1280 - 320
    // = 960.
    window.RealignOnScreenChange(QRect(0, 0, 1920, 1080), QRect(0, 0, 1280, 1024));
    EXPECT_EQ(window.geometry(), QRect(960, 0, 320, 200));
    window.setGeometry(100, 824, 320, 200);  // flush bottom, loose at the sides
    // The bottom was flush (824 + 200 = 1024) and moves to 1080 - 200 = 880, while x, which
    // touched neither side, stays 100.
    window.RealignOnScreenChange(QRect(0, 0, 1280, 1024), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(window.geometry(), QRect(100, 880, 320, 200));
    window.move(-50, 10);
    window.Reveal();
    EXPECT_EQ(window.x(), 0);
}

} // namespace

namespace {

TEST(ConsoleWindow, IsAToolWindowThatRestoresItsStateOnInit)
{
    TConsole console;
    // Set beforehand so that Init can be seen to reset it.
    console.SetNowQuitting(true);
    TMemIniFile ini;
    ini.SetText("[Console]\nLeft=50\nTop=60\nWidth=330\nHeight=250\nMenuDebugOptData=1\nAutoFadeDegree=0\nClientHeight=250\n");
    QMainWindow host;
    host.setObjectName("MainWindow");
    TConsoleWindow window(console, &host);
    // The main window lays out a docked widget itself; floating lets the stored position and size
    // apply.
    window.setFloating(true);
    window.Init(&ini);
    EXPECT_FALSE(console.NowQuitting());
    EXPECT_EQ(window.geometry(), QRect(50, 60, 330, 250));
    EXPECT_EQ(window.FadeAlphaDegree(), 0);
    EXPECT_TRUE(window.DebugOptionMenu()->findChild<QAction*>("MenuDebugOptData")->isChecked());
    host.show();
    window.DockToPageControl(&host);
    EXPECT_EQ(host.dockWidgetArea(&window), Qt::RightDockWidgetArea);
    window.UnDock();
    // Moved away from the restored Left of 50, so the saved 200 must be the current position and
    // not the value read earlier.
    window.move(200, 220);
    TMemIniFile saved;
    window.SaveState(saved);
    EXPECT_EQ(saved.ReadInteger("Console", "Left", 0), 200);
    EXPECT_TRUE(saved.ReadBool("Console", "MenuDebugOptData", false));
}

} // namespace

namespace {

TEST(ConsoleWindow, Screenshot)
{
    TConsole console;
    TConsoleWindow window(console);
    console.SetCaptionText("Console");
    window.setGeometry(300, 200, 340, 300);
    window.show();
    console.Display("Paper 1024 x 768, LBM ratio 2", 0);
    console.Display("Shader ShPaintVis built", 2);
    console.Display("Undo step saved: 12 ms", 3);
    console.Display("Pen pressure out of range, clamped", 1);
    console.SlotDisplay(0, "FPS 60");
    // A window not yet on screen may have nothing to grab, so the test stops here if it never
    // appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Each line shows in its colour: the red, green and blue ones are all on the picture.
    QImage picture;
    // Each colour needs more than 5 pixels within a tolerance of 40, since smoothed text blends
    // its edges with the background. Every try grabs a new picture, which allows for lines that
    // are drawn late.
    for (const std::uint8_t code : {1, 2, 3}) {
        const TConsoleRGB c = ConsoleColorRGB(code);
        EXPECT_TRUE(test::WaitUntil([&] {
            picture = test::GrabImage(window, "debug-console");
            return test::PixelsNear(picture, QColor(c.R, c.G, c.B), 40) > 5;
        })) << "no text of colour code " << int(code);
    }
}

} // namespace
