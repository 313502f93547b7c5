#pragma once
// 32-bit BMP pictures with alpha (a BITMAPV4 header with bit-field masks), rows bottom first:
// the exchange form of 8-bit maps, lossless for them, and a picture format of the map commands.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillora {

// texels: RGBA bytes, row 0 first (the bottom row of the picture).
std::string EncodeBmp32(int width, int height, std::span<const std::uint8_t> rgba);
// Decodes a 32-bit BMP (bit-field or plain; bottom-up or top-down) into RGBA bytes, row 0 at
// the bottom. Throws EBadDumpError for anything else or a file shorter than its header says.
std::vector<std::uint8_t> DecodeBmp32(std::string_view bytes, int& width, int& height);
// The same for pictures brought in by the user: 32-bit ones and plain 24-bit ones (opaque).
std::vector<std::uint8_t> DecodeBmpPicture(std::string_view bytes, int& width, int& height);

} // namespace quillora
