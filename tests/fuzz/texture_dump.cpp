// Texture dumps' header and size checks: any bytes as a dump file, against a map whose size,
// texel size and tile layout come from the first bytes. A dump is refused with EBadDumpError or
// accepted only when its header's size is the map's (or within 1..MaxDumpSide for a map that
// takes the dump's size) and the file holds exactly the bytes that size needs.

#include "FuzzInput.h"
#include "engine/gpu/DumpHeader.h"

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5) return 0;
    TDumpExpectation e;
    const bool ownSize = data[0] & 1;
    if (!ownSize) {
        e.Width = 1 + data[1] % 64;
        e.Height = 1 + data[2] % 64;
        e.MapLabel = "Ly00/Ly0PaintMap";
    }
    const int channelBytes[] = {1, 2, 4, 4};
    e.TexelBytes = 4 * channelBytes[(data[0] >> 1) & 3];
    e.QuarterTiles = (data[0] >> 3) & 1;
    e.WholeTiles = !e.QuarterTiles && ((data[0] >> 4) & 1);
    // The file's length as the loader stats it: the bytes given, or a claimed length when bit 5
    // is set (a file larger than what is read of it).
    const std::string_view file = fuzz::Text(data + 4, size - 4);
    std::int64_t fileBytes = std::int64_t(file.size());
    if ((data[0] >> 5) & 1) fileBytes = std::int64_t(data[3]) << (data[1] % 40);
    try {
        const TDumpSize s = CheckDumpHeader(file.substr(0, std::min<std::size_t>(file.size(), DumpHeaderSize)), fileBytes, e);
        QUILLORA_FUZZ_CHECK(s.Width >= 1 && s.Height >= 1 && s.Width <= MaxDumpSide && s.Height <= MaxDumpSide);
        if (!ownSize) QUILLORA_FUZZ_CHECK(s.Width == e.Width && s.Height == e.Height);
        QUILLORA_FUZZ_CHECK(fileBytes == DumpFileBytes(s.Width, s.Height, e));
        if (e.WholeTiles) QUILLORA_FUZZ_CHECK(s.Width % 4 == 0 && s.Height % 4 == 0);
    } catch (const EBadDumpError&) {
    }
    return 0;
}
