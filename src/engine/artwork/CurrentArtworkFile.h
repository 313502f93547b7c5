#pragma once
// The format version of the artwork being worked on, as far as the engine needs it: which
// passes pack a layer's dry mask, and which version the next save writes.

namespace quillora {

class TCurrentArtworkFile {
public:
    static constexpr int NewArtworkVersion = -1;
    static constexpr int NewestVersion = 28;
    // Older artworks keep this version when saved, so older readers still open them.
    static constexpr int LegacySaveVersion = 19;
    // From this version on a layer's dry mask and its attributes are packed into one copy.
    static constexpr int PackedDryMaskVersion = 15;

    int FFileVersion = NewArtworkVersion;

    // 28 for a new artwork or one of version 20 or later, else 19; with the flag the artwork's
    // own version becomes that value.
    int FileVersionToSave(bool UpdateSelfFileVersionToo);
    bool PacksDryMask() const { return FFileVersion == NewArtworkVersion || FFileVersion >= PackedDryMaskVersion; }
};

} // namespace quillora
