#pragma once
// The user's whole configuration as one ZIP archive: exported from the settings folder, checked
// before anything is taken from it, imported through a staged copy that replaces the folder in
// one step, and the factory reset that puts the folder aside.
//
// An archive is taken only when every entry is a file or folder named by a relative path of
// safe components ("/" or "\" between them), no entry is a link or a special file, there are at
// most MaxSettingsArchiveEntries entries, a file inflates to at most MaxSettingsArchiveFileBytes
// and all of them to at most MaxSettingsArchiveTotalBytes (counted while inflating, whatever the
// archive declares), the main settings file is there, and every ".cfg" in it reads as settings
// (the preset sets as preset sets).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/QuilloraError.h"

namespace quillora {

// An archive that is not a settings archive; the message says what is wrong with it.
class ESettingsArchiveError : public EQuilloraError {
public:
    using EQuilloraError::EQuilloraError;
};

inline constexpr std::size_t MaxSettingsArchiveEntries = 20000;
inline constexpr std::uint64_t MaxSettingsArchiveFileBytes = std::uint64_t(64) << 20;
inline constexpr std::uint64_t MaxSettingsArchiveTotalBytes = std::uint64_t(1) << 30;

// Whether name (an entry's name, "/" or "\" between components, a folder's ending in one) is a
// relative path of safe components: none empty, ".", ".." or holding a control character or
// ":", not beginning with a separator, at most 32 levels and 1024 bytes.
bool IsSafeArchivePath(std::string_view name);

// Steps of a long operation: what is done, how far, and whether to stop (false cancels).
using TArchiveProgress = std::function<bool(std::string_view step, std::uint64_t done, std::uint64_t total)>;

// What an archive holds, once checked.
struct TSettingsArchiveListing {
    std::vector<std::string> Files;     // relative paths with "/", in archive order
    std::uint64_t TotalBytes = 0;       // inflated
};

class TSettingsArchive {
public:
    // The settings folder the archive comes from and goes to, and the main settings file's
    // name in it ("Norvik.cfg").
    TSettingsArchive(std::string settingsFolder, std::string mainFileName);

    // Writes the settings folder's regular files (links are passed over) into archive, deflated,
    // by relative paths; written aside, an older archive replaced only once complete. Throws
    // EQuilloraError; an archive inside the settings folder is refused.
    void Export(const std::string& archive, const TArchiveProgress& progress = {}) const;

    // Reads the whole archive, inflating every file into memory only to count and check it.
    // Throws ESettingsArchiveError saying what is wrong.
    TSettingsArchiveListing Validate(const std::string& archive) const;
    // The same on the archive's bytes (for the fuzz target and callers holding them).
    TSettingsArchiveListing ValidateBytes(std::string_view bytes) const;

    // Replaces the settings folder by its current files with the archive's over them: the
    // archive is inflated once, checked entry by entry as it is extracted into a staged copy
    // beside the folder, the copy checked as a whole, and swapped in in one step. On any failure
    // (ESettingsArchiveError, EQuilloraError) the folder is as it was and nothing is left
    // beside it.
    void Import(const std::string& archive, const TArchiveProgress& progress = {}) const;

    // Puts the settings folder aside under a hidden name beside it and removes it from there.
    // False with the folder intact when it cannot be renamed (a read-only parent); a missing
    // folder counts as reset. Throws nothing.
    bool FactoryReset(std::string* error = nullptr) const;

    const std::string& Folder() const { return FFolder; }

private:
    std::string FFolder;      // without a trailing "/"
    std::string FMainFile;
};

} // namespace quillora
