// Messages from a second start: any bytes as a header and payload are read or refused; the
// documents read are absolute, non-empty paths within the limits, and encoding them again gives
// a message that reads back to the same documents.

#include "FuzzInput.h"
#include "foundation/QuilloraError.h"
#include "platform/InstanceMessage.h"

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::Text(data, size);
    if (bytes.size() >= InstanceMessageHeaderSize) {
        if (const auto length = InstancePayloadLength(bytes.substr(0, InstanceMessageHeaderSize)))
            QUILLORA_FUZZ_CHECK(*length <= MaxInstancePayload);
    }
    const std::string_view payload = bytes.size() > InstanceMessageHeaderSize ? bytes.substr(InstanceMessageHeaderSize) : bytes;
    const auto documents = DecodeInstancePayload(payload);
    if (!documents) return 0;
    QUILLORA_FUZZ_CHECK(documents->size() <= MaxInstanceDocuments);
    for (const std::string& d : *documents) {
        QUILLORA_FUZZ_CHECK(!d.empty() && d.front() == '/' && d.size() <= MaxInstancePathBytes);
        QUILLORA_FUZZ_CHECK(d.find('\0') == std::string::npos);
    }
    std::string message;
    try {
        message = EncodeInstanceMessage(*documents);
    } catch (const EQuilloraError&) {
        return 0;
    }
    QUILLORA_FUZZ_CHECK(message.size() >= InstanceMessageHeaderSize);
    const auto length = InstancePayloadLength(std::string_view(message).substr(0, InstanceMessageHeaderSize));
    QUILLORA_FUZZ_CHECK(length && *length == message.size() - InstanceMessageHeaderSize);
    QUILLORA_FUZZ_CHECK(DecodeInstancePayload(std::string_view(message).substr(InstanceMessageHeaderSize)) == documents);
    return 0;
}
