// The artwork information file: any bytes are read or refused with EQuilloraError.

#include "FuzzInput.h"
#include "engine/artwork/ArtworkInfo.h"
#include "foundation/QuilloraError.h"

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TArtworkInfoContent current;
    try {
        const TArtworkInfoContent read = ReadArtworkInfoText(fuzz::Text(data, size), current);
        (void)WriteArtworkInfoText(read, 28);
    } catch (const EQuilloraError&) {
    }
    try {
        (void)ReadArtworkInfoPlainText(fuzz::Text(data, size), current);
    } catch (const EQuilloraError&) {
    }
    return 0;
}
