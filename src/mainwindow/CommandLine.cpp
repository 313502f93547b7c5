/*
 * Sorts a start's parameters into one request by their number and form, asking the file system
 * whether a lone parameter names something to open. The switch search is independent of that and
 * looks through the whole list.
 */
#include "mainwindow/CommandLine.h"

#include "files/DocumentPolicy.h"
#include "foundation/Formatting.h"

#include <cctype>
#include <filesystem>

namespace quillora {

TCommandLineRequest ParseCommandLine(const std::vector<std::string>& params)
{
    TCommandLineRequest r;
    if (params.size() == 1) {
        std::string ext = std::filesystem::path(params[0]).extension().string();
        for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
        std::error_code ec;
        // A recording extension settles the matter here: when the file is missing the request
        // stays ckNone, and no artwork of that name is looked for.
        if (ext == ".QST" || ext == ".QPT") {
            if (std::filesystem::is_regular_file(params[0], ec)) {
                r.Kind = TCommandLineRequest::ckRecording;
                r.Argument = params[0];
            }
            return r;
        }
        const std::string document = ArtworkBaseName(params[0]) + ".qaw";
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

bool HasCmdLineSwitch(const std::vector<std::string>& params, std::string_view name)
{
    // The length test allows exactly one prefix character and keeps p[0] within the string:
    // "/BENCH" matches "bench", "--bench" does not.
    for (const std::string& p : params)
        if (p.size() == name.size() + 1 && (p[0] == '-' || p[0] == '/') && SameTextIgnoreCase(std::string_view(p).substr(1), name))
            return true;
    return false;
}

} // namespace quillora
