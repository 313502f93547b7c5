/*
 * Exercises the file helpers on real folders, mostly inside a fresh TTempDir per test: names and
 * masks, special and temporary folders, copying, moving, zipping, and reading with limits. The
 * later tests centre on replacing a file or folder by writing a temporary beside it and renaming,
 * so that a failure leaves the old content. Failures are provoked with real obstacles such as a
 * file in a folder's place, or through TFileFaultSeam::Hook(), which makes a chosen system call
 * report an error. The custom temp folder, the environment, the dialog handler and the fault hook
 * are shared by the whole process, so a test that changes one puts it back before it ends.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include "foundation/ErrorDialog.h"
#include "foundation/Files.h"
#include "foundation/QuilloraError.h"
#include "foundation/TestTempDir.h"
#include "WriteAsideTestUtil.h"

using namespace quillora;
namespace fs = std::filesystem;

namespace {

// Makes the parent folders too and truncates an existing file. The stream is a temporary, so the
// text is flushed and the file closed before the function returns. Errors are not reported here;
// they show up later as wrong content.
void WriteFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A missing file and an empty one both give an empty string, so a test that must tell them apart
// also needs fs::exists.
std::string ReadFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Collects what would be shown in message boxes.
struct TDialogCapture {
    std::vector<std::string> Messages;
    // The handler captures this, so the destructor has to remove it before the object goes. It
    // installs an empty handler instead of restoring the previous one, so captures must not be
    // nested: the outer one would stop receiving messages.
    TDialogCapture() { SetErrorDialogHandler([this](const std::string& m, const std::string&) { Messages.push_back(m); }); }
    ~TDialogCapture() { SetErrorDialogHandler({}); }
};

TEST(Files, NumberedFileNames)
{
    // The suffix counts as a number only if digits follow the underscore, so my_file gains _01
    // while Sketch_09 goes to _10. Two digits are a minimum width, as 99 goes to 100. The dot in
    // /a.b belongs to the folder and must not be taken for an extension.
    struct { const char* In; const char* Next; } cases[] = {
        {"/a/Sketch.qaw", "/a/Sketch_01.qaw"},
        {"/a/Sketch_09.qaw", "/a/Sketch_10.qaw"},
        {"/a/my_file.qaw", "/a/my_file_01.qaw"},
        {"/a/Sketch_99.qaw", "/a/Sketch_100.qaw"},
        {"Sketch", "Sketch_01"},
        {"/a.b/Sketch", "/a.b/Sketch_01"},
    };
    for (const auto& c : cases) EXPECT_EQ(NextNumberedFileName(c.In), c.Next) << c.In;
    std::string name, ext;
    int number;
    SplitNumberedFileName("/x/Art_07.qaw", name, ext, number);
    EXPECT_EQ(name, "Art");
    EXPECT_EQ(ext, ".qaw");
    EXPECT_EQ(number, 7);

    TTempDir dir;
    WriteFile(fs::path(dir.Path()) / "Art.qaw", "1");
    WriteFile(fs::path(dir.Path()) / "Art_01.qaw", "2");
    std::string file = dir.Path() + "/Art.qaw";
    // Art.qaw and Art_01.qaw both exist, so the search has to step past the first numbered name
    // and stops at _02.
    MakeUniqueFileName(file);
    EXPECT_EQ(file, dir.Path() + "/Art_02.qaw");
}

TEST(Files, NamesMasksAndSpecialFolders)
{
    EXPECT_EQ(ExtractFileNameAnySlash("C:\\A\\b.png"), "b.png");
    EXPECT_EQ(ExtractFileNameAnySlash("https://x.org/news/feed.xml"), "feed.xml");
    // A trailing slash is kept with the last part instead of giving an empty name.
    EXPECT_EQ(ExtractFileNameAnySlash("/a/folder/"), "folder/");
    EXPECT_EQ(ExtractFileNameAnySlash(""), "");
    // Masks are split at semicolons and compared without regard to case. Further down, "*.*" also
    // accepts README, which has no dot, so it means every file here.
    EXPECT_TRUE(MatchesAnyMask("/p/Photo.JPG", "*.jpg;*.png"));
    EXPECT_TRUE(MatchesAnyMask("x.png", "*.jpg;*.png"));
    EXPECT_FALSE(MatchesAnyMask("x.gif", "*.jpg;*.png"));
    EXPECT_TRUE(MatchesAnyMask("README", "*.*"));
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");

    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The expected folder is known only if the variable is set, so these checks are skipped
    // otherwise. Trailing slashes are removed from the expectation because the function returns
    // the folder without them; the size test keeps a bare "/" from becoming empty.
    if (xdg && *xdg) {
        std::string expect = xdg;
        while (expect.size() > 1 && expect.back() == '/') expect.pop_back();
        EXPECT_EQ(GetLocalAppDataFolder(), expect);
        EXPECT_EQ(AppDataPath("", "Quillora"), GetLocalAppDataFolder() + "/Quillora");
        EXPECT_EQ(GetAppDataSubFolder("Quillora", "Quillora x64"), GetLocalAppDataFolder() + "/Quillora/Quillora x64/");
    }
    EXPECT_EQ(GetSpecialFolder(99), "");
    EXPECT_EQ(GetSystemTempPath().back(), '/');
    EXPECT_EQ(TimeStampString().size(), std::string("yyyymmdd_hhnn").size());
    EXPECT_EQ(ProgramFolder().back(), '/');
}

TEST(Files, DocumentsFolderFromTheDesktopsUserDirs)
{
    TTempDir dir;
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // The pointer from getenv may become invalid once the environment changes, so the value is
    // copied before the setenv and unsetenv calls that follow.
    const std::string savedConfig = oldConfig ? oldConfig : "";
    ::setenv("HOME", dir.Path().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    const char* oldDocs = std::getenv("XDG_DOCUMENTS_DIR");
    const std::string savedDocs = oldDocs ? oldDocs : "";
    ::unsetenv("XDG_DOCUMENTS_DIR");
    fs::create_directories(dir.Path() + "/Papiere");
    // With HOME redirected and XDG_CONFIG_HOME unset, the lookup lands in this .config folder. The
    // quoted value holds a literal $HOME, which the function has to expand itself.
    WriteFile(dir.Path() + "/.config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n");
    EXPECT_EQ(GetMyDocumentsFolder(), dir.Path() + "/Papiere");
    fs::remove(dir.Path() + "/.config/user-dirs.dirs");
    EXPECT_EQ(GetMyDocumentsFolder(), dir.Path());  // no ~/Documents either: the home folder
    ::setenv("HOME", oldHome.c_str(), 1);
    // A variable that was unset before stays unset instead of coming back as an empty one. The
    // checks above are EXPECTs, so a failed one still reaches these lines.
    if (oldConfig) ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    if (oldDocs) ::setenv("XDG_DOCUMENTS_DIR", savedDocs.c_str(), 1);
}

TEST(Files, TempFolderFollowsAnExistingCustomFolder)
{
    TTempDir dir;
    // A custom folder that does not exist is ignored, not created, and the system's temp path is
    // used in its place.
    SetCustomTempFolder(dir.Path() + "/missing");
    EXPECT_EQ(GetTempFolder(), GetSystemTempPath());
    SetCustomTempFolder(dir.Path());
    EXPECT_EQ(GetTempFolder(), dir.Path() + "/");
    SetCustomTempFolder("");
}

TEST(Files, TemporaryFoldersMadeBackToBackDifferAndArePrivate)
{
    TTempDir dir;
    SetCustomTempFolder(dir.Path());
    const std::string a = CreateTempFolder("qaw"), b = CreateTempFolder("qaw");
    // The program's own folder lies under the custom one, so it has to be read before the setting
    // is cleared on the next line.
    const std::string own = ProgramTempFolder();
    SetCustomTempFolder("");
    EXPECT_NE(a, b);
    for (const std::string& f : {a, b}) {
        struct stat st;
        ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
        // Only the owner may read, write or enter the folder; the mask drops the file type bits
        // that st_mode also carries.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << f;
        EXPECT_TRUE(f.starts_with(dir.Path() + "/quillora-")) << f;
        EXPECT_EQ(fs::path(f).parent_path().parent_path().string() + "/", own) << f;
        EXPECT_TRUE(fs::path(f).parent_path().filename().string().starts_with("qaw")) << f;
    }
    EXPECT_TRUE(DeleteFolder(a));
    EXPECT_TRUE(fs::is_directory(b));  // deleting one leaves the other
    // This check rests on chance, but eight random letters make an accidental match very unlikely.
    // Zero and negative lengths must give an empty string.
    EXPECT_NE(RandomString(8), RandomString(8));
    EXPECT_EQ(RandomString(0), "");
    EXPECT_EQ(RandomString(-3), "");
    // isalpha is undefined for negative values other than EOF, hence the cast where char is
    // signed.
    for (char c : RandomString(64)) EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(c)));
}

namespace {

// A process that makes a temporary folder of the program's and says where; it ends at once or
// waits until it is killed.
std::pair<pid_t, std::string> TempFolderProcess(bool stay)
{
    // The pipe carries the folder's name from the child to the parent. The parent reads until end
    // of file, which comes only when no write end is open, so both sides close p[1]: the parent
    // before reading and the child before it pauses. Otherwise the read would wait for ever on a
    // child that stays.
    int p[2];
    if (::pipe(p) != 0) return {-1, {}};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        // Called after the fork, so the folder belongs to the child's process and not to the
        // test's.
        const std::string f = CreateTempFolder("qsave");
        if (::write(p[1], f.data(), f.size()) < 0) ::_exit(1);
        ::close(p[1]);
        // pause() keeps the owner alive until the test kills it. Both ways out skip destructors
        // and exit handlers, so no normal cleanup can remove the folder.
        if (stay) ::pause();
        ::_exit(0);  // killed or ended, it leaves its folder as a killed save does
    }
    ::close(p[1]);
    std::string f;
    char buf[256];
    // The name may arrive in pieces, so they are joined until read returns 0 at end of file or a
    // negative error.
    for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) f.append(buf, std::size_t(n));
    ::close(p[0]);
    return {pid, f};
}

} // namespace

// A start removes the folders of processes that ended, and only those: a running program's
// folder, this process's own and anything not ours stay.
TEST(Files, StaleTemporaryFoldersGoOnlyWhenNoRunningProcessOwnsThem)
{
    TTempDir dir;
    SetCustomTempFolder(dir.Path());
    // Made before this process has a folder for this place: the children have their own.
    const auto [ended, endedFolder] = TempFolderProcess(false);
    const auto [running, runningFolder] = TempFolderProcess(true);
    ASSERT_GT(ended, 0);
    ASSERT_GT(running, 0);
    // An ended child remains as a zombie, with its process id still in use, until it is waited
    // for. It is reaped before the sweep so that its id no longer names a process; the killed
    // child further down is reaped for the same reason.
    int status = 0;
    ::waitpid(ended, &status, 0);
    ASSERT_TRUE(fs::is_directory(endedFolder)) << endedFolder;
    ASSERT_TRUE(fs::is_directory(runningFolder)) << runningFolder;
    const std::string own = CreateTempFolder("qld");
    // ProgramTempFolder() ends in a slash, so the first parent_path() only strips that and the
    // second steps up to the folder that holds one folder per process.
    const fs::path root = fs::path(ProgramTempFolder()).parent_path().parent_path();
    fs::create_directory(root / "notes");  // not a run folder: never ours to remove

    // Of four candidates only one may go: the ended child's. The running child, this process and
    // the unrelated "notes" folder must all survive, so a count above 1 means the sweep took too
    // much.
    EXPECT_EQ(RemoveStaleTempFolders(), 1);
    EXPECT_FALSE(fs::exists(fs::path(endedFolder).parent_path().parent_path())) << "the ended process's folder goes";
    EXPECT_TRUE(fs::is_directory(runningFolder));
    EXPECT_TRUE(fs::is_directory(own));
    EXPECT_TRUE(fs::is_directory(root / "notes"));

    ::kill(running, SIGKILL);
    ::waitpid(running, &status, 0);
    EXPECT_EQ(RemoveStaleTempFolders(), 1);
    EXPECT_FALSE(fs::exists(fs::path(runningFolder).parent_path().parent_path())) << "a killed process's folder goes at the next start";
    EXPECT_TRUE(fs::is_directory(own));
    SetCustomTempFolder("");
}

TEST(Files, FolderCreationDeletionAndCounting)
{
    TTempDir dir;
    const std::string deep = dir.Path() + "/a/b/c";
    EXPECT_TRUE(CheckAndCreateFolder(deep, true));
    EXPECT_TRUE(fs::is_directory(deep));
    // A regular file stands where a folder would be needed, so creation fails for any user, even
    // root, which permissions would not stop.
    WriteFile(dir.Path() + "/blocker", "x");
    EXPECT_THROW(CheckAndCreateFolder(dir.Path() + "/blocker/sub", true), EQuilloraError);
    {
        TDialogCapture capture;
        // The second argument picks how a failure is reported: true throws, false shows a message
        // and returns false.
        EXPECT_FALSE(CheckAndCreateFolder(dir.Path() + "/blocker/sub", false));
        EXPECT_EQ(capture.Messages, std::vector<std::string>{"Failed: CheckAndCreateFolder " + dir.Path() + "/blocker/sub"});
    }

    EXPECT_EQ(CountFilesInFolder(deep + "/", true), 0);
    WriteFile(dir.Path() + "/a/1.txt", "1");
    WriteFile(dir.Path() + "/a/b/2.txt", "22");
    WriteFile(dir.Path() + "/a/b/c/3.txt", "333");
    EXPECT_EQ(CountFilesInFolder(dir.Path() + "/a/", false), 1);
    EXPECT_EQ(CountFilesInFolder(dir.Path() + "/a/", true), 3);
    EXPECT_EQ(GetFileSizeByName(dir.Path() + "/a/b/c/3.txt"), 3);
    // A mask is looked up in the named folder alone: 2.txt gives 2 bytes and the 3 bytes of
    // c/3.txt are not added. No match gives 0, not an error.
    EXPECT_EQ(GetFileSizeByName(dir.Path() + "/a/b/*.txt"), 2);
    EXPECT_EQ(GetFileSizeByName(dir.Path() + "/a/*.png"), 0);
    EXPECT_GE(GetDiskFreeSpaceMB(dir.Path()), 0);
    EXPECT_EQ(GetDiskFreeSpaceMB(dir.Path() + "/none"), -1);

    EXPECT_FALSE(DeleteFolder(dir.Path() + "/never-there"));
    EXPECT_TRUE(DeleteFolder(dir.Path() + "/a"));
    EXPECT_FALSE(fs::exists(dir.Path() + "/a"));
}

TEST(Files, DeleteOldFilesRemovesOnlyFilesOlderThanTheLimit)
{
    TTempDir dir;
    const fs::path d = dir.Path();
    WriteFile(d / "old.qaw", "o");
    WriteFile(d / "new.qaw", "n");
    WriteFile(d / "old.txt", "t");
    fs::create_directories(d / "old-folder.qaw");
    const auto tenDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 10);
    fs::last_write_time(d / "old.qaw", tenDaysAgo);
    fs::last_write_time(d / "old.txt", tenDaysAgo);
    // The folder matches the mask and is made just as old, so only its being a folder can save it
    // from deletion.
    fs::last_write_time(d / "old-folder.qaw", tenDaysAgo);

    // With a limit of 5 days the ten-day-old file goes and the new one stays. The return value
    // counts deleted files.
    EXPECT_EQ(DeleteOldFiles(d.string(), 5, "*.qaw"), 1);
    EXPECT_FALSE(fs::exists(d / "old.qaw"));
    EXPECT_TRUE(fs::exists(d / "new.qaw"));
    EXPECT_TRUE(fs::exists(d / "old.txt"));       // another mask
    EXPECT_TRUE(fs::exists(d / "old-folder.qaw")); // folders are never deleted
    EXPECT_EQ(DeleteOldFiles(d.string(), 0, "*.qaw"), 1);  // Days 0: every matching file
    EXPECT_FALSE(fs::exists(d / "new.qaw"));
}

TEST(Files, CopyFileNeverDestroysTheDestination)
{
    TTempDir dir;
    const fs::path d = dir.Path();
    WriteFile(d / "src.bin", std::string(100000, 'x'));
    WriteFile(d / "dst.bin", "old");

    CopyFileByStream((d / "src.bin").string(), (d / "dst.bin").string());
    EXPECT_EQ(ReadFile(d / "dst.bin"), std::string(100000, 'x'));

    // Onto itself, directly or through another spelling of the path: refused, file intact.
    EXPECT_THROW(CopyFileByStream((d / "src.bin").string(), (d / "src.bin").string()), EQuilloraError);
    // The added "." makes the two strings differ although they name one file, so comparing the
    // paths as text would not be enough. Truncating the destination here would destroy the source.
    EXPECT_THROW(CopyFileByStream((d / "src.bin").string(), (d / "." / "src.bin").string()), EQuilloraError);
    EXPECT_EQ(ReadFile(d / "src.bin"), std::string(100000, 'x'));

    // A failed copy (no source) leaves the old destination and no stray temporary file.
    WriteFile(d / "keep.bin", "keep");
    EXPECT_THROW(CopyFileByStream((d / "missing.bin").string(), (d / "keep.bin").string()), EQuilloraError);
    EXPECT_EQ(ReadFile(d / "keep.bin"), "keep");
    // The three entries are src.bin, dst.bin and keep.bin; a temporary left by any of the copies
    // would be a fourth.
    EXPECT_EQ(std::distance(fs::directory_iterator(d), fs::directory_iterator()), 3);
}

TEST(Files, CopyFileCheckedReportsEveryProblemAtOnce)
{
    TTempDir dir;
    const fs::path d = dir.Path();
    WriteFile(d / "blocker", "x");
    TDialogCapture capture;
    // Both sides are wrong at once: the source folder is missing, and the destination's cannot be
    // made because "blocker" is a file. The two complaints come in one message joined by a line
    // break, so the user sees one box.
    EXPECT_FALSE(CopyFileChecked((d / "nofolder" / "a.cfg").string(), (d / "blocker" / "sub" / "a.cfg").string()));
    ASSERT_EQ(capture.Messages.size(), 1u);
    EXPECT_EQ(capture.Messages[0], "Src folder does not exist: " + (d / "nofolder").string() + "/\r\nUnable to create folder: " +
                                       (d / "blocker" / "sub").string() + "/");

    WriteFile(d / "Default" / "Norvik.cfg", "[Main]\n");
    // The Config folder does not exist yet and is made on the way.
    EXPECT_TRUE(CopyFileChecked((d / "Default" / "Norvik.cfg").string(), (d / "Config" / "Norvik.cfg").string()));
    EXPECT_EQ(ReadFile(d / "Config" / "Norvik.cfg"), "[Main]\n");
    EXPECT_FALSE(CopyFileChecked((d / "Default" / "Missing.cfg").string(), (d / "Config" / "Missing.cfg").string()));
    EXPECT_EQ(capture.Messages.back(), "Src file does not exist: " + (d / "Default" / "Missing.cfg").string());
}

TEST(Files, CopyAndMoveFolders)
{
    TTempDir dir;
    const fs::path d = dir.Path();
    WriteFile(d / "src" / "a.txt", "a");
    WriteFile(d / "src" / "sub" / "b.txt", "b");
    WriteFile(d / "dst" / "a.txt", "old");
    // The copy merges into an existing folder and overwrites files of the same name, here a.txt,
    // which held "old".
    EXPECT_TRUE(CopyFolder((d / "src").string(), (d / "dst").string(), "*.*"));
    EXPECT_EQ(ReadFile(d / "dst" / "a.txt"), "a");
    EXPECT_EQ(ReadFile(d / "dst" / "sub" / "b.txt"), "b");
    {
        TDialogCapture capture;
        EXPECT_FALSE(CopyFolder((d / "nope").string(), (d / "dst").string(), "*.*"));
        ASSERT_EQ(capture.Messages.size(), 1u);
        EXPECT_EQ(capture.Messages[0], "CopyFolder() error code: -1\r\nSource folder does not exist: " + (d / "nope").string());
    }
    {
        TDialogCapture capture;
        EXPECT_FALSE(MoveFolderContents((d / "nope").string(), (d / "moved").string()));
        EXPECT_EQ(capture.Messages.size(), 1u);
    }
    // The destination is created if missing, and files in subfolders move too: two are counted
    // there and none remain at the source.
    EXPECT_TRUE(MoveFolderContents((d / "src").string(), (d / "moved").string()));
    EXPECT_EQ(CountFilesInFolder((d / "src").string() + "/", true), 0);
    EXPECT_EQ(CountFilesInFolder((d / "moved").string() + "/", true), 2);
}

std::vector<std::string> ZipEntries(const std::string& file)
{
    int err = 0;
    // A file that cannot be opened gives one marker entry instead of an empty list, so the last
    // check of the zip test can tell a valid empty archive from a broken one. The names are copied
    // into strings before zip_close because libzip owns the memory they point to.
    zip_t* za = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (!za) return {"<cannot open>"};
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) names.push_back(zip_get_name(za, zip_uint64_t(i), 0));
    zip_close(za);
    return names;
}

TEST(Files, ZipFolderReplacesTheArchiveOnlyWhenComplete)
{
    TTempDir dir;
    const fs::path d = dir.Path();
    WriteFile(d / "rec" / "Strokes.dat", std::string(5000, 's'));
    WriteFile(d / "rec" / "Info.ini", "[Main]\n");
    WriteFile(d / "rec" / "skip.tmp", "t");
    fs::create_directories(d / "rec" / "sub");
    const std::string zipFile = (d / "Recording.zip").string();

    ZipFolder(zipFile, (d / "rec").string(), "*.dat", "Recording", TZipCompression::zcDeflate);
    // The mask leaves out Info.ini and skip.tmp, and the fourth argument becomes a folder prefix
    // inside the archive.
    EXPECT_EQ(ZipEntries(zipFile), std::vector<std::string>{"Recording/Strokes.dat"});
    ZipFolder(zipFile, (d / "rec").string(), "*.*", "", TZipCompression::zcStore);
    // Three entries show that the archive was replaced and not added to. They come in byte order,
    // capitals before small letters, and the empty "sub" folder gives no entry.
    EXPECT_EQ(ZipEntries(zipFile), (std::vector<std::string>{"Info.ini", "Strokes.dat", "skip.tmp"}));

    // A failing pack (the folder is gone) leaves the previous archive whole.
    const std::string before = ReadFile(zipFile);
    fs::remove_all(d / "rec");
    WriteFile(d / "rec2" / "x.dat", "x");
    // The file is found by the mask but cannot be opened, so the pack fails after it has begun.
    // The permissions are given back afterwards.
    fs::permissions(d / "rec2" / "x.dat", fs::perms::none);
    if (::access((d / "rec2" / "x.dat").c_str(), R_OK) != 0) {  // root reads anything
        EXPECT_THROW(ZipFolder(zipFile, (d / "rec2").string(), "*.*", "R", TZipCompression::zcDeflate), EQuilloraError);
        EXPECT_EQ(ReadFile(zipFile), before);
    }
    fs::permissions(d / "rec2" / "x.dat", fs::perms::owner_all);

    // A missing folder is no failure: the old archive is replaced by one that opens and holds
    // nothing.
    ZipFolder(zipFile, (d / "empty-or-missing").string(), "*.*", "R", TZipCompression::zcDeflate);
    EXPECT_TRUE(ZipEntries(zipFile).empty());
}

TEST(Files, WriteAsideReplacesTheTargetWholeKeepingItsPermissions)
{
    TTempDir dir;
    const fs::path d = dir.Path();
    WriteFileAside((d / "new.cfg").string(), "first");
    EXPECT_EQ(ReadFile(d / "new.cfg"), "first");
    // The mask can only be read by setting it, so it is set to 0 and put straight back. With a
    // mask of 022, for instance, a new file is expected to have mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(d / "new.cfg").permissions(), fs::perms(0666 & ~mask));

    fs::permissions(d / "new.cfg", fs::perms(0640));
    WriteFileAside((d / "new.cfg").string(), "second");
    EXPECT_EQ(ReadFile(d / "new.cfg"), "second");
    // The target existed this time, so its own 0640 is carried over and the mask plays no part.
    EXPECT_EQ(fs::status(d / "new.cfg").permissions(), fs::perms(0640));
    EXPECT_EQ(FolderNames(d), (std::set<std::string>{"new.cfg"}));

    // Dropped before Commit: the target is as it was and the temporary file is gone.
    {
        // Write goes to the file under TempName(), and only Commit puts it in the target's place.
        // Leaving the scope without Commit has the destructor remove the temporary.
        TFileAside file((d / "new.cfg").string());
        file.Write("third");
        EXPECT_TRUE(fs::exists(file.TempName()));
    }
    EXPECT_EQ(ReadFile(d / "new.cfg"), "second");
    EXPECT_EQ(FolderNames(d), (std::set<std::string>{"new.cfg"}));

    // A missing folder: the message names the file.
    try {
        WriteFileAside((d / "no-folder" / "x.cfg").string(), "x");
        FAIL() << "no exception";
    } catch (const EQuilloraError& e) {
        EXPECT_NE(std::string(e.what()).find((d / "no-folder" / "x.cfg").string()), std::string::npos) << e.what();
    }
}

TEST(Files, WriteAsideOverwritesAtOffsetsAndRemovesOnlyItsOwnLeftovers)
{
    TTempDir dir;
    const fs::path d = dir.Path();
    const std::string doc = (d / "doc.qaw").string();
    {
        TFileAside file(doc, {.Durable = false});
        file.Write("0000body");
        // Four bytes at offset 0 are overwritten, not inserted, so the size stays 8. This lets a
        // header be filled in after the body.
        file.WriteAt(0, "HEAD", 4);
        EXPECT_EQ(file.Size(), 8u);
        file.Commit();
    }
    EXPECT_EQ(ReadFile(d / "doc.qaw"), "HEADbody");

    // What a write killed before its rename leaves, beside names that only look alike.
    WriteFile(d / ".doc.qaw.aside-Ab12Cd", "killed");
    WriteFile(d / ".doc.qaw.backup", "not ours");
    WriteFile(d / ".doc.qaw.backup~", "not ours");
    WriteFile(d / ".doc.qaw.aside-Ab12C", "not ours");
    // The name fits the pattern exactly, with six characters after the dash, but it is a link and
    // so must be neither counted nor removed. The entry above it fails by having five characters.
    fs::create_symlink(d / "doc.qaw", d / ".doc.qaw.aside-Zz99Yy");
    EXPECT_EQ(TFileAside::CountTemporaries(doc), 1);
    WriteFileAside(doc, "plain");
    EXPECT_EQ(TFileAside::CountTemporaries(doc), 1) << "kept unless asked";
    // Only the regular file ending in Ab12Cd goes. Removal is off by default, as the write before
    // this one shows by leaving it in place.
    WriteFileAside(doc, "cleaned", {.RemoveLeftovers = true});
    EXPECT_EQ(ReadFile(d / "doc.qaw"), "cleaned");
    EXPECT_EQ(FolderNames(d), (std::set<std::string>{"doc.qaw", ".doc.qaw.backup", ".doc.qaw.backup~", ".doc.qaw.aside-Ab12C",
                                                      ".doc.qaw.aside-Zz99Yy"}));
}

// Each system call a write-aside makes, failed through the seam: the target stays and no
// temporary is left, except that the folder flush after the rename cannot fail the write.
TEST(Files, WriteAsideFailsAtEveryFaultPointLeavingTheTarget)
{
    TTempDir dir;
    const fs::path d = dir.Path();
    const std::string target = (d / "t.cfg").string();
    for (TFaultPoint point : {TFaultPoint::fpWrite, TFaultPoint::fpFsync, TFaultPoint::fpRename}) {
        WriteFile(d / "t.cfg", "old");
        // The hook is asked before each call of these kinds: a non-zero result is the errno to
        // fail with and 0 lets the call through. It captures locals by reference, so it must be
        // cleared before they go out of scope.
        TFileFaultSeam::Hook() = [&](TFaultPoint p) { return p == point ? EIO : 0; };
        EXPECT_THROW(WriteFileAside(target, "new"), EFileWriteError);
        TFileFaultSeam::Hook() = nullptr;
        EXPECT_EQ(ReadFile(d / "t.cfg"), "old");
        EXPECT_EQ(TFileAside::CountTemporaries(target), 0);
    }
    int flushes = 0;
    // The counter rises only for fsync because && stops at the first false part. The first flush
    // is the file's own and the second is the folder's after the rename, when the new content is
    // already in place; reporting a failure then would be misleading.
    TFileFaultSeam::Hook() = [&](TFaultPoint p) { return p == TFaultPoint::fpFsync && ++flushes == 2 ? EIO : 0; };
    EXPECT_NO_THROW(WriteFileAside(target, "new"));
    TFileFaultSeam::Hook() = nullptr;
    EXPECT_EQ(flushes, 2);
    EXPECT_EQ(ReadFile(d / "t.cfg"), "new");
    EXPECT_EQ(TFileAside::CountTemporaries(target), 0);
}

// A folder saved as a whole: its own entries are replaced together, the user's files stay, and a
// failure at any write, flush or rename leaves the old folder as it was, with nothing beside it.
TEST(Files, FolderReplacedWholeKeepsUserFilesAndSurvivesEveryFault)
{
    TTempDir dir;
    const fs::path d = dir.Path(), src = d / "new", target = d / "Art";
    // Tells which entries the save may replace or remove: Info.ini and names beginning with "Ly".
    // Everything else in the target counts as the user's.
    const auto owned = [](const std::string& name) { return name == "Info.ini" || name.rfind("Ly", 0) == 0; };
    WriteFile(src / "Info.ini", "new info");
    WriteFile(src / "Ly00" / "Map.raw", std::string(300000, 'n'));
    WriteFile(src / "Ly01" / "Map.raw", "n1");
    // Each round needs an untouched old folder. Ly05 is owned but absent from the new folder, so
    // it must go; notes.txt is not owned, so it must stay.
    auto makeOld = [&] {
        fs::remove_all(target);
        WriteFile(target / "Info.ini", "old info");
        WriteFile(target / "Ly00" / "Map.raw", "o0");
        WriteFile(target / "Ly05" / "Map.raw", "stale");
        WriteFile(target / "notes.txt", "mine");
    };
    // Maps relative paths to contents so that two states can be compared with ==. Empty folders
    // are not recorded.
    const auto oldTree = [&] {
        std::map<std::string, std::string> t;
        for (const auto& e : fs::recursive_directory_iterator(target))
            if (e.is_regular_file()) t[fs::relative(e.path(), target).string()] = ReadFile(e.path());
        return t;
    };
    // For each kind of call, the n-th one is made to fail, with n growing until a run does not
    // throw. If three renames could each fail the replacement, n = 1 to 3 would throw and n = 4
    // would go through. The sweep thus follows the implementation without a fixed number of calls.
    for (TFaultPoint point : {TFaultPoint::fpWrite, TFaultPoint::fpFsync, TFaultPoint::fpRename})
        for (int n = 1;; ++n) {
            makeOld();
            const auto before = oldTree();
            int calls = 0;
            TFileFaultSeam::Hook() = [&](TFaultPoint p) { return p == point && ++calls == n ? EIO : 0; };
            bool threw = false;
            try {
                ReplaceFolderAside(src.string(), target.string(), owned);
            } catch (const EFileWriteError& e) {
                threw = true;
                EXPECT_NE(std::string(e.what()).find("Art"), std::string::npos);
            }
            TFileFaultSeam::Hook() = nullptr;
            if (threw) {
                // Compares the whole tree, so a half-done swap, a lost notes.txt or a single new
                // file among the old ones would show.
                EXPECT_EQ(oldTree(), before) << "fault " << int(point) << " at " << n;
                EXPECT_EQ(CountFolderTemporaries(target.string()), 0);
                continue;
            }
            break;  // past the last call of this kind: the replacement went through
        }
    // The target now holds the result of the last run that went through, so these checks describe
    // a complete replacement.
    EXPECT_EQ(ReadFile(target / "Info.ini"), "new info");
    EXPECT_EQ(ReadFile(target / "Ly01" / "Map.raw"), "n1");
    EXPECT_EQ(ReadFile(target / "notes.txt"), "mine");
    EXPECT_FALSE(fs::exists(target / "Ly05")) << "an owned entry the new folder lacks goes";
    EXPECT_EQ(CountFolderTemporaries(target.string()), 0);

    // A replacement killed after its swap left the old folder hidden, with the user's file in it:
    // the next one hands the file back and clears the leftover.
    fs::remove(target / "notes.txt");
    // With the copy in the target deleted above, this is the only notes.txt left. Clearing the
    // leftover without first moving the file back would lose it.
    WriteFile(d / ".Art.aside-Kill01" / "notes.txt", "mine");
    WriteFile(d / ".Art.aside-Kill01" / "Info.ini", "old info");
    ReplaceFolderAside(src.string(), target.string(), owned);
    EXPECT_EQ(ReadFile(target / "notes.txt"), "mine");
    EXPECT_EQ(CountFolderTemporaries(target.string()), 0);
    // A new target is simply made.
    ReplaceFolderAside(src.string(), (d / "Fresh").string(), owned);
    EXPECT_EQ(ReadFile(d / "Fresh" / "Ly00" / "Map.raw"), std::string(300000, 'n'));
}

TEST(Files, WritersThroughATemporaryFileNeverFollowPlantedLinks)
{
    TTempDir dir;
    const fs::path d = dir.Path();
    WriteFile(d / "src.bin", "copied");
    // The write is passed as a callable so that one check serves both writers. Reading the file
    // afterwards shows that the write also did its job and was not merely refused.
    ExpectPlantedLinksUntouched(d / "a.cfg", [&] { WriteFileAside((d / "a.cfg").string(), "written"); });
    EXPECT_EQ(ReadFile(d / "a.cfg"), "written");
    ExpectPlantedLinksUntouched(d / "b.bin", [&] { CopyFileByStream((d / "src.bin").string(), (d / "b.bin").string()); });
    EXPECT_EQ(ReadFile(d / "b.bin"), "copied");
}

// Readers of outside files: a pipe, a device or a folder is refused unread (a pipe without a
// writer would otherwise wait for ever), and so is a file past the limit.
TEST(Files, ReadRegularFileRefusesWhatIsNoFileOrTooLarge)
{
    TTempDir dir;
    const fs::path d = dir.Path();
    WriteFile(d / "small.bin", "12345");
    // The limit is inclusive: five bytes pass with a limit of 5, and the first row below is
    // refused with 4.
    EXPECT_EQ(ReadRegularFile((d / "small.bin").string(), 5), "12345");
    EXPECT_EQ(CheckRegularFile((d / "small.bin").string(), 5), 5u);
    ASSERT_EQ(::mkfifo((d / "pipe.png").c_str(), 0600), 0);
    struct TRow {
        std::string Path;
        std::uint64_t Limit;
        const char* Says;
    };
    const TRow rows[] = {{(d / "small.bin").string(), 4, "too large"},
                         {(d / "pipe.png").string(), 1 << 20, "not a regular file"},
                         {"/dev/zero", 1 << 20, "not a regular file"},
                         {d.string(), 1 << 20, "is a folder"},
                         {(d / "missing.png").string(), 1 << 20, "No such file"}};
    for (const TRow& r : rows) {
        // The reading and the checking function must refuse the same paths. Each message has to
        // hold both the reason and the path, so the user can tell which file was meant.
        for (const bool read : {true, false}) {
            try {
                if (read) (void)ReadRegularFile(r.Path, r.Limit, "The picture");
                else (void)CheckRegularFile(r.Path, r.Limit, "The picture");
                ADD_FAILURE() << r.Path << " accepted";
            } catch (const EQuilloraError& e) {
                const std::string m = e.what();
                EXPECT_NE(m.find(r.Says), std::string::npos) << m;
                EXPECT_NE(m.find(r.Path), std::string::npos) << m;
            }
        }
    }
    // A sparse file of 5 GiB is refused by its size, without reading.
    {
        // The stream is closed at the end of its statement, before the file is resized to 5 GiB.
        // That number does not fit in 32 bits, hence the cast before the shift.
        std::ofstream(d / "huge.png") << "x";
    }
    fs::resize_file(d / "huge.png", std::uint64_t(5) << 30);
    EXPECT_THROW((void)ReadRegularFile((d / "huge.png").string(), std::uint64_t(1) << 30), EQuilloraError);
}

// A save over a symbolic link (a relative one, and a link to it) keeps the link and gives the
// file it names the new content, with that file's permissions.
TEST(Files, WritingOverALinkReplacesTheFileItNames)
{
    TTempDir dir;
    const fs::path d = dir.Path();
    fs::create_directory(d / "real");
    WriteFile(d / "real" / "doc.cfg", "old");
    fs::permissions(d / "real" / "doc.cfg", fs::perms(0640));
    // A relative link is resolved from the folder it lies in, not from the working directory.
    // link2.cfg points to this link, so writing through it has to follow two steps.
    fs::create_symlink("real/doc.cfg", d / "link.cfg");
    fs::create_symlink("link.cfg", d / "link2.cfg");
    for (const char* name : {"link.cfg", "link2.cfg"}) {
        WriteFileAside((d / name).string(), std::string("new through ") + name);
        EXPECT_TRUE(fs::is_symlink(d / "link.cfg"));
        EXPECT_TRUE(fs::is_symlink(d / "link2.cfg"));
        EXPECT_EQ(ReadFile(d / "real" / "doc.cfg"), std::string("new through ") + name);
        EXPECT_EQ(fs::status(d / "real" / "doc.cfg").permissions(), fs::perms(0640));
        // Both folders are listed because a temporary could be left beside the link as well as
        // beside the real file.
        EXPECT_EQ(FolderNames(d / "real"), (std::set<std::string>{"doc.cfg"}));
        EXPECT_EQ(FolderNames(d), (std::set<std::string>{"real", "link.cfg", "link2.cfg"}));
    }
    // A link to a file not there yet makes that file.
    fs::create_symlink("real/later.cfg", d / "later.cfg");
    // The link names a file that does not exist yet, so there is nothing to stat at its end; the
    // write still has to follow it instead of replacing the link.
    WriteFileAside((d / "later.cfg").string(), "made");
    EXPECT_TRUE(fs::is_symlink(d / "later.cfg"));
    EXPECT_EQ(ReadFile(d / "real" / "later.cfg"), "made");
}

TEST(Files, AWriteThatFailsPartWayLeavesTheTargetAndNoTemporaryFile)
{
    TTempDir dir;
    const fs::path d = dir.Path();
    WriteFile(d / "big.bin", std::string(100000, 'b'));
    // The two cases use separate targets with different old contents, so neither can pass on what
    // the other left behind.
    ExpectFailedWriteLeavesTarget<EQuilloraError>(d / "t1.bin", "old one", [&] {
        WriteFileAside((d / "t1.bin").string(), std::string(5000, 'n'));
    });
    ExpectFailedWriteLeavesTarget<EQuilloraError>(d / "t2.bin", "old two", [&] {
        CopyFileByStream((d / "big.bin").string(), (d / "t2.bin").string());
    });
}

} // namespace
