#include "mainwindow/CommandLine.h"

#include "files/DocumentPolicy.h"
#include "foundation/Formatting.h"

#include <filesystem>

namespace quillora {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

bool HexColorToRGB(std::string_view text, int& red, int& green, int& blue)
{
    if (text.size() != 6) return false;
    int v[6];
    for (int i = 0; i < 6; ++i)
        if ((v[i] = HexDigit(text[std::size_t(i)])) < 0) return false;
    red = v[0] * 16 + v[1];
    green = v[2] * 16 + v[3];
    blue = v[4] * 16 + v[5];
    return true;
}

TCommandLineRequest ParseCommandLine(const std::vector<std::string>& params)
{
    TCommandLineRequest r;
    if (params.size() == 1) {
        const std::string document = ArtworkBaseName(params[0]) + ".qaw";
        std::error_code ec;
        if (std::filesystem::is_regular_file(document, ec)) {
            r.Kind = TCommandLineRequest::ckLoadArtwork;
            r.Argument = params[0];
        }
    } else if (params.size() == 2 && params[0] == "-c") {
        r.Kind = TCommandLineRequest::ckColor;
        r.Argument = params[1];
    }
    return r;
}

bool HasBenchSwitch(const std::vector<std::string>& params)
{
    for (const std::string& p : params)
        if (p.size() == 6 && (p[0] == '-' || p[0] == '/') && SameTextIgnoreCase(std::string_view(p).substr(1), "bench"))
            return true;
    return false;
}

} // namespace quillora
