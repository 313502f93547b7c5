#include "foundation/Colors.h"
#include "foundation/ColorsRYB.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillora {

namespace {

constexpr float Inv255 = 0.003921569f;  // 1/255 to seven significant digits

// Default desktop colours of the system colour indices 0..30, as 0xRRGGBB.
constexpr std::array<std::uint32_t, 31> SystemColors = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0};

std::uint32_t Channel(float v)
{
    return std::uint32_t(std::nearbyint(std::clamp(double(v), 0.0, 1.0) * 255.0));
}

} // namespace

TColor ColorToRGB(TColor c)
{
    if (c >= 0) return c;
    const std::uint32_t index = std::uint32_t(c) & 0xFF;
    const std::uint32_t rgb = index < SystemColors.size() ? SystemColors[index] : 0;
    return TColor(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

TColor32 Vector4fToColor32(const TVector4f& v)
{
    return (Channel(v.w) << 24) | (Channel(v.x) << 16) | (Channel(v.y) << 8) | Channel(v.z);
}

TColor Color32ToColor(TColor32 c)
{
    return TColor(((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16));
}

TColor Vector4fToColor(const TVector4f& v) { return Color32ToColor(Vector4fToColor32(v)); }
TColor Vector3fToColor(const TVector3f& v) { return Vector4fToColor({v.x, v.y, v.z, 0.0f}); }

TColor32 ColorToColor32(TColor cValue)
{
    const auto c = std::uint32_t(ColorToRGB(cValue));
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

TVector4f RGBToVector4f(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return {r * Inv255, g * Inv255, b * Inv255, 255 * Inv255};
}

TVector4f Color32ToVector4f(TColor32 c)
{
    return {float((c >> 16) & 0xFF) * Inv255, float((c >> 8) & 0xFF) * Inv255, float(c & 0xFF) * Inv255,
            float(c >> 24) * Inv255};
}

TVector4f ColorToVector4f(TColor c) { return Color32ToVector4f(ColorToColor32(c)); }

TVector4f ColorToVector4fAlpha(TColor c, float alpha)
{
    TVector4f v = ColorToVector4f(c);
    v.w = alpha;
    return v;
}

TVector3f ColorToVector3f(TColor c)
{
    const TVector4f v = ColorToVector4f(c);
    return {v.x, v.y, v.z};
}

TVector4f InvertRGB(const TVector4f& v) { return {1 - v.x, 1 - v.y, 1 - v.z, v.w}; }

TVector3f BlendOverWhite(const TVector4f& v)
{
    return {1 + (v.x - 1) * v.w, 1 + (v.y - 1) * v.w, 1 + (v.z - 1) * v.w};
}

const std::array<TVector3f, 8> RYBCorners = {
    TVector3f(1, 1, 1),           TVector3f(1, 0, 0),     TVector3f(0.163f, 0.373f, 0.6f),
    TVector3f(1, 1, 0),           TVector3f(1, 0.5f, 0),  TVector3f(0, 0.66f, 0.2f),
    TVector3f(0.5f, 0, 0.5f),     TVector3f(0.2f, 0.094f, 0)};

std::array<float, 8> ColorCubeWeights(const TVector3f& amounts)
{
    const double r = amounts.x, b = amounts.y, y = amounts.z;
    return {float((1 - r) * (1 - b) * (1 - y)), float(r * (1 - b) * (1 - y)), float((1 - r) * b * (1 - y)),
            float((1 - r) * (1 - b) * y),       float(r * (1 - b) * y),       float((1 - r) * b * y),
            float(r * b * (1 - y)),             float(r * b * y)};
}

TVector3f InterpolateColorCube(const TVector3f& amounts, const std::array<TVector3f, 8>& corners)
{
    const std::array<float, 8> w = ColorCubeWeights(amounts);
    TVector3f result(0, 0, 0);
    for (std::size_t i = 0; i < w.size(); ++i) result += w[i] * corners[i];
    return result;
}

TVector3f RYBToRGBVector(const TVector3f& amounts) { return InterpolateColorCube(amounts, RYBCorners); }

TColor RYBColorToRGB(TColor cValue)
{
    const auto c = std::uint32_t(ColorToRGB(cValue));
    const float R = float(c & 0xFF), G = float((c >> 8) & 0xFF), B = float((c >> 16) & 0xFF);
    return Vector3fToColor(RYBToRGBVector(TVector3f(1 - G / 255, 1 - R / 255, 1 - B / 255)));
}

std::uint32_t RYBPixelToRGB(std::uint32_t p)
{
    const float byte0 = float(p & 0xFF), byte1 = float((p >> 8) & 0xFF), byte2 = float((p >> 16) & 0xFF);
    const TVector3f rgb = RYBToRGBVector(TVector3f(1 - byte1 / 255, 1 - byte2 / 255, 1 - byte0 / 255));
    return (Channel(rgb.x) << 16) | (Channel(rgb.y) << 8) | Channel(rgb.z);
}

TColor32 RYBColor32ToRGB32(TColor32 c) { return ColorToColor32(RYBColorToRGB(Color32ToColor(c))); }

} // namespace quillora
