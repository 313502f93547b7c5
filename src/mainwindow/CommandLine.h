#pragma once
// What a command line asks of the main window (the program's own parameters, or those a second
// start forwarded), and the colour text it may carry. No widgets: tested without a display.

#include <string>
#include <string_view>
#include <vector>

namespace quillora {

// Exactly six characters 0-9 and A-F (upper case) give red, green and blue from the three
// pairs; anything else is refused (false) and the outputs are left as they were.
bool HexColorToRGB(std::string_view text, int& red, int& green, int& blue);

struct TCommandLineRequest {
    enum TKind {
        ckNone,          // nothing to do (no parameter, three parameters, "-C", ...)
        ckLoadArtwork,   // one parameter naming an artwork document
        ckColor,         // "-c" and a colour text (not yet checked: see HexColorToRGB)
    };
    TKind Kind = ckNone;
    std::string Argument;
};

// One parameter P: a load when the document ArtworkBaseFileName(P) + ".qaw" exists (an unpacked
// artwork folder alone loads nothing). Two parameters with the first exactly "-c": a colour.
TCommandLineRequest ParseCommandLine(const std::vector<std::string>& params);

// The switch "bench" ("-" or "/" before it, any case) is among the parameters.
bool HasBenchSwitch(const std::vector<std::string>& params);

} // namespace quillora
