// libFuzzer target: any bytes as artwork information, in the INI form and the older text form.
// Corpus: tests/files/corpus/ini.
#include "engine/artwork/ArtworkInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const quillora::TArtworkInfoContent current;
    try {
        quillora::ReadArtworkInfoText(bytes, current);
    } catch (const quillora::EQuilloraError&) {
    }
    try {
        quillora::ReadArtworkInfoPlainText(bytes, current);
    } catch (const quillora::EQuilloraError&) {
    }
    return 0;
}
