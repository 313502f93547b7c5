#pragma once
// The folders and files the user last worked with, kept between sessions in "Files.cfg" in the
// user's settings folder: where the open and save dialogs start, and what they propose.

#include <string>

namespace quillora {

struct TLastUsed {
    std::string LastOverlayPath, LastOverlayFile;
    std::string LastUnderlayPath, LastUnderlayFile;
    std::string LastArtworkPath, LastArtworkFile;
    std::string LastSnapshotPath;
    std::string LastStrokeFile;
    int SnapshotFormat = 0;

    // Section "Main" of an INI file in UTF-8. A missing file reads as empty texts and format 0.
    // Both throw EQuilloraError when the file cannot be read or written (a failed save leaves
    // the old file whole).
    void SaveToFile(const std::string& fullFilename) const;
    void LoadFromFile(const std::string& fullFilename);
    // Forgets the last artwork's folder and file.
    void ClearLastArtwork();
};

// The program's one record.
TLastUsed& LastUsed();

} // namespace quillora
