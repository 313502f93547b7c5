#pragma once
// A 32-bit image in memory (ARGB pixels, row 0 at the top) and PNG decoding into it.

#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Colors.h"

namespace quillora {

class TBitmap32 {
public:
    TBitmap32() = default;
    TBitmap32(int width, int height, TColor32 fill = 0);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    // Reallocates to the new size and fills every pixel.
    void SetSize(int width, int height, TColor32 fill = 0);
    TColor32 Pixel(int x, int y) const { return FPixels[std::size_t(y) * std::size_t(FWidth) + std::size_t(x)]; }
    void SetPixel(int x, int y, TColor32 c) { FPixels[std::size_t(y) * std::size_t(FWidth) + std::size_t(x)] = c; }
    std::span<TColor32> Row(int y) { return {FPixels.data() + std::size_t(y) * std::size_t(FWidth), std::size_t(FWidth)}; }
    std::span<const TColor32> Row(int y) const { return {FPixels.data() + std::size_t(y) * std::size_t(FWidth), std::size_t(FWidth)}; }
    std::vector<TColor32>& Pixels() { return FPixels; }
    const std::vector<TColor32>& Pixels() const { return FPixels; }

    bool operator==(const TBitmap32&) const = default;

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<TColor32> FPixels;
};

// The most pixels any picture reader accepts, whatever its sides: 64 mega-pixels (256 MiB as
// 32-bit pixels), four times an 8192 x 4096 artwork. A larger header is damage or an attack.
inline constexpr std::int64_t MaxPicturePixels = std::int64_t(1) << 26;

// The rule of every picture reader, checked on the header's size before anything is allocated:
// sides of 1 to maxSide (the largest texture of the GPU the picture is for; the caller knows it)
// and no more than MaxPicturePixels pixels. Throws EQuilloraError "<what>: <w> x <h> pixels
// ..." naming the limit.
void CheckPictureSize(std::int64_t width, std::int64_t height, int maxSide, std::string_view what);

// Decodes a PNG into bitmap. Colour types with an alpha channel, a transparent colour and a
// palette with transparency all give their alpha (alphaChannelUsed true); other images get
// alpha 255 (alphaChannelUsed false). Throws EQuilloraError for data that is not a readable
// PNG or whose size breaks CheckPictureSize(maxSide), and then leaves bitmap as it was.
void LoadPNGIntoBitmap32(TBitmap32& bitmap, std::span<const std::uint8_t> data, bool& alphaChannelUsed, int maxSide);
void LoadPNGIntoBitmap32(TBitmap32& bitmap, std::istream& stream, bool& alphaChannelUsed, int maxSide);
void LoadPNGFileIntoBitmap32(TBitmap32& bitmap, const std::string& fileName, bool& alphaChannelUsed, int maxSide);
// The picture as PNG file bytes: 8-bit RGBA, or RGB without alpha. Throws EQuilloraError for an
// empty picture.
std::string EncodeBitmap32PNG(const TBitmap32& bitmap, bool withAlpha);

} // namespace quillora
