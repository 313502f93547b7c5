// Texture dumps: every component type and piece layout reloads bit for bit, older layouts and
// component types are read as they were written, and a dump that does not fit its map is
// refused before the map changes.
#include "files/TextureDump.h"

#include "EngineTestUtil.h"
#include "FilesTestUtil.h"
#include "foundation/Files.h"
#include "files/BmpFile.h"
#include "gl/GLMaterialLibrary.h"
#include "gl/GLTestContext.h"
#include "gl/GLTextureTransfer.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <span>

namespace quillora {
namespace {

namespace fs = std::filesystem;
using enum TGLTextureFormat;
using test::ReadBytes;
using test::WriteBytes;

using test::RandomTexels;
using test::ReadRaw;

// Checks how texture maps are written to .raw and .z dumps and read back, by comparing the texels
// GL returns before and after. A test fills a map through MakeTexture or WriteTextureRect, or
// builds the file by hand with Header, then saves or loads in its own temporary folder. Layout and
// component type are not arguments: they sit in the global TextureDumpSwitches(), which must be
// set before the call that needs them and which the fixtures reset in TearDown. Round trips come
// first, then older layouts, refused dumps and whole libraries.
TGLTexture MakeTexture(int w, int h, TGLTextureFormat f, const std::vector<std::byte>& texels)
{
    TGLTexture t(w, h, f);
    WriteTextureRect(t, {0, 0, w, h}, GLPixelType(f), texels);
    return t;
}

enum class TLayout { lyWhole, lyStrips, lyTiles };

// One row of the round-trip table. AsFloat rows need tfRGBA as their Format: their texels are made
// as tfRGBA, while MakeTexture uploads them with the pixel type of Format.
struct TDumpCase {
    const char* Name;
    int Width, Height;
    TGLTextureFormat Format;
    TLayout Layout;
    bool Compress;
    bool AsFloat;
};
std::ostream& operator<<(std::ostream& os, const TDumpCase& c) { return os << c.Name; }

class DumpRoundTrip : public test::TGLSuiteWithParam<TDumpCase> {
protected:
    void TearDown() override
    {
        // The switches outlive a test, and a failed ASSERT leaves the body early, so the reset
        // sits here and not at the end of the body.
        TextureDumpSwitches() = {};
        test::TGLSuiteWithParam<TDumpCase>::TearDown();
    }
};

TEST_P(DumpRoundTrip, ReloadsBitIdentical)
{
    const TDumpCase& c = GetParam();
    TTempDir dir;
    const std::string base = dir.Path() + "/Ly0PaintMap";
    // The first two switches are InStrips and AsFloat; the others take their defaults. With
    // InStrips off, a save in pieces means tiles.
    TextureDumpSwitches() = {c.Layout == TLayout::lyStrips, c.AsFloat};
    const auto texels = RandomTexels(c.Width, c.Height, c.AsFloat ? tfRGBA : c.Format, 11);
    TGLTexture source = MakeTexture(c.Width, c.Height, c.Format, texels);
    const bool pieces = c.Layout != TLayout::lyWhole;
    ASSERT_TRUE(SaveTextureRawToFile(source, base, Context.get(), c.Compress, pieces));
    EXPECT_EQ(fs::exists(base + ".raw"), !c.Compress);
    EXPECT_EQ(fs::exists(base + ".z"), c.Compress);
    EXPECT_EQ(TFileAside::CountTemporaries(base + ".raw") + TFileAside::CountTemporaries(base + ".z"), 0);

    TGLTexture loaded(c.Width, c.Height, c.Format);
    ASSERT_TRUE(LoadTextureRawWithRetry(loaded, base, Context.get(), pieces, false));
    // The reference is the source as GL returns it, not the uploaded texels, so a conversion made
    // by the upload itself does not count against the dump.
    EXPECT_TRUE(ReadRaw(loaded) == ReadRaw(source));
    // The ".z" is inflated beside itself.
    EXPECT_TRUE(fs::exists(base + ".raw"));
    // An AsFloat dump holds four 4-byte floats a texel. For a 64 x 48 byte map that makes 8 + 3072
    // * 16 = 49160 bytes instead of 8 + 3072 * 4 = 12296.
    const int texelBytes = c.AsFloat ? 16 : 4 * BytesPerChannel(c.Format);
    EXPECT_EQ(fs::file_size(base + ".raw"), 8u + std::uint64_t(c.Width) * std::uint64_t(c.Height) * std::uint64_t(texelBytes));
}

// At 64 x 48 each format meets each layout. The 61 x 37 rows use whole maps and strips but no
// tiles, because a tiled save of such a size throws.
const TDumpCase DumpCases[] = {
    {"Bytes_Whole", 64, 48, tfRGBA, TLayout::lyWhole, false, false},
    {"Bytes_Strips", 64, 48, tfRGBA, TLayout::lyStrips, false, false},
    {"Bytes_Tiles", 64, 48, tfRGBA, TLayout::lyTiles, false, false},
    {"Half_Whole", 64, 48, tfRGBAFloat16, TLayout::lyWhole, false, false},
    {"Half_Strips_Z", 64, 48, tfRGBAFloat16, TLayout::lyStrips, true, false},
    {"Half_Tiles", 64, 48, tfRGBAFloat16, TLayout::lyTiles, false, false},
    {"Float_Whole_Z", 64, 48, tfRGBAFloat32, TLayout::lyWhole, true, false},
    {"Float_Strips", 64, 48, tfRGBAFloat32, TLayout::lyStrips, false, false},
    {"Float_Tiles_Z", 64, 48, tfRGBAFloat32, TLayout::lyTiles, true, false},
    {"Bytes_Whole_Odd", 61, 37, tfRGBA, TLayout::lyWhole, false, false},
    {"Bytes_Strips_Odd_Z", 61, 37, tfRGBA, TLayout::lyStrips, true, false},
    {"Half_Strips_Odd", 61, 37, tfRGBAFloat16, TLayout::lyStrips, false, false},
    {"Float_Whole_Odd", 61, 37, tfRGBAFloat32, TLayout::lyWhole, false, false},
    {"BytesAsFloat_Strips", 64, 48, tfRGBA, TLayout::lyStrips, false, true},
    {"BytesAsFloat_Whole_Odd_Z", 61, 37, tfRGBA, TLayout::lyWhole, true, true},
};
// The generator makes Name a part of the test's name, so names must be unique and use letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, DumpRoundTrip, ::testing::ValuesIn(DumpCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class TextureDump : public test::TGLSuite {
protected:
    void TearDown() override
    {
        TextureDumpSwitches() = {};
        test::TGLSuite::TearDown();
    }
};

// Four channels of 2 bytes: 8 + 32768 * 8 = 262152 bytes. The map is left unfilled, as the size
// alone is checked.
TEST_F(TextureDump, HalfFloatDumpHasEightBytesAPixelAfterTheHeader)
{
    TTempDir dir;
    TGLTexture t(256, 128, tfRGBAFloat16);
    SaveTextureRawToFile(t, dir.Path() + "/H", Context.get(), false, false);
    EXPECT_EQ(fs::file_size(dir.Path() + "/H.raw"), 8u + 256u * 128u * 8u);
}

// A document stored in bytes holds every map in 8 bits, whatever precision the map has in
// memory: a half-float map is dumped as bytes (4 a texel) and loads back to its values clamped
// to 0..1, to half a step of 8 bits.
TEST_F(TextureDump, HalfFloatMapTravelsAsBytesInAByteDocument)
{
    TTempDir dir;
    const int w = 32, h = 16;
    std::vector<float> values(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = float(i % 97) / 64.0f;  // 0 .. 1.5
    TGLTexture t(w, h, tfRGBAFloat16);
    WriteTextureRect(t, {0, 0, w, h}, GL_FLOAT, std::as_bytes(std::span(values)));
    TextureDumpSwitches().AsBytes = true;
    ASSERT_TRUE(SaveTextureRawToFile(t, dir.Path() + "/Ly0PaintMap", Context.get(), false, false));
    EXPECT_EQ(fs::file_size(dir.Path() + "/Ly0PaintMap.raw"), 8u + std::uint64_t(w) * h * 4u);
    TGLTexture back(w, h, tfRGBAFloat16);
    ASSERT_TRUE(LoadTextureRawWithRetry(back, dir.Path() + "/Ly0PaintMap", Context.get(), false, false));
    std::vector<float> loaded(values.size());
    ReadTextureRect(back, {0, 0, w, h}, GL_FLOAT, std::as_writable_bytes(std::span(loaded)));
    float worst = 0;
    for (std::size_t i = 0; i < values.size(); ++i) worst = std::max(worst, std::abs(loaded[i] - std::min(values[i], 1.0f)));
    // Half a byte step is 0.5 / 255, about 0.00196; the extra 0.001 leaves room for rounding in
    // the half floats.
    EXPECT_LE(worst, 0.5f / 255.0f + 1e-3f);
}

// The layout is not in the file: strips read as tiles come out scrambled.
TEST_F(TextureDump, LayoutIsTheReadersChoice)
{
    TTempDir dir;
    const auto texels = RandomTexels(64, 48, tfRGBA, 3);
    TGLTexture t = MakeTexture(64, 48, tfRGBA, texels);
    TextureDumpSwitches().InStrips = true;
    SaveTextureRawToFile(t, dir.Path() + "/Ly0DryMaskMap", Context.get(), false, true);
    TGLTexture back(64, 48, tfRGBA);
    // The file holds strips; with InStrips off the same bytes are read as tiles. The load still
    // succeeds, because at this size both layouts take the same number of bytes.
    TextureDumpSwitches().InStrips = false;
    ASSERT_TRUE(LoadTextureRawWithRetry(back, dir.Path() + "/Ly0DryMaskMap", Context.get(), true, false));
    EXPECT_FALSE(ReadRaw(back) == texels);
    TextureDumpSwitches().InStrips = true;
    ASSERT_TRUE(LoadTextureRawWithRetry(back, dir.Path() + "/Ly0DryMaskMap", Context.get(), true, false));
    EXPECT_TRUE(ReadRaw(back) == texels);
}

// Tiles cannot hold every texel of a map whose sides are not multiples of 4: refused, not cut.
TEST_F(TextureDump, TilesOfAnOddSizeAreRefused)
{
    TTempDir dir;
    // 61 / 4 is 15 and 37 / 4 is 9, so sixteen tiles would cover 60 x 36 and lose the last column
    // and row.
    TGLTexture t(61, 37, tfRGBA);
    EXPECT_THROW(SaveTextureRawToFile(t, dir.Path() + "/T", Context.get(), false, true), EBadDumpError);
    EXPECT_FALSE(fs::exists(dir.Path() + "/T.raw"));
}

// Builds the 8 bytes ahead of the texels: width, then height. A negative side goes in as its
// 32-bit pattern, -16 as 0xFFFFFFF0. BadDumpCases calls this before main, so it must not depend on
// globals of other files.
std::string Header(int w, int h)
{
    std::string s;
    test::PutU32(s, std::uint32_t(w));
    test::PutU32(s, std::uint32_t(h));
    return s;
}

// Older documents: 16 tiles of exactly (W/4) x (H/4); the texels beyond them take the clear
// colour.
TEST_F(TextureDump, LegacyQuarterTilesOfAnOddSizeLeaveTheRestClear)
{
    TTempDir dir;
    const int w = 61, h = 37, tw = w / 4, th = h / 4;
    std::string file = Header(w, h);
    // Tiles go column by column, each column from row block 0 to 3, with 15 * 9 = 135 texels a
    // tile. The first component names the tile: c = 3, r = 2 gives 50.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int i = 0; i < tw * th; ++i) file += std::string{char(c * 16 + r), char(i & 0xFF), 7, char(255)};
    WriteBytes(dir.Path() + "/Ly0DryMaskMap.raw", file);
    TextureDumpSwitches() = {false, false, true, false};
    TGLTexture t(w, h, tfRGBA);
    // Alpha is 1 so that a cleared texel differs from one left at zero; the alpha check in the
    // last corner relies on it.
    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(LoadTextureRawWithRetry(t, dir.Path() + "/Ly0DryMaskMap", Context.get(), true, false, false, clear));
    const auto raw = ReadRaw(t);
    auto texel = [&](int x, int y) { return std::to_integer<int>(raw[(std::size_t(y) * w + std::size_t(x)) * 4]); };
    auto alpha = [&](int x, int y) { return std::to_integer<int>(raw[(std::size_t(y) * w + std::size_t(x)) * 4 + 3]); };
    EXPECT_EQ(texel(0, 0), 0);
    EXPECT_EQ(texel(tw, 0), 16);           // column block 1, row block 0
    EXPECT_EQ(texel(3 * tw, 3 * th), 51);  // column block 3, row block 3
    EXPECT_EQ(texel(w - 1, 5), 0);         // beyond the tiles: clear
    EXPECT_EQ(alpha(w - 1, h - 1), 255);
}

// DataFormat 1: 8-bit maps stored as signed bytes 0..127, scaled back to 0..255.
TEST_F(TextureDump, SignedByteDumpsAreScaledBack)
{
    TTempDir dir;
    // The initializer list keeps the zero bytes, where a string literal would end at the first
    // one.
    std::string file = Header(4, 1) + std::string{0, 1, 64, 127, 127, 0, 0, 0, 10, 20, 30, 40, char(-5), 0, 0, 0};
    WriteBytes(dir.Path() + "/P.raw", file);
    TextureDumpSwitches().SignedBytes = true;
    TGLTexture t(4, 1, tfRGBA);
    ASSERT_TRUE(LoadTextureRawWithRetry(t, dir.Path() + "/P", Context.get(), false, false));
    const auto raw = ReadRaw(t);
    // Each value is v * 255 / 127, rounded: 64 gives 128.5 and becomes 129, 10 gives 20.08 and
    // becomes 20. The negative byte -5 becomes 0.
    const int want[] = {0, 2, 129, 255, 255, 0, 0, 0, 20, 40, 60, 80, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(std::to_integer<int>(raw[std::size_t(i)]), want[i]) << "component " << i;
}

// One damaged file for a 16 x 8 map. Bytes is the whole file, SetSize is the loader's last
// argument, and Problem is a piece of text the error must contain.
struct TBadDumpCase {
    const char* Name;
    std::string Bytes;
    bool SetSize;
    const char* Problem;
};
std::ostream& operator<<(std::ostream& os, const TBadDumpCase& c) { return os << c.Name; }
class BadDump : public test::TGLSuiteWithParam<TBadDumpCase> {};

// A dump that does not fit its map fails naming the problem and leaves the map as it was.
TEST_P(BadDump, IsRefusedAndTheMapKeepsItsTexels)
{
    const TBadDumpCase& c = GetParam();
    TTempDir dir;
    WriteBytes(dir.Path() + "/M.raw", c.Bytes);
    const auto texels = RandomTexels(16, 8, tfRGBA, 9);
    TGLTexture t = MakeTexture(16, 8, tfRGBA, texels);
    try {
        LoadTextureRawWithRetry(t, dir.Path() + "/M", Context.get(), false, c.SetSize);
        ADD_FAILURE() << "loaded";
    } catch (const EBadDumpError& e) {
        EXPECT_NE(std::string(e.what()).find(c.Problem), std::string::npos) << e.what();
    }
    EXPECT_EQ(t.Width(), 16);
    EXPECT_TRUE(ReadRaw(t) == texels);
}
// A fitting file has 8 + 16 * 8 * 4 = 520 bytes. The bad headers come with exactly 512 texel
// bytes, so the header alone is at fault; the last two rows have a good header and miss the length
// by one.
const TBadDumpCase BadDumpCases[] = {
    {"HugeHeader", Header(100000, 100000) + std::string(512, 'x'), false, "the map"},
    {"HugeHeaderOwnSize", Header(100000, 100000) + std::string(512, 'x'), true, "outside 1..16384"},
    {"NegativeHeader", Header(-16, 8) + std::string(512, 'x'), true, "outside"},
    {"ShortDump", Header(16, 8) + std::string(511, 'x'), false, "holds 519 bytes instead of 520"},
    {"LongDump", Header(16, 8) + std::string(513, 'x'), false, "instead of 520"},
};
INSTANTIATE_TEST_SUITE_P(Files, BadDump, ::testing::ValuesIn(BadDumpCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TextureDump, HeaderOnlyDumpIsEmpty)
{
    TTempDir dir;
    WriteBytes(dir.Path() + "/E.raw", Header(16, 8));
    TGLTexture t(16, 8, tfRGBA);
    EXPECT_EQ(LoadTextureRawFile(t, dir.Path() + "/E", Context.get(), false, false), TLoadRawResult::lrSizeZero);
    // The plain loader reports an empty dump as lrSizeZero. The retrying one turns that into
    // false, as it does for a missing file, and does not throw as it would for a damaged dump.
    EXPECT_FALSE(LoadTextureRawWithRetry(t, dir.Path() + "/E", Context.get(), false, false));
    EXPECT_FALSE(LoadTextureRawWithRetry(t, dir.Path() + "/Missing", Context.get(), false, false));
}

// A library's maps: scratch maps are skipped both ways; the BMP form of exchange documents
// is read back, and outside tools read it as a picture with alpha.
TEST_F(TextureDump, LibraryRoundTripSkipsScratchMapsAndReadsBmps)
{
    for (bool asBmp : {false, true}) {
        SCOPED_TRACE(asBmp ? "BMP" : "dumps");
        TTempDir dir;
        TGLMaterialLibrary lib("Ly"), back("Ly");
        for (const char* name : {"Ly0PaintMap", "SeepMap", "Ly0DryMaskMap"}) {
            // The fourth letter of the name seeds the texels (P, p and D), so the three maps
            // differ and a swapped file would show.
            lib.Add(name).Texture() = MakeTexture(32, 16, tfRGBA, RandomTexels(32, 16, tfRGBA, unsigned(name[3])));
            back.Add(name).Texture() = TGLTexture(32, 16, tfRGBA);
        }
        TextureDumpSwitches().InStrips = true;
        ASSERT_TRUE(SaveLibraryTextures(lib, Context.get(), nullptr, false, true, dir.Path(), asBmp, false));
        EXPECT_FALSE(fs::exists(dir.Path() + "/SeepMap.raw"));
        EXPECT_FALSE(fs::exists(dir.Path() + "/SeepMap.bmp"));
        ASSERT_TRUE(LoadLibraryTextures(back, Context.get(), nullptr, false, 28, dir.Path()));
        EXPECT_TRUE(ReadRaw(back.ByName("Ly0PaintMap")->Texture()) == ReadRaw(lib.ByName("Ly0PaintMap")->Texture()));
        EXPECT_TRUE(ReadRaw(back.ByName("Ly0DryMaskMap")->Texture()) == ReadRaw(lib.ByName("Ly0DryMaskMap")->Texture()));
        EXPECT_FALSE(ReadRaw(back.ByName("SeepMap")->Texture()) == ReadRaw(lib.ByName("SeepMap")->Texture()));
        if (asBmp) {
            int status = 0;
            // stderr is merged into the output, so a warning from identify would fail the prefix
            // check and appear in the message.
            const std::string id =
                test::RunCommand("identify -format '%w %h %A' '" + dir.Path() + "/Ly0PaintMap.bmp' 2>&1", status);
            EXPECT_EQ(status, 0) << id;
            EXPECT_EQ(id.substr(0, 6), "32 16 ") << id;
            EXPECT_TRUE(id.ends_with("True") || id.ends_with("Blend")) << "alpha channel: " << id;
        }
    }
}

} // namespace
} // namespace quillora
