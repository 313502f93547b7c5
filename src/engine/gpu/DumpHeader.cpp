#include "engine/gpu/DumpHeader.h"

namespace quillora {

namespace {

std::int32_t GetInt32LE(std::string_view b, std::size_t at)
{
    const auto u = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(b[at + i])); };
    return std::int32_t(u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24));
}

} // namespace

std::int64_t DumpFileBytes(int width, int height, const TDumpExpectation& e)
{
    const std::int64_t texels = e.QuarterTiles ? 16 * std::int64_t(width / 4) * std::int64_t(height / 4)
                                               : std::int64_t(width) * std::int64_t(height);
    return DumpHeaderSize + texels * e.TexelBytes;
}

TDumpSize CheckDumpHeader(std::string_view header, std::int64_t fileBytes, const TDumpExpectation& e)
{
    if (header.size() < std::size_t(DumpHeaderSize) || fileBytes < DumpHeaderSize)
        throw EBadDumpError("the dump ends inside its " + std::to_string(DumpHeaderSize) + "-byte header");
    const int w = GetInt32LE(header, 0), h = GetInt32LE(header, 4);
    const std::string size = std::to_string(w) + " x " + std::to_string(h);
    if (e.Width == 0 && e.Height == 0) {
        if (w < 1 || h < 1 || w > MaxDumpSide || h > MaxDumpSide)
            throw EBadDumpError("the dump's size " + size + " lies outside 1.." + std::to_string(MaxDumpSide));
    } else if (w != e.Width || h != e.Height) {
        throw EBadDumpError("the dump holds " + size + " texels, the map " + e.MapLabel + " is " + std::to_string(e.Width) +
                            " x " + std::to_string(e.Height));
    }
    const std::int64_t want = DumpFileBytes(w, h, e);
    if (fileBytes != want)
        throw EBadDumpError("the dump of " + size + " texels holds " + std::to_string(fileBytes) + " bytes instead of " +
                            std::to_string(want));
    if (e.WholeTiles && (w % 4 != 0 || h % 4 != 0)) throw EBadDumpError("a dump of " + size + " texels cannot be laid out in tiles");
    return {w, h};
}

} // namespace quillora
