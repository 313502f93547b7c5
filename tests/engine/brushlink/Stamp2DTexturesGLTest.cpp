// The 2-D stamp's height fields on the GPU: Gaussians of the asked size drawn by the generator
// program, a fall-off change drawing the stamp again, a picture loaded into the brush height
// field, and refused sizes and files that leave the textures as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "SimTestFixture.h"

#include "brush/Effectors.h"
#include "engine/brushlink/Stamp2DTextures.h"
#include "engine/support/SimSupport.h"
#include "foundation/QuilloraError.h"
#include "gl/GLTextureTransfer.h"
#include "params/SettingsTable.h"

namespace quillora {
namespace {

// Reads the whole texture as four bytes per texel, row after row, so channel k of texel (x, y) is
// at (y * width + x) * 4 + k. The tests below index by this rule.
std::vector<std::uint8_t> Bytes(TGLTexture& t)
{
    std::vector<std::uint8_t> b(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
    ReadTexture(t, GL_UNSIGNED_BYTE, std::as_writable_bytes(std::span(b)));
    return b;
}

using Stamp2DTexturesGL = test::TSimSuite;

TEST_F(Stamp2DTexturesGL, GaussiansOfTheAskedSize)
{
    InitSim(64, 64);
    TStamp2DTextures& s = Session->Support().Stamp2DTextures();
    EXPECT_EQ(Sim->StampHeightField, &s.HeightFieldTexture()) << "the stamp passes read the session's field";
    // The reference computed on the CPU holds one value per texel, while the texture read back
    // holds four, hence the i * 4 + 3 below.
    const std::vector<float> cpu = TStamp2D::GaussianHeightField(128);
    // Both textures must hold the default Gaussian before this test generates anything itself.
    for (bool gaussian : {true, false}) {
        TGLTexture& t = s.GetHFTexture(gaussian);
        ASSERT_EQ(t.Width(), 128);
        const std::vector<std::uint8_t> b = Bytes(t);
        // With an even width the exact centre falls on the corner between texels 63 and 64, so
        // texel (64, 64) lies half a texel off the peak and 254 is accepted.
        EXPECT_GE(b[(64 * 128 + 64) * 4], 254) << "peak at the centre";
        EXPECT_LE(b[0], 3) << "near nothing in the corner";
        int worst = 0;
        for (std::size_t i = 0; i < cpu.size(); ++i) worst = std::max(worst, std::abs(int(b[i * 4 + 3]) - int(std::lround(cpu[i] * 255))));
        EXPECT_LE(worst, 1) << "the default fall-off is the stamp's field, in alpha too";
    }
    s.GenerateGaussian(32);
    EXPECT_EQ(s.HeightFieldTexture().Width(), 32);
    EXPECT_EQ(s.GetHFTexture(true).Width(), 128) << "the Gaussian material keeps its own";
    // A refused size must throw before the field is touched: the width stays at the 32 of the last
    // good call.
    EXPECT_THROW(s.GenerateGaussian(0), EQuilloraError);
    EXPECT_EQ(s.HeightFieldTexture().Width(), 32);
}

TEST_F(Stamp2DTexturesGL, FallOffChangeDrawsTheStampAgainAtTheNextStep)
{
    InitSim(64, 64);
    TStamp2DTextures& s = Session->Support().Stamp2DTextures();
    // A size other than 128 makes the redraw visible: the width stays 16 until the step draws the
    // field anew at 128.
    s.GenerateGaussian(16);
    // A plateau out to half the side: the field is full well away from the centre.
    Model->SetValue(TSettingId::sFrBarSpinEdit_FallOffP0, 0.5);
    EXPECT_EQ(s.HeightFieldTexture().Width(), 16) << "nothing is drawn while the setting changes";
    Session->Step();
    TGLTexture& t = s.HeightFieldTexture();
    ASSERT_EQ(t.Width(), 128);
    const std::vector<std::uint8_t> b = Bytes(t);
    // Column 89 of the middle row: its centre is 25.5 texels from the middle, about 0.4 of the way
    // to the edge at 64, and must still be at full height.
    EXPECT_EQ(b[(64 * 128 + 64 + 25) * 4], 255) << "inside the plateau";
    // The last column of the same row, 63.5 of 64 texels out, where the field must have dropped to
    // 40 or less.
    EXPECT_LE(b[(64 * 128 + 127) * 4], 40) << "falling off toward the edge";
    EXPECT_EQ(s.GetHFTexture(true).Width(), 128);
    Session->Step();
    EXPECT_EQ(Bytes(t), b) << "drawn once per change";
}

TEST_F(Stamp2DTexturesGL, WithoutAGeneratorNothingIsDrawn)
{
    // Built directly and never given a generator program through Init, unlike the session's object
    // in the other tests.
    TStamp2DTextures s;
    EXPECT_THROW(s.GenerateGaussian(8), EQuilloraError);
    EXPECT_EQ(s.HeightFieldTexture().Width(), 0);
}

TEST_F(Stamp2DTexturesGL, PictureLoadsAndBadFilesChangeNothing)
{
    InitSim(64, 64);
    TStamp2DTextures& s = Session->Support().Stamp2DTextures();
    s.LoadHeightFieldTextureFromFile(std::string(QUILLORA_TEST_SOURCE_DIR) + "/engine/data/stamp/Ramp8.png");
    TGLTexture& t = s.HeightFieldTexture();
    ASSERT_EQ(t.Width(), 8);
    const std::vector<std::uint8_t> before = Bytes(t);
    EXPECT_EQ(before[0], 0);
    // Red of the eighth texel in the first row: 224 is 7 x 32, an even climb from the 0 of the
    // first texel.
    EXPECT_EQ(before[4 * 7], 224) << "the picture's ramp";
    EXPECT_THROW(s.LoadHeightFieldTextureFromFile("/nonexistent/stamp.png"), EQuilloraError);
    // The second kind of bad file: this source exists and can be opened but is no picture, so the
    // failure comes from decoding and not from a missing path.
    EXPECT_THROW(s.LoadHeightFieldTextureFromFile(std::string(QUILLORA_TEST_SOURCE_DIR) + "/engine/brushlink/Stamp2DTexturesGLTest.cpp"),
                 EQuilloraError);
    EXPECT_EQ(t.Width(), 8);
    // Compared with the copy taken before the failed loads, so a field overwritten at the same
    // size would be noticed too.
    EXPECT_EQ(Bytes(t), before);
}

} // namespace
} // namespace quillora
