// The thumbnail tree: row text lines, column widths over thumbnail sizes and screen scales,
// the placeholder, the hot node and node clicks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>

#include "UiTestSupport.h"
#include "panels/FrameImageTree.h"

namespace quillora {
namespace {

// Checks the thumbnail tree in three stages. The static line layout is called without any widget.
// Then a live tree is resized by thumbnail index and screen scale, and column 0 is compared with
// the picture size. Last, nodes are added with callbacks installed, and real mouse events drive
// the hot node and the click. Each test builds its own tree and calls Init before adding nodes or
// reading widths.
TEST(FrameImageTree, AOneLineNameDrawsTwoLines)
{
    const auto lines = TFrameImageTree::NodeTextLines("/home/me/art/Lotus.qaw", QApplication::font(), 400, 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Lotus.qaw");
    EXPECT_EQ(lines[1], "/home/me/art");
}

TEST(FrameImageTree, ALongNameWrapsAtBreaksAndTheFolderIsElided)
{
    const std::string path = "/very/long/folder/name/that/does/not/fit/at/all/in/the/row/Evening rain over the-river bank.qaw";
    const auto lines = TFrameImageTree::NodeTextLines(path, QApplication::font(), 120, 1);
    ASSERT_GE(lines.size(), 3u);
    QString joined;
    // The last line is the folder, so the loop stops one short of it. The inner condition adds a
    // space between name lines but none after the final one.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) joined += lines[i] + (i + 2 < lines.size() ? " " : "");
    // Spaces are dropped on both sides because a wrap may swallow one at the break. What counts is
    // that no other character is lost or reordered.
    EXPECT_EQ(joined.remove(' '), QString("Evening rain over the-river bank.qaw").remove(' '));
    EXPECT_TRUE(lines.back().contains(QChar(0x2026))) << lines.back().toStdString();
    EXPECT_EQ(WrapAtBreaks("abcdefgh", 3), std::vector<QString>{"abcdefgh"}) << "a word is never split";
}

TEST(FrameImageTree, ThumbnailSizeWidensColumn0AndAnEqualScaleChangesNothing)
{
    TFrameImageTree tree;
    tree.Init();
    EXPECT_EQ(tree.VST()->columnWidth(0), 72);
    TTreeData one;
    one.Filename = "/a/One.qaw";
    const auto node = tree.AddNode(one);
    EXPECT_EQ(tree.NodeData(node)->Image.size(), QSize(64, 64));
    tree.SetThumbSizeIndex(2);
    // The width is the picture plus 8: 64 + 8 = 72 at the start, 160 + 8 = 168 here.
    EXPECT_EQ(tree.VST()->columnWidth(0), 168);
    EXPECT_EQ(tree.NodeData(node)->Image.size(), QSize(64, 64)) << "pictures keep their size until re-initialised";
    tree.ReinitNode(node);
    EXPECT_EQ(tree.NodeData(node)->Image.size(), QSize(160, 160));

    // A width of 50 fits no thumbnail size, so it works as a marker: if setting the same scale
    // laid out the columns again, the 50 would be gone.
    tree.VST()->setColumnWidth(0, 50);
    tree.SetDPIScale(tree.DPIScale());
    EXPECT_EQ(tree.VST()->columnWidth(0), 50);
    tree.SetDPIScale(1.5);
    // Both parts scale: 160 * 1.5 = 240 for the picture and 8 * 1.5 = 12 for the margin.
    EXPECT_EQ(tree.VST()->columnWidth(0), 240 + 12);
}

TEST(FrameImageTree, InitNodeFillsTheRecordAndTheHotNodeFollowsTheMouse)
{
    TFrameImageTree tree;
    tree.Init();
    int fontAsked = -1;
    tree.OnGetFontSize = [&](int i) { fontAsked = i; return 9; };
    // Set before AddNode, so the nodes below pass through it. Node 2 ends with Index 102 and node
    // 1 with 101, the value the click reports later.
    tree.OnInitNode = [](TTreeData& d) { d.Index += 100; };
    for (int i = 0; i < 3; ++i) {
        TTreeData d;
        d.Filename = "/x/Node" + std::to_string(i) + ".qaw";
        d.Index = i;
        tree.AddNode(d);
    }
    EXPECT_EQ(tree.NodeData(tree.VST()->model()->index(2, 0))->Index, 102);
    EXPECT_EQ(fontAsked, 0);
    EXPECT_EQ(tree.NodeHeight(), 68);
    tree.resize(400, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));

    int clicked = -1;
    tree.OnNodeClick = [&](const QModelIndex&, TTreeData& d) { clicked = d.Index; };
    const QRect row1 = tree.VST()->visualRect(tree.VST()->model()->index(1, 1));
    QTest::mouseMove(tree.VST()->viewport(), row1.center());
    // The hot node is polled because the move may not have been handled when mouseMove returns.
    ASSERT_TRUE(test::WaitUntil([&] { return tree.HotNode().isValid(); }));
    EXPECT_EQ(tree.HotNode().row(), 1);
    QTest::mouseClick(tree.VST()->viewport(), Qt::LeftButton, {}, row1.center());
    EXPECT_EQ(clicked, 101);
    test::GrabToPng(tree, "FrameImageTree");
}

} // namespace
} // namespace quillora
