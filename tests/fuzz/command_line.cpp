// The command line: any parameters (the input split at NUL bytes) are sorted into documents to
// hand over and switches to keep, read as the window's request, and the colour of "-c" checked.
// Documents handed over are absolute; a colour is read only from exactly six digits 0-9, A-F.

#include "FuzzInput.h"
#include "mainwindow/CommandLine.h"
#include "platform/InstanceMessage.h"

#include <vector>

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args;
    std::string_view rest = fuzz::Text(data, size);
    while (!rest.empty() && args.size() < 64) {
        const std::size_t end = rest.find('\0');
        args.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::vector<std::string> documents, dropped;
    SplitForwardedArguments(args, "/work/folder", documents, dropped);
    QUILLORA_FUZZ_CHECK(documents.size() + dropped.size() <= args.size() + 1);
    // Every document goes over as an absolute path; "-c" goes with its colour text as it stands.
    for (std::size_t i = 0; i < documents.size(); ++i) {
        if (documents[i] == "-c" && i + 1 < documents.size()) {
            ++i;
            continue;
        }
        QUILLORA_FUZZ_CHECK(!documents[i].empty() && documents[i].front() == '/');
    }
    (void)HasBenchSwitch(args);
    const TCommandLineRequest request = ParseCommandLine(args);
    if (request.Kind == TCommandLineRequest::ckColor) {
        int r = -1, g = -1, b = -1;
        if (HexColorToRGB(request.Argument, r, g, b)) {
            QUILLORA_FUZZ_CHECK(request.Argument.size() == 6);
            QUILLORA_FUZZ_CHECK(r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255);
        } else {
            QUILLORA_FUZZ_CHECK(r == 0 && g == 0 && b == 0);  // a refused text reads as black, never as a colour
        }
    }
    return 0;
}
