#pragma once
// What a second start hands to the running program: its documents, nothing else. The message is
// "QDOC", the payload length (uint32, little-endian), then per document its length (uint32) and
// its absolute path in UTF-8. Switches of the command line stay with the process that got them:
// a forwarded "-bench" would run the benchmark on the first program's artwork.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

inline constexpr std::size_t InstanceMessageHeaderSize = 8;
inline constexpr std::uint32_t MaxInstancePayload = 64 * 1024;
inline constexpr std::size_t MaxInstanceDocuments = 256;
inline constexpr std::size_t MaxInstancePathBytes = 4096;
inline constexpr std::size_t MaxInstanceColourBytes = 64;  // the text after "-c"

// What a command line (parameters 1..n) hands to the running program: its documents, made
// absolute against workingFolder, and "-c" with its colour as they stand, in their order;
// everything else goes to dropped: the other switches ("-bench") and the command words "debug",
// "comp", "testintel".
void SplitForwardedArguments(const std::vector<std::string>& arguments, const std::string& workingFolder,
                             std::vector<std::string>& documents, std::vector<std::string>& dropped);

// Throws EQuilloraError when the documents exceed the limits above.
std::string EncodeInstanceMessage(const std::vector<std::string>& documents);
// The payload length a header announces; nullopt for a wrong magic or a payload above the cap.
std::optional<std::uint32_t> InstancePayloadLength(std::string_view header);
// The documents (and a colour request "-c", colour) of a whole payload; nullopt when it is
// malformed (lengths that do not add up, too many entries, a path that is not absolute, empty,
// too long, or not UTF-8, or holds NUL; "-c" without a colour, or a colour text too long).
std::optional<std::vector<std::string>> DecodeInstancePayload(std::string_view payload);

} // namespace quillora
