// The level rule over a widget tree: tagged sections and tab pages follow the level; untagged,
// negative, 10 and the pages of a tab widget tagged 100 stay as they were.
#include "foundation/ui/TagRule.h"

#include <gtest/gtest.h>

#include <QTabWidget>
#include <QWidget>

namespace quillora {
namespace {

TEST(TagRule, TaggedWidgetsAndTabsFollowTheLevel)
{
    QWidget root;
    auto tagged = [&](int tag) {
        auto* w = new QWidget(&root);
        w->setProperty(TagProperty, tag);
        return w;
    };
    QWidget* plain = new QWidget(&root);
    QWidget* t0 = tagged(0);
    QWidget* t1 = tagged(1);
    QWidget* t3 = tagged(3);
    QWidget* t4 = tagged(4);
    QWidget* negative = tagged(-1);
    QWidget* ten = tagged(10);
    auto* tabs = new QTabWidget(&root);
    auto* page0 = new QWidget;
    auto* page2 = new QWidget;
    page2->setProperty(TagProperty, 2);
    tabs->addTab(page0, "a");
    tabs->addTab(page2, "b");
    auto* kept = new QTabWidget(&root);
    kept->setProperty(TagProperty, TagAllPages);
    auto* keptPage = new QWidget;
    keptPage->setProperty(TagProperty, 3);
    kept->addTab(new QWidget, "a");
    kept->addTab(keptPage, "b");
    root.show();
    negative->hide();  // left as it is at every level
    struct TCase {
        int Level;
        bool T1, T3, Page2;
    };
    for (const TCase& c : {TCase{0, false, false, false}, TCase{1, true, false, false}, TCase{2, true, false, true},
                           TCase{3, true, true, true}, TCase{0, false, false, false}}) {
        SCOPED_TRACE(c.Level);
        ApplyTagRule(root, c.Level);
        EXPECT_TRUE(plain->isVisible());
        EXPECT_TRUE(t0->isVisible());
        EXPECT_EQ(t1->isVisible(), c.T1);
        EXPECT_EQ(t3->isVisible(), c.T3);
        EXPECT_FALSE(t4->isVisible()) << "above 3: hidden at every level";
        EXPECT_FALSE(negative->isVisible());
        EXPECT_TRUE(ten->isVisible());
        EXPECT_TRUE(tabs->isTabVisible(0));
        EXPECT_EQ(tabs->isTabVisible(1), c.Page2);
        EXPECT_TRUE(kept->isVisible());
        EXPECT_TRUE(kept->isTabVisible(1)) << "a tab widget tagged 100 keeps its pages";
    }
}

} // namespace
} // namespace quillora
