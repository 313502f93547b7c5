/*
 * Tests how PNG data becomes a TBitmap32 of ARGB pixels, and how bad or oversized pictures are
 * refused. Good pictures are drawn by running ImageMagick through the shell, then loaded and
 * compared pixel by pixel with a table. Oversized ones are built byte by byte in memory, so a few
 * bytes can claim huge sides. The refusal tests that load into a bitmap fill it with a known
 * colour first and compare it with a copy afterwards, since a failed load must leave it unchanged.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/Bitmap32.h"
#include "foundation/QuilloraError.h"
#include "foundation/TestTempDir.h"

using namespace quillora;

// The largest texture side of the GPU the pictures are for, as a caller would pass it.
constexpr int TestMaxSide = 16384;

namespace {

// Fixtures are drawn with ImageMagick at test time; each row names the colour type it makes.
struct TPngCase {
    // Serves as file name, printed value and test name, so it must be unique and hold only
    // letters, digits and underscores.
    const char* Name;
    // The output path is appended with nothing between, so a row must end in a format prefix such
    // as PNG24: or in a space.
    const char* ConvertArgs;  // pixels left to right, then output options
    // Alpha comes first here but last in the ImageMagick colours: #FF000080 is expected as
    // 0x80FF0000.
    std::vector<TColor32> Expected;  // ARGB
    bool AlphaUsed;
};
std::ostream& operator<<(std::ostream& os, const TPngCase& c) { return os << c.Name; }

// The first row is also the fixture of the bad-data test, which expects it to be two pixels wide.
const TPngCase PngCases[] = {
    {"Rgb", "-size 1x1 xc:#336699 xc:#102030 +append PNG24:", {0xFF336699, 0xFF102030}, false},
    {"Rgba", "-size 1x1 xc:#FF000080 xc:#00FF00FF +append PNG32:", {0x80FF0000, 0xFF00FF00}, true},
    {"Rgba16", "-size 1x1 xc:#FF0000FF xc:#0000FF00 +append PNG64:", {0xFFFF0000, 0x00000000}, true},
    {"GreyAlpha", "-size 1x1 xc:#80808040 xc:#FFFFFFFF +append -colorspace Gray -define png:color-type=4 ",
     {0x40808080, 0xFFFFFFFF}, true},
    {"RgbTransparentColour", "-size 1x1 xc:#336699 xc:#00FF00 +append -transparent '#00FF00' -define png:color-type=2 -define png:bit-depth=8 ",
     {0xFF336699, 0x0000FF00}, true},
    {"PaletteTransparentColour", "-size 1x1 xc:red xc:none +append PNG8:", {0xFFFF0000, 0x00000000}, true},
    // A palette entry with partial alpha keeps it.
    {"PalettePartialAlpha", "-size 1x1 xc:#FF000080 xc:#0000FFFF xc:#00FF0000 +append -type PaletteAlpha ",
     {0x80FF0000, 0xFF0000FF, 0x00000000}, true},
};

std::string MakeFixture(const TTempDir& dir, const TPngCase& c)
{
    const std::string file = dir.Path() + "/" + c.Name + ".png";
    std::string args = c.ConvertArgs;
    const std::string cmd = std::string(QUILLORA_CONVERT) + " " + args + file;
    // An empty path tells the caller that the command failed.
    if (std::system(cmd.c_str()) != 0) return "";
    return file;
}

class PngLoad : public ::testing::TestWithParam<TPngCase> {};

TEST_P(PngLoad, GivesColoursAndAlpha)
{
    const TPngCase& c = GetParam();
    if (std::string(QUILLORA_CONVERT).empty()) GTEST_SKIP() << "ImageMagick convert is not installed";
    TTempDir dir;
    const std::string file = MakeFixture(dir, c);
    ASSERT_FALSE(file.empty()) << "convert failed";

    TBitmap32 bmp;
    // Starts as the opposite of the expected value, so a loader that leaves the flag alone fails
    // the test.
    bool alphaUsed = !c.AlphaUsed;
    LoadPNGFileIntoBitmap32(bmp, file, alphaUsed, TestMaxSide);
    EXPECT_EQ(alphaUsed, c.AlphaUsed);
    // Must stop the test on a mismatch, because the loop below indexes Expected by the bitmap's
    // width.
    ASSERT_EQ(bmp.Width(), int(c.Expected.size()));
    ASSERT_EQ(bmp.Height(), 1);
    for (int x = 0; x < bmp.Width(); ++x) {
        const TColor32 got = bmp.Pixel(x, 0), want = c.Expected[std::size_t(x)];
        EXPECT_EQ(got >> 24, want >> 24) << "alpha of pixel " << x;
        if ((want >> 24) != 0) {  // a fully transparent pixel's colour is not part of the promise
            EXPECT_EQ(got & 0xFFFFFF, want & 0xFFFFFF) << "colour of pixel " << x << std::hex << " got " << got;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ColourTypes, PngLoad, ::testing::ValuesIn(PngCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Png, BadDataThrowsAndLeavesTheBitmap)
{
    TBitmap32 bmp(2, 2, 0xFF123456);
    const TBitmap32 before = bmp;
    bool alpha = false;
    const std::vector<std::uint8_t> garbage = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    EXPECT_THROW(LoadPNGIntoBitmap32(bmp, garbage, alpha, TestMaxSide), EQuilloraError);
    EXPECT_EQ(bmp, before);

    if (!std::string(QUILLORA_CONVERT).empty()) {
        TTempDir dir;
        const std::string file = MakeFixture(dir, PngCases[0]);
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string whole = ss.str();
        // Half the file still starts with a valid signature, so this gets further than the garbage
        // above.
        const std::string truncated = whole.substr(0, whole.size() / 2);
        std::istringstream stream(truncated);
        EXPECT_THROW(LoadPNGIntoBitmap32(bmp, stream, alpha, TestMaxSide), EQuilloraError);
        EXPECT_EQ(bmp, before);
        // The same bytes uncut must load, which ties the refusal above to the cut.
        std::istringstream good(whole);
        LoadPNGIntoBitmap32(bmp, good, alpha, TestMaxSide);
        EXPECT_EQ(bmp.Width(), 2);
    }
    EXPECT_THROW(LoadPNGFileIntoBitmap32(bmp, "/nonexistent/x.png", alpha, TestMaxSide), EQuilloraError);
}

} // namespace

namespace {

// Bitwise CRC-32 as PNG chunks need it. Subtracting the low bit from zero gives a mask of all ones
// or all zeros, so the polynomial is applied only when that bit is set.
std::uint32_t Crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        // Without the cast, a byte above 0x7F could sign-extend where char is signed and disturb
        // the upper bits.
        crc ^= std::uint8_t(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBE32(std::string& out, std::uint32_t v)
{
    // Highest byte first, as PNG stores integers: 300 becomes 00 00 01 2C.
    for (int shift : {24, 16, 8, 0}) out += char((v >> shift) & 0xFFu);
}

void PutChunk(std::string& out, std::string_view type, std::string_view data)
{
    // The length counts the data alone, while the checksum also covers the type: for IHDR, 13 is
    // written but 17 bytes are summed.
    PutBE32(out, std::uint32_t(data.size()));
    const std::string body = std::string(type) + std::string(data);
    out += body;
    PutBE32(out, Crc32(body));
}

// The smallest PNG a header can lie in: signature, header, an empty data chunk, end.
std::string PNGHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    std::string out = "\x89PNG\r\n\x1A\n";
    std::string ihdr;
    PutBE32(ihdr, width);
    PutBE32(ihdr, height);
    // The explicit length keeps the zero bytes, which would otherwise end the string after two.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);   // 8-bit RGBA, no interlace
    PutChunk(out, "IHDR", ihdr);
    PutChunk(out, "IDAT", "");
    PutChunk(out, "IEND", "");
    return out;
}

// Names is text the exception message must contain.
struct TPictureSizeCase { const char* Name; std::uint32_t Width, Height; int MaxSide; const char* Names; };
std::ostream& operator<<(std::ostream& os, const TPictureSizeCase& c) { return os << c.Name; }

// Each row breaks a chosen limit. In the second, both sides fit, but 16384 x 8192 is 134217728
// pixels, twice the maximum. In the third, 300 exceeds the caller's 256 although the picture is
// small.
const TPictureSizeCase PictureSizeCases[] = {
    // 57 bytes claiming 16 GiB of pixels.
    {"SidesBeyondTheGPU", 65536, 65536, TestMaxSide, "16384 pixels a side"},
    {"WithinTheSidesButTooManyPixels", 16384, 8192, TestMaxSide, "67108864 pixels"},
    {"BeyondTheCallersSide", 300, 10, 256, "256 pixels a side"},
};

class PictureSize : public ::testing::TestWithParam<TPictureSizeCase> {};

TEST_P(PictureSize, IsRefusedFromTheHeaderBeforeAnythingIsAllocated)
{
    const TPictureSizeCase& c = GetParam();
    const std::string png = PNGHeaderOnly(c.Width, c.Height);
    TBitmap32 bmp(2, 2, 0xFF123456);
    const TBitmap32 before = bmp;
    bool alpha = false;
    try {
        LoadPNGIntoBitmap32(bmp, std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()), alpha, c.MaxSide);
        ADD_FAILURE() << "accepted";
    } catch (const EQuilloraError& e) {
        // The data chunk is empty, so decoding could fail too; the message shows that the size was
        // the reason.
        EXPECT_NE(std::string(e.what()).find(c.Names), std::string::npos) << e.what();
    }
    EXPECT_EQ(bmp, before);
}

INSTANTIATE_TEST_SUITE_P(Headers, PictureSize, ::testing::ValuesIn(PictureSizeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PictureSize, TheRuleAllowsUpToItsLimits)
{
    // Exactly at both limits: 16384 x 4096 is 67108864 pixels.
    EXPECT_NO_THROW(CheckPictureSize(TestMaxSide, 4096, TestMaxSide, "p"));
    EXPECT_NO_THROW(CheckPictureSize(1, 1, 1, "p"));
    EXPECT_THROW(CheckPictureSize(0, 5, TestMaxSide, "p"), EQuilloraError);
    EXPECT_THROW(CheckPictureSize(TestMaxSide + 1, 1, TestMaxSide, "p"), EQuilloraError);
    // Both sides fit, but 67117056 pixels is 8192 too many.
    EXPECT_THROW(CheckPictureSize(8193, 8192, TestMaxSide, "p"), EQuilloraError);
}

} // namespace
