// Pictures of the map commands: any bytes are decoded as PNG, JPEG or BMP (by their first bytes)
// and as the BMP form of exchange documents, or refused with EQuilloraError; the picture rule
// holds before anything is allocated (a GPU of 4096 texels a side here).

#include "FuzzInput.h"
#include "files/BmpFile.h"
#include "files/ImageFiles.h"
#include "foundation/QuilloraError.h"

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::Text(data, size);
    try {
        const TBitmap32 picture = DecodeImage(bytes, 4096);
        QUILLORA_FUZZ_CHECK(picture.Width() <= 4096 && picture.Height() <= 4096);
    } catch (const EQuilloraError&) {
    }
    try {
        int w = 0, h = 0;
        (void)DecodeBmp32(bytes, w, h);
    } catch (const EQuilloraError&) {
    }
    return 0;
}
