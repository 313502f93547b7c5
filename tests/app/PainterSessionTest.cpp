// What a painter meets in a session of the assembled program: the colour named on the command
// line, settling wet paint, capturing the painting window to a video, a wet painting saved
// and opened again (also on a paper of another size), and a fault of the graphics driver while
// painting.
#include "ProgramFixture.h"
#include "input/InputTestUtil.h"

#include "brush/BrushHead.h"
#include "brush/BrushLoading.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/artwork/CurrentArtworkFile.h"
#include "engine/artwork/LayerManager.h"
#include "engine/support/GPURecovery.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "files/FilesTestUtil.h"
#include "files/Snapshotter.h"
#include "foundation/Bitmap32.h"
#include "gl/GLError.h"
#include "gl/GLScene.h"
#include "gl/GLTextureTransfer.h"
#include "input/StrokeFile.h"
#include "mainwindow/FormRecorder.h"
#include "panels/FrBrush.h"
#include "panels/paper/DialogSetPaperSize.h"
#include "engine/support/PaintSettler.h"
#include "panels/paper/FrPaperOp.h"
#include "panels/widgets/BarSpinEdit.h"
#include "panels/widgets/FrameImageSlider.h"
#include "params/SettingsModel.h"

#include <QDir>
#include <QFileInfo>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QToolButton>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>

#include <set>
#include <string>
#include <string_view>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <span>
#include <utility>

namespace quillora::test {
namespace {

namespace fs = std::filesystem;

struct TRGB {
    double R = 0, G = 0, B = 0;
};

class PainterSession : public TProgramFixture {
protected:
    void Save(const TBitmap32& b, const std::string& name)
    {
        if (!Grabs) return;
        QImage image(b.Width(), b.Height(), QImage::Format_ARGB32);
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) image.setPixel(x, y, b.Pixels()[std::size_t(y) * b.Width() + x] | 0xFF000000u);
        image.save(QDir::temp().filePath(QString::fromStdString("quillora_session_" + name + ".png")));
    }
    // The stroke's body: pixels darker than white paper by more than the paper's texture does.
    static std::vector<bool> PaintedMask(const TBitmap32& b, int threshold = 90)
    {
        std::vector<bool> m(b.Pixels().size(), false);
        for (std::size_t i = 0; i < m.size(); ++i) {
            const TColor32 p = b.Pixels()[i];
            const int sum = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
            m[i] = 765 - sum > threshold;
        }
        return m;
    }
    static TRGB MeanOver(const TBitmap32& b, const std::vector<bool>& mask)
    {
        TRGB m;
        int n = 0;
        for (std::size_t i = 0; i < mask.size(); ++i)
            if (mask[i]) {
                const TColor32 p = b.Pixels()[i];
                m.R += (p >> 16) & 0xFF;
                m.G += (p >> 8) & 0xFF;
                m.B += p & 0xFF;
                ++n;
            }
        if (n > 0) m = {m.R / n, m.G / n, m.B / n};
        return m;
    }
    static int Count(const std::vector<bool>& m) { return int(std::count(m.begin(), m.end(), true)); }
    // Lets the window run about ms worth of frames at 60 a second: the painting moves on by
    // frames, however fast the machine steps them. A paused window only handles its events.
    void Frames(int ms)
    {
        if (Window().SystemPaused()) {
            LayOut();
            return;
        }
        EXPECT_TRUE(RunFrames(std::max(1, ms / 16))) << "the frames stopped";
    }

    bool Grabs = std::getenv("QUILLORA_TEST_GRABS") != nullptr;

    // The size dialog on screen given a size in whole tiles (pixels here), typed as the painter
    // types it, and accepted.
    static QString TypePaperSize(TDim2D size)
    {
        auto* d = dynamic_cast<TDialogSetPaperSize*>(QApplication::activeModalWidget());
        if (!d) return QStringLiteral("Cancel");
        for (auto [combo, units] : {std::pair{"ComboBox_Width", size.Width / 64}, std::pair{"ComboBox_Height", size.Height / 64}}) {
            QLineEdit* e = d->findChild<QComboBox*>(combo)->lineEdit();
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, QString::number(units));
            QTest::keyClick(e, Qt::Key_Return);
        }
        return QStringLiteral("OK");
    }
    // Answers as a painter who works on papers of NewSize: the size dialog takes it, the file
    // chooser the file, a painting not yet saved is discarded.
    void AnswerWithSizeAndFile(const QString& file)
    {
        Reply = [this, file](const TModalQuestion& q) -> QString {
            if (q.Caption == QStringLiteral("Set Paper Size")) return TypePaperSize(NewSize);
            if (q.Buttons.isEmpty()) return file;
            if (q.Buttons.contains("Discard")) return QStringLiteral("Discard");
            if (q.Buttons.contains("No")) return QStringLiteral("No");
            return {};
        };
    }
    TDim2D PaintMap() { return Window().Session()->Sim().GridDim(TSimGrid::sgPaint); }
    // A new painting of that size from the File menu.
    void NewPaper(TDim2D size)
    {
        NewSize = size;
        ASSERT_TRUE(ChooseMenuItem("File", "ActionNew"));
        ASSERT_TRUE(WaitUntil([&] { return PaintMap() == size; }, 30000))
            << "the new paper is " << PaintMap().Width << " x " << PaintMap().Height;
    }
    void SaveAs(const QString& file)
    {
        ASSERT_TRUE(ChooseMenuItem("File", "Action_SaveAs"));
        ASSERT_TRUE(WaitUntil([&] { return !Commands().SaveInProgress(); }, 60000));
        Commands().WaitForSave();
        ASSERT_TRUE(QFileInfo::exists(file));
    }
    void Open(const QString& file)
    {
        ASSERT_TRUE(ChooseMenuItem("File", "Action_Load_Artwork"));
        ASSERT_TRUE(WaitUntil([&] { return Window().Session()->ArtworkFile().FilenameWithFullPath == file.toStdString(); }, 60000))
            << "the painting was not opened" << (WasAsked("Unable to load") ? ": it did not load" : "");
    }
    // A stroke of 384 texels along the paper's middle row offset by rowOffset texels; its width:
    // the median across its middle half of how many rows it painted in each column.
    int StrokeWidth(int rowOffset)
    {
        TFormMain& w = Window();
        const TDim2D size = PaintMap();
        const glm::vec2 paper = w.Session()->Sim().PaperSize();
        const float texelsPerUnit = float(size.Width) / paper.x;
        const float z = float(rowOffset) / texelsPerUnit, half = 192.0f / texelsPerUnit;
        BunchedMouseStrokeOnCanvas(w, {-half, z}, {half, z}, 60, 1);
        HeldFrames(w, 6);
        const TBitmap32 b = Picture();
        Save(b, "width_" + std::to_string(size.Width) + "x" + std::to_string(size.Height));
        const int cx = size.Width / 2, cy = size.Height / 2 + rowOffset;
        std::vector<int> widths;
        for (int x = cx - 96; x <= cx + 96; ++x) {
            int painted = 0;
            for (int y = std::max(0, cy - 100); y <= std::min(size.Height - 1, cy + 100); ++y) {
                const TColor32 p = b.Pixels()[std::size_t(y) * std::size_t(size.Width) + std::size_t(x)];
                painted += (int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF)) / 3 < 225;
            }
            widths.push_back(painted);
        }
        std::nth_element(widths.begin(), widths.begin() + std::ptrdiff_t(widths.size() / 2), widths.end());
        return widths[widths.size() / 2];
    }
    TDim2D NewSize{};
};

// "-c FF0000" on the first start makes the colour panel's colour red, and the first stroke
// paints red.
TEST_F(PainterSession, TheCommandLineColourIsWhatTheFirstStrokePaints)
{
    StartProgram({"-c", "FF0000"});
    MouseStroke();
    Frames(300);
    const TBitmap32 picture = Picture();
    Save(picture, "command_line_red");
    const std::vector<bool> painted = PaintedMask(picture);
    ASSERT_GT(Count(painted), 500) << "the stroke left no mark";
    const TRGB c = MeanOver(picture, painted);
    EXPECT_GT(c.R, c.G + 60) << c.R << " " << c.G << " " << c.B;
    EXPECT_GT(c.R, c.B + 60) << c.R << " " << c.G << " " << c.B;
    EXPECT_LT(std::abs(c.G - c.B), 25) << c.R << " " << c.G << " " << c.B;
}

// A partial settle from the paper operations window with the settings window's "Auto regional"
// box on dries the settled wash up: its water drains within a second, as fast as the settings
// window's dry-up fall-off lets it; with the box off the wash keeps its water and goes on
// flowing after the settle.
TEST_F(PainterSession, ARegionalSettleDriesTheSettledWashUp)
{
    StartProgram({});
    TFormSettings* settings = SettingsWindow();
    ASSERT_NE(settings, nullptr);
    settings->BuildDebugPage();  // (both controls are on the Debug page, made when first needed)
    auto* regional = settings->findChild<QCheckBox*>("CheckBox_Settle_Auto_Regional");
    auto* fallOff = settings->findChild<TFrBarSpinEdit*>("FrBarSpinEdit_DryUpFlagFallOff");
    ASSERT_TRUE(regional && fallOff);
    ASSERT_TRUE(regional->isChecked()) << "on by default";
    PressKey(Qt::Key_F4);
    TFrPaperOp* paperOp = Window().Tools().PaperOpPanel();
    ASSERT_TRUE(paperOp && WaitUntil([&] { return paperOp->isVisible(); }, 5000)) << "F4 shows the paper operations";
    auto* settle = paperOp->findChild<QToolButton*>("Button_SettlePaint");
    ASSERT_NE(settle, nullptr);
    const auto water = [&] {
        Window().Canvas()->makeCurrent();
        return Window().Session()->TotalWater();
    };
    // The share of a fresh stroke's water left a second after a settle at the window's degree.
    const auto leftAfterSettle = [&](glm::vec2 from, glm::vec2 to) {
        MouseStroke(from, to);
        Frames(100);
        QTest::mouseClick(settle, Qt::LeftButton);
        const double settled = water();
        Frames(1000);
        return water() / settled;
    };
    regional->click();
    ASSERT_FALSE(Window().Session()->Support().PaintSettler().AutoRegional);
    const double plain = leftAfterSettle({-2.0f, -1.0f}, {2.0f, -1.0f});
    PressKey(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(DriedUp());
    regional->click();
    QDoubleSpinBox* box = fallOff->SpinEdit();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QStringLiteral("1"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_FLOAT_EQ(Window().Session()->Support().PaintSettler().DryUpFlagFallOff, 1.0f);
    const double dried = leftAfterSettle({-2.0f, 1.0f}, {2.0f, 1.0f});
    Save(Picture(), "regional_settle");
    std::cerr << "water left a second after the settle: " << plain << " without regional mode, " << dried << " with\n";
    EXPECT_GT(plain, 0.6);
    EXPECT_LT(dried, 0.1);
}

// A translucent wet stroke keeps its colour when it settles: settling moves the pigment onto the
// paper, it does not turn a light wash into flat full colour.
TEST_F(PainterSession, SettlingKeepsATranslucentStrokesColour)
{
    StartProgram({"-c", "3060C0"});
    MouseStroke();
    Frames(300);
    const TBitmap32 wet = Picture();
    Save(wet, "settle_before");
    PressKey(Qt::Key_V);
    Frames(300);
    const TBitmap32 settled = Picture();
    Save(settled, "settle_after");
    const std::vector<bool> painted = PaintedMask(wet);
    ASSERT_GT(Count(painted), 500);
    const TRGB a = MeanOver(wet, painted), b = MeanOver(settled, painted);
    std::cerr << "wet " << a.R << " " << a.G << " " << a.B << " settled " << b.R << " " << b.G << " " << b.B << "\n";
    EXPECT_NEAR(a.R, b.R, 12);
    EXPECT_NEAR(a.G, b.G, 12);
    EXPECT_NEAR(a.B, b.B, 12);
}

// Two crossing brushed strokes, a dark blue and then a red, as a stroke file in dir.
std::string WriteRecording(const QString& dir)
{
    TStrokeFrameList frames;
    frames.Add(Cmd('w', {1}));
    frames.Add(Cmd('l', {0, 20, 20, 40}));
    frames.Add(Cmd('l', {1, 20, 20, 40}));
    AddStrokeAlongX(frames, -3.5f, 1.5f, -0.8f, 0.8f, 30, 8, 10);
    frames.Add(Cmd('l', {0, 190, 40, 30}));
    frames.Add(Cmd('l', {1, 190, 40, 30}));
    AddStrokeAlongX(frames, -1.0f, 3.5f, 0.6f, 0.6f, 30, 8, 10);
    const std::string file = QDir(dir).filePath("crossing.qst").toStdString();
    std::ofstream(file, std::ios::binary) << StrokeFileText(frames, 0, frames.Count() - 1, "2026-01-01 00:00:00");
    return file;
}

// The recorder window's "Play & Capture" item of that text.
QAction* CaptureItem(TFormRecorder& recorder, const QString& text)
{
    auto* menu = recorder.findChild<QMenu*>(QStringLiteral("PMPlayStrokes"));
    if (!menu) return nullptr;
    for (QAction* a : menu->actions())
        if (a->menu() && a->text().contains(QStringLiteral("Capture")))
            for (QAction* item : a->menu()->actions())
                if (item->text() == text) return item;
    return nullptr;
}

// What ffprobe says of a video's first stream: "width,height,frames".
std::string ProbeVideo(const std::string& file)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                        "stream=width,height,nb_read_frames", "-of", "csv=p=0", QString::fromStdString(file)});
    if (!p.waitForFinished(120000)) return {};
    return p.readAllStandardOutput().trimmed().toStdString();
}

// "Play & Capture -> Painting Window..." records what the window shows, at the canvas's size:
// the paper keeps its size, the painting plays onto it, and the video's last frame shows it.
TEST_F(PainterSession, CapturingThePaintingWindowRecordsTheCanvasAndLeavesThePaper)
{
    QTemporaryDir dir;
    const std::string recording = WriteRecording(dir.path());
    StartProgram({recording});
    ASSERT_TRUE(WaitUntil([] { return RecorderForm() && RecorderForm()->isVisible(); }, 10000));
    TFormRecorder& recorder = *RecorderForm();
    TPaintingSession& s = *Window().Session();
    const TDim2D paper = s.Sim().GridDim(TSimGrid::sgPaint);
    const std::string video = QDir(dir.path()).filePath("window.avi").toStdString();
    Reply = [&](const TModalQuestion& q) { return q.Text == QLatin1String("AVI file") ? QString::fromStdString(video) : QString(); };
    QAction* item = CaptureItem(recorder, QStringLiteral("Painting Window..."));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    const QSize canvas = Window().Canvas()->size() * Window().Canvas()->devicePixelRatioF();
    item->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !Window().Recorder().IsInControl() && !recorder.AVIRecorder().Recording(); }, 300000))
        << "the capture did not end";
    EXPECT_FALSE(WasAsked("Error")) << "the capture reported a failure";
    const TDim2D after = Window().Session()->Sim().GridDim(TSimGrid::sgPaint);
    EXPECT_EQ(after.Width, paper.Width);
    EXPECT_EQ(after.Height, paper.Height);
    ASSERT_TRUE(fs::exists(video));
    const std::string probe = ProbeVideo(video);
    int w = 0, h = 0, n = 0;
    ASSERT_EQ(std::sscanf(probe.c_str(), "%d,%d,%d", &w, &h, &n), 3) << probe;
    EXPECT_LE(w, canvas.width());
    EXPECT_GT(w, canvas.width() - 8);
    EXPECT_LE(h, canvas.height());
    EXPECT_GT(h, canvas.height() - 8);
    EXPECT_GT(n, 20);
    // The last frame shows the painting: the two strokes darken a part of it.
    const QString last = QDir(dir.path()).filePath("last.png");
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-v", "error", "-y", "-sseof", "-0.5", "-i", QString::fromStdString(video),
                                           "-update", "1", "-frames:v", "1", last}),
              0);
    QImage frame(last);
    ASSERT_FALSE(frame.isNull());
    if (Grabs) frame.save(QDir::temp().filePath("quillora_session_capture_last.png"));
    int dark = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (qGray(frame.pixel(x, y)) < 120) ++dark;
    EXPECT_GT(dark, 2000) << "the last frame shows no painting";
    // A new painting still has the paper's size.
    Reply = [](const TModalQuestion& q) { return q.Buttons.contains("No") ? QString("No") : QString(); };
    ASSERT_TRUE(ChooseMenuItem("File", "ActionNew"));
    ASSERT_TRUE(WaitUntil([&] { return Window().Session() != nullptr; }, 10000));
    const TDim2D fresh = Window().Session()->Sim().GridDim(TSimGrid::sgPaint);
    EXPECT_EQ(fresh.Width, paper.Width);
    EXPECT_EQ(fresh.Height, paper.Height);
}

// How far two pictures of one painting are apart: the share of pixels with a channel off by
// more than 3/255, and the largest difference.
struct TPictureDiff {
    double Off = 1.0;
    int Max = 255;
};
TPictureDiff Difference(const TBitmap32& a, const TBitmap32& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Pixels().empty()) return {};
    TPictureDiff d{0.0, 0};
    std::size_t off = 0;
    for (std::size_t i = 0; i < a.Pixels().size(); ++i) {
        int worst = 0;
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(int((a.Pixels()[i] >> shift) & 0xFF) - int((b.Pixels()[i] >> shift) & 0xFF)));
        if (worst > 3) ++off;
        d.Max = std::max(d.Max, worst);
    }
    d.Off = double(off) / double(a.Pixels().size());
    return d;
}

// A wet painting saved and opened again through the File menu is the same picture, within 3/255,
// and it goes on drying as it would have: a few simulation steps after the save and after the
// opening give the same picture too. The painting is two crossing wet strokes played in the
// recorder, with their feathered edges and hairs still wet, and a mouse stroke.
TEST_F(PainterSession, AWetPaintingSavedAndOpenedIsTheSamePicture)
{
    QTemporaryDir recordingDir;
    StartProgram({WriteRecording(recordingDir.path())});
    ASSERT_TRUE(WaitUntil([] { return RecorderForm() && RecorderForm()->isVisible(); }, 10000));
    RecorderForm()->Action(QStringLiteral("ActPlay"))->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !Window().Recorder().IsInControl(); }, 300000)) << "the recording did not play";
    MouseStroke({-1.5f, 1.0f}, {1.0f, -1.2f});
    TFormMain& w = Window();
    w.PushPauseGPU();  // from here the test runs the frames
    Frames(200);
    auto steps = [&](int n) {
        for (int i = 0; i < n; ++i) w.AdvanceSimAndVisual();
    };
    steps(5);
    const TBitmap32 before = Picture();
    Save(before, "wet_saved");

    QTemporaryDir dir;
    const QString file = dir.path() + "/Wet.qaw";
    Reply = [&](const TModalQuestion& q) {
        if (q.Buttons.isEmpty()) return file;
        if (q.Buttons.contains("Discard")) return QString("Discard");
        if (q.Buttons.contains("No")) return QString("No");
        return QString();
    };
    ASSERT_TRUE(ChooseMenuItem("File", "Action_SaveAs"));
    ASSERT_TRUE(WaitUntil([&] { return !Commands().SaveInProgress(); }, 60000));
    Commands().WaitForSave();
    ASSERT_TRUE(QFileInfo::exists(file));
    steps(8);
    const TBitmap32 beforeLater = Picture();
    EXPECT_GT(Difference(before, beforeLater).Off, 0.0) << "the painting was no longer wet: nothing moved";

    ASSERT_TRUE(ChooseMenuItem("File", "ActionNew"));
    Frames(100);
    ASSERT_TRUE(ChooseMenuItem("File", "Action_Load_Artwork"));
    ASSERT_TRUE(WaitUntil([&] { return w.Session()->ArtworkFile().FilenameWithFullPath == file.toStdString(); }, 60000))
        << "the painting was not opened";
    Frames(100);
    const TBitmap32 after = Picture();
    Save(after, "wet_opened");
    const TPictureDiff opened = Difference(before, after);
    std::cerr << "opened: " << opened.Off * 100 << " % off by more than 3, max " << opened.Max << "\n";
    EXPECT_LE(opened.Max, 3) << opened.Off * 100 << " % off";

    steps(8);
    const TBitmap32 afterLater = Picture();
    Save(beforeLater, "wet_steps_saved");
    Save(afterLater, "wet_steps_opened");
    const TPictureDiff later = Difference(beforeLater, afterLater);
    std::cerr << "steps later: " << later.Off * 100 << " % off by more than 3, max " << later.Max << "\n";
    EXPECT_LE(later.Max, 3) << later.Off * 100 << " % off";
    w.PopPauseGPU();
}

// A painting on a paper whose size was chosen in New's size dialog, saved and opened again from
// another size, is the same picture: the active layer's copies, which a save fills from the
// maps, take the paper's new size with the maps (at the size the program started with, the
// saved maps did not match the painting's size and the file did not open).
TEST_F(PainterSession, APaintingOnANewSizeOfPaperSavedAndOpenedIsTheSamePicture)
{
    StartProgram();
    TFormMain& w = Window();
    QTemporaryDir dir;
    const QString file = dir.path() + "/Resized.qaw";
    AnswerWithSizeAndFile(file);
    ASSERT_NO_FATAL_FAILURE(NewPaper({1536, 1024}));
    MouseStroke();
    w.PushPauseGPU();  // from here the painting stands still
    const TBitmap32 before = Picture();
    Save(before, "resized_saved");
    ASSERT_NO_FATAL_FAILURE(SaveAs(file));
    ASSERT_NO_FATAL_FAILURE(NewPaper({768, 512}));
    ASSERT_NO_FATAL_FAILURE(Open(file));
    ASSERT_EQ(PaintMap(), (TDim2D{1536, 1024}));
    const TBitmap32 after = Picture();
    Save(after, "resized_opened");
    const TPictureDiff opened = Difference(before, after);
    EXPECT_LE(opened.Max, 3) << opened.Off * 100 << " % off by more than 3";
    w.PopPauseGPU();
    Reply = nullptr;
}

// A painting of three layers on a larger paper, opened over one of the default size: the paper
// takes its size and every layer its paint. Its active layer imported into a painting of the
// same size replaces that layer, and one undo takes the import back; one of another size is
// refused and leaves the painting and its undo steps as they were.
TEST_F(PainterSession, ALayeredPaintingOfAnotherSizeOpensWholeAndItsActiveLayerImportsInOneUndoStep)
{
    StartProgram();
    TFormMain& w = Window();
    QTemporaryDir dir;
    const QString file = dir.path() + "/Layered.qaw";
    AnswerWithSizeAndFile(file);
    const TDim2D large{1152, 768};
    ASSERT_NO_FATAL_FAILURE(NewPaper(large));
    ASSERT_EQ(w.Session()->Layers().Count(), 3);
    // One stroke on each layer, each in a row of its own: L cycles the layers' paint, so the
    // next stroke paints a layer of its own.
    const float rows[] = {-1.5f, 0.0f, 1.5f};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NO_FATAL_FAILURE(MouseStroke({-2.0f, rows[i]}, {2.0f, rows[i]}));
        if (i < 2) PressKey(Qt::Key_L);
    }
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(w.Session()->Layers().Layer(i).ContentFlags.HasContent()) << "layer " << i << " holds no paint";
    // Dried up: an imported layer brings its paint, not the water it lay in.
    PressKey(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(DriedUp()) << "Ctrl+D did not dry the paper";
    w.PushPauseGPU();  // from here the painting stands still
    const TBitmap32 saved = Picture();
    GrabToPng(w, "layered-import-saved");
    ASSERT_NO_FATAL_FAILURE(SaveAs(file));

    // Opened whole over a painting of another size.
    ASSERT_NO_FATAL_FAILURE(NewPaper({768, 512}));
    ASSERT_TRUE(ChooseMenuItem("File", "Action_Load_Artwork"));
    ASSERT_TRUE(WaitUntil([&] { return w.Session()->ArtworkFile().FilenameWithFullPath == file.toStdString(); }, 60000))
        << "the painting was not opened" << (WasAsked("Unable to load") ? ": it did not load" : "");
    ASSERT_EQ(PaintMap(), large) << "the paper did not take the painting's size";
    ASSERT_EQ(w.Session()->Layers().Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(w.Session()->Layers().Layer(i).ContentFlags.HasContent()) << "layer " << i;
    const TBitmap32 opened = Picture();
    GrabToPng(w, "layered-import-opened");
    EXPECT_LE(Difference(saved, opened).Max, 3) << "the opened painting differs: a layer's paint is missing or moved";

    // Its active layer imported over a cleared one: one undo step, taken back by one undo.
    PressKey(Qt::Key_C);
    const TBitmap32 cleared = Picture();
    ASSERT_GT(Difference(saved, cleared).Off, 0.001) << "clearing the active layer changed nothing";
    const int steps = w.Session()->Undo().UndoCount();
    ASSERT_TRUE(ChooseMenuItem("File", "Action_Load_Artwork_ActiveLayer"));
    EXPECT_FALSE(WasAsked("Unable to load"));
    EXPECT_EQ(w.Session()->Undo().UndoCount(), steps + 1) << "the import is not one undo step";
    EXPECT_LE(Difference(saved, Picture()).Max, 3) << "the imported layer is not the painting's active layer";
    PressKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_LE(Difference(cleared, Picture()).Max, 3) << "one undo does not take the import back";

    // Of another size: refused, nothing changed.
    ASSERT_NO_FATAL_FAILURE(NewPaper({768, 512}));
    w.PopPauseGPU();
    ASSERT_NO_FATAL_FAILURE(MouseStroke());
    w.PushPauseGPU();
    const TBitmap32 other = Picture();
    ASSERT_GT(Count(PaintedMask(other)), 100);
    const int otherSteps = w.Session()->Undo().UndoCount();
    Asked.clear();
    ASSERT_TRUE(ChooseMenuItem("File", "Action_Load_Artwork_ActiveLayer"));
    EXPECT_TRUE(WasAsked("Dimensions needs to be the same")) << "the import of another size was not refused";
    EXPECT_EQ(PaintMap(), (TDim2D{768, 512}));
    EXPECT_EQ(w.Session()->Undo().UndoCount(), otherSteps) << "a refused import left an undo step";
    EXPECT_LE(Difference(other, Picture()).Max, 3) << "a refused import changed the painting";
    w.PopPauseGPU();
    Reply = nullptr;
}

// The brush keeps its width in paint texels on every paper: on a new painting of the default
// size, of twice its size, of a square paper, and on one opened at twice the size after a
// painting of the default size. Each stroke is as long in texels and made of as many moves; its
// width is the median across its middle half of how many rows it painted in each column.
TEST_F(PainterSession, ABrushPaintsTheSameWidthInTexelsOnEveryPaperSize)
{
    StartProgram();
    QTemporaryDir dir;
    const QString file = dir.path() + "/Large.qaw";
    AnswerWithSizeAndFile(file);
    struct TRow {
        const char* Name;
        TDim2D Size;
        bool Opened;    // the painting saved on the second row, opened over a default one
        int RowOffset;  // texels below the middle, away from paint the opened painting holds
    };
    const TRow rows[] = {
        {"new 768 x 512", {768, 512}, false, 0},
        {"new 1536 x 1024", {1536, 1024}, false, 0},
        {"new 1024 x 1024", {1024, 1024}, false, 0},
        {"opened 1536 x 1024", {1536, 1024}, true, 250},
    };
    int reference = 0;
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        if (r.Opened) {
            ASSERT_NO_FATAL_FAILURE(NewPaper({768, 512}));
            ASSERT_NO_FATAL_FAILURE(Open(file));
            ASSERT_EQ(PaintMap(), r.Size);
        } else {
            ASSERT_NO_FATAL_FAILURE(NewPaper(r.Size));
        }
        const int width = StrokeWidth(r.RowOffset);
        std::cerr << r.Name << ": " << width << " texels across\n";
        if (&r == &rows[0]) reference = width;
        if (&r == &rows[1]) {
            ASSERT_NO_FATAL_FAILURE(SaveAs(file));
        }
        ASSERT_GT(width, 20) << "the stroke left too little paint";
        EXPECT_NEAR(width, reference, 4) << "against " << reference << " texels on the default paper";
    }
    Reply = nullptr;
}

// The first stroke after start lands from the brush hanging straight as it was made; each stroke
// after it lands from the brush its predecessor's end straightened: all paint the same width.
TEST_F(PainterSession, TheFirstStrokeAfterStartIsAsWideAsTheNext)
{
    StartProgram();
    int widths[3] = {};
    for (int i = 0; i < 3; ++i) widths[i] = StrokeWidth(-150 + 150 * i);
    std::cerr << "widths " << widths[0] << ", " << widths[1] << ", " << widths[2] << " texels across\n";
    ASSERT_GT(widths[0], 20) << "the stroke left too little paint";
    EXPECT_NEAR(widths[0], widths[1], 2);
    EXPECT_NEAR(widths[0], widths[2], 2);
}

// How far the brush's main tuft is bent: its spine's bend angles summed (radians). A straightened
// tuft keeps a small bend of 0.01 at its root and tip to pick the way its next landing bends it.
float SpineBend(const TBrushHead& head)
{
    float bend = 0;
    for (const TNodeOptVariables& n : head.SpineConfig().Data) bend += std::abs(n.BendAngle);
    return bend;
}

// The brush panel's stiffness control moved with the keyboard, as a painter moves it: Home to
// its start ("Flexible"), End to its end ("Rigid"), the arrows a notch at a time.
void KeyStiffness(TFormMain& w, Qt::Key key)
{
    auto* control = w.Tools().BrushPanel()->findChild<TFrameImageSlider*>("FrameImageSlider_Brush_Stiffness");
    ASSERT_NE(control, nullptr);
    QTest::keyClick(control->BarSpinEdit()->GaugeBar(), key);
}

// A stroke bends the brush; at its end the step after the lift springs a medium-stiff brush (the
// stiffness control at "Medium", as the program starts) back straight, hanging with its lowest
// point above the paper, within the frames that lift it. A flexible brush keeps the shape the
// stroke left until the pointer rests; taken back to "Medium" it springs back again.
TEST_F(PainterSession, AMediumStiffBrushSpringsBackStraightAtTheStrokesEnd)
{
    StartProgram();
    TFormMain& w = Window();
    TPaintingSession& s = *w.Session();
    TSettingsModel& m = s.Settings();
    // The brush's preset keeps its stiffness for the next start of this process's user: whatever
    // happens here, the brush is left as the program starts it.
    struct TMediumAgain {
        TSettingsModel& M;
        ~TMediumAgain() { M.SetValue(TSettingId::sFrameImageSlider_Brush_Stiffness, 0.5); }
    } mediumAgain{m};
    struct TRow {
        const char* Name;
        Qt::Key Key;  // pressed on the stiffness control first; Qt::Key_unknown: as it starts
        double Stiffness;
        bool Straightens;
    };
    const TRow rows[] = {{"Medium", Qt::Key_unknown, 0.5, true},
                         {"Flexible", Qt::Key_Home, 0.0, false},
                         {"Medium-again", Qt::Key_Right, 0.5, true}};
    float z = -1.8f;
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        if (r.Key != Qt::Key_unknown) {
            ASSERT_NO_FATAL_FAILURE(KeyStiffness(w, r.Key));
        }
        ASSERT_EQ(m.Value(TSettingId::sFrameImageSlider_Brush_Stiffness), r.Stiffness);
        TBrushHead& head = s.Head();
        // The stroke's frames, then the three that lift the brush: how each lifted frame leaves it.
        struct TLifted {
            bool Straight;
            float Bend;
            bool AbovePaper;
        };
        std::vector<TLifted> lifted;
        float bentWhileStroking = 0;
        BunchedMouseStrokeOnCanvas(w, {-2.0f, z}, {2.0f, z + 0.6f}, 24, 1, [&] {
            if (w.Stroking())
                bentWhileStroking = std::max(bentWhileStroking, SpineBend(head));
            else
                lifted.push_back({head.Straightened() && SpineBend(head) < 0.05f, SpineBend(head),
                                  head.LowestHeight() > head.GroundLevel.GetCollision()});
        });
        z += 1.2f;
        GrabToPng(w, std::string("session-brush-after-stroke-") + r.Name);
        EXPECT_GT(bentWhileStroking, 0.2f) << "the stroke did not bend the brush";
        ASSERT_FALSE(lifted.empty());
        for (std::size_t i = 0; i < lifted.size(); ++i) {
            SCOPED_TRACE("lifted frame " + std::to_string(i));
            if (r.Straightens) {
                EXPECT_TRUE(lifted[i].Straight) << "bend " << lifted[i].Bend;
                EXPECT_TRUE(lifted[i].AbovePaper) << "the straightened brush reaches into the paper";
            } else if (i == 0) {
                // Later frames may meet the pointer's rest, which straightens any brush.
                EXPECT_FALSE(lifted[i].Straight) << "bend " << lifted[i].Bend;
            }
        }
    }
}

// A brush shape whose drawing fails once, as a driver fault in the middle of a stroke would: its
// first draws (the stroke's first step, run as the press wakes the frames) go well.
class TFailingOnceMesh final : public TGLSceneObject {
public:
    bool Fail = true;
    int DrawsBeforeFault = 0;

protected:
    void DoDraw() override
    {
        if (DrawsBeforeFault-- > 0) return;
        if (std::exchange(Fail, false)) throw EGLError("framebuffer incomplete (injected)");
    }
};

// A GPU fault in a stroke whose maps cannot be made anew: the painter is told, the paper is
// made anew at the painting's own size and grids (not a safe size of other grids), and painting
// goes on: frames run and the next stroke paints.
TEST_F(PainterSession, AGPUFaultWhilePaintingKeepsThePaperSizeAndPaintingGoesOn)
{
    StartProgram();
    TPaintingSession& s = *Window().Session();
    const TDim2D paper = s.Sim().GridDim(TSimGrid::sgPaint), dryMask = s.Sim().GridDim(TSimGrid::sgDryMask);
    const TDim2D water = s.Sim().GridDim(TSimGrid::sgLBM);
    static TFailingOnceMesh failing;  // the simulation keeps it for the program's life
    failing.Fail = true;
    failing.DrawsBeforeFault = 8;
    s.Sim().AddBrushMesh(failing);
    QTemporaryDir dumps;
    s.Support().GPURecovery().RecoveryRoot = dumps.path().toStdString();
    s.Support().GPURecovery().OnBeforeRecreate = [] { throw EGLError("no texture can be made (injected)"); };
    MouseStroke();
    s.Support().GPURecovery().OnBeforeRecreate = nullptr;
    ASSERT_FALSE(failing.Fail) << "the stroke drew no brush";
    EXPECT_TRUE(WaitUntil([&] { return WasAsked("framebuffer incomplete (injected)"); }, 10000)) << "the painter was not told";
    EXPECT_EQ(s.Support().GPURecovery().ErrorCount(), 1);
    ASSERT_EQ(Window().Session(), &s);
    const TDim2D after = s.Sim().GridDim(TSimGrid::sgPaint);
    EXPECT_EQ(after.Width, paper.Width);
    EXPECT_EQ(after.Height, paper.Height);
    EXPECT_EQ(s.Sim().GridDim(TSimGrid::sgDryMask).Width, dryMask.Width);
    EXPECT_EQ(s.Sim().GridDim(TSimGrid::sgDryMask).Height, dryMask.Height);
    EXPECT_EQ(s.Sim().GridDim(TSimGrid::sgLBM).Width, water.Width);
    const int frames = Window().CadencerCount();
    EXPECT_TRUE(WaitUntil([&] { return Window().CadencerCount() > frames + 3; }, 10000)) << "the frames stopped";
    MouseStroke({-2.0f, 0.5f}, {2.0f, -0.5f});
    Frames(300);
    const TBitmap32 picture = Picture();
    Save(picture, "after_gpu_recovery");
    EXPECT_EQ(picture.Width(), paper.Width);
    EXPECT_GT(Count(PaintedMask(picture)), 500) << "the stroke after the recovery left no mark";
}

// Square-window dilation (grow) or erosion of a mask of w x h by r pixels, one axis at a time.
std::vector<bool> Morph(const std::vector<bool>& m, int w, int h, int r, bool grow)
{
    std::vector<bool> across(m.size()), out(m.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool v = !grow;
            for (int k = std::max(0, x - r); k <= std::min(w - 1, x + r) && v != grow; ++k) v = m[std::size_t(y) * w + k];
            across[std::size_t(y) * w + x] = v;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool v = !grow;
            for (int k = std::max(0, y - r); k <= std::min(h - 1, y + r) && v != grow; ++k) v = across[std::size_t(k) * w + x];
            out[std::size_t(y) * w + x] = v;
        }
    return out;
}

// Pixels inside the body of the strokes on a picture that are as light as the bare paper: the
// painted pixels closed over gaps up to twice `closing` wide and drawn in by a few pixels more
// (the ragged rim and the corners the closing fills then give none), against the paper well away
// from the strokes, less the dips its texture makes.
struct TBodyGaps {
    int Body = 0, Light = 0;
    int PaperLevel = 255;
    int FirstX = -1, FirstY = -1;
};
TBodyGaps LightInStrokeBodies(const TBitmap32& b, int closing)
{
    const int w = b.Width(), h = b.Height();
    std::vector<int> light(b.Pixels().size());
    std::vector<bool> painted(light.size());
    for (std::size_t i = 0; i < light.size(); ++i) {
        const TColor32 p = b.Pixels()[i];
        light[i] = (int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF)) / 3;
        painted[i] = light[i] < 225;
    }
    const std::vector<bool> body = Morph(Morph(painted, w, h, closing, true), w, h, closing + 6, false);
    const std::vector<bool> near = Morph(painted, w, h, 2 * closing, true);
    std::vector<int> paper;
    for (std::size_t i = 0; i < light.size(); ++i)
        if (!near[i]) paper.push_back(light[i]);
    TBodyGaps g;
    if (paper.empty()) return g;
    // The paper's texture darkens some of it: all but its darkest 2 % is bare paper's lightness.
    std::nth_element(paper.begin(), paper.begin() + std::ptrdiff_t(paper.size() / 50), paper.end());
    g.PaperLevel = paper[paper.size() / 50];
    for (std::size_t i = 0; i < light.size(); ++i) {
        if (!body[i]) continue;
        ++g.Body;
        if (light[i] < g.PaperLevel) continue;
        if (g.Light++ == 0) g.FirstX = int(i % std::size_t(w)), g.FirstY = int(i / std::size_t(w));
    }
    return g;
}

// A steady hand's mouse strokes, received as a busy window receives them (bunches of one to four
// moves between frames of varying length), paint wet strokes with no gap in their bodies as light
// as the bare paper. The frames are run by the test, the same on any machine: on the window's own
// frames the bunches, and the frames the wet paint ran before the picture, followed the load.
TEST_F(PainterSession, ASteadyMouseStrokeHasNoPaperLightGapsInItsBody)
{
    StartProgram();
    TFormMain& w = Window();
    const std::vector<int> bunches{1, 3, 2, 4, 1, 2, 4, 3, 2, 1, 4, 2};
    for (float z : {-1.5f, 0.0f, 1.5f})
        ASSERT_NO_FATAL_FAILURE(BunchedMouseStrokeOnCanvas(w, {-2.5f, z - 0.3f}, {2.5f, z + 0.3f}, 60, bunches));
    HeldFrames(w, 18);  // about 300 ms of frames
    const TBitmap32 fresh = Picture();
    Save(fresh, "steady_strokes_fresh");
    const TBodyGaps g = LightInStrokeBodies(fresh, 16);
    std::cerr << "body " << g.Body << " px, paper level " << g.PaperLevel << ", light " << g.Light << " (first at "
              << g.FirstX << ", " << g.FirstY << ")\n";
    ASSERT_GT(g.Body, 8000) << "the strokes left too little paint";
    EXPECT_EQ(g.Light, 0) << "first at " << g.FirstX << ", " << g.FirstY;
}

// Fast strokes on frames so slow that each hands the brush a dozen moves or more at once (a
// loaded machine, a big paper) paint their whole way: no bare stretch between the press and the
// release, no paper-light gap in their bodies, and each reaches the point where the hand let go.
TEST_F(PainterSession, AFastStrokeOnSlowFramesPaintsItsWholeWay)
{
    StartProgram();
    TFormMain& w = Window();
    struct TRow {
        float Z;
        int MovesPerFrame;
    };
    const TRow rows[] = {{-1.5f, 12}, {0.0f, 16}, {1.5f, 20}};
    const float x0 = -2.5f, x1 = 2.5f;
    for (const TRow& r : rows)
        ASSERT_NO_FATAL_FAILURE(BunchedMouseStrokeOnCanvas(w, {x0, r.Z - 0.3f}, {x1, r.Z + 0.3f}, 60, r.MovesPerFrame));
    Frames(300);
    const TBitmap32 fresh = Picture();
    Save(fresh, "bunched_strokes_fresh");
    const glm::vec2 paper = w.Session()->Sim().PaperSize();
    for (const TRow& r : rows) {
        const TBareColumns c = BareColumnsAlong(fresh, paper, x0, x1, r.Z, 0.6f, 0.1f);
        EXPECT_EQ(c.Bare, 0) << r.MovesPerFrame << " moves a frame: " << c.Bare << " of " << c.Columns
                             << " columns bare, the first at " << c.FirstX;
    }
    const TBodyGaps g = LightInStrokeBodies(fresh, 16);
    std::cerr << "body " << g.Body << " px, paper level " << g.PaperLevel << ", light " << g.Light << " (first at "
              << g.FirstX << ", " << g.FirstY << ")\n";
    ASSERT_GT(g.Body, 8000) << "the strokes left too little paint";
    EXPECT_EQ(g.Light, 0) << "first at " << g.FirstX << ", " << g.FirstY;
}

// The settings window's file switches shape the document the painter saves: each map
// compressed on its own (".z" entries), the container deflated or stored, or the exchange ZIP of
// BMP maps. Each row saves the same painting with one switch changed, through File > Save As.
TEST_F(PainterSession, TheFileSwitchesShapeTheSavedDocument)
{
    StartProgram();
    TSettingsModel& m = Window().Session()->Settings();
    MouseStroke();
    Frames(300);
    QTemporaryDir dir;
    const auto save = [&](const QString& name) {
        const QString file = dir.filePath(name + ".qaw");
        Reply = [file](const TModalQuestion& q) { return q.Buttons.isEmpty() ? file : QString(); };
        SaveAs(file);
        return file;
    };
    // The container's entries as the reader lists them, "" when it is no container.
    const auto entries = [](const QString& file) {
        QProcess p;
        p.start("python3", {QStringLiteral(QUILLORA_TEST_SOURCE_DIR "/files/read_document.py"), file});
        p.waitForFinished(60000);
        return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
    };
    const auto zipListing = [](const QString& file) {
        QProcess p;
        p.start("unzip", {"-Z1", file});
        p.waitForFinished(60000);
        return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
    };
    QString plain;
    ASSERT_NO_FATAL_FAILURE(plain = save("plain"));
    const QString listed = entries(plain);
    ASSERT_TRUE(listed.contains(".raw ")) << listed.toStdString();
    EXPECT_FALSE(listed.contains(".z ")) << "no map is compressed on its own by default";
    const qint64 plainSize = QFileInfo(plain).size();

    struct TCase {
        const char* Name;
        TSettingId Id;
        double Value;
        std::function<void(const QString&)> Check;
    };
    const TCase cases[] = {
        {"IndividualZip", TSettingId::sCheckBox_FileIO_Ind_Zip, 1,
         [&](const QString& f) {
             const QString e = entries(f);
             EXPECT_TRUE(e.contains(".z ")) << e.toStdString();
         }},
        {"PackingStored", TSettingId::sCheckBox_FileIO_Pack_Zip, 0,
         [&](const QString& f) {
             EXPECT_FALSE(entries(f).isEmpty()) << "still a container";
             EXPECT_GT(QFileInfo(f).size(), plainSize * 3 / 2) << "its entries are stored, not deflated";
         }},
        {"ExchangeFormat", TSettingId::sCheckBox_ExchangeFormat, 1,
         [&](const QString& f) {
             const QString z = zipListing(f);
             EXPECT_TRUE(z.contains("Ly0PaintMap.bmp")) << z.toStdString();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m.SetValue(c.Id, c.Value);
        QString file;
        ASSERT_NO_FATAL_FAILURE(file = save(QString::fromLatin1(c.Name)));
        m.SetValue(c.Id, SettingInfo(c.Id).Default);
        c.Check(file);
    }
}

// A painting a version before 15 wrote, opened from the File menu, is read with the settings
// window's "After load" box, which softens the flow history of its inactive layers: the first
// time the painter makes one of them active ("Cycle Layers"), its history is softened (the
// softening reads its threshold), and never again. A painting of this version opens without it.
TEST_F(PainterSession, OpeningAnOlderPaintingReadsTheAfterLoadBox)
{
    StartProgram();
    TSettingsModel& m = Window().Session()->Settings();
    ASSERT_GT(Window().Session()->Layers().Count(), 1);
    const auto softensOnCycle = [&] {
        m.StartReadLog();
        Window().Commands().Action("ActionLayerCycle")->trigger();
        const std::vector<TSettingId> log = m.StopReadLog();
        return std::find(log.begin(), log.end(), TSettingId::sFrBarSpinEdit_AggreSoften_Thres) != log.end();
    };
    QTemporaryDir dir;
    const QString current = dir.filePath("Current.qaw"), older = dir.filePath("Older.qaw");
    MouseStroke();
    Frames(200);
    Reply = [current](const TModalQuestion& q) { return q.Buttons.isEmpty() ? current : QString(); };
    ASSERT_NO_FATAL_FAILURE(SaveAs(current));
    test::WriteDocumentAsVersion(current.toStdString(), older.toStdString(), 14);
    for (const auto& [file, read] : {std::pair{older, true}, std::pair{current, false}}) {
        SCOPED_TRACE(file.toStdString());
        // The layers cycled since are no change worth keeping.
        Reply = [file](const TModalQuestion& q) {
            return q.Buttons.isEmpty() ? file : q.Buttons.contains("Discard") ? QString("Discard") : QString();
        };
        m.StartReadLog();
        ASSERT_NO_FATAL_FAILURE(Open(file));
        const std::vector<TSettingId> log = m.StopReadLog();
        EXPECT_EQ(std::find(log.begin(), log.end(), TSettingId::sCheckBox_SoftenAggreAfterArtworkLoad) != log.end(), read);
        // Round the layers twice: each layer left inactive is softened on its first visit alone.
        const int layers = Window().Session()->Layers().Count();
        for (int k = 1; k <= 2 * layers; ++k)
            EXPECT_EQ(softensOnCycle(), read && k < layers) << "cycle " << k << " of " << layers << " layers";
    }
    Reply = nullptr;
}

// The settings window's settings that the program reads each time it needs them, and that a
// painter's ordinary work does not read, each group with the work that does (or why none does).
const std::set<std::string_view> ReadElsewhere{
    // No reader yet (params/SettingsWaiting.rows).
    "CheckBox_Import_AutoStage",
    // Opening a painting older than version 15 (OpeningAnOlderPaintingReadsTheAfterLoadBox).
    "CheckBox_SoftenAggreAfterArtworkLoad",
    // The checker switch: its change selects the artwork's alpha mode.
    "scGPSwitch_DisplayChecker",
    // The layer merge's multiplier for the lower layer's settled paint.
    "FrBarSpinEdit_FB_reduce_multiplier_LayerMerge",
    // The brush pen's automatic pressure range: shown and kept only.
    "FrBarSpinEdit_BrushPen_AutoPressure_min", "FrBarSpinEdit_BrushPen_AutoPressure_max",
    // The display's aids and debugging views, read while they show: the checkerboard, the
    // inspection program, the wet area, the flood fill's preview, the flash, full-page grain.
    "CheckBox_CheckerBoard_Shifting", "CheckBox_UseSpecialVis", "CheckBox_UseSpecialVis_Negate",
    "CheckBox_Vis_Tex_Interpolate", "CheckBox_WetAreaVis_combine", "CheckBox_useBiasScale", "SpinEdit_vis_bias",
    "SpinEdit_vis_scale", "FrBarSpinEdit_alpha", "FrameSlider_Fill_Thres", "FrameSlider_Fill_Thres2", "FrameSlider_Flash",
    "FrameSlider_WetVisThres", "FrameSlider_WetVisWeight", "CheckBox_FullPageGranulation",
    "ComboBox_Debug_Texture_Show_Channel",
    // The texture inspector's undo planes, rebuilt at an undo step while it shows.
    "CheckBox_DebugUndoBuffer",
    // The settled paint's other render modes (the knobs of the default one are others).
    "FrBarSpinEditSettleKnob1", "FrBarSpinEditSettleKnob2",
    // The flow mask and its generator (the Debug page's flow mask section).
    "ComboBox_FlowMaskVelocityMode", "FrBarSpinEdit_FlowMaskDiffuseMul", "FrBarSpinEdit_FlowMaskDissipateRate",
    "FrBarSpinEdit_FlowMaskVelDeltaMul", "FrBarSpinEdit_FlowMaskVelMapTCScale", "FrBarSpinEdit_FlowMask_PadCount",
    "FrBarSpinEdit_FlowMask_SrcStrength", "FrBarSpinEdit_FlowMask_VelMapRemapScaleX",
    "FrBarSpinEdit_FlowMask_VelMapRemapScaleY", "FrBarSpinEdit_FlowMask_VelMapRemapShiftX",
    "FrBarSpinEdit_FlowMask_VelMapRemapShiftY",
    // The apart generator (the Debug page's apart section) and an old document's conversion.
    "CheckBox_GenApart_Blur_AutoUpdate_Edge", "CheckBox_GenApart_Remap", "ComboBox_GenApart_Blur_Mode",
    "ComboBox_GenApart_Edge_Mode", "FrBarSpinEdit_FallOffP0", "FrBarSpinEdit_FallOffP1", "FrBarSpinEdit_GenApartPass",
    "FrBarSpinEdit_GenApart_BlurClamp", "FrBarSpinEdit_GenApart_BlurDirCount", "FrBarSpinEdit_GenApart_BlurQual",
    "FrBarSpinEdit_GenApart_BlurSize", "FrBarSpinEdit_GenApart_Mask_Range0", "FrBarSpinEdit_GenApart_Mask_Range0_p2",
    "FrBarSpinEdit_GenApart_Mask_Range1", "FrBarSpinEdit_GenApart_Mask_Range1_p2", "FrBarSpinEdit_GenApart_Remap0",
    "FrBarSpinEdit_GenApart_Remap1", "FrBarSpinEdit_GenApart_Thres0", "FrBarSpinEdit_GenApart_Thres1",
    "FrBarSpinEdit_GenApart_laplace_mul", "FrBarSpinEdit_ApartDefaultValue1",
    // Cleaning the hidden colour of settled paint, and the damp exchange (Debug page buttons).
    "CheckBox_CleanColorDebug", "FrBarSpinEdit_CleanFBApart", "FrBarSpinEdit_CleanFBHiddenColorT0",
    "FrBarSpinEdit_CleanFBHiddenColorT1", "FrBarSpinEdit_CleanFBHiddenColorWetThres", "FrBarSpinEdit_CleanFBLOD",
    "FrBarSpinEdit_ToDampDeg", "FrBarSpinEdit_ToDampWetThres", "FrBarSpinEdit_ConvertRGBA_Opaque",
    "SpinEdit_FixAggrePassCount", "FrBarSpinEdit_AggreSoften_Thres",
    // The brush's 2-D stamp, the eraser, the pusher, the tip stripes and the stains of a layer.
    "FrBarSpinEdit_Stamp2D_Scaling",
    "FrameSlider_Rubber_Degree", "FrameSlider_Rubber_Lerp", "FrameSlider_rubber_Sync_Freq", "CheckBox_PusherUpdatesAggre",
    "FrameSlider_Stripe_Mul", "FrameSlider_Stripe_Thres_Low", "FrameSlider_Stripe_Thres_Up",
    "FrameSlider_Stain_DryMask_Thres", "FrameSlider_Stain_Src_Multiplier",
    // Read only while their switch is on: the wet-step override, the dry mask's update on a wet
    // paper, the settling's fill-blend remap.
    "FrameSlider_ws_Override", "CheckBoxAlwaysUpdateDryMask", "FrBarSpinEdit_SP_FB_Remap0", "FrBarSpinEdit_SP_FB_Remap1",
};

// The settings window's settings that the program reads each time it needs them reach their
// readers while a painter works: a stroke and its wet steps, the pointer moving over the canvas,
// settling, lifting and saving. Every such setting not read meanwhile is one that other work
// reads (or nothing yet), named above; a setting that stops being read fails here.
TEST_F(PainterSession, TheSettingsReadOnUseReachTheirReaders)
{
    StartProgram();
    TSettingsModel& m = Window().Session()->Settings();
    QTemporaryDir dir;
    m.StartReadLog();
    MouseStroke();
    Frames(400);
    // A dry brush's stroke (its wetness set through the wet-step override, as the settings
    // window's Debug page sets it): the dry-mask pass, which a wet brush on a new paper leaves
    // out, reads its knobs while a brush lays dry-brush marks.
    m.SetChecked(TSettingId::sCheckBox_ws_override, true);
    m.SetValue(TSettingId::sFrameSlider_ws_Override, 0.02);
    MouseStroke({-2.0f, 1.0f}, {2.0f, 1.5f});
    m.SetChecked(TSettingId::sCheckBox_ws_override, false);
    Frames(100);
    for (int k = 0; k < 20; ++k) QTest::mouseMove(Window().Canvas(), QPoint(200 + 10 * k, 300 + 5 * k));
    PressKey(Qt::Key_V);  // settle
    Frames(300);
    PressKey(Qt::Key_V, Qt::ShiftModifier);  // lift
    Frames(300);
    const QString file = dir.filePath("read.qaw");
    Reply = [file](const TModalQuestion& q) { return q.Buttons.isEmpty() ? file : QString(); };
    ASSERT_NO_FATAL_FAILURE(SaveAs(file));
    const std::vector<TSettingId> read = m.StopReadLog();
    const std::set<TSettingId> seen(read.begin(), read.end());
    int readCount = 0;
    for (const TSettingInfo& row : SettingsTable) {
        if (row.Form != "FormSettings" || row.Use != TSettingUse::suReadEachUse) continue;
        if (seen.contains(row.Id)) {
            ++readCount;
            continue;
        }
        EXPECT_TRUE(ReadElsewhere.contains(row.Control)) << row.Control << " was not read by the painter's work";
    }
    RecordProperty("read_on_use_rows_read", readCount);
    EXPECT_GT(readCount, 0);
}

} // namespace
} // namespace quillora::test
