#include "foundation/LastUsed.h"

#include "foundation/IniFile.h"

namespace quillora {

namespace {

constexpr std::string_view Main = "Main";

} // namespace

void TLastUsed::SaveToFile(const std::string& fullFilename) const
{
    TMemIniFile ini;
    ini.SetEncoding(TIniEncoding::ieUTF8);
    ini.WriteString(Main, "LastOverlayPath", LastOverlayPath);
    ini.WriteString(Main, "LastUnderlayPath", LastUnderlayPath);
    ini.WriteString(Main, "LastArtworkPath", LastArtworkPath);
    ini.WriteString(Main, "LastSnapshotPath", LastSnapshotPath);
    ini.WriteString(Main, "LastArtworkFile", LastArtworkFile);
    ini.WriteString(Main, "LastOverlayFile", LastOverlayFile);
    ini.WriteString(Main, "LastUnderlayFile", LastUnderlayFile);
    ini.WriteString(Main, "LastStrokeFile", LastStrokeFile);
    ini.WriteInteger(Main, "SnapshotFormat", SnapshotFormat);
    ini.SaveToFile(fullFilename);
}

void TLastUsed::LoadFromFile(const std::string& fullFilename)
{
    const TMemIniFile ini(fullFilename);
    LastOverlayPath = ini.ReadString(Main, "LastOverlayPath", "");
    LastUnderlayPath = ini.ReadString(Main, "LastUnderlayPath", "");
    LastArtworkPath = ini.ReadString(Main, "LastArtworkPath", "");
    LastSnapshotPath = ini.ReadString(Main, "LastSnapshotPath", "");
    LastArtworkFile = ini.ReadString(Main, "LastArtworkFile", "");
    LastOverlayFile = ini.ReadString(Main, "LastOverlayFile", "");
    LastUnderlayFile = ini.ReadString(Main, "LastUnderlayFile", "");
    LastStrokeFile = ini.ReadString(Main, "LastStrokeFile", "");
    SnapshotFormat = ini.ReadInteger(Main, "SnapshotFormat", 0);
}

void TLastUsed::ClearLastArtwork()
{
    LastArtworkPath.clear();
    LastArtworkFile.clear();
}

TLastUsed& LastUsed()
{
    static TLastUsed record;
    return record;
}

} // namespace quillora
