#include "engine/artwork/LayerManager.h"

#include <cassert>

namespace quillora {

using enum TLayerActivity;

void TLayerManager::Init(ILayerContentOps& ops)
{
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

void TLayerManager::InsertNewLayer(int aIndex)
{
    if (aIndex != Count()) FLayers.CheckIndex(aIndex);
    NewLayer(aIndex, ltInactive);
    // The active layer keeps its content; a layer inserted above it moves it down.
    if (aIndex <= FActiveLayerIndex && Count() > 1) ++FActiveLayerIndex;
    if (OnAddNewLayer) OnAddNewLayer();
}

void TLayerManager::AddLayers(int aAddedCount)
{
    for (int i = 0; i < aAddedCount; ++i) AppendNewLayer();
}

void TLayerManager::SetLayerCount(int aCount)
{
    if (aCount < 1) throw ELayerIndexError("A paper keeps at least one layer, not " + std::to_string(aCount));
    while (Count() < aCount) AppendNewLayer();
    if (Count() > aCount) DeleteLayers(Count() - aCount);
}

void TLayerManager::RemoveLayer(int index)
{
    FLayers.CheckIndex(index);
    if (Count() == 1) throw ELayerIndexError("The last layer of a paper cannot be deleted");
    const bool wasActive = index == FActiveLayerIndex;
    FLayers.Delete(index);
    if (index < FActiveLayerIndex) {
        --FActiveLayerIndex;
    } else if (wasActive) {
        // The active maps held the deleted layer: the layer that takes its place is loaded.
        FActiveLayerIndex = index < Count() ? index : Count() - 1;
        if (OnClearSupPaint) OnClearSupPaint();
        ConvertLayerToActive(FActiveLayerIndex);
        MakeSureOnlyOneActiveLayer(FActiveLayerIndex, true);
    }
}

void TLayerManager::DeleteLayer(int aIndex)
{
    RemoveLayer(aIndex);
    if (OnDeleteLayer) OnDeleteLayer();
}

void TLayerManager::DeleteLayerFromTail()
{
    RemoveLayer(Count() - 1);
    if (OnDeleteLayer) OnDeleteLayer();
}

void TLayerManager::DeleteLayers(int aDeletedCount)
{
    if (aDeletedCount >= Count())
        throw ELayerIndexError("Deleting " + std::to_string(aDeletedCount) + " of " + std::to_string(Count()) +
                               " layers would leave none");
    for (int i = 0; i < aDeletedCount; ++i) RemoveLayer(Count() - 1);
    if (OnDeleteLayer) OnDeleteLayer();
}

int TLayerManager::GetNextActiveLayerIndex(int aTobeDeletedIndex, int& NewActiveLayerIndexBeforeDeletion, int layerCount)
{
    NewActiveLayerIndexBeforeDeletion = aTobeDeletedIndex + 1 < layerCount ? aTobeDeletedIndex + 1 : aTobeDeletedIndex;
    return aTobeDeletedIndex > 0 ? aTobeDeletedIndex - 1 : 0;
}

void TLayerManager::ConvertLayerToInActive(int aIndex)
{
    TCustomPaintLayer& layer = FLayers.At(aIndex);
    FOps->SaveActive(layer);
    layer.SetActivity(ltInactive);
}

void TLayerManager::ConvertLayerToActive(int aIndex)
{
    AssignInactivetoActive(aIndex);
    FLayers.At(aIndex).SetActivity(ltActive);
}

void TLayerManager::AssignInactivetoActive(int aLayerIndex)
{
    TCustomPaintLayer& layer = FLayers.At(aLayerIndex);
    FLayerLoadSrcLayerIndex = aLayerIndex;
    FOps->LoadActive(layer);
}

void TLayerManager::AssignInactiveBufferFromActiveLayer() { FOps->SaveActive(ActiveLayer()); }

void TLayerManager::SetActiveLayerIndexWithoutConversion(int aLayerIndex)
{
    FLayers.At(aLayerIndex).SetActivity(ltActive);
    FActiveLayerIndex = aLayerIndex;
}

void TLayerManager::MakeSureOnlyOneActiveLayer(int ActiveLayerIndex, bool callOnActiveLayerIndexChange)
{
    FLayers.CheckIndex(ActiveLayerIndex);
    FActiveLayerIndex = ActiveLayerIndex;
    for (int i = 0; i < Count(); ++i) FLayers.At(i).SetActivity(i == ActiveLayerIndex ? ltActive : ltInactive);
    if (callOnActiveLayerIndexChange && OnActiveLayerIndexChange) OnActiveLayerIndexChange(ActiveLayerIndex);
}

void TLayerManager::DoSetActiveLayerIndex(int Value, bool callOnActiveLayerIndexChange)
{
    FLayers.CheckIndex(Value);
    if (OnBeforeActiveMapsChange) OnBeforeActiveMapsChange();
    if (OnClearSupPaint) OnClearSupPaint();
    if (FActiveLayerIndex >= 0 && FActiveLayerIndex < Count()) ConvertLayerToInActive(FActiveLayerIndex);
    FActiveLayerIndex = Value;
    ConvertLayerToActive(Value);
    MakeSureOnlyOneActiveLayer(Value, callOnActiveLayerIndexChange);
}

void TLayerManager::SetActiveLayerIndex(int Value)
{
    if (Value == FActiveLayerIndex || Value < 0 || Value >= Count()) return;
    DoSetActiveLayerIndex(Value, true);
}

void TLayerManager::SetSelectActiveLayerMode(bool on)
{
    FSelectActiveLayerMode = on;
    SetActiveLayerIndex(0);
}

void TLayerManager::SwapLayers(int Index0, int Index1)
{
    FLayers.CheckIndex(Index0);
    FLayers.CheckIndex(Index1);
    if (Index0 == Index1) return;
    if (!FLayers.At(Index0).IsActive() && !FLayers.At(Index1).IsActive()) {
        FLayers.Exchange(Index0, Index1);
        if (OnLayerExchange) OnLayerExchange(Index0, Index1);
        return;
    }
    const int k = FLayers.At(Index0).IsActive() ? Index1 : Index0;
    assert(!FLayers.At(k).IsActive() && "TLayerManager::SwapLayers: the other layer must be inactive");
    if (FSelectActiveLayerMode) {
        ConvertLayerToInActive(FActiveLayerIndex);
        FLayers.Exchange(FActiveLayerIndex, k);
        FActiveLayerIndex = k;
        FLayers.At(k).SetActivity(ltActive);
        if (OnActiveLayerIndexChange) OnActiveLayerIndexChange(k);
    } else {
        AssignInactiveBufferFromActiveLayer();
        AssignInactivetoActive(k);
        FOps->CopyCopies(FLayers.At(k), ActiveLayer());
    }
}

void TLayerManager::MoveLayer(int SrcIndex, int DstIndex)
{
    FLayers.CheckIndex(SrcIndex);
    FLayers.CheckIndex(DstIndex);
    AssignInactiveBufferFromActiveLayer();
    const TCustomPaintLayer* active = &ActiveLayer();
    FLayers.Move(SrcIndex, DstIndex);
    if (FSelectActiveLayerMode) {
        // The active layer stays the active one wherever the move puts it: the active maps hold
        // its content, and marking another layer active would hand that content to it.
        MakeSureOnlyOneActiveLayer(FLayers.IndexOf(active), true);
    } else {
        AssignInactivetoActive(FActiveLayerIndex);
        MakeSureOnlyOneActiveLayer(FActiveLayerIndex, false);
    }
}

bool TLayerManager::MergeLayers()
{
    const int below = ActiveLayerSPIndex();
    if (below == FActiveLayerIndex) return false;
    TCustomPaintLayer& lower = FLayers.At(below);
    FOps->MergeActiveInto(lower);
    lower.ContentFlags.FWetLayer = lower.ContentFlags.FDryLayer = true;
    ActiveLayer().ContentFlags.Clear();
    return true;
}

void TLayerManager::SettleLayer(int aIndex, const std::function<void()>& settleActive)
{
    FLayers.CheckIndex(aIndex);
    const int previous = FActiveLayerIndex;
    if (aIndex == previous) {
        settleActive();
        return;
    }
    SetActiveLayerIndex(aIndex);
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
        if (layer.IsActive()) FOps->ClearActive(wetPaint, settledPaint);
        FOps->ClearCopies(layer, wetPaint, settledPaint);
        if (wetPaint) layer.ContentFlags.FWetLayer = false;
        if (settledPaint) layer.ContentFlags.FDryLayer = false;
    }
}

void TLayerManager::NegateColorEx(TTextureOp& op, TCustomPaintLayer& layer, bool dryPaintToo)
{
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
        if (FSelectActiveLayerMode || !layer.IsActive()) FOps->CropExpandCopies(layer, delta, dryMaskRatio, lbmRatio);
    }
}

void TLayerManager::UpdateDimensions()
{
    FOps->ClearActive(true, true);
    for (int i = 0; i < Count(); ++i) {
        FOps->MakeCopies(FLayers.At(i));
        FLayers.At(i).ContentFlags.Clear();
    }
}

void TLayerManager::SetUseMipMap(bool on)
{
    FUseMipMap = on;
    for (int i = 0; i < Count(); ++i) {
        TCustomPaintLayer& layer = FLayers.At(i);
        if (!layer.IsActive() && layer.Initialized())
            SetTextureMipmapping(layer.BufferTex(layer_maps::LyDryMaskMap), on);
    }
}

void TLayerManager::UpdateMipmap(bool doSetTextureFilter)
{
    if (doSetTextureFilter) SetUseMipMap(FUseMipMap);
    for (int i = 0; i < Count(); ++i) FOps->RegenerateDryMaskMipmaps(FLayers.At(i));
}

} // namespace quillora
