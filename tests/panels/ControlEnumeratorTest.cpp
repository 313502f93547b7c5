// Visiting the image sliders of a form: depth first in child order, nested sliders included,
// the filter applied, the enumerator starting before the first.
#include "panels/widgets/ControlEnumerator.h"
#include "panels/widgets/FrameImageSlider.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(ControlEnumerator, ImageSlidersDepthFirstWithFilter)
{
    QWidget form;
    auto* a = new TFrameImageSlider(&form);
    a->setObjectName("A");
    auto* page = new QWidget(&form);
    auto* b = new TFrameImageSlider(page);
    b->setObjectName("B");
    auto* c = new TFrameImageSlider(&form);
    c->setObjectName("C");
    auto names = [](TControlEnumerator<TFrameImageSlider> e) {
        QStringList out;
        while (e.MoveNext()) out << e.GetCurrent()->objectName();
        return out;
    };
    EXPECT_EQ(names(TEnumeratorFactory<TFrameImageSlider>(&form).GetEnumerator()), QStringList({"A", "B", "C"}));
    TEnumeratorFactory<TFrameImageSlider> notB(&form, [](TFrameImageSlider* s) { return s->objectName() != "B"; });
    EXPECT_EQ(names(notB.GetEnumerator()), QStringList({"A", "C"}));
    TControlEnumerator<TFrameImageSlider> none(page->findChild<QWidget*>("nothing"), {});
    EXPECT_FALSE(none.MoveNext());
    int visited = 0;
    for (TFrameImageSlider* s : TEnumeratorFactory<TFrameImageSlider>(page).GetEnumerator()) visited += s == b;
    EXPECT_EQ(visited, 1);
}

} // namespace
} // namespace quillora
