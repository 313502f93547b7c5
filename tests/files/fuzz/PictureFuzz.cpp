// libFuzzer target: any bytes as a picture of the map commands (PNG, JPEG, BMP by their first
// bytes) and as the BMP form of exchange documents.
#include "files/BmpFile.h"
#include "files/ImageFiles.h"
#include "foundation/QuilloraError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        quillora::DecodeImage(bytes);
    } catch (const quillora::EQuilloraError&) {
    }
    try {
        int w = 0, h = 0;
        quillora::DecodeBmp32(bytes, w, h);
    } catch (const quillora::EQuilloraError&) {
    }
    return 0;
}
