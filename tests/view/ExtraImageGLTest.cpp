// Extra images: the planes that show them, the fitting rule (never a side of 0), loads that keep
// the picture shown when the new file is bad, the big-reference plane shown exactly while a
// picture is loaded, and the PNG loader that replaces a texture only on success.
#include "SimTestFixture.h"

#include "engine/support/SimSupport.h"
#include "foundation/TestTempDir.h"
#include "gl/GLTextureUtils.h"
#include "gl/SceneTree.h"
#include "view/ExtraImages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quillora {
namespace {

struct TPlaneRow {
    const char* Name;
    TDim2D Picture;
    glm::vec2 Plane, Expected;
};
std::ostream& operator<<(std::ostream& os, const TPlaneRow& r) { return os << r.Name; }
// The smaller of the two side ratios sets the scale. 1000 x 500 in 20 x 20 has ratios 0.02 and
// 0.04, so 0.02 gives 20 x 10. An empty picture has no ratio to divide by and must come out as 0 x
// 0.
const TPlaneRow PlaneRows[] = {
    {"WidePicture", {1000, 500}, {20, 20}, {20, 10}},
    {"TallPicture", {500, 1000}, {20, 20}, {10, 20}},
    {"NoPicture", {0, 0}, {20, 20}, {0, 0}},
};
// The rows run as the suite "Rows/ExtraImagePlanes", while the plain TEST of the same name below
// is the separate suite "ExtraImagePlanes", so a test filter has to name both.
class ExtraImagePlanes : public ::testing::TestWithParam<TPlaneRow> {};
TEST_P(ExtraImagePlanes, PictureFitsThePaperPlane)
{
    const glm::vec2 s = FitPictureToPlane(GetParam().Picture, GetParam().Plane);
    EXPECT_FLOAT_EQ(s.x, GetParam().Expected.x);
    EXPECT_FLOAT_EQ(s.y, GetParam().Expected.y);
}
INSTANTIATE_TEST_SUITE_P(Rows, ExtraImagePlanes, ::testing::ValuesIn(PlaneRows),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ExtraImagePlanes, TexelAlignedPlaneAndMirror)
{
    // One texel is 10 / 1000 = 0.01 wide, so 301 x 200 texels make 3.01 x 2.0. The odd width is
    // expected to move the plane by half a texel, 0.005, and the even height to leave y at 0.
    const TTexelPlane t = AlignPlaneByTexelSize({301, 200}, 10.0f, 1000, true);
    EXPECT_NEAR(t.Size.x, 3.01f, 1e-5f);
    EXPECT_NEAR(t.Size.y, 2.0f, 1e-5f);
    EXPECT_NEAR(t.Position.x, 0.005f, 1e-6f);
    EXPECT_EQ(t.Position.y, 0.0f);
    // Scale -1 with offset 1 maps coordinate 0 to 1 and 1 to 0. The second call must give the same
    // offset as a first one would, so nothing may add up between calls.
    EXPECT_EQ(OverlayMirror(true).ScaleX, -1.0f);
    EXPECT_EQ(OverlayMirror(true).OffsetX, 1.0f) << "mirrored once however often it is set";
    EXPECT_EQ(OverlayMirror(false).ScaleX, 1.0f);
}

struct TFitRow {
    const char* Name;
    TDim2D Texture, Target, Expected;
};
std::ostream& operator<<(std::ostream& os, const TFitRow& r) { return os << r.Name; }
// Square pictures are expected to fill a target that is not square, so this is not a plain fit
// that keeps the aspect. The 10 x 30 picture ends at 40 x 98, two pixels short of its target's
// height.
const TFitRow FitRows[] = {
    {"AlreadyThatSize", {300, 200}, {300, 200}, {300, 200}},
    {"WiderTarget", {1000, 1000}, {2000, 1000}, {2000, 1000}},
    {"TallerTarget", {1000, 1000}, {500, 1000}, {500, 1000}},
    {"TinyPictureNeverZero", {20, 20}, {100, 50}, {100, 50}},
    {"TinyTallPicture", {10, 30}, {40, 100}, {40, 98}},
    {"NoPicture", {0, 0}, {100, 50}, {0, 0}},
};
class ExtraImageFit : public ::testing::TestWithParam<TFitRow> {};
TEST_P(ExtraImageFit, SizeOfTheFittedPicture)
{
    const TDim2D d = TExtraImage::FitDim(GetParam().Texture, GetParam().Target);
    EXPECT_EQ(d.Width, GetParam().Expected.Width);
    EXPECT_EQ(d.Height, GetParam().Expected.Height);
}
INSTANTIATE_TEST_SUITE_P(Rows, ExtraImageFit, ::testing::ValuesIn(FitRows),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ExtraImageState, SampledOnlyWhileVisibleAndDimScale)
{
    TExtraImage img(TExtraImageLayer::itOverlay, "Overlay");
    // Setting the flag by hand leaves alpha as the one thing that decides the result, without a
    // real load.
    img.Loaded = true;
    img.SetAlpha(0.0f);
    EXPECT_EQ(img.GetSampledTexture(), nullptr);
    img.SetAlpha(0.5f);
    EXPECT_EQ(img.GetSampledTexture(), &img.Texture);
    img.Texture.SetSize(4096, 16);
    img.UpdateDimScale({1024, 16});
    // The sides give different ratios, 4096 / 1024 = 4 and 16 / 16 = 1, and the factor must be the
    // 4.
    EXPECT_EQ(img.ScaleFactor, 4);
}

class ExtraImageGL : public test::TSimSuite {
protected:
    TTempDir Dir;

    // With keepBytes at 0 the whole file is written; a positive count cuts it to that many bytes.
    // The count must stay below the encoded length, because resize would otherwise pad the end
    // with zero bytes.
    std::string WritePNG(const std::string& name, const TBitmap32& b, std::size_t keepBytes = 0)
    {
        std::string bytes = EncodeBitmap32PNG(b, true);
        if (keepBytes > 0) bytes.resize(keepBytes);
        const std::string file = (std::filesystem::path(Dir.Path()) / name).string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a loader opens it.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
};

TEST_F(ExtraImageGL, ATruncatedPictureKeepsThePreviousOneShownAndLoaded)
{
    InitSim(96, 64);
    TExtraImageManager manager(Session->Support().Overlay, Session->Support().Underlay);
    TExtraImage& overlay = manager.OverlayImage();
    std::vector<std::string> errors;
    overlay.OnError = [&](const std::string& e) { errors.push_back(e); };
    int changes = 0;
    overlay.OnChange = [&] { ++changes; };
    TBitmap32 picture(40, 30, 0xFF336699u);
    ASSERT_TRUE(overlay.LoadGLTexture(WritePNG("good.png", picture), false));
    EXPECT_TRUE(overlay.Loaded);
    EXPECT_EQ(changes, 1);
    TBitmap32 other(50, 50, 0xFF000000u);
    // A PNG's signature and header chunk take 33 bytes, so the 60 kept here still announce a 50 x
    // 50 picture and the load fails later, in the data.
    EXPECT_FALSE(overlay.LoadGLTexture(WritePNG("cut.png", other, 60), false));
    EXPECT_TRUE(overlay.Loaded);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(errors.size(), 1u);
    // Searching backwards from position 0 can match at the very start and nowhere else, so this
    // tests for a prefix.
    EXPECT_EQ(errors[0].rfind("Error loading Overlay", 0), 0u) << errors[0];
    // Reading the pixels back is needed because Loaded and the change count would look the same if
    // the failed load had already overwritten the texture.
    TBitmap32 shown;
    TextureToBitmap32(&overlay.Texture, shown);
    EXPECT_TRUE(shown == picture) << "the previous picture is still the texture";
}

TEST_F(ExtraImageGL, BigReferencePlaneIsVisibleExactlyWhileLoaded)
{
    InitSim(96, 64);
    TExtraImageManager manager(Session->Support().Overlay, Session->Support().Underlay);
    TGLSceneNode plane("GLPlane_BigRef");
    plane.SetVisible(false);
    TExtraImage& big = manager.BigRefImage();
    big.Init(&plane);
    EXPECT_FALSE(big.LoadGLTexture(std::string("/nonexistent/picture.png"), false));
    EXPECT_FALSE(plane.Visible());
    ASSERT_TRUE(big.LoadGLTexture(TBitmap32(8, 8, 0xFFFFFFFFu), false));
    EXPECT_TRUE(plane.Visible());
    big.Clear();
    EXPECT_FALSE(plane.Visible());
    EXPECT_EQ(manager.All().size(), 6u);
    // Comparing addresses shows that the manager lists the session's own image and not a copy of
    // it.
    EXPECT_EQ(manager.All()[0], &Session->Support().Overlay);
}

TEST_F(ExtraImageGL, FittingRendersIntoTheNewSize)
{
    InitSim(96, 64);
    TExtraImage img(TExtraImageLayer::itUnderlay, "Underlay");
    ASSERT_TRUE(img.LoadGLTexture(TBitmap32(20, 20, 0xFF804020u), false));
    img.FitTextureToDim({100, 50}, Sim->TextureOp());
    EXPECT_EQ(img.Width(), 100);
    EXPECT_EQ(img.Height(), 50);
    TBitmap32 b;
    TextureToBitmap32(&img.Texture, b);
    // A picture of one solid colour keeps that colour however it is resampled, so the centre pixel
    // can be compared exactly.
    EXPECT_EQ(b.Pixel(50, 25), 0xFF804020u);
}

TEST_F(ExtraImageGL, PNGLoaderReplacesTheTextureOnlyOnSuccess)
{
    InitSim(96, 64);
    TGLTexture t;
    std::vector<std::string> errors;
    auto onError = [&](const std::string& e) { errors.push_back(e); };
    ASSERT_TRUE(LoadPNGToTexture(t, WritePNG("ui.png", TBitmap32(16, 8, 0xFF00FF00u)), "TuftUI", onError));
    EXPECT_EQ(t.Width(), 16);
    // The bad file announces a width of 32, so a texture touched by the failed load would no
    // longer be 16 wide.
    EXPECT_FALSE(LoadPNGToTexture(t, WritePNG("bad.png", TBitmap32(32, 32), 40), "WaterDrop", onError));
    EXPECT_EQ(t.Width(), 16);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Error loading PNG 'WaterDrop': ", 0), 0u) << errors[0];
    const std::string data = std::string(QUILLORA_TEST_SOURCE_DIR) + "/../data/Default/Data/Noise/NoiseMap.png";
    // The data file is optional: where it is absent the test passes without this last load.
    if (std::filesystem::exists(data)) {
        EXPECT_TRUE(LoadPNGToTexture(t, data, "NoiseMap", onError));
    }
}

} // namespace
} // namespace quillora
