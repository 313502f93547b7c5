#pragma once
// Recovery from a fault of a GPU pass (a driver error, exhausted memory, a failed program). The
// painting is what matters: every map of every layer is read back into main memory first, the
// textures are made anew at the same size and the maps written back, bit for bit, so the
// painting goes on as the last completed pass left it. Only when that fails does the paper go
// to a cleared paper of the painting's size (the safe size when that is not a valid one), after
// the maps read back have been written as texture dumps into a recovery folder, which the host
// is told about.
//
// A stroke running when the fault came is ended first (its undo step completed, the brush
// up), without any further pass over the maps.
//
// GL thread only; needs the context current.

#include "engine/gpu/GPUTextureBuffer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillora {

class TSimSupport;
class TGLTexture;
class TGLMaterialLibrary;

// The main window's wording of the reports.
inline constexpr const char* GPUErrorTitle = "Error in GPU operation:";
inline constexpr const char* GPURecoverTip = "We now attempt to recover.";

class TGPURecovery {
public:
    explicit TGPURecovery(TSimSupport& support);
    ~TGPURecovery();

    // The step guard's handler of a fault.
    void DoOnGPUException(const std::string& errorMsg);

    // One map the recovery keeps: where it comes from, and its texture.
    struct TMapRef {
        std::string Name;  // "<layer folder>/<map>" or "Active/<library>/<map>"
        TGLTexture* Texture = nullptr;
    };
    // Every map of the active sets (both copies), the simulation's single maps and every
    // inactive layer's own copies.
    std::vector<TMapRef> Maps();

    // Reads every map back, makes the textures anew and writes them back. False (the console
    // says why) when any step fails; the maps read back are kept for the dumps.
    bool RecreateTextures();
    // Writes the maps read back by the last RecreateTextures as texture dumps (one file per
    // map, "<name>.raw") under folder; returns the folder, or "" when nothing could be written.
    std::string WriteRecoveryDumps(const std::string& folder);

    // Where the dumps go (a new folder under it per recovery); empty: the system's temporary
    // folder.
    std::string RecoveryRoot;
    int ErrorCount() const { return FErrorCount; }
    const std::string& LastDumpFolder() const { return FLastDumpFolder; }

    // Optional: a fault injected after the read-back and before the textures are made anew (a
    // throw there stands for a driver that cannot make them). The program leaves it empty: the
    // window hears of a fault and of a new paper through the engine host (ReportError, ResetView).
    std::function<void()> OnBeforeRecreate;
    // The stroke's brush state ends (the session's brush head) without painting.
    std::function<void()> OnEndStroke;

private:
    struct TKept;
    TSimSupport& FSupport;
    std::vector<TKept> FKept;
    int FErrorCount = 0;
    std::string FLastDumpFolder;
};

} // namespace quillora
