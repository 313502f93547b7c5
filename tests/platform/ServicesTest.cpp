// Libraries, child processes, the web and the desktop's file types, against the real system:
// real libraries, real children, python3 web servers on 127.0.0.1 and the desktop tools on a
// private home folder.
#include "platform/FileAssociation.h"
#include "platform/HexColor.h"
#include "platform/Library.h"
#include "platform/Process.h"
#include "platform/Prompts.h"
#include "platform/Web.h"

#include "foundation/QuilloraError.h"
#include "foundation/TestTempDir.h"
#include "WriteAsideTestUtil.h"

#include <optional>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfenv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quillora {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Catches the notices the routines would show.
struct CapturedWarnings {
    std::vector<std::string> Shown;
    CapturedWarnings() { PlatformPrompts().ShowWarning = [this](const std::string& m) { Shown.push_back(m); }; }
    ~CapturedWarnings() { PlatformPrompts() = {}; }
};

// --- colour texts ---

struct HexCase {
    const char* Text;
    bool Valid;
    int R, G, B;
};

class HexColor : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexColor, ParsesUpperCaseSixDigitsOnly)
{
    int r = -1, g = -1, b = -1;
    EXPECT_EQ(HexColorToRGB(GetParam().Text, r, g, b), GetParam().Valid);
    EXPECT_EQ(r, GetParam().R);
    EXPECT_EQ(g, GetParam().G);
    EXPECT_EQ(b, GetParam().B);
}

INSTANTIATE_TEST_SUITE_P(Texts, HexColor,
    ::testing::Values(HexCase{"FF8000", true, 255, 128, 0}, HexCase{"000000", true, 0, 0, 0},
                      HexCase{"0A0B0C", true, 10, 11, 12}, HexCase{"ff8000", false, 0, 0, 0},
                      HexCase{"#FF8000", false, 0, 0, 0}, HexCase{"FF800", false, 0, 0, 0},
                      HexCase{"FF80000", false, 0, 0, 0}, HexCase{"GG0000", false, 0, 0, 0},
                      HexCase{"", false, 0, 0, 0}));

TEST(HexColor, IsHexText)
{
    EXPECT_TRUE(IsHexText(""));
    EXPECT_TRUE(IsHexText("0123456789ABCDEF"));
    EXPECT_FALSE(IsHexText("abc"));
    EXPECT_FALSE(IsHexText("12 3"));
}

// --- libraries ---

TEST(LoadDLL, LoadsAndUndoesTheLibrarysRoundingChange)
{
    CapturedWarnings w;
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    TLibraryHandle lib = LoadDLL(QUILLORA_FP_MODULE);
    ASSERT_NE(lib, nullptr);
    auto roundingSet = reinterpret_cast<int (*)()>(::dlsym(lib, "FpModuleRoundingSet"));
    ASSERT_NE(roundingSet, nullptr);
    EXPECT_EQ(roundingSet(), FE_UPWARD);  // its initialiser did run
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_TRUE(w.Shown.empty());
    FreeDLL(lib);

    // A table: bound from the opened library; a missing library binds nothing and says why.
    struct TTable {
        int (*RoundingSet)() = nullptr;
        std::string Error;
    };
    auto bind = [](TLibraryHandle library, TTable& t) {
        BindLibraryFunction(library, "FpModuleRoundingSet", t.RoundingSet, t.Error);
    };
    const TTable table = LoadRuntimeLibrary<TTable>(QUILLORA_FP_MODULE, bind);
    EXPECT_EQ(table.Error, "");
    EXPECT_NE(table.RoundingSet, nullptr);
    const TTable none = LoadRuntimeLibrary<TTable>("libquillora-absent.so.7", bind);
    EXPECT_EQ(none.RoundingSet, nullptr);
    EXPECT_EQ(none.Error.rfind("libquillora-absent.so.7 cannot be loaded: ", 0), 0u) << none.Error;
}

TEST(LoadDLL, MissingOrBrokenFilesGiveNullAndOneNotice)
{
    TTempDir dir;
    {
        CapturedWarnings w;
        EXPECT_EQ(LoadDLL(dir.Path() + "/absent.so"), nullptr);
        ASSERT_EQ(w.Shown.size(), 1u);
        EXPECT_NE(w.Shown[0].find("File " + dir.Path() + "/absent.so not found."), std::string::npos);
    }
    CapturedWarnings w;
    const std::string text = dir.Path() + "/notes.so";
    WriteAll(text, "this is a text file, not a library\n");
    EXPECT_EQ(LoadDLL(text), nullptr);
    ASSERT_EQ(w.Shown.size(), 1u);
    EXPECT_EQ(w.Shown[0].rfind("Cannot load DLL (" + text + ") Error: " + text + ":", 0), 0u) << w.Shown[0];
}

// A library found on first use: its functions bound by name, and what is missing said once,
// without a notice.
TEST(OpenRuntimeLibrary, BindsFunctionsAndSaysWhatIsMissing)
{
    CapturedWarnings w;
    std::string error;
    TLibraryHandle lib = OpenRuntimeLibrary(QUILLORA_FP_MODULE, error);
    ASSERT_NE(lib, nullptr) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);  // the initialiser's rounding undone
    int (*roundingSet)() = nullptr;
    BindLibraryFunction(lib, "FpModuleRoundingSet", roundingSet, error);
    ASSERT_NE(roundingSet, nullptr);
    EXPECT_EQ(error, "");
    int (*absent)() = roundingSet;
    BindLibraryFunction(lib, "NoSuchFunction", absent, error);
    BindLibraryFunction(lib, "NorThisOne", absent, error);
    EXPECT_EQ(absent, nullptr);
    EXPECT_EQ(error, "no function NoSuchFunction");  // the first missing one

    std::string missing;
    EXPECT_EQ(OpenRuntimeLibrary("libquillora-absent.so.7", missing), nullptr);
    EXPECT_EQ(missing.rfind("libquillora-absent.so.7 cannot be loaded: ", 0), 0u) << missing;
    EXPECT_TRUE(w.Shown.empty());
    FreeDLL(lib);
}

// --- child processes ---

TEST(ExecuteAndWait, HandsEveryArgumentOverVerbatim)
{
    TTempDir dir;
    const std::string out = dir.Path() + "/args";
    const std::vector<std::string> args = {"two words", "it's \"quoted\"", "a;b", "$(touch " + dir.Path() + "/pwned)",
                                           "`id`", "", "back\\slash", "*"};
    std::vector<std::string> argv = {"-c", "for a; do printf '%s\\n' \"$a\"; done > \"$0\"", out};
    argv.insert(argv.end(), args.begin(), args.end());
    int status = -1;
    ASSERT_TRUE(ExecuteAndWait("sh", argv, &status));
    EXPECT_EQ(status, 0);
    std::string expected;
    for (const auto& a : args) expected += a + "\n";
    EXPECT_EQ(ReadAll(out), expected);
    EXPECT_FALSE(fs::exists(dir.Path() + "/pwned"));
}

TEST(ExecuteAndWait, ReportsTheExitStatusAndRefusesWhatCannotStart)
{
    int status = -1;
    EXPECT_TRUE(ExecuteAndWait("sh", {"-c", "exit 3"}, &status));
    EXPECT_EQ(status, 3);
    EXPECT_THROW(ExecuteAndWait("/nonexistent/program", {}), EQuilloraError);
}

bool ProcessGone(pid_t pid)
{
    if (::kill(pid, 0) != 0) return true;
    // Reparented leftovers end as zombies of the system's reaper: dead, not running.
    std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    return close == std::string::npos || stat.substr(close + 2, 1) == "Z";
}

TEST(ExecuteAndWait, AbortStopsAChildThatIgnoresTerminateAndReapsIt)
{
    TTempDir dir;
    const std::string pids = dir.Path() + "/pids";
    int polls = 0;
    int pumps = 0;
    ExecutePumpEvents() = [&] { ++pumps; };
    ExecuteAbortCheck() = [&] { return ++polls > 20 && fs::exists(pids) && ReadAll(pids).find('\n') != std::string::npos
                                       && ReadAll(pids).find('\n') != ReadAll(pids).rfind('\n'); };
    const auto start = std::chrono::steady_clock::now();
    const bool finished = ExecuteAndWait(
        "sh", {"-c", "trap '' TERM; sleep 30 & echo $! > \"$0\".tmp; echo $$ >> \"$0\".tmp; mv \"$0\".tmp \"$0\"; wait", pids});
    const auto took = std::chrono::steady_clock::now() - start;
    ExecuteAbortCheck() = nullptr;
    ExecutePumpEvents() = nullptr;
    EXPECT_FALSE(finished);
    EXPECT_GT(pumps, 0);
    EXPECT_LT(took, std::chrono::seconds(10));  // the child sleeps 30 s
    std::istringstream in(ReadAll(pids));
    pid_t grandchild = 0, child = 0;
    in >> grandchild >> child;
    ASSERT_GT(child, 0);
    // The child was reaped by us (no zombie left: the pid is gone altogether).
    EXPECT_NE(::kill(child, 0), 0);
    for (int i = 0; i < 100 && !ProcessGone(grandchild); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ProcessGone(grandchild));
}

// --- the web ---

class WebServer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        int toServer[2], fromServer[2];
        ASSERT_EQ(::pipe(toServer), 0);
        ASSERT_EQ(::pipe(fromServer), 0);
        Pid = ::fork();
        if (Pid == 0) {
            ::dup2(toServer[0], 0);
            ::dup2(fromServer[1], 1);
            ::close(toServer[1]);
            ::close(fromServer[0]);
            ::execlp("python3", "python3", QUILLORA_TEST_SOURCE_DIR "/platform/http_test_server.py", nullptr);
            ::_exit(127);
        }
        ::close(toServer[0]);
        ::close(fromServer[1]);
        Input = toServer[1];
        char buf[32] = {};
        Output = fromServer[0];  // kept open: the server may still be writing its line
        ssize_t n = ::read(Output, buf, sizeof buf - 1);
        ASSERT_GT(n, 0);
        Base = "http://127.0.0.1:" + std::to_string(std::atoi(buf));
    }
    static void TearDownTestSuite()
    {
        ::close(Input);
        ::close(Output);
        ::kill(Pid, SIGTERM);
        ::waitpid(Pid, nullptr, 0);
    }
    static inline pid_t Pid = 0;
    static inline int Input = -1;
    static inline int Output = -1;
    static inline std::string Base;
};

TEST_F(WebServer, ReachableUnlessMissingOrSilent)
{
    EXPECT_TRUE(IsURLReachable(Base + "/ok"));
    EXPECT_TRUE(IsURLReachable(Base + "/fail500"));
    EXPECT_FALSE(IsURLReachable(Base + "/missing"));
    EXPECT_FALSE(IsURLReachable("http://127.0.0.1:1/"));  // nobody listens
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(IsURLReachable(Base + "/silent", {1, 2}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(WebServer, DownloadsAllOrNothing)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/got.txt";
    ASSERT_TRUE(DownloadURLToFile(Base + "/ok", file));
    EXPECT_EQ(ReadAll(file).size(), 2700u);
    for (const char* bad : {"/missing", "/fail500", "/truncated"}) {
        WriteAll(file, "kept");
        EXPECT_FALSE(DownloadURLToFile(Base + bad, file, {2, 5})) << bad;
        EXPECT_EQ(ReadAll(file), "kept") << bad;
    }
    EXPECT_FALSE(DownloadURLToFile(Base + "/silent", file, {1, 2}));
    EXPECT_EQ(ReadAll(file), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// --- file association ---

struct ExecCase {
    const char* Argument;
    const char* Written;
};

class DesktopExec : public ::testing::TestWithParam<ExecCase> {};

TEST_P(DesktopExec, QuotesReservedCharacters)
{
    EXPECT_EQ(DesktopExecArgument(GetParam().Argument), GetParam().Written);
}

INSTANTIATE_TEST_SUITE_P(Paths, DesktopExec,
    ::testing::Values(ExecCase{"/usr/bin/quillora", "/usr/bin/quillora"},
                      ExecCase{"/opt/my apps/quillora", "\"/opt/my apps/quillora\""},
                      ExecCase{"/a$b", "\"/a\\\\$b\""}, ExecCase{"/a\"b", "\"/a\\\\\"b\""},
                      ExecCase{"/a\\b", "\"/a\\\\\\\\b\""}, ExecCase{"/100%", "/100%%"}));

TEST(DesktopExec, RefusesControlCharacters)
{
    EXPECT_THROW(DesktopExecArgument("/a\nb"), EQuilloraError);
}

std::string ShellOutput(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool Have(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null").c_str()) == 0; }

class FileAssociation : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"desktop-file-validate", "xdg-mime", "update-mime-database", "gio"})
            if (!Have(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps)";
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"}) {
            const char* v = std::getenv(name);
            Saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        ::setenv("HOME", Home.Path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Home.Path() + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (Home.Path() + "/config").c_str(), 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
        ::unsetenv("DESKTOP_SESSION");
    }
    void TearDown() override
    {
        for (const auto& [name, value] : Saved) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    TTempDir Home;
    std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

TEST_F(FileAssociation, DesktopToolsSeeOurTypeAndProgramEvenWithAnOddPath)
{
    // A program folder with a blank, a quote and a dollar sign.
    const std::string folder = Home.Path() + "/my \"odd\" $HOME apps";
    fs::create_directories(folder);
    const std::string exe = folder + "/quillora run";
    const std::string got = Home.Path() + "/launched";
    WriteAll(exe, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + got + "'\n");
    fs::permissions(exe, fs::perms::owner_all);

    RegisterFileAssociation(".qaw", "Quillora.ArtworkFile", "Quillora Artwork File", exe, 1);

    const std::string desktop = Home.Path() + "/data/applications/quillora.desktop";
    ASSERT_TRUE(fs::exists(desktop));
    EXPECT_TRUE(fs::exists(Home.Path() + "/data/mime/packages/quillora.xml"));
    EXPECT_EQ(std::system(("desktop-file-validate '" + desktop + "'").c_str()), 0) << ReadAll(desktop);
    const std::string doc = Home.Path() + "/x.qaw";
    WriteAll(doc, "PK\x03\x04 not really an archive");
    EXPECT_EQ(ShellOutput("xdg-mime query filetype '" + doc + "'"), ArtworkMimeType);
    EXPECT_EQ(ShellOutput("xdg-mime query default " + std::string(ArtworkMimeType)), DesktopEntryName);

    // The desktop's own launcher splits the Exec line back into exactly our path.
    ASSERT_EQ(std::system(("gio launch '" + desktop + "' '" + doc + "' 2>/dev/null").c_str()), 0);
    for (int i = 0; i < 200 && !fs::exists(got); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadAll(got), exe + "\n" + doc + "\n");
}

// The desktop entry is written aside: links planted at the fixed names an older writer used
// are never followed.
TEST_F(FileAssociation, RegisteringNeverFollowsPlantedLinks)
{
    const fs::path desktop = fs::path(Home.Path()) / "data" / "applications" / "quillora.desktop";
    fs::create_directories(desktop.parent_path());
    ExpectPlantedLinksUntouched(desktop, [&] {
        RegisterFileAssociation(".qaw", "Quillora.ArtworkFile", "Quillora Artwork File", Home.Path() + "/quillora", 1);
    });
}

} // namespace
} // namespace quillora
