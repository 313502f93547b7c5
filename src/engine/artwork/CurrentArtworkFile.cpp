#include "engine/artwork/CurrentArtworkFile.h"

#include <filesystem>

namespace quillora {

int TCurrentArtworkFile::FileVersionToSave(bool updateSelfFileVersionToo)
{
    const int v = (FFileVersion == NewArtworkVersion || FFileVersion >= 20) ? NewestVersion : LegacySaveVersion;
    if (updateSelfFileVersionToo) FFileVersion = v;
    return v;
}

void TCurrentArtworkFile::SetFileVersion(int v)
{
    FFileVersion = v;
    FShouldApplyStreakAdjustment = v == NewArtworkVersion || v > 30;
    if (OnFileVersionChange) OnFileVersionChange(v);
}

void TCurrentArtworkFile::InitAsNewArtworkFile()
{
    FArtworkName = "New Artwork";
    FFullPath.clear();
    FFilenameWithFullPath.clear();
    FileStatus = TArtworkFileStatus::fsNewBlank;
    SetFileVersion(NewArtworkVersion);
}

void TCurrentArtworkFile::AssignFileName(const std::string& path)
{
    const std::filesystem::path p(path);
    FArtworkName = p.filename().string();
    FFullPath = p.parent_path().empty() ? std::string() : p.parent_path().string() + "/";
}

void TCurrentArtworkFile::SetFilenameWithFullPath(const std::string& path)
{
    FFilenameWithFullPath = path;
    AssignFileName(path);
}

} // namespace quillora
