#pragma once
// The painting session to and from files the way the render tool asks: its simulation maps as
// raw texture dumps (for comparing runs bit for bit), and the artwork as a document.

#include <memory>
#include <string>

#include "engine/session/PaintingSession.h"

namespace quillora {

class TFileIOManager;

// Writes every simulation map of the active layer as "<folder>/<Name>.raw" in the document's
// dump form with all maps as floats: width and height as little-endian signed 32-bit, then the
// texels as float32 RGBA, the whole texture in one run. Makes the folder when missing; each
// file goes through a temporary file. Throws EQuilloraError naming the file or folder.
void DumpSessionMaps(TPaintingSession& session, const std::string& folder);

// The document reader and writer over the session's paper, maps, underlay and overlay, packing
// in the calling thread; its log lines go to onLog.
std::unique_ptr<TFileIOManager> MakeSessionFileIO(TPaintingSession& session,
                                                  std::function<void(const std::string&)> onLog);

} // namespace quillora
