// The real program under Xvfb: first start, later starts, the language, the graphics check and
// the single instance. Modal questions are answered through QUILLORA_MODAL_ANSWERS; the program
// writes each question it was asked to stderr, which the tests read.
#include "DesktopDriver.h"
#include "app/LanguageChoice.h"
#include "foundation/TestTempDir.h"
#include "platform/ui/ChildProcess.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quillora {
namespace {

using namespace std::chrono_literals;
using test::TChildProcess;
namespace fs = std::filesystem;
using TEnv = std::vector<std::pair<std::string, std::string>>;
using TLines = std::vector<std::string>;

struct LanguageCase {
    bool SettingsExisted;
    int LanguageIni, Config, System;
    int Index;
    bool Chooser;
};

class StartLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(StartLanguage, UserChoiceWinsThenSettingsThenSystem)
{
    const LanguageCase& c = GetParam();
    TStartLanguage s = DecideStartLanguage(c.SettingsExisted, c.LanguageIni, c.Config, c.System);
    EXPECT_EQ(s.Index, c.Index);
    EXPECT_EQ(s.ShowChooser, c.Chooser);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartLanguage,
    ::testing::Values(LanguageCase{false, -1, -1, 2, 0, true}, LanguageCase{false, 8, -1, 2, 8, false},
                      LanguageCase{true, 8, 2, 1, 8, false}, LanguageCase{true, -1, 2, 1, 2, false},
                      LanguageCase{true, -1, -1, 1, 1, false}, LanguageCase{true, 42, -1, 3, 3, false}));

class StartupBinary : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Run());
        fs::permissions(Run(), fs::perms::owner_all);
        fs::create_directories(Work());
    }
    std::string Data() const { return Dir.Path() + "/data"; }
    std::string Run() const { return Dir.Path() + "/run"; }
    std::string Work() const { return Dir.Path() + "/work"; }
    std::string User() const { return Data() + "/Quillora/Quillora x64/"; }

    std::unique_ptr<TChildProcess> Start(const std::vector<std::string>& args, const std::string& answers,
                                         TEnv env = {}, bool probe = true)
    {
        env.emplace_back("XDG_DATA_HOME", Data());
        env.emplace_back("XDG_RUNTIME_DIR", Run());
        env.emplace_back("QUILLORA_MODAL_ANSWERS", answers);
        if (probe) env.emplace_back("QUILLORA_STARTUP_PROBE", "1");
        return std::make_unique<TChildProcess>(QUILLORA_BINARY, args, env, Work(), true);
    }
    // Runs to its end; the lines it wrote and its status. The bounds only guard against a hang:
    // a start on a loaded machine may be slow.
    int RunToEnd(const std::vector<std::string>& args, const std::string& answers, TLines& lines, TEnv env = {})
    {
        auto p = Start(args, answers, std::move(env));
        while (auto line = p->ReadLine(HangBound)) lines.push_back(*line);
        return p->WaitExit(HangBound).value_or(-99);
    }
    static constexpr std::chrono::seconds HangBound{180};
    static int Count(const TLines& lines, const std::string& text)
    {
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    TTempDir Dir;
};

TEST_F(StartupBinary, FirstStartLaysOutTheUserDataAndAsksTheLanguageOnce)
{
    TLines first;
    ASSERT_EQ(RunToEnd({}, "ok", first), 0);
    EXPECT_EQ(Count(first, "first-frame"), 1);
    EXPECT_EQ(Count(first, "modal language: Please choose your language: English -> ok"), 1);
    EXPECT_TRUE(fs::is_directory(User() + "Config/Data/Paper/Xuan"));
    EXPECT_TRUE(fs::is_regular_file(User() + "Config/Norvik.cfg"));
    EXPECT_TRUE(fs::is_regular_file(User() + "Config/Data/Paper/Xuan/PaperData1.qim"));

    TLines second;
    ASSERT_EQ(RunToEnd({"debug"}, "", second), 0);
    EXPECT_EQ(Count(second, "modal language"), 0);
    EXPECT_EQ(Count(second, "Interface language: en_US"), 1);
}

TEST_F(StartupBinary, TheUsersLanguageFileWinsOverTheSettings)
{
    TLines lines;
    ASSERT_EQ(RunToEnd({}, "ok", lines), 0);
    std::ofstream(User() + "Language.ini") << "[Main]\nLang=8\n";
    std::ofstream(User() + "Config/Norvik.cfg", std::ios::app) << "\n[FormSettings]\nUILanguage=2\n";
    lines.clear();
    ASSERT_EQ(RunToEnd({"debug"}, "", lines), 0);
    EXPECT_EQ(Count(lines, "Interface language: de"), 1);
    fs::remove(User() + "Language.ini");
    lines.clear();
    ASSERT_EQ(RunToEnd({"debug"}, "", lines), 0);
    EXPECT_EQ(Count(lines, "Interface language: ja"), 1);
}

// A "Lang" that names no language is read as none: the settings' language applies, and at exit
// the file names the language in force.
TEST_F(StartupBinary, ALanguageFileNamingNoLanguageLeavesItToTheSettings)
{
    TLines lines;
    ASSERT_EQ(RunToEnd({}, "ok", lines), 0);
    std::ofstream(User() + "Config/Norvik.cfg", std::ios::app) << "\n[FormSettings]\nUILanguage=2\n";
    for (const char* lang : {"99", "-7", "abc"}) {
        SCOPED_TRACE(lang);
        std::ofstream(User() + "Language.ini") << "[Main]\nLang=" << lang << "\n";
        lines.clear();
        ASSERT_EQ(RunToEnd({"debug"}, "", lines), 0);
        EXPECT_EQ(Count(lines, "Interface language: ja"), 1);
        std::ifstream in(User() + "Language.ini");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[Main]\nLang=2\n");
    }
}

// `quillora debug` traces the start-up: every step once, with the time since the program was
// executed, in the order the steps run, up to the first painted frame and the steps queued
// behind it (the probe's run ends from the event loop).
TEST_F(StartupBinary, DebugTracesTheStartUpStepsWithTheirTimes)
{
    TLines lines;
    ASSERT_EQ(RunToEnd({}, "ok", lines), 0);
    lines.clear();
    ASSERT_EQ(RunToEnd({"debug"}, "", lines), 0);
    std::vector<std::string> steps;
    double last = 0.0;
    for (const std::string& line : lines) {
        const std::size_t at = line.find("Start-up: ");
        if (at == std::string::npos) continue;
        double total = -1.0, delta = -1.0;
        int used = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + at, "Start-up: %lf ms since exec (+%lf ms): %n", &total, &delta, &used), 2) << line;
        EXPECT_GE(total, last) << line;
        EXPECT_GE(delta, 0.0) << line;
        last = total;
        steps.push_back(line.substr(at + std::size_t(used)));
    }
    const std::vector<std::string> expected = {"Qt application and console", "user folders", "graphics check",
                                               "interface language", "splash shown", "main window made",
                                               "welcome window", "debug console", "settings restored",
                                               "main window's first initialisation",
                                               "main window initialised", "main window ready to show", "painting made",
                                               "colour and brush windows made", "settings window made",
                                               "layers, paper operations and navigator windows made, effect presets opened",
                                               "paper material window made, panels joined to the settings window",
                                               "stored settings handed on", "tool panels made", "first picture drawn",
                                               "first frame painted", "made after the first frame"};
    EXPECT_EQ(steps, expected);
    EXPECT_GT(last, 0.0);
}

// The tool windows made with the painting take their room from the canvas: the first picture
// is drawn once the window is laid out around them, at the canvas's own size, not at the whole
// window's and then again.
TEST_F(StartupBinary, TheFirstPictureWaitsForTheLayoutAroundTheToolWindows)
{
    TLines lines;
    ASSERT_EQ(RunToEnd({}, "ok", lines), 0);
    lines.clear();
    ASSERT_EQ(RunToEnd({"debug"}, "", lines), 0);
    auto find = [&](TLines::const_iterator from, const std::string& text) {
        return std::find_if(from, lines.cend(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    const auto panels = find(lines.cbegin(), "): tool panels made");
    const auto picture = find(panels, "): first picture drawn");
    ASSERT_NE(picture, lines.cend()) << "no first picture after the tool panels";
    const auto relayout = find(panels, "Window resize to ");
    EXPECT_LT(relayout, picture) << "the first picture was drawn before the window was laid out around the tool windows";
    EXPECT_EQ(Count(lines, "): first picture drawn"), 1);
}

TEST_F(StartupBinary, OnlyTheExactWordDebugShowsTheConsole)
{
    TLines lines;
    ASSERT_EQ(RunToEnd({"debug"}, "ok", lines), 0);
    EXPECT_GE(Count(lines, "OS: "), 1);  // the console's lines, copied while it shows
    for (const char* word : {"Debug", "-debug"}) {
        lines.clear();
        ASSERT_EQ(RunToEnd({word}, "", lines), 0);
        EXPECT_EQ(Count(lines, "OS: "), 0) << word;
    }
}

TEST_F(StartupBinary, AWeakDriverIsReportedAndAbortEndsBeforeAnyWindow)
{
    const TEnv weak = {{"MESA_GL_VERSION_OVERRIDE", "3.0"}};
    TLines lines;
    EXPECT_EQ(RunToEnd({}, "abort,ok", lines, weak), 1);
    ASSERT_EQ(Count(lines, "modal error: OpenGL version 3.3 is required but version 3.0"), 1);
    ASSERT_EQ(Count(lines, "modal warning: The OpenGL version supported by your graphics card is only 3.0"), 1);
    EXPECT_LT(std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.find("modal error") == 0; }),
              std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.find("modal warning") == 0; }));
    EXPECT_EQ(Count(lines, "first-frame"), 0);
    EXPECT_EQ(Count(lines, "modal language"), 0);

    // Ignore goes on, but a canvas without its context cannot paint: it says so and ends.
    lines.clear();
    EXPECT_EQ(RunToEnd({}, "ignore,ok,ok,ok", lines, weak), 1);
    EXPECT_EQ(Count(lines, "first-frame"), 0);
    EXPECT_EQ(Count(lines, "Quillora cannot paint: the canvas got OpenGL 3.0, it needs 3.3 core."), 2);  // stderr and box
}

using test::Shell;

// Driven from outside as a user would, in a comma-decimal locale: the window comes up with its
// caption, a mouse stroke paints, and its caption's close button ends the program after Discard.
TEST_F(StartupBinary, TheWindowPaintsAndClosesFromItsCaptionButton)
{
    auto p = Start({"debug"}, std::string("ok,") + test::NoStylusAnswer + ",Discard",
                   {{"LOCPATH", QUILLORA_TEST_COMMA_LOCALE_DIR}, {"LC_ALL", "de_DE.UTF-8"}}, false);
    ASSERT_TRUE(p->WaitForLine("Painting ready", nullptr, HangBound));
    ASSERT_TRUE(test::WaitForNoStylusNotice(*p, nullptr, HangBound));
    // The welcome window greets a first start over the middle of the canvas: once it is on the
    // screen (its window may map after the notice was answered) the painter closes it.
    Shell("timeout 120 xdotool search --sync --onlyvisible --pid " + std::to_string(p->Pid()) + " --name 'Welcome' >/dev/null 2>&1");
    test::CloseWelcome(p->Pid());
    const std::string id = test::FindWindowByCaption(" - Quillora$", HangBound);
    ASSERT_FALSE(id.empty());
    const std::regex caption(R"(^New Artwork \((\d+) x (\d+)\) Zoom \d+\.\dx - (\d+ FPS|Idling) - Quillora$)");
    std::string name;
    // The caption tells the frame rate once the first frames ran: a wait on that, bounded for hangs only.
    for (const auto until = std::chrono::steady_clock::now() + HangBound;
         !std::regex_match(name, caption) && std::chrono::steady_clock::now() < until;) {
        name = Shell("xdotool getwindowname " + id);
        if (!std::regex_match(name, caption)) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(std::regex_match(name, caption)) << name;
    EXPECT_EQ(name.find("New Artwork (768 x 512)"), 0u) << name;  // the picture's own size

    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(Shell("xdotool getwindowgeometry --shell " + id + " | tr '\\n' ' '").c_str(),
                          "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &w, &h), 4);
    const int cx = x + w / 2, cy = y + h / 2;
    // The screen over the middle of the stroke's path, as the window system shows it, the pointer
    // (and the brush with it) away from there.
    const std::string shot = Dir.Path() + "/screen.png";
    const auto screenOverPath = [&] {
        Shell("xdotool mousemove " + std::to_string(cx) + " " + std::to_string(cy + 120));
        std::this_thread::sleep_for(300ms);
        Shell("import -window root -crop 200x24+" + std::to_string(cx - 100) + "+" + std::to_string(cy - 12) + " " + shot);
        return QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
    };
    const QImage before = screenOverPath();
    ASSERT_EQ(before.size(), QSize(200, 24));
    std::string stroke = "xdotool mousemove " + std::to_string(cx - 150) + " " + std::to_string(cy) + " mousedown 1";
    for (int k = 1; k <= 30; ++k)
        stroke += " sleep 0.03 mousemove " + std::to_string(cx - 150 + k * 10) + " " + std::to_string(cy);
    Shell(stroke + " mouseup 1");
    // The pointer's stroke went through to the canvas, and the screen shows its paint.
    int painted = 0;
    for (const auto until = std::chrono::steady_clock::now() + 60s; painted < 1000 && std::chrono::steady_clock::now() < until;) {
        const QImage after = screenOverPath();
        painted = 0;
        for (int py = 0; py < after.height() && after.size() == before.size(); ++py)
            for (int px = 0; px < after.width(); ++px) painted += qGray(after.pixel(px, py)) < qGray(before.pixel(px, py)) - 30 ? 1 : 0;
    }
    EXPECT_GE(painted, 1000) << "of the screen's 4800 pixels over the stroke's middle, darkened";

    Shell("xdotool mousemove " + std::to_string(x + w - 23) + " " + std::to_string(y + 15) + " click 1");
    TLines seen;
    EXPECT_TRUE(p->WaitForLine("Save, Discard, Cancel -> Discard", &seen, HangBound)) << test::Tail(seen);
    EXPECT_EQ(p->WaitExit(HangBound).value_or(-99), 0);
}

TEST_F(StartupBinary, ASecondStartHandsItsDocumentsToTheFirst)
{
    std::ofstream(Dir.Path() + "/Language.ini");  // not in the user folder: no effect
    auto first = Start({"debug"}, "ok", {}, false);
    ASSERT_TRUE(first->WaitForLine("Interface language", nullptr, HangBound));
    // The hand-over is timed once the first has its painting (making it keeps its loop busy).
    ASSERT_TRUE(first->WaitForLine("Painting ready", nullptr, HangBound));
    const auto start = std::chrono::steady_clock::now();
    TLines second;
    EXPECT_EQ(RunToEnd({"a.qaw", "-bench", "b.qaw"}, "", second), 0);
    // Only a hang bound: a loaded machine takes many seconds to start a process. That the second
    // start handed over rather than painting alone is told by the lines below.
    EXPECT_LT(std::chrono::steady_clock::now() - start, HangBound);
    EXPECT_EQ(Count(second, "first-frame"), 0);
    EXPECT_EQ(Count(second, "not handed to the running program: -bench"), 1);
    TLines seen;
    ASSERT_TRUE(first->WaitForLine("Document handed over: " + Work() + "/b.qaw", &seen, HangBound));
    EXPECT_EQ(Count(seen, "Document handed over: " + Work() + "/a.qaw"), 1);
    EXPECT_EQ(Count(seen, "-bench"), 0);
    first->Kill(SIGTERM);
    EXPECT_TRUE(first->WaitExit(HangBound).has_value());
}

} // namespace
} // namespace quillora
