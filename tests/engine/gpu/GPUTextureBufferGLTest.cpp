// Read-back and upload, whole and piece by piece, bit-exact in every format.
#include "EngineTestUtil.h"

#include "engine/gpu/GPUTextureBuffer.h"

#include <random>
#include <sstream>

namespace quillora {
namespace {

using enum TGLTextureFormat;

// Saves textures into a byte stream and loads them back through TGPUTextureBuffer, comparing raw
// bytes so that any conversion on the way would show. The mode chosen here picks the list of
// pieces, whether the buffer is set up as tiled, and whether its tiles are full-width strips.
// Saving and loading walk the same list, because the stream holds the pieces end to end with
// nothing between them. Separate tests check the piece rectangles without a GL context, the pixel
// types delivered, and the transfers that must throw.
enum class TPieceMode { pmWhole, pmStrips, pmTiles };

// Gives pieces as {column, row}. A whole texture is the single pair {-1, -1}, strips keep column 0
// and count rows 0 to 3, and tiles run down each column in turn: {0, 0}, {0, 1} up to {3, 3},
// sixteen in all. This order is also the order of the bytes in the stream.
std::vector<glm::ivec2> Pieces(TPieceMode mode)
{
    if (mode == TPieceMode::pmWhole) return {{-1, -1}};
    std::vector<glm::ivec2> p;
    if (mode == TPieceMode::pmStrips)
        for (int r = 0; r < 4; ++r) p.push_back({0, r});
    else
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) p.push_back({c, r});
    return p;
}

struct TTransferCase {
    const char* Name;
    int Width, Height;
    TGLTextureFormat Format;
    TPieceMode Mode;
};
std::ostream& operator<<(std::ostream& os, const TTransferCase& c) { return os << c.Name; }

class GPUTransfer : public test::TGLSuiteWithParam<TTransferCase> {};

// Save piece by piece into a stream, check the stream holds exactly the pieces' texels, load it
// piece by piece into a fresh texture and check every bit arrived.
TEST_P(GPUTransfer, SaveAndLoadAreBitExact)
{
    const TTransferCase& c = GetParam();
    const bool tiled = c.Mode != TPieceMode::pmWhole;
    // Strips and tiles both count as tiled; only this first flag tells them apart. The second flag
    // stays false so that texels travel in the format's own type, which the byte counts below rely
    // on.
    const TReadBackOptions options{c.Mode == TPieceMode::pmStrips, false};
    TGLTexture source(c.Width, c.Height, c.Format);
    // The last argument depends on the size alone, 15360 for 2048 x 1024, so each run of a case
    // works on the same texels.
    const auto texels = test::RandomTexels(c.Width, c.Height, c.Format, unsigned(c.Width * 7 + c.Height));
    WriteTextureRect(source, {0, 0, c.Width, c.Height}, GLPixelType(c.Format), texels);

    std::stringstream stream;
    std::vector<std::byte> expected;
    const std::size_t texelBytes = std::size_t(4 * BytesPerChannel(c.Format));
    for (glm::ivec2 piece : Pieces(c.Mode)) {
        TGPUTextureBuffer buffer;
        buffer.Init(tiled, Context.get(), options);
        buffer.SaveTextureToStream(stream, source, piece.x, piece.y);
        EXPECT_TRUE(buffer.Data().empty());  // freed after the piece
        // Set up again with an explicit layout, so the expected rectangle does not lean on
        // anything the save left in the buffer.
        buffer.Init(tiled, Context.get(), options);
        buffer.SetLayout(c.Width, c.Height, GLPixelType(c.Format));
        TGLTexelRect r = buffer.PieceRect(piece.x, piece.y);
        for (int y = r.Y; y < r.Y + r.Height; ++y) {
            // Rows of a piece are cut out of the full image. For tile {3, 0} of the 1023-wide
            // RGBA8 map, row 1 starts at texel 1 * 1023 + 765 = 1788, byte 7152, and runs for 258
            // * 4 = 1032 bytes.
            auto row = texels.begin() + std::ptrdiff_t((std::size_t(y) * std::size_t(c.Width) + std::size_t(r.X)) * texelBytes);
            expected.insert(expected.end(), row, row + std::ptrdiff_t(std::size_t(r.Width) * texelBytes));
        }
    }
    const std::string saved = stream.str();
    // A piece left out or written twice changes the total. This has to stop the test, as the
    // comparison below is given no end for the saved bytes.
    ASSERT_EQ(saved.size(), texels.size()) << "every texel saved exactly once";
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), reinterpret_cast<const std::byte*>(saved.data())));

    TGLTexture loaded(c.Width, c.Height, c.Format);
    // Taking str() did not move the read position, so loading starts at the first piece. Each load
    // consumes just its own bytes and leaves the stream at the next piece; another order would put
    // texels in the wrong place.
    for (glm::ivec2 piece : Pieces(c.Mode)) {
        TGPUTextureBuffer buffer;
        buffer.Init(tiled, Context.get(), options);
        buffer.SetLayout(c.Width, c.Height, GLPixelType(c.Format));
        buffer.LoadTextureFromStream(stream, loaded, piece.x, piece.y);
    }
    EXPECT_TRUE(test::ReadRaw(loaded) == texels) << "upload lost bits";
}

// 2048 x 1024 splits into equal quarters, while 1023 x 517 leaves remainders of 3 columns and 1
// row, so the last pieces differ in size from the others.
const TTransferCase TransferCases[] = {
    {"Whole_2048x1024_RGBA8", 2048, 1024, tfRGBA, TPieceMode::pmWhole},
    {"Whole_2048x1024_RGBA16F", 2048, 1024, tfRGBAFloat16, TPieceMode::pmWhole},
    {"Whole_2048x1024_RGBA32F", 2048, 1024, tfRGBAFloat32, TPieceMode::pmWhole},
    {"Strips_2048x1024_RGBA8", 2048, 1024, tfRGBA, TPieceMode::pmStrips},
    {"Strips_2048x1024_RGBA16F", 2048, 1024, tfRGBAFloat16, TPieceMode::pmStrips},
    {"Strips_2048x1024_RGBA32F", 2048, 1024, tfRGBAFloat32, TPieceMode::pmStrips},
    {"Tiles_2048x1024_RGBA8", 2048, 1024, tfRGBA, TPieceMode::pmTiles},
    {"Tiles_2048x1024_RGBA16F", 2048, 1024, tfRGBAFloat16, TPieceMode::pmTiles},
    {"Tiles_2048x1024_RGBA32F", 2048, 1024, tfRGBAFloat32, TPieceMode::pmTiles},
    {"Whole_1023x517_RGBA8", 1023, 517, tfRGBA, TPieceMode::pmWhole},
    {"Whole_1023x517_RGBA16F", 1023, 517, tfRGBAFloat16, TPieceMode::pmWhole},
    {"Whole_1023x517_RGBA32F", 1023, 517, tfRGBAFloat32, TPieceMode::pmWhole},
    {"Strips_1023x517_RGBA8", 1023, 517, tfRGBA, TPieceMode::pmStrips},
    {"Strips_1023x517_RGBA16F", 1023, 517, tfRGBAFloat16, TPieceMode::pmStrips},
    {"Strips_1023x517_RGBA32F", 1023, 517, tfRGBAFloat32, TPieceMode::pmStrips},
    {"Tiles_1023x517_RGBA8", 1023, 517, tfRGBA, TPieceMode::pmTiles},
    {"Tiles_1023x517_RGBA16F", 1023, 517, tfRGBAFloat16, TPieceMode::pmTiles},
    {"Tiles_1023x517_RGBA32F", 1023, 517, tfRGBAFloat32, TPieceMode::pmTiles},
};
// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, GPUTransfer, ::testing::ValuesIn(TransferCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Piece geometry: the last strip, column and row take the remainder.
struct TPieceCase {
    const char* Name;
    int Width, Height;
    bool Strips;
    glm::ivec2 Piece;
    TGLTexelRect Rect;
};
std::ostream& operator<<(std::ostream& os, const TPieceCase& c) { return os << c.Name; }
class PieceGeometry : public ::testing::TestWithParam<TPieceCase> {};
TEST_P(PieceGeometry, CoversEveryTexel)
{
    const TPieceCase& c = GetParam();
    TGPUTextureBuffer b;
    // Rectangles follow from the layout alone, so a null context is enough here.
    b.Init(true, nullptr, {c.Strips, false});
    b.SetLayout(c.Width, c.Height, GL_UNSIGNED_BYTE);
    EXPECT_EQ(b.PieceRect(c.Piece.x, c.Piece.y), c.Rect);
}
// Piece size is the integer quotient by four. For 1023 x 517 that is 255 x 129, so the corner tile
// starts at 765, 387 and takes what is left: 1023 - 765 = 258 by 517 - 387 = 130.
const TPieceCase PieceCases[] = {
    {"Strip0", 1000, 1002, true, {0, 0}, {0, 0, 1000, 250}},
    {"Strip2", 1000, 1002, true, {0, 2}, {0, 500, 1000, 250}},
    {"Strip3TakesRemainder", 1000, 1002, true, {0, 3}, {0, 750, 1000, 252}},
    {"Tile", 1000, 1000, false, {1, 2}, {250, 500, 250, 250}},
    {"OddLastColumn", 1023, 517, false, {3, 0}, {765, 0, 258, 129}},
    {"OddLastRow", 1023, 517, false, {0, 3}, {0, 387, 255, 130}},
    {"OddCorner", 1023, 517, false, {3, 3}, {765, 387, 258, 130}},
};
INSTANTIATE_TEST_SUITE_P(Pieces, PieceGeometry, ::testing::ValuesIn(PieceCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class GPUTransferErrors : public test::TGLSuite {};

TEST_F(GPUTransferErrors, EightBitMapsTravelUnsigned)
{
    TGLTexture t(2, 1, tfRGBA);
    // Two texels of four bytes each. Texel 1 starts at byte 4, so byte 5 is its green channel,
    // where 1/255 must arrive as exactly 1.
    test::FillExact(t, [](int x, int) { return glm::vec4(1.0f, x ? 1.0f / 255.0f : 0.0f, 0.5f, 1.0f); });
    TGPUTextureBuffer b;
    b.Init(false, Context.get());
    b.ReadFromGPU(t, -1, -1);
    EXPECT_EQ(b.PixelType(), GLenum(GL_UNSIGNED_BYTE));
    ASSERT_EQ(b.Data().size(), 8u);
    EXPECT_EQ(std::to_integer<int>(b.Data()[0]), 255);  // 1.0 arrives as 255, not 127
    EXPECT_EQ(std::to_integer<int>(b.Data()[5]), 1);    // the lowest bit survives
}

// Success is judged by GL errors and completeness, never by how long the read took: a large
// read that finishes within the same millisecond is a success.
TEST_F(GPUTransferErrors, FastLargeReadIsASuccess)
{
    TGLTexture t(400, 800, tfRGBA);
    std::ostringstream out;
    TGPUTextureBuffer b;
    b.Init(false, Context.get());
    EXPECT_NO_THROW(b.SaveTextureToStream(out, t, -1, -1));
    EXPECT_EQ(out.str().size(), 1280000u);
}

TEST_F(GPUTransferErrors, AsFloatReadsEveryFormatAsFloats)
{
    TGLTexture t(3, 2, tfRGBAFloat16);
    test::FillExact(t, [](int x, int y) { return glm::vec4(float(x), float(y), -0.5f, 1.0f); });
    TGPUTextureBuffer b;
    // The second flag asks for floats whatever the format: six half-float texels arrive as 6 * 16
    // = 96 bytes instead of 48.
    b.Init(false, nullptr, {false, true});
    b.ReadFromGPU(t, -1, -1);
    ASSERT_EQ(b.Data().size(), 3u * 2u * 16u);
    const auto* f = reinterpret_cast<const float*>(b.Data().data());
    // Index (1 * 3 + 2) * 4 = 20 is the red of texel 2, 1, which was filled with its x.
    EXPECT_EQ(f[(1 * 3 + 2) * 4 + 0], 2.0f);
    EXPECT_EQ(f[(1 * 3 + 2) * 4 + 2], -0.5f);
}

TEST_F(GPUTransferErrors, ShortStreamAndWrongSizesAreRefused)
{
    TGLTexture t(4, 4, tfRGBAFloat32);
    TGPUTextureBuffer b;
    b.Init(false, Context.get());
    b.SetLayout(4, 4, GL_FLOAT);
    // A 4 x 4 map of four floats per texel needs 256 bytes, so 100 run out part way.
    std::stringstream tooShort(std::string(100, 'x'));
    EXPECT_THROW(b.LoadTextureFromStream(tooShort, t, -1, -1), EGPUTransferError);
    // This stream does hold the 256 bytes of the layout, so the refusal can only come from the 5 x
    // 4 texture not matching the 4 x 4 layout.
    TGLTexture other(5, 4, tfRGBAFloat32);
    std::stringstream full(std::string(256, '\0'));
    EXPECT_THROW(b.LoadTextureFromStream(full, other, -1, -1), EGPUTransferError);
    std::stringstream failing;
    // With badbit set nothing can be written, and the save must report that by throwing, not end
    // as if the data were stored.
    failing.setstate(std::ios::badbit);
    EXPECT_THROW(b.SaveTextureToStream(failing, t, -1, -1), EGPUTransferError);
}

} // namespace
} // namespace quillora
