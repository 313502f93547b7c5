#pragma once
// The artwork file being worked on: its name, folder and format version, whether it is saved,
// which passes pack a layer's dry mask, and which version the next save writes. One record
// serves the program.

#include <cstdint>
#include <functional>
#include <string>

namespace quillora {

enum class TArtworkFileStatus : std::uint8_t { fsNewBlank, fsUnSaved, fsSaved, fsLoaded };

class TCurrentArtworkFile {
public:
    static constexpr int NewArtworkVersion = -1;
    static constexpr int NewestVersion = 29;
    // Older artworks keep this version when saved, so older readers still open them.
    static constexpr int LegacySaveVersion = 19;
    // From this version on a layer's dry mask and its attributes are packed into one copy.
    static constexpr int PackedDryMaskVersion = 15;

    std::string ArtworkName = "New Artwork";   // file name part
    std::string FullPath;                      // folder of the file, with its trailing "/"
    std::string FilenameWithFullPath;
    int FileVersion = NewArtworkVersion;
    bool ShouldApplyStreakAdjustment = true;
    TArtworkFileStatus FileStatus = TArtworkFileStatus::fsNewBlank;
    // The paper panel's streak factors and the settings window's version field follow.
    std::function<void(int version)> OnFileVersionChange;

    // 28 for a new artwork or one of version 20 or later, else 19; with the flag the artwork's
    // own version becomes that value.
    int FileVersionToSave(bool updateSelfFileVersionToo);
    bool PacksDryMask() const { return FileVersion == NewArtworkVersion || FileVersion >= PackedDryMaskVersion; }

    // Stores the version; streak adjustment applies to new artworks and versions above 30, or as
    // the file says (streakAdjusted 0 or 1; -1: the file does not say).
    void SetFileVersion(int v, int streakAdjusted = -1);
    void InitAsNewArtworkFile();
    void UpdateToLatestVesion() { SetFileVersion(NewestVersion); }
    // Name part and folder of path.
    void AssignFileName(const std::string& path);
    // Full name, name part and folder of path.
    void SetFilenameWithFullPath(const std::string& path);
};

} // namespace quillora
