#include "engine/artwork/CurrentArtworkFile.h"

namespace quillora {

int TCurrentArtworkFile::FileVersionToSave(bool UpdateSelfFileVersionToo)
{
    const int v = (FFileVersion == NewArtworkVersion || FFileVersion >= 20) ? NewestVersion : LegacySaveVersion;
    if (UpdateSelfFileVersionToo) FFileVersion = v;
    return v;
}

} // namespace quillora
