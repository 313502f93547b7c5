// The export's windows on a private X server: the snapshot dialog's size, tiling, HQ and format
// rules with real key and mouse events, the export-finished dialog, and the clipboard read back
// by another process.

#include "UiTestSupport.h"

#include "files/ImageFiles.h"
#include "files/ui/Clipboard.h"
#include "files/ui/DialogSnapshot.h"
#include "files/ui/DialogSnapshotReady.h"
#include "files/ui/DialogImportOptions.h"
#include "files/ui/FormBatchProcess.h"
#include "files/ui/FrameImageLoader.h"
#include "files/ui/FrameNavigator.h"
#include "foundation/TestTempDir.h"
#include "foundation/ui/FormStorage.h"
#include "foundation/ui/ModalAnswerer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace quillora {
namespace {

namespace fs = std::filesystem;

// Drives the export, import and batch windows as a user would, and checks their widgets, the files
// they write and the settings they store. Child finds a widget by its object name, TypeInto and
// DropFiles send real key and drop events, and TFakeHost stands in for the program behind the
// batch form. Modal questions are answered by a handler in TModalAnswerer, which is global like
// the Beep hook and PATH, so tests that set them put them back. Steps that depend on timers or
// other processes wait with WaitUntil or processEvents before checking.
template <class T> T* Child(QWidget& w, const char* name)
{
    // A missing name is reported but does not end the test, so null comes back and a caller that
    // uses it directly would crash after the message.
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Types text into a spin box as a user does: select all, type, Enter.
void TypeInto(QAbstractSpinBox* box, const QString& text)
{
    box->setFocus();
    // Selecting the old text first makes the typed digits replace it instead of being inserted
    // into it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// A gradient picture with transparency in its left half, as the preview source.
TBitmap32 PreviewPicture(const TDim2D& d, const TRenderMode& mode)
{
    TBitmap32 b(d.Width, d.Height);
    for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
            // Without alpha, and right of the middle, pixels are opaque. Otherwise alpha rises
            // with x: at width 48, x = 0 gives 0, x = 24 gives 24 * 255 / 48 = 127, and x = 25
            // jumps to 255.
            const TColor32 a = mode.AlphaMode == TAlphaMode::amNoAlpha || x > d.Width / 2 ? 255u : TColor32(x * 255 / std::max(1, d.Width));
            // Packed as alpha, red, green, blue from the top byte down. Red rises from 40 towards
            // 190 with y, while green and blue stay at 90 and 160.
            b.SetPixel(x, y, (a << 24) | (TColor32(40 + y * 150 / std::max(1, d.Height)) << 16) | (90u << 8) | 160u);
        }
    return b;
}

// Gives each test a new visible dialog for a 1000 x 500 document, so a scale of 2 means 2000 x
// 1000. The preview source is set before Init and show, so that the first paint can use it. A
// failed ASSERT in SetUp keeps the test body from running.
class SnapshotDialog : public ::testing::Test {
protected:
    TDialogSnapshot D;
    void SetUp() override
    {
        D.PreviewSource = PreviewPicture;
        D.Init({1000, 500}, 16384, 16384);
        D.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&D));
    }
    QSpinBox* Width() { return Child<QSpinBox>(D, "MaskEdit_PixelWidth"); }
    QSpinBox* Height() { return Child<QSpinBox>(D, "MaskEdit_PixelHeight"); }
    QComboBox* Combo(const char* n) { return Child<QComboBox>(D, n); }
};

TEST_F(SnapshotDialog, TypedWidthsFollowTheAspectWithoutChasingRounding)
{
    D.SetOutputScale(3.0);
    EXPECT_EQ(Width()->value(), 3000);
    EXPECT_EQ(Height()->value(), 1500);
    // 3002 asks for a height of 1501, one away from the present 1500, so the height stays. The
    // scale still comes from the typed width: 3002 / 1000 = 3.002.
    TypeInto(Width(), "3002");
    EXPECT_EQ(Height()->value(), 1500) << "1501 differs by less than 2";
    EXPECT_DOUBLE_EQ(D.PreciseScale(), 3.002);
    // 3010 asks for 1505, which is 5 away from 1500, so this time the height follows.
    TypeInto(Width(), "3010");
    EXPECT_EQ(Height()->value(), 1505);
    EXPECT_DOUBLE_EQ(D.PreciseScale(), 3.01);
    // Typing without Enter waits for the relay timer.
    Width()->setFocus();
    QTest::keyClick(Width(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Width(), "2000");
    // Checked straight after the keys, before the event loop can run the timer, so the height is
    // still that of 3010.
    EXPECT_EQ(Height()->value(), 1505);
    EXPECT_TRUE(test::WaitUntil([&] { return Height()->value() == 1000; }, 4000));
}

TEST_F(SnapshotDialog, PresetsShowForExactScales)
{
    QComboBox* scale = Combo("ComboBox_Scale");
    scale->setCurrentIndex(2);
    // Qt sends activated for a user's choice but not for setCurrentIndex, so the test sends it by
    // hand to reach the code behind the preset list.
    emit scale->activated(2);
    EXPECT_DOUBLE_EQ(D.PreciseScale(), 2.0);
    EXPECT_EQ(Width()->value(), 2000);
    // 2500 is a scale of 2.5, for which the list has no preset, so it reads "Free"; typing 2000
    // brings back exactly 2.0 and its preset.
    TypeInto(Width(), "2500");
    EXPECT_EQ(scale->currentText(), "Free");
    TypeInto(Width(), "2000");
    EXPECT_EQ(scale->currentText(), "2x");
}

TEST_F(SnapshotDialog, AutoHQKeepsItsStateBetweenOneAndOnePointTwo)
{
    QCheckBox* hq = Child<QCheckBox>(D, "scGPSwitch_HQ");
    EXPECT_FALSE(hq->isEnabled()) << "Auto sets the switch";
    D.SetOutputScale(1.0);
    EXPECT_TRUE(hq->isChecked());
    // 1.1 appears twice with different results, because between the two limits the switch keeps
    // what it had: on after 1.0, off after 1.5. This stops HQ from flickering while the scale
    // moves around one limit.
    D.SetOutputScale(1.1);
    EXPECT_TRUE(hq->isChecked());
    D.SetOutputScale(1.5);
    EXPECT_FALSE(hq->isChecked());
    D.SetOutputScale(1.1);
    EXPECT_FALSE(hq->isChecked());
}

TEST_F(SnapshotDialog, TilingFollowsTheSizeAndLargeOutputsTurnHQOff)
{
    // With the ratio locked, the sizes below could not be set freely, since the document is 2:1.
    D.SetLockAspectRatio(false);
    D.SetOutputDim({9000, 4000});
    EXPECT_TRUE(D.GetSnapshotParams().Tiled);
    // 8192 x 8192 has about 67 million pixels and is not tiled, while 9000 x 4000 has 36 million
    // and is. The length of a side decides here, not the area.
    D.SetOutputDim({8192, 8192});
    EXPECT_FALSE(D.GetSnapshotParams().Tiled);
    // Beyond the largest texture: HQ off, "No Tiling" back to "Auto".
    TDialogSnapshot small;
    // The last argument is lowered to 4096, so that 5000 pixels exceed the largest texture while
    // staying within the 16384 of the other limit.
    small.Init({1000, 500}, 16384, 4096);
    small.SetLockAspectRatio(false);
    // Leaving Auto comes first: in Auto the dialog sets the HQ switch itself, and a state set by
    // hand would prove nothing.
    Child<QComboBox>(small, "ComboBox_HQMode")->setCurrentIndex(1);
    Child<QCheckBox>(small, "scGPSwitch_HQ")->setChecked(true);
    Child<QComboBox>(small, "ComboBox_Tiling")->setCurrentIndex(1);
    small.SetOutputDim({5000, 2000});
    EXPECT_TRUE(small.LargeOutputSize());
    EXPECT_FALSE(small.HQ());
    EXPECT_EQ(small.TilingMode(), TTilingMode::tmAuto);
    // 5000 x 4000 within the texture limit: the 4096 x 4096 pixel rule turns HQ off.
    TDialogSnapshot mid;
    mid.Init({1000, 500}, 16384, 16384);
    mid.SetLockAspectRatio(false);
    Child<QComboBox>(mid, "ComboBox_HQMode")->setCurrentIndex(1);
    Child<QCheckBox>(mid, "scGPSwitch_HQ")->setChecked(true);
    // 5000 * 4000 is 20,000,000 pixels, above 4096 * 4096 = 16,777,216, although neither side
    // reaches the texture limit. HQ therefore goes off while LargeOutputSize stays false.
    mid.SetOutputDim({5000, 4000});
    EXPECT_FALSE(mid.LargeOutputSize());
    EXPECT_FALSE(mid.HQ());
}

TEST_F(SnapshotDialog, FormatRulesForJPGAlphaAndPSD)
{
    QComboBox* format = Combo("ComboBox_SaveAs");
    QComboBox* alpha = Combo("ComboBox_AlphaMode");
    alpha->setCurrentIndex(1);
    // JPG has no alpha channel, so format and alpha correct each other, and the last choice wins:
    // picking JPG drops the alpha, and picking alpha afterwards drops JPG.
    format->setCurrentIndex(int(TOutputFormat::ofJPG));
    EXPECT_EQ(D.AlphaMode(), TAlphaMode::amNoAlpha) << "JPG turns alpha off";
    alpha->setCurrentIndex(1);
    EXPECT_EQ(D.FormatIndex(), TOutputFormat::ofWEBP) << "alpha with JPG switches to WEBP";
    alpha->setCurrentIndex(0);
    // The overlay is unticked before PSD is chosen, so the 1.0 expected below shows that PSD takes
    // the overlay at full strength whatever the box says.
    Child<QCheckBox>(D, "CheckBox_Include_Overlay")->setChecked(false);
    format->setCurrentIndex(int(TOutputFormat::ofPSD));
    EXPECT_NE(D.AlphaMode(), TAlphaMode::amNoAlpha) << "PSD turns alpha on";
    const TSnapshotParams p = D.GetSnapshotParams();
    EXPECT_EQ(p.OverlayAlpha, 1.0f);
    EXPECT_EQ(p.BigRefAlpha, 1.0f);
    EXPECT_FALSE(Child<QCheckBox>(D, "CheckBox_AsSeparateLayers")->isVisible());
}

TEST(SnapshotDialogOpening, EveryOpeningStartsWithAutoTiling)
{
    TSnapshotter* none = nullptr;
    (void)none;
    TDialogSnapshot first;
    first.Init({800, 600}, 16384, 16384);
    // Uses one dialog object twice, because the reset belongs to Init and must not depend on a
    // newly built window.
    Child<QComboBox>(first, "ComboBox_Tiling")->setCurrentIndex(2);
    first.Init({800, 600}, 16384, 16384);
    EXPECT_EQ(first.TilingMode(), TTilingMode::tmAuto);
}

TEST_F(SnapshotDialog, ButtonsCloseWithTheirResults)
{
    // exec blocks until the dialog closes, so the click is queued first and runs inside the event
    // loop of exec.
    QTimer::singleShot(0, [&] { QTest::mouseClick(Child<QPushButton>(D, "Button_Copy"), Qt::LeftButton); });
    EXPECT_EQ(D.exec(), TDialogSnapshot::CopyResult);
}

TEST_F(SnapshotDialog, ScreenshotShowsThePreviewOverTheCheckerboard)
{
    // The picture is opaque without an alpha mode, and no checkerboard would show through it.
    Combo("ComboBox_AlphaMode")->setCurrentIndex(1);
    D.SetOutputScale(1.5);
    QCoreApplication::processEvents();  // the preview follows the scale
    const std::string path = test::GrabToPng(D, "DialogSnapshot");
    EXPECT_TRUE(fs::exists(path));
    const QImage shot(QString::fromStdString(path));
    ASSERT_FALSE(shot.isNull());
    // Left of the picture's transparent half the checkerboard shows through: grey and white cells.
    QWidget* preview = D.findChild<QWidget*>("GLSceneViewer_Thumb");
    ASSERT_NE(preview, nullptr);
    const QImage area = preview->grab().toImage();
    std::set<QRgb> colours;
    // The row crosses the left quarter, where alpha is low but changing. A bare checkerboard would
    // give 2 colours; more than 3 needs the gradient mixed over it. The mask drops the alpha byte.
    for (int x = 10; x < area.width() / 4; x += 3) colours.insert(area.pixel(x, area.height() / 2) & 0xFFFFFF);
    EXPECT_GT(colours.size(), 3u) << "checkerboard cells blended with the picture";
}

// ---- screenshots against their references ----------------------------------------------------

// The window as the reference picture in tests/files/ui/references shows it: the same size, and
// at most 0.5 % of the pixels differing by more than a faint shade (text antialiasing may move).
// QUILLORA_UPDATE_REFERENCES=1 writes the references from this run instead.
void ExpectLooksLikeReference(QWidget& window, const std::string& name)
{
    // Both pictures are brought to RGB32, so that a different storage format or alpha byte does
    // not count as a difference.
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Saved before any check, so that a failed comparison leaves the picture its message points
    // to.
    test::GrabToPng(window, name);
    const QString reference = QString::fromStdString(std::string(QUILLORA_TEST_SOURCE_DIR) + "/files/ui/references/" + name + ".png");
    // In this mode the function returns after writing, so such a run compares nothing.
    if (qEnvironmentVariableIsSet("QUILLORA_UPDATE_REFERENCES")) {
        ASSERT_TRUE(shot.save(reference, "PNG"));
        return;
    }
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << reference.toStdString();
    // The size must match before the loop, which reads both pictures at the same coordinates. This
    // ASSERT leaves only this function; the calling test goes on to its next window.
    ASSERT_EQ(shot.size(), expected.size()) << name;
    int differing = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb a = shot.pixel(x, y), b = expected.pixel(x, y);
            // A pixel counts once, however many of its channels differ by more than 24 of 255.
            differing += std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24 || std::abs(qBlue(a) - qBlue(b)) > 24;
        }
    // Dividing by 200 gives the 0.5 %: a 954 x 608 window has 580032 pixels and may differ in 2900
    // of them.
    EXPECT_LE(differing, shot.width() * shot.height() / 200) << name << ": see " << test::ScreenshotPath(name) << ".png";
}

TEST(Screenshots, SnapshotDialogAndBatchFormLookAsTheirReferences)
{
    TDialogSnapshot dialog;
    dialog.PreviewSource = PreviewPicture;
    dialog.Init({1000, 500}, 16384, 16384);
    Child<QComboBox>(dialog, "ComboBox_AlphaMode")->setCurrentIndex(1);
    dialog.SetOutputScale(1.5);
    // The comparison demands equal sizes, so the window size is fixed here; changing it means
    // writing the reference again.
    dialog.resize(954, 608);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();
    ExpectLooksLikeReference(dialog, "DialogSnapshotReference");

    TFormBatchProcess form;
    form.resize(640, 480);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    ExpectLooksLikeReference(form, "FormBatchProcessReference");
}

// ---- export finished ----------------------------------------------------------------------------

TEST(SnapshotReady, TimesReadAsSecondsMinutesHours)
{
    EXPECT_EQ(FormatTimeTaken(7), "7s");
    // The lower units are padded to two digits: 123 is 2 * 60 + 3 and reads 2:03, and 3723 is 3600
    // + 2 * 60 + 3 and reads 1:02:03.
    EXPECT_EQ(FormatTimeTaken(123), "2:03s");
    EXPECT_EQ(FormatTimeTaken(3723), "1:02:03s");
    EXPECT_EQ(FormatTimeTaken(65), "1:05s");
    EXPECT_FALSE(TimeTakenBeeps(5));
    EXPECT_TRUE(TimeTakenBeeps(6));
    // 65 and 60 show 05 and 00 as their seconds, yet both beep: the whole time is compared with 5,
    // not the part shown as seconds.
    EXPECT_TRUE(TimeTakenBeeps(65));
    EXPECT_TRUE(TimeTakenBeeps(60));
}

TEST(SnapshotReady, BeepsAndOpensThroughTheDesktop)
{
    TTempDir temp;
    const fs::path bin = fs::path(temp.Path()) / "bin";
    fs::create_directories(bin);
    const std::string log = temp.Path() + "/opened.log";
    {
        std::ofstream f(bin / "xdg-open");
        f << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const QByteArray oldPath = qgetenv("PATH");
    // The folder goes in front of PATH so that the script is found before a real xdg-open. The old
    // value stays behind it, as the script's shell may need it.
    qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + oldPath);
    const std::string file = temp.Path() + "/pic.png";
    std::ofstream(file) << "12345";

    int beeps = 0;
    TDialogSnapshotReady::Beep() = [&] { ++beeps; };
    TDialogSnapshotReady d;
    TModalAnswerer::SetHandler([](const TModalQuestion&) { return QString("File"); });
    d.ShowModalWithSec("Snapshot", file, true, 6);
    // Six seconds is just over the limit of 5; the same call with 5 below must stay silent.
    EXPECT_EQ(beeps, 2) << "its own beep and the time overload's";
    EXPECT_EQ(d.findChild<QLabel*>("Label_TimeTaken")->text(), "6s");
    EXPECT_TRUE(d.findChild<QLabel*>("Label_FileSize")->text().contains("5 bytes"));
    beeps = 0;
    d.ShowModalWithSec("Snapshot", file, true, 5);
    EXPECT_EQ(beeps, 0);
    TModalAnswerer::SetHandler([](const TModalQuestion&) { return QString("Folder"); });
    // A folder, without the open button and with an empty time: the same dialog object has to hide
    // what the calls before it showed.
    d.ShowModalWith("Texture map", temp.Path(), false, "");
    // isVisibleTo asks whether the label would show with its dialog. The dialog has closed by now,
    // so isVisible would be false for every widget in it.
    EXPECT_FALSE(d.findChild<QLabel*>("Label_TimeTaken")->isVisibleTo(&d));
    EXPECT_FALSE(d.findChild<QPushButton*>("ButtonOpen")->isVisibleTo(&d));
    EXPECT_FALSE(d.findChild<QLabel*>("Label_FileSize")->isVisibleTo(&d)) << "a folder has no size";
    TModalAnswerer::SetHandler({});
    TDialogSnapshotReady::Beep() = [] { QApplication::beep(); };
    EXPECT_TRUE(test::WaitUntil([&] {
        std::ifstream in(log);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The line break after the folder matters: the entry for pic.png starts with the same
        // path, and without the break it would pass for the folder's own entry.
        return all.find("pic.png") != std::string::npos && all.find(temp.Path() + "\n") != std::string::npos;
    }, 5000)) << "File and Folder reach xdg-open";
    qputenv("PATH", oldPath);
}

// ---- clipboard ----------------------------------------------------------------------------------

TEST(Clipboard, ACopyWithAlphaReadsBackAsPNGInAnotherProcess)
{
    TClipboardPicture p;
    p.Bitmap = PreviewPicture({48, 32}, {TAlphaMode::amTranslucent, TPaperTexMode::ptFullPaperTex, TPaperColorMode::pcFullColor});
    p.WithAlpha = true;
    p.IncludePNG = true;
    PutPictureOnClipboard(p);
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
    ASSERT_TRUE(xclip.waitForStarted(5000)) << "xclip is installed by scripts/install-deps";
    // This process owns the clipboard, so xclip gets its data from our event loop. WaitUntil keeps
    // that loop running; a blocking waitForFinished would leave both sides waiting for each other.
    ASSERT_TRUE(test::WaitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 10000));
    const QByteArray png = xclip.readAllStandardOutput();
    ASSERT_TRUE(png.startsWith("\x89PNG")) << png.left(40).toStdString();
    TBitmap32 back = DecodeImage(std::string_view(png.constData(), std::size_t(png.size())), 4096);
    // PNG is lossless, so the picture must come back equal, transparency included.
    EXPECT_EQ(back, p.Bitmap);
    // The targets offered include the PNG.
    QProcess targets;
    targets.start("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"});
    ASSERT_TRUE(targets.waitForStarted(5000));
    ASSERT_TRUE(test::WaitUntil([&] { return targets.state() == QProcess::NotRunning; }, 10000));
    EXPECT_TRUE(targets.readAllStandardOutput().contains("image/png"));
}

// ---- batch form ---------------------------------------------------------------------------------

// Loads anything but files named "bad...".
struct TFakeHost : IBatchHost {
    // Output names as the form passed them, without the extension that Export adds when it writes
    // the file.
    std::vector<std::string> Exported;
    bool LoadDocument(const std::string& path, std::string& error) override
    {
        // The name alone decides, so a test makes a document fail by calling it bad.qaw; the
        // files' content is not read.
        if (fs::path(path).filename().string().starts_with("bad")) {
            error = "Damaged document " + path;
            return false;
        }
        return true;
    }
    bool LoadDryStrokeMap(const std::string&, std::string&) override { return true; }
    bool LoadRecording(const std::string&, std::string&) override { return true; }
    bool PlayRecording(const std::function<bool()>&, std::string&) override { return true; }
    bool LoadEffectFrames(int, const std::string&, const std::string&, std::string&) override { return true; }
    TFileIOResult Export(const std::string& f, TOutputFormat format, IDialogProgress*, std::string&) override
    {
        Exported.push_back(f);
        // Writes a small real file, so that tests can look for outputs on disk. ofstream does not
        // create folders, so the form has to make the output folder first.
        std::ofstream(f + BatchOutputExtension(format)) << "picture";
        return TFileIOResult::srSuccess;
    }
    bool ConverterPresent(std::string&) override { return true; }
    bool DryingInProgress() override { return false; }
    void AdvanceDrying() override {}
};

void DropFiles(QWidget& target, const std::vector<std::string>& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the event and its data can live on the stack. The drag must
    // be accepted first; otherwise the ASSERT returns without sending the drop.
    QApplication::sendEvent(&target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
}

TEST(BatchForm, DroppedFilesRunWithTheSecondSkippedAndReported)
{
    TTempDir temp;
    const fs::path in = fs::path(temp.Path()) / "in";
    fs::create_directories(in);
    // one.QAW tests the capitals and note.txt the refusal of a foreign type, while bad.qaw passes
    // the drop and fails later, when the host loads it.
    for (const char* n : {"one.QAW", "bad.qaw", "three.qaw", "note.txt"}) std::ofstream(in / n) << "x";
    TFakeHost host;
    TFormBatchProcess form;
    form.Host = &host;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_FALSE(Child<QPushButton>(form, "Button_BatchProcess")->isEnabled());
    DropFiles(form, {(in / "one.QAW").string(), (in / "bad.qaw").string(), (in / "three.qaw").string(),
                     (in / "note.txt").string()});
    EXPECT_EQ(form.FileCount(), 3) << "capital extensions are taken, other types refused";
    EXPECT_EQ(form.LastError, "File type not recognized");
    EXPECT_EQ(Child<QPushButton>(form, "Button_Clear")->text(), "Clear (3)");
    EXPECT_EQ(form.windowTitle(), "Batch Process - 3 files");
    test::GrabToPng(form, "FormBatchProcess");
    // No output folder: the question is asked; cancelling starts nothing.
    form.AskFolder = [] { return std::string(); };
    QTest::mouseClick(Child<QPushButton>(form, "Button_BatchProcess"), Qt::LeftButton);
    EXPECT_TRUE(host.Exported.empty());
    form.AskFolder = [&] { return temp.Path() + "/out"; };
    QStringList texts;
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        texts << q.Text;
        // Takes the default button of each question, or OK where there is none, so the run does
        // not stop at a dialog.
        return q.Default.isEmpty() ? QString("OK") : q.Default;
    });
    // Without the time stamp the output names are known in advance: one.QAW becomes one.png.
    Child<QCheckBox>(form, "CheckBox_IncludeTimeStampInFilename")->setChecked(false);
    QTest::mouseClick(Child<QPushButton>(form, "Button_BatchProcess"), Qt::LeftButton);
    TModalAnswerer::SetHandler({});
    // The skipped file counts as done, so three files end at 3 / 3 with one of them skipped.
    EXPECT_EQ(Child<QLabel>(form, "Label_Progress")->text(), "3 / 3");
    EXPECT_EQ(Child<QLabel>(form, "Label_Skipped")->text(), "(skipped 1)");
    ASSERT_GE(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains("Skipped 1 files:")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains("bad.qaw"));
    EXPECT_TRUE(texts[0].contains("Damaged document"));
    EXPECT_TRUE(fs::exists(temp.Path() + "/out/one.png"));
    EXPECT_TRUE(fs::exists(temp.Path() + "/out/three.png"));
}

TEST(BatchForm, CancellingTheFolderQuestionKeepsTheField)
{
    TTempDir temp;
    std::ofstream(fs::path(temp.Path()) / "a.qaw") << "x";
    TFormBatchProcess form;
    QLineEdit* folder = Child<QLineEdit>(form, "JvDirectoryEdit_InputFolder");
    // Setting the text is enough to scan the folder; no button is needed.
    folder->setText(QString::fromStdString(temp.Path()));
    EXPECT_EQ(form.FileCount(), 1);
    form.AskFolder = [] { return std::string(); };
    QTest::mouseClick(Child<QPushButton>(form, "Button_BrowseInput"), Qt::LeftButton);
    EXPECT_EQ(folder->text().toStdString(), temp.Path());
    EXPECT_EQ(form.FileCount(), 1);
    folder->clear();
    EXPECT_EQ(form.FileCount(), 0) << "an empty name clears the list and scans nothing";
}

// ---- import options ---------------------------------------------------------------------------

// A 40 x 30 PNG with a transparent left half, written under the given name.
void WriteTransparentPNG(const std::string& file)
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Columns 20 to 39 become opaque red, 0xC81E1E; columns 0 to 19 keep alpha 0. Later checks
    // rely on these numbers.
    for (int y = 0; y < 30; ++y)
        for (int x = 20; x < 40; ++x) image.setPixel(x, y, qRgba(200, 30, 30, 255));
    ASSERT_TRUE(image.save(QString::fromStdString(file), "PNG"));
}

TEST(ImportOptions, DestinationsDontAskAgainAndTheHiddenBackground)
{
    TTempDir temp;
    const std::string file = temp.Path() + "/pic.png";
    WriteTransparentPNG(file);
    {
        TDialogImportOptions d;
        ASSERT_TRUE(d.Init(file, true));
        EXPECT_EQ(d.windowTitle(), "Image Import (40 x 30 px)");
        EXPECT_EQ(d.Picture().pixel(0, 0) >> 24, 0u) << "alpha kept";
        // The handler answers with the text of a button, so a renamed button has to be renamed
        // here too.
        TModalAnswerer::SetHandler([](const TModalQuestion&) { return QString("Settled Paint"); });
        EXPECT_EQ(d.Execute(), QDialog::Accepted);
        EXPECT_EQ(d.ImportDestination(), TImportDestination::idSettledPaint);
    }
    {
        // "Don't ask again" with Cancel still turns the question off.
        TDialogImportOptions d;
        // The second argument is false here, and the background button is hidden because of it.
        ASSERT_TRUE(d.Init(file, false));
        EXPECT_FALSE(Child<QPushButton>(d, "Button_Underlay")->isVisibleTo(&d));
        Child<QCheckBox>(d, "CheckBox_DontAskAgain")->setChecked(true);
        // Starts as true, so the false expected below can come only from the callback, which must
        // fire although the dialog was cancelled.
        bool ask = true;
        d.OnShowDialogSettingChange = [&](bool a) { ask = a; };
        TModalAnswerer::SetHandler([](const TModalQuestion&) { return QString("Cancel"); });
        EXPECT_EQ(d.Execute(), QDialog::Rejected);
        EXPECT_FALSE(ask);
    }
    TModalAnswerer::SetHandler({});
    TDialogImportOptions bad;
    std::string error;
    bad.OnError = [&](const std::string& e) { error = e; };
    // The extension is right but the content is no picture, so the refusal has to come from
    // decoding and not from the name.
    std::ofstream(temp.Path() + "/bad.PNG") << "not a picture";
    EXPECT_FALSE(bad.Init(temp.Path() + "/bad.PNG", true));
    EXPECT_TRUE(error.starts_with("Error loading image : ")) << error;
}

// Large pictures show their size from the header; the preview is a small one.
TEST(ImportOptions, LargePicturesShowTheirSize)
{
    TTempDir temp;
    for (const int side : {7000, 8000}) {
        const std::string file = temp.Path() + "/big" + std::to_string(side) + ".png";
        // 16 bits a channel with alpha, as photographs come: the whole picture would be 8 bytes a pixel.
        QProcess convert;
        // PNG64 makes convert write 16 bits for each of four channels. Whole, the pictures would
        // take 392 million bytes at side 7000 and 512 million at side 8000.
        convert.start("convert", {"-size", QString("%1x%1").arg(side), "xc:#2040C080", "-depth", "16",
                                  QString::fromStdString("PNG64:" + file)});
        ASSERT_TRUE(convert.waitForFinished(120000) && convert.exitCode() == 0) << "ImageMagick's convert makes the picture";
        TDialogImportOptions d;
        std::string error;
        d.OnError = [&](const std::string& e) { error = e; };
        ASSERT_TRUE(d.Init(file, true)) << error;
        EXPECT_EQ(d.windowTitle(), QString("Image Import (%1 x %1 px)").arg(side));
        EXPECT_EQ(d.PictureSize(), QSize(side, side));
        // The title and PictureSize give the full size, while the decoded picture stays within
        // PreviewSide.
        EXPECT_LE(std::max(d.Picture().width(), d.Picture().height()), TDialogImportOptions::PreviewSide);
        if (side == 8000) {
            d.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
            test::GrabToPng(d, "import_dialog_8000");
            d.hide();
        }
    }
}

// A pipe, a device and a folder are refused with a message, without being read.
TEST(ImportOptions, NoPictureFilesAreRefusedUnread)
{
    TTempDir temp;
    const std::string fifo = temp.Path() + "/pipe.png";
    // Opening a pipe for reading blocks until a writer comes, and /dev/zero has no end, so a
    // loader that started reading either would hang here instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& file : {fifo, std::string("/dev/zero"), temp.Path()}) {
        TDialogImportOptions d;
        std::string error;
        d.OnError = [&](const std::string& e) { error = e; };
        EXPECT_FALSE(d.Init(file, true)) << file;
        EXPECT_TRUE(error.starts_with("Error loading image : ")) << error;
        EXPECT_NE(error.find(file), std::string::npos) << error;
    }
}

// ---- image loader -------------------------------------------------------------------------------

TEST(ImageLoader, CopiesAreItsOwnAndClearRemovesOnlyItsCopy)
{
    TTempDir temp;
    const std::string data = temp.Path() + "/preset";
    const std::string file = temp.Path() + "/pic.png";
    WriteTransparentPNG(file);
    TFrameImageLoader paper, disorder;
    // Both loaders share one folder, as in a preset, and are told apart by the name of their copy
    // alone.
    paper.DataFolder = disorder.DataFolder = data;
    paper.ImageFileCopyFilename = "PaperTex";
    disorder.ImageFileCopyFilename = "Disorder";
    disorder.CustomExt = "dat";  // no dot: it gains one
    ASSERT_TRUE(paper.LoadImageFile(file));
    ASSERT_TRUE(disorder.LoadImageFile(file, disorder.CustomExt));
    EXPECT_TRUE(fs::exists(data + "/PaperTex.png"));
    EXPECT_TRUE(fs::exists(data + "/Disorder.dat"));
    std::ofstream(data + "/Other.txt") << "the preset's own";
    paper.Clear();
    EXPECT_FALSE(paper.ImageLoaded());
    EXPECT_FALSE(fs::exists(data + "/PaperTex.png"));
    EXPECT_TRUE(fs::exists(data + "/Disorder.dat")) << "the other loader's copy stays";
    EXPECT_TRUE(fs::exists(data + "/Other.txt"));
    // Loading its own copy onto itself keeps it whole.
    const auto size = fs::file_size(data + "/Disorder.dat");
    // Source and target are the same file here. A copy that emptied its target before reading
    // would lose the picture, so the size is compared before and after.
    ASSERT_TRUE(disorder.LoadImageFile(data + "/Disorder.dat", "dat"));
    EXPECT_EQ(fs::file_size(data + "/Disorder.dat"), size);
    EXPECT_EQ(disorder.GetPixel(30, 10) >> 24, 255u);
    // The picture is 40 x 30, so valid positions run from (0, 0) to (39, 29); x = 40 and y = 30
    // are the first outside.
    EXPECT_EQ(disorder.GetPixel(-1, 0), 0u) << "outside the picture";
    EXPECT_EQ(disorder.GetPixel(40, 0), 0u);
    EXPECT_EQ(disorder.GetPixel(0, 30), 0u);
    // A missing file changes nothing; a folder that cannot be made fails and keeps the picture.
    disorder.SetImageFilename(temp.Path() + "/missing.png");
    EXPECT_TRUE(disorder.ImageLoaded());
    std::ofstream(temp.Path() + "/blocker") << "x";
    // blocker is a plain file, so a folder below it cannot be made, whatever rights the test runs
    // with.
    disorder.DataFolder = temp.Path() + "/blocker/sub";
    std::string error;
    disorder.OnError = [&](const std::string& e) { error = e; };
    EXPECT_FALSE(disorder.LoadImageFile(file));
    EXPECT_NE(error.find("Cannot create " + temp.Path() + "/blocker/sub"), std::string::npos) << error;
    EXPECT_TRUE(disorder.ImageLoaded());
}

TEST(ImageLoader, ATransparentPictureShowsTheCheckerboard)
{
    TTempDir temp;
    const std::string file = temp.Path() + "/pic.png";
    WriteTransparentPNG(file);
    TFrameImageLoader loader;
    // Four times 40 x 30, so the picture fills the frame and its transparent half covers x from 0
    // to 79. The samples up to x = 68 lie in it, and x = 140 lies in the red half.
    loader.resize(160, 120);
    DropFiles(loader, {file});
    ASSERT_TRUE(loader.ImageLoaded());
    const QImage shot = loader.grab().toImage();
    std::set<QRgb> left;
    for (int x = 2; x < 70; x += 3) left.insert(shot.pixel(x, 60) & 0xFFFFFF);
    EXPECT_TRUE(left.count(0xF2F2F2) && left.count(0xFFFFFF)) << "grey and white squares through the picture";
    EXPECT_EQ(shot.pixel(140, 60) & 0xFFFFFF, 0xC81E1Eu) << "the opaque half";
}

// ---- frame navigator and folder field -----------------------------------------------------------

TEST(FrameNavigator, ProcessFilenamesRenamesAndRefusesCollisions)
{
    TTempDir temp;
    for (int i = 1; i <= 10; ++i) std::ofstream(temp.Path() + "/f[" + std::to_string(i) + "].png") << i;
    TFrFrameNavigator nav;
    std::vector<std::string> loaded;
    nav.OnLoadFrame = [&](int, const std::string& p) { loaded.push_back(p); };
    nav.SetFolder(temp.Path());
    ASSERT_EQ(nav.FrameCount(), 10);
    // Gives the position in the list, or the list's size when the name is absent.
    const auto at = [&](const char* name) {
        const auto& l = nav.FileList();
        return std::find_if(l.begin(), l.end(), [&](const std::string& p) { return fs::path(p).filename() == name; }) - l.begin();
    };
    EXPECT_LT(at("f[10].png"), at("f[2].png")) << "by name f[10] comes before f[2]";
    EXPECT_EQ(Child<QLabel>(nav, "Label_FrameMax")->text(), "/ 10");
    QStringList texts;
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        texts << q.Text;
        // Declines the offer to open the folder, so no file manager starts during the test.
        return QString("No");
    });
    const TFilenameRenameResult r = nav.ProcessFilenames();
    EXPECT_EQ(r.Renamed, 10);
    ASSERT_EQ(nav.FrameCount(), 10);
    // Padding to four digits makes name order equal number order: f[2] becomes f[0002] and now
    // comes before f[0010].
    for (int i = 0; i < 10; ++i) {
        char want[32];
        std::snprintf(want, sizeof want, "f[%04d].png", i + 1);
        EXPECT_EQ(fs::path(nav.FileList()[std::size_t(i)]).filename(), want);
    }
    EXPECT_TRUE(texts.last().contains("Formatting done. Open folder?"));
    // A collision is refused and reported.
    std::ofstream(temp.Path() + "/g[1].png") << "a";
    // g[1] would become g[0001], which exists already; renaming it would overwrite another frame.
    std::ofstream(temp.Path() + "/g[0001].png") << "b";
    nav.SetFolder(temp.Path());
    texts.clear();
    const TFilenameRenameResult again = nav.ProcessFilenames();
    TModalAnswerer::SetHandler({});
    EXPECT_EQ(again.Failures.size(), 1u);
    EXPECT_TRUE(texts.first().contains("cannot rename 1 file(s)")) << texts.first().toStdString();
    EXPECT_TRUE(fs::exists(temp.Path() + "/g[1].png"));
}

TEST(FolderEdit, CancellingKeepsTheFieldAndEmptyClearsTheList)
{
    TTempDir temp;
    std::ofstream(temp.Path() + "/a.png") << "x";
    TFrFrameNavigator nav;
    TFrFolderEdit edit;
    // The navigator is declared before the edit, so it is destroyed after it and the link does not
    // outlive it.
    edit.SetFrFrameNavigator(&nav);
    EXPECT_FALSE(edit.ClearAction()->isEnabled());
    EXPECT_FALSE(edit.OpenFolderAction()->isEnabled());
    edit.SetFolderName(temp.Path());
    EXPECT_EQ(nav.FrameCount(), 1);
    EXPECT_TRUE(edit.ReloadAction()->isEnabled());
    edit.AskFolder = [] { return std::string(); };
    QTest::mouseClick(Child<QToolButton>(edit, "JvDirEdit_Button"), Qt::LeftButton);
    EXPECT_EQ(edit.FolderName(), temp.Path());
    EXPECT_EQ(nav.FrameCount(), 1);
    // A missing folder turns the text dark red and keeps the old list, so a path can be typed
    // without losing the frames on the way.
    edit.SetFolderName(temp.Path() + "/missing");
    EXPECT_EQ(nav.FrameCount(), 1) << "a missing folder leaves the list";
    EXPECT_EQ(Child<QLineEdit>(edit, "JvDirEdit")->palette().color(QPalette::Text), QColor(128, 0, 0));
    edit.SetFolderName("");
    EXPECT_EQ(nav.FrameCount(), 0) << "an empty name clears the list, no root folder is scanned";
    EXPECT_FALSE(edit.ClearAction()->isEnabled());
}

// ---- stored settings ------------------------------------------------------------------------------

TEST(StoredSettings, KeyedValuesAreXoredWithTheirKeyRepeated)
{
    // Each byte is XORed with the key's byte and written as two hex digits: b is 62 and a is 61,
    // which gives 03.
    EXPECT_EQ(KeyedText("abc", "a"), "000302");
    // The key moves along with the text: 2 with S gives 61, the dot with c gives 4d, and 5 with a
    // gives 54.
    EXPECT_EQ(KeyedText("2.5", "Scale"), "614d54");
    // Longer than the three-byte key and with multi-byte characters, so the key has to repeat and
    // bytes above 127 have to survive.
    const std::string text = "日本語 and more than the key";
    EXPECT_EQ(UnkeyedText(KeyedText(text, "Key"), "Key"), text);
    EXPECT_EQ(UnkeyedText("6", "Key"), std::nullopt) << "half a byte";
    EXPECT_EQ(UnkeyedText("zz", "Key"), std::nullopt);
}

TEST(StoredSettings, TheSnapshotDialogComesBackAsLeftButTilingStartsAtAuto)
{
    TMemIniFile ini;
    {
        TDialogSnapshot d;
        // Storage has to be set before Init, which reads the stored values.
        d.Storage = &ini;
        d.Init({1000, 500}, 16384, 16384);
        Child<QComboBox>(d, "ComboBox_SaveAs")->setCurrentIndex(int(TOutputFormat::ofWEBPLL));
        Child<QComboBox>(d, "ComboBox_AlphaMode")->setCurrentIndex(2);
        Child<QComboBox>(d, "ComboBox_PaperTexMode")->setCurrentIndex(2);
        Child<QComboBox>(d, "ComboBox_HQMode")->setCurrentIndex(1);
        Child<QCheckBox>(d, "CheckBox_WetDarkening")->setChecked(true);
        Child<QCheckBox>(d, "CheckBox_Include_Overlay")->setChecked(false);
        Child<QCheckBox>(d, "CheckBox_AsSeparateLayers")->setChecked(true);
        Child<QComboBox>(d, "ComboBox_Tiling")->setCurrentIndex(2);
        d.SetOutputScale(2.5);
        d.SetLockAspectRatio(false);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        // Cancel stores the settings as well, so the test need not start an export.
        QTest::mouseClick(Child<QPushButton>(d, "Button_Cancel"), Qt::LeftButton);
    }
    // Named properties, and the four values in keyed form only.
    EXPECT_EQ(ini.ReadInteger("DialogSnapshot", "ComboBox_SaveAs.ItemIndex", -1), int(TOutputFormat::ofWEBPLL));
    // The keyed form of 2.5, the scale set above.
    EXPECT_EQ(ini.ReadString("DialogSnapshot", "Scale", ""), "614d54");
    EXPECT_EQ(UnkeyedText(ini.ReadString("DialogSnapshot", "LockAspectRatio", ""), "LockAspectRatio"), "False");
    EXPECT_TRUE(ini.ValueExists("DialogSnapshot", "DontWarnAlpha"));
    EXPECT_TRUE(ini.ValueExists("DialogSnapshot", "DontWarnIntelGPU"));
    // Tiling is not stored at all, which is why it comes back as Auto.
    EXPECT_FALSE(ini.ValueExists("DialogSnapshot", "ComboBox_Tiling.ItemIndex"));

    TDialogSnapshot again;
    again.Storage = &ini;
    again.Init({1000, 500}, 16384, 16384);
    EXPECT_EQ(again.FormatIndex(), TOutputFormat::ofWEBPLL);
    EXPECT_EQ(again.AlphaMode(), TAlphaMode::amBlend);
    EXPECT_EQ(again.GetSnapshotParams().RenderMode.PaperTexMode, TPaperTexMode::ptNoPaperTex);
    EXPECT_FALSE(again.AutoHQ());
    EXPECT_TRUE(again.GetSnapshotParams().WetDarkening);
    EXPECT_EQ(again.GetSnapshotParams().OverlayAlpha, 0.0f);
    EXPECT_TRUE(again.GetSnapshotParams().OneFilePerLayer);
    EXPECT_DOUBLE_EQ(again.PreciseScale(), 2.5);
    EXPECT_EQ(again.OutputDim().Width, 2500) << "the size follows the stored scale";
    EXPECT_FALSE(again.LockAspectRatio());
    EXPECT_EQ(again.TilingMode(), TTilingMode::tmAuto);
}

TEST(StoredSettings, TheStoredScaleReadsAsANumberOrOne)
{
    struct TCase {
        const char* Name;
        std::optional<std::string> Stored;
        double Scale;
    };
    // A missing value and an unreadable one differ: with nothing stored the dialog keeps its own
    // 3.0, while damaged text falls back to 1.0. The text 1.75 is not hex digits, and 2x shows
    // that the whole text must be a number.
    const TCase cases[] = {
        {"nothing stored", std::nullopt, 3.0},
        {"a stored scale", KeyedText("1.75", "Scale"), 1.75},
        {"not in keyed form", std::string("1.75"), 1.0},
        {"no number", KeyedText("big", "Scale"), 1.0},
        {"a number and more", KeyedText("2x", "Scale"), 1.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemIniFile ini;
        if (c.Stored) ini.WriteString("DialogSnapshot", "Scale", *c.Stored);
        TDialogSnapshot d;
        d.Storage = &ini;
        d.Init({1000, 500}, 16384, 16384);
        EXPECT_DOUBLE_EQ(d.PreciseScale(), c.Scale);
        // The size must agree with the scale: 1.75 gives 1750 x 875.
        EXPECT_EQ(d.OutputDim(), (TDim2D{int(1000 * c.Scale), int(500 * c.Scale)}));
    }
}

TEST(StoredSettings, TheImportDialogRemembersItsDestinationAndLimit)
{
    TTempDir temp;
    const std::string file = temp.Path() + "/pic.png";
    WriteTransparentPNG(file);
    TMemIniFile ini;
    {
        TDialogImportOptions d;
        d.Storage = &ini;
        ASSERT_TRUE(d.Init(file, true));
        Child<QComboBox>(d, "ComboBox_DimLimit")->setCurrentIndex(5);
        Child<QCheckBox>(d, "CheckBox_ExpandForSettledPaintImport")->setChecked(true);
        TModalAnswerer::SetHandler([](const TModalQuestion&) { return QString("Background"); });
        EXPECT_EQ(d.Execute(), QDialog::Accepted);
        TModalAnswerer::SetHandler({});
    }
    // The destination is stored as its number in keyed form; 2 is the background.
    EXPECT_EQ(UnkeyedText(ini.ReadString("DialogImportOptions", "DefaultDestination", ""), "DefaultDestination"), "2");
    TDialogImportOptions d;
    d.Storage = &ini;
    ASSERT_TRUE(d.Init(file, true));
    EXPECT_EQ(d.ImportDestination(), TImportDestination::idBackground);
    EXPECT_TRUE(Child<QPushButton>(d, "Button_Underlay")->isDefault()) << "the stored destination is the active button";
    EXPECT_EQ(d.DimLimitIndex(), 5);
    EXPECT_TRUE(d.ExpandToAccomodate());
    // Without the question the stored destination still applies.
    TDialogImportOptions silent;
    // Runs without Init or a window, as when the user has turned the question off.
    silent.RestoreSettings(ini);
    EXPECT_EQ(silent.ImportDestination(), TImportDestination::idBackground);
}

TEST(StoredSettings, TheBatchFormReloadsItsListFromTheStoredFolder)
{
    TTempDir temp;
    const fs::path in = fs::path(temp.Path()) / "in";
    fs::create_directories(in);
    std::ofstream(in / "a.qaw") << "x";
    TMemIniFile ini;
    {
        TFormBatchProcess form;
        Child<QLineEdit>(form, "JvDirectoryEdit_InputFolder")->setText(QString::fromStdString(in.string()));
        Child<QLineEdit>(form, "JvDirectoryEdit_OutputFolder")->setText(QString::fromStdString(temp.Path() + "/out"));
        Child<QCheckBox>(form, "CheckBox_IncludeTimeStampInFilename")->setChecked(false);
        Child<QCheckBox>(form, "CheckBox_Quadrant_SubFolder")->setChecked(true);
        Child<QLineEdit>(form, "Edit_SubFolderNameFormat")->setText("part_%d");
        ASSERT_EQ(form.FileCount(), 1);
        form.SaveSettings(ini);
    }
    // Added after the settings were saved, so a list of 2 can come only from scanning the folder
    // again.
    std::ofstream(in / "b.qaw") << "x";  // added while the form was closed
    TFormBatchProcess form;
    form.RestoreSettings(ini);
    EXPECT_EQ(Child<QLineEdit>(form, "JvDirectoryEdit_OutputFolder")->text().toStdString(), temp.Path() + "/out");
    EXPECT_FALSE(Child<QCheckBox>(form, "CheckBox_IncludeTimeStampInFilename")->isChecked());
    // The name field shows because the stored subfolder box was ticked, so restoring has to update
    // what depends on the box too.
    EXPECT_TRUE(Child<QLineEdit>(form, "Edit_SubFolderNameFormat")->isVisibleTo(&form));
    EXPECT_EQ(Child<QLineEdit>(form, "Edit_SubFolderNameFormat")->text(), "part_%d");
    EXPECT_EQ(form.FileCount(), 2) << "the list is the folder's as it is now";
    // Dropped files without a folder come back as they were.
    TMemIniFile dropped;
    {
        TFormBatchProcess f;
        // No folder is set, so there is nothing to scan on restore and the file list itself has to
        // be stored.
        f.AddFile((in / "a.qaw").string());
        f.SaveSettings(dropped);
    }
    TFormBatchProcess f;
    f.RestoreSettings(dropped);
    EXPECT_EQ(f.FileList(), std::vector<std::string>{(in / "a.qaw").string()});
    EXPECT_TRUE(Child<QPushButton>(f, "Button_BatchProcess")->isEnabled());
}

} // namespace
} // namespace quillora
