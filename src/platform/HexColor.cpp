#include "platform/HexColor.h"

namespace quillora {

namespace {

int HexDigit(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; }

} // namespace

bool IsHexText(std::string_view Text)
{
    for (char c : Text)
        if (HexDigit(c) < 0) return false;
    return true;
}

bool HexColorToRGB(std::string_view Text, int& R, int& G, int& B)
{
    R = G = B = 0;
    if (Text.size() != 6 || !IsHexText(Text)) return false;
    R = HexDigit(Text[0]) * 16 + HexDigit(Text[1]);
    G = HexDigit(Text[2]) * 16 + HexDigit(Text[3]);
    B = HexDigit(Text[4]) * 16 + HexDigit(Text[5]);
    return true;
}

} // namespace quillora
