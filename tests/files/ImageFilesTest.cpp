// The PNG writer (rows filtered and deflated in parallel pieces) read back by libpng and by
// ImageMagick: every pixel as written, with and without alpha, at sizes that split into pieces
// and bands unevenly.

#include "FilesTestUtil.h"

#include "files/ImageFiles.h"
#include "foundation/Files.h"
#include "foundation/TestTempDir.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quillora {
namespace {

// A picture every filter has work on: gradients, noise and a flat area.
TBitmap32 Picture(int w, int h)
{
    TBitmap32 b(w, h);
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const TColor32 noise = seed >> 24;
            const TColor32 a = TColor32((x * 7 + y) & 0xFF), r = TColor32(x * 255 / std::max(1, w - 1));
            const TColor32 g = y < h / 2 ? 200u : noise, bl = TColor32((x ^ y) & 0xFF);
            b.SetPixel(x, y, (a << 24) | (r << 16) | (g << 8) | bl);
        }
    return b;
}

struct TPNGCase {
    const char* Name;
    int Width, Height;
    bool Alpha;
};

class PNGWriter : public ::testing::TestWithParam<TPNGCase> {};

TEST_P(PNGWriter, ReadsBackPixelForPixel)
{
    const TPNGCase& c = GetParam();
    const TBitmap32 source = Picture(c.Width, c.Height);
    const std::string png = EncodePNG(source, c.Alpha);
    const TBitmap32 back = DecodeImage(png, 1 << 14);
    ASSERT_EQ(back.Width(), c.Width);
    ASSERT_EQ(back.Height(), c.Height);
    int wrong = 0;
    for (std::size_t i = 0; i < source.Pixels().size(); ++i) {
        const TColor32 expected = c.Alpha ? source.Pixels()[i] : (source.Pixels()[i] | 0xFF000000u);
        wrong += back.Pixels()[i] != expected;
    }
    EXPECT_EQ(wrong, 0);
    // ImageMagick reads the same file without complaint and sees its size and alpha.
    TTempDir temp;
    const std::string file = temp.Path() + "/p.png";
    WriteFileAside(file, png);
    int status = 0;
    const std::string out = test::RunCommand("identify -regard-warnings -format '%m %w %h %A' '" + file + "' 2>&1", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "PNG " + std::to_string(c.Width) + " " + std::to_string(c.Height) + (c.Alpha ? " True" : " False"));
}

const TPNGCase PNGCases[] = {
    {"OnePixel", 1, 1, true},
    {"OddSizeWithoutAlpha", 3, 2, false},
    {"ManyPiecesWithAlpha", 701, 503, true},  // over 1 MiB filtered: several deflate pieces
    {"ManyPiecesWithoutAlpha", 1201, 333, false},
    {"MoreBandsThanCoresCanShare", 5, 97, true},
};
INSTANTIATE_TEST_SUITE_P(Sizes, PNGWriter, ::testing::ValuesIn(PNGCases), [](const auto& info) { return std::string(info.param.Name); });

TEST(PNGWriterSize, FlatPicturesCompressToAlmostNothing)
{
    TBitmap32 flat(1000, 1000);
    for (TColor32& p : flat.Pixels()) p = 0xFF336699u;
    EXPECT_LT(EncodePNG(flat, true).size(), 10000u) << "filtered rows deflate as one stream";
}

// A row buffer kept from a larger or smaller picture gives byte for byte the file a fresh one gives.
TEST(PNGWriterSize, AKeptRowBufferWritesTheSameFiles)
{
    const TBitmap32 large = Picture(1201, 333), small = Picture(5, 97);
    std::vector<std::byte> kept;
    const std::string first = EncodePNG(large, true, kept);
    EXPECT_EQ(first, EncodePNG(large, true));
    EXPECT_EQ(EncodePNG(small, false, kept), EncodePNG(small, false)) << "after a larger picture";
    EXPECT_EQ(EncodePNG(large, true, kept), first) << "after a smaller picture";
}

TEST(PNGWriterSize, AnEmptyPictureIsRefused)
{
    EXPECT_THROW(EncodePNG(TBitmap32(), true), EQuilloraError);
}

} // namespace
} // namespace quillora
