/*
 * Renames files by finding a number between two enclosing strings in each name and writing it back
 * in another form and place. FormatFilenames plans every target through FormatFilename, which
 * splits off folder and extension, parses the number and lets ProcessFilename rebuild the stem.
 * Only after the whole plan exists are files renamed, one by one in list order. A failure on one
 * file is recorded and the rest still go ahead.
 */
#include "files/FilenameFormatter.h"

#include <stdio.h>  // renameat2
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace quillora {

namespace fs = std::filesystem;

namespace {

std::string Trim(const std::string& s)
{
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

} // namespace

// An empty result means the text is acceptable; otherwise it is the message to show.
std::string CheckEnclosure(const std::string& text)
{
    static const std::string bad = "/\\:\"?*<>|";
    if (text.find_first_of(bad) != std::string::npos) return "Filename cannot contain the following characters: " + bad;
    return "";
}

std::string TFilenameFormatter::ProcessFilename(const std::string& inputStr, int indexValue,
                                                const std::string& lSubStrFound, bool removeDetected,
                                                bool attachFormattedIndex) const
{
    const auto found = lSubStrFound.empty() ? std::string::npos : inputStr.find(lSubStrFound);
    // The position is 1-based and taken before anything is removed; 0 means not found, which
    // opOriginal treats as the front.
    const int position = found == std::string::npos ? 0 : int(found) + 1;
    std::string name = inputStr;
    if (removeDetected && !lSubStrFound.empty()) {
        // The search resumes where the text was cut, so every further occurrence after that point
        // goes too.
        for (auto at = name.find(lSubStrFound); at != std::string::npos; at = name.find(lSubStrFound, at))
            name.erase(at, lSubStrFound.size());
        name = Trim(name);
    }
    if (!attachFormattedIndex) return name;
    std::string index;
    if (OutputPrefixType == TOutputPrefixType::ptFormattedIndex) {
        index = std::to_string(indexValue < 0 ? -indexValue : indexValue);
        // Zeros pad the digits alone and the sign comes afterwards: with IndexDigits 3, -7 becomes
        // "-007".
        if (int(index.size()) < IndexDigits) index.insert(0, std::size_t(IndexDigits) - index.size(), '0');
        if (indexValue < 0) index.insert(0, "-");
    }
    const std::string part = LeftEnclosureOut + index + RightEnclosureOut;
    switch (OutputPos) {
    case TOutputPos::opOriginal: {
        // Removal and trimming can leave the name shorter than the old position. "Sketch (7)"
        // gives position 8, but the name is now "Sketch", so the offset 7 is clamped to 6.
        const std::size_t at = position <= 0 ? 0 : std::min(name.size(), std::size_t(position - 1));
        return name.substr(0, at) + part + name.substr(at);
    }
    case TOutputPos::opFront: return part + name;
    case TOutputPos::opEnd: return name + part;
    }
    return name;
}

std::string TFilenameFormatter::FormatFilename(const std::string& filename) const
{
    const fs::path p(filename);
    const std::string folder = p.has_parent_path() ? p.parent_path().string() + "/" : "";
    const std::string stem = p.stem().string(), ext = p.extension().string();
    std::string text;
    std::string detected = LeftEnclosureIn + RightEnclosureIn;
    const auto l = LeftEnclosureIn.empty() ? std::string::npos : stem.find(LeftEnclosureIn);
    if (l != std::string::npos) {
        // Searching past the left enclosure lets both be the same string: with "_" on each side,
        // "a_12_" yields "12".
        const auto r = RightEnclosureIn.empty() ? std::string::npos : stem.find(RightEnclosureIn, l + LeftEnclosureIn.size());
        if (r != std::string::npos) {
            text = stem.substr(l + LeftEnclosureIn.size(), r - l - LeftEnclosureIn.size());
            detected = LeftEnclosureIn + text + RightEnclosureIn;
        }
    }
    int index = 0;
    if (!text.empty()) {
        try {
            std::size_t used = 0;
            const long v = std::stol(text, &used);
            // stol stops quietly at the first non-digit, so "7b" is caught by the used count. The
            // lower bound leaves out -2147483648, which ProcessFilename could not negate in an
            // int.
            if (used != text.size() || v < -2147483647L || v > 2147483647L) throw std::invalid_argument(text);
            index = int(v);
        } catch (const std::exception&) {
            if (OnError) OnError("'" + text + "' is not a valid integer value");
            index = 0;
            // With nothing detected, the unparsable text stays in the name and index 0 is used.
            detected.clear();
        }
    }
    return folder + ProcessFilename(stem, index, detected, RemoveDetected, AttachFormattedIndex) + ext;
}

TFilenameRenameResult TFilenameFormatter::FormatFilenames(const std::vector<std::string>& dirList) const
{
    TFilenameRenameResult r;
    // Plan: every target, then refuse targets that exist already or that two files would share.
    std::vector<std::pair<std::string, std::string>> plan;
    std::map<std::string, int> uses;
    for (const auto& f : dirList) {
        plan.emplace_back(f, FormatFilename(f));
        // Files already bearing their target name count too, so no other file can claim it.
        ++uses[plan.back().second];
    }
    const auto fail = [&](const std::string& from, const std::string& to, const std::string& why) {
        r.Failures.push_back("\"" + fs::path(from).filename().string() + "\" -> \"" + fs::path(to).filename().string() +
                             "\" (" + why + ")");
    };
    for (const auto& [from, to] : plan) {
        if (from == to) continue;
        std::error_code ec;
        if (uses[to] > 1) {
            fail(from, to, "another file takes the same name");
            continue;
        }
        // symlink_status does not follow links, so even a dangling link blocks the name. The test
        // runs at each file's turn, so a name freed by an earlier rename is available.
        if (fs::exists(fs::symlink_status(to, ec))) {
            fail(from, to, "a file of that name exists");
            continue;
        }
        // No-replace rename: a file that appeared meanwhile is never overwritten.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            fail(from, to, std::strerror(errno));
            continue;
        }
        ++r.Renamed;
    }
    // Message stays empty when nothing failed.
    if (!r.Failures.empty()) {
        const std::string folder = dirList.empty() ? "" : fs::path(dirList.front()).parent_path().string();
        r.Message = "When processing folder " + folder + ", cannot rename " + std::to_string(r.Failures.size()) +
                    " file(s) (out of " + std::to_string(dirList.size()) + "):";
        for (const auto& f : r.Failures) r.Message += "\n" + f;
    }
    return r;
}

} // namespace quillora
