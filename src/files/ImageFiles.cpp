#include "files/ImageFiles.h"

#include "files/BmpFile.h"
#include "foundation/QuilloraError.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quillora {

namespace {

std::vector<std::uint8_t> Channels(const TBitmap32& b, bool alpha)
{
    const int n = alpha ? 4 : 3;
    std::vector<std::uint8_t> out(std::size_t(b.Width()) * std::size_t(b.Height()) * std::size_t(n));
    std::size_t i = 0;
    for (TColor32 c : b.Pixels()) {
        out[i++] = std::uint8_t(c >> 16);
        out[i++] = std::uint8_t(c >> 8);
        out[i++] = std::uint8_t(c);
        if (alpha) out[i++] = std::uint8_t(c >> 24);
    }
    return out;
}

struct TJpegError {
    jpeg_error_mgr Mgr;
    std::jmp_buf Jump;
};
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1); }

bool WriteJPEG(unsigned char** mem, unsigned long* size, int w, int h, int quality, std::uint8_t* rgb)
{
    jpeg_compress_struct c{};
    TJpegError err{};
    c.err = jpeg_std_error(&err.Mgr);
    err.Mgr.error_exit = JpegFail;
    if (setjmp(err.Jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, mem, size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = rgb + std::size_t(c.next_scanline) * std::size_t(w) * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

bool ReadJPEG(const unsigned char* data, std::size_t size, int* w, int* h, std::vector<std::uint8_t>* rgb)
{
    jpeg_decompress_struct d{};
    TJpegError err{};
    d.err = jpeg_std_error(&err.Mgr);
    err.Mgr.error_exit = JpegFail;
    if (setjmp(err.Jump)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    if (d.output_width > 16384 || d.output_height > 16384) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    *w = int(d.output_width);
    *h = int(d.output_height);
    rgb->resize(std::size_t(*w) * std::size_t(*h) * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = rgb->data() + std::size_t(d.output_scanline) * std::size_t(*w) * 3;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

} // namespace

std::string EncodePNG(const TBitmap32& bitmap, bool withAlpha) { return EncodeBitmap32PNG(bitmap, withAlpha); }

std::string EncodeJPEG(const TBitmap32& bitmap, int quality)
{
    std::vector<std::uint8_t> rgb = Channels(bitmap, false);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    const bool ok = !bitmap.Empty() && WriteJPEG(&mem, &size, bitmap.Width(), bitmap.Height(), quality, rgb.data());
    std::string out = ok ? std::string(reinterpret_cast<const char*>(mem), size) : std::string();
    std::free(mem);
    if (!ok) throw EQuilloraError("The picture could not be encoded as JPEG");
    return out;
}

std::vector<std::uint8_t> BitmapToTexels(const TBitmap32& bitmap)
{
    std::vector<std::uint8_t> rgba(std::size_t(bitmap.Width()) * std::size_t(bitmap.Height()) * 4);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TColor32 c = bitmap.Pixel(x, bitmap.Height() - 1 - y);
            std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(bitmap.Width()) + std::size_t(x)) * 4];
            p[0] = std::uint8_t(c >> 16), p[1] = std::uint8_t(c >> 8), p[2] = std::uint8_t(c), p[3] = std::uint8_t(c >> 24);
        }
    return rgba;
}

// BMP rows run bottom first, as texel rows.
std::string EncodeBMP(const TBitmap32& bitmap) { return EncodeBmp32(bitmap.Width(), bitmap.Height(), BitmapToTexels(bitmap)); }

TBitmap32 DecodeImage(std::string_view bytes, int maxSide)
{
    TBitmap32 b;
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG", 4) == 0) {
        bool alpha = false;
        LoadPNGIntoBitmap32(b, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), alpha, maxSide);
        return b;
    }
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        int w = 0, h = 0;
        const std::vector<std::uint8_t> rgba = DecodeBmp32(bytes, w, h);
        CheckPictureSize(w, h, maxSide, "The BMP picture");
        b.SetSize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = &rgba[(std::size_t(h - 1 - y) * std::size_t(w) + std::size_t(x)) * 4];
                b.SetPixel(x, y, (TColor32(p[3]) << 24) | (TColor32(p[0]) << 16) | (TColor32(p[1]) << 8) | p[2]);
            }
        return b;
    }
    if (bytes.size() >= 3 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xD8) {
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgb;
        if (!ReadJPEG(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &w, &h, &rgb))
            throw EQuilloraError("The JPEG picture is damaged");
        CheckPictureSize(w, h, maxSide, "The JPEG picture");
        b.SetSize(w, h);
        for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i)
            b.Pixels()[i] = 0xFF000000u | (TColor32(rgb[3 * i]) << 16) | (TColor32(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
        return b;
    }
    throw EQuilloraError("Unknown image file format.");
}

TBitmap32 ShrinkBitmap(const TBitmap32& src, int width, int height)
{
    TBitmap32 out(width, height);
    for (int y = 0; y < height; ++y) {
        const int y0 = int(std::int64_t(y) * src.Height() / height), y1 = std::max(y0 + 1, int(std::int64_t(y + 1) * src.Height() / height));
        for (int x = 0; x < width; ++x) {
            const int x0 = int(std::int64_t(x) * src.Width() / width), x1 = std::max(x0 + 1, int(std::int64_t(x + 1) * src.Width() / width));
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const TColor32 c = src.Pixel(sx, sy);
                    for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 0xFFu;
                }
            const std::uint64_t n = std::uint64_t(y1 - y0) * std::uint64_t(x1 - x0);
            TColor32 c = 0;
            for (int k = 0; k < 4; ++k) c |= TColor32((sum[k] + n / 2) / n) << (8 * k);
            out.SetPixel(x, y, c);
        }
    }
    return out;
}

} // namespace quillora
