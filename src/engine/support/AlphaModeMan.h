#pragma once
// TAlphaModeMan: the one holder of the artwork's alpha mode, how paint maps store colour: paint
// over white with its amount (alpha from RGB), premultiplied, premultiplied only while wet, or
// straight. The programs' handlers, the layer programs, the brush loading and the artwork
// information follow it through OnChange; it also premultiplies or unpremultiplies the active
// paint maps and converts an artwork to the RGBA mode (one undo step).
//
// GL thread only; the map operations need the context current.

#include "brush/BrushLoading.h"

#include <functional>
#include <string>

namespace quillora {

class TModPaintSim;
class TUndoManager;
class TFormatConverter;

class TAlphaModeMan {
public:
    TAlphaModeMan(TModPaintSim& sim, TUndoManager& undo, TFormatConverter& converter, TArtworkAlphaMode mode);

    TArtworkAlphaMode Mode() const { return FMode; }
    int GetMode() const { return int(FMode); }
    // Nothing when unchanged; else stores it and fires OnChange.
    void SetMode(TArtworkAlphaMode mode);
    void SetMode(int mode);
    bool PreMultiplied() const { return IsPreMultiplied(FMode); }
    static bool IsPreMultiplied(TArtworkAlphaMode m)
    {
        return m == TArtworkAlphaMode::laPreMultipliedRGBA || m == TArtworkAlphaMode::laRGBAPMOnlyForWetPaint;
    }
    std::function<void()> OnChange;
    bool Ready() const { return FReady; }
    void MarkReady() { FReady = true; }

    // The active wet and settled paint multiplied by their alpha (or divided by it), both
    // copies of each; a texel of zero alpha keeps its colour.
    void PremultiplyPaintMaps();
    void UnpremultiplyPaintMaps();
    // Saves an undo step, converts every layer's paint to premultiplied paint with that
    // opaqueness (docs/physics-convert.md) and switches to laPreMultipliedRGBA.
    void ConvertToRGBAMode(float opaqueness);

    // Screen hints ("Converting to RGBA mode...", "RGBA conversion done") and the waiting
    // cursor; the view caches are marked dirty after the conversion.
    std::function<void(const std::string& hint, bool done)> OnHint;
    std::function<void()> OnCachesDirty;

private:
    void MultiplyPaintMaps(bool inverse);

    TModPaintSim& FSim;
    TUndoManager& FUndo;
    TFormatConverter& FConverter;
    TArtworkAlphaMode FMode;
    bool FReady = false;
};

} // namespace quillora
