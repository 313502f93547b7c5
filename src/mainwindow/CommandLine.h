#pragma once
// What a command line asks of the main window (the program's own parameters, or those a second
// start forwarded), and the colour text it may carry. No widgets: tested without a display.

#include "platform/HexColor.h"  // HexColorToRGB: the colour text of "-c"

#include <string>
#include <string_view>
#include <vector>

namespace quillora {


struct TCommandLineRequest {
    enum TKind {
        ckNone,          // nothing to do (no parameter, three parameters, "-C", ...)
        ckLoadArtwork,   // one parameter naming an artwork document
        ckRecording,     // one parameter naming a stroke file or painting recording (.qst, .qpt)
        ckColor,         // "-c" and a colour text (not yet checked: see HexColorToRGB)
    };
    TKind Kind = ckNone;
    std::string Argument;
};

// One parameter P: a load when the document ArtworkBaseFileName(P) + ".qaw" exists (an unpacked
// artwork folder alone loads nothing); a recording (".qst" or ".qpt" in any case) when that file
// exists. Two parameters with the first exactly "-c": a colour.
TCommandLineRequest ParseCommandLine(const std::vector<std::string>& params);

// The switch name ("-" or "/" before it, any case) is among the parameters.
bool HasCmdLineSwitch(const std::vector<std::string>& params, std::string_view name);
inline bool HasBenchSwitch(const std::vector<std::string>& params) { return HasCmdLineSwitch(params, "bench"); }

} // namespace quillora
