#pragma once
// File-name patterns of numbered frames: the index enclosed in a name ("f[2].png") is found and
// written again zero-padded ("f[0002].png"), so that frames sort by name. FormatFilenames renames
// a folder's frames after the pattern: every rename is planned first, a target that exists or that
// two files would share is refused and reported, and no rename ever replaces a file.

#include <functional>
#include <string>
#include <vector>

namespace quillora {

enum class TOutputPrefixType : std::uint8_t { ptFormattedIndex, ptJustEnclosure };
enum class TOutputPos : std::uint8_t { opOriginal, opFront, opEnd };

struct TFilenameRenameResult {
    int Renamed = 0;
    std::vector<std::string> Failures;  // "\"old\" -> \"new\" (why)"
    std::string Message;                // the error box's text, "" when all went well
};

struct TFilenameFormatter {
    std::string LeftEnclosureIn = "[", RightEnclosureIn = "]";
    int IndexDigits = 4;
    bool RemoveDetected = true;
    std::string LeftEnclosureOut = "[", RightEnclosureOut = "]";
    bool AttachFormattedIndex = true;
    TOutputPrefixType OutputPrefixType = TOutputPrefixType::ptFormattedIndex;
    TOutputPos OutputPos = TOutputPos::opOriginal;
    // A detected index that is not a number ("f[ab].png"): the conversion error.
    std::function<void(const std::string&)> OnError;

    void Init() { *this = TFilenameFormatter{}; }
    std::string FormatFilename(const std::string& filename) const;
    std::string ProcessFilename(const std::string& inputStr, int index, const std::string& lSubStrFound,
                                bool removeDetected, bool attachFormattedIndex) const;
    // Renames each file of the list to its formatted name (see the file comment).
    TFilenameRenameResult FormatFilenames(const std::vector<std::string>& dirList) const;
};

// "Filename cannot contain the following characters: /\:"?*<>|" for an enclosure holding one of
// them, else "".
std::string CheckEnclosure(const std::string& text);

} // namespace quillora
