// Texture descriptions, material lookup and CPU conversions: no GL needed.
#include "gl/GLCadencer.h"
#include "gl/GLMaterialLibrary.h"
#include "gl/GLTextureTransfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillora {
namespace {

// Checks texture descriptions and their memory, material lookup, scene to texture coordinates,
// half floats and the frame clock. Textures are described without asking for a handle, so they
// stay unallocated. The clock tests share a fixture whose time source returns Now and whose
// callback stores the step lengths in Deltas: a test moves Now by hand, calls Tick and compares
// what was stored.
TEST(GLTextureDescription, SizeFormatAndMemoryWithoutContext)
{
    TGLTexture t;
    EXPECT_EQ(t.Width(), 0);
    EXPECT_FALSE(t.IsAllocated());
    t.InitFormatSize(1000, 1002, TGLTextureFormat::tfRGBAFloat16);
    // Four channels of two bytes make 8 bytes a texel, 8016000 in all. The figure follows the
    // description, as no storage exists.
    EXPECT_EQ(t.MemoryBytes(), 1000LL * 1002 * 8);
    EXPECT_EQ(t.MinFilter(), TGLMinFilter::miLinear);
    EXPECT_EQ(t.AllocatedWidth(), 0);  // lazily: nothing on the GPU yet
}

TEST(GLMaterialLibraryLookup, ByNameIgnoresCaseAndMissingIsNull)
{
    TGLMaterialLibrary lib("MLPaintMap");
    lib.Add("PaintMap").Texture().SetSize(4, 4);
    lib.Add("DryMaskMap");
    EXPECT_EQ(lib.IndexOf("drymaskmap"), 1);
    EXPECT_EQ(lib.IndexOf("Nothing"), -1);
    EXPECT_EQ(GetMaterialTextureByName(lib, "Nothing"), nullptr);
    EXPECT_EQ(GetMaterialTextureByName(lib, "PAINTMAP"), &lib.At(0).Texture());
    EXPECT_EQ(lib.At(0).Texture().Label(), "MLPaintMap.PaintMap");
}

TEST(GLMaterialLibraryLookup, AddCopyOfTakesDescriptionNotContents)
{
    TGLMaterialLibrary a("MLA"), b("MLA_");
    TGLLibMaterial& m = a.Add("Map");
    m.Texture().InitFormatSize(8, 6, TGLTextureFormat::tfRGBAFloat32);
    m.Texture().SetWrap(TGLTextureWrap::twRepeat);
    TGLLibMaterial& c = b.AddCopyOf(m);
    EXPECT_EQ(c.Name(), "Map");
    EXPECT_EQ(c.Texture().Width(), 8);
    EXPECT_EQ(c.Texture().Format(), TGLTextureFormat::tfRGBAFloat32);
    EXPECT_EQ(c.Texture().Wrap(), TGLTextureWrap::twRepeat);
    // The label is not copied with the description: it is built from the name of the library that
    // holds the copy.
    EXPECT_EQ(c.Texture().Label(), "MLA_.Map");
}

struct TMemoryCase { const char* Name; int W, H; TGLTextureFormat F; int Count; std::int64_t MB; };
std::ostream& operator<<(std::ostream& os, const TMemoryCase& c) { return os << c.Name; }
class LibraryMemory : public ::testing::TestWithParam<TMemoryCase> {};
TEST_P(LibraryMemory, WholeMiBRoundedDownAfterSumming)
{
    const TMemoryCase& c = GetParam();
    TGLMaterialLibrary lib("L");
    for (int i = 0; i < c.Count; ++i) lib.Add("M" + std::to_string(i)).Texture().InitFormatSize(c.W, c.H, c.F);
    EXPECT_EQ(GetMaterialLibraryMemoryMB(&lib), c.MB);
}
// 512 x 511 x 4 is 1046528 bytes, 2048 short of a MiB, hence 0. Two textures of 524288 bytes make
// exactly 1, where rounding each one first would give 0. Three of 1 GiB give 3072, a byte sum that
// 32 bits could not hold for a signed count.
const TMemoryCase MemoryCases[] = {
    {"JustBelowOneMiB", 512, 511, TGLTextureFormat::tfRGBA, 1, 0},
    {"TwoHalvesMakeOne", 512, 256, TGLTextureFormat::tfRGBA, 2, 1},
    {"BeyondTwoGiBIn64Bits", 8192, 8192, TGLTextureFormat::tfRGBAFloat32, 3, 3072},
};
INSTANTIATE_TEST_SUITE_P(Sizes, LibraryMemory, ::testing::ValuesIn(MemoryCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(GLMaterialLibraryLookup, NullLibraryHasNoMemory) { EXPECT_EQ(GetMaterialLibraryMemoryMB(nullptr), 0); }

// The scene's origin is the centre and its y runs against the texture's: for (-10, 5) in a 20 x 10
// scene, u is -10 / 20 + 0.5 = 0 and v is 0.5 - 5 / 10 = 0.
TEST(SceneToTexCoord, CentreAndCorners)
{
    EXPECT_EQ(SceneToTexCoord({0, 0}, {20, 10}), glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(SceneToTexCoord({-10, 5}, {20, 10}), glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(SceneToTexCoord({10, -5}, {20, 10}), glm::vec2(1.0f, 1.0f));
}

TEST(HalfFloat, EveryFiniteHalfRoundTrips)
{
    // The counter is wider than 16 bits, since a 16-bit one would wrap before reaching the bound
    // and never end.
    for (std::uint32_t h = 0; h < 0x10000u; ++h) {
        if (((h >> 10) & 0x1F) == 0x1F) continue;  // inf and NaN
        ASSERT_EQ(FloatToHalf(HalfToFloat(std::uint16_t(h))), h) << std::hex << h;
    }
}

struct THalfCase { const char* Name; float In; std::uint16_t Out; };
std::ostream& operator<<(std::ostream& os, const THalfCase& c) { return os << c.Name; }
class HalfRounding : public ::testing::TestWithParam<THalfCase> {};
TEST_P(HalfRounding, ToNearestEven) { EXPECT_EQ(FloatToHalf(GetParam().In), GetParam().Out); }
// Halves just above 1 are 1/1024 apart. 1 + 1/2048 lies midway between 0x3C00 and 0x3C01 and goes
// to the even 0x3C00; 1 + 3/2048 lies between 0x3C01 and 0x3C02 and goes up to the even one. 70000
// is beyond the largest finite half, 65504, and becomes infinity.
const THalfCase HalfCases[] = {
    {"One", 1.0f, 0x3C00},
    {"TieRoundsToEvenDown", 1.0f + 1.0f / 2048.0f, 0x3C00},
    {"TieRoundsToEvenUp", 1.0f + 3.0f / 2048.0f, 0x3C02},
    {"Overflow", 70000.0f, 0x7C00},
    {"SmallestSubnormal", 5.9604645e-8f, 0x0001},
    {"NegativeZero", -0.0f, 0x8000},
    {"Infinity", std::numeric_limits<float>::infinity(), 0x7C00},
};
INSTANTIATE_TEST_SUITE_P(Values, HalfRounding, ::testing::ValuesIn(HalfCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(HalfFloat, NaNStaysNaN) { EXPECT_TRUE(std::isnan(HalfToFloat(FloatToHalf(std::nanf(""))))); }

// The frame clock, driven by a fake time source.
struct TCadencerFixture : ::testing::Test {
    TGLCadencer Cadencer;
    double Now = 10.0;
    std::vector<double> Deltas;
    void SetUp() override
    {
        Cadencer.Clock = [this] { return Now; };
        Cadencer.OnProgress = [this](double dt, double) { Deltas.push_back(dt); };
    }
};

TEST_F(TCadencerFixture, FirstTickStartsThenStepsFollowTheClock)
{
    EXPECT_FALSE(Cadencer.Tick());
    Now = 10.5;
    EXPECT_TRUE(Cadencer.Tick());
    ASSERT_EQ(Deltas.size(), 1u);
    EXPECT_DOUBLE_EQ(Deltas[0], 0.5);
}

// Ten frames a second need 0.1 s between steps. After the starting tick the clock has moved by
// 0.04, 0.08 and 0.12 s, so the third tick reports the whole 0.12 at once and no time is lost.
TEST_F(TCadencerFixture, FrameLimitAccumulatesShortSteps)
{
    Cadencer.SetMaxFramesPerSec(10.0);
    Cadencer.Tick();
    Now += 0.04;
    EXPECT_FALSE(Cadencer.Tick());
    Now += 0.04;
    EXPECT_FALSE(Cadencer.Tick());
    Now += 0.04;
    EXPECT_TRUE(Cadencer.Tick());
    ASSERT_EQ(Deltas.size(), 1u);
    EXPECT_NEAR(Deltas[0], 0.12, 1e-12);
}

TEST_F(TCadencerFixture, ManualModeIgnoresTicksButTakesExplicitSteps)
{
    Cadencer.SetMode(TGLCadencerMode::cmManual);
    // This call must leave nothing in Deltas, and the clock's jump to 99 must not either: the
    // single entry at the end is 0.25.
    Cadencer.Progress(0.0);
    Now = 99;
    EXPECT_FALSE(Cadencer.Tick());
    EXPECT_TRUE(Cadencer.Progress(0.25));
    ASSERT_EQ(Deltas.size(), 1u);
    EXPECT_DOUBLE_EQ(Deltas[0], 0.25);
}

TEST_F(TCadencerFixture, ReenablingDoesNotReportThePause)
{
    Cadencer.Tick();
    Cadencer.SetEnabled(false);
    Now += 100;
    EXPECT_FALSE(Cadencer.Tick());
    Cadencer.SetEnabled(true);
    EXPECT_FALSE(Cadencer.Tick());  // restarts the count
    Now += 0.1;
    EXPECT_TRUE(Cadencer.Tick());
    EXPECT_NEAR(Deltas.back(), 0.1, 1e-9);
}

} // namespace
} // namespace quillora
