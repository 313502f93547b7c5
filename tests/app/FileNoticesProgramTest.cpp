// What the window shows while files and pictures are written, in the assembled program: the
// settings window's command buttons rest while a save runs, and a PNG copy to the clipboard says
// so on the hint line.

#include "ProgramFixture.h"

#include "files/FileIOManager.h"
#include "mainwindow/PictureAidsController.h"
#include "mainwindow/ScreenHint.h"
#include "settings/FormSettings.h"

#include <QTemporaryDir>

namespace quillora::test {
namespace {

class FileNotices : public TProgramFixture {
protected:
    // Runs act; for each console line written meanwhile, look(line) is called.
    template <class TAct, class TLook>
    void WatchingTheConsole(TAct act, TLook look)
    {
        Program->Console().OnAfterDisplay = [&](TConsole& console) { look(console.MemoLastLine()); };
        act();
        Program->Console().OnAfterDisplay = nullptr;
    }
    void TearDown() override
    {
        if (Program) Program->Console().OnAfterDisplay = nullptr;
        TProgramFixture::TearDown();
    }
};

// While the painting is written (Save As), the settings window's command buttons are off, so no
// second file command starts inside the save; afterwards they are on again.
TEST_F(FileNotices, TheCommandButtonsRestWhileASaveRuns)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(MouseStroke());
    ASSERT_NE(SettingsWindow(), nullptr);
    auto* grid = SettingsWindow()->findChild<QWidget*>("GridPanel_AppMenu");
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->isEnabled());
    PressKey(Qt::Key_F2);  // the menu page, where the painter sees them
    ASSERT_TRUE(WaitUntil([&] { return grid->isVisible(); }, 10000));
    QTemporaryDir dir;
    const QString file = dir.path() + "/Resting.qaw";
    Reply = [&](const TModalQuestion& q) { return q.Buttons.isEmpty() ? file : QString(); };
    int linesWhileBusy = 0, enabledWhileBusy = 0;
    WatchingTheConsole([&] { ASSERT_TRUE(ChooseMenuItem("File", "Action_SaveAs")); },
                       [&](const std::string&) {
                           if (!Commands().IO()->BusyOnFileIO()) return;
                           if (linesWhileBusy++ == 0) GrabToPng(*grid->window(), "notices-command-buttons-while-saving");
                           enabledWhileBusy += grid->isEnabled();
                       });
    ASSERT_TRUE(WaitUntil([&] { return !Commands().SaveInProgress(); }, 60000));
    Commands().WaitForSave();
    ASSERT_TRUE(QFileInfo::exists(file)) << "nothing was saved";
    EXPECT_GT(linesWhileBusy, 0) << "the save wrote no console line while busy";
    EXPECT_EQ(enabledWhileBusy, 0) << "the command buttons stayed on during the save";
    EXPECT_TRUE(grid->isEnabled()) << "the command buttons stayed off after the save";
}

// Ctrl+C, "Settled Paint": while the picture goes to the clipboard with its PNG copy the hint line
// says so; when it is there, the line says it is done.
TEST_F(FileNotices, APNGCopyToTheClipboardShowsItsHint)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(MouseStroke());
    Reply = [](const TModalQuestion& q) { return q.Buttons.contains("Settled Paint") ? QString("Settled Paint") : QString(); };
    std::string hintWhileCopying;
    WatchingTheConsole([&] { PressKey(Qt::Key_C, Qt::ControlModifier); },
                       [&](const std::string& line) {
                           if (line.find("CopyTexToClipboard()") != std::string::npos)
                               hintWhileCopying = Window().Aids().ScreenHint().Text();
                       });
    ASSERT_TRUE(WasAsked("What would you like to copy?"));
    EXPECT_EQ(hintWhileCopying, "Copying image as PNG to clipboard...");
    EXPECT_NE(Window().Aids().ScreenHint().Text().find("Image copied to clipboard"), std::string::npos)
        << Window().Aids().ScreenHint().Text();
}

} // namespace
} // namespace quillora::test
