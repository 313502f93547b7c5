// The welcome window in the assembled program: the recent artworks a painter saved come back as
// rows with their previews, a document gone from the disk is dropped, a click opens one, the
// File menu lists them, and "Don't show again" holds over a restart. (An executable of its own:
// its user folder starts fresh.)
#include "ProgramFixture.h"

#include "engine/artwork/CurrentArtworkFile.h"
#include "foundation/LastUsed.h"
#include "foundation/ui/UIHelpers.h"
#include "panels/FrameImageTree.h"
#include "params/SettingsModel.h"
#include "services/FormHelp.h"
#include "services/FormWelcome.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace quillora::test {
namespace {

namespace fs = std::filesystem;

// The pixels of a picture that carry paint (darker than the paper).
long PaintedPixels(const TBitmap32& b)
{
    return long(std::count_if(b.Pixels().begin(), b.Pixels().end(), [](TColor32 p) {
        return (int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF)) / 3 < 225;
    }));
}

class WelcomeProgram : public TProgramFixture {
protected:
    TFormWelcome& Welcome() { return Program->Welcome(); }
    std::string Docs() { return Home() + "/docs"; }
    std::string RecentFilesTxt() { return Home() + "/Quillora/Quillora x64/RecentFiles.txt"; }

    // Saves the painting as the painter does through "Save As...", into docs/<name>.qaw.
    void SaveAs(const std::string& name)
    {
        const std::string file = Docs() + "/" + name + ".qaw";
        Commands().ChooseSaveFileName = [file](const std::string&, const std::string&) { return file; };
        ASSERT_TRUE(ChooseMenuItem("File", "Action_SaveAs"));
        Commands().WaitForSave();
        ASSERT_TRUE(fs::exists(file)) << file;
    }
    void Quit() { QuitFromTheFileMenu(); }
    const TTreeData* Row(int row)
    {
        QTreeView* view = Welcome().Tree().VST();
        return Welcome().Tree().NodeData(view->model()->index(row, 0));
    }
};

TEST_F(WelcomeProgram, RecentArtworksSavedOpenedListedAndKeptOverRestarts)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // A first start greets with the welcome panel: nothing has been saved yet.
    ASSERT_TRUE(WaitUntil([&] { return Welcome().isVisible(); }, 10000)) << "the welcome window did not show";
    EXPECT_TRUE(Welcome().MRUListIsBlank());
    Welcome().hide();

    // Three documents saved: each goes to the top of the list, its file and the File menu.
    fs::create_directories(Docs());
    ASSERT_NO_FATAL_FAILURE(MouseStroke());
    ASSERT_NO_FATAL_FAILURE(SaveAs("one"));
    ASSERT_NO_FATAL_FAILURE(MouseStroke({-1.5f, 0.8f}, {1.5f, 0.8f}));
    ASSERT_NO_FATAL_FAILURE(SaveAs("two & more"));
    ASSERT_NO_FATAL_FAILURE(SaveAs("three"));
    const QString one = QString::fromStdString(Docs() + "/one"), two = QString::fromStdString(Docs() + "/two & more"),
                  three = QString::fromStdString(Docs() + "/three"), missing = QString::fromStdString(Docs() + "/missing");
    EXPECT_EQ(Welcome().RecentFiles().Files(), QStringList({three, two, one}));
    TMRUFiles back;
    ASSERT_TRUE(back.LoadFromFile(QString::fromStdString(RecentFilesTxt())));
    EXPECT_EQ(back.Files(), QStringList({three, two, one})) << "written at once";
    QAction* menuFirst = MenuItem("File", "MRUItem1");
    QAction* menuSecond = MenuItem("File", "MRUItem2");
    ASSERT_TRUE(menuFirst && menuSecond);
    EXPECT_EQ(menuFirst->text(), "&1 " + three);
    EXPECT_EQ(menuSecond->text(), QString("&2 ") + Docs().c_str() + "/two && more");
    // Choosing one from the File menu opens it and moves it to the top.
    menuSecond->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Window().Session()->ArtworkFile().ArtworkName == "two & more"; }, 30000));
    EXPECT_EQ(Welcome().RecentFiles().Files(), QStringList({two, three, one}));
    Quit();

    // The next start: a list naming the three and one document that is gone; the second has
    // lost its preview.
    ASSERT_TRUE(fs::remove(two.toStdString() + "_preview.jpg"));
    {
        std::ofstream list(RecentFilesTxt(), std::ios::binary | std::ios::trunc);
        for (const QString& e : {one, missing, two, three}) list << e.toStdString() << "\r\n";
    }
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(WaitUntil([&] { return Welcome().isVisible(); }, 10000));
    ASSERT_EQ(Welcome().Tree().NodeCount(), 3);
    EXPECT_TRUE(ConsoleShows("Removing MRU entry: " + missing.toStdString()));
    EXPECT_EQ(Welcome().RecentFiles().Files(), QStringList({one, two, three}));
    const int thumb = Welcome().Tree().ThumbSize();
    for (int row : {0, 2}) {
        const QString preview = TFormWelcome::GetPreviewImageFileName(Welcome().RecentFiles().Files()[row]);
        const QImage scaled = QImage(preview).scaled(thumb, thumb, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        ASSERT_NE(Row(row), nullptr);
        EXPECT_LT(MeanDifference(Row(row)->Image.convertToFormat(QImage::Format_RGB32),
                                 scaled.convertToFormat(QImage::Format_RGB32)), 12.0)
            << "row " << row << ": its thumbnail is its preview";
    }
    EXPECT_EQ(Row(1)->Image, CreateNoPreviewBitmap(thumb, 7));
    // The window as the painter sees it: the rows show their thumbnails.
    LayOut();
    const QImage grab = Welcome().grab().toImage();
    GrabToPng(Welcome(), "welcome_recent");
    QTreeView* view = Welcome().Tree().VST();
    const QRect thumbCell = view->visualRect(view->model()->index(0, 0)).translated(view->viewport()->mapTo(&Welcome(), QPoint()));
    const QImage cell = grab.copy(thumbCell);
    EXPECT_GT(DistinctColours(cell), 20) << "the first row shows a picture, not a flat cell";

    // A click on the third row closes the window and opens the document, which then comes first.
    const QRect third = view->visualRect(view->model()->index(2, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, third.center());
    ASSERT_TRUE(WaitUntil([&] { return Window().Session()->ArtworkFile().ArtworkName == "three"; }, 30000));
    EXPECT_FALSE(Welcome().isVisible());
    EXPECT_EQ(Welcome().RecentFiles().Files(), QStringList({three, one, two}));

    // "Don't show again": the system settings' choice follows, and the next start shows no
    // welcome window but still knows the list and the thumbnail size chosen from its menu.
    Welcome().show();
    Welcome().BackgroundMenu().findChild<QAction*>("MI_Thumb_Medium")->trigger();
    EXPECT_EQ(Welcome().Tree().ThumbSize(), 100);
    ASSERT_TRUE(WaitUntil([&] { return Welcome().isVisible(); }, 5000));
    EXPECT_FALSE(Welcome().DontShowAgain().isChecked());
    QTest::mouseClick(&Welcome().DontShowAgain(), Qt::LeftButton, {},
                      QPoint(6, Welcome().DontShowAgain().height() / 2));
    EXPECT_FALSE(Window().Session()->Settings().Checked(TSettingId::sCheckBox_Show_Welcome));
    Quit();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(RunFrames(2));
    EXPECT_FALSE(Welcome().isVisible());
    EXPECT_TRUE(Welcome().Initialized());
    EXPECT_EQ(Welcome().ThumbSizeIndex(), 1);
    EXPECT_EQ(Welcome().RecentFiles().Files(), QStringList({three, one, two}));
    EXPECT_EQ(MenuItem("File", "MRUItem1")->text(), "&1 " + three);
}

// What the start's own parameters ask for arrives, and decides the welcome window: a painting
// named on the command line opens with no welcome window over it; a colour, or nothing, leaves
// the welcome window to greet.
TEST_F(WelcomeProgram, TheCommandLineDecidesTheWelcomeWindow)
{
    // The welcome window greets at start (an earlier test may have ticked "Don't show again").
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    Welcome().show();
    ASSERT_TRUE(WaitUntil([&] { return Welcome().isVisible(); }, 5000));
    if (Welcome().DontShowAgain().isChecked())
        QTest::mouseClick(&Welcome().DontShowAgain(), Qt::LeftButton, {}, QPoint(6, Welcome().DontShowAgain().height() / 2));
    ASSERT_TRUE(Window().Session()->Settings().Checked(TSettingId::sCheckBox_Show_Welcome));
    Welcome().hide();
    fs::create_directories(Docs());
    ASSERT_NO_FATAL_FAILURE(MouseStroke());
    ASSERT_NO_FATAL_FAILURE(SaveAs("from the command line"));
    const long savedPainted = PaintedPixels(Picture());
    ASSERT_GT(savedPainted, 500) << "the stroke left no mark";
    Quit();

    struct TStart {
        const char* Name;
        const char* Shot;  // the screen's picture: command_line_<Shot>.png
        std::vector<std::string> Arguments;
        bool Opens;        // the saved painting is open
        bool Welcomes;     // the welcome window shows
        TColor32 Colour;   // the brush's colour (0: not checked)
    };
    const std::string document = Docs() + "/from the command line.qaw";
    const TStart starts[] = {
        {"a painting", "painting", {document}, true, false, 0},
        {"nothing", "nothing", {}, false, true, 0},
        {"a colour", "colour", {"-c", "3366CC"}, false, true, 0xFF3366CCu},
        {"a painting's name without its extension", "stem", {Docs() + "/from the command line"}, true, false, 0},
    };
    for (const TStart& start : starts) {
        SCOPED_TRACE(start.Name);
        ASSERT_NO_FATAL_FAILURE(StartProgram(start.Arguments));
        EXPECT_EQ(Welcome().isVisible(), start.Welcomes);
        EXPECT_TRUE(Welcome().Initialized());
        TPaintingSession& s = *Window().Session();
        EXPECT_EQ(s.ArtworkFile().ArtworkName == "from the command line", start.Opens) << s.ArtworkFile().ArtworkName;
        const long painted = PaintedPixels(Picture());
        if (start.Opens) {
            // The saved stroke is on the paper again (still wet, it may have spread a little).
            EXPECT_GT(painted, savedPainted / 2);
            EXPECT_LT(painted, savedPainted * 2);
        } else {
            EXPECT_LT(painted, savedPainted / 10) << "a new painting";  // (the paper's grain has a few dark pixels)
        }
        if (start.Colour != 0) {
            const TVector4f c = s.Head().BrushLoading->DepositColorRGBA();
            const float want[3] = {float((start.Colour >> 16) & 0xFF) / 255.0f, float((start.Colour >> 8) & 0xFF) / 255.0f,
                                   float(start.Colour & 0xFF) / 255.0f};
            EXPECT_NEAR(c.x, want[0], 2.0f / 255.0f);
            EXPECT_NEAR(c.y, want[1], 2.0f / 255.0f);
            EXPECT_NEAR(c.z, want[2], 2.0f / 255.0f);
        }
        // The whole screen, as the painter sees it: the welcome window is a window of its own.
        LayOut();
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(QString::fromStdString(ScreenshotPath(std::string("command_line_") + start.Shot) + ".png"));
        Quit();
    }
}

// F1 shows the help window with the shortcut page the build made from the action table.
TEST_F(WelcomeProgram, F1ShowsTheShortcutPage)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    Welcome().hide();
    PressKey(Qt::Key_F1);
    TFormHelp& help = Program->Help();
    ASSERT_TRUE(WaitUntil([&] { return help.isVisible(); }, 5000)) << "F1 showed no help window";
    EXPECT_TRUE(help.Source().toLocalFile().endsWith("/Doc/Hotkeys English.htm")) << help.Source().toString().toStdString();
    const QString text = help.Browser().toPlainText();
    EXPECT_TRUE(text.contains("Keyboard shortcuts"));
    EXPECT_TRUE(text.contains("Ctrl+S")) << "the save shortcut is listed";
    EXPECT_TRUE(text.contains("Save artwork"));
    LayOut();
    GrabToPng(help, "help_shortcuts");
    QTest::keyClick(&help, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !help.isVisible(); }, 5000)) << "Escape closes it";
}

} // namespace
} // namespace quillora::test
