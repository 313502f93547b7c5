// File-name helpers on names from files (artwork and recording names, masks).

#include "FuzzInput.h"
#include "foundation/Files.h"

using namespace quillora;

// Splits the input at its first newline into a file name and a mask list, then runs the name
// helpers on them, mostly just to see that they return.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::Text(data, size);
    const std::size_t cut = text.find('\n');
    const std::string_view name = text.substr(0, cut);
    // "a1.png\n*.png" gives the masks "*.png". Without a newline the name is the whole text, and
    // npos + 1 would wrap to 0 and make the masks the whole text too.
    const std::string_view masks = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    std::string base, ext;
    int number = 0;
    SplitNumberedFileName(name, base, ext, number);
    QUILLORA_FUZZ_CHECK(number >= 0);
    (void)NextNumberedFileName(name);
    (void)ExtractFileNameAnySlash(name);
    (void)ExtractFilePath(name);
    (void)ExtractFileExt(name);
    (void)IncludeTrailingPathDelimiter(name);
    (void)MatchesAnyMask(name, masks);
    return 0;
}
