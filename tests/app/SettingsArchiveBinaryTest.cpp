// The settings archive with the real program under Xvfb, driven from outside as a painter drives
// it: a key hides a window (a stored setting), the caption bar's Menu exports the settings, Python
// reads the archive, and an import of it over a later change brings the exported settings back
// after quitting and starting again.
#include "foundation/TestTempDir.h"
#include "platform/ui/ChildProcess.h"

#include "DesktopDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace quillora {
namespace {

using namespace std::chrono_literals;
using test::Shell;
using test::CloseWelcome;
using test::FindMainWindow;
using test::TDesktopWindow;
using test::Tail;
using test::NoStylusAnswer;
using test::WaitForNoStylusNotice;
using test::TChildProcess;
namespace fs = std::filesystem;
using TLines = std::vector<std::string>;

// Bounds for hangs only: a loaded machine starts the program and answers events slowly.
constexpr auto HangBound = 180s;

// Compares an archive with a folder: its names are relative, testzip() finds no fault, and each
// file's sha256sum equals its entry's. Prints one line per finding, then the value of one key of
// the archived main settings file.
constexpr const char* CompareScript =
    "import configparser, hashlib, os, subprocess, sys, zipfile\n"
    "archive, folder, section, key = sys.argv[1:5]\n"
    "z = zipfile.ZipFile(archive)\n"
    "print('testzip:', z.testzip())\n"
    "print('bad names:', ' '.join(n for n in z.namelist()\n"
    "      if n.startswith('/') or '\\\\' in n or ':' in n or '..' in n.split('/') or '' in n.rstrip('/').split('/')))\n"
    "entries = {i.filename: hashlib.sha256(z.read(i)).hexdigest() for i in z.infolist() if not i.is_dir()}\n"
    "files = {}\n"
    "for root, _, names in os.walk(folder):\n"
    "    for n in names:\n"
    "        path = os.path.join(root, n)\n"
    "        files[os.path.relpath(path, folder)] = subprocess.run(['sha256sum', path], check=True,\n"
    "            capture_output=True).stdout.split()[0].decode()\n"
    "print('only in archive:', ' '.join(sorted(set(entries) - set(files))))\n"
    "print('only in folder:', ' '.join(sorted(set(files) - set(entries))))\n"
    "print('differ:', ' '.join(sorted(n for n in entries if n in files and entries[n] != files[n])))\n"
    "print('data files:', 'some' if any(n.startswith('Data/') for n in entries) else 'none')\n"
    "c = configparser.ConfigParser(strict=False, interpolation=None)\n"
    "c.optionxform = str\n"
    "c.read_string(z.read('Norvik.cfg').decode('utf-8'))\n"
    "print('value:', c[section].get(key, '<missing>') if section in c else '<missing>')\n";

class SettingsArchiveBinary : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Dir.Path() + "/run");
        fs::permissions(Dir.Path() + "/run", fs::perms::owner_all);
        fs::create_directories(Dir.Path() + "/home");
        // The first start lays out the settings folder (and asks the language once).
        auto first = Start({{"QUILLORA_MODAL_ANSWERS", "ok"}, {"QUILLORA_STARTUP_PROBE", "1"}});
        ASSERT_TRUE(first->WaitForLine("first-frame", nullptr, HangBound));
        ASSERT_EQ(first->WaitExit(HangBound).value_or(-99), 0);
        ASSERT_TRUE(fs::is_regular_file(Config() + "/Norvik.cfg"));
    }
    std::string Config() const { return Dir.Path() + "/data/Quillora/Quillora x64/Config"; }
    std::string Archive() const { return Dir.Path() + "/home/Settings.zip"; }

    std::unique_ptr<TChildProcess> Start(std::vector<std::pair<std::string, std::string>> env)
    {
        env.insert(env.end(), {{"HOME", Dir.Path() + "/home"},
                               {"XDG_DATA_HOME", Dir.Path() + "/data"},
                               {"XDG_RUNTIME_DIR", Dir.Path() + "/run"}});
        return std::make_unique<TChildProcess>(QUILLORA_BINARY, std::vector<std::string>{"debug"}, env, Dir.Path(), true);
    }

    // The visible windows of the process.
    static std::vector<std::string> Windows(pid_t pid)
    {
        std::istringstream ids(Shell("xdotool search --onlyvisible --pid " + std::to_string(pid) + " '' 2>/dev/null"));
        std::vector<std::string> all;
        for (std::string id; ids >> id;) all.push_back(id);
        return all;
    }
    // Found afresh for each use: the window may get a new id while it settles.
    static TDesktopWindow MainWindow(pid_t pid) { return FindMainWindow(pid, HangBound); }
    // Waits until the process shows more windows than before (a menu popped up).
    static bool MoreWindowsThan(pid_t pid, std::size_t before)
    {
        for (const auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
            if (Windows(pid).size() > before) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // A key on the painting, until the program says it ran the action.
    static bool PressOnCanvas(TChildProcess& p, const std::string& key, const std::string& action, TLines& seen)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) CloseWelcome(p.Pid());
            Shell("xdotool windowfocus --sync " + MainWindow(p.Pid()).Id + " key " + key + " 2>/dev/null");
            if (p.WaitForLine("Action: " + action, &seen, 30s)) return true;
        }
        return false;
    }
    // The caption bar's Menu, its File menu, then the item that many places up from the first
    // (the list wraps round to its end), until the program says it ran the action.
    static bool ChooseFromFileMenu(TChildProcess& p, int up, const std::string& action, TLines& seen)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) CloseWelcome(p.Pid());
            const TDesktopWindow w = MainWindow(p.Pid());
            const std::size_t before = Windows(p.Pid()).size();
            Shell("xdotool mousemove " + std::to_string(w.X + w.W - 70) + " " + std::to_string(w.Y + 15) + " click 1");
            if (!MoreWindowsThan(p.Pid(), before)) continue;
            Shell("xdotool key Down Right");
            if (!MoreWindowsThan(p.Pid(), before + 1)) {
                Shell("xdotool key Escape Escape");
                continue;
            }
            std::string keys;
            for (int k = 0; k < up; ++k) keys += " Up";
            Shell("xdotool key" + keys + " Return");
            if (p.WaitForLine("Action: " + action, &seen, 60s)) return true;
        }
        return false;
    }
    // The findings of CompareScript, line by line.
    TLines Compare(const std::string& section, const std::string& key)
    {
        TChildProcess python("/usr/bin/python3", {"-c", CompareScript, Archive(), Config(), section, key}, {}, "", true);
        TLines lines;
        while (auto line = python.ReadLine(60s)) lines.push_back(*line);
        EXPECT_EQ(python.WaitExit(60s).value_or(-99), 0);
        return lines;
    }
    static std::string StoredValue(const std::string& file, const std::string& key)
    {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        return "<missing>";
    }

    TTempDir Dir;
};

// Where the tool windows stand (the layers window among them, shown and hidden by F5 on the
// painting), kept in the main settings file.
constexpr const char* Section = "FormMain";
constexpr const char* DockKey = "DockState";

TEST_F(SettingsArchiveBinary, ExportReadByPythonThenImportComesBackAfterARestart)
{
    const std::string factory = StoredValue(Config() + "/Norvik.cfg", DockKey);
    ASSERT_NE(factory, "<missing>");
    // The start's notice that there is no stylus; export: a file chooser, then "exported"
    // (Cancel: no folder opened); import: Yes to losing the settings, the chooser, the restart
    // notice; Quit when asked whether to quit.
    auto p = Start({{"QUILLORA_MODAL_ANSWERS", std::string(NoStylusAnswer) + "," + Archive() + ",Cancel,Yes," + Archive() + ",OK,Quit"}});
    TLines seen;
    ASSERT_TRUE(p->WaitForLine("Painting ready", &seen, HangBound)) << Tail(seen);
    ASSERT_TRUE(WaitForNoStylusNotice(*p, &seen, HangBound)) << Tail(seen);
    CloseWelcome(p->Pid());

    // This run's change, then the export from the File menu (Export Settings is four up from New).
    ASSERT_TRUE(PressOnCanvas(*p, "F5", "Action_Show_Layers", seen)) << Tail(seen);
    ASSERT_TRUE(ChooseFromFileMenu(*p, 4, "Action_Settings_Export", seen)) << Tail(seen);
    ASSERT_TRUE(p->WaitForLine("App Settings exported.", &seen, HangBound)) << Tail(seen);
    ASSERT_TRUE(fs::is_regular_file(Archive()));
    TLines expected = {"testzip: None", "bad names: ", "only in archive: ", "only in folder: ", "differ: ", "data files: some"};
    std::string exported;
    {
        SCOPED_TRACE("the export against the settings folder");
        TLines found = Compare(Section, DockKey);
        ASSERT_EQ(found.size(), expected.size() + 1);
        exported = found.back();
        found.pop_back();
        EXPECT_EQ(found, expected);
        EXPECT_NE(exported, "value: " + factory) << "the layers window shown in this run is not in the archive";
        EXPECT_NE(exported, "value: <missing>");
    }

    // A later change, then the import (Import Settings is three up from New), then Exit (one up).
    ASSERT_TRUE(PressOnCanvas(*p, "F5", "Action_Show_Layers", seen)) << Tail(seen);
    ASSERT_TRUE(ChooseFromFileMenu(*p, 3, "Action_Settings_Import", seen)) << Tail(seen);
    ASSERT_TRUE(p->WaitForLine("Please restart app to take effect.", &seen, HangBound)) << Tail(seen);
    ASSERT_TRUE(ChooseFromFileMenu(*p, 1, "Action_Exit", seen)) << Tail(seen);
    while (auto line = p->ReadLine(HangBound)) seen.push_back(*line);
    ASSERT_EQ(p->WaitExit(HangBound).value_or(-99), 0) << Tail(seen);
    for (const std::string& l : seen) EXPECT_EQ(l.find("Error importing settings"), std::string::npos) << l;
    {
        SCOPED_TRACE("the settings folder after the import and quitting");
        expected.push_back(exported);
        EXPECT_EQ(Compare(Section, DockKey), expected);
    }

    // The next start has the exported settings: the tool windows stand as exported.
    auto next = Start({{"QUILLORA_STARTUP_PROBE", "1"}});
    TLines later;
    ASSERT_TRUE(next->WaitForLine("first-frame", &later, HangBound)) << Tail(later);
    ASSERT_EQ(next->WaitExit(HangBound).value_or(-99), 0);
    EXPECT_EQ("value: " + StoredValue(Config() + "/Norvik.cfg", DockKey), exported);
}

} // namespace
} // namespace quillora
