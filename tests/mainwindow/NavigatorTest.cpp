// The navigator ("Whole View") as the painter reaches it: View > Whole View shows the whole
// painting in a small window; its menu turns the picture and chooses when it follows the paint.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "CanvasStroke.h"
#include "FormMainFixture.h"
#include "files/Snapshotter.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/FormThumbnail.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

#include <cmath>

namespace quillora {
namespace {

using test::MeanDifference;
using test::WaitUntil;

class Navigator : public test::TFormMainFixture {
protected:
    void SetUp() override
    {
        MakeForm(false);
        ASSERT_TRUE(Form->Tools().Navigator()) << "the navigator is made with the painting";
    }
    TPaintingSession& S() { return *Form->Session(); }
    TNavigator& Nav() { return *Form->Tools().Navigator(); }
    TFormThumbnail* Window() { return Nav().Window(); }
    // View > Whole View, as the menu item runs it.
    QAction* MenuItem()
    {
        auto* button = Form->findChild<QToolButton*>("MenuButton");
        if (!button || !button->menu()) return nullptr;
        for (QMenu* m : button->menu()->findChildren<QMenu*>())
            for (QAction* a : m->actions())
                if (a->objectName() == "Action_Show_WholeView") return a;
        return nullptr;
    }
    void Show()
    {
        QAction* item = MenuItem();
        ASSERT_NE(item, nullptr) << "View > Whole View";
        EXPECT_EQ(item->text(), "Whole View");
        item->trigger();
        ASSERT_TRUE(Window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    }
    // The menu item of that text in the window's menu.
    QAction* Choice(const char* text)
    {
        for (QMenu* m : Window()->Menu()->findChildren<QMenu*>())
            for (QAction* a : m->actions())
                if (a->text() == text) return a;
        return nullptr;
    }
    void Stroke(glm::vec2 from, glm::vec2 to)
    {
        ASSERT_NO_FATAL_FAILURE(test::MouseStrokeOnCanvas(*Form, from, to, 10000));
        ASSERT_TRUE(RunFrames(3));
    }
    QImage Export()
    {
        Form->Canvas()->makeCurrent();
        const TBitmap32 b = Form->Aids().Snapshotter().CreateSnapShotBitmap(
            S().Sim().GridDim(TSimGrid::sgPaint), MakeOutputRenderMode(TAlphaMode::amNoAlpha, false), TSnapPartMode::smWhole);
        QImage image(b.Width(), b.Height(), QImage::Format_RGB32);
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) image.setPixel(x, y, QRgb(b.Pixel(x, y)) | 0xFF000000u);
        return image;
    }
    QTemporaryDir Dir;
};

TEST_F(Navigator, WholeViewShowsThePaintingAsAnExportShrunkAndHidesAgain)
{
    Stroke({-0.6f, 0.0f}, {0.2f, 0.1f});
    Show();
    EXPECT_EQ(Window()->windowTitle(), "Whole View");
    EXPECT_GE(Window()->RefreshCount(), 1) << "a picture on show";
    // The picture is the painting: the export shrunk to the picture's size.
    const QImage picture = Window()->Picture();
    ASSERT_FALSE(picture.isNull());
    const QImage shrunk = Export().scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LE(MeanDifference(picture, shrunk), 4.0);
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) dark += QColor(picture.pixel(x, y)).lightness() < 150;
    EXPECT_GT(dark, 20) << "the stroke shows";
    test::GrabToPng(*Window(), "navigator_whole_view");
    // Its aspect is the paper's, fitted into the window less 6 pixels each way.
    const QRect sprite = Window()->SpriteRect();
    EXPECT_LE(sprite.width(), Window()->width() - 6);
    EXPECT_LE(sprite.height(), Window()->height() - 6);
    const TDim2D paint = S().Sim().GridDim(TSimGrid::sgPaint);
    EXPECT_NEAR(double(sprite.width()) / sprite.height(), double(paint.Width) / paint.Height, 0.05);

    // Zoomed in, the canvas shows a part; the navigator still shows the whole painting.
    for (int i = 0; i < 3; ++i) Form->Commands().Action("Action_ZoomIn")->trigger();
    ASSERT_TRUE(RunFrames(3));
    const int refreshes = Window()->RefreshCount();
    ASSERT_TRUE(WaitUntil([&] { return Window()->RefreshCount() > refreshes; })) << "the once-a-second refresh";
    EXPECT_LE(MeanDifference(Window()->Picture(), picture), 1.0);

    // The menu item again hides it; the window goes until it is asked for again.
    MenuItem()->trigger();
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(Nav().GetThumbnailUpdateMode(), TUpdateMode::umAfterStroke);
}

TEST_F(Navigator, TurningFitsThePictureIntoTheExchangedFrame)
{
    Stroke({-0.6f, -0.2f}, {0.0f, 0.2f});
    Show();
    Window()->resize(300, 200);
    ASSERT_TRUE(WaitUntil([&] { return Window()->size() == QSize(300, 200); }));
    const QImage upright = Window()->Shown().copy(Window()->SpriteRect());
    Choice("Rotate CW 90")->trigger();
    EXPECT_TRUE(Window()->FlippedXY());
    EXPECT_EQ(Window()->ThumbnailFrameWidth(), 194);
    EXPECT_EQ(Window()->ThumbnailFrameHeight(), 294);
    const QRect turned = Window()->SpriteRect();
    EXPECT_GT(turned.height(), turned.width());
    // What shows is the picture turned a quarter clockwise.
    const QImage shown = Window()->Shown().copy(turned);
    const QImage expected =
        Window()->Picture().transformed(QTransform().rotate(90)).scaled(turned.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LE(MeanDifference(shown, expected), 6.0);
    test::GrabToPng(*Window(), "navigator_rotated");
    // Mirror: the upright picture flipped left to right.
    Choice("Mirror")->trigger();
    EXPECT_FALSE(Window()->FlippedXY());
    const QRect mirrored = Window()->SpriteRect();
    const QImage flipped = upright.mirrored(true, false);
    EXPECT_LE(MeanDifference(Window()->Shown().copy(mirrored), flipped.scaled(mirrored.size())), 6.0);
    // Hidden and shown again: no turn, "Not while stroking".
    MenuItem()->trigger();
    Show();
    EXPECT_EQ(Window()->Transformation(), TRotation90::roNone);
    EXPECT_TRUE(Choice("None")->isChecked());
    EXPECT_TRUE(Choice("Not while stroking")->isChecked());
    EXPECT_EQ(Window()->UpdateMode(), TUpdateMode::umAfterStroke);
}

TEST_F(Navigator, NotWhileStrokingWaitsForTheStrokesEndThenFollowsIt)
{
    Show();
    // The refreshes that showing and laying out the window bring come first.
    for (int settled = -1; settled != Window()->RefreshCount();) {
        settled = Window()->RefreshCount();
        QTest::qWait(400);  // quiet for this long: no refresh is left to come
    }
    const QImage before = Window()->Picture();
    TGLSceneViewer* canvas = Form->Canvas();
    const QPointF a = Form->GetCursorPosFromScenePos({-0.5f, 0.0f}), b = Form->GetCursorPosFromScenePos({0.3f, 0.1f});
    QTest::mousePress(canvas, Qt::LeftButton, {}, a.toPoint());
    ASSERT_TRUE(WaitUntil([&] { return Form->Stroking(); }, 10000));
    const int during = Window()->RefreshCount();
    for (int i = 0; i <= 12; ++i) {
        const QPointF p = a + (b - a) * (i / 12.0);
        QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QTest::qWait(110);  // the stroke lasts longer than one tick of the once-a-second refresh
    }
    EXPECT_EQ(Window()->RefreshCount(), during) << "no refresh while the stroke paints";
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, b.toPoint());
    ASSERT_TRUE(WaitUntil([&] { return !Form->Stroking(); }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return Window()->RefreshCount() > during; }, 5000)) << "the next tick refreshes";
    EXPECT_GT(MeanDifference(before, Window()->Picture()), 0.05) << "the stroke reached the picture";
}

TEST_F(Navigator, FastAndRealTimeFollowTheFramesWhileStroking)
{
    Show();
    Choice("Fast")->trigger();
    EXPECT_EQ(Window()->UpdateMode(), TUpdateMode::umRealTime);
    EXPECT_EQ(Nav().FrameDivisor(), 15);
    Choice("Real-time")->trigger();
    EXPECT_EQ(Window()->UpdateMode(), TUpdateMode::umRealTime);
    EXPECT_EQ(Nav().FrameDivisor(), 5);
    TGLSceneViewer* canvas = Form->Canvas();
    const QPointF a = Form->GetCursorPosFromScenePos({-0.5f, 0.0f});
    QTest::mousePress(canvas, Qt::LeftButton, {}, a.toPoint());
    ASSERT_TRUE(WaitUntil([&] { return Form->Stroking(); }, 10000));
    const int during = Window()->RefreshCount();
    ASSERT_TRUE(RunFrames(10));
    EXPECT_GE(Window()->RefreshCount(), during + 1) << "every 5th frame refreshes, also while stroking";
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, a.toPoint());
    ASSERT_TRUE(WaitUntil([&] { return !Form->Stroking(); }, 10000));
}

TEST_F(Navigator, SavingThePictureWritesAsideAndAFailureLeavesNoFile)
{
    Stroke({-0.6f, 0.0f}, {0.2f, 0.1f});
    const std::string png = Dir.filePath("preview.png").toStdString();
    EXPECT_TRUE(Nav().SaveThumbnailToFile(png, 95)) << "made on demand, not shown";
    const QImage written(QString::fromStdString(png));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), Window()->Picture().size());
    EXPECT_TRUE(Nav().SaveThumbnailToFile(Dir.filePath("preview.jpg").toStdString(), 50));
    for (const QString& bad : {Dir.filePath("missing/preview.png"), Dir.filePath("preview.xyz")}) {
        EXPECT_FALSE(Nav().SaveThumbnailToFile(bad.toStdString(), 95)) << bad.toStdString();
        EXPECT_FALSE(QFileInfo::exists(bad)) << bad.toStdString();
    }
    // Over a folder of that name: refused, the folder kept.
    ASSERT_TRUE(QDir(Dir.path()).mkdir("taken.png"));
    EXPECT_FALSE(Nav().SaveThumbnailToFile(Dir.filePath("taken.png").toStdString(), 95));
    EXPECT_TRUE(QFileInfo(Dir.filePath("taken.png")).isDir());
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), (QStringList{"preview.jpg", "preview.png"})) << "nothing left aside";
}

} // namespace
} // namespace quillora
