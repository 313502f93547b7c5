#pragma once
// Byte-level text encodings of the files we read: UTF-8 and the Western Windows code page
// (1252) that older settings and artwork files were written in.

#include <string>
#include <string_view>

namespace quillora {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Code page 1252 bytes to UTF-8. The five bytes the code page leaves undefined map to the
// C1 controls of the same value, so every byte string survives a round trip.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 to code page 1252; characters the code page lacks become '?'.
// Malformed UTF-8 bytes are taken as code page 1252 bytes themselves.
std::string Utf8ToCp1252(std::string_view utf8);

// UTF-16 bytes (no byte-order mark) to UTF-8; false, with out untouched, for an odd byte count
// or an unpaired surrogate.
bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& out);
// UTF-8 to UTF-16 bytes; malformed UTF-8 bytes are taken as code page 1252 characters.
std::string Utf8ToUtf16(std::string_view utf8, bool bigEndian);

} // namespace quillora
