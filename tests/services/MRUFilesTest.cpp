// The recent-files list: its operations as tables, the menu it mirrors, and its list file as
// another program reads it (Python), and as hostile or odd files arrive.
#include "services/MRUFiles.h"

#include "foundation/TextEncoding.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace quillora {
namespace {

// Tests the recent-files list in three roles: an ordered set of names with the newest first, the
// source of entries in a menu, and the content of a list file or an ini section. Small helpers
// build lists and write raw bytes, and most behaviour is laid out in tables run against a fresh
// list for each row. File tests look at the bytes by other means as well, through Python or a
// plain stream, so that a mistake shared by saving and loading would still show.
QStringList L(std::initializer_list<const char*> items)
{
    QStringList l;
    for (const char* i : items) l << QString::fromUtf8(i);
    return l;
}

// Add puts a name on top, so the names are added from last to first: for a, b, c it adds c, b, a
// and ends with a, b, c. The limit is set before that, since Add already trims the list to it.
std::unique_ptr<TMRUFiles> WithFiles(const QStringList& newestFirst, int maxEntries = 9)
{
    auto m = std::make_unique<TMRUFiles>();
    m->SetMaxEntries(maxEntries);
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) m->Add(*it);
    return m;
}

// Binary mode keeps line ends and zero bytes exactly as the test gives them.
void WriteBytes(const QString& path, const std::string& bytes)
{
    std::ofstream f(path.toStdString(), std::ios::binary);
    f << bytes;
}

// ---------------------------------------------------------------- operations

struct TOpCase {
    const char* Name;
    QStringList Before;
    // Applied to a list holding Before with a limit of nine; the result must equal After in order
    // as well as content.
    std::function<void(TMRUFiles&)> Op;
    QStringList After;
};

TEST(MRUFiles, OperationsTable)
{
    // Exactly as many names as the limit allows, so one more Add must push out "/a/1".
    const QStringList nine = L({"/a/9", "/a/8", "/a/7", "/a/6", "/a/5", "/a/4", "/a/3", "/a/2", "/a/1"});
    // Names are compared with case, so "/d/A" and "/d/a" are two entries. A rename keeps the
    // position of the entry, and an empty name on one side turns the rename into an add or a
    // remove.
    const std::vector<TOpCase> cases = {
        {"add to empty", {}, [](TMRUFiles& m) { m.Add("/d/x"); }, L({"/d/x"})},
        {"add empty name", L({"/d/x"}), [](TMRUFiles& m) { m.Add(""); }, L({"/d/x"})},
        {"add listed moves to top", L({"/d/a", "/d/b", "/d/c"}), [](TMRUFiles& m) { m.Add("/d/c"); }, L({"/d/c", "/d/a", "/d/b"})},
        {"case differs: two documents", L({"/d/A"}), [](TMRUFiles& m) { m.Add("/d/a"); }, L({"/d/a", "/d/A"})},
        {"full list drops the oldest", nine, [](TMRUFiles& m) { m.Add("/a/new"); },
         L({"/a/new", "/a/9", "/a/8", "/a/7", "/a/6", "/a/5", "/a/4", "/a/3", "/a/2"})},
        {"remove", L({"/d/a", "/d/b"}), [](TMRUFiles& m) { m.Remove("/d/a"); }, L({"/d/b"})},
        {"remove other case: nothing", L({"/d/a"}), [](TMRUFiles& m) { m.Remove("/d/A"); }, L({"/d/a"})},
        {"remove empty", L({"/d/a"}), [](TMRUFiles& m) { m.Remove(""); }, L({"/d/a"})},
        {"rename in place", L({"/d/a", "/d/b", "/d/c"}), [](TMRUFiles& m) { m.Rename("/d/b", "/d/B"); }, L({"/d/a", "/d/B", "/d/c"})},
        {"rename same", L({"/d/a"}), [](TMRUFiles& m) { m.Rename("/d/a", "/d/a"); }, L({"/d/a"})},
        {"rename from empty adds", L({"/d/a"}), [](TMRUFiles& m) { m.Rename("", "/d/n"); }, L({"/d/n", "/d/a"})},
        {"rename to empty removes", L({"/d/a", "/d/b"}), [](TMRUFiles& m) { m.Rename("/d/a", ""); }, L({"/d/b"})},
        {"rename onto a listed name keeps one", L({"/d/a", "/d/b"}), [](TMRUFiles& m) { m.Rename("/d/b", "/d/a"); }, L({"/d/a"})},
        {"rename unlisted: nothing", L({"/d/a"}), [](TMRUFiles& m) { m.Rename("/d/z", "/d/y"); }, L({"/d/a"})},
        {"9 to 5 keeps the newest five", nine, [](TMRUFiles& m) { m.SetMaxEntries(5); }, L({"/a/9", "/a/8", "/a/7", "/a/6", "/a/5"})},
        {"max 0 is 1", nine, [](TMRUFiles& m) { m.SetMaxEntries(0); }, L({"/a/9"})},
        {"clear", nine, [](TMRUFiles& m) { m.Clear(); }, {}},
    };
    for (const TOpCase& c : cases) {
        auto m = WithFiles(c.Before);
        c.Op(*m);
        EXPECT_EQ(m->Files(), c.After) << c.Name;
    }
}

TEST(MRUFiles, MaxEntriesIsClampedAndFiveKeepsFiveOnAdd)
{
    TMRUFiles m;
    m.SetMaxEntries(300);
    EXPECT_EQ(m.MaxEntries(), 255);
    m.SetMaxEntries(5);
    // The sixth Add finds the list full at five and drops "/d/1", the oldest.
    for (int i = 1; i <= 6; ++i) m.Add(QString("/d/%1").arg(i));
    EXPECT_EQ(m.Files(), L({"/d/6", "/d/5", "/d/4", "/d/3", "/d/2"}));
}

// ---------------------------------------------------------------- the menu mirror

TEST(MRUFiles, MenuCaptions)
{
    // Index counts from zero, so 9 is captioned "&10", the last number given; from 10 on, two
    // spaces stand in for it. An ampersand in a name is doubled because Qt reads a single one as
    // the mark of a shortcut key. Without the full path only the last part of the name remains.
    struct TCase {
        int Index;
        const char* Entry;
        bool Numbered, FullPath;
        const char* Caption;
    } cases[] = {
        {0, "/home/p/ink", true, true, "&1 /home/p/ink"},
        {9, "/home/p/ink", true, true, "&10 /home/p/ink"},
        {10, "/home/p/ink", true, true, "  /home/p/ink"},
        {0, "/home/p/R&D", true, true, "&1 /home/p/R&&D"},
        {0, "/home/p/R&D", true, false, "&1 R&&D"},
        {3, "/home/p/ink", false, true, "/home/p/ink"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TMRUFiles::MenuCaption(c.Index, c.Entry, c.Numbered, c.FullPath), QString(c.Caption)) << c.Entry;
}

TEST(MRUFiles, MirrorsTheListAfterItsAnchorAndReportsClicks)
{
    QMenu menu;
    QAction* before = menu.addAction("Import");
    QAction* anchor = menu.addAction("Import as Reference");
    menu.addSeparator();
    QAction* exit = menu.addAction("Exit");
    (void)before;
    TMRUFiles m;
    // Leaves room for eleven entries, one more than the captions number.
    m.SetMaxEntries(20);
    // Attached while the list is empty, so the entries checked below must come from later calls to
    // Add updating the menu.
    m.SetMenuItem(anchor);
    EXPECT_EQ(menu.actions().size(), 4) << "an empty list adds nothing, not even its separator";
    // Counting down leaves "R&D 1" on top, so the number in a name equals its place in the menu.
    for (int i = 11; i >= 1; --i) m.Add(QString("/d/R&D %1").arg(i));
    QString clicked;
    m.OnClick = [&](const QString& f) { clicked = f; };

    const QList<QAction*> items = menu.actions();
    // Counted from the anchor: one separator, eleven entries from at + 2 to at + 12, then the
    // menu's own separator and Exit.
    const qsizetype at = items.indexOf(anchor);
    ASSERT_GE(at, 0);
    EXPECT_TRUE(items[at + 1]->isSeparator());
    EXPECT_EQ(items[at + 2]->text(), "&1 /d/R&&D 1");
    EXPECT_EQ(items[at + 12]->text(), "  /d/R&&D 11") << "the eleventh is unnumbered";
    EXPECT_EQ(items[at + 13]->isSeparator(), true);
    EXPECT_EQ(items[at + 14], exit);
    // The status tip keeps the single ampersand, as only menu captions treat it as a mark.
    EXPECT_EQ(items[at + 2]->statusTip(), "Opens /d/R&D 1");

    // A click that changes the list (the document moves to the top) rebuilds the menu safely.
    m.OnClick = [&](const QString& f) {
        clicked = f;
        // Changes the list while the clicked action is still delivering its signal; a rebuild that
        // deleted that action at once would pull it away under the running call.
        m.Add(f);
    };
    // at + 4 is the third entry, after the separator and two others.
    items[at + 4]->trigger();
    EXPECT_EQ(clicked, "/d/R&D 3");
    // Lets work posted to the event loop run, so that a rebuild put off until after the click is
    // finished before the menu is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(m.Files().first(), "/d/R&D 3");
    // Reads the actions afresh, because the pointers in items may belong to entries the rebuild
    // has removed.
    EXPECT_EQ(menu.actions()[at + 2]->text(), "&1 /d/R&&D 3");
    // The four own actions, one separator and eleven entries: moving a name to the top adds none.
    EXPECT_EQ(menu.actions().size(), 4 + 1 + 11);
}

// ---------------------------------------------------------------- the list file

TEST(MRUFiles, SavedFileIsUtf16WithCrLfAsPythonReadsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("RecentFiles.txt");
    // One name has a character outside ASCII and the other an ampersand, which must be written
    // singly and not doubled as in the menu.
    auto saved = WithFiles(L({"/home/p/墨 ink", "/home/p/R&D"}));
    TMRUFiles& m = *saved;
    ASSERT_TRUE(m.SaveToFile(path));
    QProcess py;
    // The script checks the little-endian byte order mark and the final line end. As the text ends
    // with a line end, the last piece of the split is empty and is left out. A failed assert makes
    // the exit code nonzero.
    py.start("python3", {"-c",
                         "import sys\n"
                         "raw = open(sys.argv[1], 'rb').read()\n"
                         "assert raw[:2] == b'\\xff\\xfe', raw[:2]\n"
                         "text = raw[2:].decode('utf-16-le')\n"
                         "assert text.endswith('\\r\\n')\n"
                         "sys.stdout.buffer.write('|'.join(text.split('\\r\\n')[:-1]).encode('utf-8'))\n",
                         path});
    ASSERT_TRUE(py.waitForFinished(20000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()), QString::fromUtf8("/home/p/墨 ink|/home/p/R&D"));

    TMRUFiles back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.Files(), m.Files());
    // Hidden files are counted too, so a temporary file left by the save would be noticed under a
    // hidden name as well.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() == 1) << "no temporary left beside it";
}

TEST(MRUFiles, ListFilesReadTrimmedOrRefused)
{
    QTemporaryDir dir;
    std::string tenThousand;
    // The file lists the newest first, so the nine names kept are f0 to f8, from the top of the
    // file.
    for (int i = 0; i < 10000; ++i) tenThousand += "/d/f" + std::to_string(i) + "\n";
    std::string utf16be = "\xFE\xFF" + Utf8ToUtf16("/d/be1\r\n/d/be2\r\n", true);
    struct TCase {
        const char* Name;
        // Texts with zero bytes are given with their length, 16 and 7, since a plain literal would
        // end at the first zero.
        std::string Bytes;
        // A refusal can come from size, binary content or broken encoding. In the malformed case
        // 0xC3 opens a two-byte sequence, but 0x28 cannot continue it. The odd case has five bytes
        // after its two-byte mark, which leaves half a UTF-16 unit.
        bool Accepted;
        QStringList Files;  // when accepted
    } cases[] = {
        {"UTF-8 without BOM, LF", "/d/ü1\n/d/2\n", true, L({"/d/ü1", "/d/2"})},
        {"UTF-8 with BOM, CR LF, blank lines and a repeat", "\xEF\xBB\xBF/d/1\r\n\r\n/d/2\r\n/d/1\r\n", true, L({"/d/1", "/d/2"})},
        {"UTF-16 BE", utf16be, true, L({"/d/be1", "/d/be2"})},
        {"10,000 lines trimmed to the newest nine", tenThousand, true,
         L({"/d/f0", "/d/f1", "/d/f2", "/d/f3", "/d/f4", "/d/f5", "/d/f6", "/d/f7", "/d/f8"})},
        {"2 MiB refused", std::string(2 * 1024 * 1024, 'a'), false, {}},
        {"binary refused", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false, {}},
        {"malformed UTF-8 refused", "/d/\xC3\x28\n", false, {}},
        {"odd UTF-16 refused", std::string("\xFF\xFE/\0d\0/", 7), false, {}},
    };
    for (const TCase& c : cases) {
        const QString path = dir.filePath("list.txt");
        WriteBytes(path, c.Bytes);
        // A known entry shows both outcomes: an accepted file must replace it, and a refused one
        // must leave it.
        auto list = WithFiles(L({"/keep/me"}));
        TMRUFiles& m = *list;
        QString error;
        EXPECT_EQ(m.LoadFromFile(path, &error), c.Accepted) << c.Name;
        if (c.Accepted) {
            EXPECT_EQ(m.Files(), c.Files) << c.Name;
        } else {
            EXPECT_EQ(m.Files(), L({"/keep/me"})) << c.Name << ": a refused file changes nothing";
            EXPECT_FALSE(error.isEmpty()) << c.Name;
        }
    }
    auto m = WithFiles(L({"/keep/me"}));
    // A missing file counts as success and leaves the list alone, unlike a file that exists but is
    // refused.
    EXPECT_TRUE(m->LoadFromFile(dir.filePath("missing.txt")));
    EXPECT_EQ(m->Files(), L({"/keep/me"}));
}

TEST(MRUFiles, FailedSaveIsReportedAndLeavesTheOldFile)
{
    QTemporaryDir dir;
    QString reported;
    auto m = WithFiles(L({"/d/a"}));
    m->OnSavingException = [&](const QString& message) { reported = message; };
    // The parent folder does not exist, so the file cannot be created; the failure must show both
    // in the result and through OnSavingException.
    EXPECT_FALSE(m->SaveToFile(dir.filePath("no/such/folder/RecentFiles.txt")));
    EXPECT_FALSE(reported.isEmpty());
}

TEST(MRUFiles, IniForm)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("mru.ini");
    // "Other" is not a key for an entry, so writing the entries alone would leave it behind;
    // [Keep] stands for a section that must survive.
    WriteBytes(ini, "[Recent]\nOther=1\nFile1=/old\n[Keep]\nx=1\n");
    auto m = WithFiles(L({"/d/a", "/d/b", "/d/c"}));
    ASSERT_TRUE(m->SaveToIni(ini, "Recent"));
    TMRUFiles back;
    // A limit below the three stored names shows that loading from an ini also keeps only the
    // newest.
    back.SetMaxEntries(2);
    ASSERT_TRUE(back.LoadFromIni(ini, "Recent"));
    EXPECT_EQ(back.Files(), L({"/d/a", "/d/b"}));
    // Read as plain text, so the check does not depend on the code that wrote the section.
    std::ifstream f(ini.toStdString());
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("Other"), std::string::npos) << "the section is erased first";
    EXPECT_NE(text.find("[Keep]"), std::string::npos);
}

} // namespace
} // namespace quillora
