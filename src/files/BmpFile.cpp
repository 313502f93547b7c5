/*
 * Converts between RGBA bytes, bottom row first, and BMP files held in memory. The encoder writes
 * one fixed layout: 32 bits per pixel with channel masks in a 108-byte info header. The decoder
 * takes more: either row order, masks in any byte order and, for pictures, uncompressed 24-bit
 * pixels. Both public decoders share one routine and differ only in whether 24-bit input is
 * allowed. It checks the header, the masks and the length of the pixel data before it reads a
 * pixel, and throws EBadDumpError on input it refuses.
 */
#include "files/BmpFile.h"

#include "engine/gpu/DumpHeader.h"

#include <bit>
#include <cstring>

namespace quillora {

namespace {

void Put16(std::string& s, std::uint16_t v)
{
    s.push_back(char(v & 0xFF));
    s.push_back(char(v >> 8));
}
void Put32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
// Each char passes through uint8_t first: where char is signed, 0xFF would otherwise widen to
// 0xFFFFFFFF and overwrite the higher bytes. There is no bounds check, so callers make sure that
// at + 4 bytes exist.
std::uint32_t Get32(std::string_view b, std::size_t at)
{
    return std::uint32_t(std::uint8_t(b[at])) | (std::uint32_t(std::uint8_t(b[at + 1])) << 8) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 16) | (std::uint32_t(std::uint8_t(b[at + 3])) << 24);
}
std::uint16_t Get16(std::string_view b, std::size_t at)
{
    return std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}

constexpr std::uint32_t FileHeaderBytes = 14, InfoHeaderBytes = 108;  // BITMAPV4HEADER

} // namespace

// The sizes in the header come from width and height, while the pixel loop follows the span, so
// rgba must hold exactly width * height * 4 bytes. Rows need no padding because a 4-byte pixel
// always ends on a 4-byte boundary.
std::string EncodeBmp32(int width, int height, std::span<const std::uint8_t> rgba)
{
    const std::uint32_t pixelBytes = std::uint32_t(width) * std::uint32_t(height) * 4;
    std::string s;
    s.reserve(FileHeaderBytes + InfoHeaderBytes + pixelBytes);
    s += "BM";
    Put32(s, FileHeaderBytes + InfoHeaderBytes + pixelBytes);
    Put32(s, 0);
    Put32(s, FileHeaderBytes + InfoHeaderBytes);
    Put32(s, InfoHeaderBytes);
    Put32(s, std::uint32_t(width));
    Put32(s, std::uint32_t(height));  // positive: bottom row first, as the texture's rows
    Put16(s, 1);
    Put16(s, 32);
    Put32(s, 3);  // BI_BITFIELDS
    Put32(s, pixelBytes);
    Put32(s, 2835);
    Put32(s, 2835);
    Put32(s, 0);
    Put32(s, 0);
    Put32(s, 0x00FF0000u);  // red
    Put32(s, 0x0000FF00u);  // green
    Put32(s, 0x000000FFu);  // blue
    Put32(s, 0xFF000000u);  // alpha
    Put32(s, 0x73524742u);  // "sRGB"
    s.append(36 + 12, '\0');  // end points and gamma, unused with sRGB
    // BMP stores blue, green, red, alpha, which matches the masks above when read as a
    // little-endian word; red and blue therefore change places.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        s.push_back(char(rgba[i + 2]));
        s.push_back(char(rgba[i + 1]));
        s.push_back(char(rgba[i]));
        s.push_back(char(rgba[i + 3]));
    }
    return s;
}

namespace {

std::vector<std::uint8_t> DecodeBmpOf(std::string_view b, int& width, int& height, bool rgbToo)
{
    if (b.size() < FileHeaderBytes + 40 || b[0] != 'B' || b[1] != 'M') throw EBadDumpError("not a BMP picture");
    const std::uint32_t offset = Get32(b, 10), infoBytes = Get32(b, 14);
    const std::int32_t w = std::int32_t(Get32(b, 18)), hSigned = std::int32_t(Get32(b, 22));
    const std::uint16_t bits = Get16(b, 28);
    const std::uint32_t compression = Get32(b, 30);
    if (rgbToo && infoBytes >= 40 && bits == 24 && compression != 0)
        throw EBadDumpError("compressed 24-bit BMP pictures are not read");
    if (infoBytes < 40 || !(bits == 32 || (rgbToo && bits == 24)) || (compression != 0 && compression != 3))
        throw EBadDumpError(rgbToo ? "only 24-bit and 32-bit BMP pictures are read" : "only 32-bit BMP pictures hold a map");
    const bool bottomUp = hSigned > 0;
    // Widened before the negation, because the most negative 32-bit height has no positive 32-bit
    // counterpart. A height of 0 gives h = 0 and is refused below.
    const std::int64_t h = bottomUp ? hSigned : -std::int64_t(hSigned);
    if (w < 1 || h < 1 || w > MaxDumpSide || h > MaxDumpSide)
        throw EBadDumpError("the picture's size lies outside 1.." + std::to_string(MaxDumpSide));
    std::uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
    if (compression == 3) {
        if (b.size() < FileHeaderBytes + 40 + 12) throw EBadDumpError("the BMP ends inside its header");
        // The colour masks start at byte 54 whether they follow a 40-byte header or lie inside a
        // longer one. The alpha mask is read only from headers of at least 56 bytes; otherwise the
        // default top byte stays.
        for (int i = 0; i < 3; ++i) masks[i] = Get32(b, FileHeaderBytes + 40 + 4 * std::size_t(i));
        if (infoBytes >= 56 && b.size() >= FileHeaderBytes + 56) masks[3] = Get32(b, FileHeaderBytes + 52);
    }
    if (bits == 24) masks[3] = 0;  // no alpha: opaque
    int shifts[4] = {0, 0, 0, 0};
    for (int i = 0; i < (bits == 24 ? 3 : 4); ++i) {
        // A mask of 0 would shift by 32: test it first.
        if (masks[i] == 0 || masks[i] != 0xFFu << (8 * (std::countr_zero(masks[i]) / 8)))
            throw EBadDumpError("the BMP's channel masks are not whole bytes");
        shifts[i] = std::countr_zero(masks[i]);
    }
    // 24-bit rows are padded to whole 4-byte words.
    const std::uint64_t pixel = bits / 8, rowBytes = (std::uint64_t(w) * pixel + 3) / 4 * 4;
    const std::uint64_t pixelBytes = rowBytes * std::uint64_t(h);
    // The offset is compared with the size before the subtraction, which would wrap around for an
    // offset beyond the end.
    if (offset < FileHeaderBytes + infoBytes || offset > b.size() || b.size() - offset < pixelBytes)
        throw EBadDumpError("the BMP ends inside its pixels");
    std::vector<std::uint8_t> out(std::uint64_t(w) * std::uint64_t(h) * 4);
    for (std::int64_t y = 0; y < h; ++y) {
        // The output is bottom row first for both orders. In a top-down file of 3 rows, output row
        // 0 is read from file row 2.
        const std::int64_t srcRow = bottomUp ? y : h - 1 - y;
        const char* p = b.data() + offset + std::size_t(srcRow) * std::size_t(rowBytes);
        std::uint8_t* q = out.data() + std::size_t(y) * std::size_t(w) * 4;
        if (bits == 24) {
            for (std::int32_t x = 0; x < w; ++x, p += 3, q += 4) {
                q[0] = std::uint8_t(p[2]);
                q[1] = std::uint8_t(p[1]);
                q[2] = std::uint8_t(p[0]);
                q[3] = 255;
            }
            continue;
        }
        for (std::int32_t x = 0; x < w; ++x, p += 4, q += 4) {
            std::uint32_t v;
            std::memcpy(&v, p, 4);  // little-endian machine
            for (int c = 0; c < 4; ++c) q[c] = std::uint8_t((v >> shifts[c]) & 0xFF);
        }
    }
    // The caller's width and height are set only here, so they keep their old values when decoding
    // throws.
    width = w;
    height = int(h);
    return out;
}

} // namespace

std::vector<std::uint8_t> DecodeBmp32(std::string_view b, int& width, int& height) { return DecodeBmpOf(b, width, height, false); }

std::vector<std::uint8_t> DecodeBmpPicture(std::string_view b, int& width, int& height) { return DecodeBmpOf(b, width, height, true); }

} // namespace quillora
