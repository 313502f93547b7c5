// The PNG writer (rows filtered and deflated in parallel pieces) read back by libpng and by
// ImageMagick: every pixel as written, with and without alpha, at sizes that split into pieces
// and bands unevenly, one row or one column wide; and set against libpng's own writer.

#include "FilesTestUtil.h"

#include "files/BmpFile.h"
#include "files/ImageFiles.h"
#include "foundation/Files.h"
#include "foundation/TestTempDir.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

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
    {"OneRowWithAlpha", 1031, 1, true},
    {"OneRowWithoutAlpha", 777, 1, false},
    {"OneColumnWithAlpha", 1, 1500, true},
    {"OneColumnWithoutAlpha", 1, 333, false},
    {"ScreenWithAlpha", 1920, 1080, true},
};
INSTANTIATE_TEST_SUITE_P(Sizes, PNGWriter, ::testing::ValuesIn(PNGCases), [](const auto& info) { return std::string(info.param.Name); });

// The file's chunks: IHDR first, then the IDAT data joined, inflated back to the filtered rows.
struct TPNGParts {
    std::string Header;
    std::string Rows;
    bool Ended = false;
};

TPNGParts ReadParts(const std::string& png)
{
    TPNGParts parts;
    std::string z;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto byte = [&](std::size_t i) { return std::uint32_t(std::uint8_t(png[i])); };
        const std::uint32_t size = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        const std::string type = png.substr(at + 4, 4);
        if (type == "IHDR") parts.Header = png.substr(at + 8, size);
        if (type == "IDAT") z += png.substr(at + 8, size);
        if (type == "IEND") parts.Ended = true;
        at += 12 + std::size_t(size);
    }
    z_stream s{};
    inflateInit(&s);
    s.next_in = reinterpret_cast<Bytef*>(z.data());
    s.avail_in = uInt(z.size());
    char buffer[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        s.next_out = reinterpret_cast<Bytef*>(buffer);
        s.avail_out = sizeof buffer;
        rc = inflate(&s, Z_NO_FLUSH);
        parts.Rows.append(buffer, sizeof buffer - s.avail_out);
    }
    inflateEnd(&s);
    EXPECT_EQ(rc, Z_STREAM_END) << "one complete zlib stream with a right Adler-32";
    return parts;
}

// libpng's own writer on the same pixels: the rows carry the filters libpng picks, byte for byte,
// the stream inflates to the same bytes, and the file is no larger than libpng's but for the few
// bytes that joining pieces costs.
TEST_P(PNGWriter, FiltersAndCompressesAsLibpngDoes)
{
    const TPNGCase& c = GetParam();
    const TBitmap32 source = Picture(c.Width, c.Height);
    const std::string ours = EncodePNG(source, c.Alpha);

    std::vector<std::uint8_t> samples;
    for (const TColor32 p : source.Pixels()) {
        samples.insert(samples.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
        if (c.Alpha) samples.push_back(std::uint8_t(p >> 24));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(c.Width);
    image.height = png_uint_32(c.Height);
    image.format = c.Alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, samples.data(), 0, nullptr)) << image.message;
    std::string theirs(size, '\0');
    ASSERT_TRUE(png_image_write_to_memory(&image, theirs.data(), &size, 0, samples.data(), 0, nullptr)) << image.message;
    theirs.resize(size);

    const TPNGParts a = ReadParts(ours), b = ReadParts(theirs);
    EXPECT_TRUE(a.Ended);
    EXPECT_EQ(a.Header, b.Header);
    ASSERT_EQ(a.Rows.size(), b.Rows.size());
    const std::size_t stride = a.Rows.size() / std::size_t(c.Height);
    int rowsDiffering = 0;
    for (std::size_t y = 0; y < std::size_t(c.Height); ++y)
        rowsDiffering += std::memcmp(a.Rows.data() + y * stride, b.Rows.data() + y * stride, stride) != 0;
    EXPECT_EQ(rowsDiffering, 0) << "of " << c.Height << " rows";
    const std::size_t pieces = a.Rows.size() / (1u << 20) + 1;
    EXPECT_LE(ours.size(), theirs.size() + theirs.size() / 100 + 64 * pieces) << "libpng: " << theirs.size();
}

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

namespace quillora {
namespace {

// A plain 24-bit BMP of 3 x 2 (rows padded to 12 bytes, bottom row first), as image editors
// write them.
std::string Bmp24()
{
    auto put32 = [](std::string& s, std::uint32_t v) { for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF)); };
    auto put16 = [](std::string& s, std::uint16_t v) { s.push_back(char(v & 0xFF)); s.push_back(char(v >> 8)); };
    std::string s = "BM";
    put32(s, 14 + 40 + 24);
    put32(s, 0);
    put32(s, 14 + 40);
    put32(s, 40);
    put32(s, 3);
    put32(s, 2);
    put16(s, 1);
    put16(s, 24);
    for (int i = 0; i < 6; ++i) put32(s, 0);
    // Bottom row: red, green, blue; top row: white, black, grey (B, G, R bytes), then padding.
    const std::uint8_t rows[2][9] = {{0, 0, 255, 0, 255, 0, 255, 0, 0}, {255, 255, 255, 0, 0, 0, 128, 128, 128}};
    for (const auto& row : rows) {
        s.append(reinterpret_cast<const char*>(row), 9);
        s.append(3, '\0');
    }
    return s;
}

TEST(PictureFiles, PlainBmpsOf24BitsAreReadOpaque)
{
    const TBitmap32 b = DecodeImage(Bmp24(), 4096);
    ASSERT_EQ(b.Width(), 3);
    ASSERT_EQ(b.Height(), 2);
    // Row 0 of the bitmap is the top row of the picture.
    EXPECT_EQ(b.Pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(b.Pixel(1, 0), 0xFF000000u);
    EXPECT_EQ(b.Pixel(2, 0), 0xFF808080u);
    EXPECT_EQ(b.Pixel(0, 1), 0xFFFF0000u);
    EXPECT_EQ(b.Pixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(b.Pixel(2, 1), 0xFF0000FFu);
    // A map's exchange form stays 32-bit only.
    int w = 0, h = 0;
    EXPECT_THROW(DecodeBmp32(Bmp24(), w, h), EQuilloraError);
    // Cut inside its pixels, it is refused with the reader's own reason.
    try {
        (void)DecodeImage(Bmp24().substr(0, 14 + 40 + 20), 4096);
        ADD_FAILURE() << "accepted";
    } catch (const EQuilloraError& e) {
        EXPECT_NE(std::string(e.what()).find("ends inside its pixels"), std::string::npos) << e.what();
    }
}

// A picture file is read with the decoder's own message when it is damaged, and not read at all
// when it is no regular file or larger than any picture the GPU takes.
TEST(PictureFiles, FilesAreCheckedBeforeTheyAreRead)
{
    TTempDir dir;
    const std::string bmp = dir.Path() + "/rgb.bmp", cut = dir.Path() + "/cut.png", huge = dir.Path() + "/huge.png";
    WriteFileAside(bmp, Bmp24());
    EXPECT_EQ(ReadPictureFile(bmp, 4096).Width(), 3);
    TBitmap32 picture(8, 8);
    WriteFileAside(cut, EncodePNG(picture, true).substr(0, 40));
    try {
        (void)ReadPictureFile(cut, 4096);
        ADD_FAILURE() << "a damaged PNG was read";
    } catch (const EQuilloraError& e) {
        EXPECT_EQ(std::string(e.what()).find("Unknown image file format"), std::string::npos) << e.what();
    }
    WriteFileAside(huge, EncodePNG(picture, true));
    std::filesystem::resize_file(huge, MaxPictureFileBytes(64) + 1);
    try {
        (void)ReadPictureFile(huge, 64);
        ADD_FAILURE() << "a file larger than any picture was read";
    } catch (const EQuilloraError& e) {
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
    EXPECT_THROW((void)ReadPictureFile("/dev/zero", 64), EQuilloraError);
}

} // namespace
} // namespace quillora
