#include "foundation/Bitmap32.h"

#include <fstream>
#include <iterator>
#include <png.h>

#include "foundation/QuilloraError.h"

namespace quillora {

TBitmap32::TBitmap32(int width, int height, TColor32 fill) { SetSize(width, height, fill); }

void TBitmap32::SetSize(int width, int height, TColor32 fill)
{
    if (width < 0 || height < 0) throw EQuilloraError("Bitmap size " + std::to_string(width) + " x " + std::to_string(height) + " is negative");
    FPixels.assign(std::size_t(width) * std::size_t(height), fill);
    FWidth = width;
    FHeight = height;
}

void CheckPictureSize(std::int64_t width, std::int64_t height, int maxSide, std::string_view what)
{
    const std::string size = std::string(what) + ": " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width < 1 || height < 1) throw EQuilloraError(size + " hold no picture");
    if (width > maxSide || height > maxSide)
        throw EQuilloraError(size + " is larger than the " + std::to_string(maxSide) + " pixels a side the GPU takes");
    if (width * height > MaxPicturePixels)
        throw EQuilloraError(size + " is more than the " + std::to_string(MaxPicturePixels) + " pixels a picture may have");
}

void LoadPNGIntoBitmap32(TBitmap32& bitmap, std::span<const std::uint8_t> data, bool& alphaChannelUsed, int maxSide)
{
    // libpng's simplified reader expands palettes, grey, 16-bit samples and a transparent
    // colour (tRNS) into 8-bit BGRA, which in memory is our little-endian ARGB word.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        throw EQuilloraError(std::string("PNG cannot be read: ") + image.message);
    const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_BGRA;
    try {
        CheckPictureSize(image.width, image.height, maxSide, "PNG");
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
    bitmap = std::move(decoded);
    alphaChannelUsed = hasAlpha;
}

void LoadPNGIntoBitmap32(TBitmap32& bitmap, std::istream& stream, bool& alphaChannelUsed, int maxSide)
{
    const std::vector<char> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad()) throw EQuilloraError("PNG stream cannot be read");
    LoadPNGIntoBitmap32(bitmap, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), alphaChannelUsed, maxSide);
}

void LoadPNGFileIntoBitmap32(TBitmap32& bitmap, const std::string& fileName, bool& alphaChannelUsed, int maxSide)
{
    std::ifstream f(fileName, std::ios::binary);
    if (!f) throw EQuilloraError("Cannot open PNG file " + fileName);
    try {
        LoadPNGIntoBitmap32(bitmap, f, alphaChannelUsed, maxSide);
    } catch (const EQuilloraError& e) {
        throw EQuilloraError(fileName + ": " + e.what());
    }
}

namespace {

void AppendPNGBytes(png_structp png, png_bytep data, png_size_t size)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}
void NoPNGFlush(png_structp) {}

// libpng reports errors by a long jump back here; nothing with a destructor lives in this frame.
bool WritePNGToString(std::string* out, int width, int height, bool alpha, png_bytep* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, out, AppendPNGBytes, NoPNGFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::string EncodeBitmap32PNG(const TBitmap32& bitmap, bool withAlpha)
{
    const std::size_t n = withAlpha ? 4 : 3;
    std::vector<std::uint8_t> px(std::size_t(bitmap.Width()) * std::size_t(bitmap.Height()) * n);
    std::size_t i = 0;
    for (TColor32 c : bitmap.Pixels()) {
        px[i++] = std::uint8_t(c >> 16);
        px[i++] = std::uint8_t(c >> 8);
        px[i++] = std::uint8_t(c);
        if (withAlpha) px[i++] = std::uint8_t(c >> 24);
    }
    std::vector<png_bytep> rows(std::size_t(bitmap.Height()));
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = px.data() + y * std::size_t(bitmap.Width()) * n;
    std::string out;
    if (bitmap.Empty() || !WritePNGToString(&out, bitmap.Width(), bitmap.Height(), withAlpha, rows.data()))
        throw EQuilloraError("The picture could not be encoded as PNG");
    return out;
}

} // namespace quillora
