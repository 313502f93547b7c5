#pragma once
// Texture dumps: one file per map, the texels as the GPU holds them behind a width and height
// header (the layout belongs to TGPUTextureBuffer), optionally compressed one by one into the
// single-entry ".z" form. The artwork save and load move every map of every layer this way.

#include "engine/gpu/GPUTextureBuffer.h"
#include "files/Progress.h"

#include <string>
#include <string_view>

namespace quillora {

class TGLMaterialLibrary;
class TGLMatLibPingPong;

// The program-wide switches of dumping: pieces in strips (documents of version 16 and later)
// or tiles, every map as floats (documents whose DataFormat is 0), 8-bit maps as the older
// signed bytes (DataFormat 1). The artwork save and load set them before the first dump.
TReadBackOptions& TextureDumpSwitches();

// Maps that are never dumped, exact names: scratch maps rebuilt by the simulation.
bool IsNeverDumped(std::string_view name);
// Maps written in pieces when the caller asks for it: the dry maps, the largest of a layer.
bool IsDryMapName(std::string_view name);

// Result of one load attempt, with the words the log uses for them.
enum class TLoadRawResult : std::uint8_t { lrSuc, lrNotFound, lrSizeZero, lrShouldTryAgain };
const char* LoadRawResultName(TLoadRawResult r);

// Writes basePath + ".raw" (aside, renamed when whole), then with compress basePath + ".z" in
// its place. Throws EGPUTransferError for a failed read-back and EQuilloraError for a failed
// write; returns true.
bool SaveTextureRawToFile(TGLTexture& texture, const std::string& basePath, TGLContext* context, bool compress,
                          bool inPieces);
bool TextureDumpExists(const std::string& basePath);
// One attempt: inflates a ".z" beside itself first, then loads the ".raw" after checking it
// against the map (see TGPUTextureBuffer::LoadDump). NotFound and SizeZero are results; a
// dump that does not fit the map throws EBadDumpError naming the file.
TLoadRawResult LoadTextureRawFile(TGLTexture& texture, const std::string& basePath, TGLContext* context, bool inPieces,
                                  bool setSize, const float* clearColor = nullptr);
// The load as the artwork loader calls it. The transfer is judged by its GL errors and byte
// counts, so a failure is final and there is nothing to wait and retry for: noRetry is kept
// for callers only. False (with the log line) for a missing or empty dump.
bool LoadTextureRawWithRetry(TGLTexture& texture, const std::string& basePath, TGLContext* context, bool inPieces,
                             bool setSize, bool noRetry = false, const float* clearColor = nullptr);

// Dumps every texture of the library into folder (names of the never-dumped list skipped, dry
// maps in pieces with tileDryMaps, BMP pictures with asBMP). False when the user aborted.
bool SaveLibraryTextures(TGLMaterialLibrary& library, TGLContext* context, IDialogProgress* progress, bool showNames,
                         bool tileDryMaps, const std::string& folder, bool asBMP, bool compress);
// Loads every texture of the library from folder: dumps, or BMP pictures of an exchange
// document. Dry maps in pieces from version 7 on; before version 5 "Ly0MaskMap" comes from
// "Ly0SDFMap". False when the user aborted; a missing map throws EBadDumpError.
bool LoadLibraryTextures(TGLMaterialLibrary& library, TGLContext* context, IDialogProgress* progress, bool showNames,
                         int fileVersion, const std::string& folder);
// Loads the ping textures of the set (and the pong ones with loadPong) from folder.
void LoadPingPongTextures(TGLMatLibPingPong& set, TGLContext* context, IDialogProgress* progress, bool showNames,
                          bool tileDryMaps, bool loadPong, const std::string& folder);
// The underlay and overlay: always in pieces.
void SaveExtraTextureDump(TGLTexture& texture, const std::string& name, const std::string& folder,
                          IDialogProgress* progress, bool compress);

} // namespace quillora
