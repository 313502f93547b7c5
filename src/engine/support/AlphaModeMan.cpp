#include "engine/support/AlphaModeMan.h"

#include "engine/sim/ModPaintSim.h"
#include "engine/support/FormatConverter.h"
#include "engine/undo/UndoManager.h"

namespace quillora {

TAlphaModeMan::TAlphaModeMan(TModPaintSim& sim, TUndoManager& undo, TFormatConverter& converter, TArtworkAlphaMode mode)
    : FSim(sim), FUndo(undo), FConverter(converter), FMode(mode)
{
}

void TAlphaModeMan::SetMode(TArtworkAlphaMode mode)
{
    if (mode == FMode) return;
    FMode = mode;
    if (OnChange) OnChange();
}

void TAlphaModeMan::SetMode(int mode)
{
    if (mode < 0 || mode > int(TArtworkAlphaMode::laStraightRGBA)) mode = int(TArtworkAlphaMode::laPreMultipliedRGBA);
    SetMode(TArtworkAlphaMode(mode));
}

void TAlphaModeMan::MultiplyPaintMaps(bool inverse)
{
    const TMultiplyAlphaMode m = inverse ? TMultiplyAlphaMode::maInverveMultiplyAlpha : TMultiplyAlphaMode::maMultiplyAlpha;
    for (auto [set, name] : {std::pair{&FSim.PaintMapSet(), "PaintMap"}, std::pair{&FSim.DryPaintSet(), "DryPaintMap"}}) {
        const int index = set->IndexOf(name);
        FSim.TextureOp().MultiplyAlpha(set->Read(index), m);
        set->CopyPingToPong(index);
    }
}

void TAlphaModeMan::PremultiplyPaintMaps() { MultiplyPaintMaps(false); }
void TAlphaModeMan::UnpremultiplyPaintMaps() { MultiplyPaintMaps(true); }

void TAlphaModeMan::ConvertToRGBAMode(float opaqueness)
{
    if (OnHint) OnHint("Converting to RGBA mode...", false);
    TUndoOperation op = NewUndoOperation(TUndoAction::uaToRGBAMode, WholeTextureRect, true, TQuarter::qtUndefined, 0);
    FUndo.SaveToUndo(true, op, true);
    try {
        FConverter.ConvertFormatToRGBA(opaqueness);
    } catch (...) {
        if (OnHint) OnHint("", true);
        throw;
    }
    SetMode(TArtworkAlphaMode::laPreMultipliedRGBA);
    if (OnCachesDirty) OnCachesDirty();
    if (OnHint) OnHint("RGBA conversion done", true);
}

} // namespace quillora
