// Texture storage and texel transfers on the headless context.
#include "GLTestContext.h"
#include "GLTestUtil.h"

#include "gl/GLError.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace quillora {
namespace {

// Writes known texels into textures on a real context, reads them back as floats or bytes and
// compares them. Storage is made lazily: the constructor and SetSize just describe it, and Handle
// or a transfer brings the GL object in line, so a test must go through one of these before it
// looks at the allocation. Parameterised fixtures run one body over tables of rectangles, call
// orders and chain sizes. The TearDown of the shared base fails a test that leaves a GL error
// behind, even where a call was meant to throw.
class GLTextureStorage : public test::TGLSuite {};

TEST_F(GLTextureStorage, AllocatesOnFirstHandleAndReallocatesOnResize)
{
    TGLTexture t(16, 8, TGLTextureFormat::tfRGBAFloat32);
    GLuint first = t.Handle();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(t.AllocatedWidth(), 16);
    auto serial = t.StorageSerial();
    EXPECT_EQ(t.Handle(), first);  // no change, no new storage
    t.SetSize(20, 8);
    // Called for its effect: the new width reaches the storage here, not in SetSize. The serial is
    // compared afterwards because a GL name alone may be reused.
    t.Handle();
    EXPECT_EQ(t.AllocatedWidth(), 20);
    EXPECT_NE(t.StorageSerial(), serial);
}

// Storage handed over only where it fits the taker's description; the giver is left without,
// and the taker counts as new storage (framebuffers attach it again).
TEST_F(GLTextureStorage, AdoptedStorageMustFitAndLeavesTheGiverEmpty)
{
    TGLTexture giver(16, 8, TGLTextureFormat::tfRGBAFloat16);
    const GLuint name = giver.Handle();
    TGLTexture otherSize(16, 9, TGLTextureFormat::tfRGBAFloat16), otherFormat(16, 8, TGLTextureFormat::tfRGBAFloat32);
    EXPECT_FALSE(otherSize.AdoptStorage(giver));
    EXPECT_FALSE(otherFormat.AdoptStorage(giver));
    EXPECT_TRUE(giver.IsAllocated());

    TGLTexture taker(16, 8, TGLTextureFormat::tfRGBAFloat16);
    // Allocating the taker first gives it a texture of its own to lose, which the check for the
    // freed name needs.
    const GLuint own = taker.Handle();
    const auto serial = taker.StorageSerial();
    ASSERT_TRUE(taker.AdoptStorage(giver));
    EXPECT_FALSE(giver.IsAllocated());
    EXPECT_EQ(taker.Handle(), name);
    EXPECT_NE(taker.StorageSerial(), serial);
    // Asked before another texture can be generated, because the GL may give a freed name out
    // again and glIsTexture would then be true.
    EXPECT_FALSE(glIsTexture(own)) << "the taker's own storage is freed";
    EXPECT_FALSE(TGLTexture(16, 8, TGLTextureFormat::tfRGBAFloat16).AdoptStorage(giver)) << "nothing left to give";
    test::FillTexture(taker, [](int x, int y) { return glm::vec4(float(x), float(y), 0, 1); });
    EXPECT_EQ(test::TexelAt(test::ReadFloats(taker), 16, 3, 5), glm::vec4(3, 5, 0, 1));
}

TEST_F(GLTextureStorage, FailedAllocationKeepsTheOldTexture)
{
    TGLTexture t(4, 4);
    t.SetLabel("MLTest.Map");
    test::FillTexture(t, [](int, int) { return glm::vec4(1, 0, 0, 1); });
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    t.SetSize(maxSize + 1, 4);
    try {
        t.Handle();
        FAIL() << "allocated beyond the driver's limit";
    } catch (const EGLError& e) {
        EXPECT_NE(std::string(e.what()).find("MLTest.Map"), std::string::npos) << e.what();
    }
    // The storage keeps its old width although the description asks for more. Going back to 4 x 4
    // makes the two agree again, so the read finds the red texels; element 5 is texel (1, 1).
    EXPECT_EQ(t.AllocatedWidth(), 4);
    t.SetSize(4, 4);
    EXPECT_EQ(test::ReadFloats(t)[5], glm::vec4(1, 0, 0, 1));
}

struct TRectCase { const char* Name; TGLTexelRect Rect; bool Valid; };
std::ostream& operator<<(std::ostream& os, const TRectCase& c) { return os << c.Name; }
class GLTextureRects : public test::TGLSuiteWithParam<TRectCase> {};

// The texture holds (x, y, 0, 1) and the patch -1 in its four channels, a value no filled texel
// has, so each texel of the result tells whether the write reached it. For a refused rectangle
// both directions must throw.
TEST_P(GLTextureRects, TransfersInsideOnlyAndLeaveTheRestUntouched)
{
    const TRectCase& c = GetParam();
    TGLTexture t(7, 5, TGLTextureFormat::tfRGBAFloat32);
    test::FillTexture(t, [](int x, int y) { return glm::vec4(float(x), float(y), 0, 1); });
    std::vector<glm::vec4> patch(std::size_t(std::max(c.Rect.Width * c.Rect.Height, 1)), glm::vec4(-1));
    if (!c.Valid) {
        EXPECT_THROW(WriteTextureRect(t, c.Rect, GL_FLOAT, std::as_bytes(std::span(patch))), EGLError);
        EXPECT_THROW(ReadTextureRect(t, c.Rect, GL_FLOAT, std::as_writable_bytes(std::span(patch))), EGLError);
        return;
    }
    WriteTextureRect(t, c.Rect, GL_FLOAT, std::as_bytes(std::span(patch)));
    auto all = test::ReadFloats(t);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            bool inside = x >= c.Rect.X && x < c.Rect.X + c.Rect.Width && y >= c.Rect.Y && y < c.Rect.Y + c.Rect.Height;
            glm::vec4 expected = inside ? glm::vec4(-1) : glm::vec4(float(x), float(y), 0, 1);
            ASSERT_EQ(test::TexelAt(all, 7, x, y), expected) << x << "," << y;
        }
}
// TopRightCorner ends exactly on the border, at 6 + 1 = 7 and 4 + 1 = 5, and is still valid.
// PastRight ends at 5 + 3 = 8, one column beyond the width of 7.
const TRectCase RectCases[] = {
    {"Inner", {2, 1, 3, 2}, true},
    {"TopRightCorner", {6, 4, 1, 1}, true},
    {"Whole", {0, 0, 7, 5}, true},
    {"PastRight", {5, 0, 3, 1}, false},
    {"NegativeOrigin", {-1, 0, 2, 2}, false},
};
INSTANTIATE_TEST_SUITE_P(Rects, GLTextureRects, ::testing::ValuesIn(RectCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Several rectangles in one call, each into its own place (an empty one is skipped); a
// rectangle outside either texture is refused.
TEST_F(GLTextureStorage, CopiedRectsLandInPlaceAndNothingElseChanges)
{
    TGLTexture src(7, 5, TGLTextureFormat::tfRGBAFloat16), dst(7, 5, TGLTextureFormat::tfRGBAFloat16);
    test::FillTexture(src, [](int x, int y) { return glm::vec4(float(x), float(y), 1, 1); });
    test::FillTexture(dst, [](int, int) { return glm::vec4(-1); });
    const TGLTexelRect rects[] = {{0, 0, 2, 5}, {4, 1, 3, 2}, {3, 3, 0, 2}};
    CopyTextureRects(src, rects, dst);
    const auto all = test::ReadFloats(dst);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // The first rectangle fills columns 0 and 1, the second x 4 to 6 in rows 1 and 2. The
            // third has no width, so texel (3, 3) must keep its -1.
            const bool copied = x < 2 || (x >= 4 && y >= 1 && y < 3);
            ASSERT_EQ(test::TexelAt(all, 7, x, y), copied ? glm::vec4(float(x), float(y), 1, 1) : glm::vec4(-1)) << x << "," << y;
        }
    const TGLTexelRect outside[] = {{0, 0, 1, 1}, {6, 0, 2, 1}};
    EXPECT_THROW(CopyTextureRects(src, outside, dst), EGLError);
}

TEST_F(GLTextureStorage, ShortBufferIsRefused)
{
    TGLTexture t(4, 4);
    // A 4 x 4 texture takes 16 * 4 = 64 bytes in this transfer, so ten are too few for the read
    // and for the write.
    std::vector<std::byte> small(10);
    EXPECT_THROW(ReadTexture(t, GL_UNSIGNED_BYTE, small), EGLError);
    EXPECT_THROW(WriteTextureRect(t, {0, 0, 4, 4}, GL_UNSIGNED_BYTE, small), EGLError);
}

// Texel i holds the value i in its four channels, so a channel meets each byte value once. Losing
// bits on the way would make neighbouring values equal and the arrays differ.
TEST_F(GLTextureStorage, UnsignedBytesKeepAllEightBits)
{
    TGLTexture t(256, 1);
    std::vector<std::uint8_t> data(256 * 4);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 4; ++c) data[std::size_t(i * 4 + c)] = std::uint8_t(i);
    WriteTextureRect(t, {0, 0, 256, 1}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(data)));
    std::vector<std::uint8_t> back(data.size());
    ReadTexture(t, GL_UNSIGNED_BYTE, std::as_writable_bytes(std::span(back)));
    EXPECT_EQ(back, data);
}

// The mipmap chain always follows the texels last written, however the mipmapped filter, the
// uploads and the explicit rebuild come in order.
struct TMipmapCase {
    const char* Name;
    bool FilterBeforeUpload;  // mipmapped filter set before the texels are written
    bool RebuildBefore;       // a chain already built from earlier texels
    bool Resize;              // new storage of another size before the upload
};
std::ostream& operator<<(std::ostream& os, const TMipmapCase& c) { return os << c.Name; }
class GLTextureMipmaps : public test::TGLSuiteWithParam<TMipmapCase> {};

// A chain built beforehand holds 9 throughout, while the block numbers go up to 5 in the 4 x 4
// texture and 7 in the 8 x 4 one, so a level left from the earlier upload cannot pass for a new
// one.
TEST_P(GLTextureMipmaps, ChainFollowsTheLastWrittenTexels)
{
    const TMipmapCase& c = GetParam();
    TGLTexture t(4, 4, TGLTextureFormat::tfRGBAFloat32);
    if (c.RebuildBefore) {
        t.SetMinFilter(TGLMinFilter::miLinearMipmapLinear);
        test::FillTexture(t, [](int, int) { return glm::vec4(9.0f); });
        t.GenerateMipmaps();
    }
    if (c.Resize) t.SetSize(8, 4);
    if (c.FilterBeforeUpload) t.SetMinFilter(TGLMinFilter::miLinearMipmapLinear);
    // Each 2 x 2 block averages to its block number.
    test::FillTexture(t, [](int x, int y) {
        // Texel (3, 2) lies in block 1 + 4 * 1 = 5 and has an odd sum, so its red is 5.5. Two
        // texels of a block lie half below its number and two half above, which cancels out;
        // halves are exact in binary, so level 1 can be compared for equality.
        const float block = float(x / 2 + 4 * (y / 2));
        return glm::vec4(block + ((x + y) % 2 == 0 ? -0.5f : 0.5f), block, 0.0f, 1.0f);
    });
    t.SetMinFilter(TGLMinFilter::miLinearMipmapLinear);
    t.GenerateMipmaps();
    const int w = t.Width() / 2, h = t.Height() / 2;
    std::vector<glm::vec4> level1(std::size_t(w * h));
    glBindTexture(GL_TEXTURE_2D, t.Handle());
    glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_FLOAT, level1.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float block = float(x + 4 * y);
            EXPECT_EQ(level1[std::size_t(y * w + x)], glm::vec4(block, block, 0.0f, 1.0f)) << x << "," << y;
        }
}

const TMipmapCase MipmapCases[] = {
    {"FilterAfterFirstUpload", false, false, false},
    {"FilterBeforeFirstUpload", true, false, false},
    {"ReuploadOverABuiltChain", true, true, false},
    {"ReuploadAfterAResize", true, true, true},
};
INSTANTIATE_TEST_SUITE_P(Orders, GLTextureMipmaps, ::testing::ValuesIn(MipmapCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Levels written from main memory hold what the GL's own generation makes of the same texels
// (the same texels where the sides halve evenly, within one step of eight bits where they do
// not), down to 1 x 1; and like a built chain they give way to the next upload.
struct TWrittenChainCase {
    const char* Name;
    int Width, Height;
    int Tolerance;
};
std::ostream& operator<<(std::ostream& os, const TWrittenChainCase& c) { return os << c.Name; }
class GLTextureWrittenMipmaps : public test::TGLSuiteWithParam<TWrittenChainCase> {};

// Repeatable noise: the same seed gives the same bytes, so two textures can be filled alike. The
// unsigned step wraps at 32 bits, and the top byte is taken because the low bits of such a
// generator repeat after short periods.
std::vector<std::byte> NoiseTexels(int w, int h, std::uint32_t seed)
{
    std::vector<std::byte> texels(std::size_t(w) * std::size_t(h) * 4);
    for (std::byte& b : texels) {
        seed = seed * 1664525u + 1013904223u;
        b = std::byte(seed >> 24);
    }
    return texels;
}

// The caller passes the size of the level itself. The GL writes as many texels as that level has,
// so a smaller w or h would let it write past the vector.
std::vector<std::uint8_t> Level(TGLTexture& t, int level, int w, int h)
{
    std::vector<std::uint8_t> texels(std::size_t(w) * std::size_t(h) * 4);
    glBindTexture(GL_TEXTURE_2D, t.Handle());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

// Goes from level 1 down to 1 x 1, halving with the fraction dropped and no side below 1: 13 x 7
// gives 6 x 3, 3 x 1 and 1 x 1. The sides come from ours alone, so both textures must have the
// same size.
void ExpectSameChains(TGLTexture& ours, TGLTexture& theirs, int tolerance)
{
    int w = ours.Width(), h = ours.Height();
    for (int level = 1; w > 1 || h > 1; ++level) {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        const std::vector<std::uint8_t> a = Level(ours, level, w, h), b = Level(theirs, level, w, h);
        int worst = 0;
        for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        EXPECT_LE(worst, tolerance) << "level " << level << " (" << w << " x " << h << ")";
    }
}

TEST_P(GLTextureWrittenMipmaps, HoldWhatTheGLBuildsAndGiveWayToTheNextUpload)
{
    const TWrittenChainCase& c = GetParam();
    TGLTexture ours(c.Width, c.Height, TGLTextureFormat::tfRGBA), theirs(c.Width, c.Height, TGLTextureFormat::tfRGBA);
    const TGLTexelRect whole{0, 0, c.Width, c.Height};
    const std::vector<std::byte> first = NoiseTexels(c.Width, c.Height, 7u);
    WriteTextureRect(ours, whole, GL_UNSIGNED_BYTE, first);
    WriteMipmapChain(ours, first);
    WriteTextureRect(theirs, whole, GL_UNSIGNED_BYTE, first);
    theirs.SetMinFilter(TGLMinFilter::miLinearMipmapLinear);
    theirs.GenerateMipmaps();
    {
        SCOPED_TRACE("written from main memory");
        ExpectSameChains(ours, theirs, c.Tolerance);
    }
    // New texels, then a change of the sampling state: the chain is built from the new texels.
    const std::vector<std::byte> second = NoiseTexels(c.Width, c.Height, 99u);
    WriteTextureRect(ours, whole, GL_UNSIGNED_BYTE, second);
    // Unlike theirs, ours is not told to generate mipmaps. Its levels can match the second noise
    // only if the written chain gives way during the upload, the wrap change or Handle.
    ours.SetWrap(TGLTextureWrap::twRepeat);
    ours.Handle();
    WriteTextureRect(theirs, whole, GL_UNSIGNED_BYTE, second);
    theirs.GenerateMipmaps();
    SCOPED_TRACE("after the next upload");
    ExpectSameChains(ours, theirs, c.Tolerance);
}

const TWrittenChainCase WrittenChainCases[] = {
    {"EvenSides", 16, 8, 0},
    {"OddSides", 13, 7, 1},
    {"OneTexelHigh", 6, 1, 1},
};
INSTANTIATE_TEST_SUITE_P(Sizes, GLTextureWrittenMipmaps, ::testing::ValuesIn(WrittenChainCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GLTextureStorage, WrittenMipmapsNeedEightBitTexelsAndAllOfThem)
{
    TGLTexture wide(4, 4, TGLTextureFormat::tfRGBAFloat32), narrow(4, 4, TGLTextureFormat::tfRGBA);
    const std::vector<std::byte> texels = NoiseTexels(4, 4, 1u);
    EXPECT_THROW(WriteMipmapChain(wide, texels), EGLError);
    // Here the format is right and 63 of the 64 bytes are given, so the length alone is wrong.
    EXPECT_THROW(WriteMipmapChain(narrow, std::span(texels).first(texels.size() - 1)), EGLError);
}

} // namespace
} // namespace quillora
