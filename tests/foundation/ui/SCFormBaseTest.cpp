#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "UiTestSupport.h"
#include "foundation/ui/SCFormBase.h"

using namespace quillora;

namespace {

TEST(SCFormBase, RunsTheAfterShowFixOnceForTwoShows)
{
    TSCFormBase form;
    int afterShow = 0;
    form.Chrome().OnAfterShow = [&] { ++afterShow; };
    form.show();
    EXPECT_EQ(afterShow, 0);  // queued, not called from inside the show
    ASSERT_TRUE(test::WaitUntil([&] { return afterShow == 1; }));
    form.hide();
    form.show();
    QCoreApplication::processEvents();  // a queued second call would have run now
    EXPECT_EQ(afterShow, 1);
}

TEST(SCFormBase, MaximiseAndRestoreEachQueueOneLayoutFix)
{
    TSCFormBase form;
    int fixes = 0;
    form.Chrome().OnClientMaximizeRestore = [&] { ++fixes; };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.showMaximized();
    ASSERT_TRUE(test::WaitUntil([&] { return fixes == 1; }));
    form.showNormal();
    ASSERT_TRUE(test::WaitUntil([&] { return fixes == 2; }));
    EXPECT_EQ(fixes, 2);
}

TEST(SCFormBase, CentresOnItsOwnerOnceAndKeepsItsPlaceWithoutOne)
{
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    TSCFormBase form(&owner);
    form.setWindowFlag(Qt::Window);
    form.resize(301, 200);
    form.SetInitPositionFlag(true);
    form.show();
    EXPECT_FALSE(form.InitPositionFlag());
    const QRect o = owner.frameGeometry();
    EXPECT_EQ(form.pos(), QPoint(o.x() + (o.width() - form.frameGeometry().width()) / 2,
                                 o.y() + (o.height() - form.frameGeometry().height()) / 2));

    TSCFormBase alone;
    alone.move(40, 50);
    alone.SetInitPositionFlag(true);
    alone.show();
    EXPECT_FALSE(alone.InitPositionFlag());
    EXPECT_EQ(alone.pos(), QPoint(40, 50));
}

TEST(SCFormBase, PositionAtOwnerFormCenterTruncatesHalves)
{
    EXPECT_EQ(PositionAtOwnerFormCenter(QRect(0, 0, 101, 51), QRect(10, 20, 200, 100)), QPoint(10 + 49, 20 + 24));
    EXPECT_EQ(PositionAtOwnerFormCenter(QRect(0, 0, 300, 300), QRect(0, 0, 101, 101)), QPoint(-99, -99));
}

// Presses the caption bar, moves the pointer by (100, 50) and releases it.
void DragCaption(QWidget* bar)
{
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(60, 10));
    QTest::mouseMove(bar, QPoint(160, 60));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(160, 60));
}

TEST(SCFormBase, DraggingTheCaptionMovesTheWindow)
{
    TSCFormBase form;
    form.SetCaption("Drag me");
    form.setGeometry(200, 200, 300, 200);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QPoint before = form.pos();
    DragCaption(form.Chrome().CaptionBar());
    EXPECT_EQ(form.pos(), before + QPoint(100, 50));
    EXPECT_EQ(form.Chrome().LabelCaption()->text(), "Drag me");
    EXPECT_EQ(form.windowTitle(), "Drag me");
}

TEST(SCFormBase, AMainWindowWearsTheSameCaptionBar)
{
    QMainWindow main;
    main.setCentralWidget(new QLabel("canvas"));
    TSCFormChrome chrome(&main, 33);
    chrome.InstallOnMainWindow(main);
    chrome.SetCaption("Quillora");
    main.setGeometry(150, 150, 600, 400);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    EXPECT_TRUE(main.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(main.menuWidget(), chrome.CaptionBar());
    const QPoint before = main.pos();
    DragCaption(chrome.CaptionBar());
    EXPECT_EQ(main.pos(), before + QPoint(100, 50));
}

TEST(SCFormBase, CloseButtonClosesAndAnInactiveCaptionDims)
{
    TSCFormBase form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(test::WaitUntil([&] { return form.isActiveWindow(); }));
    EXPECT_TRUE(form.Chrome().CaptionActive());
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(test::WaitUntil([&] { return !form.isActiveWindow(); }));
    EXPECT_FALSE(form.Chrome().CaptionActive());
    EXPECT_EQ(form.Chrome().LabelCaption()->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    QTest::mouseClick(form.Chrome().CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

// The border shows in its colour and width all round the panel; the client sits inside it with
// as much room again; a new colour shows at once.
TEST(SCFormBase, TheBorderShowsInItsColourAndWidthAroundTheClient)
{
    TSCFormBase form;
    form.resize(300, 200);
    const QColor red(200, 20, 40), green(10, 120, 30);
    form.Chrome().SetBorderColor(red);
    form.Chrome().SetFrameWidth(3);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QFrame* panel = form.Chrome().BorderPanel();
    const auto colourAt = [panel](double x, double y) {
        const QImage image = panel->grab().toImage();
        const double s = image.devicePixelRatio();
        return QColor(image.pixel(int(x * s), int(y * s)));
    };
    const double w = panel->width(), h = panel->height();
    for (const QPointF& p : {QPointF(0, 0), QPointF(w - 1, h - 1), QPointF(2, h / 2), QPointF(w / 2, h - 3), QPointF(w - 3, h / 2)})
        EXPECT_EQ(colourAt(p.x(), p.y()), red) << p.x() << ", " << p.y();
    EXPECT_NE(colourAt(4, h / 2), red) << "the border is 3 pixels wide";
    EXPECT_EQ(form.Chrome().ClientPanel()->mapTo(panel, QPoint(0, 0)).x(), 6);
    form.Chrome().SetBorderColor(green);
    EXPECT_EQ(colourAt(0, 0), green);
}

// A window's content is made before it first shows, often moved from one parent to another on
// the way (a panel into its window, a window's frame into a tab). Neither that nor the border's
// line, which comes as the window first shows, restyles the content.
TEST(SCFormBase, ContentIsNotRestyledByItsWindowOrItsBorder)
{
    struct TStyleChanges : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::StyleChange) ++Count;
            return false;
        }
    } changes;
    TSCFormBase form;
    form.resize(300, 200);
    form.Chrome().SetFrameWidth(2);
    QWidget* client = form.Chrome().ClientPanel();
    auto* content = new QFrame;
    content->installEventFilter(&changes);
    auto* layout = new QVBoxLayout(client);
    for (int i = 0; i < 3; ++i) {  // moved in and out, as tool panels are
        content->setParent(client);
        layout->addWidget(content);
        content->setParent(nullptr);
    }
    content->setParent(client);
    layout->addWidget(content);
    for (int i = 0; i < 10; ++i) new QLabel(QStringLiteral("row %1").arg(i), content);
    EXPECT_EQ(changes.Count, 0);
    EXPECT_EQ(content->style(), QApplication::style());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(changes.Count, 0);
    EXPECT_EQ(content->style(), QApplication::style());
    // Shown, the border is there as before.
    const QImage image = form.Chrome().BorderPanel()->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(0, 0)).rgb(), form.palette().color(QPalette::Mid).rgb());
}

// Runs at 100 %, and again with QT_SCALE_FACTOR 1.5 and 1.25 (see tests/foundation/CMakeLists.txt).
TEST(SCFormBaseScaled, ScaleToPPIRoundsHalvesToEven)
{
    TSCFormBase form;
    form.show();
    const double scale = form.devicePixelRatioF();
    EXPECT_EQ(scale, qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble());
    const int expected = scale == 1.5 ? 38 : scale == 1.25 ? 31 : 25;
    ASSERT_TRUE(scale == 1.0 || scale == 1.5 || scale == 1.25) << scale;
    EXPECT_EQ(form.ScaleToPPI(25), expected);
    // Geometry stays logical: the caption bar is 33 logical pixels, 33 x scale device pixels.
    EXPECT_EQ(form.Chrome().CaptionHeight(), 33);
}

} // namespace
