/*
 * Keeps the list of layers and the one set of active maps in step while layers are added, removed,
 * reordered or activated. The manager moves no pixels itself: it decides the order of saves and
 * loads and leaves the copying to the content operations given to Init, which must run before any
 * layer is made. A change of active layer saves the maps into the old layer, loads the new layer's
 * copies and then sets the activity marks. Callbacks tell the simulation and the user interface
 * when maps, indices or counts change.
 */
#include "engine/artwork/LayerManager.h"

#include <cassert>
#include <utility>

namespace quillora {

using enum TLayerActivity;

void TLayerManager::Init(ILayerContentOps& ops)
{
    // FOps doubles as the flag that Init has run, so a second call cannot add two more layers.
    if (FOps) return;
    FOps = &ops;
    FActiveLayerIndex = 0;
    NewLayer(0, ltActive);
    NewLayer(1, ltInactive);
}

TCustomPaintLayer& TLayerManager::NewLayer(int index, TLayerActivity activity)
{
    assert(FOps && "TLayerManager: Init has not run");
    TCustomPaintLayer& layer = FLayers.Insert(index, activity);
    // The name uses the count after the insertion, not the position: a layer inserted at 0 into a
    // list of two is "Layer 3". After deletions a name can occur twice, so it does not identify a
    // layer.
    layer.PaintLayerInfo.LayerName = GetDefaultLayerName(Count());
    FOps->MakeCopies(layer);
    return layer;
}

TCustomPaintLayer* TLayerManager::FirstInactiveLayer() const
{
    for (int i = 0; i < Count(); ++i)
        if (!FLayers.At(i).IsActive()) return &FLayers.At(i);
    return nullptr;
}

int TLayerManager::AppendNewLayer()
{
    NewLayer(Count(), ltInactive);
    if (OnAddNewLayer) OnAddNewLayer();
    return Count() - 1;
}

void TLayerManager::InsertNewLayer(int index)
{
    // An index equal to the count is allowed and appends at the bottom; CheckIndex would refuse
    // it.
    if (index != Count()) FLayers.CheckIndex(index);
    // With layer 1 active, inserting at 0 or 1 pushes the active layer to 2, while inserting at 2
    // leaves it at 1. Only the index has to follow, since the maps still hold the same layer.
    NewLayer(index, ltInactive);
    // The active layer keeps its content; a layer inserted above it moves it down.
    if (index <= FActiveLayerIndex && Count() > 1) ++FActiveLayerIndex;
    if (OnAddNewLayer) OnAddNewLayer();
}

void TLayerManager::AddLayers(int addedCount)
{
    for (int i = 0; i < addedCount; ++i) AppendNewLayer();
}

void TLayerManager::SetLayerCount(int count)
{
    // Growing fires OnAddNewLayer once for each layer, while shrinking goes through DeleteLayers
    // and fires OnDeleteLayer once: from 5 to 2 it deletes three layers with one call.
    if (count < 1) throw ELayerIndexError("A paper keeps at least one layer, not " + std::to_string(count));
    while (Count() < count) AppendNewLayer();
    if (Count() > count) DeleteLayers(Count() - count);
}

// Removes without firing OnDeleteLayer, so that DeleteLayers can remove several layers and notify
// once.
void TLayerManager::RemoveLayer(int index)
{
    FLayers.CheckIndex(index);
    if (Count() == 1) throw ELayerIndexError("The last layer of a paper cannot be deleted");
    // Noted before the deletion, because afterwards the same index may name another layer or none.
    const bool wasActive = index == FActiveLayerIndex;
    FLayers.Delete(index);
    if (index < FActiveLayerIndex) {
        // The active layer has moved up one place but its paint is still in the maps, so no load
        // is needed.
        --FActiveLayerIndex;
    } else if (wasActive) {
        // The active maps held the deleted layer: the layer that takes its place is loaded.
        FActiveLayerIndex = index < Count() ? index : Count() - 1;
        if (OnClearSupPaint) OnClearSupPaint();
        ConvertLayerToActive(FActiveLayerIndex);
        MakeSureOnlyOneActiveLayer(FActiveLayerIndex, true);
    }
}

void TLayerManager::DeleteLayer(int index)
{
    RemoveLayer(index);
    if (OnDeleteLayer) OnDeleteLayer();
}

void TLayerManager::DeleteLayerFromTail()
{
    RemoveLayer(Count() - 1);
    if (OnDeleteLayer) OnDeleteLayer();
}

void TLayerManager::DeleteLayers(int deletedCount)
{
    // Checked before the first removal, so a refused call deletes nothing.
    if (deletedCount >= Count())
        throw ELayerIndexError("Deleting " + std::to_string(deletedCount) + " of " + std::to_string(Count()) +
                               " layers would leave none");
    // When the active layer is in the tail, each removal loads the layer that becomes the new
    // bottom: with four layers and 3 active, deleting two loads 2 and then 1.
    for (int i = 0; i < deletedCount; ++i) RemoveLayer(Count() - 1);
    if (OnDeleteLayer) OnDeleteLayer();
}

int TLayerManager::GetNextActiveLayerIndex(int tobeDeletedIndex, int& newActiveLayerIndexBeforeDeletion, int layerCount)
{
    newActiveLayerIndexBeforeDeletion = tobeDeletedIndex + 1 < layerCount ? tobeDeletedIndex + 1 : tobeDeletedIndex;
    return tobeDeletedIndex > 0 ? tobeDeletedIndex - 1 : 0;
}

// The maps must hold this layer's content at the call: whatever is in them overwrites the layer's
// copies. FActiveLayerIndex is left alone.
void TLayerManager::ConvertLayerToInActive(int index)
{
    TCustomPaintLayer& layer = FLayers.At(index);
    FOps->SaveActive(layer);
    layer.SetActivity(ltInactive);
}

// Overwrites the active maps, so their content has to be saved first if it is still wanted. The
// caller sets FActiveLayerIndex.
void TLayerManager::ConvertLayerToActive(int index)
{
    AssignInactivetoActive(index);
    FLayers.At(index).SetActivity(ltActive);
}

void TLayerManager::AssignInactivetoActive(int layerIndex)
{
    TCustomPaintLayer& layer = FLayers.At(layerIndex);
    FLayerLoadSrcLayerIndex = layerIndex;
    FOps->LoadActive(layer);
    // The history the load rebuilt is the one an older document asked to soften: it is paid
    // here, once; the next load rebuilds it from the velocity as it then is.
    if (const int owed = layer.OwedAggreSoftenPasses(); owed > 0) {
        assert(OnSoftenActiveAggreMap && "TLayerManager::AssignInactivetoActive: a layer owes softening, none is wired");
        // Set to zero before the callback, so a load of this layer from inside it would not soften
        // twice.
        layer.SetOwedAggreSoftenPasses(0);
        if (OnSoftenActiveAggreMap) OnSoftenActiveAggreMap(owed);
    }
}

void TLayerManager::AssignInactiveBufferFromActiveLayer() { FOps->SaveActive(ActiveLayer()); }

// Marks and stores only: no paint moves, and the layer that was active before keeps its mark until
// MakeSureOnlyOneActiveLayer clears it.
void TLayerManager::SetActiveLayerIndexWithoutConversion(int layerIndex)
{
    FLayers.At(layerIndex).SetActivity(ltActive);
    FActiveLayerIndex = layerIndex;
}

void TLayerManager::MakeSureOnlyOneActiveLayer(int activeLayerIndex, bool callOnActiveLayerIndexChange)
{
    FLayers.CheckIndex(activeLayerIndex);
    FActiveLayerIndex = activeLayerIndex;
    // Rewrites every mark, so it also repairs a list in which several layers or none were active.
    // No paint is copied.
    for (int i = 0; i < Count(); ++i) FLayers.At(i).SetActivity(i == activeLayerIndex ? ltActive : ltInactive);
    if (callOnActiveLayerIndexChange && OnActiveLayerIndexChange) OnActiveLayerIndexChange(activeLayerIndex);
}

void TLayerManager::DoSetActiveLayerIndex(int value, bool callOnActiveLayerIndexChange)
{
    // A bad index throws here, before pending work is finished or a map is touched.
    FLayers.CheckIndex(value);
    if (OnBeforeActiveMapsChange) OnBeforeActiveMapsChange();
    if (OnClearSupPaint) OnClearSupPaint();
    // Saved after both callbacks, so the copies receive the finished state of the maps, and before
    // the load below replaces it.
    if (FActiveLayerIndex >= 0 && FActiveLayerIndex < Count()) ConvertLayerToInActive(FActiveLayerIndex);
    FActiveLayerIndex = value;
    ConvertLayerToActive(value);
    MakeSureOnlyOneActiveLayer(value, callOnActiveLayerIndexChange);
}

void TLayerManager::SetActiveLayerIndex(int value)
{
    // Reselecting the current layer costs no save and load; DoSetActiveLayerIndex, called
    // directly, would do both.
    if (value == FActiveLayerIndex || value < 0 || value >= Count()) return;
    DoSetActiveLayerIndex(value, true);
}

void TLayerManager::SetSelectActiveLayerMode(bool on)
{
    FSelectActiveLayerMode = on;
    SetActiveLayerIndex(0);
}

void TLayerManager::SwapLayers(int index0, int index1)
{
    FLayers.CheckIndex(index0);
    FLayers.CheckIndex(index1);
    if (index0 == index1) return;
    if (!FLayers.At(index0).IsActive() && !FLayers.At(index1).IsActive()) {
        // Both contents are in the layers' own copies, so trading the list entries is enough.
        FLayers.Exchange(index0, index1);
        if (OnLayerExchange) OnLayerExchange(index0, index1);
        return;
    }
    // The partner of the active layer, whichever order the two indices came in.
    const int k = FLayers.At(index0).IsActive() ? index1 : index0;
    assert(!FLayers.At(k).IsActive() && "TLayerManager::SwapLayers: the other layer must be inactive");
    if (FSelectActiveLayerMode) {
        ConvertLayerToInActive(FActiveLayerIndex);
        // The active layer moves to k with its paint still in the maps, so nothing is loaded; the
        // save before it only brings its copies up to date.
        FLayers.Exchange(FActiveLayerIndex, k);
        FActiveLayerIndex = k;
        FLayers.At(k).SetActivity(ltActive);
        if (OnActiveLayerIndexChange) OnActiveLayerIndexChange(k);
    } else {
        // The layers stay in their places and trade their paint; what each holds goes with it.
        AssignInactiveBufferFromActiveLayer();
        // Loaded before CopyCopies overwrites k's copies with the active layer's saved paint. The
        // other way round, k's paint would be lost.
        AssignInactivetoActive(k);
        FOps->CopyCopies(FLayers.At(k), ActiveLayer());
        std::swap(FLayers.At(k).ContentFlags, ActiveLayer().ContentFlags);
    }
}

void TLayerManager::MoveLayer(int srcIndex, int dstIndex)
{
    FLayers.CheckIndex(srcIndex);
    FLayers.CheckIndex(dstIndex);
    AssignInactiveBufferFromActiveLayer();
    // The pointer remains valid through the move, because the list moves the owning pointers and
    // not the layers.
    const TCustomPaintLayer* active = &ActiveLayer();
    FLayers.Move(srcIndex, dstIndex);
    if (FSelectActiveLayerMode) {
        // The active layer stays the active one wherever the move puts it: the active maps hold
        // its content, and marking another layer active would hand that content to it.
        MakeSureOnlyOneActiveLayer(FLayers.IndexOf(active), true);
    } else {
        // The active position may now hold another layer, which is loaded from its copies. With A,
        // B, C and 0 active, moving 2 to 0 gives C, A, B: this style loads C at 0, while the
        // select style keeps A active at 1.
        AssignInactivetoActive(FActiveLayerIndex);
        MakeSureOnlyOneActiveLayer(FActiveLayerIndex, false);
    }
}

bool TLayerManager::MergeLayers()
{
    const int below = ActiveLayerSPIndex();
    // ActiveLayerSPIndex returns the active index itself when nothing lies below.
    if (below == FActiveLayerIndex) return false;
    TCustomPaintLayer& lower = FLayers.At(below);
    FOps->MergeActiveInto(lower);
    lower.ContentFlags.WetLayer = lower.ContentFlags.DryLayer = true;
    ActiveLayer().ContentFlags.Clear();
    return true;
}

void TLayerManager::SettleLayer(int index, const std::function<void()>& settleActive)
{
    FLayers.CheckIndex(index);
    const int previous = FActiveLayerIndex;
    if (index == previous) {
        settleActive();
        return;
    }
    // The switch saves the previous layer and loads this one; the switch back saves the settled
    // result into this layer's copies.
    SetActiveLayerIndex(index);
    try {
        settleActive();
    } catch (...) {
        SetActiveLayerIndex(previous);
        throw;
    }
    SetActiveLayerIndex(previous);
}

void TLayerManager::ClearContent(bool wetPaint, bool settledPaint)
{
    for (int i = 0; i < Count(); ++i) {
        TCustomPaintLayer& layer = FLayers.At(i);
        // The active layer is cleared twice, in the maps and in its copies, so neither keeps the
        // old paint.
        if (layer.IsActive()) FOps->ClearActive(wetPaint, settledPaint);
        FOps->ClearCopies(layer, wetPaint, settledPaint);
        if (wetPaint) {
            layer.ContentFlags.WetLayer = false;
            layer.SetOwedAggreSoftenPasses(0);
        }
        if (settledPaint) layer.ContentFlags.DryLayer = false;
    }
}

void TLayerManager::NegateColorEx(TTextureOp& op, TCustomPaintLayer& layer, bool dryPaintToo)
{
    // Tested first because BufferTex asserts that the copies exist.
    if (!layer.Initialized()) return;
    op.Negate(layer.BufferTex(layer_maps::LyPaintMap), TSrcCopyTextureNegated::tnNegateRGBOnly);
    if (dryPaintToo) op.Negate(layer.BufferTex(layer_maps::LyDryPaintMap), TSrcCopyTextureNegated::tnNegateRGBOnly);
}

void TLayerManager::NegateColor(TTextureOp& op, const TActiveLayerMLPPSet& activeMaps)
{
    const auto negateActive = [&](TGLMatLibPingPong* set, std::string_view name) {
        if (!set) return;
        const int index = set->IndexOf(name);
        if (index < 0) return;
        op.Negate(set->Read(index), TSrcCopyTextureNegated::tnNegateRGBOnly);
        // Without this the partner would keep the old colours, and they would come back when a
        // pass reads it.
        set->CopyPingToPong(index);
    };
    for (int i = 0; i < Count(); ++i) {
        TCustomPaintLayer& layer = FLayers.At(i);
        if (layer.IsActive()) {
            negateActive(activeMaps.PaintMap, layer_maps::PaintMap);
            negateActive(activeMaps.DryPaint, layer_maps::DryPaintMap);
        } else {
            NegateColorEx(op, layer, true);
        }
    }
}

void TLayerManager::CropExpand(const TMargin4i& delta, int dryMaskRatio, int lbmRatio)
{
    for (int i = 0; i < Count(); ++i) {
        TCustomPaintLayer& layer = FLayers.At(i);
        if (FSelectActiveLayerMode || !layer.IsActive())
            FOps->CropExpandCopies(layer, delta, dryMaskRatio, lbmRatio);
        else
            // The active layer's paint is in the simulation's maps, already at the new size; its
            // copies, which a save or a layer switch fills from those maps, must be that size too.
            FOps->MakeCopies(layer);
    }
}

void TLayerManager::UpdateDimensions()
{
    // The maps must already have their new sizes, since MakeCopies takes the sizes of the copies
    // from them.
    FOps->ClearActive(true, true);
    for (int i = 0; i < Count(); ++i) {
        FOps->MakeCopies(FLayers.At(i));
        FLayers.At(i).ContentFlags.Clear();
        FLayers.At(i).SetOwedAggreSoftenPasses(0);
    }
}

void TLayerManager::SetUseMipMap(bool on)
{
    FUseMipMap = on;
    for (int i = 0; i < Count(); ++i) {
        TCustomPaintLayer& layer = FLayers.At(i);
        // A filter is a description: copies not made yet take it when they are.
        if (!layer.IsActive() && layer.Initialized())
            if (TGLTexture* t = GetMaterialTextureByName(layer.DescribedCopies(), layer_maps::LyDryMaskMap))
                SetTextureMipmapping(*t, on);
    }
}

void TLayerManager::UpdateMipmap(bool doSetTextureFilter)
{
    if (doSetTextureFilter) SetUseMipMap(FUseMipMap);
    for (int i = 0; i < Count(); ++i) FOps->RegenerateDryMaskMipmaps(FLayers.At(i));
}

} // namespace quillora
