// Preset thumbnails painted without a display: the disc's box from the normalised size, the
// aspect picture's place and the tag bar, over a table of sizes and screen scales.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <string>

#include "panels/BrushThumbs.h"

namespace quillora {
namespace {

struct TThumbCase {
    const char* Name;
    double NormalizedSize, Scale;
    int Aspect;
};
std::ostream& operator<<(std::ostream& os, const TThumbCase& c) { return os << c.Name; }
const TThumbCase ThumbCases[] = {
    {"Tiny", 0.05, 1, 0}, {"Small", 0.25, 1, 1}, {"Half", 0.5, 1, 2},
    {"Full", 1.0, 1, 3}, {"HalfAt1_5", 0.5, 1.5, 1}, {"FullAt2", 1.0, 2, 0},
};
class BrushThumbnail : public ::testing::TestWithParam<TThumbCase> {};

// The box of pixels in [x0, x1) that differ from white.
QRect PaintedBox(const QImage& img, int x0, int x1)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = x0; x < x1; ++x)
            if (img.pixelColor(x, y) != QColor(Qt::white)) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_P(BrushThumbnail, MatchesItsGeometry)
{
    const TThumbCase& c = GetParam();
    const QColor tag(200, 30, 40);
    const QImage img = PaintBrushThumbnail(c.NormalizedSize, c.Aspect, tag, c.Scale);
    const int h = int(std::lround(16 * c.Scale));
    ASSERT_EQ(img.size(), QSize(int(std::lround(93 * c.Scale)), h));

    const int d = int(std::lround(c.NormalizedSize * h * 1.25));
    const int r = (d + 1) / 2;
    const int aspectX = int(std::lround(h * 1.25)) + 1;
    const TBrushThumbGeometry g = BrushThumbGeometry(c.NormalizedSize, c.Scale);
    EXPECT_EQ(g.AspectX, aspectX);
    // The disc: centred on (h / 2, h / 2) with radius r, clipped by the picture.
    const QRect disc = PaintedBox(img, 0, aspectX);
    const QRect expected = QRect(QPoint(h / 2 - r, h / 2 - r), QPoint(h / 2 + r - 1, h / 2 + r - 1)) & img.rect();
    EXPECT_LE(std::abs(disc.left() - expected.left()), 1) << disc.left();
    EXPECT_LE(std::abs(disc.right() - expected.right()), 1) << disc.right();
    EXPECT_LE(std::abs(disc.top() - expected.top()), 1) << disc.top();
    EXPECT_LE(std::abs(disc.bottom() - expected.bottom()), 1) << disc.bottom();
    // The aspect picture starts at its x and stays left of the tag bar.
    const int bar = int(std::lround(8 * c.Scale)), m = int(std::lround(1 * c.Scale));
    const QRect aspect = PaintedBox(img, aspectX, img.width() - bar);
    ASSERT_TRUE(aspect.isValid());
    EXPECT_GE(aspect.left(), aspectX);
    // The tag bar: 8 x scale wide at the right edge, from 1 x scale to h - 1 x scale.
    for (int y = 0; y < h; ++y) {
        const bool inBar = y >= m && y < h - m;
        EXPECT_EQ(img.pixelColor(img.width() - 1, y) == tag, inBar) << y;
        EXPECT_EQ(img.pixelColor(img.width() - bar, y) == tag, inBar) << y;
    }
    EXPECT_NE(img.pixelColor(img.width() - bar - 1, h / 2), tag);
}
INSTANTIATE_TEST_SUITE_P(Sizes, BrushThumbnail, ::testing::ValuesIn(ThumbCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BrushThumbs, TagColourRoundTripsThroughTheSettingsValue)
{
    const QColor c(0x12, 0x34, 0x56);
    EXPECT_EQ(SettingFromColor(c), double(0x563412));
    EXPECT_EQ(ColorFromSetting(SettingFromColor(c)), c);
}

} // namespace
} // namespace quillora
