// PNG pictures: any bytes are decoded or refused with EQuilloraError; the picture rule holds
// before anything is allocated (a GPU of 4096 texels a side here).

#include "FuzzInput.h"
#include "foundation/Bitmap32.h"
#include "foundation/QuilloraError.h"

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TBitmap32 bitmap;
    bool alpha = false;
    try {
        LoadPNGIntoBitmap32(bitmap, std::span(data, size), alpha, 4096);
        QUILLORA_FUZZ_CHECK(bitmap.Width() <= 4096 && bitmap.Height() <= 4096);
    } catch (const EQuilloraError&) {
    }
    return 0;
}
