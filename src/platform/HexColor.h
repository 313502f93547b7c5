#pragma once
// Colours written as six hexadecimal digits, upper case: the command line's colour option and
// the colour-capture bridge.

#include <string_view>

namespace quillora {

// "FF8000" gives 255, 128, 0 and true. Anything else ("ff8000", "#FF8000", "FF800") gives
// 0, 0, 0 and false: a caller can tell black from a bad text.
bool HexColorToRGB(std::string_view text, int& r, int& g, int& b);
// True when every character is 0-9 or A-F; true for the empty text.
bool IsHexText(std::string_view text);

} // namespace quillora
