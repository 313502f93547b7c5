/*
 * Keeps undo steps as GPU copies of the painting and writes them back. Save turns a plan into one
 * content object, filling a buffer for each part that the plan asks for and the sources provide. A
 * stroke takes two calls: Save with saveInOneGo false, then SavePart2 on the content with the
 * touched rectangle. Restores write into whatever the store's sources point to at that moment, so
 * the store must outlive every content it made. The sub-copy operators and the spare textures
 * belong to the store and are shared by the active-layer buffers of its steps.
 */
#include "engine/undo/UndoTextureStore.h"

#include <vector>

namespace quillora {

namespace {

// A null buffer means the step keeps no such part. Each override tests its pointer first, so a
// restore may call them without knowing what was kept.
class TUndoTextureContent : public TUndoContent {
public:
    TUndoTextureContent(TUndoTextureStore& store) : FStore(store) {}

    std::unique_ptr<TMemBuffer> Active;
    std::unique_ptr<TMemBufferList> Layers;
    std::unique_ptr<TMemBuffer> Underlay, Overlay;

    void SavePart2(const TMyRect& rect) override { if (Active) Active->ReadPart2(rect); }
    void WriteActive() override
    {
        // A buffer left unfilled (the snap-down of one layer) has nothing to put back.
        if (Active && Active->SavedType() == TSavedType::stActiveLayer) Active->Write(FStore.Sources().Active);
    }
    void RestoreLayers() override
    {
        if (!Layers || !FStore.Sources().Layers) return;
        // Built anew at each restore, because layers may have been added or removed since the step
        // was saved.
        std::vector<TGLMaterialLibrary*> libs = LayerLibraries(*FStore.Sources().Layers);
        // A layer the step kept may be gone from the list (restores run in their table order).
        for (int i = 0; i < Layers->Count(); ++i) {
            // Position in the kept list and layer index differ: a step that kept only layer 2 has
            // i = 0 and index = 2, and is skipped when just two layers remain.
            const int index = Layers->LayerIndices()[std::size_t(i)];
            if (index < int(libs.size())) Layers->At(i).RestoreIA(*libs[std::size_t(index)]);
        }
    }
    void WriteUnderlay() override { if (Underlay && FStore.Sources().Underlay) Underlay->Write(*FStore.Sources().Underlay); }
    void WriteOverlay() override { if (Overlay && FStore.Sources().Overlay) Overlay->Write(*FStore.Sources().Overlay); }
    std::int64_t MemoryBytes() const override
    {
        std::int64_t sum = 0;
        if (Active) sum += Active->MemoryBytes();
        if (Layers) sum += Layers->MemoryBytes();
        if (Underlay) sum += Underlay->MemoryBytes();
        if (Overlay) sum += Overlay->MemoryBytes();
        return sum;
    }
    bool HasActive() const override { return Active != nullptr; }
    bool HasCancelState() const override { return Active && Active->HasCancelState(); }
    void DropCancelState() override { if (Active) Active->DropCancelState(); }
    TMemBuffer* ActiveBuffer() override { return Active.get(); }
    // Here n counts kept buffers, not layers: for a step of layer 2 alone, n = 0 returns its
    // buffer and n = 2 gives nullptr.
    TMemBuffer* LayerBuffer(int n) override { return Layers && n >= 0 && n < Layers->Count() ? &Layers->At(n) : nullptr; }
    TMemBuffer* UnderlayBuffer() override { return Underlay.get(); }
    TMemBuffer* OverlayBuffer() override { return Overlay.get(); }

    // Entry i belongs to layer i. The pointers refer into the manager's layers, so use the list at
    // once and don't store it.
    static std::vector<TGLMaterialLibrary*> LayerLibraries(TLayerManager& m)
    {
        std::vector<TGLMaterialLibrary*> libs;
        for (int i = 0; i < m.Count(); ++i) libs.push_back(&m.Layer(i).MatLib());
        return libs;
    }

private:
    TUndoTextureStore& FStore;
};

} // namespace

TUndoTextureStore::TUndoTextureStore(TTextureOp& textureOp, TShaderSet& shaders, TUndoTextureSources sources)
    : FTextureOp(textureOp), FSources(std::move(sources))
{
    for (auto& op : FSubCopyOps) op = std::make_unique<TTextureOp>(shaders);
}

std::array<TTextureOp*, 3> TUndoTextureStore::SubCopyOps()
{
    return {FSubCopyOps[0].get(), FSubCopyOps[1].get(), FSubCopyOps[2].get()};
}

std::int64_t TUndoTextureStore::SnapshotBytes() const
{
    std::int64_t sum = 0;
    // An operator whose off-screen buffer is not allocated adds 0.
    for (const auto& op : FSubCopyOps) sum += op->MemViewer().IsAllocated() ? op->MemViewer().MemoryBytes() : 0;
    return sum;
}

TDim2D TUndoTextureStore::DryMaskDim() const
{
    // Without dry paint the size is empty, which makes ResolveUndoRect return an empty rectangle.
    if (!FSources.Active.DryPaint) return {};
    TGLTexture& t = FSources.Active.DryPaint->Write("DryMaskMap");
    return {t.Width(), t.Height()};
}

int TUndoTextureStore::ActiveLayerIndex() const { return FSources.Layers ? FSources.Layers->ActiveLayerIndex() : 0; }

std::unique_ptr<TUndoContent> TUndoTextureStore::Save(const TUndoContentPlan& plan, const TUndoOperation& op,
                                                      bool saveInOneGo, bool useSubCopy)
{
    auto c = std::make_unique<TUndoTextureContent>(*this);
    // Asked afresh at each save, so a mode switch affects later steps only; an unset callback
    // counts as not lite.
    const bool lite = FSources.LiteMode && FSources.LiteMode();
    if (plan.HasActive() && FSources.Active.DryPaint) {
        TLayerInfo info;
        if (FSources.Layers && FSources.Layers->Count() > 0) {
            const TPaintLayerInfo& li = FSources.Layers->Layer(0).PaintLayerInfo;
            info = {std::uint32_t(li.LayerColor), li.LayerAlpha};
        }
        c->Active = std::make_unique<TMemBuffer>(FSources.Active, op.DryMaskRect, lite, info, op.WholeDryMask,
                                                 plan.Active, FTextureOp, useSubCopy, SubCopyOps());
        c->Active->OnClearSurfaceWetness = FSources.OnClearSurfaceWetness;
        c->Active->SetSpares(&FSpares);
        // When skipped, HasActive still reports true, but WriteActive finds no saved active layer
        // and writes nothing.
        if (plan.FillActive) c->Active->Read(FSources.Active, saveInOneGo);
    }
    if ((plan.AllLayers || plan.SingleLayer >= 0) && FSources.Layers) {
        TLayerManager& m = *FSources.Layers;
        std::vector<int> indices;
        // AllLayers wins over SingleLayer: with three layers it gives 0, 1, 2, otherwise the one
        // requested index.
        if (plan.AllLayers)
            for (int i = 0; i < m.Count(); ++i) indices.push_back(i);
        else
            indices.push_back(plan.SingleLayer);
        // The active layer's content lives in the active maps: its own copy is brought up to
        // date first, so the step keeps every layer as it is now.
        if (plan.AllLayers || plan.SingleLayer == m.ActiveLayerIndex()) m.AssignInactiveBufferFromActiveLayer();
        // Covers every layer even when one is kept, since the indices refer to positions in the
        // full list.
        const std::vector<TGLMaterialLibrary*> libs = TUndoTextureContent::LayerLibraries(m);
        c->Layers = std::make_unique<TMemBufferList>(libs, indices, lite, FTextureOp);
        c->Layers->Read(libs);
    }
    if (plan.Underlay && FSources.Underlay) {
        c->Underlay = std::make_unique<TMemBuffer>(*FSources.Underlay, FTextureOp);
        c->Underlay->Read(*FSources.Underlay);
    }
    if (plan.Overlay && FSources.Overlay) {
        c->Overlay = std::make_unique<TMemBuffer>(*FSources.Overlay, FTextureOp);
        c->Overlay->Read(*FSources.Overlay);
    }
    return c;
}

} // namespace quillora
