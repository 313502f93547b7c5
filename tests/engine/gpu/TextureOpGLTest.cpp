// Texture operations on the headless context, compared texel for texel in each format.
#include "EngineTestUtil.h"

#include "engine/gpu/ShaderResources.h"
#include "foundation/Console.h"

#include <functional>
#include <optional>

namespace quillora {
namespace {

using enum TGLTextureFormat;
// The four channels all differ, so a swapped or dropped channel in a border texel shows up as a
// mismatch.
const glm::vec4 Border{0.25f, 0.5f, 0.75f, 1.0f};

// NewWidth and NewHeight are written out by hand instead of computed, so the test does not repeat
// the arithmetic it checks. A positive margin adds texels on its side and a negative one cuts them
// off.
struct TCropCase {
    const char* Name;
    TGLTextureFormat Format;
    int Width, Height;
    TMargin4i Delta;
    int NewWidth, NewHeight;
};
// GoogleTest prints a parameter through this operator when a case fails; without it the report
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const TCropCase& c) { return os << c.Name; }

// The class adds nothing of its own. It exists because a parameterised suite is tied to its type,
// so the cases instantiated below run only with the tests of this class.
class CropExpand : public test::TTextureOpSuiteWithParam<TCropCase> {};

// New texel (x, y) is old texel (x - dLeft, y - dTop) where that exists, else the border colour.
TEST_P(CropExpand, MovesEachSideAndFillsNewMarginsWithBorder)
{
    const TCropCase& c = GetParam();
    TGLTexture tex(c.Width, c.Height, c.Format);
    tex.SetLabel("MLTest.Map");
    test::FillExact(tex, test::Pattern);
    auto before = test::ReadRaw(tex);
    // This second texture keeps the size from before the crop. RawTexel takes a texture next to
    // the bytes, and tex has its new size by the time the bytes in before are looked up.
    TGLTexture old(c.Width, c.Height, c.Format);
    test::FillExact(old, test::Pattern);

    Op->CropExpand(tex, c.Delta, Border);
    // The size checks are fatal because the loop below runs over the new size, and a wrong one
    // would bury the real cause under texel errors.
    ASSERT_EQ(tex.Width(), c.NewWidth);
    ASSERT_EQ(tex.Height(), c.NewHeight);
    EXPECT_EQ(tex.Label(), "MLTest.Map");
    auto after = test::ReadRaw(tex);
    auto border = test::Encode(Border, c.Format);
    for (int y = 0; y < tex.Height(); ++y)
        for (int x = 0; x < tex.Width(); ++x) {
            // With Left = 10, new column 10 gives ox = 0 and column 9 gives -1, which is border.
            // With a right margin of -20 the last new column is 89, so ox ends at 79 and old
            // columns 80 to 99 are gone.
            int ox = x - c.Delta.Left, oy = y - c.Delta.Top;
            bool inside = ox >= 0 && ox < c.Width && oy >= 0 && oy < c.Height;
            auto expected = inside ? test::RawTexel(before, old, ox, oy) : border;
            // Raw bytes are compared, not floats, so the copy has to keep the stored value bit for
            // bit in each format.
            ASSERT_EQ(test::RawTexel(after, tex, x, y), expected) << "texel " << x << "," << y;
        }
    EXPECT_FALSE(Op->IsBusy());
}

// The first and third margin change the width, the second and fourth the height. For {10, 0, -20,
// 5} on 100 x 100 that is 100 + 10 - 20 = 90 by 100 + 0 + 5 = 105; for OddSizeMixed it is 33 - 3 +
// 2 = 32 by 17 + 4 - 5 = 16.
const TCropCase CropCases[] = {
    {"ExpandTopCropRight_RGBA8", tfRGBA, 100, 100, {10, 0, -20, 5}, 90, 105},
    {"ExpandTopCropRight_RGBA16F", tfRGBAFloat16, 100, 100, {10, 0, -20, 5}, 90, 105},
    {"ExpandTopCropRight_RGBA32F", tfRGBAFloat32, 100, 100, {10, 0, -20, 5}, 90, 105},
    {"ExpandAllSides", tfRGBAFloat32, 100, 100, {5, 5, 5, 5}, 110, 110},
    {"CropLeftAndBottom", tfRGBAFloat16, 64, 48, {-10, -7, 0, 0}, 54, 41},
    {"OddSizeMixed", tfRGBA, 33, 17, {-3, 4, 2, -5}, 32, 16},
};
// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Margins, CropExpand, ::testing::ValuesIn(CropCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class TextureOp : public test::TTextureOpSuite {};

TEST_F(TextureOp, CropExpandToNothingIsRefusedAndKeepsTheTexture)
{
    TGLTexture tex(10, 10, tfRGBAFloat32);
    test::FillExact(tex, test::Pattern);
    auto before = test::ReadRaw(tex);
    // The width would become 10 - 5 - 5 = 0 while the height stays 10, so one empty dimension is
    // enough for a refusal. The checks after it show that the refusal comes before the texture is
    // altered.
    EXPECT_THROW(Op->CropExpand(tex, -5, 0, -5, 0), ETextureOpError);
    EXPECT_EQ(tex.Width(), 10);
    EXPECT_EQ(test::ReadRaw(tex), before);
}

// A nested crop (here from a handler of the copy pass) used to wait forever on its own busy
// flag; it is refused, the outer one fails cleanly and the texture stays as it was.
TEST_F(TextureOp, CropExpandRefusesReentry)
{
    // The nested call works on a different texture, so what refuses it is the state of the
    // operation object and not of the texture.
    TGLTexture tex(16, 16, tfRGBAFloat32), other(8, 8, tfRGBAFloat32);
    test::FillExact(tex, test::Pattern);
    auto before = test::ReadRaw(tex);
    bool nestedRefused = false;
    // The handler runs when the copy shader is applied, which is in the middle of the outer crop.
    // That is the only way here to get a second call in while the first is unfinished.
    Shaders->Component("ShOpCopyTexture").OnApply = [&](TGLSLShader&) {
        try {
            Op->CropExpand(other, 1, 1, 1, 1);
        } catch (const ETextureOpError&) {
            nestedRefused = true;
            // Rethrowing lets the refusal travel out through the outer crop, which must then clear
            // its busy flag and leave its texture alone while unwinding.
            throw;
        }
    };
    EXPECT_THROW(Op->CropExpand(tex, 2, 2, 2, 2), ETextureOpError);
    EXPECT_TRUE(nestedRefused);
    EXPECT_FALSE(Op->IsBusy());
    EXPECT_EQ(tex.Width(), 16);
    EXPECT_EQ(test::ReadRaw(tex), before);
    // The handler has to go before the next crop, which applies the same shader and would be made
    // to fail again.
    Shaders->Component("ShOpCopyTexture").OnApply = nullptr;
    Op->CropExpand(tex, 2, 2, 2, 2);  // usable again afterwards
    EXPECT_EQ(tex.Width(), 20);
}

// A mask channel other than zero takes the clear colour and a zero one keeps the source. The mask
// counts only together with a source, so WithSource decides whether it has any effect.
struct TClearCase {
    const char* Name;
    glm::vec4 Mask;
    bool WithSource;
    bool InPlace;  // the source is the cleared texture itself
};
std::ostream& operator<<(std::ostream& os, const TClearCase& c) { return os << c.Name; }

class MaskedClear : public test::TTextureOpSuiteWithParam<TClearCase> {};

TEST_P(MaskedClear, MaskedChannelsTakeColourOthersKeepSource)
{
    const TClearCase& c = GetParam();
    // The values -2 and 8 lie outside 0 to 1 on purpose: the float formats must store them as they
    // are, while an 8-bit channel can hold only the clamped 0 and 1.
    const glm::vec4 color{0.5f, -2.0f, 8.0f, 0.125f};
    for (TGLTextureFormat f : {tfRGBA, tfRGBAFloat16, tfRGBAFloat32}) {
        TGLTexture source(19, 11, f), target(19, 11, f);
        test::FillExact(source, test::Pattern);
        // The flat 0.75 gives the target a content of its own, so a masked channel kept from the
        // old target instead of from the source is noticed.
        test::FillExact(target, [](int, int) { return glm::vec4(0.75f); });
        // In the in-place case the pass reads and writes one texture, so the kept channels must
        // come from its content before the clear.
        TGLTexture& cleared = c.InPlace ? source : target;
        Op->ClearTexture(cleared, color, c.Mask, c.WithSource ? &source : nullptr);
        // Without a source there is nothing to keep, and with a full mask nothing needs keeping;
        // both become a plain clear. NoSourceClearsAll has the mask {1, 0, 0, 0} and still expects
        // all four channels to take the colour.
        bool useMask = c.WithSource && c.Mask != glm::vec4(1.0f);
        auto raw = test::ReadRaw(cleared);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 19; ++x) {
                glm::vec4 src = test::Pattern(x, y), expected;
                // For the mask {1, 0, 0, 0} with a source this gives red 0.5 from the colour and
                // green, blue and alpha from the pattern at the same texel.
                for (int ch = 0; ch < 4; ++ch) expected[ch] = useMask && c.Mask[ch] == 0.0f ? src[ch] : color[ch];
                ASSERT_EQ(test::RawTexel(raw, cleared, x, y), test::Encode(expected, f))
                    << test::FormatName(f) << " texel " << x << "," << y;
            }
    }
}

const TClearCase ClearCases[] = {
    {"NoSourceClearsAll", {1, 0, 0, 0}, false, false},
    {"FullMaskIgnoresSource", {1, 1, 1, 1}, true, false},
    {"RedOnlyKeepsGreenBlueAlpha", {1, 0, 0, 0}, true, false},
    {"AlphaOnly", {0, 0, 0, 1}, true, false},
    {"RedOnlyInPlace", {1, 0, 0, 0}, true, true},
};
INSTANTIATE_TEST_SUITE_P(Masks, MaskedClear, ::testing::ValuesIn(ClearCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Per-texel operations computed on the CPU in single precision, then stored as the format stores.
struct TPointOpCase {
    const char* Name;
    TGLTextureFormat Format;
    // Run does the operation on the GPU in place, and Expected does the same for one texel on the
    // CPU. The two must be changed together.
    std::function<void(TTextureOp&, TGLTexture&)> Run;
    std::function<glm::vec4(glm::vec4)> Expected;
};
std::ostream& operator<<(std::ostream& os, const TPointOpCase& c) { return os << c.Name; }

class PointOps : public test::TTextureOpSuiteWithParam<TPointOpCase> {};

TEST_P(PointOps, ExactInEveryFormat)
{
    const TPointOpCase& c = GetParam();
    TGLTexture tex(37, 23, c.Format);
    // The same function fills the texture and feeds the CPU model, so both sides start from
    // identical numbers.
    auto input = [&](int x, int y) {
        glm::vec4 v = test::Pattern(x, y);
        // A channel of 0 becomes -1 and a channel of 1 becomes 3. The 8-bit format is left out
        // because it cannot hold such values.
        if (c.Format != tfRGBA) v = v * 4.0f - 1.0f;  // float maps hold signed values
        // This comes after the scaling, which would otherwise turn the zero alpha into -1. It hits
        // texels such as (0, 0), (9, 0) and (4, 5).
        if ((x + y) % 9 == 0) v.a = 0.0f;              // zero alpha must not produce NaN
        // Quantising comes last so that Expected works from the value the texture really holds;
        // otherwise the rounding of the input would look like an error of the operation.
        return test::Quantize(v, c.Format);
    };
    test::FillExact(tex, input);
    c.Run(*Op, tex);
    auto raw = test::ReadRaw(tex);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            glm::vec4 e = c.Expected(input(x, y));
            auto got = test::RawTexel(raw, tex, x, y);
            if (c.Format == tfRGBA) {
                // The GL rounds 8-bit stores to nearest; a value within a hair of a half may go
                // either way, so such channels may differ by one step and no more.
                for (int ch = 0; ch < 4; ++ch) {
                    // Results can leave the 8-bit range, for instance when colour is divided by a
                    // small alpha. They are clamped first, as the store does, so 1.2 becomes 255
                    // and not 306.
                    float scaled = std::min(std::max(e[ch], 0.0f), 1.0f) * 255.0f;
                    int want = int(std::lrint(scaled)), have = int(std::to_integer<std::uint8_t>(got[std::size_t(ch)]));
                    // A scaled value of 127.5004 is within 0.001 of the half, so both 127 and 128
                    // pass; 127.6 is not, so only 128 does.
                    bool nearTie = std::abs(scaled - std::floor(scaled) - 0.5f) < 1e-3f;
                    ASSERT_TRUE(have == want || (nearTie && std::abs(have - want) == 1))
                        << "texel " << x << "," << y << " channel " << ch << ": " << have << " != " << want;
                }
            } else if (c.Format == tfRGBAFloat16) {
                // The GL leaves open which way a float result is rounded to half (llvmpipe
                // rounds toward zero): either neighbour of the exact single-precision value.
                for (int ch = 0; ch < 4; ++ch) {
                    std::uint16_t have;
                    // Each half float takes two bytes, so channel 3 starts at byte 6. Copying them
                    // out avoids reading a byte buffer through a pointer of another type.
                    std::memcpy(&have, &got[std::size_t(2 * ch)], 2);
                    ASSERT_TRUE(have == FloatToHalf(e[ch]) || have == test::HalfTowardZero(e[ch]))
                        << "texel " << x << "," << y << " channel " << ch << ": " << std::hex << have;
                }
            } else {
                // Single precision needs no rounding on the store, so here the shader must match
                // the CPU result bit for bit.
                ASSERT_EQ(got, test::Encode(e, c.Format)) << "texel " << x << "," << y;
            }
        }
}

// Negation inverts colour (1 - c), so settled paint in 8-bit maps survives it.
glm::vec4 NegRGB(glm::vec4 v) { return {1.0f - v.r, 1.0f - v.g, 1.0f - v.b, v.a}; }
// Alpha is inverted too, which is the only difference from NegRGB: an alpha of 0.25 becomes 0.75.
glm::vec4 NegRGBA(glm::vec4 v) { return glm::vec4(1.0f) - v; }
glm::vec4 MulA(glm::vec4 v) { return {v.r * v.a, v.g * v.a, v.b * v.a, v.a}; }
// A texel with zero alpha passes through unchanged, since dividing would give infinity, or NaN for
// 0 / 0. MulA and DivA both leave alpha itself as it is.
glm::vec4 DivA(glm::vec4 v) { return v.a == 0.0f ? v : glm::vec4(v.r / v.a, v.g / v.a, v.b / v.a, v.a); }

void RunNegRGB(TTextureOp& op, TGLTexture& t) { op.Negate(t, TSrcCopyTextureNegated::tnNegateRGBOnly); }
void RunNegRGBA(TTextureOp& op, TGLTexture& t) { op.Negate(t, TSrcCopyTextureNegated::tnNegateRGBA); }
// This reaches the negation through the parameters of the simple texture pass, which must be set
// before the render that reads them. It keeps alpha, so its cases are paired with NegRGB.
void RunTexSimpleNeg(TTextureOp& op, TGLTexture& t)
{
    op.TexSimpleParams().Negate = true;
    op.RenderTexSimpleInPlace(t);
}
void RunMulA(TTextureOp& op, TGLTexture& t) { op.MultiplyAlpha(t, TMultiplyAlphaMode::maMultiplyAlpha); }
void RunDivA(TTextureOp& op, TGLTexture& t) { op.MultiplyAlpha(t, TMultiplyAlphaMode::maInverveMultiplyAlpha); }

// Each row pairs one operation with the CPU function that models it; the format picks which of the
// three comparisons in the test applies.
const TPointOpCase PointOpCases[] = {
    {"NegateRGB_RGBA8", tfRGBA, RunNegRGB, NegRGB},
    {"NegateRGB_RGBA16F", tfRGBAFloat16, RunNegRGB, NegRGB},
    {"NegateRGB_RGBA32F", tfRGBAFloat32, RunNegRGB, NegRGB},
    {"NegateRGBA_RGBA8", tfRGBA, RunNegRGBA, NegRGBA},
    {"NegateRGBA_RGBA16F", tfRGBAFloat16, RunNegRGBA, NegRGBA},
    {"NegateRGBA_RGBA32F", tfRGBAFloat32, RunNegRGBA, NegRGBA},
    {"TexSimpleNegate_RGBA8", tfRGBA, RunTexSimpleNeg, NegRGB},
    {"TexSimpleNegate_RGBA16F", tfRGBAFloat16, RunTexSimpleNeg, NegRGB},
    {"MultiplyAlpha_RGBA8", tfRGBA, RunMulA, MulA},
    {"MultiplyAlpha_RGBA16F", tfRGBAFloat16, RunMulA, MulA},
    {"MultiplyAlpha_RGBA32F", tfRGBAFloat32, RunMulA, MulA},
    {"DivideAlpha_RGBA8", tfRGBA, RunDivA, DivA},
    {"DivideAlpha_RGBA16F", tfRGBAFloat16, RunDivA, DivA},
    {"DivideAlpha_RGBA32F", tfRGBAFloat32, RunDivA, DivA},
};
INSTANTIATE_TEST_SUITE_P(Ops, PointOps, ::testing::ValuesIn(PointOpCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TextureOp, MultiplyAlphaFromAnotherTexture)
{
    TGLTexture src(5, 4, tfRGBAFloat32), dst(5, 4, tfRGBAFloat32);
    test::FillExact(src, [](int x, int y) { return glm::vec4(x, y, 1, 0.5f); });
    Op->MultiplyAlpha(src, dst, TMultiplyAlphaMode::maMultiplyAlpha);
    // Texel (4, 3) is the last one and was filled with (4, 3, 1, 0.5). Multiplied by its alpha it
    // becomes (2, 1.5, 0.5) with alpha kept, and halving is exact in floats, so plain equality
    // works.
    EXPECT_EQ(test::TexelAt(test::ReadFloats(dst), 5, 4, 3), glm::vec4(2, 1.5f, 0.5f, 0.5f));
}

// Sub-rectangle copies: where the rectangle reaches outside the source, the border colour.
struct TRectCopyCase {
    const char* Name;
    int DstW, DstH, SrcW, SrcH;
    // Right and bottom are exclusive. When the target is smaller than the source the rectangle
    // lies in the source: {5, 4, 11, 9} is 6 x 5, the target size. When the target is larger it
    // lies in the target: {5, 6, 9, 9} is 4 x 3, the source size.
    TMyRect Rect;
    // expected dst texel: source texel or -1 for border, -2 for "unchanged"
    std::function<glm::ivec2(int, int)> From;
};
std::ostream& operator<<(std::ostream& os, const TRectCopyCase& c) { return os << c.Name; }

class RectCopy : public test::TTextureOpSuiteWithParam<TRectCopyCase> {};

TEST_P(RectCopy, CopiesTexelForTexel)
{
    const TRectCopyCase& c = GetParam();
    for (TGLTextureFormat f : {tfRGBA, tfRGBAFloat32}) {
        TGLTexture src(c.SrcW, c.SrcH, f), dst(c.DstW, c.DstH, f);
        // Repeat is the awkward setting for this copy: if it stayed in force, column 9 of a source
        // 9 wide would read column 0 again instead of the border.
        src.SetWrap(TGLTextureWrap::twRepeat);
        test::FillExact(src, test::Pattern);
        const glm::vec4 old{0.125f, 0.25f, 0.375f, 0.5f};
        test::FillExact(dst, [&](int, int) { return old; });
        Op->CopyTexture(dst, src, c.Rect);
        EXPECT_EQ(src.Wrap(), TGLTextureWrap::twRepeat);  // restored
        // Shift and scale are shared state of the operation object. Left at the values of a
        // sub-rectangle they would displace later passes, so they must be back at no shift and
        // scale one.
        EXPECT_EQ(Op->TCShiftScale(), glm::vec4(0, 0, 1, 1));
        EXPECT_FALSE(Op->UseScissor());
        auto raw = test::ReadRaw(dst);
        for (int y = 0; y < c.DstH; ++y)
            for (int x = 0; x < c.DstW; ++x) {
                glm::ivec2 from = c.From(x, y);
                // Only from.x carries the markers, since a real source column is not negative. The
                // border here is zero because this call passes no border colour.
                glm::vec4 expected = from.x == -1 ? glm::vec4(0.0f) : from.x == -2 ? old : test::Pattern(from.x, from.y);
                ASSERT_EQ(test::RawTexel(raw, dst, x, y), test::Encode(expected, f))
                    << test::FormatName(f) << " texel " << x << "," << y;
            }
    }
}

// In SmallerTargetOutOfRangeTakesBorder target texel (3, 2) reads source (8, 6), the last one, and
// (4, 2) would need column 9 and gets the border. With a negative origin, target (2, 1) reads
// source (0, 0).
const TRectCopyCase RectCopyCases[] = {
    {"WholeTextureRectIsAPlainCopy", 9, 7, 9, 7, WholeTextureRect, [](int x, int y) { return glm::ivec2(x, y); }},
    {"SameSizeOnlyRectChanges", 9, 7, 9, 7, {2, 1, 6, 4},
     [](int x, int y) { return x >= 2 && x < 6 && y >= 1 && y < 4 ? glm::ivec2(x, y) : glm::ivec2(-2, 0); }},
    {"SmallerTargetOutOfRangeTakesBorder", 6, 5, 9, 7, {5, 4, 11, 9},
     [](int x, int y) { return x + 5 < 9 && y + 4 < 7 ? glm::ivec2(x + 5, y + 4) : glm::ivec2(-1, 0); }},
    {"NegativeOriginTakesBorder", 6, 5, 9, 7, {-2, -1, 4, 4},
     [](int x, int y) { return x >= 2 && y >= 1 ? glm::ivec2(x - 2, y - 1) : glm::ivec2(-1, 0); }},
    {"LargerTargetReceivesSourceInRect", 12, 10, 4, 3, {5, 6, 9, 9},
     [](int x, int y) { return x >= 5 && x < 9 && y >= 6 && y < 9 ? glm::ivec2(x - 5, y - 6) : glm::ivec2(-2, 0); }},
};
INSTANTIATE_TEST_SUITE_P(Rects, RectCopy, ::testing::ValuesIn(RectCopyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TextureOp, FailedSubCopyRestoresSourceAndShiftScale)
{
    TGLTexture src(8, 8, tfRGBAFloat32), dst(4, 4, tfRGBAFloat32);
    src.SetWrap(TGLTextureWrap::twRepeat);
    src.SetBorderColor(glm::vec4(0.5f));
    // The exception comes out of the pass itself, when the source may already carry the wrap and
    // border needed for the copy. The settings must therefore be put back during unwinding too,
    // not just on the normal way out.
    Shaders->Component("ShOpCopyTexture").OnApply = [](TGLSLShader&) { throw EQuilloraError("pass failed"); };
    EXPECT_THROW(Op->CopyTextureToSub(dst, src, {0, 0, 4, 4}, glm::vec4(1.0f)), EQuilloraError);
    EXPECT_EQ(src.Wrap(), TGLTextureWrap::twRepeat);
    EXPECT_EQ(src.BorderColor(), glm::vec4(0.5f));
    EXPECT_EQ(Op->TCShiftScale(), glm::vec4(0, 0, 1, 1));
    Shaders->Component("ShOpCopyTexture").OnApply = nullptr;
}

TEST_F(TextureOp, CloneAndResizeTakeFormatAndSize)
{
    // The clone and the resized texture start without a size or format, so everything checked on
    // them must have come from the source or from the requested size.
    TGLTexture src(6, 4, tfRGBAFloat16), clone, resized;
    test::FillExact(src, test::Pattern);
    Op->CloneTex(clone, src);
    EXPECT_EQ(clone.Format(), tfRGBAFloat16);
    EXPECT_EQ(test::ReadRaw(clone), test::ReadRaw(src));
    Op->CopyTextureResize(resized, src, 12, 8);
    EXPECT_EQ(resized.Width(), 12);
    EXPECT_EQ(resized.Format(), tfRGBAFloat16);
}

TEST_F(TextureOp, TranslateAndFlipMoveWholeTexels)
{
    TGLTexture tex(16, 4, tfRGBAFloat32), flipped(16, 4, tfRGBAFloat32);
    test::FillExact(tex, test::Pattern);
    test::FillExact(flipped, test::Pattern);
    // The shift is a fraction of the texture size: 0.25 of 16 columns is exactly 4 texels. A
    // fraction that fell between texels could not be compared for equality.
    Op->TranslateTexture(tex, {0.25f, 0.0f}, Border);
    Op->FlipTextureHorizontally(flipped);
    auto moved = test::ReadFloats(tex), mirrored = test::ReadFloats(flipped);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) {
            // Columns 0 to 3 are uncovered by the shift and take the border; column 4 shows old
            // column 0.
            ASSERT_EQ(test::TexelAt(moved, 16, x, y), x < 4 ? Border : test::Pattern(x - 4, y)) << x << "," << y;
            ASSERT_EQ(test::TexelAt(mirrored, 16, x, y), test::Pattern(15 - x, y)) << x << "," << y;
        }
    // Each application consumes the translation and the flip: a plain pass now copies unchanged.
    EXPECT_EQ(Op->TexSimpleParams().Trans, glm::vec2(0.0f));
    EXPECT_FALSE(Op->TexSimpleParams().Flip);
}

TEST_F(TextureOp, ProcessTexturePartOfWritesOnlyTheRect)
{
    TGLTexture tex(10, 8, tfRGBAFloat32);
    test::FillExact(tex, [](int, int) { return glm::vec4(0.0f); });
    TGLSLShader& clear = Shaders->Component("ShTexClear");
    // The handler makes the shader write plain white, so on the black texture the written area can
    // be read off directly.
    clear.OnApply = [](TGLSLShader& sh) {
        sh.SetUniform("uMa", 0);
        sh.SetUniform("uCC", glm::vec4(1.0f));
    };
    // The rectangle gives edges, not a size: {3, 2, 7, 5} covers columns 3 to 6 and rows 2 to 4,
    // which is 12 texels.
    Op->ProcessTexturePartOf(tex, clear, {3, 2, 7, 5});
    clear.OnApply = nullptr;
    auto texels = test::ReadFloats(tex);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            bool inside = x >= 3 && x < 7 && y >= 2 && y < 5;
            ASSERT_EQ(test::TexelAt(texels, 10, x, y), glm::vec4(inside ? 1.0f : 0.0f)) << x << "," << y;
        }
    EXPECT_EQ(Op->MemViewer().Width(), 0);  // released after the pass
}

// The off-screen buffer that cannot be made is reported, not skipped: the pass would otherwise
// leave its target unchanged and look as if it had worked.
TEST_F(TextureOp, OffscreenBufferFailureIsRaised)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    TGLTexture tex(4, 4, tfRGBAFloat32);
    test::FillExact(tex, [](int, int) { return glm::vec4(0.5f); });
    try {
        // The off-screen buffer takes its size from the rectangle, and one texel more than the
        // driver's largest width cannot be created. Asking the driver for the limit keeps the test
        // independent of the machine.
        Op->ProcessTexturePartOf(tex, Shaders->Component("ShTexClear"), {0, 0, maxSize + 1, 1});
        FAIL() << "no error";
    } catch (const EGLError& e) {
        // The message must name the buffer, so that an unrelated GL error does not pass for the
        // expected one.
        EXPECT_NE(std::string(e.what()).find("MemViewerTexOp"), std::string::npos) << e.what();
    }
    EXPECT_EQ(test::ReadFloats(tex)[0], glm::vec4(0.5f));
}

TEST_F(TextureOp, ScissorBoxLimitsDirectAndReadWritePasses)
{
    for (bool readWrite : {false, true}) {
        TGLTexture tex(8, 8, tfRGBAFloat32);
        test::FillExact(tex, [](int, int) { return glm::vec4(0.0f); });
        // A scissor box is origin and size, unlike the rectangles above: {1, 2, 3, 4} covers
        // columns 1 to 3 and rows 2 to 5.
        Op->SetScissorBox({1, 2, 3, 4});
        // Passing the texture as its own source makes the clear read and write it, and then the
        // mask keeps red at 0. Without a source the mask has no effect and red becomes 1 as well.
        // Both routes must respect the box.
        Op->ClearTexture(tex, glm::vec4(1.0f), glm::vec4(0, 1, 1, 1), readWrite ? &tex : nullptr);
        Op->ClearScissor();
        auto texels = test::ReadFloats(tex);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool inside = x >= 1 && x < 4 && y >= 2 && y < 6;
                glm::vec4 expected = !inside ? glm::vec4(0.0f) : readWrite ? glm::vec4(0, 1, 1, 1) : glm::vec4(1.0f);
                ASSERT_EQ(test::TexelAt(texels, 8, x, y), expected) << readWrite << " " << x << "," << y;
            }
    }
}

TEST_F(TextureOp, RenderPassWithBoxLimitsThatPass)
{
    TGLTexture tex(6, 6, tfRGBAFloat32);
    test::FillExact(tex, [](int, int) { return glm::vec4(0.0f); });
    TGLFBORenderer fbo("FBOBox");
    fbo.ClearColor = glm::vec4(1.0f);
    fbo.SetTextureTargets = [&](TGLFBORenderer& r) { r.SetColorTarget(TColorTarget{0}, tex); };
    // Nothing is drawn, so the clear alone writes, and the box has to limit that too.
    fbo.OnDraw = [](TGLFBORenderer&) {};
    TRenderPass pass(*Shaders);
    pass.Render(fbo, TScissorBox{2, 2, 2, 1});
    auto texels = test::ReadFloats(tex);
    int written = 0;
    for (const auto& t : texels) written += t.a == 1.0f;
    // The box is 2 wide and 1 high, so exactly two texels have taken the clear colour.
    EXPECT_EQ(written, 2);
    EXPECT_FALSE(fbo.BeforeRender);  // the box was for that render only

    TGLTexture other(6, 6, tfRGBAFloat32);
    TGLTexture* targets[] = {&other};
    Op->RenderPass(fbo, targets);  // into other targets, this once
    // Index 20 is column 2 of row 3 in a texture 6 wide. The earlier box covered only row 2, so a
    // white texel here shows that the box no longer applies.
    EXPECT_EQ(test::ReadFloats(other)[20], glm::vec4(1.0f));
    EXPECT_TRUE(fbo.SetTextureTargets);
    fbo.Render();
    // Texel 0 lay outside the box and was still black. It turns white only if the renderer is back
    // on its own target and clears all of it.
    EXPECT_EQ(test::ReadFloats(tex)[0], glm::vec4(1.0f));
}

TEST_F(TextureOp, MemViewerBigToSmallChecksSizes)
{
    TGLTexture src(8, 6, tfRGBAFloat32), piece(3, 2, tfRGBAFloat32), wrong(2, 2, tfRGBAFloat32);
    test::FillExact(src, test::Pattern);
    Op->CopyTextureToMemViewer(src);
    Op->CopyMemViewerToTextureBigToSmall(piece, {4, 3, 7, 5});
    // The piece is cut from the buffer at origin (4, 3), so its texel (2, 1) is source texel (6,
    // 4).
    EXPECT_EQ(test::TexelAt(test::ReadFloats(piece), 3, 2, 1), test::Pattern(6, 4));
    TConsole console;
    SetConsole(&console);
    try {
        Op->CopyMemViewerToTextureBigToSmall(wrong, {4, 3, 7, 5});
        // This records the failure without leaving the test, unlike FAIL, so the console below is
        // still detached.
        ADD_FAILURE() << "copied into a texture of the wrong size";
    } catch (const ETextureOpError& e) {
        EXPECT_STREQ(e.what(), "Big2Small() Dst Tex 2 x 2 SrcRect 3 x 2");
    }
    // The console is a local object that was registered by address, so it must be detached before
    // it goes out of scope.
    SetConsole(nullptr);
    EXPECT_EQ(console.Lines().back().Text, "Big2Small() Dst Tex 2 x 2 SrcRect 3 x 2") << "the console shows it too";
}

TEST_F(TextureOp, MultiTargetPassWritesEveryTargetAndEndsTheScissorBox)
{
    // The version directive has to be the first thing in a GLSL source, so the text starts right
    // after the opening bracket. The two outputs write different values, so swapped targets would
    // be noticed.
    const char* twoOutputs = R"(#version 330 core
layout(location = 0) out vec4 o0;
layout(location = 1) out vec4 o1;
void main() { o0 = vec4(1.0); o1 = vec4(2.0); })";
    TGLSLShader sh("ShTwo");
    sh.SetSources(std::string(ShaderResourceText("TexSimple.vp")), twoOutputs);
    TGLTexture a(4, 4, tfRGBAFloat32), b(4, 4, tfRGBAFloat32);
    // The box covers the whole 4 x 4 texture. It cuts nothing off and serves only to show when the
    // flag is dropped.
    Op->SetScissorBox({0, 0, 4, 4});
    Op->ProcessTexture(std::span<TGLTexture* const>{}, sh);
    EXPECT_TRUE(Op->UseScissor());  // nothing ran, nothing changed
    TGLTexture* targets[] = {&a, &b};
    Op->ProcessTexture(targets, sh);
    EXPECT_FALSE(Op->UseScissor());
    EXPECT_EQ(test::ReadFloats(a)[15], glm::vec4(1.0f));
    EXPECT_EQ(test::ReadFloats(b)[0], glm::vec4(2.0f));
    // A whole clear after it goes to its own texture only, not to the second output still
    // attached from the pass before.
    Op->ClearTexture(a, glm::vec4(3.0f));
    EXPECT_EQ(test::ReadFloats(a)[15], glm::vec4(3.0f));
    EXPECT_EQ(test::ReadFloats(b)[0], glm::vec4(2.0f));
}

// What a whole clear wrote is known until anything writes the texture again; a clear of part of
// it (masked channels, a scissor box) tells nothing.
struct TAfterClearCase {
    const char* Name;
    // The first texture is the one whose cleared colour is tracked; the last is a second one that
    // an action may read from or write to.
    std::function<void(TTextureOp&, TGLTexture&, TGLTexture& other)> Act;
    // An empty value means that the texture can no longer tell its colour, not that it is black.
    std::optional<glm::vec4> Known;
};
// Zeros and ones are stored exactly in both formats of the test, so the texels can be compared
// with this colour without a tolerance.
const glm::vec4 Cleared{1.0f, 1.0f, 1.0f, 0.0f};
const TAfterClearCase AfterClearCases[] = {
    {"NothingElse", [](TTextureOp&, TGLTexture&, TGLTexture&) {}, Cleared},
    {"ReadBack", [](TTextureOp&, TGLTexture& t, TGLTexture&) { test::ReadFloats(t); }, Cleared},
    {"AnotherTextureWritten", [](TTextureOp& op, TGLTexture&, TGLTexture& o) { op.ClearTexture(o, glm::vec4(0.5f)); }, Cleared},
    {"ClearedAgain", [](TTextureOp& op, TGLTexture& t, TGLTexture&) { op.ClearTexture(t, glm::vec4(0.0f)); }, glm::vec4(0.0f)},
    {"Uploaded", [](TTextureOp&, TGLTexture& t, TGLTexture&) { test::FillExact(t, test::Pattern); }, std::nullopt},
    {"DrawnInto", [](TTextureOp& op, TGLTexture& t, TGLTexture& o) { op.CopyTexture(t, o); }, std::nullopt},
    {"MaskedClear",
     [](TTextureOp& op, TGLTexture& t, TGLTexture&) { op.ClearTexture(t, glm::vec4(0.0f), {0, 0, 0, 1}, &t); }, std::nullopt},
    {"ClearInABox",
     [](TTextureOp& op, TGLTexture& t, TGLTexture&) {
         op.SetScissorBox({1, 1, 2, 2});
         // The box is cleared to the colour the texture already has, so no texel changes, and
         // still the knowledge must go: a clear of part of the texture is not examined for its
         // effect.
         op.ClearTexture(t, Cleared);
         // The operation object is used again for the next format. A box left behind would limit
         // the first clear there and make it a partial one.
         op.ClearScissor();
     },
     std::nullopt},
    {"Resized", [](TTextureOp&, TGLTexture& t, TGLTexture&) { t.SetSize(6, 6); }, std::nullopt},
    {"Released", [](TTextureOp&, TGLTexture& t, TGLTexture&) { t.Release(); }, std::nullopt},
};
std::ostream& operator<<(std::ostream& os, const TAfterClearCase& c) { return os << c.Name; }

class AfterClear : public test::TTextureOpSuiteWithParam<TAfterClearCase> {};

TEST_P(AfterClear, TheClearedColourHoldsUntilTheTextureIsWritten)
{
    const TAfterClearCase& c = GetParam();
    for (TGLTextureFormat format : {tfRGBA, tfRGBAFloat16}) {
        TGLTexture tex(4, 4, format), other(4, 4, format);
        test::FillExact(other, test::Pattern);
        EXPECT_EQ(tex.ClearedColor(), std::nullopt) << "never cleared";
        Op->ClearTexture(tex, Cleared);
        // This is fatal because the action proves nothing if the colour was not known before it.
        ASSERT_EQ(tex.ClearedColor(), Cleared);
        c.Act(*Op, tex, other);
        EXPECT_EQ(tex.ClearedColor(), c.Known) << test::FormatName(format);
        // Texels are read only where a colour is claimed; a released texture, for one, has none to
        // read.
        if (c.Known) {
            EXPECT_EQ(test::ReadFloats(tex)[5], *c.Known) << "the texels hold it";
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Writes, AfterClear, ::testing::ValuesIn(AfterClearCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TextureOp, MatLibRoutinesActOnEveryTexture)
{
    TGLMaterialLibrary lib("MLTest");
    for (const char* name : {"A", "B"}) {
        TGLTexture& t = lib.Add(name).Texture();
        t.InitFormatSize(4, 4, tfRGBAFloat32);
        test::FillExact(t, test::Pattern);
    }
    SetMatLibWrapAround(lib, true);
    // The second texture is the one checked, since a routine that stopped after the first would
    // leave it as it was.
    EXPECT_EQ(lib.At(1).Texture().Wrap(), TGLTextureWrap::twRepeat);
    CropExpandMatLib(lib, *Op, {1, 0, 0, 0});
    EXPECT_EQ(lib.At(1).Texture().Width(), 5);
    ClearMatLibTextures(lib, *Op);
    // After the crop each texture is 5 x 4, so this also covers the column that the crop added.
    for (int i = 0; i < 2; ++i)
        for (const auto& t : test::ReadFloats(lib.At(i).Texture())) ASSERT_EQ(t, glm::vec4(0.0f));
}

} // namespace
} // namespace quillora
