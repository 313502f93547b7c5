// Crash recovery with the real program in a fresh home under Xvfb: strokes drawn with the X
// server's own pointer, a rest, "\" (the auto-saver's timer step), then kill -9. Started again
// with the auto-save it loads the painting as it was; a kill during the next packing leaves the
// earlier auto-saves byte for byte and no partial file under an auto-save name.
#include "foundation/TestTempDir.h"
#include "platform/ui/ChildProcess.h"

#include "DesktopDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace quillora {
namespace {

using namespace std::chrono_literals;
using test::TChildProcess;
namespace fs = std::filesystem;

using test::Shell;
using test::CloseWelcome;
using test::FindMainWindow;
using test::TDesktopWindow;
using test::Tail;
using test::NoStylusAnswer;
using test::WaitForNoStylusNotice;

bool IsAutoSaveName(const std::string& n) { return std::regex_match(n, std::regex(R"(\d{8}_\d{4}(\.qaw|_preview\.(jpg|png)))")); }

class Recovery : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Dir.Path() + "/run");
        fs::permissions(Dir.Path() + "/run", fs::perms::owner_all);
        fs::create_directories(Dir.Path() + "/home");
    }
    std::unique_ptr<TChildProcess> Start(const std::vector<std::string>& args, const std::string& answers)
    {
        std::vector<std::pair<std::string, std::string>> env = {{"HOME", Dir.Path() + "/home"},
                                                                {"XDG_DATA_HOME", Dir.Path() + "/data"},
                                                                {"XDG_RUNTIME_DIR", Dir.Path() + "/run"},
                                                                {"QUILLORA_MODAL_ANSWERS", answers}};
        return std::make_unique<TChildProcess>(QUILLORA_BINARY, args, env, Dir.Path(), true);
    }
    // Reads lines until one contains text; false when none came in time.
    static bool WaitLine(TChildProcess& p, const std::string& text, std::vector<std::string>& seen,
                         std::chrono::seconds limit = 180s)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            auto line = p.ReadLine(1s);
            if (!line) continue;
            seen.push_back(*line);
            if (line->find(text) != std::string::npos) return true;
        }
        return false;
    }
    static TDesktopWindow FindWindow(pid_t pid) { return FindMainWindow(pid, 120s); }  // bounded for hangs only
    static void Stroke(const TDesktopWindow& w, int dy)
    {
        const int cx = w.X + w.W / 2, cy = w.Y + w.H / 2 + dy;
        std::string cmd = "xdotool mousemove " + std::to_string(cx - 150) + " " + std::to_string(cy) + " mousedown 1";
        for (int i = 1; i <= 15; ++i)
            cmd += " sleep 0.03 mousemove " + std::to_string(cx - 150 + i * 20) + " " + std::to_string(cy + (i % 5) * 4);
        cmd += " sleep 0.05 mouseup 1";
        Shell(cmd);
    }
    std::string AutoSaveFolder() const { return Dir.Path() + "/data/Quillora/Quillora x64/AutoSave"; }
    std::map<std::string, std::string> AutoSaves() const
    {
        std::map<std::string, std::string> m;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(AutoSaveFolder(), ec)) {
            std::istringstream h(Shell("sha256sum '" + e.path().string() + "' 2>/dev/null"));
            std::string hash;
            h >> hash;
            m[e.path().filename().string()] = hash;
        }
        return m;
    }
    TTempDir Dir;
};

TEST_F(Recovery, AKilledProgramsAutoSaveLoadsWithTheSameMaps)
{
    std::vector<std::string> lines;
    auto first = Start({"debug"}, "ok");
    ASSERT_TRUE(WaitLine(*first, "Painting ready", lines)) << "the program did not start";
    ASSERT_TRUE(WaitForNoStylusNotice(*first, &lines, 120s)) << "the start did not end; it said:\n" << Tail(lines);
    std::this_thread::sleep_for(2500ms);  // the splash has faded
    const TDesktopWindow w = FindWindow(first->Pid());
    ASSERT_FALSE(w.Id.empty());
    CloseWelcome(first->Pid());
    Shell("xdotool windowfocus --sync " + w.Id);
    // Each stroke is over when the window has taken its release; a release a loaded desktop
    // lost is given again with a click at the stroke's end.
    for (int dy : {-40, 40}) {
        Stroke(w, dy);
        if (!WaitLine(*first, "CatchAllPointerUp()", lines, 20s)) {
            Shell("xdotool mousedown 1 sleep 0.05 mouseup 1");
            ASSERT_TRUE(WaitLine(*first, "CatchAllPointerUp()", lines, 20s)) << "the window never took a release; it said:\n" << Tail(lines);
        }
    }
    Shell("xdotool windowfocus --sync " + FindWindow(first->Pid()).Id + " key ctrl+d");  // dry all: a still paper, whose maps no frame changes
    // The run lasts a second of steps: at the frame rate the caption tells, with room to spare
    // (a loaded machine draws few frames a second).
    std::smatch fps;
    const std::string caption = Shell("xdotool getwindowname " + FindWindow(first->Pid()).Id);
    const int rate = std::regex_search(caption, fps, std::regex("([0-9]+) FPS")) ? std::stoi(fps[1]) : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(4000 + (rate > 0 ? std::min(60000, 150000 / rate) : 30000)));
    // Without a window manager a welcome window that comes up late takes the key meant for the
    // painting, and a loaded desktop may drop an event: the window is made ready again and the key
    // sent again until the auto-save shows on the console.
    bool saved = false;
    for (int attempt = 0; attempt < 6 && !saved; ++attempt) {
        if (attempt > 0) {
            // A release lost on a loaded desktop leaves the stroke open (no rest, no save), and a
            // lost Ctrl+D leaves the paper wet: both are given again.
            CloseWelcome(first->Pid());
            Shell("xdotool mouseup 1");
            // The canvas takes the keys: a click on it gives it the keyboard again if a window
            // that came and went took it.
            const TDesktopWindow now = FindWindow(first->Pid());
            Shell("xdotool mousemove " + std::to_string(now.X + now.W / 2 - 200) + " " + std::to_string(now.Y + now.H / 2 + 120) +
                  " click 1");
            WaitLine(*first, "CatchAllPointerUp()", lines, 10s);
            Shell("xdotool windowfocus --sync " + now.Id + " key ctrl+d");
            std::this_thread::sleep_for(1500ms);
        }
        Shell("xdotool windowfocus --sync " + FindWindow(first->Pid()).Id + " key backslash");
        saved = WaitLine(*first, "AutoSave: ", lines, 20s);
    }
    ASSERT_TRUE(saved) << "no auto-save; the program said:\n" << Tail(lines);
    std::string doc;
    for (const auto until = std::chrono::steady_clock::now() + 120s; doc.empty() && std::chrono::steady_clock::now() < until;) {
        for (const auto& [name, hash] : AutoSaves())
            if (name.ends_with("_preview.jpg")) doc = AutoSaveFolder() + "/" + name.substr(0, 13) + ".qaw";
        if (doc.empty()) std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(doc.empty()) << "the auto-save's packing never ended";
    ::kill(first->Pid(), SIGKILL);
    first.reset();

    // Started with the auto-save, then saved under a new name at once.
    const std::string resaved = Dir.Path() + "/resaved.qaw";
    auto second = Start({"debug", doc}, std::string(NoStylusAnswer) + "," + resaved);
    const std::vector<std::string> firstLines = std::move(lines);
    lines.clear();
    // A second start on a loaded machine: the painting, then the load on a software renderer.
    ASSERT_TRUE(WaitLine(*second, "LoadArtworkWithChecking", lines, 120s)) << "the auto-save was not loaded; the program said:\n"
                                                                           << Tail(lines);
    ASSERT_TRUE(WaitForNoStylusNotice(*second, &lines, 120s)) << "the start did not end; it said:\n" << Tail(lines);
    // No window manager here: the window takes the keyboard as a click would give it. On a loaded
    // machine a key sent while the window is still settling can be lost: until the save's file
    // question shows on the console, the key is sent again now and then.
    bool asked = false;
    for (int attempt = 0; attempt < 5 && !asked && !fs::exists(resaved); ++attempt) {
        CloseWelcome(second->Pid());
        const TDesktopWindow w2 = FindWindow(second->Pid());
        Shell("xdotool windowfocus --sync " + w2.Id + " mousemove " + std::to_string(w2.X + w2.W / 2) + " " +
              std::to_string(w2.Y + w2.H / 2) + " key ctrl+shift+s");
        for (const auto until = std::chrono::steady_clock::now() + 20s;
             !asked && !fs::exists(resaved) && std::chrono::steady_clock::now() < until;) {
            if (auto line = second->ReadLine(50ms)) {
                asked = line->find("modal:") != std::string::npos;
                lines.push_back(*line);
            }
        }
    }
    for (const auto until = std::chrono::steady_clock::now() + 120s; !fs::exists(resaved) && std::chrono::steady_clock::now() < until;) {
        if (auto line = second->ReadLine(50ms)) lines.push_back(*line);
    }
    ASSERT_TRUE(fs::exists(resaved)) << "Save As did not write; the program said:\n" << Tail(lines);
    for (const std::string& l : lines) EXPECT_EQ(l.find("Unable to load"), std::string::npos) << l;
    // Every map entry of both documents, byte for byte, but the active layer's flow map and its
    // wet state (its water, wet paint and masks): the frames go on from the water whatever was
    // loaded (the other maps of a dry paper stay). A wet state kept as saved is tested where no
    // frame runs between loading and saving.
    int status = 0;
    const std::string diff = Shell("python3 - '" + doc + "' '" + resaved + "' <<'EOF'\n"
                                   "import sys, importlib.util\n"
                                   "spec = importlib.util.spec_from_file_location('rd', '" QUILLORA_TEST_SOURCE_DIR "/files/read_document.py')\n"
                                   "rd = importlib.util.module_from_spec(spec); spec.loader.exec_module(rd)\n"
                                   "a = dict(rd.entries(open(sys.argv[1], 'rb').read()))\n"
                                   "b = dict(rd.entries(open(sys.argv[2], 'rb').read()))\n"
                                   "live = lambda n: n.endswith('Ly00\\\\Ly0FlowMap.raw') or n.split('\\\\')[-1].startswith('Ws')\n"
                                   "maps = [n for n in a if n.endswith('.raw') and not live(n)]\n"
                                   "print(len(maps), 'maps')\n"
                                   "for n in maps:\n"
                                   "    if a[n] != b.get(n): print('differs', n)\n"
                                   "EOF",
                                   &status);
    EXPECT_EQ(status, 0) << diff;
    EXPECT_EQ(diff.find("differs"), std::string::npos) << diff << "the first program said:\n" << Tail(firstLines)
                                                       << "the second said:\n" << Tail(lines);
    EXPECT_NE(diff.find("11 maps"), std::string::npos) << diff;

    // A kill while the next auto-save is packed.
    const auto before = AutoSaves();
    const TDesktopWindow w2 = FindWindow(second->Pid());
    Stroke(w2, 0);
    std::this_thread::sleep_for(2s);
    Shell("xdotool windowfocus --sync " + w2.Id + " key backslash");
    bool killed = false;
    for (int i = 0; i < 20000 && !killed; ++i) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(AutoSaveFolder(), ec))
            if (e.path().filename().string().find(".aside-") != std::string::npos) {
                ::kill(second->Pid(), SIGKILL);
                killed = true;
                break;
            }
        if (!killed) std::this_thread::sleep_for(1ms);
    }
    if (!killed) ::kill(second->Pid(), SIGKILL);
    second.reset();
    const auto after = AutoSaves();
    for (const auto& [name, hash] : before) {
        if (IsAutoSaveName(name)) {
            EXPECT_EQ(after.count(name) ? after.at(name) : "", hash) << name << " changed";
        }
    }
    for (const auto& [name, hash] : after) {
        if (IsAutoSaveName(name) && !before.count(name)) {
            EXPECT_FALSE(killed) << name << " appeared although the packing was killed";
        }
    }
    if (!killed) GTEST_SKIP() << "the packing ended before it could be killed";
}

} // namespace
} // namespace quillora
