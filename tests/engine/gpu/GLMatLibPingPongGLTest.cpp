// Ping-pong sets: roles, registration, copies, clears, geometry and translation.
#include "EngineTestUtil.h"

#include "engine/gpu/GLMatLibPingPong.h"

namespace quillora {
namespace {

using enum TGLTextureFormat;

class PingPong : public test::TTextureOpSuite {
protected:
    TGLMaterialLibrary Lib{"MLPaintMap"};
    std::unique_ptr<TGLMatLibPingPong> Set;
    void SetUp() override
    {
        test::TTextureOpSuite::SetUp();
        if (IsSkipped()) return;
        for (const char* name : {"PaintMap", "AggreMap", "Dist0Map"}) Lib.Add(name);
        Set = std::make_unique<TGLMatLibPingPong>(Lib, *Op);
        Set->SetSizeAndFormat(16, 8, tfRGBAFloat32);
    }
    void TearDown() override
    {
        Set.reset();
        Lib.Clear();
        test::TTextureOpSuite::TearDown();
    }
};

TEST_F(PingPong, PartnerLibraryMirrorsNamesAndDescription)
{
    EXPECT_EQ(Set->RawPong().Name(), "MLPaintMap_");
    EXPECT_EQ(Set->TextureCount(), 3);
    EXPECT_EQ(&Set->Read(1), &Lib.At(1).Texture());
    EXPECT_EQ(&Set->Write(1), &Set->RawPong().At(1).Texture());
    EXPECT_EQ(Set->RawPong().At(2).Name(), "Dist0Map");
    EXPECT_EQ(Set->Write("dist0map").Format(), tfRGBAFloat32);
    EXPECT_EQ(Set->Width(), 16);
    EXPECT_THROW(Set->Read("Nothing"), ETextureOpError);
}

// Each row: a sequence of swaps ('S' = whole set, digit = that texture alone), then which library
// (0 = the given one) each texture reads from.
struct TFlipCase {
    const char* Name;
    const char* Swaps;
    std::array<int, 3> ReadLib;
};
std::ostream& operator<<(std::ostream& os, const TFlipCase& c) { return os << c.Name; }

class PingPongFlips : public test::TTextureOpSuiteWithParam<TFlipCase> {};

TEST_P(PingPongFlips, EffectiveRolesAndRegistrations)
{
    const TFlipCase& c = GetParam();
    TGLMaterialLibrary lib("MLSet");
    for (const char* name : {"A", "B", "C"}) lib.Add(name).Texture().InitFormatSize(4, 4, tfRGBA);
    TGLMatLibPingPong set(lib, *Op);
    TGLLibMaterial& partner0 = set.RawPong().At(0);
    TGLFBORenderer pass("FBOA");
    pass.SetColorTextureName("A");
    set.RegisterFBORender(pass);
    TGLPaperQuad plane;
    plane.SetMaterial(&lib.At(1));
    set.RegisterGLObject(plane);
    for (const char* s = c.Swaps; *s; ++s) {
        if (*s == 'S')
            set.Swap();
        else
            set.Swap(*s - '0');
    }
    bool setSwapped = &set.RawPing() != &lib;
    for (int i = 0; i < 3; ++i) {
        TGLMaterialLibrary& expectedRead = c.ReadLib[std::size_t(i)] == 0 ? lib : partner0.Library();
        EXPECT_EQ(&set.ReadMat(i).Library(), &expectedRead) << "texture " << i;
        EXPECT_NE(&set.WriteMat(i).Library(), &set.ReadMat(i).Library()) << "texture " << i;
    }
    // Registered passes write into the set-wide write library, objects show the read library;
    // per-texture swaps do not move them.
    EXPECT_EQ(pass.MaterialLibrary(), &set.RawPong());
    EXPECT_EQ(&plane.Material()->Library(), &set.RawPing());
    EXPECT_EQ(plane.Material()->Name(), "B");
    EXPECT_EQ(setSwapped, &set.RawPing() == &partner0.Library());
}

const TFlipCase FlipCases[] = {
    {"Created", "", {0, 0, 0}},
    {"SetSwap", "S", {1, 1, 1}},
    {"SetSwapTwiceRestores", "SS", {0, 0, 0}},
    {"OneTexture", "1", {0, 1, 0}},
    {"OneTextureAfterSetSwapReadsGivenLibrary", "S1", {1, 0, 1}},
    {"OneTextureTwice", "22", {0, 0, 0}},
    {"MixedStaysRelative", "0S", {0, 1, 1}},
};
INSTANTIATE_TEST_SUITE_P(Swaps, PingPongFlips, ::testing::ValuesIn(FlipCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PingPong, DisabledFlippingFreezesRoles)
{
    Set->SetFlippingEnabled(false);
    TGLTexture* read = &Set->Read(0);
    Set->Swap();
    Set->Swap(0);
    EXPECT_EQ(&Set->Read(0), read);
    EXPECT_FALSE(Set->IsFlipped(0));
}

TEST_F(PingPong, CopyPingToPongLeavesBothEqual)
{
    for (int i = 0; i < 3; ++i) test::FillExact(Set->Read(i), [i](int x, int y) { return test::Pattern(x + i, y); });
    Set->Swap(1);  // copies follow the effective roles
    test::FillExact(Set->Read(1), [](int x, int y) { return test::Pattern(y, x); });
    Set->CopyPingToPong();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(test::ReadRaw(Set->Write(i)), test::ReadRaw(Set->Read(i))) << i;
}

// The rectangle form used to copy by raw library: for a texture swapped on its own that put the
// stale copy over the current one.
TEST_F(PingPong, RectangleCopyFollowsPerTextureSwap)
{
    Set->Swap(0);
    test::FillExact(Set->Read(0), [](int, int) { return glm::vec4(1.0f); });   // current
    test::FillExact(Set->Write(0), [](int, int) { return glm::vec4(0.0f); });  // stale
    Set->CopyPingToPong(0, TMyRect{2, 2, 6, 5});
    auto current = test::ReadFloats(Set->Read(0)), written = test::ReadFloats(Set->Write(0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(test::TexelAt(current, 16, x, y), glm::vec4(1.0f));
            bool inside = x >= 2 && x < 6 && y >= 2 && y < 5;
            ASSERT_EQ(test::TexelAt(written, 16, x, y), glm::vec4(inside ? 1.0f : 0.0f)) << x << "," << y;
        }
}

TEST_F(PingPong, MaskedClearKeepsReadColourInBothCopies)
{
    test::FillExact(Set->Read(0), test::Pattern);
    test::FillExact(Set->Write(0), [](int, int) { return glm::vec4(9.0f); });
    Set->ClearTexture(0, glm::vec4(0, 0, 0, 1), glm::vec4(0, 0, 0, 1));
    for (TGLTexture* t : {&Set->Read(0), &Set->Write(0)}) {
        auto texels = test::ReadFloats(*t);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                glm::vec4 p = test::Pattern(x, y);
                ASSERT_EQ(test::TexelAt(texels, 16, x, y), glm::vec4(p.r, p.g, p.b, 1.0f)) << x << "," << y;
            }
    }
    EXPECT_THROW(Set->ClearTexture(3), ETextureOpError);
}

TEST_F(PingPong, CropExpandResizesBothCopiesAndRegisteredPasses)
{
    TGLFBORenderer a("FBOA"), b("FBOB");
    Set->RegisterFBORender(a);
    Set->RegisterFBORender(b);
    Set->CropExpand({5, 5, 5, 5});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Set->Read(i).Width(), 26);
        EXPECT_EQ(Set->Write(i).Height(), 18);
    }
    EXPECT_EQ(a.Width(), 26);
    EXPECT_EQ(b.Height(), 18);
}

// Panning: every Translate shifts the content of TranslateBegin by the total delta.
TEST_F(PingPong, TranslateDoesNotAccumulate)
{
    test::FillExact(Set->Read(0), test::Pattern);
    Set->TranslateBegin(0);
    Set->Translate({0.125f, 0.0f});
    Set->Translate({0.125f, 0.0f});
    Set->TranslateEnd();
    EXPECT_EQ(Set->TransTexIndex(), -1);
    for (TGLTexture* t : {&Set->Read(0), &Set->Write(0)}) {
        auto texels = test::ReadFloats(*t);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(test::TexelAt(texels, 16, x, y), x < 2 ? glm::vec4(0.0f) : test::Pattern(x - 2, y))
                    << x << "," << y;
    }
}

TEST_F(PingPong, TranslateAfterEndActsOnEveryTexture)
{
    for (int i = 0; i < 3; ++i) test::FillExact(Set->Read(i), test::Pattern);
    Set->TranslateBegin(1);
    Set->TranslateEnd();
    Set->TranslateBegin();
    Set->Translate({0.0f, 0.25f});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(test::TexelAt(test::ReadFloats(Set->Read(i)), 16, 3, 1), glm::vec4(0.0f)) << "texture " << i;
}

TEST_F(PingPong, HorizontalFlipMirrorsBothCopies)
{
    test::FillExact(Set->Read(2), test::Pattern);
    Set->HorizontalFlip(2);
    for (TGLTexture* t : {&Set->Read(2), &Set->Write(2)})
        EXPECT_EQ(test::TexelAt(test::ReadFloats(*t), 16, 0, 3), test::Pattern(15, 3));
}

TEST_F(PingPong, SizeFormatFiltersAndWrap)
{
    EXPECT_THROW(Set->SetSizeAndFormat(0, 4, tfRGBA), ETextureOpError);
    Set->SetSizeAndFormat(8, 4, tfRGBAFloat16, 1);
    EXPECT_EQ(Set->Write(1).Format(), tfRGBAFloat16);
    EXPECT_EQ(Set->Read(0).Width(), 16);
    Set->SetUseMipMap(true);
    EXPECT_EQ(Set->Write(2).MinFilter(), TGLMinFilter::miLinearMipmapLinear);
    Set->SetWrapAround(true);
    EXPECT_TRUE(Set->WrapAround());
    std::vector<TGLTexture*> pongs;
    Set->GetPongTextures(pongs);
    ASSERT_EQ(pongs.size(), 3u);
    EXPECT_EQ(pongs[2], &Set->Write(2));
    Set->Swap(0);
    EXPECT_EQ(Set->FlipStateText(), "PaintMap is flipped\nAggreMap is not flipped\nDist0Map is not flipped\n-------\n");
}

} // namespace
} // namespace quillora
