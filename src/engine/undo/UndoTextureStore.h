#pragma once
// The undo steps' state on the GPU: TMemBuffer copies of the active layer's maps (the wet maps
// whole, the dry-paint maps as the stroke's rectangle cut from snapshots taken at pen down), of
// the layers' own copies, and of the underlay and overlay pictures.

#include "engine/artwork/LayerManager.h"
#include "engine/undo/UndoManager.h"

#include <array>
#include <functional>
#include <memory>

namespace quillora {

// Where the kept state comes from and goes back to. Pointers are not owned and must outlive
// the store; unset ones are left out of every step.
struct TUndoTextureSources {
    TActiveLayerSets Active;
    TLayerManager* Layers = nullptr;
    TExtraImage* Underlay = nullptr;
    TExtraImage* Overlay = nullptr;
    // The lite system modes keep no water-flow or paint map.
    std::function<bool()> LiteMode;
    // Called while the active layer's water is written back, before its paint (the paper
    // clears its surface wetness there).
    std::function<void()> OnClearSurfaceWetness;
};

class TUndoTextureStore : public IUndoStore {
public:
    // Needs the shader set loaded (the copy programs) for its three sub-copy operators.
    TUndoTextureStore(TTextureOp& textureOp, TShaderSet& shaders, TUndoTextureSources sources);

    TDim2D DryMaskDim() const override;
    int ActiveLayerIndex() const override;
    // Needs the context current. Reads every layer's copies after saving the active layer's
    // maps into its own (so a step of all layers holds the present content of each).
    std::unique_ptr<TUndoContent> Save(const TUndoContentPlan& plan, const TUndoOperation& op, bool saveInOneGo,
                                        bool useSubCopy) override;

    TUndoTextureSources& Sources() { return FSources; }
    TTextureOp& TextureOp() { return FTextureOp; }
    // The snapshots of a stroke in progress live in these operators' off-screen buffers.
    std::array<TTextureOp*, 3> SubCopyOps();
    // Bytes the snapshots hold now (three full dry-mask-grid maps during and after a stroke).
    std::int64_t SnapshotBytes() const;
    // The storage of dropped copies, kept for the next steps' copies of the active layer (a
    // stroke's cancel state dropped at pen up; the step that fell off the stack when a new one
    // came): the storage a stroke's step needs is mostly there.
    TSpareTextures& Spares() { return FSpares; }
    void ReleaseSpares() override { FSpares.Clear(); }

private:
    TTextureOp& FTextureOp;
    TUndoTextureSources FSources;
    std::array<std::unique_ptr<TTextureOp>, 3> FSubCopyOps;
    TSpareTextures FSpares;
};

} // namespace quillora
