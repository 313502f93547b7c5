// The settings archive: an export Python's zipfile reads back byte for byte, an import that
// replaces the folder whole, hostile archives written by Python refused with a message and
// nothing new in or beside the folder, and the factory reset that puts the folder aside.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/SettingsArchive.h"
#include "foundation/ReadOnlyFolder.h"
#include "foundation/TestTempDir.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;

// Streams the whole buffer without any text conversion. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Creates the parent folders first, so a fixture can write nested paths directly, and replaces
// whatever the file held.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every entry below root: a file's bytes, "<dir>" for a folder, "-> target" for a link.
std::map<std::string, std::string> Contents(const std::string& root)
{
    // Snapshots of this kind are compared before and after an operation, so one comparison finds
    // added, removed and changed entries alike.
    std::map<std::string, std::string> contents;
    // A missing folder gives an empty map instead of the exception the iterator would throw.
    if (!fs::exists(root)) return contents;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        // symlink_status looks at the link itself, where status would report its target. The
        // iterator does not descend into linked folders either, so a link pointing upwards cannot
        // make the walk endless.
        const fs::file_type type = it->symlink_status().type();
        if (type == fs::file_type::symlink) contents[rel] = "-> " + fs::read_symlink(it->path()).string();
        else if (type == fs::file_type::directory) contents[rel] = "<dir>";
        else contents[rel] = ReadBytes(it->path().string());
    }
    return contents;
}

const std::string Main = "Norvik.cfg";

// A settings folder as the program leaves it, in a parent folder with a sentinel beside it.
struct TSettingsFolder {
    // The members initialise in the order they are declared, and each one uses those above it:
    // Parent needs Dir, Config needs Parent, Archive needs Config. Reordering them would read
    // strings that are not built yet.
    TTempDir Dir;
    std::string Parent = Dir.Path() + "/user";
    std::string Config = Parent + "/Config";
    TSettingsArchive Archive{Config, Main};
    TSettingsFolder()
    {
        WriteBytes(Config + "/Norvik.cfg", "[FormMain]\nWidth=800\n");
        WriteBytes(Config + "/Brush.cfg", "[Main]\nProfile Count=1\n[Profile 0]\nName=Round\n");
        // The length is given because the bytes contain a zero, at which a plain C string would
        // end: eight signature bytes plus 0, 1 and 2 make 11.
        WriteBytes(Config + "/Data/Brush/Round/tip.png", std::string("\x89PNG\r\n\x1a\n\0\1\2", 11));
        WriteBytes(Parent + "/sentinel", "beside");
    }
};

// Writes the script to a temporary file, runs it and returns what std::system returns, so 0 means
// success and a failed Python assert gives another value. The process id in the name keeps test
// programs running side by side apart. The shell splits args at spaces, so the paths passed in
// must not contain any.
int RunPython(const std::string& script, const std::string& args)
{
    const std::string file = fs::temp_directory_path().string() + "/quillora-archive-" + std::to_string(::getpid()) + ".py";
    WriteBytes(file, script);
    const int rc = std::system(("python3 " + file + " " + args).c_str());
    fs::remove(file);
    return rc;
}

TEST(SettingsArchive, ExportIsReadByZipfileByteForByte)
{
    TSettingsFolder s;
    // The link leads to a folder that contains the settings folder itself, so following it would
    // come round to the same files again.
    fs::create_directory_symlink(s.Dir.Path(), s.Config + "/link");  // a link is never packed
    const std::string zip = s.Dir.Path() + "/out/QuilloraSettings.zip";
    fs::create_directories(s.Dir.Path() + "/out");
    s.Archive.Export(zip);
    // testzip reads every entry and checks its CRC, then each file is compared by hash with the
    // one in the folder. The exact name list at the end also proves that the link was left out.
    const std::string check = R"(
import hashlib, os, sys, zipfile
zip, root = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(zip) as z:
    assert z.testzip() is None, 'damaged entry'
    names = sorted(i.filename for i in z.infolist() if not i.is_dir())
    for n in names:
        assert not n.startswith('/') and '..' not in n.split('/'), n
        assert hashlib.sha256(z.read(n)).digest() == hashlib.sha256(open(os.path.join(root, n), 'rb').read()).digest(), n
    assert names == ['Brush.cfg', 'Data/Brush/Round/tip.png', 'Norvik.cfg'], names
)";
    EXPECT_EQ(RunPython(check, zip + " " + s.Config), 0);
    // A target inside the folder being packed is refused, and no half-written file may remain
    // there.
    EXPECT_THROW(s.Archive.Export(s.Config + "/inside.zip"), EQuilloraError);
    EXPECT_FALSE(fs::exists(s.Config + "/inside.zip"));
}

TEST(SettingsArchive, ImportReplacesWhatTheArchiveHoldsAndKeepsTheRest)
{
    TSettingsFolder s;
    // The archive lies beside Parent, not in it, so it does not count in the snapshots of Parent
    // below.
    const std::string zip = s.Dir.Path() + "/saved.zip";
    s.Archive.Export(zip);
    const auto exported = Contents(s.Config);
    // Changed after the export: a value, a new file that the archive does not hold.
    WriteBytes(s.Config + "/Norvik.cfg", "[FormMain]\nWidth=1024\n");
    WriteBytes(s.Config + "/Shortcuts.cfg", "[Keys]\nUndo=Ctrl+Z\n");
    // With the subfolders gone, the import has to create Data/Brush/Round again and not merely
    // overwrite files.
    fs::remove_all(s.Config + "/Data");
    s.Archive.Import(zip);
    auto after = Contents(s.Config);
    // Erasing the extra file checks that it survived and also removes it from the map, so that the
    // rest can be compared with the export as a whole.
    EXPECT_EQ(after.erase("Shortcuts.cfg"), 1u) << "a file the archive lacks stays";
    EXPECT_EQ(after, exported);
    EXPECT_EQ(Contents(s.Parent).count("sentinel"), 1u);
    // The two more are the sentinel and the Config folder itself: seven entries inside Config make
    // nine below Parent.
    EXPECT_EQ(Contents(s.Parent).size(), Contents(s.Config).size() + 2) << "nothing left beside the folder";
}

// Hostile archives, written once by Python for the whole suite.
class HostileArchive : public ::testing::TestWithParam<std::pair<const char*, const char*>> {
public:
    // Runs once before the first case, because the large archives take time to write; the cases
    // only read them. Each parameter pairs an archive's name with a part of the message its
    // refusal must carry.
    static void SetUpTestSuite()
    {
        Dir = new TTempDir;
        // Except in no_main.zip and not_zip.zip the main file is present, so a refusal comes from
        // the entry under test. The sizes pass one limit each: file_bomb.zip has one entry of 1024
        // MiB against 64 MiB, total_bomb.zip has 17 entries of 63 MiB, which each stay below 64
        // but add up to 1071 MiB against 1024, and many.zip has 100001 entries against 20000.
        // Cutting whole.zip to two thirds loses the central directory, which a ZIP keeps at its
        // end.
        const std::string make = R"(
import os, stat, sys, zipfile
out = sys.argv[1]
main = ('Norvik.cfg', '[FormMain]\nWidth=1\n')
def z(name, entries, raw=None):
    with zipfile.ZipFile(os.path.join(out, name), 'w', zipfile.ZIP_DEFLATED) as f:
        for n, data in entries:
            f.writestr(n, data)
def link(name):
    with zipfile.ZipFile(os.path.join(out, name), 'w') as f:
        f.writestr(*main)
        i = zipfile.ZipInfo('Data/evil')
        i.create_system = 3
        i.external_attr = (stat.S_IFLNK | 0o777) << 16
        f.writestr(i, '/etc')
z('parent.zip', [main, ('../escaped.cfg', 'x')])
z('nested_parent.zip', [main, ('Data/../../escaped.cfg', 'x')])
z('absolute.zip', [main, ('/tmp/escaped.cfg', 'x')])
z('backslash.zip', [main, ('..\\escaped.cfg', 'x')])
z('drive.zip', [main, ('C:/escaped.cfg', 'x')])
link('symlink.zip')
z('no_main.zip', [('Brush.cfg', '[Main]\nProfile Count=0\n')])
z('bad_set.zip', [main, ('Brush.cfg', '[Main]\nProfile Count=many\n')])
z('file_and_folder.zip', [main, ('Data', 'x'), ('Data/x.png', 'y')])
with zipfile.ZipFile(os.path.join(out, 'file_bomb.zip'), 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as f:
    f.writestr(*main)
    with f.open('Data/big.png', 'w', force_zip64=True) as w:
        chunk = bytes(1 << 20)
        for _ in range(1024):
            w.write(chunk)
with zipfile.ZipFile(os.path.join(out, 'total_bomb.zip'), 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as f:
    f.writestr(*main)
    chunk = bytes(1 << 20)
    for k in range(17):
        with f.open('Data/part%d.png' % k, 'w') as w:
            for _ in range(63):
                w.write(chunk)
with zipfile.ZipFile(os.path.join(out, 'many.zip'), 'w', zipfile.ZIP_STORED) as f:
    f.writestr(*main)
    for k in range(100000):
        f.writestr('Data/%d' % k, '')
z('whole.zip', [main, ('Data/Brush/Round/tip.png', 'a' * 5000)])
data = open(os.path.join(out, 'whole.zip'), 'rb').read()
open(os.path.join(out, 'truncated.zip'), 'wb').write(data[:len(data) * 2 // 3])
open(os.path.join(out, 'not_zip.zip'), 'wb').write(b'[Main]\nProfile Count=1\n' * 10)
)";
        ASSERT_EQ(RunPython(make, Dir->Path()), 0);
    }
    static void TearDownTestSuite()
    {
        delete Dir;
        Dir = nullptr;
    }
    static inline TTempDir* Dir = nullptr;
};

TEST_P(HostileArchive, IsRefusedWithAMessageAndChangesNothing)
{
    const auto [file, message] = GetParam();
    TSettingsFolder s;
    // The snapshot covers the temporary folder above Parent, so leftovers beside the settings
    // folder are noticed too. The archives lie in the suite's own Dir, outside it.
    const auto before = Contents(s.Dir.Path());
    try {
        s.Archive.Import(Dir->Path() + "/" + file);
        ADD_FAILURE() << file << " was imported";
    } catch (const ESettingsArchiveError& e) {
        // The text shows which check refused the archive; an exception of another type is not
        // caught here and fails the test.
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
    EXPECT_EQ(Contents(s.Dir.Path()), before);
    EXPECT_FALSE(fs::exists(s.Dir.Path() + "/escaped.cfg"));
    // This path is outside the snapshot, so it needs a check of its own.
    EXPECT_FALSE(fs::exists("/tmp/escaped.cfg"));
}
INSTANTIATE_TEST_SUITE_P(
    Python, HostileArchive,
    ::testing::Values(std::pair{"parent.zip", "not a relative path"}, std::pair{"nested_parent.zip", "not a relative path"},
                      std::pair{"absolute.zip", "not a relative path"}, std::pair{"backslash.zip", "not a relative path"},
                      std::pair{"drive.zip", "not a relative path"}, std::pair{"symlink.zip", "is a link"},
                      std::pair{"no_main.zip", "holds no Norvik.cfg"}, std::pair{"bad_set.zip", "not a preset set"},
                      std::pair{"file_and_folder.zip", "a folder and a file at once"},
                      std::pair{"file_bomb.zip", "more than 64 MiB"}, std::pair{"total_bomb.zip", "more than 1 GiB"},
                      std::pair{"many.zip", "more than the 20000"}, std::pair{"truncated.zip", "not a ZIP archive"},
                      std::pair{"not_zip.zip", "not a ZIP archive"}),
    [](const auto& info) {
        // Test names may not contain a dot, so the extension is cut off: "no_main.zip" becomes
        // "no_main".
        std::string name = info.param.first;
        return name.substr(0, name.find('.'));
    });

TEST(SettingsArchivePaths, OnlyRelativePathsOfSafeComponents)
{
    // A backslash separates components just as a slash does, and one trailing slash is allowed, as
    // folder entries have it.
    for (const char* good : {"Norvik.cfg", "Data/", "Data/Brush/Round/tip.png", "Data\\Brush\\x.png", "a b/c.d"})
        EXPECT_TRUE(IsSafeArchivePath(good)) << good;
    // Refused are absolute paths, empty, "." and ".." components, drive letters, control
    // characters and overlong names. The string with a zero inside needs its length of 3, or it
    // would arrive as a plain "a".
    const std::vector<std::string> bads = {"", "/", "/etc/passwd", "\\x", "../x", "a/../b", "a/./b", "a//b", "./a", "C:/x",
                                           "a\x01", "..", std::string("a\0b", 3), std::string(1100, 'a')};
    for (const std::string& bad : bads)
        EXPECT_FALSE(IsSafeArchivePath(bad)) << bad;
}

TEST(SettingsArchive, FactoryResetUnderAParentNobodyMayChangeChangesNothing)
{
    TSettingsFolder s;
    const auto before = Contents(s.Parent);
    test::TReadOnlyFolder readOnly(s.Parent);
    // Where the folder can still be changed despite the protection, the reset could succeed and
    // the test would prove nothing, so it is skipped with the reason.
    if (!readOnly.Active()) GTEST_SKIP() << readOnly.Why();
    std::string error;
    EXPECT_FALSE(s.Archive.FactoryReset(&error));
    EXPECT_NE(error.find("Removal was not successful"), std::string::npos) << error;
    readOnly.Release();
    EXPECT_EQ(Contents(s.Parent), before);
}

TEST(SettingsArchive, FactoryResetPutsTheFolderAside)
{
    TSettingsFolder s;
    EXPECT_TRUE(s.Archive.FactoryReset());
    EXPECT_FALSE(fs::exists(s.Config));
    // Config is gone as an entry too, and the folder put aside does not turn up under another name
    // in Parent.
    EXPECT_EQ(Contents(s.Parent), (std::map<std::string, std::string>{{"sentinel", "beside"}}));
    // The second call finds nothing to put aside and still reports success, so a reset can be
    // repeated.
    EXPECT_TRUE(s.Archive.FactoryReset()) << "no folder counts as reset";
}

} // namespace
} // namespace quillora
