// The 2-D stamp's height fields on the GPU: Gaussians of the asked size, a picture loaded into
// the brush height field, and refused sizes and files that leave the textures as they were.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/brushlink/Stamp2DTextures.h"
#include "foundation/QuilloraError.h"
#include "gl/GLTextureTransfer.h"
#include "gl/GLTestContext.h"

namespace quillora {
namespace {

std::vector<std::uint8_t> Bytes(TGLTexture& t)
{
    std::vector<std::uint8_t> b(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
    ReadTexture(t, GL_UNSIGNED_BYTE, std::as_writable_bytes(std::span(b)));
    return b;
}

using Stamp2DTexturesGL = test::TGLSuite;

TEST_F(Stamp2DTexturesGL, GaussiansOfTheAskedSize)
{
    TStamp2DTextures s;
    s.Init();
    for (bool gaussian : {true, false}) {
        TGLTexture& t = s.GetHFTexture(gaussian);
        ASSERT_EQ(t.Width(), 128);
        const std::vector<std::uint8_t> b = Bytes(t);
        EXPECT_GE(b[(64 * 128 + 64) * 4], 254) << "peak at the centre";
        EXPECT_LE(b[0], 3) << "near nothing in the corner";
    }
    s.GenerateGaussian(32);
    EXPECT_EQ(s.HeightFieldTexture().Width(), 32);
    EXPECT_EQ(s.GetHFTexture(true).Width(), 128) << "the Gaussian material keeps its own";
    EXPECT_THROW(s.GenerateGaussian(0), EQuilloraError);
    EXPECT_EQ(s.HeightFieldTexture().Width(), 32);
}

TEST_F(Stamp2DTexturesGL, PictureLoadsAndBadFilesChangeNothing)
{
    TStamp2DTextures s;
    s.Init();
    s.LoadHeightFieldTextureFromFile(std::string(QUILLORA_TEST_SOURCE_DIR) + "/engine/data/stamp/Ramp8.png");
    TGLTexture& t = s.HeightFieldTexture();
    ASSERT_EQ(t.Width(), 8);
    const std::vector<std::uint8_t> before = Bytes(t);
    EXPECT_EQ(before[0], 0);
    EXPECT_EQ(before[4 * 7], 224) << "the picture's ramp";
    EXPECT_THROW(s.LoadHeightFieldTextureFromFile("/nonexistent/stamp.png"), EQuilloraError);
    EXPECT_THROW(s.LoadHeightFieldTextureFromFile(std::string(QUILLORA_TEST_SOURCE_DIR) + "/engine/brushlink/Stamp2DTexturesGLTest.cpp"),
                 EQuilloraError);
    EXPECT_EQ(t.Width(), 8);
    EXPECT_EQ(Bytes(t), before);
}

} // namespace
} // namespace quillora
