// The palette editor's look-up texture on a real GL context: the effect's texture starts as a
// 1 x 1 blank, takes the palette's 32 texels on the first apply, and every edit reaches it.
#include "gl/GLTextureTransfer.h"  // epoxy before any Qt header

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <vector>

#include "UiTestSupport.h"
#include "foundation/TestTempDir.h"
#include "gl/GLTestContext.h"
#include "panels/GradientEditor.h"
#include "TestColorPanelHost.h"
#include "panels/colors/GradientEditSet.h"

namespace quillora {
namespace {

class PaletteLUT : public test::TGLSuite {};

// The texture's texels as QRgb.
std::vector<QRgb> Texels(TGLTexture& t)
{
    std::vector<std::byte> raw(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
    ReadTexture(t, GL_UNSIGNED_BYTE, raw);
    std::vector<QRgb> out;
    for (std::size_t i = 0; i < raw.size(); i += 4)
        out.push_back(qRgba(int(raw[i]), int(raw[i + 1]), int(raw[i + 2]), int(raw[i + 3])));
    return out;
}

std::vector<QRgb> Row(const QImage& lut)
{
    std::vector<QRgb> out;
    for (int x = 0; x < lut.width(); ++x) out.push_back(lut.pixel(x, 0));
    return out;
}

TEST_F(PaletteLUT, EditsReachTheEffectTexture)
{
    const TTempDir dir;
    TGLTexture lut;
    lut.InitFormatSize(1, 1, TGLTextureFormat::tfRGBA);  // as the effect makes it before a palette exists
    const std::byte blank[4] = {};
    WriteTextureRect(lut, {0, 0, 1, 1}, GL_UNSIGNED_BYTE, blank);

    TTestColorHost host;
    TFrGradientEditSet set(&host);
    set.Init({(std::filesystem::path(dir.Path()) / "Config").string(), ""});
    set.SetTargetTexture(&lut);
    set.ApplyColorPalette();  // the effect is switched on
    ASSERT_EQ(lut.Width(), TFrGradientEditSet::LUTWidth);
    ASSERT_EQ(lut.Height(), 1);
    EXPECT_EQ(Texels(lut), Row(set.LUT()));

    // A red-to-blue palette, edited with nothing listening (the effect off).
    set.GradientEditor()->SetGradient({{0xFFFF0000u, 0.0f}, {0xFF0000FFu, 1.0f}});
    const std::vector<QRgb> texels = Texels(lut);
    EXPECT_EQ(texels, Row(set.LUT()));
    EXPECT_EQ(texels.front(), qRgba(255, 0, 0, 255));
    EXPECT_EQ(texels.back(), qRgba(0, 0, 255, 255));
    EXPECT_GT(qRed(texels[16]), 64);
    EXPECT_GT(qBlue(texels[16]), 64) << "the middle blends both ends";
    EXPECT_TRUE(set.PendingUnsavedChange());
}

} // namespace
} // namespace quillora
