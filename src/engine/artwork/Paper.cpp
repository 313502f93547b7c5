/*
 * Keeps a painting's size, layer stack and artwork information in step with the simulation, which
 * it reaches through the content operations given to Init and through optional callbacks. A size
 * change is checked and stored first, then passed on through OnUpdateSimDimensons. Several content
 * operations share one busy flag, and a call that finds it set returns without doing its work. A
 * pan runs from TranslateBegin through Translate to TranslateEnd, with the offset kept in between.
 * Loading parses a whole file into a separate value before it touches the layers or the
 * information, and hands the dimensions back to the caller.
 */
#include "engine/artwork/Paper.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <utility>

#include "foundation/IniFile.h"

namespace quillora {

namespace {

// Clears the busy flag on every way out.
struct TBusyScope {
    // Create the scope only after EnterBusy returned true. In a refused call it would lower the
    // flag of the operation that is still running.
    bool& Flag;
    ~TBusyScope() { Flag = false; }
};

bool ReadWholeFile(const std::string& fileName, std::string& bytes)
{
    struct stat st;
    // A failed stat, as for a missing file, is the one way to get false. Once it succeeds, a
    // failure to open or read throws, so callers can tell an absent file from an unreadable one.
    if (::stat(fileName.c_str(), &st) != 0) return false;
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f) throw EQuilloraError("Cannot open artwork information " + fileName + ": " + std::strerror(errno));
    char buf[16384];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    // fread returns 0 both at the end of the file and on an error, so the error state decides. It
    // has to be read before fclose ends the stream.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw EQuilloraError("Cannot read artwork information " + fileName);
    return true;
}

} // namespace

void TPoreParameters::Init()
{
    EffIncidAngleUpLimit = 1.884956f;   // 108 degrees
    EffIncidAngleLowLimit = 0.5235988f;  // 30 degrees
    KineticMargin = 0.2f;
    Curvature = 0.5f;
    NegPresure = 1e-5f;
    Inclination = 0.0f;
    LiftLead = 3.0f;
}

TPaper::TPaper() { PoreParameters.Init(); }

void TPaper::Init(ILayerContentOps& ops)
{
    // A second Init is ignored and the first operations object stays in use. Only its address is
    // kept, so it must outlive the paper's use of it.
    if (FOps) return;
    FOps = &ops;
    LayerManager.Init(ops);
    LayerManager.SetLayerCount(3);
}

ILayerContentOps& TPaper::Ops()
{
    // For operations that make no sense before Init. Methods that may run earlier, such as
    // ClearContent and SetDryMaskMipmapMode, test FOps themselves.
    assert(FOps && "TPaper: Init has not run");
    return *FOps;
}

// Tests and sets the flag in one call. It is a plain bool, so it stops re-entry, for example from
// a callback that calls back into the paper, and is no lock between threads.
bool TPaper::EnterBusy()
{
    if (FIsBusy) return false;
    FIsBusy = true;
    return true;
}

bool TPaper::ApplyPaintSimDimensons(const TPaintSimDimensons& newDimensons)
{
    // False means the dimensions are the same as before, so the maps are not resized and the
    // callback does not run.
    if (!PaintSimDimensons.Assign(newDimensons)) return false;
    ApplyPaintSimDimensons();
    return true;
}

void TPaper::ApplyPaintSimDimensons(const TCropExpandOp& cropExpandOp)
{
    // The factors are brought up to date first, so a handler that reads them gets the values for
    // the new width.
    UpdateSizeFactors();
    if (OnUpdateSimDimensons) OnUpdateSimDimensons(PaintSimDimensons, cropExpandOp);
}

void TPaper::CropExpand(int left, int top, int right, int bottom)
{
    const TDim2D old = PaintSimDimensons.TargetPaintMapDim;
    // The deltas add to the old size: 1024 wide with left 128 and right -64 becomes 1088. The
    // check below runs before anything is stored.
    const int w = old.Width + left + right, h = old.Height + top + bottom;
    if (w < MinPaperSide || h < MinPaperSide)
        throw EBadDimensionsError("Cropping " + old.AsText() + " to " + std::to_string(w) + " x " + std::to_string(h) +
                                  " leaves less than one tile");
    // Assign's result is not looked at, because left 64 with right -64 keeps the width and still
    // has to shift the content. If Assign throws, the callback is never reached.
    PaintSimDimensons.Assign(w, h, PaintSimDimensons.LBMRatio, PaintSimDimensons.DryMaskRatio, PaintSimDimensons.OutputScale);
    ApplyPaintSimDimensons(TCropExpandOp{true, TMargin4i{left, top, right, bottom}});
}

void TPaper::RecoverToValidDim()
{
    // The painting's own size when it is a valid one; else the safe size with the usual grids.
    const TPaintSimDimensons& p = PaintSimDimensons;
    try {
        TPaintSimDimensons::CheckValues(p.TargetPaintMapDim.Width, p.TargetPaintMapDim.Height, p.LBMRatio, p.DryMaskRatio,
                                        p.OutputScale);
    } catch (const EBadDimensionsError&) {
        PaintSimDimensons.Assign(SafePaperWidth, SafePaperHeight, 1, 2, 1.0f);
    }
    // Runs even when the size was kept. After a fault the maps need the callback in any case, so
    // an unchanged size is no reason to skip it, as it is in the overload that takes new
    // dimensions.
    ApplyPaintSimDimensons();
}

std::optional<TMargin4i> TPaper::ExpandToSquareMargins(const TDim2D& p)
{
    if (p.Width == p.Height) return std::nullopt;
    const int s = std::max(p.Width, p.Height);
    TMargin4i m;
    // Integer halving leaves an odd texel over, and it goes to the right or the top. For 800 x 601
    // the missing 199 rows become 99 at the bottom and 100 at the top, while left and right stay
    // 0.
    m.Left = (s - p.Width) / 2;
    m.Right = s - p.Width - m.Left;
    m.Bottom = (s - p.Height) / 2;
    m.Top = s - p.Height - m.Bottom;
    return m;
}

void TPaper::ExpandToSquare()
{
    const auto m = ExpandToSquareMargins(PaintSimDimensons.TargetPaintMapDim);
    if (!m) return;
    // Nothing is resized here; the handler has to do it, and without one the call has no effect.
    if (OnUserCropExpand) OnUserCropExpand(*m);
}

void TPaper::UpdateSizeFactors()
{
    const int w = PaintSimDimensons.TargetPaintMapDim.Width;
    // Only the width counts: 768 gives 2, 1536 gives 1. A paper without a width gets 0 instead of
    // a division by zero.
    FSizeFactorForDither = FSizeFactorForStreak = w > 0 ? 1536.0f / float(w) : 0.0f;
}

float TPaper::RelativeScaleOf(const TDim2D& paintMap)
{
    const int longer = std::max(paintMap.Width, paintMap.Height);
    // A longer side of 1536 gives 2 and one of 384 gives 0.5.
    return longer <= 0 ? 1.0f : float(longer) / float(BrushReferenceLength);
}

bool TPaper::NeedRawUnit() const
{
    const TDim2D& d = PaintSimDimensons.TargetPaintMapDim;
    return d.Width % PaperTileSize != 0 || d.Height % PaperTileSize != 0;
}

void TPaper::ClearContent(bool clearActiveLayerOnly, TPaperClearFlagSet flags)
{
    if (!EnterBusy()) return;
    TBusyScope busy{FIsBusy};
    const bool wet = flags.Contains(TPaperClearFlag::pcWetPaint);
    const bool settled = flags.Contains(TPaperClearFlag::pcSettledPaint);
    if (clearActiveLayerOnly) {
        // The active layer's maps belong to the simulation, so they are cleared through the
        // operations, and the layer's content flags are lowered here to match. Paint that was not
        // asked for keeps its flag.
        if (FOps) FOps->ClearActive(wet, settled);
        TContentFlags& f = ActiveLayer().ContentFlags;
        if (wet) f.WetLayer = false;
        if (settled) f.DryLayer = false;
    } else {
        LayerManager.ClearContent(wet, settled);
    }
    if (OnClearPaintMap2) OnClearPaintMap2();
    if (OnSkipEarlyExit) OnSkipEarlyExit();
    if (wet) SomePartIsWet = false;
    if (!clearActiveLayerOnly && wet && settled) SetHasContent(false);
}

void TPaper::SwapLayers(int index0, int index1)
{
    if (!EnterBusy()) return;
    TBusyScope busy{FIsBusy};
    LayerManager.SwapLayers(index0, index1);
}

void TPaper::MoveLayer(int srcIndex, int dstIndex)
{
    if (!EnterBusy()) return;
    TBusyScope busy{FIsBusy};
    LayerManager.MoveLayer(srcIndex, dstIndex);
}

bool TPaper::MergeActiveLayerDown()
{
    // The busy flag is not taken here, because ClearContent takes it itself. If this method held
    // it, the clear would return at once and the merged layer would keep its paint.
    if (!LayerManager.MergeLayers()) return false;
    ClearContent(true, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
    return true;
}

void TPaper::Flip(bool allLayers)
{
    TLayerManager& m = LayerManager;
    for (int i = 0; i < m.Count(); ++i) {
        if (!allLayers && i != m.ActiveLayerIndex()) continue;
        Ops().FlipLayer(m.Layer(i));
        // Each flipped layer gets new distance-field maps at once, since the old ones describe the
        // content before mirroring.
        if (OnRegenerateLayerSDF) OnRegenerateLayerSDF(i);
    }
}

void TPaper::NegateColor(TTextureOp& op, const TActiveLayerMLPPSet& activeMaps)
{
    if (!EnterBusy()) return;
    TBusyScope busy{FIsBusy};
    LayerManager.NegateColor(op, activeMaps);
}

void TPaper::DryAll()
{
    if (!EnterBusy()) return;
    TBusyScope busy{FIsBusy};
    ClearSupPaintMap();
    // ClearSurfaceWetness calls the same operation with true; false here takes all the water.
    Ops().ClearActiveWater(false);
    if (OnSkipEarlyExit) OnSkipEarlyExit();
    SomePartIsWet = false;
}

void TPaper::TranslateBegin(bool allLayer)
{
    FTranslateAllLayer = allLayer;
    // Reset so that a pan that ends without a move passes on a zero offset, not that of the
    // previous pan.
    FTexSpaceDelta = {0.0f, 0.0f};
    FIsTranslating = true;
    Ops().TranslateActiveBegin();
    // The pair 100, 0 marks the begin in the recording, as 0, 100 marks the end in TranslateEnd.
    // Moves record their snapped offset in scene units.
    if (OnRecordTranslate) OnRecordTranslate(allLayer ? 'P' : 'p', 100.0f, 0.0f);
}

void TPaper::Translate(const TVector2f& sceneDelta, float glPaperWidth, float glPaperHeight)
{
    if (!FIsTranslating) return;
    const TDim2D grid = ArtworkInfo.IsLiteMode() ? PaintSimDimensons.GetDryMaskDim() : PaintSimDimensons.GetPaintMapDim();
    auto snap = [](float v, int n, float size) {
        // Converts the offset to texels, rounds it and converts it back. With 1000 texels over 10
        // units, 0.126 is 12.6 texels, rounds to 13 and returns 0.13. The paper's width and height
        // are divisors and must not be zero.
        return float(std::nearbyint(double(v) * n / size) / n * size);
    };
    const float x = snap(sceneDelta.x, grid.Width, glPaperWidth);
    const float y = snap(sceneDelta.y, grid.Height, glPaperHeight);
    // Texture space runs its y axis opposite to the scene's.
    FTexSpaceDelta = {x / glPaperWidth, -y / glPaperHeight};
    // The stored offset is replaced, not added to, so rounding errors do not pile up over many
    // moves, and TranslateEnd moves everything else by exactly the last offset used here.
    Ops().TranslateActive(FTexSpaceDelta);
    if (OnRegenerateLayerSDF) OnRegenerateLayerSDF(LayerManager.ActiveLayerIndex());
    if (OnRecordTranslate) OnRecordTranslate('p', x, y);
}

void TPaper::TranslateEnd()
{
    if (!FIsTranslating) return;
    FIsTranslating = false;
    Ops().TranslateActiveEnd();
    if (OnTranslateSupPaintMap) OnTranslateSupPaintMap(FTexSpaceDelta);
    if (FTranslateAllLayer) {
        if (OnTranslateReferenceImages) OnTranslateReferenceImages(FTexSpaceDelta);
        if (OnRegenerateLayerSDF) OnRegenerateLayerSDF(LayerManager.ActiveLayerIndex());
        for (int i = 0; i < LayerManager.Count(); ++i) {
            // The active layer has already moved with each Translate; only the copies of the
            // others are still in their old place.
            if (LayerManager.Layer(i).IsActive()) continue;
            Ops().TranslateCopies(LayerManager.Layer(i), FTexSpaceDelta);
            if (OnRegenerateLayerSDF) OnRegenerateLayerSDF(i);
        }
    }
    if (OnRecordTranslate) OnRecordTranslate(FTranslateAllLayer ? 'P' : 'p', 0.0f, 100.0f);
}

void TPaper::ClearSurfaceWetness() { Ops().ClearActiveWater(true); }

void TPaper::SetDryMaskMipmapMode(TDryMaskMipmapMode m)
{
    FDryMaskMipmapMode = m;
    // The mode is stored before this point because UpdateDryMaskMapMipmap reads it and returns at
    // once for mmLow.
    if (FOps) FOps->SetActiveDryMaskMipmapping(m != TDryMaskMipmapMode::mmLow);
    LayerManager.SetUseMipMap(m != TDryMaskMipmapMode::mmLow);
    UpdateDryMaskMapMipmap(true);
}

void TPaper::UpdateDryMaskMapMipmap(bool doSetTextureFilter)
{
    if (FDryMaskMipmapMode == TDryMaskMipmapMode::mmLow || !FOps) return;
    // Hands the current state back, so mipmapping stays on or off as it was. A caller that wants
    // it switched must do so first, as OnBrushIdle does.
    if (doSetTextureFilter) FOps->SetActiveDryMaskMipmapping(FOps->ActiveDryMaskMipmapping());
    LayerManager.UpdateMipmap(true);
}

void TPaper::OnStrokeDown()
{
    // Painting writes the dry mask every frame: its mipmaps wait until the brush rests.
    if (FDryMaskMipmapMode == TDryMaskMipmapMode::mmDynamic && FOps) FOps->SetActiveDryMaskMipmapping(false);
    TContentFlags& f = ActiveLayer().ContentFlags;
    // Both flags go up when the stroke starts, before it is known what paint it will leave.
    f.WetLayer = f.DryLayer = true;
}

std::int64_t TPaper::GetInActiveLayerMemoryUsage() const
{
    std::int64_t mb = 0;
    for (int i = 0; i < LayerManager.Count(); ++i)
        if (!LayerManager.Layer(i).IsActive()) mb += LayerManager.Layer(i).GetMemoryUsage();
    return mb;
}

void TPaper::OnBrushIdle()
{
    // In mmDynamic only the first idle call after a stroke does any work: OnStrokeDown switched
    // mipmapping off, this call switches it on, and later ones return here.
    if (FDryMaskMipmapMode != TDryMaskMipmapMode::mmDynamic || !FOps || FOps->ActiveDryMaskMipmapping()) return;
    FOps->SetActiveDryMaskMipmapping(true);
    UpdateDryMaskMapMipmap(true);
}

void TPaper::OnUndoRedoRestore()
{
    UpdateDryMaskMapMipmap(true);
    SetHasContent(true);
}

void TPaper::SetHasContent(bool v)
{
    FHasContent = v;
    // The handler hears of every call, even when the value is the same as before.
    if (OnHasContentChange) OnHasContentChange(v);
}

void TPaper::SetColorSeepDegreeUserInput(float v)
{
    FColorSeepDegreeUserInput = v;
    // Maps an input of 0 to 1 onto 0.001 to 0.25, so 0.5 gives 0.1255 and the degree does not drop
    // to zero. Dry strokes take the input unscaled.
    FColorSeepDegree = float(double(v) * 0.249 + 0.001);
    FColorSeepDegreeDryStroke = v;
}

TArtworkInfoContent TPaper::InfoContent() const
{
    TArtworkInfoContent c;
    c.Dimensions = PaintSimDimensons;
    c.Info = ArtworkInfo;
    c.ActiveLayerIndex = LayerManager.ActiveLayerIndex();
    for (int i = 0; i < LayerManager.Count(); ++i) {
        const TCustomPaintLayer& l = LayerManager.Layer(i);
        // Entries are added in index order, and ApplyInfoContent relies on entry i belonging to
        // layer i.
        c.Layers.push_back({l.PaintLayerInfo.LayerName, l.PaintLayerInfo.LayerColor, l.PaintLayerInfo.LayerAlpha,
                            l.PaintLayerInfo.LayerVisible, l.ContentFlags.WetLayer, l.ContentFlags.DryLayer});
    }
    return c;
}

void TPaper::SaveInfoToINIFile(const std::string& filename, int artworkFileVersion)
{
    // Every save writes 8-bit maps as unsigned bytes, all eight bits of each value.
    ArtworkInfo.DataFormat = ArtworkDataFormatUnsignedBytes;
    TMemIniFile ini;
    // InfoContent copies ArtworkInfo, so the data format has to be set before this call to reach
    // the file.
    ini.SetText(WriteArtworkInfoText(InfoContent(), artworkFileVersion));
    ini.SaveToFile(filename);
}

// Takes over the layers' properties and the information record. The dimensions in c are not
// applied; the load methods return them to their caller.
void TPaper::ApplyInfoContent(const TArtworkInfoContent& c)
{
    const int count = int(c.Layers.size());
    // The layer manager tells of each layer added or deleted: the layers window follows.
    if (count != LayerManager.Count()) LayerManager.SetLayerCount(count);
    // The manager's count is read again, so the loop stays within the layers that really exist,
    // whatever count was asked for.
    for (int i = 0; i < count && i < LayerManager.Count(); ++i) {
        TCustomPaintLayer& l = LayerManager.Layer(i);
        const TArtworkLayerEntry& e = c.Layers[std::size_t(i)];
        l.PaintLayerInfo.LayerName = e.Name;
        l.PaintLayerInfo.LayerColor = e.Color;
        l.PaintLayerInfo.LayerAlpha = e.Alpha;
        l.PaintLayerInfo.LayerVisible = e.Visible;
        l.ContentFlags.WetLayer = e.WetLayer;
        l.ContentFlags.DryLayer = e.DryLayer;
    }
    // The record takes the file's values; the panels' handlers stay attached and hear of it.
    TArtworkInfo info = c.Info;
    info.OnLayerCountChange = std::move(ArtworkInfo.OnLayerCountChange);
    info.OnAlphaModeChange = std::move(ArtworkInfo.OnAlphaModeChange);
    info.OnTextureDegreeChange = std::move(ArtworkInfo.OnTextureDegreeChange);
    TQuarterModeMan& q = info.QuarterModeMan;
    TQuarterModeMan& oldQ = ArtworkInfo.QuarterModeMan;
    q.OnConfirmSquarePaper = std::move(oldQ.OnConfirmSquarePaper);
    q.OnMakeSquare = std::move(oldQ.OnMakeSquare);
    q.OnQuarterModeChange = std::move(oldQ.OnQuarterModeChange);
    q.OnResetIdle = std::move(oldQ.OnResetIdle);
    q.OnGetPaperSize = std::move(oldQ.OnGetPaperSize);
    ArtworkInfo = std::move(info);
    // Called once the new record is in place, so a handler that reads ArtworkInfo finds the loaded
    // values.
    if (ArtworkInfo.OnTextureDegreeChange) ArtworkInfo.OnTextureDegreeChange();
    if (ArtworkInfo.OnAlphaModeChange) ArtworkInfo.OnAlphaModeChange();
    if (q.OnQuarterModeChange) ArtworkInfo.QuarterModeMan.OnQuarterModeChange();
    if (OnInfoContentApplied) OnInfoContentApplied();
}

bool TPaper::LoadInfoFromINIFile(const std::string& filename, TPaintSimDimensons& dimensons, int& readVersion)
{
    std::string bytes;
    if (!ReadWholeFile(filename, bytes)) return false;
    const TArtworkInfoContent c = ReadArtworkInfoText(bytes, InfoContent());  // validates before any change
    ApplyInfoContent(c);
    // Both results are written last, so a missing or refused file leaves the caller's variables as
    // they were.
    dimensons = c.Dimensions;
    readVersion = c.Info.ArtworkFileVersion;
    return true;
}

bool TPaper::LoadArtworkInfoFromTextFile(const std::string& filename, TPaintSimDimensons& dimensons, int& readVersion)
{
    std::string bytes;
    if (!ReadWholeFile(filename, bytes)) return false;
    // Keeps the order of LoadInfoFromINIFile, parsing before applying; only the reader differs.
    const TArtworkInfoContent c = ReadArtworkInfoPlainText(bytes, InfoContent());
    ApplyInfoContent(c);
    dimensons = c.Dimensions;
    readVersion = c.Info.ArtworkFileVersion;
    return true;
}

} // namespace quillora
