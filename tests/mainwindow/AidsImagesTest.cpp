// Pictures in and out of the main window: imports to the three destinations (file, drop,
// paste), the paste command's table, the snapshot export (formats, the renderer's picture, a
// failing writer) and the clipboard copies, read back by another program (xclip).
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "FormMainFixture.h"
#include "engine/artwork/Paper.h"
#include "engine/gpu/GLMatLibPingPong.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "files/ArtworkExport.h"
#include "files/ImageFiles.h"
#include "files/Snapshotter.h"
#include "files/ui/DialogImportOptions.h"
#include "foundation/Files.h"
#include "foundation/LastUsed.h"
#include "gl/GLTextureTransfer.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/ScreenHint.h"
#include "panels/refimage/UIRefImage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace quillora {
namespace {

namespace fs = std::filesystem;
using test::WaitUntil;

// Runs a program to its end and returns its standard output. A program that doesn't start within 5
// s or finish within 30 s gives an empty string and status -1, so a caller that passes no status
// sees such a failure just as missing output.
std::string RunTool(const QString& program, const QStringList& args, int* status = nullptr)
{
    QProcess p;
    p.start(program, args);
    // The second wait is reached only when the program started. On a timeout the function returns
    // with the process still running, and QProcess kills it as p goes out of scope.
    if (!p.waitForStarted(5000) || !p.waitForFinished(30000)) {
        if (status) *status = -1;
        return {};
    }
    if (status) *status = p.exitCode();
    return p.readAllStandardOutput().toStdString();
}

// Reads in binary mode, so the bytes compare exactly with those written. A file that can't be
// opened gives an empty string, not an error.
std::string ReadBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A missing file arrives at DecodeImage as empty bytes, since ReadBytes reports no error of its
// own.
TBitmap32 ReadPicture(const std::string& file) { return DecodeImage(ReadBytes(file), 1 << 14); }

// The canvas issue's tolerance: mean within 1/255, 99.9 % of pixels within 3/255.
::testing::AssertionResult Matches(const TBitmap32& a, const TBitmap32& b)
{
    // Two empty pictures count as a failure, not as a match. This also keeps the pixel count below
    // from being zero when it is divided by.
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Empty())
        return ::testing::AssertionFailure() << "sizes " << a.Width() << "x" << a.Height() << " and " << b.Width() << "x" << b.Height();
    double sum = 0;
    std::size_t within = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            // The two measures look at a pixel differently: sum gathers the differences of its
            // four channels, worst keeps the largest one. A pixel that is off by 4 in one channel
            // adds just 4 to the sum but already falls outside the limit of 3.
            int worst = 0;
            for (int k = 0; k < 4; ++k) {
                // Both pictures are shifted alike, so the order of the channels doesn't matter
                // here. The casts to int come before the subtraction, because an unsigned
                // difference would wrap instead of going negative.
                const int e = std::abs(int((a.Pixel(x, y) >> (8 * k)) & 0xFF) - int((b.Pixel(x, y) >> (8 * k)) & 0xFF));
                sum += e;
                worst = std::max(worst, e);
            }
            within += worst <= 3;
        }
    // For a 100 x 100 picture n is 10000: the channel differences may add up to 40000 (a mean of
    // 1), and at most 10 pixels may differ by more than 3. Both limits must hold, so neither a
    // faint overall shift nor a small wrong patch slips through on the other's account.
    const double n = double(a.Width()) * a.Height(), mean = sum / (4 * n), share = within / n;
    if (mean <= 1.0 && share >= 0.999) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "mean " << mean << ", within 3: " << share;
}

// Takes one byte out of a packed colour. As the tests use it, shift 16 is red, 8 is green, 0 is
// blue and 24 is alpha: 0x20, 0x40 and 0xC0 for the blue test picture.
int Channel(TColor32 c, int shift) { return int((c >> shift) & 0xFF); }

// The shared ground of these tests: a window with its frames paused, a plain blue picture on disk,
// and scripted answers to modal questions. A test that needs running frames pops the pause and
// pushes it again afterwards.
class Aids : public test::TFormMainFixture {
protected:
    void SetUp() override
    {
        MakeForm(false);
        // A fatal failure here ends SetUp and the test body is skipped, but TearDown still runs,
        // which is why that one checks Form before using it.
        ASSERT_TRUE(Form->Aids().OverlayPanel());
        // SaveName is read when the save command asks for a name, not now, so a test sets it
        // before it triggers the save.
        Form->Commands().ChooseSaveFileName = [this](const std::string&, const std::string&) { return SaveName; };
        // A picture made by another program.
        Pic = Dir.filePath("pic.png").toStdString();
        int status = 0;
        // The tests rely on both the size and the colour: 64 x 48 shows up in the import dialog's
        // caption and in the enlarged 128 x 96 panel picture, and the colour gives the expected
        // channel values.
        RunTool("convert", {"-size", "64x48", "xc:#2040C0", QString::fromStdString(Pic)}, &status);
        ASSERT_EQ(status, 0) << "ImageMagick's convert is installed by scripts/install-deps";
        Form->PushPauseGPU();  // the tests run the frames they need themselves
    }
    void TearDown() override
    {
        // The fault hook goes first, so that a save still under way and the rest of the teardown
        // don't meet an injected disk error. It may also hold references to locals of a test that
        // has already returned.
        TFileFaultSeam::Hook() = {};
        // A save can outlive the command that began it. Waiting here lets it end while the window
        // and the temporary folder still exist.
        if (Form) Form->Commands().WaitForSave();
        test::TFormMainFixture::TearDown();
    }
    // Every question answered in turn by the next answer (the last one repeats).
    void Answer(std::vector<QString> answers)
    {
        // The list must hold at least one answer, since the handler indexes it without a check.
        // Asked is not cleared here, so a second call within one test goes on from the number of
        // questions already recorded.
        Answers = std::move(answers);
        TModalAnswerer::SetHandler([this](const TModalQuestion& q) {
            // Answered before the question is recorded, so the paper size sheet uses up no answer
            // and doesn't show in the counts that tests make of Asked.
            if (q.Caption == "Set Paper Size") return QStringLiteral("OK");  // New's sheet as it was
            Asked.push_back(q);
            // The question was pushed just above, so the first one has index 0. With two answers
            // the third question gets min(2, 1) = 1, the last answer again.
            const std::size_t i = std::min(Asked.size() - 1, Answers.size() - 1);
            return Answers[i];
        });
    }
    TPaintingSession& S() { return *Form->Session(); }
    // The size of the paint grid is the output size for both Snapshot and Params, so exports and
    // snapshots have one pixel per paint cell.
    TDim2D PaintDim() { return S().Sim().GridDim(TSimGrid::sgPaint); }
    TBitmap32 Snapshot()
    {
        // Reading the painting needs the canvas context. Event handling or an export in between
        // may have left another one current, so it is set on each call.
        Form->Canvas()->makeCurrent();
        // The whole picture at paint size and without alpha. Two such pictures taken at different
        // moments can be compared pixel by pixel.
        return Form->Aids().Snapshotter().CreateSnapShotBitmap(PaintDim(), MakeOutputRenderMode(TAlphaMode::amNoAlpha, false),
                                                        TSnapPartMode::smWhole);
    }
    // The tests look for an imported picture in the middle of the paper, so one pixel there tells
    // whether it arrived.
    TColor32 Centre(const TBitmap32& b) { return b.Pixel(b.Width() / 2, b.Height() / 2); }
    std::vector<TMapDump> Maps()
    {
        // The maps hold the painting's own data, where a snapshot holds its rendered look.
        // Comparing both finds a change that one of them alone would not show. The read needs the
        // canvas context as well.
        Form->Canvas()->makeCurrent();
        return S().ReadMaps();
    }
    // Parameters for an export with the same size and render mode as Snapshot, so that just the
    // file format varies between callers.
    TSnapshotParams Params(TOutputFormat format)
    {
        TSnapshotParams p;
        p.OutputDim = PaintDim();
        p.FormatIndex = format;
        p.RenderMode = MakeOutputRenderMode(TAlphaMode::amNoAlpha, false);
        return p;
    }

    // The folder is removed together with the fixture, and with it the pictures, documents and
    // pipes that the tests create.
    QTemporaryDir Dir;
    std::string Pic, SaveName;
    std::vector<QString> Answers;
    // The questions in the order they came, recorded by Answer's handler. A test that installs a
    // handler of its own has to fill this itself if it wants to check it.
    std::vector<TModalQuestion> Asked;
};

// ---- imports

struct TImportRow {
    // Becomes part of the test's name, where GoogleTest takes no spaces. That is why it stands
    // apart from the button's text.
    const char* Name;
    const char* Button;  // of the import dialog
};

class AidsImport : public Aids, public testing::WithParamInterface<TImportRow> {};

// One body serves the three destinations, and the button's text picks the checks. It imports
// through the menu, looks at the picture, undoes the import and, for the two reference pictures,
// redoes it and compares again.
TEST_P(AidsImport, FileLandsWhereChosenAndUndoesInOneStep)
{
    const std::string button = GetParam().Button;
    const TBitmap32 before = Snapshot();
    const std::vector<TMapDump> mapsBefore = Maps();
    // The count is taken as a starting point, so the check below is for exactly one new step,
    // whatever the history held before.
    const int undos = S().Undo().UndoCount();
    // The menu command: the open dialog answered with the file, then the import dialog.
    Answer({QString::fromStdString(Pic), QString::fromStdString(button)});
    Form->Commands().Action("Action_ImportAsReference")->trigger();
    // Fatal on purpose: the next line reads Asked[1]. Both dialogs have been answered by now,
    // because trigger returns only after the command has run.
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_TRUE(Asked[1].Caption.startsWith("Image Import (64 x 48 px)")) << Asked[1].Caption.toStdString();
    EXPECT_EQ(S().Undo().UndoCount(), undos + 1);
    EXPECT_TRUE(Form->Commands().NeedPromptSave());
    const TBitmap32 after = Snapshot();
    // The corner pixel stands for paper that the small picture in the middle doesn't reach.
    const TColor32 c = Centre(after), corner = after.Pixel(2, 2);
    // The picture's blue exceeds its red by 192 - 32 = 160. A gap of 40 leaves room for the way
    // paint and paper alter the colour, while a neutral grey or white with equal channels would
    // fail.
    if (button == "Settled Paint") {
        // Paint in the middle (one picture texel per dry-mask texel), the paper around it.
        EXPECT_GT(Channel(c, 0), Channel(c, 16) + 40) << std::hex << c;
        EXPECT_EQ(corner, before.Pixel(2, 2));
    } else if (button == "Ref. Image") {
        EXPECT_TRUE(S().Support().Overlay.Loaded);
        // The overlay is held to the picture's own colour within 3 steps for each channel. The
        // settled paint and the background are held just to being clearly blue.
        EXPECT_NEAR(Channel(c, 16), 0x20, 3) << std::hex << c;
        EXPECT_NEAR(Channel(c, 8), 0x40, 3);
        EXPECT_NEAR(Channel(c, 0), 0xC0, 3);
    } else {
        EXPECT_TRUE(S().Support().Underlay.Loaded);
        EXPECT_GT(Channel(c, 0), Channel(c, 16) + 40) << std::hex << c;
    }
    test::GrabToPng(*Form, std::string("import_") + GetParam().Name);
    // One undo puts maps and picture back bit for bit (the overlay and background steps).
    ASSERT_TRUE(Form->DoUserUndo());
    // The exact comparison applies to the overlay and the background. Undone paint is compared
    // with the tolerance of Matches in the other branch.
    if (button != "Settled Paint") {
        EXPECT_EQ(Snapshot(), before);
        EXPECT_TRUE(Maps() == mapsBefore);
        EXPECT_FALSE(S().Support().Overlay.Loaded);
        EXPECT_FALSE(S().Support().Underlay.Loaded);
        // The panel follows the picture back and forth.
        TUIRefImage* panel = button == "Ref. Image" ? Form->Aids().OverlayPanel() : Form->Aids().UnderlayPanel();
        EXPECT_FALSE(panel->PanelEnabled());
        ASSERT_TRUE(Form->DoUserRedo());
        EXPECT_TRUE(panel->PanelEnabled());
        EXPECT_EQ(panel->ImageWidth(), 128);  // 64 x 48 is enlarged to 128 x 96
        // The picture is one plain colour, so enlarging it must leave the colour untouched and the
        // comparison can be exact.
        EXPECT_EQ(panel->Picture().pixel(10, 10), qRgb(0x20, 0x40, 0xC0));
        // The redo has to bring back the very picture seen after the import, not just a similar
        // one.
        EXPECT_EQ(Snapshot(), after);
    } else {
        EXPECT_TRUE(Matches(Snapshot(), before));
    }
}

// The last argument names each instance after its row, so a failure reads as SettledPaint, Overlay
// or Background instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Destinations, AidsImport,
                         testing::Values(TImportRow{"SettledPaint", "Settled Paint"}, TImportRow{"Overlay", "Ref. Image"},
                                         TImportRow{"Background", "Background"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The import gets the file's path directly, so the import dialog is the one question expected.
// Cancelling it must leave the undo count, the overlay and the unsaved-changes flag as they were.
TEST_F(Aids, CancelledImportDialogChangesNothing)
{
    const int undos = S().Undo().UndoCount();
    Answer({"Cancel"});
    Form->Aids().ImportImageFileWithOptions(Pic);
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_EQ(S().Undo().UndoCount(), undos);
    EXPECT_FALSE(S().Support().Overlay.Loaded);
    EXPECT_FALSE(Form->Commands().NeedPromptSave());
}

TEST_F(Aids, DroppedPictureGoesToTheOverlay)
{
    Answer({"Ref. Image"});
    // No drag operation takes over this object, so the test deletes it itself. That can happen
    // right after the second sendEvent, as sendEvent returns only once the event has been handled.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(Pic))});
    const QPointF at(50, 50);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // In a real drag, Qt delivers a drop to a widget that accepted the drag first. Sending events
    // directly bypasses that, so the acceptance is checked by hand before the drop is sent.
    QApplication::sendEvent(Form->Canvas(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form->Canvas(), &drop);
    delete data;
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(S().Support().Overlay.Loaded);
    EXPECT_EQ(Form->Aids().OverlayPanel()->ImageFilename(), Pic);
}

TEST_F(Aids, PastedPictureAsSettledPaintAndWithoutTheDialog)
{
    // The same size and colour as the picture on disk, so the colour check is the one used for an
    // imported file.
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(QColor(0x20, 0x40, 0xC0));
    QApplication::clipboard()->setImage(picture);
    const TBitmap32 before = Snapshot();
    Answer({"Settled Paint"});
    Form->Commands().Action("Action_Paste")->trigger();
    ASSERT_EQ(Asked.size(), 1u);
    const TColor32 c = Centre(Snapshot());
    EXPECT_GT(Channel(c, 0), Channel(c, 16) + 40) << std::hex << c;
    // Rules out that the middle of the paper had this colour already before the paste.
    EXPECT_NE(Centre(before), c);
    // With the dialog off, the last destination is used.
    Form->Aids().ShowImageImportDialog = false;
    // The paste above stored its destination: 1 stands for the settled paint chosen in the dialog.
    // Setting 0 by hand then sends the next paste to the overlay, which shows that the stored
    // value decides and not the earlier answer.
    EXPECT_EQ(Form->Aids().ImportDestination, 1);
    Form->Aids().ImportDestination = 0;
    Form->Commands().Action("Action_Paste")->trigger();
    // Still the one question from the first paste, so the second paste ran without a dialog.
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(S().Support().Overlay.Loaded);
    EXPECT_EQ(S().Support().Overlay.TargetDim, (TDim2D{64, 48}));
}

TEST_F(Aids, FailedPasteKeepsTheOverlayPicture)
{
    // The first answer belongs to the import dialog, the second closes the error message of the
    // failed paste.
    Answer({"Ref. Image", "OK"});
    Form->Aids().ImportImageFileWithOptions(Pic);
    ASSERT_TRUE(S().Support().Overlay.Loaded);
    const TDim2D dim = S().Support().Overlay.Dim();
    const int undos = S().Undo().UndoCount();
    // Putting text on the clipboard replaces whatever was there, so the panel finds no picture to
    // paste.
    QApplication::clipboard()->setText("no picture");
    // Calls the panel's own paste, not the menu command. The menu command also takes text, as a
    // colour or a file name, and would go another way.
    EXPECT_FALSE(Form->Aids().OverlayPanel()->PasteFromClipboard());
    EXPECT_TRUE(S().Support().Overlay.Loaded);
    EXPECT_EQ(S().Support().Overlay.Dim(), dim);
    EXPECT_EQ(Form->Aids().OverlayPanel()->ImageFilename(), Pic);
    EXPECT_EQ(S().Undo().UndoCount(), undos);
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_TRUE(Asked[1].Text.contains("Error pasting image from clipboard")) << Asked[1].Text.toStdString();
}

// ---- files that are no pictures to read

struct THostileRow {
    const char* Name;
    const char* Kind;  // "huge" (a valid picture made 5 GiB long), "fifo", "zero" (/dev/zero)
    const char* Way;   // "paste" (the file's name on the clipboard), "drop" (on the canvas) or "menu"
    bool Dialog;       // the import dialog shown (else the settled paint goes straight in)
};

class AidsHostile : public Aids, public testing::WithParamInterface<THostileRow> {};

// Each is refused with a message naming the file; the program runs on and the painting, its
// undo steps and the reference pictures are as they were.
TEST_P(AidsHostile, IsRefusedAndThePaintingStaysAsItWas)
{
    const THostileRow& r = GetParam();
    const std::string kind = r.Kind;
    std::string file;
    if (kind == "huge") {
        file = Dir.filePath("huge.png").toStdString();
        // The copy begins as a valid picture and just its length changes. The shift is done in 64
        // bits, as 5 << 30 is 5368709120 and doesn't fit a 32-bit int.
        fs::copy_file(Pic, file);
        fs::resize_file(file, std::uint64_t(5) << 30);  // sparse: no disk used
    } else if (kind == "fifo") {
        file = Dir.filePath("pipe.png").toStdString();
        // Opening a pipe for reading normally blocks until a writer appears, and here none does.
        // An import that simply opened the file would hang the test instead of failing it.
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
        // Reading this device never reaches an end, so an import that read up to the end of the
        // file would not return.
        file = "/dev/zero";
    }
    Form->Aids().ShowImageImportDialog = r.Dialog;
    // With the dialog off this value decides the destination. With the dialog on, the handler
    // below answers with the same one, so the rows differ just in the way they get there.
    Form->Aids().ImportDestination = int(TImportDestination::idSettledPaint);
    // Answers by caption instead of by order, because the number of questions differs between
    // rows: the menu asks for a file first, and the import dialog doesn't appear in the rows that
    // switch it off. The file name is captured by copy.
    TModalAnswerer::SetHandler([this, file](const TModalQuestion& q) {
        Asked.push_back(q);
        if (q.Caption == "Import to Artwork") return QString::fromStdString(file);  // the open dialog
        return q.Caption.startsWith("Image Import") ? QString("Settled Paint") : QString("OK");
    });
    const TBitmap32 before = Snapshot();
    const int undos = S().Undo().UndoCount();
    if (std::string(r.Way) == "menu") {
        Form->Commands().Action("Action_Import_To_Artwork")->trigger();
    } else if (std::string(r.Way) == "paste") {
        QApplication::clipboard()->setText(QString::fromStdString(file));
        Form->Commands().Action("Action_Paste")->trigger();
    } else {
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form->Canvas(), &enter);
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form->Canvas(), &drop);
        delete data;
    }
    ASSERT_FALSE(Asked.empty()) << "the user is told";
    // The refusal is expected to be the last question, whatever dialogs came before it.
    const QString said = Asked.back().Text;
    EXPECT_TRUE(said.contains(QString::fromStdString(file))) << said.toStdString();
    // Either wording is accepted for each row. The length suits the first, the pipe and the device
    // suit the second.
    EXPECT_TRUE(said.contains("too large") || said.contains("not a regular file")) << said.toStdString();
    // The program runs on: its frames step again once the test lets them.
    Form->PopPauseGPU();
    EXPECT_TRUE(AFrameRuns()) << "the program runs on";
    // Paused again before the comparison below, so the fixture's pause is back in place for the
    // rest of the test and for TearDown.
    Form->PushPauseGPU();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(S().Undo().UndoCount(), undos);
    EXPECT_FALSE(S().Support().Overlay.Loaded);
    EXPECT_FALSE(Form->Commands().NeedPromptSave());
}

// A selection, not the full cross of kinds, ways and dialog settings. Each kind is tried by paste
// and by drop, and the huge file also from the menu.
INSTANTIATE_TEST_SUITE_P(
    Files, AidsHostile,
    testing::Values(THostileRow{"HugePasted", "huge", "paste", true}, THostileRow{"HugePastedNoDialog", "huge", "paste", false},
                    THostileRow{"HugeDropped", "huge", "drop", true}, THostileRow{"FifoPasted", "fifo", "paste", true},
                    THostileRow{"FifoDroppedNoDialog", "fifo", "drop", false}, THostileRow{"ZeroPasted", "zero", "paste", true},
                    THostileRow{"ZeroDropped", "zero", "drop", false}, THostileRow{"HugeImportedFromTheMenu", "huge", "menu", true}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- the paste command

struct TPasteRow {
    const char* Name;
    const char* Text;
    bool SetsColour;
};

class AidsPaste : public Aids, public testing::WithParamInterface<TPasteRow> {};

TEST_P(AidsPaste, OnlySixCapitalHexDigitsSetAColour)
{
    const TPasteRow& r = GetParam();
    const TColor before = S().Head().BrushLoading->DepositColor();
    // Counts the log lines that begin with "Color Input"; rfind with position 0 matches at the
    // start of the line only. The test compares the count before and after, so lines logged
    // earlier don't matter.
    auto inputs = [&] {
        return std::count_if(Form->Commands().LogLines().begin(), Form->Commands().LogLines().end(),
                             [](const std::string& l) { return l.rfind("Color Input", 0) == 0; });
    };
    const auto was = inputs();
    QApplication::clipboard()->setText(r.Text);
    Form->Commands().Action("Action_Paste")->trigger();
    // A row that sets a colour must log exactly one input. The resulting colour value isn't
    // compared; for the other rows the deposit colour must stay as it was.
    EXPECT_EQ(inputs() - was, r.SetsColour ? 1 : 0);
    if (!r.SetsColour) {
        EXPECT_EQ(S().Head().BrushLoading->DepositColor(), before);
    }
    EXPECT_TRUE(Asked.empty());
}

// Each refused row departs from six capital hex digits in its own way: small letters, a leading
// hash, too few digits, one too many, or plain words.
INSTANTIATE_TEST_SUITE_P(Rows, AidsPaste,
                         testing::Values(TPasteRow{"Capitals", "FF8000", true}, TPasteRow{"Lower", "ff8000", false},
                                         TPasteRow{"Hash", "#FF8000", false}, TPasteRow{"Three", "ABC", false},
                                         TPasteRow{"Seven", "FF80000", false}, TPasteRow{"Words", "hello", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Aids, PastedArtworkPathOpensItAfterTheSavePrompt)
{
    // Must be set before the save command runs, because the fixture's file name callback returns
    // it.
    SaveName = Dir.filePath("Pasted.qaw").toStdString();
    Form->Commands().Action("Action_Save_Artwork")->trigger();
    // The file can be looked for only after the save has ended, as the command may return before
    // that.
    Form->Commands().WaitForSave();
    ASSERT_TRUE(fs::exists(SaveName));
    Answer({"Discard"});
    Form->Commands().Action("ActionNew")->trigger();
    // Sets the unsaved-changes flag by hand, so the paste has something to ask about although
    // nothing was painted on the new sheet.
    Form->SetNeedPromptSave(true);
    QApplication::clipboard()->setText(QString::fromStdString(SaveName));
    Form->Commands().Action("Action_Paste")->trigger();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.contains("Save artwork before proceeding?")) << Asked[0].Text.toStdString();
    // S() fetches the session anew, so this looks at the painting the window holds after the
    // paste.
    EXPECT_EQ(S().ArtworkFile().FilenameWithFullPath, SaveName);
}

// ---- export

struct TExportRow {
    const char* Name;
    TOutputFormat Format;
    const char* Ext;
    // The type name that ImageMagick's identify prints for the format, which can differ from the
    // file's extension: JPEG for a .jpg file.
    const char* Identify;
};

class AidsExport : public Aids, public testing::WithParamInterface<TExportRow> {};

// The file's name is handed over directly, so no save dialog takes part. The written file is then
// judged by another program and not by the code that wrote it.
TEST_P(AidsExport, IdentifyReportsTypeAndSize)
{
    const TExportRow& r = GetParam();
    const std::string file = Dir.filePath(QString("snap.") + r.Ext).toStdString();
    TLastUsed last;
    // The stored format is one above the enum's value. The tests that export a PNG through the
    // dialogs set it to 1.
    last.SnapshotFormat = int(r.Format) + 1;
    ASSERT_TRUE(Form->Aids().UserSaveArtWorkSnapshot(file, Params(r.Format), last, false, nullptr));
    EXPECT_EQ(Form->Aids().SnapshotsSaved(), 1);
    const TDim2D d = PaintDim();
    // The format string yields type, width and height with single blanks between them, so a JPEG
    // of 640 by 480 would read "JPEG 640 480".
    EXPECT_EQ(RunTool("identify", {"-format", "%m %w %h", QString::fromStdString(file)}),
              std::string(r.Identify) + " " + std::to_string(d.Width) + " " + std::to_string(d.Height));
    // PNG stores pixels without loss, so differences found here come from the two ways of
    // rendering and not from the file format.
    if (r.Format == TOutputFormat::ofPNG) {
        // The renderer's picture of the same painting.
        const std::string rendered = Dir.filePath("rendered.png").toStdString();
        Form->Canvas()->makeCurrent();
        S().RenderToPNG(rendered);
        EXPECT_TRUE(Matches(ReadPicture(file), ReadPicture(rendered)));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, AidsExport,
                         testing::Values(TExportRow{"PNG", TOutputFormat::ofPNG, "png", "PNG"},
                                         TExportRow{"JPEG", TOutputFormat::ofJPG, "jpg", "JPEG"},
                                         TExportRow{"BMP", TOutputFormat::ofBMP, "bmp", "BMP"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The overload without a file name asks for one. The first answer is the path for the save dialog,
// the second closes the dialog that follows a finished export.
TEST_F(Aids, ExportThroughTheDialogsCountsAndRemembersTheFolder)
{
    const std::string file = Dir.filePath("dialog.png").toStdString();
    TLastUsed last;
    last.SnapshotFormat = 1;
    Answer({QString::fromStdString(file), "OK"});
    ASSERT_TRUE(Form->Aids().UserSaveArtWorkSnapshot(Params(TOutputFormat::ofPNG), last, false));
    EXPECT_TRUE(fs::exists(file));
    // What is remembered is the folder, without the file's name. The export writes it into the
    // caller's object.
    EXPECT_EQ(last.LastSnapshotPath, Dir.path().toStdString());
    EXPECT_EQ(Form->Aids().SnapshotsSaved(), 1);
    ASSERT_EQ(Asked.size(), 2u);  // the save dialog, then the ready dialog
}

// The export dialog as a painter meets it (File menu, "Save..."): its preview shows the
// painting, the chosen WEBP kind decides the file's whatever the name's case, and a layered PSD
// carries the paper's layer when "Paper texture layer" is ticked. Read back by ImageMagick.
struct TDialogExportRow {
    const char* Name;
    const char* Format;  // the dialog's "Save as" item
    // The extension matters too: the TIFF row picks PNG in the list and gets a TIFF file by its
    // name.
    const char* File;
    bool PaperLayer;
};
// GoogleTest uses this to print the row in its messages. Without it the struct would be shown as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const TDialogExportRow& r) { return os << r.Name; }
class AidsDialogExport : public Aids, public testing::WithParamInterface<TDialogExportRow> {};

// Works in two stages: the handler operates the real export dialog and grabs its preview, then the
// written file is examined with identify or by its bytes.
TEST_P(AidsDialogExport, WritesWhatTheDialogShowsAndChose)
{
    const TDialogExportRow& row = GetParam();
    Answer({"Settled Paint"});
    Form->Aids().ImportImageFileWithOptions(Pic);  // something to see
    const std::string file = Dir.filePath(row.File).toStdString();
    QImage preview;
    std::vector<QString> asked;
    // Replaces the handler set by Answer and captures locals by reference. It is therefore removed
    // right after the command, before those locals go away.
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) -> QString {
        asked.push_back(q.Caption);
        // The export dialog and the file dialog after it carry the same caption. The first
        // question is taken for the export dialog, and a later one with this caption gets the
        // file's path.
        if (q.Caption == "Snapshot Export" && asked.size() == 1) {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return "Cancel ";
            auto* saveAs = dialog->findChild<QComboBox*>("ComboBox_SaveAs");
            saveAs->setCurrentIndex(saveAs->findText(row.Format));
            if (auto* paper = dialog->findChild<QCheckBox*>("CheckBox_IncludePaperLayer")) paper->setChecked(row.PaperLayer);
            // Lets the pending repaint happen, so the preview is grabbed after the choices above
            // have taken effect.
            QApplication::processEvents();
            if (QWidget* thumb = dialog->findChild<QWidget*>("GLSceneViewer_Thumb")) preview = thumb->grab().toImage();
            return "Save...";
        }
        if (q.Caption == "Snapshot Export") return QString::fromStdString(file);  // the file dialog
        return q.Default.isEmpty() ? QStringLiteral("OK") : q.Default;
    });
    Form->Commands().Action("Action_Export_Snapshot")->trigger();
    TModalAnswerer::SetHandler({});
    ASSERT_TRUE(fs::exists(file)) << "asked: " << asked.size();

    // The preview: the imported blue shows in the middle of the sprite, not only the checkerboard.
    ASSERT_FALSE(preview.isNull());
    // Same measure as for the imports: blue must lead red by more than 40. The checkerboard alone,
    // being without a blue cast, would not pass.
    const QColor mid = preview.pixelColor(preview.width() / 2, preview.height() / 2);
    EXPECT_GT(mid.blue(), mid.red() + 40) << "preview centre " << mid.name().toStdString();
    if (std::getenv("QUILLORA_TEST_GRABS")) preview.save(QString::fromStdString("/tmp/quillora_export_preview_" + std::string(row.Name) + ".png"));

    int status = 0;
    const std::string verbose = RunTool("identify", {"-verbose", QString::fromStdString(file)}, &status);
    ASSERT_EQ(status, 0) << verbose;
    const std::string fmt = std::string(row.Format);
    if (fmt == "WEBPLL" || fmt == "WEBP") {
        const std::string bytes = ReadBytes(file);
        // A WebP file begins with "RIFF", four bytes of length and "WEBP", so its first chunk's
        // name stands at byte 12: "VP8L" for lossless data. The length is checked first because
        // compare throws when the position lies beyond the end.
        const bool lossless = bytes.size() > 16 && bytes.compare(12, 4, "VP8L") == 0;
        EXPECT_EQ(lossless, fmt == "WEBPLL") << bytes.substr(12, 4);
        // The second witness is ImageMagick's own report: quality 100 is expected for the lossless
        // kind and must be missing for the lossy one.
        EXPECT_EQ(verbose.find("Quality: 100") != std::string::npos, fmt == "WEBPLL");
    } else if (std::string(row.File).ends_with(".tiff")) {
        EXPECT_NE(verbose.find("Format: TIFF"), std::string::npos) << verbose.substr(0, 200);
    } else if (fmt == "PSD") {
        // Compares two truth values, so the test fails both when a ticked paper layer is missing
        // and when an unticked one is written.
        EXPECT_EQ(verbose.find("label: Paper Shade") != std::string::npos, row.PaperLayer) << verbose.substr(0, 400);
        EXPECT_NE(verbose.find("label: Paint 1"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, AidsDialogExport,
                         testing::Values(TDialogExportRow{"LosslessWebpLowerCase", "WEBPLL", "x.webp", false},
                                         TDialogExportRow{"LossyWebp", "WEBP", "y.webp", false},
                                         TDialogExportRow{"TiffByItsName", "PNG", "flat.tiff", false},
                                         TDialogExportRow{"PsdWithPaper", "PSD", "layered.psd", true},
                                         TDialogExportRow{"PsdWithoutPaper", "PSD", "bare.psd", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Batch output from the export dialog (a beta feature): each input of a folder is loaded into the
// window, played when it is a recording, and written with the dialog's choices; a broken input
// is skipped and the run goes on.
class AidsBatch : public Aids {
protected:
    // What one run of the dialogs left behind. Its Asked holds captions alone and is separate from
    // the fixture's member of the same name, which RunBatch leaves untouched.
    struct TBatchRun {
        bool ButtonShown = false;
        std::vector<QString> Asked;
        QString Skipped;  // the batch form's skipped count
    };
    // Opens the export dialog, presses "Batch output...", runs the batch over inDir's inputs of a
    // kind (the batch form's source list index) into outDir, and closes both windows.
    TBatchRun RunBatch(int beta, int kind, const std::string& inDir, const std::string& outDir)
    {
        // Set before the export dialog opens, since the button's visibility is read as soon as the
        // dialog is up.
        S().Settings().SetItemIndex(TSettingId::sComboBox_Beta_Level, beta);
        TBatchRun run;
        TModalAnswerer::SetHandler([&](const TModalQuestion& q) -> QString {
            run.Asked.push_back(q.Caption);
            QWidget* dialog = QApplication::activeModalWidget();
            // The file dialog uses the same caption but has no batch button, so finding the button
            // tells that this is the export dialog.
            if (q.Caption == "Snapshot Export" && dialog && dialog->findChild<QPushButton*>("Button_BatchOutput")) {
                auto* button = dialog->findChild<QPushButton*>("Button_BatchOutput");
                run.ButtonShown = button->isVisible();
                // The click opens the batch form and returns after it has closed. Meanwhile this
                // same handler is entered again for the form and for messages of the run; only
                // then is the export dialog cancelled below.
                if (run.ButtonShown) button->click();
                return "Cancel ";
            }
            // Messages of the batch run can share the beginning of this caption, so the object
            // name is needed to pick out the form itself.
            if (q.Caption.startsWith("Batch Process") && dialog && dialog->objectName() == "FormBatchProcess") {
                dialog->findChild<QComboBox*>("ComboBox_SrcFileType")->setCurrentIndex(kind);
                // Without a time stamp the output is named after the input alone, which lets the
                // tests expect "blue.png" and "head.png".
                dialog->findChild<QCheckBox*>("CheckBox_IncludeTimeStampInFilename")->setChecked(false);
                dialog->findChild<QLineEdit*>("JvDirectoryEdit_OutputFolder")->setText(QString::fromStdString(outDir));
                dialog->findChild<QLineEdit*>("JvDirectoryEdit_InputFolder")->setText(QString::fromStdString(inDir));
                dialog->findChild<QPushButton*>("Button_BatchProcess")->click();
                // Can be read straight away, as the click returns when the run is over.
                run.Skipped = dialog->findChild<QLabel*>("Label_Skipped")->text();
                return "Cancel ";
            }
            return q.Default.isEmpty() ? QStringLiteral("OK") : q.Default;
        });
        Form->Commands().Action("Action_Export_Snapshot")->trigger();
        // The handler refers to run and to the parameters of this call, so it must not stay
        // installed after the return.
        TModalAnswerer::SetHandler({});
        return run;
    }
    // The names directly inside a folder, without subfolders. A folder that doesn't exist gives an
    // empty set through the error code instead of an exception, and the set makes the comparison
    // independent of the directory's order.
    static std::set<std::string> Files(const std::string& folder)
    {
        std::set<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec)) out.insert(e.path().filename().string());
        return out;
    }
};

TEST_F(AidsBatch, DocumentsAreWrittenAndABrokenOneIsSkipped)
{
    const std::string in = Dir.filePath("in").toStdString(), out = Dir.filePath("out").toStdString();
    fs::create_directories(in);
    Answer({"Settled Paint"});
    Form->Aids().ImportImageFileWithOptions(Pic);  // a blue painting
    SaveName = in + "/blue.qaw";
    Form->Commands().Action("Action_Save_Artwork")->trigger();
    Form->Commands().WaitForSave();
    ASSERT_TRUE(fs::exists(SaveName));
    // The temporary stream is destroyed at the end of this statement, which writes and closes the
    // file before the batch reads the folder.
    std::ofstream(in + "/broken.qaw") << "not a document";
    Form->Commands().Action("ActionNew")->trigger();  // the window shows a blank painting meanwhile
    TModalAnswerer::SetHandler({});

    // Without beta features the dialog has no batch output.
    EXPECT_FALSE(RunBatch(0, 0, in, out).ButtonShown);
    // Nothing may have been written in the run without beta features, not even the output folder.
    // This also leaves the next run a clean start.
    EXPECT_FALSE(fs::exists(out));

    const TBatchRun run = RunBatch(1, 0, in, out);
    ASSERT_TRUE(run.ButtonShown);
    const std::set<std::string> written = Files(out);
    // The comparison is with the exact set: the good document gives one picture, and the broken
    // one leaves neither an empty nor a partial file.
    ASSERT_EQ(written, (std::set<std::string>{"blue.png"})) << "asked " << run.Asked.size();
    QImage picture(QString::fromStdString(out + "/blue.png"));
    ASSERT_FALSE(picture.isNull());
    // The window held a blank sheet when the batch began, so a blue middle shows that the document
    // was loaded before it was written.
    const QColor mid = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    EXPECT_GT(mid.blue(), mid.red() + 40) << mid.name().toStdString();
    // The skipped input was named to the user, not asked about.
    EXPECT_NE(std::find(run.Asked.begin(), run.Asked.end(), QString("Batch Process")), run.Asked.end());
}

TEST_F(AidsBatch, ARecordingIsPlayedInTheWindowAndWritten)
{
    const std::string in = Dir.filePath("rec").toStdString(), out = Dir.filePath("out").toStdString();
    fs::create_directories(in);
    {
        // One stroke across the middle, written as the recorder writes it.
        std::ofstream f(in + "/head.qst");
        // The stream lives in a block of its own, so the file is complete and closed when the
        // batch opens it below.
        f << "# Quillora Stroke File v0.6\n# Record time: 2026-01-01 00:00:00\nB 7\nw 1\nl 0 20 18 24\nl 1 20 18 24\n";
        f << "s -1.5 0 0.05 -12 0 0 0\n";
        // Forty-one lines whose first number runs evenly from -1.5 to 1.5 in steps of 3 / 40 =
        // 0.075; at i = 20 it is 0, the middle of the stroke.
        for (int i = 0; i <= 40; ++i) f << "s " << -1.5 + 3.0 * i / 40 << " 0 -0.2 -12 0 0 0.6\n";
        f << "s 1.5 0 0.05 -12 0 0 0\n";
    }
    const TBitmap32 before = Snapshot();
    // Kind 2 is the list entry for recordings; the test with documents uses 0.
    const TBatchRun run = RunBatch(1, 2, in, out);
    ASSERT_TRUE(run.ButtonShown);
    ASSERT_EQ(Files(out), (std::set<std::string>{"head.png"})) << run.Skipped.toStdString() << " " << run.Asked.size();
    // The recording painted into the window's painting: the picture is no longer the blank one.
    const TBitmap32 after = Snapshot();
    // Every second pixel in both directions is looked at, about a quarter of the picture. More
    // than 20 of them must differ, so a few stray pixels don't pass for a stroke.
    int changed = 0;
    for (int y = 0; y < after.Height(); y += 2)
        for (int x = 0; x < after.Width(); x += 2) changed += after.Pixel(x, y) != before.Pixel(x, y);
    EXPECT_GT(changed, 20);
}

TEST_F(Aids, FailingWriterKeepsTheOldFileShowsTheErrorAndCountsNothing)
{
    const std::string file = Dir.filePath("old.png").toStdString();
    fs::copy_file(Pic, file);  // the user's old picture
    // Kept in memory, so the file can be compared byte for byte after the failed export.
    const std::string old = ReadBytes(file);
    std::string renderError;
    Form->Aids().Snapshotter().OnError = [&](const std::string& e) { renderError = e; };
    // Counts write calls only. The first makes it 1 and passes, the second makes it 2 and gets
    // ENOSPC. The fsync fails as well, so a picture small enough for a single write still can't be
    // completed.
    int writes = 0;
    // The writer fails part-way: the first block went, the disk is full for the rest.
    TFileFaultSeam::Hook() = [&](TFaultPoint p) { return p == TFaultPoint::fpFsync || (p == TFaultPoint::fpWrite && ++writes > 1) ? ENOSPC : 0; };
    TLastUsed last;
    last.SnapshotFormat = 1;
    Answer({QString::fromStdString(file), "OK"});
    EXPECT_FALSE(Form->Aids().UserSaveArtWorkSnapshot(Params(TOutputFormat::ofPNG), last, false));
    // Removed before the checks, because the hook refers to the local counter and the fault has
    // done its work.
    TFileFaultSeam::Hook() = {};
    // The picture itself was rendered without trouble, so the failure must come from the writing
    // alone.
    EXPECT_EQ(renderError, "");
    EXPECT_EQ(ReadBytes(file), old);
    // The unfinished data must not stay behind as a temporary file beside the old picture.
    EXPECT_EQ(TFileAside::CountTemporaries(file), 0);
    EXPECT_EQ(Form->Aids().SnapshotsSaved(), 0);
    EXPECT_TRUE(last.LastSnapshotPath.empty());
    ASSERT_EQ(Asked.size(), 2u);  // the save dialog, then the error
    EXPECT_TRUE(Asked[1].Text.contains("error saving artwork snapshot")) << Asked[1].Text.toStdString();
    // This is the system's text for ENOSPC, so the cause travels from the failing write up to the
    // message the user reads.
    EXPECT_TRUE(Asked[1].Text.contains("No space left")) << Asked[1].Text.toStdString();
}

// The window may draw itself while the export runs: the progress dialog lets events through,
// and the frame clock or a hint can ask for a frame then. Drawn, the window leaves its own
// compositing context current, in which the painting's framebuffers do not exist; the export's
// passes must still run in the painting's context and write the same picture.
TEST_F(Aids, CanvasFrameDuringTheExportLeavesThePictureWhole)
{
    const std::string file = Dir.filePath("framed.png").toStdString();
    const std::string direct = Dir.filePath("direct.png").toStdString();
    std::string renderError;
    Form->Aids().Snapshotter().OnError = [&](const std::string& e) { renderError = e; };
    // The export's first line comes before its first pass and before the progress dialog
    // takes events: a frame asked for here is drawn in between.
    const int framesBefore = Form->PaintedFrames();
    // update() just asks for a frame. It is drawn later, when events are handled, which is how it
    // lands in the middle of the export.
    Form->Aids().ArtworkExporter().OnLog = [&](const std::string&) { Form->Canvas()->update(); };
    TLastUsed last;
    last.SnapshotFormat = 1;
    Answer({QString::fromStdString(file), "OK"});
    ASSERT_TRUE(Form->Aids().UserSaveArtWorkSnapshot(Params(TOutputFormat::ofPNG), last, false)) << renderError;
    // Shows that the window really painted itself in the meantime. Without such a frame the
    // comparison below would say nothing about the case.
    EXPECT_GT(Form->PaintedFrames(), framesBefore);
    EXPECT_EQ(renderError, "");
    Form->Aids().ArtworkExporter().OnLog = {};
    // The frame may have left the window's context current, so the direct rendering sets the
    // canvas context itself.
    Form->Canvas()->makeCurrent();
    S().RenderToPNG(direct);
    EXPECT_TRUE(Matches(ReadPicture(file), ReadPicture(direct)));
}

// ---- clipboard

QByteArray ClipboardPNG()
{
    // The program itself owns the clipboard, so xclip has to get the picture from it while it
    // runs. The result is empty when xclip can't be started.
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
    if (!xclip.waitForStarted(5000)) return {};
    // Waiting with QProcess's own waitForFinished would block the event loop that must serve
    // xclip's request. After 10 s the function goes on and returns what has arrived so far.
    WaitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 10000);
    return xclip.readAllStandardOutput();
}

TEST_F(Aids, CopiedArtworkEqualsTheExportOfTheSameSize)
{
    Answer({"Ref. Image"});
    Form->Aids().ImportImageFileWithOptions(Pic);  // something to see
    // A half transparent overlay makes the blending part of the comparison, not just plain copying
    // of pixels.
    Form->Aids().OverlayPanel()->SetAlpha(0.5f);
    const TSnapshotParams params = Params(TOutputFormat::ofPNG);
    // One full weight of 1.0 for each layer the snapshotter counts, so the vector's length fits
    // the painting.
    const std::vector<float> layers(std::size_t(Form->Aids().Snapshotter().LayerCount()), 1.0f);
    ASSERT_TRUE(Form->Aids().CopyToClipboard(params, layers, 1.0f, 1.0f, 1.0f));
    const QByteArray png = ClipboardPNG();
    ASSERT_TRUE(png.startsWith("\x89PNG")) << "xclip is installed by scripts/install-deps";
    const std::string file = Dir.filePath("same.png").toStdString();
    TLastUsed last;
    last.SnapshotFormat = 1;
    ASSERT_TRUE(Form->Aids().UserSaveArtWorkSnapshot(file, params, last, false, nullptr));
    const TBitmap32 copied = DecodeImage(std::string_view(png.constData(), std::size_t(png.size())), 1 << 14);
    // Exact equality is expected here, unlike in Matches: both pictures come from the same
    // parameters, and PNG loses nothing.
    EXPECT_EQ(copied, ReadPicture(file));
    // The command without its dialog copies and says so.
    Form->Aids().ShowSnapshotExportDialog(false, false);
    EXPECT_EQ(Form->Aids().ScreenHint().Text(), "Image copied to clipboard \u2714");
    EXPECT_TRUE(ClipboardPNG().startsWith("\x89PNG"));
}

TEST_F(Aids, FailedCopySaysSoAndNeverThatItWasCopied)
{
    // Stands in for the step that hands the picture to the clipboard and throws there, so the
    // rendering before it runs as usual.
    Form->Aids().Snapshotter().OnPutOnClipboard = [](const TClipboardPicture&) { throw EQuilloraError("clipboard refused"); };
    Answer({"OK"});
    Form->Aids().ShowSnapshotExportDialog(false, false);
    EXPECT_EQ(Form->Aids().ScreenHint().Text(), "Failed to copy image to clipboard");
    // One message box, in addition to the hint on the canvas checked above.
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.contains("Unable to Copy to clipboard: clipboard refused")) << Asked[0].Text.toStdString();
    EXPECT_FALSE(Asked[0].Text.contains("too large")) << "a small picture gets no size remark";
}

TEST_F(Aids, SettledPaintCopyInPremultipliedModeHasStraightColoursAndLeavesTheMap)
{
    Form->Canvas()->makeCurrent();
    TGLMatLibPingPong& set = S().Sim().DryPaintSet();
    TGLTexture& map = set.Read("DryPaintMap");
    const int w = map.Width(), h = map.Height();
    // Premultiplied texels: (100, 50, 25) at alpha 128 is (199, 100, 50) straight.
    std::vector<std::uint8_t> texels(std::size_t(w) * h * 4);
    // Straight colour is the stored value times 255 / 128: 100 gives 199.2, 50 gives 99.6 and 25
    // gives 49.8, which round to the values above.
    for (std::size_t i = 0; i < texels.size(); i += 4) {
        texels[i] = 100, texels[i + 1] = 50, texels[i + 2] = 25, texels[i + 3] = 128;
    }
    WriteTextureRect(map, {0, 0, w, h}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(texels)));
    // The map exists twice, as a pair that is read and written in turn. Copying makes both hold
    // the same texels, so the result doesn't depend on which one is read.
    set.CopyPingToPong(set.IndexOf("DryPaintMap"));
    // Taken after the texels were written, so the comparison covers the copy command alone.
    const std::vector<TMapDump> before = Maps();
    ASSERT_TRUE(Form->Aids().CopySettledPaintToClipboard(TArtworkAlphaMode::laPreMultipliedRGBA));
    EXPECT_TRUE(Maps() == before) << "DryPaintMap bit-identical";
    std::vector<std::uint8_t> after(texels.size());
    Form->Canvas()->makeCurrent();
    // Reads the texture once more as raw bytes and compares them with what was put in, beside the
    // comparison of the map dumps.
    ReadTexture(set.Read("DryPaintMap"), GL_UNSIGNED_BYTE, std::as_writable_bytes(std::span(after)));
    EXPECT_EQ(after, texels);
    const QByteArray png = ClipboardPNG();
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    const TBitmap32 copied = DecodeImage(std::string_view(png.constData(), std::size_t(png.size())), 1 << 14);
    ASSERT_EQ(copied.Width(), w);
    ASSERT_EQ(copied.Height(), h);
    const TColor32 c = copied.Pixel(w / 2, h / 2);
    // The rounding of the conversion may shift a colour by 2 at most. Alpha isn't converted and
    // must come back exactly.
    EXPECT_NEAR(Channel(c, 16), 199, 2) << std::hex << c;
    EXPECT_NEAR(Channel(c, 8), 100, 2);
    EXPECT_NEAR(Channel(c, 0), 50, 2);
    EXPECT_EQ(Channel(c, 24), 128);
}

// With the panel's conversion on, a loaded picture is rendered again in the paper's proportions.
// The test follows the overlay's size, the panel's state and preview, and checks that the
// painting's maps don't change.
TEST_F(Aids, PictureReRenderedToThePapersFormatLeavesThePaintAlone)
{
    TUIRefImage& panel = *Form->Aids().OverlayPanel();
    TExtraImage& overlay = S().Support().Overlay;
    panel.SetConverttoPaperFormat(true);
    panel.SetAlpha(0.5f);
    const std::vector<TMapDump> mapsBefore = Maps();
    const TDim2D paper = PaintDim();
    // Filled in by PaperFormatDiffers below and then used as the expected scale of the overlay, so
    // the test doesn't fix a number that depends on the paper's size.
    int scale = 0;
    // 64 x 48 arrives as 128 x 96: four by three does not divide into this paper.
    ASSERT_TRUE(TUIRefImage::PaperFormatDiffers({128, 96}, paper, scale)) << paper.AsText();
    ASSERT_TRUE(panel.LoadImageFile(Pic, -1, false));
    EXPECT_EQ(overlay.ScaleFactor, scale);
    EXPECT_EQ(overlay.TargetDim, paper.Scaled(float(scale)));
    EXPECT_EQ(overlay.Dim(), overlay.TargetDim);
    EXPECT_TRUE(overlay.Loaded);
    // The mark for a replacement in progress has to be off again once the load has returned.
    EXPECT_FALSE(panel.IsReplacingWithSnapShot());
    EXPECT_FLOAT_EQ(panel.SliderAlpha(), 0.5f) << "the render's full alpha is taken back";
    // The preview shows the re-rendered picture: the picture's colour across the paper.
    EXPECT_EQ(panel.ImageWidth(), overlay.Width());
    const QRgb c = panel.Picture().pixel(panel.ImageWidth() / 2, panel.ImageHeight() / 2);
    EXPECT_NEAR(qRed(c), 0x20, 3) << std::hex << c;
    EXPECT_NEAR(qGreen(c), 0x40, 3);
    EXPECT_NEAR(qBlue(c), 0xC0, 3);
    // At another scale on request; the painting itself never changes.
    panel.ReplaceWithSnapShot(2, true);
    // The requested scale replaces the one found on loading: the overlay is now twice the paper in
    // each direction, and the preview follows.
    EXPECT_EQ(overlay.Dim(), paper.Scaled(2.0f));
    EXPECT_EQ(panel.ImageWidth(), paper.Width * 2);
    EXPECT_TRUE(Maps() == mapsBefore);
    test::GrabToPng(*Form, "overlay_paper_format");
}

TEST_F(Aids, WindowWithOverlayHintAndReferencePanel)
{
    // Takes back the fixture's pause, because the overlay and the hint are to be drawn by real
    // frames. The matching push at the end restores the count that SetUp left.
    Form->PopPauseGPU();
    Answer({"Ref. Image"});
    Form->Aids().ImportImageFileWithOptions(Pic);
    Form->Aids().OverlayPanel()->SetAlpha(0.5f);
    Form->Aids().ScreenHint().DisplayHint("Copying image to Clipboard (192 x 128 pixels)...", false);
    ASSERT_TRUE(RunFrames(3));  // the overlay and the hint are drawn
    test::GrabToPng(*Form, "window_overlay_hint");
    EXPECT_TRUE(Form->Aids().ScreenHint().Visible());
    EXPECT_FLOAT_EQ(S().Support().Overlay.Alpha(), 0.5f);
    Form->PushPauseGPU();
}

} // namespace
} // namespace quillora
