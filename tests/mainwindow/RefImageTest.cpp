// The reference-picture panel on its own (no GL picture bound): the size rules, the alpha and
// the eye, the lightbox levels and their drag handle, image sequences, the paper-format rule,
// and that nothing replaces a picture but a decoded one.
#include "panels/refimage/UIRefImage.h"

#include "files/ui/FrameNavigator.h"

#include "UiTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>

namespace quillora {
namespace {

using test::WaitUntil;

// Each test gets a new panel, shown at 300 by 200, a temporary folder for its pictures and a list
// that collects what the panel reports through OnError. Tests write plain-coloured PNG files, load
// them through the panel's own entry points and read back size, pixels, file name and state. The
// row-driven suites derive from this fixture, so each row also starts from a new panel. The
// paper-format rows are the exception, since they call a static function and need no panel.
// Callbacks are hooked after the setup steps whose calls must not be counted.
class RefImagePanel : public testing::Test {
protected:
    void SetUp() override
    {
        Panel.Init("Overlay", nullptr);
        Panel.OnError = [this](const std::string& e) { Errors.push_back(e); };
        Panel.resize(300, 200);
        Panel.show();
    }
    // A picture file of that size and colour in the test's folder.
    std::string Picture(const QString& name, int w, int h, QColor colour = QColor(40, 90, 200))
    {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = Dir.filePath(name);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // do not compile in a function that returns one.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path.toStdString();
    }
    // Goes through a real file so the bytes are a complete encoded PNG, which callers can then cut
    // or write elsewhere. Each call overwrites bytes.png, so a test must not use that name for the
    // picture it has loaded.
    QByteArray PngBytes(int w, int h, QColor colour)
    {
        const std::string path = Picture("bytes.png", w, h, colour);
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QTemporaryDir Dir;
    TUIRefImage Panel;
    std::vector<std::string> Errors;
};

struct TSizeRow {
    const char* Name;
    // Limit is the longest side allowed, and -1 switches the size rules off.
    int W, H, Limit, ExpectW, ExpectH;
};

class RefImageSize : public RefImagePanel, public testing::WithParamInterface<TSizeRow> {};

TEST_P(RefImageSize, LimitAndSmallestSide)
{
    const TSizeRow& r = GetParam();
    Panel.SetDimLimit(r.Limit);
    ASSERT_TRUE(Panel.LoadImageFile(Picture("p.png", r.W, r.H)));
    EXPECT_EQ(Panel.ImageWidth(), r.ExpectW);
    EXPECT_EQ(Panel.ImageHeight(), r.ExpectH);
    EXPECT_TRUE(Panel.PanelEnabled());
}

// 5000 x 2500 under 2048 is scaled by 2048/5000 = 0.4096, giving 2048 x 1024. 1000 x 3000 gives a
// width of 682.67, which must round to 683 rather than be cut to 682. 100 x 50 is enlarged until
// its longer side is 128, but 100 x 300 stays, as one side is already long enough. With -1 neither
// the reduction nor the enlargement happens.
INSTANTIATE_TEST_SUITE_P(Rows, RefImageSize,
                         testing::Values(TSizeRow{"LargeReduced", 5000, 2500, 2048, 2048, 1024},
                                         TSizeRow{"SmallEnlarged", 100, 50, 2048, 128, 64},
                                         TSizeRow{"NoLimitLarge", 5000, 2500, -1, 5000, 2500},
                                         TSizeRow{"NoLimitSmall", 100, 50, -1, 100, 50},
                                         TSizeRow{"TallReduced", 1000, 3000, 2048, 683, 2048},
                                         TSizeRow{"OneSideSmallKept", 100, 300, 2048, 100, 300}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RefImagePanel, HostLimitWinsOverThePanels)
{
    Panel.OnGetDimLimit = [] { return 1000; };
    ASSERT_TRUE(Panel.LoadImageFile(Picture("p.png", 3000, 1500)));
    EXPECT_EQ(Panel.ImageWidth(), 1000);
    EXPECT_EQ(Panel.ImageHeight(), 500);
}

TEST_F(RefImagePanel, EyeClosedMakesAlphaZeroAndKeepsTheSlider)
{
    int changes = 0;
    Panel.OnAlphaChange = [&] { ++changes; };
    Panel.SetAlpha(0.6f);
    // 0.6 lands on 12, so one slider step is worth 0.05 of alpha.
    EXPECT_EQ(Panel.AlphaSlider()->value(), 12);
    Panel.EyeButton()->click();
    EXPECT_FALSE(Panel.EyeVisible());
    EXPECT_FLOAT_EQ(Panel.Alpha(), 0.0f);
    EXPECT_FLOAT_EQ(Panel.SliderAlpha(), 0.6f);
    Panel.SetEyeVisible(true);
    EXPECT_FLOAT_EQ(Panel.Alpha(), 0.6f);
    // One change each for SetAlpha, the click on the eye and SetEyeVisible. The count is read
    // before the push and pop below, so it says nothing about whether those report.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(Panel.AlphaSlider()->toolTip(), "Alpha = 0.60");
    // PushAlpha / PopAlpha bracket a render.
    Panel.PushAlpha(1.0f);
    // The pushed value replaces the alpha until PopAlpha, which must follow to bring the slider's
    // 0.6 back.
    EXPECT_FLOAT_EQ(Panel.Alpha(), 1.0f);
    Panel.PopAlpha();
    EXPECT_FLOAT_EQ(Panel.SliderAlpha(), 0.6f);
}

TEST_F(RefImagePanel, PictureArrivingAtAlphaZeroShowsAtFullAlpha)
{
    // Set before the load: a picture arriving now would be invisible, so the load is expected to
    // move the slider to its end.
    Panel.SetAlpha(0.0f);
    ASSERT_TRUE(Panel.LoadImageFile(Picture("p.png", 200, 200)));
    EXPECT_EQ(Panel.AlphaSlider()->value(), TUIRefImage::SliderMax);
    EXPECT_FLOAT_EQ(Panel.Alpha(), 1.0f);
}

struct TLevelRow {
    const char* Name;
    // Set is the level asked for and Level the one expected after clamping to -1..5, where -1
    // means off.
    int Set, Level;
    float Degree;
};

class RefImageLightbox : public RefImagePanel, public testing::WithParamInterface<TLevelRow> {};

TEST_P(RefImageLightbox, LevelsClampAndMapToDegrees)
{
    const TLevelRow& r = GetParam();
    Panel.SetLightboxLevel(2);  // a level other than every row's result
    int changes = 0;
    // Hooked after the starting level is set, so only the row's own change is counted. A row
    // ending at level 2 would count none.
    Panel.OnLightBoxedChange = [&] { ++changes; };
    Panel.SetLightboxLevel(r.Set);
    EXPECT_EQ(Panel.LightboxLevel(), r.Level);
    EXPECT_FLOAT_EQ(Panel.LightboxDegree(), r.Degree);
    EXPECT_EQ(changes, 1);
    const QString checked = r.Level < 0 ? "Disabled1" : QStringLiteral("Level%1").arg(r.Level);
    EXPECT_TRUE(Panel.MenuAction(checked)->isChecked());
    // The raw value is passed again, so the comparison has to come after the clamp: 9 becomes 5,
    // which is already current, and no second change is reported.
    Panel.SetLightboxLevel(r.Set);  // the current level again does nothing
    EXPECT_EQ(changes, 1);
}

// The degrees are not evenly spaced: level 1 is 0.15, 3 is 0.5, 4 is 0.75 and 5 is 1.0. Off is
// -1.0, which keeps it apart from level 0 with its degree of 0.
INSTANTIATE_TEST_SUITE_P(Rows, RefImageLightbox,
                         testing::Values(TLevelRow{"Nine", 9, 5, 1.0f}, TLevelRow{"MinusThree", -3, -1, -1.0f},
                                         TLevelRow{"Zero", 0, 0, 0.0f}, TLevelRow{"One", 1, 1, 0.15f},
                                         TLevelRow{"Three", 3, 3, 0.5f}, TLevelRow{"Four", 4, 4, 0.75f}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RefImagePanel, TruncatedFileKeepsThePreviousPicture)
{
    ASSERT_TRUE(Panel.LoadImageFile(Picture("good.png", 300, 200, Qt::red)));
    const QImage before = Panel.Picture();
    const QByteArray png = PngBytes(400, 300, Qt::green);
    const QString cut = Dir.filePath("cut.png");
    QFile f(cut);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first half keeps a valid PNG start while the pixel data breaks off, so a check of the
    // header alone would accept this file.
    f.write(png.left(png.size() / 2));
    // Closing flushes QFile's buffer, so the load sees the whole half.
    f.close();
    EXPECT_FALSE(Panel.LoadImageFile(cut.toStdString()));
    EXPECT_EQ(Panel.Picture(), before);
    EXPECT_EQ(Panel.ImageFilename(), Dir.filePath("good.png").toStdString());
    EXPECT_TRUE(Panel.PanelEnabled());
    EXPECT_EQ(Errors.size(), 1u);
}

TEST_F(RefImagePanel, FailedPasteKeepsThePreviousPicture)
{
    ASSERT_TRUE(Panel.LoadImageFile(Picture("good.png", 300, 200, Qt::red)));
    const QImage before = Panel.Picture();
    QApplication::clipboard()->setText("no picture here");
    EXPECT_FALSE(Panel.PasteFromClipboard());
    EXPECT_EQ(Panel.Picture(), before);
    EXPECT_TRUE(Panel.PanelEnabled());
    ASSERT_EQ(Errors.size(), 1u);
    // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(Errors[0].rfind("Error pasting image from clipboard : ", 0), 0u) << Errors[0];
    // A picture on the clipboard does replace it.
    QImage pasted(160, 140, QImage::Format_ARGB32);
    pasted.fill(Qt::blue);
    QApplication::clipboard()->setImage(pasted);
    ASSERT_TRUE(Panel.PasteFromClipboard());
    EXPECT_EQ(Panel.ImageWidth(), 160);
    EXPECT_EQ(Panel.Picture().pixel(5, 5), QColor(Qt::blue).rgb());
}

TEST_F(RefImagePanel, AutoReloadIgnoresAHalfWrittenFileAndFollowsAReplacement)
{
    const std::string name = Picture("live.png", 300, 200, Qt::red);
    ASSERT_TRUE(Panel.LoadImageFile(name));
    Panel.SetAutoReload(true);
    const QImage before = Panel.Picture();
    // Written in place, caught half way.
    const QByteArray next = PngBytes(320, 240, Qt::green);
    {
        QFile f(QString::fromStdString(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(next.left(next.size() / 3));
    }
    // qWait keeps the event loop running, so timers and notifications can fire during the wait. A
    // plain sleep would hold them back and the test would prove nothing.
    QTest::qWait(800);  // longer than the auto reload's look at the file: the half-written file is not taken
    EXPECT_EQ(Panel.Picture(), before);
    // gtest evaluates the streamed message only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(Errors.empty()) << "an auto reload reports nothing: " << Errors.front();
    EXPECT_EQ(Panel.AutoReloads(), 0);
    // Replaced whole by a rename.
    const QString temp = Dir.filePath("live.tmp");
    {
        // The inner block closes the file before the rename, so the new content is complete when
        // it appears under the watched name.
        QFile f(temp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(next);
    }
    // On POSIX systems a rename replaces the target in one step, so no reader finds a partial file
    // under that name. Both paths lie in one folder, hence on one file system.
    ASSERT_EQ(std::rename(temp.toLocal8Bit().constData(), name.c_str()), 0);
    // The widths 300, 320 and 330 differ so that each wait can tell which version the panel has
    // taken.
    ASSERT_TRUE(WaitUntil([&] { return Panel.ImageWidth() == 320; }, 5000));
    EXPECT_GE(Panel.AutoReloads(), 1);
    EXPECT_EQ(Panel.Picture().pixel(3, 3), QColor(Qt::green).rgb());
    // And written in place again, whole.
    const QByteArray third = PngBytes(330, 250, Qt::blue);
    {
        // After the rename the name stands for a different file, so this write shows that
        // following continues on the new one.
        QFile f(QString::fromStdString(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(third);
    }
    ASSERT_TRUE(WaitUntil([&] { return Panel.ImageWidth() == 330; }, 5000));
}

TEST_F(RefImagePanel, ClearEmptiesAndReports)
{
    ASSERT_TRUE(Panel.LoadImageFile(Picture("good.png", 300, 200)));
    int cleared = 0;
    Panel.OnClear = [&] { ++cleared; };
    Panel.MenuAction("Clear1")->trigger();
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(Panel.PanelEnabled());
    EXPECT_FALSE(Panel.ImageLoaded());
    EXPECT_EQ(Panel.ImageFilename(), "");
    // With no picture, GetPixel gives opaque black.
    EXPECT_EQ(Panel.GetPixel(0, 0), glm::vec4(0, 0, 0, 1));
}

// ---- sequences

TEST_F(RefImagePanel, SequenceStepsThroughAFoldersPicturesAndClearingEmptiesThePanel)
{
    // A folder of its own, so that no other picture is counted as a frame.
    QTemporaryDir seq;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i) {
        QImage image(200, 100, QImage::Format_ARGB32);
        image.fill(colours[i]);
        ASSERT_TRUE(image.save(seq.filePath(QStringLiteral("frame_%1.png").arg(i + 1)), "PNG"));
    }
    Panel.SetSequenceLoaderEnabled(true);
    int loads = 0;
    Panel.OnAfterLoading = [&] { ++loads; };
    EXPECT_EQ(Panel.SequenceCaption(), "Sequence");
    // Setting the folder loads its first frame before returning, which is why the checks below
    // need no wait.
    Panel.FolderEdit()->SetFolderName(seq.path().toStdString());
    EXPECT_EQ(Panel.FrameNavigator()->FrameCount(), 3);
    EXPECT_EQ(Panel.ImageFilename(), seq.filePath("frame_1.png").toStdString());
    EXPECT_EQ(Panel.Picture().pixel(5, 5), QColor(Qt::red).rgb());
    EXPECT_EQ(Panel.SequenceCaption(), "Sequence (1 / 3)");
    auto* frame = Panel.FrameNavigator()->findChild<QSlider*>("FrameSlider");
    ASSERT_TRUE(frame);
    // Slider values count from 1, so 3 is the last frame, the blue one.
    frame->setValue(3);
    EXPECT_EQ(Panel.Picture().pixel(5, 5), QColor(Qt::blue).rgb());
    EXPECT_EQ(Panel.SequenceCaption(), "Sequence (3 / 3)");
    // One load for the first frame and one for the third. Jumping over the second does not load
    // it.
    EXPECT_EQ(loads, 2);
    // The frame already shown is not loaded again.
    Panel.FrameNavigator()->LoadCurrentFrame();
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(Errors.empty());
    Panel.FolderEdit()->ClearAction()->trigger();
    EXPECT_FALSE(Panel.PanelEnabled());
    EXPECT_EQ(Panel.ImageFilename(), "");
    EXPECT_EQ(Panel.SequenceCaption(), "Sequence");
}

// ---- the lightbox handle: 15 px of drag (at 96 dpi) a level, up raises, down lowers

struct TDragRow {
    const char* Name;
    int Start;
    std::vector<int> Moves;  // pixels, up positive, each one move event
    int Level;
};

class RefImageLightboxDrag : public RefImagePanel, public testing::WithParamInterface<TDragRow> {
protected:
    // Local and global positions are both filled in from the global one, so they agree wherever
    // the handle is. sendEvent delivers at once, and the result can be checked right after.
    void Send(QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
    {
        QLabel* handle = Panel.LightboxHandle();
        QMouseEvent e(type, handle->mapFromGlobal(QPointF(global)), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &e);
    }
};

TEST_P(RefImageLightboxDrag, LevelFollowsTheDragAndTheLabelTellsIt)
{
    const TDragRow& r = GetParam();
    ASSERT_TRUE(Panel.LoadImageFile(Picture("p.png", 300, 200)));
    Panel.SetLightboxLevel(r.Start);
    ASSERT_TRUE(Panel.LightboxHandle()->isVisible());
    // The drag distance follows the screen's resolution: 15 pixels at 96 dpi, 22.5 at 144.
    const double perLevel = 15.0 * Panel.logicalDpiY() / 96.0;
    QPoint at = Panel.LightboxHandle()->mapToGlobal(QPoint(12, 12));
    Send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    EXPECT_EQ(Panel.DragLabel(), QStringLiteral("Lightbox\n%1").arg(r.Start));
    for (int up : r.Moves) {
        // Screen y grows downwards, so moving up subtracts. The extra pixel per level keeps
        // rounding from falling short of a step: at 96 dpi a move of 15 becomes 16 pixels, 6 stays
        // 6 and 10 becomes 11.
        at.ry() -= int(std::lround(up * (perLevel + 1) / 15.0));
        Send(QEvent::MouseMove, at, Qt::LeftButton);
    }
    EXPECT_EQ(Panel.LightboxLevel(), r.Level);
    EXPECT_EQ(Panel.DragLabel(), QStringLiteral("Lightbox\n%1").arg(r.Level));
    EXPECT_TRUE(Panel.MenuAction(r.Level < 0 ? "Disabled1" : QStringLiteral("Level%1").arg(r.Level))->isChecked());
    Send(QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_EQ(Panel.DragLabel(), "");
    EXPECT_EQ(Panel.LightboxLevel(), r.Level);
}

// At 96 dpi, three moves of 6 make 18 pixels and raise one level, so distance below a step must
// carry over between events. A single 11 stays under 15 and changes nothing. From -1, two moves of
// 16 make 32 pixels, two levels, ending at 1.
INSTANTIATE_TEST_SUITE_P(Rows, RefImageLightboxDrag,
                         testing::Values(TDragRow{"UpTwoLevels", -1, {15, 15}, 1},
                                         TDragRow{"SmallMovesAddUp", 2, {6, 6, 6}, 3},
                                         TDragRow{"BelowAStepNothing", 2, {10}, 2},
                                         TDragRow{"DownOne", 3, {-15}, 2},
                                         TDragRow{"ClampedAtFive", 4, {15, 15, 15}, 5},
                                         TDragRow{"ClampedAtOff", 0, {-15, -15, -15}, -1}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- the paper-format rule: a picture that divides into the paper evenly stays

struct TPaperRow {
    const char* Name;
    TDim2D Image, Paper;
    int Scale;
    bool ReRender;
};

class RefImagePaperFormat : public testing::TestWithParam<TPaperRow> {};

TEST_P(RefImagePaperFormat, ScaleAndWhetherToReRender)
{
    const TPaperRow& r = GetParam();
    // No row expects 0, so the function has to write the scale in every case, also when it answers
    // false.
    int scale = 0;
    EXPECT_EQ(TUIRefImage::PaperFormatDiffers(r.Image, r.Paper, scale), r.ReRender);
    EXPECT_EQ(scale, r.Scale);
}

// 4096/1024 and 2048/512 are both 4, so that picture stays. 4000/1024 is about 3.9 against 4 for
// the height, so it is rendered again. An equal ratio is not enough: 1000 x 500 is about 0.98 of
// the paper both ways, not a whole multiple. The scale does not go below 1, even for a half-size
// picture, and a 0 x 0 paper asks for nothing.
INSTANTIATE_TEST_SUITE_P(Rows, RefImagePaperFormat,
                         testing::Values(TPaperRow{"FourTimesStays", {4096, 2048}, {1024, 512}, 4, false},
                                         TPaperRow{"OtherRatio", {4000, 2048}, {1024, 512}, 4, true},
                                         TPaperRow{"SameSize", {1024, 512}, {1024, 512}, 1, false},
                                         TPaperRow{"ThreeTimesStays", {3072, 1536}, {1024, 512}, 3, false},
                                         TPaperRow{"SameRatioNotWhole", {1000, 500}, {1024, 512}, 1, true},
                                         TPaperRow{"SmallerHalf", {512, 256}, {1024, 512}, 1, true},
                                         TPaperRow{"NoPaper", {512, 256}, {0, 0}, 1, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
