// The main window's commands that need no painting: command lines, auto-save
// names and the folder cleaning that must never touch the user's own files, the auto-saver's
// timer step and its release on failure, and the settings stores as other programs read them.
#include "mainwindow/AutoSaver.h"
#include "mainwindow/CommandLine.h"
#include "mainwindow/ConfigStores.h"

#include "files/FilesTestUtil.h"
#include "foundation/GlobalPaths.h"
#include "foundation/LastUsed.h"
#include "foundation/TestTempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace quillora {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;

// ---------------------------------------------------------------- command lines

struct CommandLineCase {
    const char* Name;
    std::vector<std::string> Params;  // "@" is replaced by the test folder
    TCommandLineRequest::TKind Kind;
    // Expected argument, expanded from "@" like the parameters; the ckNone cases expect it empty.
    const char* Argument;
};

class CommandLine : public testing::TestWithParam<CommandLineCase> {
protected:
    // The files must really exist, because the table pairs names made here with absent ones:
    // "@/Sketch.qaw" loads, "@/Nothing.qaw" gives ckNone. Each stream is a temporary, so its file
    // is closed at the end of the statement, before the parser looks for it.
    void SetUp() override
    {
        std::ofstream(Dir.Path() + "/Sketch.qaw") << "x";
        std::ofstream(Dir.Path() + "/Sketch_preview.jpg") << "x";
        std::ofstream(Dir.Path() + "/Strokes.QST") << "x";
        fs::create_directories(Dir.Path() + "/Unpacked");
    }
    TTempDir Dir;
};

TEST_P(CommandLine, OneDocumentLoadsAndDashCTakesAColour)
{
    const CommandLineCase& c = GetParam();
    std::vector<std::string> params;
    // Taken by value because the parameter set is const and the placeholder is replaced in place.
    // Just the first "@" of a string is expanded.
    for (std::string p : c.Params) {
        if (const auto at = p.find('@'); at != std::string::npos) p.replace(at, 1, Dir.Path());
        params.push_back(p);
    }
    const TCommandLineRequest r = ParseCommandLine(params);
    EXPECT_EQ(r.Kind, c.Kind);
    std::string want = c.Argument;
    if (const auto at = want.find('@'); at != std::string::npos) want.replace(at, 1, Dir.Path());
    EXPECT_EQ(r.Argument, want);
}

// Besides the plain cases, the table pins the edges: an upper-case .QST extension still counts as
// a recording, the colour comes back in the case it was typed, "-C" is not "-c", and a valid "-c"
// pair followed by a third parameter is refused as a whole. The lambda turns Name into the test's
// suffix, so a Name must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandLine,
    testing::Values(CommandLineCase{"Document", {"@/Sketch.qaw"}, TCommandLineRequest::ckLoadArtwork, "@/Sketch.qaw"},
                    CommandLineCase{"Preview", {"@/Sketch_preview.jpg"}, TCommandLineRequest::ckLoadArtwork, "@/Sketch_preview.jpg"},
                    CommandLineCase{"Missing", {"@/Nothing.qaw"}, TCommandLineRequest::ckNone, ""},
                    CommandLineCase{"Recording", {"@/Strokes.QST"}, TCommandLineRequest::ckRecording, "@/Strokes.QST"},
                    CommandLineCase{"MissingRecording", {"@/Gone.qpt"}, TCommandLineRequest::ckNone, ""},
                    CommandLineCase{"FolderOnly", {"@/Unpacked"}, TCommandLineRequest::ckNone, ""},
                    CommandLineCase{"Colour", {"-c", "FF8000"}, TCommandLineRequest::ckColor, "FF8000"},
                    CommandLineCase{"ColourLower", {"-c", "ff8000"}, TCommandLineRequest::ckColor, "ff8000"},
                    CommandLineCase{"UpperC", {"-C", "FF8000"}, TCommandLineRequest::ckNone, ""},
                    CommandLineCase{"ThreeParameters", {"-c", "FF8000", "@/Sketch.qaw"}, TCommandLineRequest::ckNone, ""},
                    CommandLineCase{"None", {}, TCommandLineRequest::ckNone, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(CommandLineSwitches, WithDashOrSlashInAnyCase)
{
    EXPECT_TRUE(HasBenchSwitch({"-bench"}));
    EXPECT_TRUE(HasBenchSwitch({"x.qaw", "/BENCH"}));
    EXPECT_FALSE(HasBenchSwitch({"bench"}));
    // The switch has to match as a whole word; a longer word that begins with it does not count.
    EXPECT_FALSE(HasBenchSwitch({"-benchmark"}));
    EXPECT_TRUE(HasCmdLineSwitch({"debug", "-testsave"}, "testsave"));
    EXPECT_TRUE(HasCmdLineSwitch({"/TestSave"}, "testsave"));
    EXPECT_FALSE(HasCmdLineSwitch({"testsave"}, "testsave"));
    // One dash or slash is accepted as the prefix, so a double dash is no match.
    EXPECT_FALSE(HasCmdLineSwitch({"-testsaver", "--testsave"}, "testsave"));
}

// ---------------------------------------------------------------- auto-save names and cleaning

TEST(AutoSaveNames, OnlyTheSaversOwnDocumentsAndPreviews)
{
    EXPECT_TRUE(IsAutoSaveFileName("20261212_1405.qaw"));
    EXPECT_TRUE(IsAutoSaveFileName("20261212_1405_preview.jpg"));
    EXPECT_TRUE(IsAutoSaveFileName("20261212_1405_preview.png"));
    // Near misses, each wrong in one respect: the right stamp with a foreign extension, something
    // added after or before the name, a seven-digit date, a dash for the underscore, no stamp, an
    // extra number. Accepting one of them would let the cleaning delete a file the saver did not
    // write.
    for (const char* other : {"20200101_1200.txt", "20261212_1405.qaw.bak", ".20261212_1405.qaw.aside-abc123", "2026121_1405.qaw",
                              "20261212-1405.qaw", "Sketch.qaw", "20261212_1405_01.qaw", "x20261212_1405.qaw"})
        EXPECT_FALSE(IsAutoSaveFileName(other)) << other;
    // Ties the name maker to the name check: if the two drifted apart, the cleaning would no
    // longer recognise the saver's own files.
    const std::string name = AutoSaveBaseName(std::chrono::system_clock::now());
    EXPECT_TRUE(IsAutoSaveFileName(name + ".qaw")) << name;
}

// A folder the user chose holds their own files next to the saver's.
class AutoSaveFolderGuard : public testing::Test {
protected:
    void SetUp() override
    {
        Folder = Dir.Path() + "/chosen";
        fs::create_directories(Folder + "/sub");
        fs::create_directories(Dir.Path() + "/outside");
        Put("outside/20200101_1300.qaw", "their document behind a link");
        // A link whose own name passes the auto-save check. Its target lies outside the chosen
        // folder, so deleting through the link would show up as a missing hash.
        fs::create_symlink(Dir.Path() + "/outside/20200101_1300.qaw", Folder + "/20200101_1300.qaw");
        fs::create_symlink(Dir.Path() + "/outside", Folder + "/20200101_1400.qaw");
        Put("chosen/20200101_1200.txt", "notes");
        Put("chosen/letter.doc", "letter");
        Put("chosen/sub/20200101_1200.qaw", "in a sub-folder");
        // Removing this folder recursively because of its name would take inside.txt with it.
        fs::create_directories(Folder + "/20200101_1500.qaw");  // a folder with an auto-save name
        Put("chosen/20200101_1500.qaw/inside.txt", "kept");
        // The saver's own: old ones and a recent one.
        Put("chosen/20200101_1200.qaw", "old auto-save");
        Put("chosen/20200101_1200_preview.jpg", "old preview");
        Put("chosen/20261211_0900.qaw", "recent auto-save");
        // Old dates for everything, as `touch -d` gives them.
        int status = 0;
        // Has to run after everything has been created, as later writes would renew the times.
        // With -h, touch dates the links themselves instead of their targets.
        RunCommand("find '" + Dir.Path() + "' -exec touch -h -d '2020-01-01 12:00' {} +", status);
        ASSERT_EQ(status, 0);
        // Comes after the general back-dating, which would otherwise overwrite it. One hour is
        // inside a 30-day keep period but not inside a period of zero days.
        RunCommand("touch -d '1 hour ago' '" + Folder + "/20261211_0900.qaw'", status);
    }
    void Put(const std::string& rel, const std::string& text) { std::ofstream(Dir.Path() + "/" + rel) << text; }
    // Every file below the test folder (not following links) with its SHA-256.
    std::map<std::string, std::string> Hashes()
    {
        int status = 0;
        // Changing into the test folder first gives keys such as "./chosen/letter.doc",
        // independent of the temporary path. "-type f" leaves links out, so a test that cares
        // about the links has to check them separately.
        const std::string out = RunCommand("cd '" + Dir.Path() + "' && find . -type f -print0 | sort -z | xargs -0 sha256sum", status);
        std::map<std::string, std::string> m;
        std::istringstream in(out);
        // sha256sum prints the hash, then the name. Reading by whitespace works as long as the
        // fixture's file names contain no spaces.
        for (std::string hash, name; in >> hash >> name;) m[name] = hash;
        return m;
    }
    TTempDir Dir;
    std::string Folder;
};

TEST_F(AutoSaveFolderGuard, ZeroDaysRemovesOnlyAutoSaveDocumentsAndPreviews)
{
    auto before = Hashes();
    const int n = DeleteAutoSaveFiles(Folder, 0, std::chrono::system_clock::now());
    // Two files from 2020 plus the hour-old one: zero days spares nothing on account of its age.
    EXPECT_EQ(n, 3);
    for (const char* gone : {"./chosen/20200101_1200.qaw", "./chosen/20200101_1200_preview.jpg", "./chosen/20261211_0900.qaw"})
        before.erase(gone);
    // Comparing the whole map catches a wrongly deleted file as well as changed contents in a file
    // that stays.
    EXPECT_EQ(Hashes(), before);
    // Links and folders are not in the hash map, so their survival is checked here.
    EXPECT_TRUE(fs::is_symlink(Folder + "/20200101_1300.qaw"));
    EXPECT_TRUE(fs::is_symlink(Folder + "/20200101_1400.qaw"));
    EXPECT_TRUE(fs::is_directory(Folder + "/20200101_1500.qaw"));
}

TEST_F(AutoSaveFolderGuard, KeepPeriodKeepsRecentOnesAndMinusOneDeletesNothing)
{
    auto before = Hashes();
    // Runs first because it must change nothing, which leaves the fixture whole for the 30-day
    // call below.
    EXPECT_EQ(DeleteAutoSaveFiles(Folder, -1, std::chrono::system_clock::now()), 0);
    EXPECT_EQ(Hashes(), before);
    EXPECT_EQ(DeleteAutoSaveFiles(Folder, 30, std::chrono::system_clock::now()), 2);
    before.erase("./chosen/20200101_1200.qaw");
    before.erase("./chosen/20200101_1200_preview.jpg");
    EXPECT_EQ(Hashes(), before);
}

TEST_F(AutoSaveFolderGuard, TheSaversCleaningAndExitUseTheGuard)
{
    auto before = Hashes();
    // The host is left empty: cleaning a folder has to work without the callbacks that saving
    // uses.
    TAutoSaver saver({});
    saver.AutoSaveFolder = Folder;
    EXPECT_EQ(saver.ClearAutoSaveFolder(0, false), 3);
    for (const char* gone : {"./chosen/20200101_1200.qaw", "./chosen/20200101_1200_preview.jpg", "./chosen/20261211_0900.qaw"})
        before.erase(gone);
    EXPECT_EQ(Hashes(), before);
}

// ---------------------------------------------------------------- the saver's timer step

struct SaverProbe {
    // With these defaults nothing in the host holds a save back, so a test flips one flag to see
    // what that flag alone blocks.
    bool Change = true, Debug = false, Need = true, Busy = false, Idle = true;
    int Saves = 0, Pushes = 0, Pops = 0, Errors = 0;
    bool FailSave = false;
    // The callbacks capture this, so flags changed later are seen by a saver already built. The
    // probe must therefore outlive the saver and stay where it is; the tests declare it first.
    TAutoSaverHost Host()
    {
        TAutoSaverHost h;
        h.DebugMode = [this] { return Debug; };
        h.NeedPromptSave = [this] { return Need; };
        h.FileIOBusy = [this] { return Busy; };
        h.UserIdle = [this] { return Idle; };
        h.PushPause = [this] { ++Pushes; };
        h.PopPause = [this] { ++Pops; };
        h.Save = [this](const std::string&) {
            // Throws before counting, so Saves holds completed saves only.
            if (FailSave) throw std::runtime_error("disk full");
            ++Saves;
        };
        h.ShowError = [this](const std::string&) { ++Errors; };
        return h;
    }
};

TEST(AutoSaverStep, SavesOnlyAChangedIdlePaintingAndPendsWhileDrawing)
{
    TTempDir dir;
    SaverProbe p;
    TAutoSaver saver(p.Host());
    saver.AutoSaveFolder = dir.Path();
    saver.TimerStep();
    EXPECT_EQ(p.Saves, 0) << "no change since the last save";
    saver.SetGotChangeSinceLastSave(true);
    p.Debug = true;
    saver.TimerStep();
    EXPECT_EQ(p.Saves, 0) << "debug mode";
    p.Debug = false;
    p.Busy = true;
    saver.TimerStep();
    EXPECT_EQ(p.Saves, 0) << "file I/O";
    p.Busy = false;
    // An active painter postpones the save instead of dropping it: the step saves nothing but
    // leaves the pending mark for CheckAndDoPendingAutoSave.
    p.Idle = false;
    saver.TimerStep();
    EXPECT_EQ(p.Saves, 0);
    EXPECT_TRUE(saver.PendingAutoSave());
    p.Idle = true;
    saver.SetUnlocked(true);
    saver.CheckAndDoPendingAutoSave();  // the painter rests: the waiting save runs
    // The change was set once, before the debug and file I/O steps, so this save also shows that
    // the refused steps did not lose it.
    EXPECT_EQ(p.Saves, 1);
    EXPECT_FALSE(saver.PendingAutoSave());
    saver.SetGotChangeSinceLastSave(true);
    saver.TimerStep();
    EXPECT_EQ(p.Saves, 2);
    EXPECT_FALSE(saver.GotChangeSinceLastSave());
    // Two pushes for two saves: the steps that were turned away did not touch the pause.
    EXPECT_EQ(p.Pushes, 2);
    EXPECT_EQ(p.Pops, 2);
    saver.TimerStep();
    EXPECT_EQ(p.Saves, 2) << "nothing changed since";
}

TEST(AutoSaverStep, AFailedSaveKeepsTheChangeAndReleasesThePause)
{
    TTempDir dir;
    SaverProbe p;
    p.FailSave = true;
    TAutoSaver saver(p.Host());
    saver.AutoSaveFolder = dir.Path();
    saver.SetGotChangeSinceLastSave(true);
    // The exception from Save must not leave TimerStep; it ends up as one ShowError call.
    saver.TimerStep();
    EXPECT_EQ(p.Errors, 1);
    // The change stays marked, so a later step can try again.
    EXPECT_TRUE(saver.GotChangeSinceLastSave());
    EXPECT_EQ(p.Pushes, p.Pops);
    EXPECT_FALSE(saver.AutoSavingInProgress());
}

TEST(AutoSaverStep, NoFolderAtAllStillReleasesThePauseAndTheFlag)
{
    // Neither the chosen folder nor the default one (below the data home) can be made.
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer getenv returned. The pointer itself is used
    // afterwards only to tell an unset variable from an empty one.
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", "/proc/no-such-place", 1);
    SaverProbe p;
    {
        // The inner block destroys the saver while the changed environment is still in force.
        TAutoSaver saver(p.Host());
        saver.AutoSaveFolder = "/proc/also-not-here";
        saver.SetGotChangeSinceLastSave(true);
        saver.TestAutoSave();
        EXPECT_EQ(p.Saves, 0);
        EXPECT_EQ(p.Errors, 1);
        // One push without a save: the pause is already taken when the folder turns out to be
        // unusable, so this way out has to release it too.
        EXPECT_EQ(p.Pushes, 1);
        EXPECT_EQ(p.Pops, 1);
        EXPECT_FALSE(saver.AutoSavingInProgress());
        EXPECT_TRUE(saver.GotChangeSinceLastSave());
    }
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
}

// ---------------------------------------------------------------- stores as other programs read them

std::string PythonRead(const std::string& file, const std::string& section, const std::string& key, bool& ok)
{
    int status = 0;
    // optionxform=str keeps the case of the keys, which configparser would otherwise lower;
    // interpolation=None leaves "%" alone; utf-8-sig reads files with or without a byte order
    // mark. The value is written without a newline so it can be compared exactly. The arguments
    // stand in single quotes, so they must not contain one.
    const std::string out = RunCommand("python3 -c \"import configparser,sys; c=configparser.ConfigParser(interpolation=None); "
                                       "c.optionxform=str; c.read(sys.argv[1], encoding='utf-8-sig'); "
                                       "sys.stdout.write(c[sys.argv[2]][sys.argv[3]])\" '" +
                                           file + "' '" + section + "' '" + key + "'",
                                       status);
    // A missing section or key raises KeyError in Python, which ends with a non-zero status and so
    // gives false here.
    ok = status == 0;
    return out;
}

TEST(ConfigStores, FilesCfgWithNonAsciiPathsReadsBackInPython)
{
    TTempDir dir;
    TLastUsed last;
    last.LastArtworkPath = dir.Path() + "/Bilder/Übung 水墨/";
    last.LastArtworkFile = last.LastArtworkPath + "Kirschblüte 桜.qaw";
    last.LastSnapshotPath = "/home/ana/Pictures/Peña/";
    // Stored as it is, "3" for 3, unlike MMBMenuItem in the next test, which is shifted by one.
    last.SnapshotFormat = 3;
    const std::string file = dir.Path() + "/Files.cfg";
    last.SaveToFile(file);
    bool ok = false;
    EXPECT_EQ(PythonRead(file, "Main", "LastArtworkFile", ok), last.LastArtworkFile);
    EXPECT_TRUE(ok);
    EXPECT_EQ(PythonRead(file, "Main", "LastSnapshotPath", ok), last.LastSnapshotPath);
    EXPECT_EQ(PythonRead(file, "Main", "SnapshotFormat", ok), "3");
}

TEST(ConfigStores, MainFormValuesRoundTripAndSmallClientSizesAreIgnored)
{
    TTempDir dir;
    // The Config folder does not exist yet; saving has to create it.
    const std::string file = dir.Path() + "/Config/Norvik.cfg";
    TConfigStore store(file, true);
    TMainFormValues v;
    v.MMBMenuItem = 2;
    // 51 and 50 sit on either side of the limit: the first is restored, the second is ignored.
    v.ClientWidth = 51;
    v.ClientHeight = 50;
    v.Fullscreen = true;
    // Cut to whole minutes so that the comparison at the end does not depend on seconds surviving
    // in the file.
    v.LastCheckUpdate = std::chrono::floor<std::chrono::minutes>(std::chrono::system_clock::now());
    v.Save(store);
    bool ok = false;
    // Python reads while the store is still open, so Save must already have brought the values to
    // disk.
    EXPECT_EQ(PythonRead(file, "FormMain", "MMBMenuItem", ok), "3");  // one-based
    EXPECT_TRUE(ok);
    EXPECT_EQ(PythonRead(file, "FormMain", "ClientWidth", ok), "51");
    EXPECT_EQ(PythonRead(file, "FormMain", "Fullscreen", ok), "TRUE");

    TConfigStore reread(file, true);
    TMainFormValues r;
    // Preset sizes that differ from the saved ones, so an ignored value shows as the preset left
    // in place: 600 stays, 800 becomes 51.
    r.ClientWidth = 800;
    r.ClientHeight = 600;
    r.Restore(reread);
    EXPECT_EQ(r.MMBMenuItem, 2);
    EXPECT_EQ(r.ClientWidth, 51) << "51 is applied";
    EXPECT_EQ(r.ClientHeight, 600) << "50 is ignored";
    EXPECT_TRUE(r.Fullscreen);
    EXPECT_EQ(r.LastCheckUpdate, v.LastCheckUpdate);
}

TEST(ConfigStores, TheLanguageKeyIsStoredScrambledAndReadBackThroughTheSameTranslation)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/Norvik.cfg";
    TConfigStore store(file, true);
    store.WriteInteger("FormSettings", "UILanguage", 4);
    store.WriteInteger("FormSettings", "Other", 5);
    // Callers keep using the plain key; the translation happens inside the store. Python finds the
    // value only under the translated name, while "Other" is written unchanged.
    const std::string scrambled = TConfigStore::TranslatePropertyName("UILanguage");
    EXPECT_NE(scrambled, "UILanguage");
    EXPECT_EQ(TConfigStore::DecryptPropertyName(scrambled), "UILanguage");
    bool ok = false;
    EXPECT_EQ(PythonRead(file, "FormSettings", scrambled, ok), "4");
    EXPECT_EQ(PythonRead(file, "FormSettings", "Other", ok), "5");
    TConfigStore reread(file, true);
    // The default is 0, so a 4 can only come from the file.
    EXPECT_EQ(reread.ReadInteger("FormSettings", "UILanguage", 0), 4);
}

TEST(ConfigStores, AMissingSettingsFileIsCopiedFromTheFactoryFolder)
{
    TTempDir dir;
    fs::create_directories(dir.Path() + "/Default");
    std::ofstream(dir.Path() + "/Default/Norvik.cfg") << "[FormMain]\nClientWidth=640\n";
    // DefaultPath is shared by the whole process and has to be put back for later tests. The
    // checks in between are EXPECT, not ASSERT, so a failed one still reaches the restoring line.
    const std::string keep = GlobalPaths().DefaultPath;
    GlobalPaths().DefaultPath = dir.Path() + "/Default/";
    TConfigStore store(dir.Path() + "/Config/Norvik.cfg", true);
    EXPECT_TRUE(EnsureSettingsFile(store));
    // Read through the store that was built before the file existed, so it must pick up the copied
    // contents.
    EXPECT_EQ(store.ReadInteger("FormMain", "ClientWidth", 0), 640);
    GlobalPaths().DefaultPath = keep;
}

} // namespace
} // namespace quillora
