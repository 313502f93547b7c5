#pragma once
// Raw texel helpers for exactness tests: values are encoded exactly as each format stores them,
// so comparisons are of bytes, not of converted floats.

#include "gl/GLTestContext.h"
#include "gl/GLTestUtil.h"

#include "engine/gpu/TextureOp.h"
#include "gl/GLTextureTransfer.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace quillora::test {

// Random texels that every format stores unchanged: any byte for RGBA8; finite halves and
// floats (infinities and NaN payloads are not what maps hold).
inline std::vector<std::byte> RandomTexels(int width, int height, TGLTextureFormat f, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::byte> out(std::size_t(width) * std::size_t(height) * 4 * std::size_t(BytesPerChannel(f)));
    if (f == TGLTextureFormat::tfRGBA) {
        for (auto& b : out) b = std::byte(rng() & 0xFFu);
    } else if (f == TGLTextureFormat::tfRGBAFloat16) {
        auto* h = reinterpret_cast<std::uint16_t*>(out.data());
        for (std::size_t i = 0; i < out.size() / 2; ++i) {
            std::uint16_t v;
            do v = std::uint16_t(rng()); while ((v & 0x7C00u) == 0x7C00u);
            h[i] = v;
        }
    } else {
        auto* w = reinterpret_cast<std::uint32_t*>(out.data());
        for (std::size_t i = 0; i < out.size() / 4; ++i) {
            std::uint32_t v;
            do v = std::uint32_t(rng()); while ((v & 0x7F800000u) == 0x7F800000u);
            w[i] = v;
        }
    }
    return out;
}


// One texel in the texture format's own bytes (RGBA8: round to nearest of the clamped value).
inline std::vector<std::byte> Encode(const glm::vec4& v, TGLTextureFormat f)
{
    std::vector<std::byte> out(std::size_t(4 * BytesPerChannel(f)));
    for (int c = 0; c < 4; ++c) {
        float x = v[c];
        switch (f) {
        case TGLTextureFormat::tfRGBA: {
            float clamped = std::min(std::max(x, 0.0f), 1.0f);
            out[std::size_t(c)] = std::byte(std::uint8_t(std::lrint(clamped * 255.0f)));
            break;
        }
        case TGLTextureFormat::tfRGBAFloat16: {
            std::uint16_t h = FloatToHalf(x);
            std::memcpy(&out[std::size_t(2 * c)], &h, 2);
            break;
        }
        case TGLTextureFormat::tfRGBAFloat32: std::memcpy(&out[std::size_t(4 * c)], &x, 4); break;
        }
    }
    return out;
}

// The value a format stores for v, as a float again.
inline glm::vec4 Quantize(const glm::vec4& v, TGLTextureFormat f)
{
    glm::vec4 q(0.0f);
    for (int c = 0; c < 4; ++c) {
        switch (f) {
        case TGLTextureFormat::tfRGBA: q[c] = float(std::lrint(std::min(std::max(v[c], 0.0f), 1.0f) * 255.0f)) / 255.0f; break;
        case TGLTextureFormat::tfRGBAFloat16: q[c] = HalfToFloat(FloatToHalf(v[c])); break;
        case TGLTextureFormat::tfRGBAFloat32: q[c] = v[c]; break;
        }
    }
    return q;
}

// x rounded to half toward zero.
inline std::uint16_t HalfTowardZero(float x)
{
    std::uint16_t h = FloatToHalf(x);
    if ((h & 0x7FFFu) != 0 && std::fabs(HalfToFloat(h)) > std::fabs(x)) --h;  // sign-magnitude: one step smaller
    return h;
}

// Level 0 in the format's own pixel type.
inline std::vector<std::byte> ReadRaw(TGLTexture& t)
{
    std::vector<std::byte> out(std::size_t(t.Width()) * std::size_t(t.Height()) * 4 * std::size_t(BytesPerChannel(t.Format())));
    ReadTexture(t, GLPixelType(t.Format()), out);
    return out;
}

inline std::vector<std::byte> RawTexel(const std::vector<std::byte>& raw, const TGLTexture& t, int x, int y)
{
    std::size_t bytes = std::size_t(4 * BytesPerChannel(t.Format()));
    std::size_t at = (std::size_t(y) * std::size_t(t.Width()) + std::size_t(x)) * bytes;
    return {raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + bytes)};
}

// Uploads f(x, y) quantised to the texture's format, in its own pixel type (exact).
inline void FillExact(TGLTexture& t, const std::function<glm::vec4(int, int)>& f)
{
    std::vector<std::byte> raw;
    raw.reserve(std::size_t(t.Width()) * std::size_t(t.Height()) * 4 * std::size_t(BytesPerChannel(t.Format())));
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x) {
            auto texel = Encode(f(x, y), t.Format());
            raw.insert(raw.end(), texel.begin(), texel.end());
        }
    WriteTextureRect(t, {0, 0, t.Width(), t.Height()}, GLPixelType(t.Format()), raw);
}

// A smooth, format-independent test pattern in 0..1 with varied alpha.
inline glm::vec4 Pattern(int x, int y)
{
    return {float((x * 37 + y * 11) % 251) / 250.0f, float((x * 13 + y * 29) % 241) / 240.0f,
            float((x + y) % 17) / 16.0f, float((x * 7 + y * 3) % 19 + 1) / 20.0f};
}

// The operator and its programs for one test.
class TTextureOpSuite : public TGLSuite {
protected:
    std::unique_ptr<TShaderSet> Shaders;
    std::unique_ptr<TTextureOp> Op;
    void SetUp() override
    {
        TGLSuite::SetUp();
        if (IsSkipped()) return;
        Shaders = std::make_unique<TShaderSet>();
        Op = std::make_unique<TTextureOp>(*Shaders);
    }
    void TearDown() override
    {
        Op.reset();
        Shaders.reset();
        TGLSuite::TearDown();
    }
};

template <class TParam>
class TTextureOpSuiteWithParam : public TTextureOpSuite, public ::testing::WithParamInterface<TParam> {};

inline const char* FormatName(TGLTextureFormat f) { return TextureFormatName(f); }

} // namespace quillora::test
