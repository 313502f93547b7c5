#pragma once
// The paper: its simulation dimensions, physical parameters, artwork information and layer
// stack, and the paper-wide operations on them. There is one paper; the simulation creates it.

#include "engine/artwork/ArtworkInfo.h"
#include "engine/artwork/LayerManager.h"
#include "engine/sim/PaintSimDimensions.h"
#include "engine/gpu/TextureOp.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace quillora {

// Which paint a clear removes: the wet (active) paint with its water, the settled paint; both
// together also reset the dry mask.
enum class TPaperClearFlag : std::uint8_t { pcWetPaint, pcSettledPaint };
class TPaperClearFlagSet {
public:
    constexpr TPaperClearFlagSet(std::initializer_list<TPaperClearFlag> flags)
    {
        for (TPaperClearFlag f : flags) FBits |= std::uint8_t(1u << unsigned(f));
    }
    constexpr bool Contains(TPaperClearFlag f) const { return (FBits >> unsigned(f)) & 1u; }

private:
    std::uint8_t FBits = 0;
};

// Pore model of the paper: incidence limits in radians, margins and leads.
struct TPoreParameters {
    float EffIncidAngleUpLimit = 0, EffIncidAngleLowLimit = 0, KineticMargin = 0, Curvature = 0, StaticLead = 0,
          NegPresure = 0, Inclination = 0, LiftLead = 0;
    void Init();
};

// Evaporation per step of surface water and at the wet boundary.
struct TEvaporation {
    float Surface = 0.0f, Boundary = 0.0f;
};

enum class TDryMaskMipmapMode : std::uint8_t { mmLow, mmHigh, mmDynamic };

class TPaper {
public:
    TPaper();
    TPaper(const TPaper&) = delete;
    TPaper& operator=(const TPaper&) = delete;

    // Once the simulation's maps exist: the layer manager takes the content operations (not
    // owned) and the paper gets three layers, layer 0 active.
    void Init(ILayerContentOps& ops);

    TPaintSimDimensons PaintSimDimensons;
    TPoreParameters PoreParameters;
    TEvaporation Evaporation;
    float uFlowLayerCapacity = 1.0f;
    float Absorbance = 0.5f;
    bool SomePartIsWet = false;
    TArtworkInfo ArtworkInfo;
    TLayerManager LayerManager;
    TVector3f TintColor{1.0f};

    // Resizes the simulation maps: with ResizeFlag they keep their content, cropped or expanded
    // by the margins; else they are made anew.
    std::function<void(const TPaintSimDimensons&, const TCropExpandOp&)> OnUpdateSimDimensons;
    std::function<void(bool hasContent)> OnHasContentChange;
    // The simulation's part of a clear: its scratch paint maps, and the flag that makes the next
    // step run in full.
    std::function<void()> OnClearPaintMap2;
    std::function<void()> OnSkipEarlyExit;
    // An artwork's information was read into ArtworkInfo (a load); the panels show its values.
    std::function<void()> OnInfoContentApplied;
    // The user-level crop or expand (with its undo step) that ExpandToSquare runs. (A view that
    // showed the whole sheet shows the whole new one by itself: its scale counts from the fit.)
    std::function<void(const TMargin4i&)> OnUserCropExpand;
    // Clears the stroke-supplement paint map; regenerates a layer's distance-field maps after its
    // content moved.
    std::function<void()> OnClearSupPaintMap;
    std::function<void(int layerIndex)> OnRegenerateLayerSDF;
    // Panning: the recorder's command (letter 'P' for all layers, 'p' for the active one, two
    // values); the stroke-supplement map and, in an all-layer pan, the reference images moved
    // by the final offset (texture coordinates).
    std::function<void(char letter, float a, float b)> OnRecordTranslate;
    std::function<void(const TVector2f& texDelta)> OnTranslateSupPaintMap;
    std::function<void(const TVector2f& texDelta)> OnTranslateReferenceImages;

    TCustomPaintLayer& ActiveLayer() { return LayerManager.ActiveLayer(); }

    // Applies new dimensions when they differ (refused ones throw EBadDimensionsError and
    // change nothing); true when they were applied.
    bool ApplyPaintSimDimensons(const TPaintSimDimensons& newDimensons);
    void ApplyPaintSimDimensons(const TCropExpandOp& cropExpandOp);
    void ApplyPaintSimDimensons() { ApplyPaintSimDimensons(TCropExpandOp{}); }
    // Moves each side by its delta (positive expands). A crop that would leave less than one
    // tile along a side, or a size no texture could be made for, throws EBadDimensionsError and
    // changes nothing, so sizes and textures always agree.
    void CropExpand(int left, int top, int right, int bottom);
    void CropExpand(const TMargin4i& d) { CropExpand(d.Left, d.Top, d.Right, d.Bottom); }
    // After a GPU fault: keeps the paper's size when it is valid, else makes it the safe size
    // (SafePaperWidth x SafePaperHeight, water and dry-mask grids at their usual ratios).
    void RecoverToValidDim();
    // The margins that make the paper square (the shorter side grows on both ends); none for a
    // square paper.
    static std::optional<TMargin4i> ExpandToSquareMargins(const TDim2D& paintMap);
    void ExpandToSquare();

    void UpdateSizeFactors();
    // The factor brush sizes in scene units are divided by, so that a brush keeps its width in
    // paint texels on every paper: the scene's longer side is 10 units whatever the paper's size,
    // so a paper longer than the default one's BrushReferenceLength texels holds that many more
    // texels per scene unit. 1 while the paper has no size yet.
    float RelativeScale() const { return RelativeScaleOf(PaintSimDimensons.TargetPaintMapDim); }
    static float RelativeScaleOf(const TDim2D& paintMap);
    static constexpr int BrushReferenceLength = 768;   // texels along the default paper's longer side
    bool NeedRawUnit() const;
    int WidthTiltCount() const { return PixelsToTileCount(PaintSimDimensons.TargetPaintMapDim.Width); }
    int HeightTiltCount() const { return PixelsToTileCount(PaintSimDimensons.TargetPaintMapDim.Height); }
    float SizeFactorForDither() const { return FSizeFactorForDither; }
    float SizeFactorForStreak() const { return FSizeFactorForStreak; }

    // Clears what the flags ask, in the active layer only or in every layer. HasContent becomes
    // false only when every layer lost all of its paint.
    void ClearContent(bool clearActiveLayerOnly, TPaperClearFlagSet clearFlagSet);
    void SwapLayers(int index0, int index1);
    void SwapLayers() { SwapLayers(0, 1); }
    void MoveLayer(int srcIndex, int dstIndex);
    // Merges the active layer into the one below and empties it; false when there is none.
    bool MergeActiveLayerDown();
    // Mirrors the active layer, or every layer once, left to right.
    void Flip(bool allLayers);
    // Inverts the colours of every layer's wet and settled paint (unless busy); a second call
    // gives them back, so it needs no undo step of its own.
    void NegateColor(TTextureOp& op, const TActiveLayerMLPPSet& activeMaps);
    // Removes all water of the active layer and its stroke supplement (unless busy).
    void DryAll();
    void ClearSurfaceWetness();
    void ClearSupPaintMap() { if (OnClearSupPaintMap) OnClearSupPaintMap(); }

    // Panning of layer content: a begin, any number of moves, each giving the whole offset since
    // the begin in scene units, and an end. Moves snap to whole texels (of the dry-mask grid in
    // the lite modes, else of the paint map); only the end moves the other layers.
    void TranslateBegin(bool allLayer);
    void Translate(const TVector2f& sceneDelta, float glPaperWidth, float glPaperHeight);
    void TranslateEnd();
    bool IsTranslating() const { return FIsTranslating; }
    const TVector2f& TexSpaceDelta() const { return FTexSpaceDelta; }

    // Dry-mask mipmaps: none (mmLow), always (mmHigh), or off while painting and rebuilt while
    // the brush idles (mmDynamic).
    void UpdateDryMaskMapMipmap(bool doSetTextureFilter);
    void SetMipMapping(int level) { SetDryMaskMipmapMode(TDryMaskMipmapMode(level)); }
    // MiB held by the copies of the inactive layers (the active layer's maps belong to the
    // simulation, which counts them).
    std::int64_t GetInActiveLayerMemoryUsage() const;
    void OnStrokeDown();
    void OnStrokeUp() {}
    void OnBrushIdle();
    void OnUndoRedoRestore();

    bool IsBusy() const { return FIsBusy; }
    bool HasContent() const { return FHasContent; }
    void SetHasContent(bool v);
    bool WrapAround() const { return FWrapAround; }
    void SetWrapAround(bool v) { FWrapAround = v; }
    bool RawUnit() const { return FRawUnit; }
    void SetRawUnit(bool v) { FRawUnit = v; }
    float ColorSeepDegreeUserInput() const { return FColorSeepDegreeUserInput; }
    void SetColorSeepDegreeUserInput(float v);
    float ColorSeepDegree() const { return FColorSeepDegree; }
    float ColorSeepDegreeDryStroke() const { return FColorSeepDegreeDryStroke; }
    TDryMaskMipmapMode DryMaskMipmapMode() const { return FDryMaskMipmapMode; }
    void SetDryMaskMipmapMode(TDryMaskMipmapMode m);

    // The artwork information file. Saving writes a temporary file and renames it over the
    // target (EQuilloraError on failure). Loading returns false for a missing file; a file whose
    // values cannot describe an artwork throws EBadArtworkInfoError and changes nothing; else
    // the layers and the artwork information take its values and aDimensons its dimensions,
    // which the caller applies.
    TArtworkInfoContent InfoContent() const;
    void SaveInfoToINIFile(const std::string& filename, int artworkFileVersion);
    bool LoadInfoFromINIFile(const std::string& filename, TPaintSimDimensons& dimensons, int& readVersion);
    bool LoadArtworkInfoFromTextFile(const std::string& filename, TPaintSimDimensons& dimensons, int& readVersion);

private:
    void ApplyInfoContent(const TArtworkInfoContent& c);
    bool EnterBusy();
    ILayerContentOps& Ops();  // asserts Init has run

    bool FWrapAround = false;
    bool FIsBusy = false;
    bool FIsTranslating = false;
    bool FTranslateAllLayer = false;
    TVector2f FTexSpaceDelta{0.0f};
    bool FRawUnit = false;
    bool FHasContent = false;
    float FColorSeepDegreeUserInput = 0.0f, FColorSeepDegree = 0.0f, FColorSeepDegreeDryStroke = 0.0f;
    float FSizeFactorForDither = 0.0f, FSizeFactorForStreak = 0.0f;
    TDryMaskMipmapMode FDryMaskMipmapMode = TDryMaskMipmapMode::mmLow;
    ILayerContentOps* FOps = nullptr;
};

} // namespace quillora
