// The real program under Xvfb, driven by X input: the mouse's back button, the keyboard's volume
// and play keys reach the tasks "Shortcuts.cfg" gives them, and the volume key's own task grows
// the brush on the screen.
#include "DesktopDriver.h"
#include "foundation/TestTempDir.h"
#include "platform/ui/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quillora::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using TEnv = std::vector<std::pair<std::string, std::string>>;
constexpr std::chrono::seconds HangBound{180};

using test::Shell;

class ShortcutsBinary : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Run());
        fs::permissions(Run(), fs::perms::owner_all);
        fs::create_directories(Dir.Path() + "/work");
        fs::create_directories(Config());
    }
    std::string Run() const { return Dir.Path() + "/run"; }
    std::string Config() const { return Dir.Path() + "/data/Quillora/Quillora x64/Config/"; }
    std::unique_ptr<TChildProcess> Start()
    {
        TEnv env = {{"XDG_DATA_HOME", Dir.Path() + "/data"}, {"XDG_RUNTIME_DIR", Run()}, {"QUILLORA_MODAL_ANSWERS", "ok"}};
        return std::make_unique<TChildProcess>(QUILLORA_BINARY, std::vector<std::string>{"debug"}, env, Dir.Path() + "/work", true);
    }
    // A left drag across the middle of the window.
    static void Drag(int cx, int cy)
    {
        std::string stroke = "xdotool mousemove " + std::to_string(cx - 150) + " " + std::to_string(cy) + " mousedown 1";
        for (int k = 1; k <= 30; ++k) stroke += " sleep 0.03 mousemove " + std::to_string(cx - 150 + k * 10) + " " + std::to_string(cy);
        Shell(stroke + " mouseup 1");
        std::this_thread::sleep_for(1s);  // the stroke's last frames and its undo step
    }
    // The welcome window opens beside the painting and, on a desktop without a window manager,
    // may come up over the middle of the canvas at any later event: the painter closes it first
    // (a click into it, then Escape), and the main window has the keys again.
    static void CloseWelcome(const std::string& mainWindow)
    {
        std::string welcome;
        for (int i = 0; i < 100 && welcome.empty(); ++i) {
            welcome = Shell("xdotool search --onlyvisible --name '^Welcome to Quillora$' | head -1");
            if (welcome.empty()) std::this_thread::sleep_for(200ms);
        }
        if (welcome.empty()) return;
        int x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(Shell("xdotool getwindowgeometry --shell " + welcome + " | tr '\\n' ' '").c_str(),
                        "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &w, &h) != 4)
            return;
        Shell("xdotool windowraise " + welcome + " mousemove " + std::to_string(x + w / 2) + " " +
              std::to_string(y + h * 3 / 4) + " click 1 sleep 0.3 key Escape");
        for (int i = 0; i < 50 && !Shell("xdotool search --onlyvisible --name '^Welcome to Quillora$'").empty(); ++i)
            std::this_thread::sleep_for(200ms);
        Shell("xdotool windowfocus " + mainWindow);
    }
    // The program started and its window found, the welcome window closed: (cx, cy) is the
    // window's middle.
    void StartAtTheWindow(int& cx, int& cy)
    {
        Program = Start();
        ASSERT_TRUE(Program->WaitForLine("Painting ready", nullptr, HangBound));
        ASSERT_TRUE(test::WaitForNoStylusNotice(*Program, nullptr, HangBound));
        const std::string id = test::FindWindowByCaption(" - Quillora$", HangBound);
        ASSERT_FALSE(id.empty());
        CloseWelcome(id);
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(std::sscanf(Shell("xdotool getwindowgeometry --shell " + id + " | tr '\\n' ' '").c_str(),
                              "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &w, &h), 4);
        cx = x + w / 2;
        cy = y + h / 2;
    }
    // The program says it undid a step within 30 s.
    void ExpectUndo(const char* what)
    {
        std::vector<std::string> seen;
        const bool found = Program->WaitForLine("Undo ", &seen, 30s);
        std::string said;
        for (const std::string& l : seen) said += l + "\n";
        EXPECT_TRUE(found) << what << "; the program said:\n" << said;
    }
    TTempDir Dir;
    std::unique_ptr<TChildProcess> Program;
};

// Play is given Pan: the key only clicks, so a left drag afterwards still paints; the volume key
// (given Undo) undoes that stroke, and the mouse's back button (Undo by default) the next one.
TEST_F(ShortcutsBinary, SideButtonAndMediaKeysCarryOutTheirTasks)
{
    std::ofstream(Config() + "Shortcuts.cfg") << "[DialogShortcut]\nFrSCVolUp.AssignmentText=Undo\n"
                                                 "FrSCMediaPlay.AssignmentText=Pan\n";
    int cx = 0, cy = 0;
    ASSERT_NO_FATAL_FAILURE(StartAtTheWindow(cx, cy));
    Drag(cx, cy);
    Shell("xdotool mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " click 8");
    ExpectUndo("the back button did not undo");
    Shell("xdotool key XF86AudioPlay");
    Drag(cx, cy);
    Shell("xdotool key XF86AudioRaiseVolume");
    ExpectUndo("the stroke after Play was not painted, or the volume key did not undo it");
    Program->Kill(SIGTERM);
    EXPECT_TRUE(Program->WaitExit(HangBound).has_value());
}

// The keys and buttons in the other order: a key's undo, then a stroke, then the back button.
TEST_F(ShortcutsBinary, BackButtonUndoesAStrokeAfterAKeysUndo)
{
    std::ofstream(Config() + "Shortcuts.cfg") << "[DialogShortcut]\nFrSCVolUp.AssignmentText=Undo\n";
    int cx = 0, cy = 0;
    ASSERT_NO_FATAL_FAILURE(StartAtTheWindow(cx, cy));
    Drag(cx, cy);
    Shell("xdotool key XF86AudioRaiseVolume");
    ExpectUndo("the volume key did not undo");
    Drag(cx, cy);
    Shell("xdotool mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " click 8");
    ExpectUndo("the back button did not undo the stroke after the key's undo");
    Program->Kill(SIGTERM);
    EXPECT_TRUE(Program->WaitExit(HangBound).has_value());
}

// The volume key (Brush Size+ by default) enlarges the brush the pointer carries: the dark
// disc the brush shows under the pointer grows.
TEST_F(ShortcutsBinary, VolumeKeyEnlargesTheBrush)
{
    // The brush drawn dark and outlined ("High"); the default level draws it flat and faint.
    std::ofstream(Config() + "Norvik_extra.cfg") << "[FormSettings]\nFrameSlider_UI_Brush_Details.Value=4\n";
    int cx = 0, cy = 0;
    ASSERT_NO_FATAL_FAILURE(StartAtTheWindow(cx, cy));
    // A pointer that moves shows the brush (an idle one fades out).
    auto wiggle = [&] {
        Shell("xdotool mousemove " + std::to_string(cx - 20) + " " + std::to_string(cy) + " sleep 0.2 mousemove " +
              std::to_string(cx) + " " + std::to_string(cy));
    };
    wiggle();
    const std::string area = "200x200+" + std::to_string(cx - 100) + "+" + std::to_string(cy - 100);
    const std::string shot = Dir.Path() + "/around-pointer.png";
    // The pixels darker than half grey around the pointer (the paper is light, the brush dark).
    auto darkPixels = [&] {
        Shell("import -window root -crop " + area + " +repage " + shot);
        return std::atof(Shell("convert " + shot + " -colorspace Gray -threshold 50% -negate -format '%[fx:mean*w*h]' info:").c_str());
    };
    // The brush shows and holds still first: two grabs in a row alike.
    double before = darkPixels(), now = 0;
    bool still = false;
    for (int i = 0; i < 60 && !still; ++i) {
        if (before <= 50) wiggle();
        std::this_thread::sleep_for(300ms);
        now = darkPixels();
        still = before > 50 && std::abs(now - before) <= before * 0.05;
        before = now;
    }
    ASSERT_TRUE(still) << "no still brush under the pointer (" << before << " dark pixels)";
    Shell("xdotool key XF86AudioRaiseVolume");
    for (int i = 0; i < 60 && now < before * 1.3; ++i) {
        std::this_thread::sleep_for(300ms);
        now = darkPixels();
    }
    EXPECT_GE(now, before * 1.3) << "the brush under the pointer did not grow: " << before << " dark pixels, then " << now;
    Program->Kill(SIGTERM);
    EXPECT_TRUE(Program->WaitExit(HangBound).has_value());
}

} // namespace
} // namespace quillora::test
