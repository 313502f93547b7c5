#pragma once
// Preset-set files written by the tests the way the panels write them: "Main" with the count,
// then one "Profile <n>" section per profile; control keys scrambled for the kinds that do.

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Formatting.h"
#include "params/ProfileSet.h"

namespace quillora::test {

struct TProfileText {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Controls;   // "<Control>_<Property>" = text
    std::vector<std::pair<std::string, std::string>> Named = {};  // written as they stand
};

// The set's text with CR LF line ends; count is written as given ("" writes the real count).
inline std::string ProfileSetText(const TProfileKind& kind, const std::vector<TProfileText>& profiles, std::string count = "")
{
    if (count.empty()) count = std::to_string(profiles.size());
    std::string text = "[Main]\r\nProfile Count=" + count + "\r\nProfile Last Used=0\r\n";
    for (std::size_t n = 0; n < profiles.size(); ++n) {
        text += "[" + TProfileSet::SectionName(int(n)) + "]\r\nName=" + profiles[n].Name + "\r\n";
        for (const auto& [key, value] : profiles[n].Controls)
            text += (kind.ScrambledKeys ? EncryptString(key, ProfileKeyScrambleKey) : key) + "=" + value + "\r\n";
        for (const auto& [key, value] : profiles[n].Named) text += key + "=" + value + "\r\n";
    }
    return text;
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace quillora::test
