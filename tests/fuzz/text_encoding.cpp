// Text encodings: every conversion is total where it promises to be, and round trips hold.

#include "FuzzInput.h"
#include "foundation/TextEncoding.h"

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::Text(data, size);
    const std::string fromCodePage = Cp1252ToUtf8(bytes);
    QUILLORA_FUZZ_CHECK(IsValidUtf8(fromCodePage));
    // Getting the same bytes back needs a separate code point for each of the 256 byte values,
    // including the five Windows-1252 leaves unassigned.
    QUILLORA_FUZZ_CHECK(Utf8ToCp1252(fromCodePage) == bytes);
    // One input can pass in one order and not the other: bytes D8 00 are a lone surrogate read
    // big-endian but U+00D8 read little-endian.
    for (const bool bigEndian : {false, true}) {
        std::string text;
        if (Utf16ToUtf8(bytes, bigEndian, text)) {
            QUILLORA_FUZZ_CHECK(IsValidUtf8(text));
            QUILLORA_FUZZ_CHECK(Utf8ToUtf16(text, bigEndian) == bytes);
        }
        if (IsValidUtf8(bytes)) {
            std::string back;
            QUILLORA_FUZZ_CHECK(Utf16ToUtf8(Utf8ToUtf16(bytes, bigEndian), bigEndian, back) && back == bytes);
        }
    }
    (void)Utf8ToCp1252(bytes);
    return 0;
}
