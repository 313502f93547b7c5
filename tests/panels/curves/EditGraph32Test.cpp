// The curve editor control: node placement, dragging limits, keys, and the drawn curve.
#include "panels/curves/EditGraph32.h"

#include "UiTestSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(EditGraph32, RampNodesAndDraggingStopsShortOfNeighboursAndBorders)
{
    TEditGraph32 g;
    g.resize(188, 53);
    ASSERT_EQ(g.NodeCount(), 6);
    // The starting ramp puts node i at X = i/5 and Y = 1 - i/5, so node 2 sits at (0.4, 0.6)
    // between neighbours at X 0.2 and 0.6. The limits below follow from these numbers.
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(g.Nodes[std::size_t(i)].X, float(i) / 5);
        EXPECT_FLOAT_EQ(g.Nodes[std::size_t(i)].Y, 1 - float(i) / 5);
    }
    int changes = 0;
    g.OnNodeChange = [&](TEditGraph32*) { ++changes; };
    // Far moves are cut off 0.01 short of the neighbour in X: 0.59 to the right and 0.21 to the
    // left. In Y, and for the end node's X, the limit is the border itself, 0 or 1.
    g.MoveNode(2, 1000, 0);
    EXPECT_FLOAT_EQ(g.Nodes[2].X, 0.6f - 0.01f);
    g.MoveNode(2, -1000, -1000);
    EXPECT_FLOAT_EQ(g.Nodes[2].X, 0.2f + 0.01f);
    EXPECT_FLOAT_EQ(g.Nodes[2].Y, 0.0f);
    g.MoveNode(0, -1000, 5000);
    EXPECT_FLOAT_EQ(g.Nodes[0].X, 0.0f);
    EXPECT_FLOAT_EQ(g.Nodes[0].Y, 1.0f);
    // A move that was cut off still reports its change, once for each of the three calls.
    EXPECT_EQ(changes, 3);
}

TEST(EditGraph32, MouseDragsTheHotNodeVerticallyAndKeysStepIt)
{
    TEditGraph32 g;
    g.resize(188, 53);
    g.DragNodeYOnly = true;
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    // Node 2 has X 0.4, and 0.4 of 185 is column 74. The node is drawn near row 32, yet hovering
    // at row 20 still makes it hot.
    const int x = int(0.4 * (188 - 3));
    QMouseEvent hover(QEvent::MouseMove, QPointF(x, 20), g.mapToGlobal(QPointF(x, 20)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&g, &hover);
    ASSERT_EQ(g.HotTrackNodeIndex, 2);
    QTest::mousePress(&g, Qt::LeftButton, {}, QPoint(x, 20));
    // The event names the left button as held, which makes it a drag; the hover above it has no
    // button. It goes 30 pixels sideways and 10 down.
    QMouseEvent move(QEvent::MouseMove, QPointF(x + 30, 30), g.mapToGlobal(QPointF(x + 30, 30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&g, &move);
    QTest::mouseRelease(&g, Qt::LeftButton, {}, QPoint(x + 30, 30));
    EXPECT_EQ(g.SelectedNodeIndex, 2);
    EXPECT_FLOAT_EQ(g.Nodes[2].X, 0.4f);
    // DragNodeYOnly drops the sideways part. Ten pixels of a height of 53 add about 0.189, so Y
    // ends near 0.789; Y grows downwards.
    EXPECT_NEAR(g.Nodes[2].Y, 0.6f + 10.0f / 53, 1e-5);
    // Starting at the border shows the difference from MoveNode, which stops at 0: the Up key
    // steps past it.
    g.Nodes[2].Y = 0;
    QTest::keyClick(&g, Qt::Key_Up);
    EXPECT_FLOAT_EQ(g.Nodes[2].Y, -0.01f);  // not clamped
    // Right moves the selection on to the next node and does not shift the node itself.
    QTest::keyClick(&g, Qt::Key_Right);
    EXPECT_EQ(g.SelectedNodeIndex, 3);
    EXPECT_TRUE(g.FinalCaption().isEmpty() == false);
}

TEST(EditGraph32, EndPointsFixedAreNeverHot)
{
    TEditGraph32 g;
    g.resize(188, 53);
    g.EndPointFixed = true;
    g.show();
    // Columns 1 and 186 lie next to the fixed end nodes and give -1, not the nearest inner node.
    // Column 90 is 16 pixels from node 2 at 74 and 21 from node 3 at 111, so node 2 wins.
    for (int x : {1, 186, 90}) {
        QMouseEvent hover(QEvent::MouseMove, QPointF(x, 20), g.mapToGlobal(QPointF(x, 20)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&g, &hover);
        EXPECT_EQ(g.HotTrackNodeIndex, x == 90 ? 2 : -1) << x;
    }
}

TEST(EditGraph32, TheFilledCurveCoversTheAreaAboveTheRamp)
{
    TEditGraph32 g;
    g.resize(188, 53);
    g.Caption = "Tuft Shape";
    g.SetFillUpper(true);
    g.FillColor = Qt::gray;
    g.CurveColor = Qt::lightGray;
    const QImage img = g.RenderBitmap();
    img.save(QString::fromStdString(test::ScreenshotPath("editgraph32") + ".png"));
    // Above the falling ramp (top right) is filled grey; below it (bottom right) stays black.
    EXPECT_GT(qGray(img.pixel(40, 25)), 60);
    EXPECT_LT(qGray(img.pixel(150, 48)), 20);
    TEditGraph32 few;
    few.SetNodeCount(2);
    const QImage two = few.RenderBitmap();  // no curve, only the squares
    EXPECT_LT(qGray(two.pixel(100, 30)), 20);
}

TEST(EditGraph32, NodeFileRoundTrip)
{
    QTemporaryDir dir;
    TEditGraph32 g;
    // Both graphs start with the same ramp, so without this move the comparison would pass even if
    // nothing had been loaded.
    g.MoveNode(3, 0, -10);
    const std::string file = (dir.path() + "/nodes.txt").toStdString();
    g.SaveDataToFile(file);
    TEditGraph32 h;
    h.LoadDataFromFile(file);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(h.Nodes[std::size_t(i)].X, g.Nodes[std::size_t(i)].X, 1e-5);
        EXPECT_NEAR(h.Nodes[std::size_t(i)].Y, g.Nodes[std::size_t(i)].Y, 1e-5);
    }
}

} // namespace
} // namespace quillora
