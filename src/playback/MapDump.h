#pragma once
// Simulation maps written as raw texture dumps, one file per map, for comparing runs bit for bit.

#include <string>
#include <vector>

#include "engine/session/PaintingSession.h"

namespace quillora {

// Writes every map as "<folder>/<Name>.raw": width and height as little-endian signed 32-bit,
// then the texels as float32 RGBA, the whole texture in one run. Makes the folder when missing;
// each file goes through a temporary file. Throws EQuilloraError naming the file or folder.
void WriteMapDumps(const std::vector<TMapDump>& maps, const std::string& folder);

} // namespace quillora
