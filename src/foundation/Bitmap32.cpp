#include "foundation/Bitmap32.h"

#include <fstream>
#include <iterator>
#include <png.h>

#include "foundation/QuilloraError.h"

namespace quillora {

TBitmap32::TBitmap32(int aWidth, int aHeight, TColor32 fill) { SetSize(aWidth, aHeight, fill); }

void TBitmap32::SetSize(int aWidth, int aHeight, TColor32 fill)
{
    if (aWidth < 0 || aHeight < 0) throw EQuilloraError("Bitmap size " + std::to_string(aWidth) + " x " + std::to_string(aHeight) + " is negative");
    FPixels.assign(std::size_t(aWidth) * std::size_t(aHeight), fill);
    FWidth = aWidth;
    FHeight = aHeight;
}

void CheckPictureSize(std::int64_t Width, std::int64_t Height, int MaxSide, std::string_view What)
{
    const std::string size = std::string(What) + ": " + std::to_string(Width) + " x " + std::to_string(Height) + " pixels";
    if (Width < 1 || Height < 1) throw EQuilloraError(size + " hold no picture");
    if (Width > MaxSide || Height > MaxSide)
        throw EQuilloraError(size + " is larger than the " + std::to_string(MaxSide) + " pixels a side the GPU takes");
    if (Width * Height > MaxPicturePixels)
        throw EQuilloraError(size + " is more than the " + std::to_string(MaxPicturePixels) + " pixels a picture may have");
}

void LoadPNGIntoBitmap32(TBitmap32& Bitmap, std::span<const std::uint8_t> Data, bool& AlphaChannelUsed, int MaxSide)
{
    // libpng's simplified reader expands palettes, grey, 16-bit samples and a transparent
    // colour (tRNS) into 8-bit BGRA, which in memory is our little-endian ARGB word.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, Data.data(), Data.size()))
        throw EQuilloraError(std::string("PNG cannot be read: ") + image.message);
    const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_BGRA;
    try {
        CheckPictureSize(image.width, image.height, MaxSide, "PNG");
    } catch (...) {
        png_image_free(&image);
        throw;
    }
    TBitmap32 decoded(int(image.width), int(image.height));
    static_assert(sizeof(TColor32) == 4);
    if (!png_image_finish_read(&image, nullptr, decoded.Pixels().data(), 0, nullptr)) {
        const std::string msg = image.message;
        png_image_free(&image);
        throw EQuilloraError("PNG cannot be decoded: " + msg);
    }
    if (!hasAlpha)
        for (TColor32& p : decoded.Pixels()) p |= 0xFF000000u;
    Bitmap = std::move(decoded);
    AlphaChannelUsed = hasAlpha;
}

void LoadPNGIntoBitmap32(TBitmap32& Bitmap, std::istream& Stream, bool& AlphaChannelUsed, int MaxSide)
{
    const std::vector<char> bytes{std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>()};
    if (Stream.bad()) throw EQuilloraError("PNG stream cannot be read");
    LoadPNGIntoBitmap32(Bitmap, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), AlphaChannelUsed, MaxSide);
}

void LoadPNGFileIntoBitmap32(TBitmap32& Bitmap, const std::string& FileName, bool& AlphaChannelUsed, int MaxSide)
{
    std::ifstream f(FileName, std::ios::binary);
    if (!f) throw EQuilloraError("Cannot open PNG file " + FileName);
    try {
        LoadPNGIntoBitmap32(Bitmap, f, AlphaChannelUsed, MaxSide);
    } catch (const EQuilloraError& e) {
        throw EQuilloraError(FileName + ": " + e.what());
    }
}

} // namespace quillora
