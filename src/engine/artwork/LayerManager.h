#pragma once
// The layer stack: which layer is active, converting layers between active and inactive, and
// adding, inserting, deleting, swapping, moving and merging layers. Index 0 is the top; the
// layer "below" the active one has the next higher index.
//
// Two working styles. Classic: the active position stays where it is and content is exchanged
// through it. Select: the user picks any layer as the active one, and swaps and moves carry the
// active layer along. Invariant in both: exactly the layer at ActiveLayerIndex is ltActive and its
// content is in the active maps; every operation that hands the maps to another layer first saves
// the active content into its own copies.

#include "engine/artwork/PaintLayer.h"

#include <functional>
#include <string>

namespace quillora {

class TLayerManager {
public:
    TLayerManager() = default;
    TLayerManager(const TLayerManager&) = delete;
    TLayerManager& operator=(const TLayerManager&) = delete;

    // Once: takes the content operations (not owned) and makes "Layer 1" (active) and
    // "Layer 2". A second call does nothing.
    void Init(ILayerContentOps& ops);
    bool Initialized() const { return FOps != nullptr; }

    std::function<void(int index0, int index1)> OnLayerExchange;   // two inactive layers exchanged
    std::function<void()> OnAddNewLayer;
    std::function<void()> OnDeleteLayer;
    std::function<void(int activeLayerIndex)> OnActiveLayerIndexChange;
    // Clears the simulation's stroke-supplement map before the active maps change hands.
    std::function<void()> OnClearSupPaint;
    // Before the active maps go to another layer: work still pending on them completes first.
    std::function<void()> OnBeforeActiveMapsChange;
    // Softens the active maps' flow history ("AggreMap") by passCount passes: the simulation's
    // softening, which a layer owing passes (OwedAggreSoftenPasses) gets right after its load.
    std::function<void(int passCount)> OnSoftenActiveAggreMap;

    TLayerList& Layers() { return FLayers; }
    int Count() const { return FLayers.Count(); }
    TCustomPaintLayer& Layer(int index) const { return FLayers.At(index); }
    TCustomPaintLayer& ActiveLayer() const { return FLayers.At(FActiveLayerIndex); }
    TCustomPaintLayer* FirstInactiveLayer() const;
    // The active layer itself when it is the bottom layer.
    TCustomPaintLayer& FirstInactiveLayerBelowActive() const { return FLayers.At(ActiveLayerSPIndex()); }
    int ActiveLayerSPIndex() const { return FActiveLayerIndex + 1 < Count() ? FActiveLayerIndex + 1 : FActiveLayerIndex; }
    TCustomPaintLayer& LayerLoadSrcLayer() const { return FLayers.At(FLayerLoadSrcLayerIndex); }
    static std::string GetDefaultLayerName(int currentCount) { return "Layer " + std::to_string(currentCount); }

    int AppendNewLayer();
    void InsertNewLayer(int index);
    void AddLayers(int addedCount);
    // Appends, or deletes from the tail, until the count is reached (at least one layer stays).
    void SetLayerCount(int count);
    // Deleting a layer above the active one keeps the same layer active (its index moves up);
    // deleting the active layer itself makes the layer now at its place (or the new bottom)
    // active and loads it, since the deleted content is gone. Either way the active index is
    // right afterwards: callers set nothing.
    void DeleteLayer(int index);
    void DeleteLayerFromTail();
    void DeleteLayers(int deletedCount);  // fires OnDeleteLayer once, also for 0
    // Before deletion: index + 1 when a layer lies below, else the index; returns the index
    // after deletion: index - 1, or 0 for index 0.
    static int GetNextActiveLayerIndex(int tobeDeletedIndex, int& newActiveLayerIndexBeforeDeletion, int layerCount);
    int GetNextActiveLayerIndex(int tobeDeletedIndex, int& newActiveLayerIndexBeforeDeletion) const
    {
        return GetNextActiveLayerIndex(tobeDeletedIndex, newActiveLayerIndexBeforeDeletion, Count());
    }

    void ConvertLayerToInActive(int index);
    void ConvertLayerToActive(int index);
    // The layer's copies into the active maps; the softening the layer owes runs on the history
    // they rebuilt, and the layer owes none after.
    void AssignInactivetoActive(int layerIndex);
    void AssignInactiveBufferFromActiveLayer();
    // Stores the index and nothing else: for undo restore, which reloads the maps itself.
    void JustSetActiveLayerIndex(int index) { FActiveLayerIndex = index; }
    void SetActiveLayerIndexWithoutConversion(int layerIndex);
    void MakeSureOnlyOneActiveLayer(int activeLayerIndex, bool callOnActiveLayerIndexChange);
    void DoSetActiveLayerIndex(int value, bool callOnActiveLayerIndexChange);

    int ActiveLayerIndex() const { return FActiveLayerIndex; }
    // Ignored for the current index and for an index outside the list.
    void SetActiveLayerIndex(int value);
    bool SelectActiveLayerMode() const { return FSelectActiveLayerMode; }
    // Stores the style, then makes layer 0 the active layer.
    void SetSelectActiveLayerMode(bool on);

    void SwapLayers(int index0, int index1);
    void MoveLayer(int srcIndex, int dstIndex);
    // Merges the active layer down into the layer below it and marks that layer wet and dry; the
    // caller then clears the active maps. False, and nothing done, when no layer lies below (the
    // bottom layer would merge into its own copy and lose its paint when cleared).
    bool MergeLayers();
    // Runs settleActive (the simulation's forced step and settling of the active maps) on layer
    // index: an inactive layer is made active for it, and the active index is restored after,
    // also when settleActive throws.
    void SettleLayer(int index, const std::function<void()>& settleActive);
    // Clears what was asked in every layer, active and inactive. Without the water a layer owes
    // no softening of its flow history any more.
    void ClearContent(bool wetPaint, bool settledPaint);
    // Inverts the colour of every layer's paint (1 - c in the colour channels; amounts stay), in
    // list order: the active layer's wet and settled paint maps, each then copied to its partner
    // so both copies of the set agree, and every other layer's paint and settled-paint copies.
    // Applied twice it gives the colours back. Layers whose copies are not made yet hold nothing.
    void NegateColor(TTextureOp& op, const TActiveLayerMLPPSet& activeMaps);
    // An inactive layer's paint copy inverted, and its settled-paint copy too when asked (older
    // artworks stored colour the other way round).
    static void NegateColorEx(TTextureOp& op, TCustomPaintLayer& layer, bool dryPaintToo);
    // The copies follow a crop or expand of the paper: in the select style every layer's, in the
    // classic style the inactive layers'; there the active layer's copies are made anew at the
    // maps' new size (a save or a layer switch fills them from the maps before they are read).
    void CropExpand(const TMargin4i& delta, int dryMaskRatio, int lbmRatio);
    // New paper sizes: the copies are made anew after the active maps' sizes and every layer is
    // emptied (the active maps too), owing no softening.
    void UpdateDimensions();
    // Minification of the inactive layers' dry-mask copies: mipmapped when on.
    bool UseMipMap() const { return FUseMipMap; }
    void SetUseMipMap(bool on);
    // Re-applies UseMipMap when asked, then rebuilds every layer's dry-mask mipmaps.
    void UpdateMipmap(bool doSetTextureFilter);
    TCustomPaintLayer* InactiveLayerUA() const { return FirstInactiveLayer(); }

private:
    TCustomPaintLayer& NewLayer(int index, TLayerActivity activity);
    void RemoveLayer(int index);

    ILayerContentOps* FOps = nullptr;
    TLayerList FLayers;
    int FLayerLoadSrcLayerIndex = 1;
    int FActiveLayerIndex = 0;
    bool FSelectActiveLayerMode = false;
    bool FUseMipMap = false;
};

} // namespace quillora
