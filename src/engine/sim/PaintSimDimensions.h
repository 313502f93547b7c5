#pragma once
// How large every simulation map is: the paint map (P) is the reference grid, the water lattice
// (L) is P divided by the LBM ratio, the dry mask (D) is P times the dry-mask ratio, and the
// flow-mask maps are always four times P.

#include "foundation/Dim2D.h"
#include "foundation/QuilloraError.h"

namespace quillora {

// Dimensions that no texture could be made for: a side out of range, a ratio outside 1..4, a
// scale outside 1.0..4.0 or not a number. Nothing has been changed when it is thrown.
class EBadDimensionsError : public EQuilloraError {
public:
    using EQuilloraError::EQuilloraError;
};

// The smallest paper side in paint-map texels (one 64-texel tile: crops never go below it).
inline constexpr int MinPaperSide = 64;
// The paper a GPU recovery falls back to when the painting's own size is not a valid one.
inline constexpr int SafePaperWidth = 768, SafePaperHeight = 512;
inline constexpr int MinRatio = 1, MaxRatio = 4;
inline constexpr float MinOutputScale = 1.0f, MaxOutputScale = 4.0f;
inline constexpr int PaperTileSize = 64;
// The flow-mask maps are this many times the paint map along each axis.
inline constexpr int FlowMaskFactor = 4;

// The largest texture side the GPU takes. The simulation sets it from GL_MAX_TEXTURE_SIZE once
// its context exists; until then the value every desktop driver of our GL version offers.
int MaxSimTextureSize();
void SetMaxSimTextureSize(int texels);
// The largest paper side in paint-map texels this GPU takes: its largest texture over the
// larger of the flow-mask factor and the dry-mask ratio (those maps are the largest).
int MaxPaperSide(int dryMaskRatio);

// Whole texels of a 64-texel tile count and back (the panels show sizes in tiles).
constexpr int PixelsToTileCount(int pixels) { return pixels / PaperTileSize; }
constexpr int TileCountToPixels(int tiles) { return tiles * PaperTileSize; }

// The simulation dimensions of the paper (the record is spelled as the rest of the engine
// calls it). Values only change through Assign, which refuses what no texture could be made for.
struct TPaintSimDimensons {
    TDim2D TargetPaintMapDim;   // paint-map size in texels, the artwork's pixel size
    int LBMRatio = 0;           // paint-map texels per water cell along each axis, 1..4
    int DryMaskRatio = 0;       // dry-mask texels per paint-map texel along each axis, 1..4
    float OutputScale = 0.0f;   // image output relative to the paint map, 1.0..4.0

    // Throws EBadDimensionsError naming the value unless every grid (dry mask and flow mask
    // included) fits the GPU's largest texture and every ratio and the scale are in range.
    static void CheckValues(int paintMapWidth, int paintMapHeight, int lbmRatio, int dryMaskRatio,
                            float outputScale);
    // Checks (throwing, with nothing stored), then stores; true when any value changed (the
    // scale compared exactly).
    bool Assign(int paintMapWidth, int paintMapHeight, int lbmRatio, int dryMaskRatio, float outputScale);
    bool Assign(const TPaintSimDimensons& other);
    bool IsDifferent(const TDim2D& targetPaintMapDim, int lbmRatio, int dryMaskRatio, float outputScale) const;
    bool IsDifferent(const TPaintSimDimensons& other) const;
    void SetDefaultDim() { Assign(256, 256, 1, 4, 1.0f); }

    TDim2D GetPaintMapDim() const { return TargetPaintMapDim; }
    float GetAspectRatio() const;
    TDim2D GetDryMaskDim() const;
    TDim2D GetLBMDim() const;          // each side rounded, halves to even
    TDim2D GetFlowMaskDim() const;
    TDim2D GetScaledPaintDim(float scale) const;
    int GetMaxOutputScaleFactor(int maxOutputSize) const;
    TDim2D GetPreviewDim(int maxSide) const;  // also enlarges a small paper

    bool operator==(const TPaintSimDimensons&) const = default;
};

} // namespace quillora
