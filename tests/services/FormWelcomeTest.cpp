// The welcome window's stored values and its rows, with a host that records what it is asked.
// (The program's own welcome window is driven in tests/app/WelcomeProgramTest.cpp.)
#include "services/FormWelcome.h"

#include "foundation/IniFile.h"
#include "foundation/ui/FormStorage.h"
#include "foundation/ui/UIHelpers.h"
#include "panels/FrameImageTree.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fstream>

namespace quillora {
namespace {

// Checks the welcome window by its stored values, its rows of recent documents and its menus, and
// checks the thumbnail loader beside it. The window asks its host to open documents and to keep
// the show-at-start choice; the host here only notes the requests, so nothing is really opened.
// Tests put a list file, documents and previews in a temporary folder, create the window over them
// and then call Init, or hand stored values to RestoreValues. Results are read back from the
// window, its tree and the host.
class TRecordingHost : public IWelcomeHost {
public:
    bool OpenRecentArtwork(const std::string& entry, bool skipAddMRU) override
    {
        Opened.push_back({entry, skipAddMRU});
        return true;
    }
    void ShowInFileBrowser(const std::string& path) override { Shown = path; }
    bool ShowWelcomeAtStart() const override { return Show; }
    void SetShowWelcomeAtStart(bool show) override { Show = show; }
    std::vector<std::pair<std::string, bool>> Opened;
    std::string Shown;
    bool Show = true;
};

void Touch(const QString& path)
{
    std::ofstream f(path.toStdString(), std::ios::binary);
    f << "x";
}

// Searches all descendants by object name, so items inside a submenu are found too; the result is
// null when there is no such item.
QAction* MenuAction(QMenu& menu, const QString& name) { return menu.findChild<QAction*>(name); }

TEST(FormWelcome, StoredValuesTable)
{
    // A count of 0 or below becomes 9 and one above 255 becomes 255, while a thumbnail index
    // outside the range becomes 0. A count such as 20 is kept although no menu item stands for it;
    // the menu then checks the item for 9.
    struct TCase {
        const char* Key;
        const char* Stored;
        int Thumb, Max;
        const char* CheckedCount;  // the "Max. Count" item checked
    } cases[] = {
        {"MaxMRUCount", "0", 0, 9, "MI_Count_9"},
        {"MaxMRUCount", "5", 0, 5, "MI_Count_5"},
        {"MaxMRUCount", "20", 0, 20, "MI_Count_9"},
        {"MaxMRUCount", "300", 0, 255, "MI_Count_9"},
        {"MaxMRUCount", "-4", 0, 9, "MI_Count_9"},
        {"Thumbsize", "2", 2, 9, "MI_Count_9"},
        {"Thumbsize", "7", 0, 9, "MI_Count_9"},
        {"Thumbsize", "-1", 0, 9, "MI_Count_9"},
    };
    for (const TCase& c : cases) {
        TRecordingHost host;
        QTemporaryDir dir;
        TFormWelcome w(nullptr, host, dir.filePath("RecentFiles.txt"), nullptr);
        TMemIniFile ini;
        // Stored through the form's own storage, because these values are kept in keyed form and
        // not as plain text.
        TFormStorage(w, {}).WriteKeyed(ini, c.Key, c.Stored);
        w.RestoreValues(ini);
        EXPECT_EQ(w.ThumbSizeIndex(), c.Thumb) << c.Key << "=" << c.Stored;
        EXPECT_EQ(w.RecentFiles().MaxEntries(), c.Max) << c.Key << "=" << c.Stored;
        QAction* checked = MenuAction(w.BackgroundMenu(), c.CheckedCount);
        ASSERT_NE(checked, nullptr);
        EXPECT_TRUE(checked->isChecked()) << c.Key << "=" << c.Stored;
    }
    // The client size applies above 50 only.
    for (const auto& [width, applied] : {std::pair{50, false}, std::pair{51, true}}) {
        TRecordingHost host;
        QTemporaryDir dir;
        TFormWelcome w(nullptr, host, dir.filePath("RecentFiles.txt"), nullptr);
        // The width before restoring is the expected result for 50, which must leave the window as
        // it was.
        const int before = w.width();
        TMemIniFile ini;
        // Unlike the values above, the client width is stored as a plain integer.
        ini.WriteInteger("FormWelcome", "ClientWidth", width);
        w.RestoreValues(ini);
        EXPECT_EQ(w.width(), applied ? width : before) << "ClientWidth " << width;
    }
}

TEST(FormWelcome, StoredValuesComeBack)
{
    TRecordingHost host;
    QTemporaryDir dir;
    TMemIniFile ini;
    {
        TFormWelcome w(nullptr, host, dir.filePath("RecentFiles.txt"), nullptr);
        // 1 and 20 differ from the fallback values 0 and 9, so finding them later proves that they
        // were stored and read.
        w.SetThumbSizeIndex(1);
        w.SetMaxMRUCount(20);
        w.SaveValues(ini);
    }
    // No RestoreValues call is needed here: the values arrive through the ini handed to the
    // constructor, followed by Init.
    TFormWelcome w(nullptr, host, dir.filePath("RecentFiles.txt"), &ini);
    w.Init();
    EXPECT_EQ(w.ThumbSizeIndex(), 1);
    EXPECT_EQ(w.RecentFiles().MaxEntries(), 20);
    EXPECT_NE(ini.ReadString("FormWelcome", "MaxMRUCount", ""), "20") << "written in keyed form";
}

TEST(FormWelcome, RowsPreviewsMenusAndTheShowChoice)
{
    TRecordingHost host;
    QTemporaryDir dir;
    // The list holds names without an extension; the document adds ".qaw" to the name and its
    // picture adds "_preview.jpg".
    const QString a = dir.filePath("with preview"), b = dir.filePath("without preview"), gone = dir.filePath("gone");
    Touch(a + ".qaw");
    Touch(b + ".qaw");
    QImage preview(400, 200, QImage::Format_RGB32);
    preview.fill(QColor(200, 30, 30));
    ASSERT_TRUE(preview.save(a + "_preview.jpg"));
    {
        // The enclosing block closes the stream, so the whole list is on disk before the window
        // reads it.
        std::ofstream list(dir.filePath("RecentFiles.txt").toStdString());
        list << a.toStdString() << "\n" << gone.toStdString() << "\n" << b.toStdString() << "\n";
    }
    TFormWelcome w(nullptr, host, dir.filePath("RecentFiles.txt"), nullptr);
    w.Init();
    ASSERT_EQ(w.Tree().NodeCount(), 2) << "the missing document is dropped";
    EXPECT_EQ(w.RecentFiles().Files(), QStringList({a, b}));
    TFrameImageTree& tree = w.Tree();
    const TTreeData* first = tree.NodeData(tree.VST()->model()->index(0, 0));
    const TTreeData* second = tree.NodeData(tree.VST()->model()->index(1, 0));
    ASSERT_TRUE(first && second);
    // 400 x 200 scaled by 64 / 400 = 0.16 gives 64 x 32, so the proportions are kept.
    EXPECT_EQ(first->Image.size(), QSize(64, 32)) << "the preview fitted into the small thumbnail";
    EXPECT_EQ(second->Image, CreateNoPreviewBitmap(64, 7));
    EXPECT_FALSE(w.MRUListIsBlank());

    // "Don't show again" and the system settings' choice are each other's opposite.
    EXPECT_FALSE(w.DontShowAgain().isChecked());
    // The host starts with Show set to true, which is why the box is unchecked; checking it must
    // pass false to the host.
    w.DontShowAgain().click();
    EXPECT_FALSE(host.Show);

    // A click on the second row opens it and moves it; the first row opens without re-adding.
    w.OpenEntry(b);
    // This host does not add b to the list again, so a is still the first row and is opened with
    // skipAddMRU set to true.
    w.OpenEntry(a);
    ASSERT_EQ(host.Opened.size(), 2u);
    EXPECT_EQ(host.Opened[0], std::make_pair(b.toStdString(), false));
    EXPECT_EQ(host.Opened[1], std::make_pair(a.toStdString(), true));

    // "Delete Entry" on a row, then "Clear all" on the background.
    w.OpenEntry(b);  // the menu's entry is the one last under the mouse
    MenuAction(w.EntryMenu(), "MI_DeleteEntry")->trigger();
    EXPECT_EQ(w.RecentFiles().Files(), QStringList({a}));
    MenuAction(w.BackgroundMenu(), "MI_ClearAll")->trigger();
    EXPECT_TRUE(w.RecentFiles().Files().isEmpty());
    EXPECT_TRUE(w.MRUListIsBlank());
    EXPECT_EQ(w.Tree().NodeCount(), 0);
}

TEST(FormWelcome, PreviewDecodedAtThumbnailSizeUnderALimit)
{
    QTemporaryDir dir;
    QImage big(1920, 1080, QImage::Format_RGB32);
    big.fill(Qt::white);
    {
        QPainter p(&big);
        // The left half becomes blue and the right half stays white, so the thumbnail can be
        // checked for its content as well as its size.
        p.fillRect(0, 0, 960, 1080, QColor(20, 20, 160));
    }
    const QString jpg = dir.filePath("big.jpg");
    ASSERT_TRUE(big.save(jpg, "JPG", 90));
    const QImage thumb = LoadPreviewThumbnail(jpg, 100);
    // 1080 * 100 / 1920 is 56.25, which becomes 56.
    ASSERT_EQ(thumb.size(), QSize(100, 56));
    EXPECT_LT(qBlue(thumb.pixel(10, 28)) - qRed(thumb.pixel(10, 28)), 255);
    // Ranges are used instead of exact colours because JPEG and the scaling both alter pixels: the
    // source has blue 160 and red 20 on the left.
    EXPECT_GT(qBlue(thumb.pixel(10, 28)), 120);
    EXPECT_GT(qRed(thumb.pixel(90, 28)), 220);
    // A small picture is never enlarged; a PNG that would need more memory than allowed is
    // refused; a file that is no picture gives nothing.
    EXPECT_EQ(LoadPreviewThumbnail(jpg, 4000).size(), QSize(1920, 1080));
    const QString png = dir.filePath("big.png");
    ASSERT_TRUE(big.save(png));
    EXPECT_TRUE(LoadPreviewThumbnail(png, 100, 4).isNull()) << "1920x1080x4 is more than 4 MB";
    // The same file loads under a higher limit, which shows that the refusal above came from the
    // memory needed, about 8.3 million bytes, and not from the file.
    EXPECT_EQ(LoadPreviewThumbnail(png, 100, 64).size(), QSize(100, 56));
    Touch(dir.filePath("no.jpg"));
    EXPECT_TRUE(LoadPreviewThumbnail(dir.filePath("no.jpg"), 100).isNull());
}

} // namespace
} // namespace quillora
