#pragma once
// The checks of a texture dump's header against its file, made before any texel is read or any
// texture touched: no GL here, so the readers of outside files can be tried on any bytes.

#include "foundation/QuilloraError.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillora {

// A texture dump that does not fit the map it is loaded into: wrong size in its header, a file
// length other than the header promises.
class EBadDumpError : public EQuilloraError {
public:
    using EQuilloraError::EQuilloraError;
};

// The largest side a dump may give a texture of its own size (the underlay and overlay).
inline constexpr int MaxDumpSide = 16384;
// Width and height as little-endian int32.
inline constexpr int DumpHeaderSize = 8;

// What a dump must be to load into a map.
struct TDumpExpectation {
    // The map's size; 0 x 0: the dump gives the size (1..MaxDumpSide a side), which the map takes.
    int Width = 0, Height = 0;
    std::string MapLabel;       // names the map in messages
    int TexelBytes = 4;         // one texel as it travels (4 channels of 1, 2 or 4 bytes)
    bool QuarterTiles = false;  // 16 tiles of exactly (W/4) x (H/4) texels, as older documents laid them
    bool WholeTiles = false;    // a 4 x 4 grid of tiles that must hold every texel: sides multiples of 4
};

struct TDumpSize {
    int Width = 0, Height = 0;
};

// Bytes of the dump file of a width x height map under the expectation's layout.
std::int64_t DumpFileBytes(int width, int height, const TDumpExpectation& e);
// The size a dump's header gives, checked against the file's length and the expectation.
// header holds the file's first bytes (at least DumpHeaderSize of them when the file has them).
// Throws EBadDumpError naming the problem.
TDumpSize CheckDumpHeader(std::string_view header, std::int64_t fileBytes, const TDumpExpectation& e);

} // namespace quillora
