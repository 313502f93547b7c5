#include "engine/artwork/CurrentArtworkFile.h"

#include <filesystem>

namespace quillora {

int TCurrentArtworkFile::FileVersionToSave(bool updateSelfFileVersionToo)
{
    const int v = (FileVersion == NewArtworkVersion || FileVersion >= 20) ? NewestVersion : LegacySaveVersion;
    if (updateSelfFileVersionToo) FileVersion = v;
    return v;
}

void TCurrentArtworkFile::SetFileVersion(int v, int streakAdjusted)
{
    FileVersion = v;
    // Our own saves carry the format (they are of version 29 or less whatever their format): a
    // new painting saved and opened again keeps its streaks as they were.
    ShouldApplyStreakAdjustment = streakAdjusted >= 0 ? streakAdjusted != 0 : v == NewArtworkVersion || v > 30;
    if (OnFileVersionChange) OnFileVersionChange(v);
}

void TCurrentArtworkFile::InitAsNewArtworkFile()
{
    ArtworkName = "New Artwork";
    FullPath.clear();
    FilenameWithFullPath.clear();
    FileStatus = TArtworkFileStatus::fsNewBlank;
    SetFileVersion(NewArtworkVersion);
}

void TCurrentArtworkFile::AssignFileName(const std::string& path)
{
    const std::filesystem::path p(path);
    ArtworkName = p.filename().string();
    FullPath = p.parent_path().empty() ? std::string() : p.parent_path().string() + "/";
}

void TCurrentArtworkFile::SetFilenameWithFullPath(const std::string& path)
{
    FilenameWithFullPath = path;
    AssignFileName(path);
}

} // namespace quillora
