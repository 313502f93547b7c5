/*
 * Turns bitmaps into PNG, JPEG and BMP bytes and back again, and shrinks them. Pixels are 32-bit
 * values with alpha in the top byte, then red, green and blue, and the encoders unpack them into
 * the byte order of each format. PNG is written by code here: rows are filtered in bands on
 * several threads, deflated, and wrapped in chunks. JPEG goes through libjpeg, whose errors come
 * back as a false result and are then thrown as EQuilloraError. Reading picks the decoder by the
 * first bytes and holds the picture to the caller's largest side.
 */
#include "files/ImageFiles.h"

#include "files/BmpFile.h"
#include "files/Container.h"
#include "foundation/Files.h"
#include "foundation/QuilloraError.h"

#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace quillora {

namespace {

// Unpacks the pixels in their stored order without padding between rows: 0x80FF1020 gives FF 10
// 20, followed by 80 when alpha is wanted.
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

// Mgr has to stay the first member: libjpeg knows only a pointer to it, and JpegFail casts that
// pointer back to the whole struct to reach Jump.
struct TJpegError {
    jpeg_error_mgr Mgr;
    std::jmp_buf Jump;
};
// libjpeg requires that error_exit does not return. The jump lands in the setjmp of WriteJPEG or
// ReadJPEG, which must still be on the stack.
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1); }

// Expects rgb to hold w * h * 3 bytes without row padding. The output buffer is allocated by
// libjpeg when *mem is null and belongs to the caller afterwards.
bool WriteJPEG(unsigned char** mem, unsigned long* size, int w, int h, int quality, std::uint8_t* rgb)
{
    jpeg_compress_struct c{};
    TJpegError err{};
    c.err = jpeg_std_error(&err.Mgr);
    err.Mgr.error_exit = JpegFail;
    // Set before the first library call that can fail. The struct was zeroed above, so destroying
    // it is fine even when its creation did not get far.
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
    // jpeg_write_scanlines advances next_scanline itself, so the loop has no counter of its own.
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
    // Has to be set between reading the header and starting; grey pictures then also come out as
    // three bytes a pixel.
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    // Tested before the buffer is sized, so a header with huge sides cannot ask for the memory. At
    // the limit the buffer takes 16384 * 16384 * 3 = 805306368 bytes.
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

// ---- PNG writer: rows filtered and deflated on every core -------------------------------------

// zlib's default level: the files are as small as libpng's defaults make them.
constexpr int PNGLevel = 6;

// The encoder's loops besides deflate, vectorised by the compiler at every build level: filtering
// tries five filters on every byte, so it otherwise costs as much as the deflate.
#if defined(__GNUC__) && !defined(__clang__)
#define QUILLORA_VECTORIZED __attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))
#else
#define QUILLORA_VECTORIZED
#endif

// Unpacks one row into out, which must hold 4 or 3 bytes a pixel. Alpha is decided outside the
// loops, so each loop has no branch and can be vectorised.
QUILLORA_VECTORIZED void RowChannels(const TBitmap32& b, int y, bool alpha, std::uint8_t* out)
{
    const TColor32* row = b.Row(y).data();
    const std::size_t w = std::size_t(b.Width());
    if (alpha) {
        for (std::size_t x = 0; x < w; ++x) {
            const TColor32 c = row[x];
            out[4 * x] = std::uint8_t(c >> 16), out[4 * x + 1] = std::uint8_t(c >> 8);
            out[4 * x + 2] = std::uint8_t(c), out[4 * x + 3] = std::uint8_t(c >> 24);
        }
        return;
    }
    for (std::size_t x = 0; x < w; ++x) {
        const TColor32 c = row[x];
        out[3 * x] = std::uint8_t(c >> 16), out[3 * x + 1] = std::uint8_t(c >> 8), out[3 * x + 2] = std::uint8_t(c);
    }
}

// A filtered byte read as signed, its magnitude: libpng's measure of how well a filter did.
inline std::uint8_t Magnitude(std::uint8_t v) { return std::min(v, std::uint8_t(0u - v)); }

// The score of the None filter, which the other filters have to beat in FilterRow.
QUILLORA_VECTORIZED std::uint64_t UnfilteredSum(const std::uint8_t* row, std::size_t n)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += Magnitude(row[i]);
    return sum;
}

// The row under filter F (1 Sub, 2 Up, 3 Average, 4 Paeth) into d, returning the sum of its
// magnitudes; it stops as soon as the sum reaches limit, since that filter can no longer win.
template <int F>
QUILLORA_VECTORIZED std::uint64_t FilterInto(const std::uint8_t* row, const std::uint8_t* prev, std::size_t n,
                                             std::size_t bpp, std::uint8_t* d, std::uint64_t limit)
{
    std::uint64_t sum = 0;
    // With a and c at 0 the Paeth predictor always comes out as b, so it shares the last case with
    // Up; Average is left with half of b.
    for (std::size_t i = 0; i < bpp; ++i) {  // no left neighbour: a and c are 0
        const int b = prev[i];
        const int predicted = F == 1 ? 0 : F == 3 ? b / 2 : b;
        d[i] = std::uint8_t(row[i] - predicted);
        sum += Magnitude(d[i]);
    }
    // The limit is tested once per block, which keeps the inner loop free of exits. A magnitude is
    // at most 128, so a block adds at most 65536 and part cannot overflow.
    constexpr std::size_t Block = 512;
    for (std::size_t i = bpp; i < n;) {
        const std::size_t end = std::min(n, i + Block);
        std::uint32_t part = 0;
        for (; i < end; ++i) {
            const int a = row[i - bpp], b = prev[i], c = prev[i - bpp];
            int predicted;
            if constexpr (F == 1) predicted = a;
            else if constexpr (F == 2) predicted = b;
            else if constexpr (F == 3) predicted = (a + b) >> 1;
            else {
                // Distances of the estimate a + b - c from a, b and c. For a = 100, b = 50, c = 60
                // the estimate is 90 and the distances are 10, 40 and 30, so a is chosen. Ties
                // must go to a, then b, as the PNG format prescribes for decoders too.
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            d[i] = std::uint8_t(row[i] - predicted);
            part += Magnitude(d[i]);
        }
        sum += part;
        // The rest of d is left unwritten. That does no harm, since FilterRow passes its best sum
        // as the limit and takes only rows that stay below it.
        if (sum >= limit) return sum;
    }
    return sum;
}

// One row under PNG's five filters (None, Sub, Up, Average, Paeth); the one whose bytes, read as
// signed, sum to the least magnitude (the first of equals) is written to out after its type
// byte, as libpng chooses by default. As in libpng, a picture one pixel wide tries only None and
// Up, and one row high only None and Sub: the others would predict from absent neighbours.
// scratch holds 4 rows.
void FilterRow(const std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::size_t bpp, bool oneColumn,
               bool oneRow, std::uint8_t* scratch, std::uint8_t* out)
{
    std::uint64_t best = UnfilteredSum(row, n);
    const std::uint8_t* chosen = row;
    int type = 0;
    // Filter f lives in row f - 1 of scratch, which must match the address given to FilterInto in
    // the calls below. The strict comparison keeps the earlier filter when sums are equal.
    const auto keep = [&](int f, std::uint64_t sum) {
        if (sum < best) best = sum, chosen = scratch + std::size_t(f - 1) * n, type = f;
    };
    if (!oneColumn) keep(1, FilterInto<1>(row, prev, n, bpp, scratch, best));
    if (!oneRow) keep(2, FilterInto<2>(row, prev, n, bpp, scratch + n, best));
    if (!oneColumn && !oneRow) {
        keep(3, FilterInto<3>(row, prev, n, bpp, scratch + 2 * n, best));
        keep(4, FilterInto<4>(row, prev, n, bpp, scratch + 3 * n, best));
    }
    out[0] = std::uint8_t(type);
    std::memcpy(out + 1, chosen, n);
}

void PutBigEndian32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

// The length counts the data only, while the checksum covers the type and the data. The start is
// kept as an index because appending may move the string's memory.
void AppendChunk(std::string& out, const char* type, const void* data, std::size_t size)
{
    PutBigEndian32(out, std::uint32_t(size));
    const std::size_t start = out.size();
    out.append(type, 4);
    if (size > 0) out.append(static_cast<const char*>(data), size);
    PutBigEndian32(out, std::uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(out.data() + start), size + 4)));
}

} // namespace

std::string EncodePNG(const TBitmap32& bitmap, bool withAlpha)
{
    std::vector<std::byte> filtered;
    return EncodePNG(bitmap, withAlpha, filtered);
}

// The buffer for the filtered rows is the caller's, so encoding many pictures can reuse its
// memory. It is resized here and its old content is overwritten.
std::string EncodePNG(const TBitmap32& bitmap, bool withAlpha, std::vector<std::byte>& filtered)
{
    if (bitmap.Empty()) throw EQuilloraError("The picture could not be encoded as PNG");
    const std::size_t w = std::size_t(bitmap.Width()), h = std::size_t(bitmap.Height());
    // Each stored row has one byte more than its pixels, for the filter type.
    const std::size_t bpp = withAlpha ? 4 : 3, n = w * bpp, stride = n + 1;
    // Beyond 16 threads the pieces of a screen-sized picture run out before the threads do.
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 16);
    // Filtering needs only a row and the one above it: bands of rows go to the threads.
    filtered.resize(stride * h);
    // Four bands a thread even out rows that take longer than others. There are never more bands
    // than rows, so no band is empty.
    const std::size_t bands = std::min(h, threads * 4);
    ForEachIndexOnThreads(bands, threads, [&](std::size_t band) {
        // Neighbouring bands share their bounds, so no row is missed or done twice: 10 rows in 4
        // bands are split at 0, 2, 5, 7 and 10.
        const std::size_t y0 = h * band / bands, y1 = h * (band + 1) / bands;
        std::vector<std::uint8_t> prev(n, 0), row(n), scratch(4 * n);
        // The filters predict from the unfiltered row above, so a band unpacks that row again
        // instead of waiting for another thread. The result is the same for any number of bands.
        // Above the first row everything counts as 0.
        if (y0 > 0) RowChannels(bitmap, int(y0 - 1), withAlpha, prev.data());
        for (std::size_t y = y0; y < y1; ++y) {
            RowChannels(bitmap, int(y), withAlpha, row.data());
            FilterRow(row.data(), prev.data(), n, bpp, w == 1, h == 1, scratch.data(), reinterpret_cast<std::uint8_t*>(filtered.data() + y * stride));
            // The current row becomes the previous one without a copy, and the old buffer is
            // overwritten on the next pass.
            std::swap(prev, row);
        }
    });
    const std::vector<std::byte> z = DeflateZlib(filtered, PNGLevel, int(threads), true);

    std::string out("\x89PNG\r\n\x1a\n", 8);
    // Room for the framing: signature, header, end and one data chunk take 8 + 25 + 12 + 12 = 57
    // bytes, and the thousandth part covers the 12 bytes of each further chunk.
    out.reserve(z.size() + z.size() / 1000 + 64);
    std::string header;
    PutBigEndian32(header, std::uint32_t(w));
    PutBigEndian32(header, std::uint32_t(h));
    header += char(8);                  // bits a channel
    header += char(withAlpha ? 6 : 2);  // RGBA or RGB
    header.append(3, char(0));          // deflate, adaptive filters, no interlace
    AppendChunk(out, "IHDR", header.data(), header.size());
    const std::size_t chunk = 1u << 20;
    // Decoders join the data chunks into one stream, so the cuts may fall anywhere. 2.5 MiB give
    // two full chunks and a half one.
    for (std::size_t at = 0; at < z.size(); at += chunk)
        AppendChunk(out, "IDAT", z.data() + at, std::min(chunk, z.size() - at));
    AppendChunk(out, "IEND", nullptr, 0);
    return out;
}

// Alpha is dropped, not blended. An empty bitmap is never handed to libjpeg and ends in the same
// exception as a failed encoding.
std::string EncodeJPEG(const TBitmap32& bitmap, int quality)
{
    std::vector<std::uint8_t> rgb = Channels(bitmap, false);
    // Null makes libjpeg allocate the buffer with malloc, hence std::free below and not delete.
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    const bool ok = !bitmap.Empty() && WriteJPEG(&mem, &size, bitmap.Width(), bitmap.Height(), quality, rgb.data());
    std::string out = ok ? std::string(reinterpret_cast<const char*>(mem), size) : std::string();
    std::free(mem);
    if (!ok) throw EQuilloraError("The picture could not be encoded as JPEG");
    return out;
}

// Gives RGBA bytes with the bottom row first: in a picture 3 rows high, row 0 of the result is row
// 2 of the bitmap.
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

// Goes by the leading bytes and not by a file name. A picture of another format, or too short to
// tell, is refused with an exception.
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
        const std::vector<std::uint8_t> rgba = DecodeBmpPicture(bytes, w, h);
        CheckPictureSize(w, h, maxSide, "The BMP picture");
        b.SetSize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Undoes the bottom-first order of the decoded rows, as BitmapToTexels does in the
                // other direction.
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
        // JPEG has no alpha, so each pixel is made fully opaque.
        for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i)
            b.Pixels()[i] = 0xFF000000u | (TColor32(rgb[3 * i]) << 16) | (TColor32(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
        return b;
    }
    throw EQuilloraError("Unknown image file format.");
}

// An upper bound for reading a file: 4 bytes a pixel, 2 percent more and 1 MiB for everything
// else. A side of 1024 gives 4194304 + 83886 + 1048576 = 5326766 bytes. Sides below 1 count as 1,
// and the widening to 64 bits comes before the square so that it cannot overflow an int.
std::uint64_t MaxPictureFileBytes(int maxSide)
{
    const std::uint64_t side = std::uint64_t(std::max(maxSide, 1));
    const std::uint64_t raw = side * side * 4;
    return raw + raw / 50 + (std::uint64_t(1) << 20);
}

// The size limit stops an oversized file before it is decoded; DecodeImage then checks the sides
// themselves.
TBitmap32 ReadPictureFile(const std::string& fileName, int maxSide)
{
    return DecodeImage(ReadRegularFile(fileName, MaxPictureFileBytes(maxSide), "The picture"), maxSide);
}

// Each target pixel is the mean of the source box that it covers. From 5 columns to 2 the boxes
// are columns 0 to 1 and 2 to 4, so every source pixel is used once. When the target is larger, a
// box is held to at least one pixel and pixels repeat.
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
            // Adding half of n rounds to the nearest value: a sum of 3 over 2 pixels gives (3 + 1)
            // / 2 = 2. The mean of bytes stays within a byte, so no channel spills into the next.
            for (int k = 0; k < 4; ++k) c |= TColor32((sum[k] + n / 2) / n) << (8 * k);
            out.SetPixel(x, y, c);
        }
    }
    return out;
}

} // namespace quillora
