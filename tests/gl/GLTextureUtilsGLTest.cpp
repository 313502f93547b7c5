// Texture routines: blank targets, bitmaps in and out, colour easing.
#include "GLTestContext.h"
#include "GLTestUtil.h"

#include "gl/GLTextureUtils.h"

#include <ostream>

namespace quillora {
namespace {

class GLTextureUtils : public test::TGLSuite {};

TEST_F(GLTextureUtils, BlankSizeReallocatesEvenWhenUnchanged)
{
    TGLTexture t(4, 4);
    t.SetDisabled(true);
    t.Handle();
    auto serial = t.StorageSerial();
    SetBlankTextureSize(t, 4, 4);
    EXPECT_FALSE(t.Disabled());
    t.Handle();
    EXPECT_NE(t.StorageSerial(), serial);
    InitTextureFormatDim(t, {6, 2}, TGLTextureFormat::tfRGBAFloat16);
    EXPECT_EQ(GetTextureRect(t), (TMyRect{0, 0, 6, 2}));
    EXPECT_FLOAT_EQ(GetTextureAspect(t), 3.0f);
    EXPECT_EQ(GetTextureWidth(nullptr), 0);
    EXPECT_EQ(GetTextureDimOrZero(nullptr), (TDim2D{0, 0}));
}

TEST_F(GLTextureUtils, BitmapRoundTripKeepsTopRowOnTop)
{
    TBitmap32 bmp(3, 2);
    bmp.SetPixel(0, 0, 0xFF102030u);  // top-left, opaque
    bmp.SetPixel(2, 1, 0x80405060u);  // bottom-right, half transparent
    TGLTexture t;
    SetTextureFromBitmap32(&t, bmp);
    std::vector<std::uint8_t> rgba(3 * 2 * 4);
    ReadTexture(t, GL_UNSIGNED_BYTE, std::as_writable_bytes(std::span(rgba)));
    EXPECT_EQ(rgba[12], 0x10);  // texel (0, 1): GL row 1 is the top row
    EXPECT_EQ(rgba[13], 0x20);
    EXPECT_EQ(rgba[15], 0xFF);
    EXPECT_EQ(rgba[8 + 3], 0x80);  // texel (2, 0): bottom-right
    TBitmap32 back;
    TextureToBitmap32(&t, back);
    EXPECT_EQ(back, bmp);
    SetTextureFromBitmap32(nullptr, bmp);  // nothing to do
}

struct TReadBackCase {
    const char* Name;
    int Width, Height;
};
std::ostream& operator<<(std::ostream& os, const TReadBackCase& c) { return os << c.Name; }

class GLTextureReadBack : public test::TGLSuite, public ::testing::WithParamInterface<TReadBackCase> {};

// The read-back turns the rows round in the bitmap itself: the middle row of an odd height stays,
// and a bitmap kept from an earlier picture, of this size or another, ends up as a fresh one.
TEST_P(GLTextureReadBack, FillsFreshAndKeptBitmapsAlike)
{
    const TReadBackCase& c = GetParam();
    TBitmap32 bmp(c.Width, c.Height);
    for (int y = 0; y < c.Height; ++y)
        for (int x = 0; x < c.Width; ++x)
            bmp.SetPixel(x, y, TColor32(0x10 + 0x20 * (x % 7)) << 24 | TColor32(x) << 16 | TColor32(y) << 8 | TColor32(0x80 + x + y));
    TGLTexture t;
    SetTextureFromBitmap32(&t, bmp);
    TBitmap32 fresh, sameSize(c.Width, c.Height, 0xDEADBEEFu), otherSize(c.Width + 3, c.Height + 1, 0x12345678u);
    for (TBitmap32* into : {&fresh, &sameSize, &otherSize}) {
        TextureToBitmap32(&t, *into);
        EXPECT_EQ(*into, bmp);
    }
}

const TReadBackCase ReadBackCases[] = {
    {"OneRow", 5, 1},
    {"OddRows", 5, 3},
    {"EvenRows", 4, 4},
};
INSTANTIATE_TEST_SUITE_P(Sizes, GLTextureReadBack, ::testing::ValuesIn(ReadBackCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GLTextureUtils, RegenerateMipmapsInTheGivenContext)
{
    TGLTexture t(8, 8);
    SetTextureMipmapping(t, true);
    EXPECT_NO_THROW(RegenerateTextureMipmaps(t, *Context));
    EXPECT_TRUE(Context->IsCurrent());
}

TEST(GLColourEasing, GlowAndBlinkMoveTowardTheirTargets)
{
    TGLMaterialLibrary lib("MLHud");
    TGLLibMaterial& m = lib.Add("Ring");
    TGLPaperQuad ring;
    ring.SetMaterial(&m);
    m.SetFrontEmission(glm::vec4(0, 0, 0, 1));
    GlowObjectColor(ring, 0.25f, true, glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(m.FrontEmission(), glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    GlowObjectColor(ring, 0.25f, false, glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(m.FrontEmission(), glm::vec4(0.25f, 0.25f, 0.25f, 1.0f));
    m.SetFrontDiffuse(glm::vec4(0));
    BlinkObjectColor(ring, 0.5f, 1.5f, 2.0f, glm::vec4(1), glm::vec4(-1));  // 1.5 past half of 2: A
    EXPECT_EQ(m.FrontDiffuse(), glm::vec4(1));
    BlinkObjectColor(ring, 0.5f, 2.5f, 2.0f, glm::vec4(1), glm::vec4(-1));  // 0.5: B
    EXPECT_EQ(m.FrontDiffuse(), glm::vec4(-1));
    SetLibMaterialColor(m, 0x0000FF);  // red in the low byte
    EXPECT_EQ(m.FrontDiffuse(), glm::vec4(1, 0, 0, -1));
}

} // namespace
} // namespace quillora
