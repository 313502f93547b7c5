// Paint mixing: the corner table read through TColor, pixel and ARGB forms, and the weights.
#include <gtest/gtest.h>

#include <numeric>

#include "foundation/Colors.h"
#include "foundation/ColorsRYB.h"

namespace quillora {
namespace {

TColor RGB(int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); }

struct TRYBCase {
    const char* Name;
    int InR, InG, InB, OutR, OutG, OutB;
};

const TRYBCase RYBCases[] = {
    {"NoPaintIsWhite", 255, 255, 255, 255, 255, 255},
    {"Red", 255, 0, 255, 255, 0, 0},
    {"Blue", 0, 255, 255, 42, 95, 153},
    {"Yellow", 255, 255, 0, 255, 255, 0},
    {"RedYellow", 255, 0, 0, 255, 128, 0},
    {"BlueYellow", 0, 255, 0, 0, 168, 51},
    {"RedBlue", 0, 0, 255, 128, 0, 128},
    {"AllPaints", 0, 0, 0, 51, 24, 0},
};

class RYBTable : public ::testing::TestWithParam<TRYBCase> {};

TEST_P(RYBTable, ColorPixelAndColor32Agree)
{
    const TRYBCase& c = GetParam();
    EXPECT_EQ(RYBColorToRGB(RGB(c.InR, c.InG, c.InB)), RGB(c.OutR, c.OutG, c.OutB));
    // The pixel form keeps red in byte 2 and blue in byte 0, and leaves byte 3 at 0.
    const std::uint32_t pixel = 0xAB000000u | std::uint32_t(c.InR << 16 | c.InG << 8 | c.InB);
    EXPECT_EQ(RYBPixelToRGB(pixel), std::uint32_t(c.OutR << 16 | c.OutG << 8 | c.OutB));
    // ARGB in, opaque out whatever the alpha.
    const TColor32 half = 0x80000000u | std::uint32_t(c.InR << 16 | c.InG << 8 | c.InB);
    EXPECT_EQ(RYBColor32ToRGB32(half), 0xFF000000u | std::uint32_t(c.OutR << 16 | c.OutG << 8 | c.OutB));
}

INSTANTIATE_TEST_SUITE_P(Corners, RYBTable, ::testing::ValuesIn(RYBCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RYBWeights, SumToOneAndStayInRange)
{
    for (float r : {0.f, 0.13f, 0.5f, 0.77f, 1.f})
        for (float b : {0.f, 0.31f, 0.5f, 1.f})
            for (float y : {0.f, 0.02f, 0.64f, 1.f}) {
                const auto w = ColorCubeWeights({r, b, y});
                EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0), 1.0, 1e-6);
                const TVector3f rgb = RYBToRGBVector({r, b, y});
                for (int k = 0; k < 3; ++k) {
                    EXPECT_GE(rgb[k], 0.f);
                    EXPECT_LE(rgb[k], 1.f + 1e-6f);
                }
            }
}

TEST(RYBWeights, MidpointMixesTwoCornersEvenly)
{
    // Half red paint, nothing else: halfway between white and red.
    const TVector3f v = RYBToRGBVector({0.5f, 0, 0});
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 0.5f);
    EXPECT_FLOAT_EQ(v.z, 0.5f);
}

} // namespace
} // namespace quillora
