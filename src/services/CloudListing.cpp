/*
 * Turns the text of an MLSD directory listing into file entries. ParseMLSDListing goes through the
 * text line by line and lets ParseMLSDLine read each one; an entry of type "file" is kept when its
 * name passes first the masks and then IsPlainRemoteName. Names that fail only that last test are
 * gathered in Skipped.
 */
#include "services/CloudFTP.h"

#include "foundation/Files.h"

#include <cstdlib>
#include <sstream>

namespace quillora {

namespace {

std::string FtpToLower(std::string s)
{
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    return s;
}

} // namespace

bool IsPlainRemoteName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (unsigned char ch : name)
        if (ch < 0x20 || ch == 0x7f || ch == '/' || ch == '\\') return false;
    return true;
}

bool ParseMLSDLine(const std::string& line, std::string& type, TCloudEntry& entry)
{
    // "fact=value;fact=value; name": the name follows the first "; ".
    const auto split = line.find("; ");
    if (split == std::string::npos) return false;
    entry = {};
    type.clear();
    // "Type=file;Size=120; a b.jpg" gives type "file", Size 120 and Name "a b.jpg"; spaces inside
    // the name survive.
    entry.Name = line.substr(split + 2);
    std::istringstream facts(line.substr(0, split));
    for (std::string fact; std::getline(facts, fact, ';');) {
        const auto eq = fact.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = FtpToLower(fact.substr(0, eq));
        const std::string value = fact.substr(eq + 1);
        if (key == "type") type = FtpToLower(value);
        else if (key == "size") entry.Size = std::strtoll(value.c_str(), nullptr, 10);
        else if (key == "modify") entry.Modified = value;
    }
    return !entry.Name.empty();
}

TCloudListing ParseMLSDListing(const std::string& text, const std::string& masks)
{
    TCloudListing r;
    std::istringstream lines(text);
    int index = 0;
    for (std::string line; std::getline(lines, line); ++index) {
        // getline cuts at the line feed only, so the carriage return of a CRLF ending would
        // otherwise stay on the name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string type;
        TCloudEntry entry;
        if (!ParseMLSDLine(line, type, entry) || type != "file") continue;
        // Dropped lines count too: a file on the second line has Index 1 even when the first was a
        // folder.
        entry.Index = index;
        if (!MatchesAnyMask(entry.Name, masks)) continue;
        if (!IsPlainRemoteName(entry.Name)) {
            r.Skipped.push_back(entry.Name);
            continue;
        }
        r.Files.push_back(std::move(entry));
    }
    r.Ok = true;
    return r;
}

} // namespace quillora
