#pragma once
// A paper preset's data folder (Data/Paper/<name>/ under the user's folder): the height field of
// each level of detail ("PaperData1" .. "PaperData3", a JPEG stored as .qim) and the disorder
// map. Where the folder has no picture of a name, the factory one stands in. Pictures are checked
// whole before a texture or a file changes.

#include "engine/artwork/FactoryPaper.h"

#include <array>
#include <cstdint>
#include <string>

namespace quillora {

class TModPaintSim;

inline constexpr std::array<const char*, 3> PaperDataNames{"PaperData1", "PaperData2", "PaperData3"};
inline constexpr const char* DisorderMapName = "DisorderMap";
// A paper picture file larger than this is refused unread.
inline constexpr std::int64_t MaxPaperFileBytes = std::int64_t(256) << 20;

// The data folder of preset `presetName` below `paperRoot` (with trailing delimiters), or "" for a
// name that is not one plain folder name ("", ".", "..", a name with a delimiter or a NUL).
std::string PaperPresetFolder(const std::string& paperRoot, const std::string& presetName);

// The file of folder that holds `name`: an older "PaperTexture_1024.jpg" is first renamed to
// "PaperData1.qim" (a failed rename is ignored); then name + ".qim", ".jpg", ".jpeg", ".jpe", the
// first regular file found. "" when there is none (the factory picture stands in).
std::string FindPaperSource(const std::string& folder, const std::string& name);

// Reads and decodes a paper picture file: a JPEG by content, at most MaxPaperFileBytes, sides up
// to maxSide. Throws EPaperFileError naming the file.
TRGBAImage ReadPaperPicture(const std::string& fileName, int maxSide);

struct TPaperTexturesLoaded {
    bool DefaultTexture = true;    // the height field is the factory one
    bool DefaultDisorder = true;   // the disorder map is the factory one
    std::string TextureFile;       // the file read ("" for the factory picture)
    float AspectRatio = 1.0f;      // width / height of the height field
};

// Loads the height field of level lod (1..3) and the disorder map of folder ("" for none: the
// factory pictures of factoryDataFolder) into the simulation's inputs and prepares the paper
// texture map. Both pictures are decoded before a texture changes: a damaged file throws
// EPaperFileError naming it and leaves the textures as they were. Needs the context.
TPaperTexturesLoaded LoadPaperTextures(TModPaintSim& sim, const std::string& folder, const std::string& factoryDataFolder,
                                       int lod);

// Stores a picture as folder + baseName + ".qim", byte for byte, after checking that it decodes
// (ReadPaperPicture): written to a temporary file beside the target and renamed over it, so the
// folder's old picture stays until the new one is whole. Throws EPaperFileError (the file and the
// reason); nothing in folder changes then. Returns the stored file's path.
std::string StorePaperPicture(const std::string& source, const std::string& folder, const std::string& baseName,
                              int maxSide);

// Removes the pictures a preset's loaders keep (PaperData1..3 and DisorderMap under the four
// extensions, and PaperTexture_1024.jpg) from the data folder of presetName, never following a
// symbolic link, and the folder itself when it is then empty. Nothing else is touched. False (and
// nothing removed) for a name that is no plain folder name or a folder that is a symbolic link.
bool RemovePaperPresetPictures(const std::string& paperRoot, const std::string& presetName);

} // namespace quillora
