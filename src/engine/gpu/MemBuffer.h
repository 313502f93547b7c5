#pragma once
// GPU-side copies of a layer's maps: the storage of undo and redo steps.

#include "engine/artwork/ExtraImage.h"
#include "engine/gpu/GLMatLibPingPong.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace quillora {

// Colour and alpha recorded with an active-layer buffer.
struct TLayerInfo {
    std::uint32_t Color = 0;
    float Alpha = 1.0f;
    bool operator==(const TLayerInfo&) const = default;
};

enum class TSavedType : std::uint8_t {
    stNone, stActiveLayer, stInActiveLayers, stUnderlay, stOverlay, stDryPaint, stActiveLayerSanDryPaint
};

// Which groups of active-layer maps a buffer holds.
struct TActiveLayerInclude {
    bool Wet = false;  // icWet
    bool Dry = false;  // icDry
};

// The ping-pong sets of the active layer a buffer reads from and writes to.
struct TActiveLayerSets {
    TGLMatLibPingPong* LBM = nullptr;       // "AggreMap", "Dist0Map" (and "Dist1Map", "Dist2Map")
    TGLMatLibPingPong* PaintMap = nullptr;  // "PaintMap"
    TGLMatLibPingPong* WetMask = nullptr;   // "MaskMap"
    TGLMatLibPingPong* DryPaint = nullptr;  // "DryMaskMap", "DryPaintMap", "DryAttribMap"
    // The stroke's unreleased pigment ("SupPaintMap", a single map); optional.
    TGLLibMaterial* SupPaint = nullptr;
};

// Storage of copies no longer needed (an undo step that fell off the stack, a stroke's cancel
// state), kept for the next copies of the same size and format: fresh storage costs more than
// the copy into it (the memory is cleared, and memory new to the process is faulted in page by
// page), and every stroke keeps the same maps again. The newest `capacity` are kept. GL thread.
class TSpareTextures {
public:
    explicit TSpareTextures(int capacity = DefaultCapacity) : FCapacity(capacity) {}
    // A stroke's step keeps at most ten maps (seven, and three for its cancel state).
    static constexpr int DefaultCapacity = 12;
    // Takes over t's storage, if it has any; t is left without storage.
    void Keep(TGLTexture& t);
    // Gives t kept storage of the size and format it is described with, unless it has such
    // storage already; false when none is kept.
    bool Fit(TGLTexture& t);
    int Count() const { return int(FSpare.size()); }
    void Clear() { FSpare.clear(); }

private:
    int FCapacity;
    std::deque<TGLTexture> FSpare;
};

// Copies of one layer's textures in a library of its own. Active-layer buffers may keep only a
// rectangle (the region a stroke touched) of the three dry-paint maps: snapshots are taken by
// three operators of their own at Read and cut at ReadPart2. Needs the context current.
class TMemBuffer {
public:
    // Active-layer buffer. useSubCopy: keep only boundingRect of the dry-paint maps (then
    // subCopyOps must hold three operators: DryMaskMap, DryPaintMap, DryAttribMap).
    TMemBuffer(TActiveLayerSets sets, const TMyRect& boundingRect, bool liteMode, TLayerInfo layerInfo,
               bool wholeDryMask, TActiveLayerInclude include, TTextureOp& textureOp, bool useSubCopy = false,
               std::array<TTextureOp*, 3> subCopyOps = {});
    // Inactive-layer buffer: one material per material of the layer's library.
    TMemBuffer(TGLMaterialLibrary& layerBuffer, bool liteMode, TTextureOp& textureOp);
    // Extra-image buffer (underlay, overlay): one material "ExtraImage" like the picture's texture.
    TMemBuffer(const TExtraImage& image, TTextureOp& textureOp);
    // The storage goes to the spares, when set.
    ~TMemBuffer();
    TMemBuffer(const TMemBuffer&) = delete;
    TMemBuffer& operator=(const TMemBuffer&) = delete;
    // Copies take their storage from `spares` and give it back there when dropped; unset, they
    // allocate and free their own. Must outlive the buffer.
    void SetSpares(TSpareTextures* spares) { FSpares = spares; }

    // Fills an active-layer buffer from the sets' read copies.
    void Read(const TActiveLayerSets& sets, bool saveInOneGo);
    // Second phase of a sub-copy: cuts boundingRect out of the snapshots taken at Read.
    void ReadPart2(const TMyRect& boundingRect);
    // Puts an active-layer buffer back into both copies of the sets' maps (and the cancel
    // state, while kept).
    void Write(const TActiveLayerSets& sets);
    // Cancel state: a stroke's buffer read at pen down (not in one go) also keeps the water's
    // populations and the stroke supplement, which an undo otherwise rebuilds, so a stroke
    // cancelled before pen up is taken back exactly. Dropped at pen up: the step then keeps
    // what every step keeps.
    bool HasCancelState() const { return FCancelLib.Count() > 0; }
    void DropCancelState();
    // Inactive layers: copy the library in, or back out.
    void Read(TGLMaterialLibrary& layerBuffer);
    void RestoreIA(TGLMaterialLibrary& layerBuffer);
    // Extra images: a picture that is not loaded is kept as a 0 x 0 texture and restored by
    // clearing the picture; the picture's change event fires either way.
    void Read(TExtraImage& image);
    void Write(TExtraImage& image);
    bool WasBlank() const { return FWasBlank; }

    // Called between the water maps and the paint map on Write (the paper clears its surface
    // wetness there).
    std::function<void()> OnClearSurfaceWetness;

    int GetTextureCount() const { return FLib.Count(); }
    // Asserts index < count.
    TGLLibMaterial& GetMaterial(int index) const;
    TGLTexture& GetTexture(int index) const { return GetMaterial(index).Texture(); }
    void UpdateTextureDim(int index, int width, int height);
    std::int64_t GetMemoryUsage() const { return GetMaterialLibraryMemoryMB(&FLib); }
    std::int64_t MemoryBytes() const { return FLib.MemoryBytes() + FCancelLib.MemoryBytes(); }

    TSavedType SavedType() const { return FSavedType; }
    const TMyRect& BoundingRect() const { return FBoundingRect; }
    const TLayerInfo& LayerInfo() const { return FLayerInfo; }
    bool LiteMode() const { return FLiteMode; }
    bool SubCopy() const { return FSubCopy; }

private:
    struct TSource { const char* Name; TGLMatLibPingPong* TActiveLayerSets::*Set; };
    std::vector<TSource> ActiveSources() const;
    bool IsDryMap(std::string_view name) const;
    // stored becomes a copy of src, on spare storage when there is some.
    void Clone(TGLTexture& stored, TGLTexture& src);
    void GiveToSpares(TGLMaterialLibrary& lib);

    TGLMaterialLibrary FLib{"GPUMemStackItem"};
    TGLMaterialLibrary FCancelLib{"GPUMemStackCancel"};
    TTextureOp& FTextureOp;
    std::array<TTextureOp*, 3> FSubCopyOps{};
    TMyRect FBoundingRect;
    bool FUseBoundingRect = false;
    TLayerInfo FLayerInfo;
    bool FLiteMode = false;
    bool FWholeDryMask = true;
    bool FSubCopy = false;
    bool FWasBlank = false;
    TActiveLayerInclude FInclude;
    TSavedType FSavedType = TSavedType::stNone;
    TGLMaterialLibrary* FSrcLayerBuffer = nullptr;
    TSpareTextures* FSpares = nullptr;
};

// Buffers of several inactive layers, each with the index of its layer.
class TMemBufferList {
public:
    // One inactive-layer buffer for each given layer index, in that order. Throws
    // ETextureOpError for an index outside layers.
    TMemBufferList(std::span<TGLMaterialLibrary* const> layers, std::vector<int> layerIndices, bool liteMode,
                   TTextureOp& textureOp);
    // Reads every layer but the active one (activeLayerIndex; -1 = none).
    void Read(std::span<TGLMaterialLibrary* const> layers, int activeLayerIndex = -1);
    void Restore(std::span<TGLMaterialLibrary* const> layers);
    std::int64_t GetMemoryUsage() const;
    std::int64_t MemoryBytes() const;
    int Count() const { return int(FBuffers.size()); }
    TMemBuffer& At(int i) { return *FBuffers[std::size_t(i)]; }
    const std::vector<int>& LayerIndices() const { return FLayerIndices; }

private:
    std::vector<std::unique_ptr<TMemBuffer>> FBuffers;
    std::vector<int> FLayerIndices;
};

} // namespace quillora
