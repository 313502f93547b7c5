// Pictures read from a file as the map commands and imports read them: the file is checked
// (a regular file within the size cap) and decoded, or refused with EQuilloraError; a picture
// never exceeds the side asked for.

#include "FuzzInput.h"
#include "files/ImageFiles.h"
#include "foundation/QuilloraError.h"

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = fuzz::ScratchFolder() + "picture.png";
    fuzz::WriteFile(file, fuzz::Text(data, size));
    for (const int maxSide : {16, 4096}) {
        try {
            const TBitmap32 picture = ReadPictureFile(file, maxSide);
            QUILLORA_FUZZ_CHECK(picture.Width() >= 1 && picture.Height() >= 1);
            QUILLORA_FUZZ_CHECK(picture.Width() <= maxSide && picture.Height() <= maxSide);
        } catch (const EQuilloraError&) {
        }
    }
    return 0;
}
