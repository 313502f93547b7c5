#include "platform/HexColor.h"

namespace quillora {

namespace {

int HexDigit(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; }

} // namespace

bool IsHexText(std::string_view text)
{
    for (char c : text)
        if (HexDigit(c) < 0) return false;
    return true;
}

bool HexColorToRGB(std::string_view text, int& r, int& g, int& b)
{
    r = g = b = 0;
    if (text.size() != 6 || !IsHexText(text)) return false;
    r = HexDigit(text[0]) * 16 + HexDigit(text[1]);
    g = HexDigit(text[2]) * 16 + HexDigit(text[3]);
    b = HexDigit(text[4]) * 16 + HexDigit(text[5]);
    return true;
}

} // namespace quillora
