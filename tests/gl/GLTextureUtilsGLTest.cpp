// Texture routines: blank targets, bitmaps in and out, colour easing.
#include "GLTestContext.h"
#include "GLTestUtil.h"

#include "gl/GLTextureUtils.h"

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
