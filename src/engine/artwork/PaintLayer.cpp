/*
 * Moves paint between the active simulation maps and the four copies each layer keeps, and holds
 * the layer and its list. Copies are described first and filled only on first use: a full clear
 * leaves a maker function in the layer, and MatLib runs it when something asks for the textures.
 * TLayerPasses does the GPU work, saving, loading, merging, clearing and shifting; it reads the
 * maps' Read side and draws into their Write side. Whether the dry-mask copy also carries the
 * settled paint's attributes depends on the artwork file, and saves, loads and clear values all
 * follow that one setting.
 */
#include "engine/artwork/PaintLayer.h"

#include "engine/gpu/UniformGroups.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace quillora {

using namespace layer_maps;

// The owner is kept as a plain pointer so the layer can look up its own position; the list must
// therefore outlive the layer and stay at its address.
TCustomPaintLayer::TCustomPaintLayer(TLayerList& owner, TLayerActivity activity) : FOwner(&owner), FActivity(activity)
{
    PaintLayerInfo.Init();
}

void TCustomPaintLayer::MakeCopiesLater(const glm::vec4& blank, std::function<void(TCustomPaintLayer&)> make)
{
    // A later call replaces both values, so only the last full clear counts. The blank colour is
    // kept apart so that BlankPaint can answer without making the textures.
    FPendingBlank = blank;
    FMakeCopies = std::move(make);
}

TGLMaterialLibrary& TCustomPaintLayer::MatLib()
{
    if (FMakeCopies) {
        // Taken first: the maker reaches the copies through this layer again.
        const std::function<void(TCustomPaintLayer&)> make = std::move(FMakeCopies);
        // A moved-from std::function may still test as set, so it is emptied explicitly. Were it
        // still set, BufferTex inside the maker would come back here and start the maker again.
        FMakeCopies = nullptr;
        make(*this);
    }
    return FMatLib;
}

TGLTexture& TCustomPaintLayer::BufferTex(std::string_view name)
{
    assert(FInitialized && "TCustomPaintLayer::BufferTex: the layer's copies do not exist");
    // Goes through MatLib, so asking for any one copy makes all pending copies first. Code that
    // must not trigger this has to test for pending copies beforehand.
    TGLTexture* t = GetMaterialTextureByName(MatLib(), name);
    assert(t && "TCustomPaintLayer::BufferTex: no copy of that name");
    return *t;
}

// Searched on each call, so the answer stays right after layers are inserted, moved or deleted.
int TCustomPaintLayer::LayerIndex() const { return FOwner->IndexOf(this); }

// Gives the paint colour of a layer known to be blank, and nothing when that cannot be told.
std::optional<glm::vec4> TCustomPaintLayer::BlankPaint()
{
    if (!FInitialized) return std::nullopt;
    // Pending copies are blank by definition, and answering here avoids making them.
    if (FMakeCopies) return FPendingBlank;
    std::optional<glm::vec4> cleared[4];
    const std::string_view copies[4] = {LyPaintMap, LyDryPaintMap, LyFlowMap, LyDryMaskMap};
    for (int i = 0; i < 4; ++i) {
        // Reads FMatLib directly. All four copies must still report a cleared colour; one copy
        // without it makes the layer count as painted.
        const TGLTexture* t = GetMaterialTextureByName(FMatLib, copies[i]);
        if (t == nullptr || !(cleared[i] = t->ClearedColor())) return std::nullopt;
    }
    // One colour has to stand for both paints, so differing wet and settled clear colours give no
    // answer.
    if (*cleared[0] != *cleared[1]) return std::nullopt;
    return cleared[0];
}

std::string TCustomPaintLayer::GetFolderName(int layerIndex)
{
    char text[32];
    // At least two digits: 3 gives "Ly03", 12 gives "Ly12" and 123 gives "Ly123".
    std::snprintf(text, sizeof text, "Ly%.*d", 2, layerIndex);
    return text;
}

// ---- TLayerList ---------------------------------------------------------------------------

void TLayerList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw ELayerIndexError("Layer index " + std::to_string(index) + " is outside the " + std::to_string(Count()) +
                               " layers");
}

TCustomPaintLayer& TLayerList::At(int index) const
{
    CheckIndex(index);
    return *FItems[std::size_t(index)];
}

TCustomPaintLayer& TLayerList::Add(TLayerActivity activity) { return Insert(Count(), activity); }

TCustomPaintLayer& TLayerList::Insert(int index, TLayerActivity activity)
{
    // An index equal to the count appends, also into an empty list, where CheckIndex would refuse
    // every index.
    if (index != Count()) CheckIndex(index);
    auto layer = std::make_unique<TCustomPaintLayer>(*this, activity);
    // Taken before the pointer is moved into the list. It remains valid when the list grows,
    // because only the owning pointers are relocated.
    TCustomPaintLayer& ref = *layer;
    FItems.insert(FItems.begin() + index, std::move(layer));
    return ref;
}

void TLayerList::Delete(int index)
{
    CheckIndex(index);
    // Destroys the layer with its copies, so references to it end here.
    FItems.erase(FItems.begin() + index);
}

void TLayerList::Move(int from, int to)
{
    CheckIndex(from);
    CheckIndex(to);
    auto item = std::move(FItems[std::size_t(from)]);
    FItems.erase(FItems.begin() + from);
    // The target is the final position, counted after the removal: in A, B, C, D moving 0 to 2
    // gives B, C, A, D, and moving 3 to 1 gives A, D, B, C. The last index is then the end of the
    // shortened list, which insert accepts.
    FItems.insert(FItems.begin() + to, std::move(item));
}

void TLayerList::Exchange(int a, int b)
{
    CheckIndex(a);
    CheckIndex(b);
    // Only the pointers trade places; references to both layers stay valid.
    std::swap(FItems[std::size_t(a)], FItems[std::size_t(b)]);
}

int TLayerList::IndexOf(const TCustomPaintLayer* layer) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == layer) return int(i);
    return -1;
}

// ---- TLayerPasses -------------------------------------------------------------------------

namespace {

// The layer programs draw over the full-target quad of the texture passes; they read the
// active maps texel for texel, so they share its vertex program.
TGLSLShader& LoadLayerProgram(TShaderSet& shaders, std::string_view name)
{
    TGLSLShader& sh = shaders.Component(name);
    const TShaderComponentInfo* row = FindShaderComponent(name);
    // The name must be one FindShaderComponent knows, since its row supplies the fragment program.
    LoadGLSLShader(sh, "TexSimple.vp", row->Fragment);
    return sh;
}

bool Has(TGLMatLibPingPong* set, std::string_view name) { return set && set->IndexOf(name) >= 0; }

// A copy with the size and sampling of its source map, in 8 bits a channel unless told.
void DescribeCopy(TGLMaterialLibrary& lib, std::string_view name, const TGLTexture& source,
                  TGLTextureFormat format = TGLTextureFormat::tfRGBA)
{
    TGLLibMaterial& m = lib.Add(std::string(name));
    TGLTexture& t = m.Texture();
    t.SetSize(source.Width(), source.Height());
    t.SetFormat(format);
    // A mipmapped source gives a plain linear copy; mipmapping of the dry-mask copies is switched
    // on separately, through the layer manager's SetUseMipMap.
    t.SetMinFilter(source.MinFilter() == TGLMinFilter::miLinearMipmapLinear ? TGLMinFilter::miLinear : source.MinFilter());
    t.SetMagFilter(source.MagFilter());
    t.SetWrap(source.Wrap());
}

} // namespace

TLayerPasses::TLayerPasses(const TActiveLayerMLPPSet& maps, TShaderSet& shaders, TTextureOp& textureOp,
                           const TCurrentArtworkFile& artworkFile, const TSettingsModel& settings)
    : FMaps(maps), FOp(textureOp), FArtworkFile(artworkFile), FSettings(settings), FShSave(LoadLayerProgram(shaders, "ShLayerSave")),
      FShSaveDM(LoadLayerProgram(shaders, "ShLayerSaveDM")), FShLoad(LoadLayerProgram(shaders, "ShLayerLoad")),
      FShLoadDM(LoadLayerProgram(shaders, "ShLayerLoadDM")), FShMerge(LoadLayerProgram(shaders, "ShLayerMerge")),
      FShMergeDM(LoadLayerProgram(shaders, "ShLayerMergeDM"))
{
    // FlowMask is not required here, which is why the methods that use it test it for null.
    assert(FMaps.PaintMap && FMaps.LBM && FMaps.WetMask && FMaps.DryPaint && "TLayerPasses: active maps missing");
    assert(Has(FMaps.DryPaint, DryMaskMap) && Has(FMaps.DryPaint, DryAttribMap) && Has(FMaps.DryPaint, DryPaintMap) &&
           Has(FMaps.LBM, AggreMap) && Has(FMaps.LBM, Dist0Map) && "TLayerPasses: a map of the active sets is missing");
}

void TLayerPasses::Run(TGLSLShader& shader, std::initializer_list<TGLTexture*> targets,
                       const std::function<void(TGLSLShader&)>& bind)
{
    // The binding is in place only for this one draw. The callers' functions refer to their local
    // variables, so it is removed again before they return.
    shader.OnApply = bind;
    // Room for three targets; a call with more would write past the array.
    TGLTexture* list[3] = {};
    std::size_t n = 0;
    for (TGLTexture* t : targets) list[n++] = t;
    FOp.ProcessTexture(std::span<TGLTexture* const>(list, n), shader);
    shader.OnApply = nullptr;
}

// Drops the old copies and describes new ones after the present maps, so it must run again
// whenever the maps change size. The layer ends blank, with its textures still to be made.
void TLayerPasses::MakeCopies(TCustomPaintLayer& layer)
{
    TGLMaterialLibrary& lib = layer.MatLib();
    lib.Clear();
    DescribeCopy(lib, LyFlowMap, FMaps.LBM->Read(AggreMap));
    // The paint copy alone asks for half floats; the other three take the default of 8 bits a
    // channel.
    DescribeCopy(lib, LyPaintMap, FMaps.PaintMap->Read(PaintMap), TGLTextureFormat::tfRGBAFloat16);
    DescribeCopy(lib, LyDryMaskMap, FMaps.DryPaint->Read(DryMaskMap));
    DescribeCopy(lib, LyDryPaintMap, FMaps.DryPaint->Read(DryPaintMap));
    // Set before the copies are filled, because the maker reaches them through BufferTex, which
    // asserts it.
    layer.SetInitialized(true);
    ClearCopies(layer, true, true);
}

void TLayerPasses::ClearCopies(TCustomPaintLayer& layer, bool wetPaint, bool settledPaint)
{
    const glm::vec4 dryMaskClear = FArtworkFile.PacksDryMask() ? ClearColors.PackedDryMask : ClearColors.DryMask;
    if (wetPaint && settledPaint) {
        // All four copies take their clear values: nothing is made until the layer is used, and
        // then with the values of this clear (a later change of the clear colours is not one).
        const glm::vec4 paint = ClearColors.PaintMap;
        // The maker keeps a pointer to this object, so the passes must outlive every layer with
        // pending copies. The colours are captured by value.
        layer.MakeCopiesLater(paint, [this, paint, dryMaskClear](TCustomPaintLayer& l) {
            FOp.ClearScissor();  // whole maps: a box left by a stroke pass must not cut them
            const std::pair<std::string_view, glm::vec4> clears[] = {
                {LyPaintMap, paint}, {LyFlowMap, TLayerClearColors::FlowCopy},
                {LyDryPaintMap, paint}, {LyDryMaskMap, dryMaskClear}};
            for (const auto& [name, colour] : clears) {
                TGLTexture& t = l.BufferTex(name);
                FOp.ClearTexture(t, colour);
                // A mipmapped filter set meanwhile built its levels from the new storage.
                if (t.MinFilter() == TGLMinFilter::miLinearMipmapLinear) t.GenerateMipmaps();
            }
        });
        return;
    }
    // A partial clear works at once, since the other half of the layer has to survive. If the
    // copies are still pending, the first BufferTex call below makes them all.
    FOp.ClearScissor();  // whole maps: a box left by a stroke pass must not cut them
    if (wetPaint) {
        FOp.ClearTexture(layer.BufferTex(LyPaintMap), ClearColors.PaintMap);
        FOp.ClearTexture(layer.BufferTex(LyFlowMap), TLayerClearColors::FlowCopy);
    }
    // The dry-mask copy is shared with the wet paint, so clearing the settled paint alone touches
    // only its attribute channels, and leaves the copy as it is when no attributes are packed in
    // it.
    if (settledPaint) {
        FOp.ClearTexture(layer.BufferTex(LyDryPaintMap), ClearColors.PaintMap);
        TGLTexture& dm = layer.BufferTex(LyDryMaskMap);
        if (wetPaint)
            FOp.ClearTexture(dm, dryMaskClear);
        else if (FArtworkFile.PacksDryMask())
            // Only the settled paint's attributes (z, w); the dry mask itself stays.
            FOp.ClearTexture(dm, dryMaskClear, {0.0f, 0.0f, 1.0f, 1.0f}, &dm);
    }
}

// Reads the active maps without changing them, so a save can be made at any time and the layer may
// stay active afterwards.
void TLayerPasses::SaveActive(TCustomPaintLayer& target)
{
    FOp.ClearScissor();  // whole maps: a box left by a stroke pass must not cut them
    TGLTexture& wp = FMaps.PaintMap->Read(PaintMap);
    TGLTexture& d0 = FMaps.LBM->Read(Dist0Map);
    // One program draws both copies, with uGrid telling it which: the paint copy has the size of
    // the paint map, and the flow copy that of the water lattice.
    for (TPassGrid grid : {TPassGrid::pgPaintMap, TPassGrid::pgWater}) {
        TGLTexture& out = grid == TPassGrid::pgPaintMap ? target.BufferTex(LyPaintMap) : target.BufferTex(LyFlowMap);
        Run(FShSave, {&out}, [&](TGLSLShader& sh) {
            sh.SetSampler("tWp", wp);
            sh.SetSampler("tD0", d0);
            sh.SetUniform("uGrid", int(grid));
        });
    }
    TGLMatLibPingPong& dry = *FMaps.DryPaint;
    if (FArtworkFile.PacksDryMask()) {
        // Mask and attributes come from two maps and are joined in one copy; LoadActive separates
        // them again. Both must see the same PacksDryMask setting, or the channels would be
        // misread.
        Run(FShSaveDM, {&target.BufferTex(LyDryMaskMap)}, [&](TGLSLShader& sh) {
            sh.SetSampler("tDm", dry.Read(DryMaskMap));
            sh.SetSampler("tDa", dry.Read(DryAttribMap));
        });
    } else {
        FOp.CopyTexture(target.BufferTex(LyDryMaskMap), dry.Read(DryMaskMap));
    }
    FOp.CopyTexture(target.BufferTex(LyDryPaintMap), dry.Read(DryPaintMap));
}

// Replaces the content of the active maps and leaves the source copies unchanged. The previous
// layer's paint must be saved before this.
void TLayerPasses::LoadActive(TCustomPaintLayer& source)
{
    FOp.ClearScissor();  // whole maps: a box left by a stroke pass must not cut them
    TGLTexture& lp = source.BufferTex(LyPaintMap);
    TGLTexture& lf = source.BufferTex(LyFlowMap);
    TGLMatLibPingPong& lbm = *FMaps.LBM;
    TGLMatLibPingPong& dry = *FMaps.DryPaint;
    // The outer function fixes the grid by value and returns the binding, so both load passes
    // share the same inputs.
    auto bind = [&](TPassGrid grid) {
        return [&, grid](TGLSLShader& sh) {
            sh.SetSampler("tLp", lp);
            sh.SetSampler("tAg", lf);
            sh.SetUniform("uGrid", int(grid));
        };
    };
    // Each load pass fills two maps of equal grid at once; the results go to the Write side and
    // reach the Read side in the copies at the end.
    Run(FShLoad, {&FMaps.WetMask->Write(MaskMap), &FMaps.PaintMap->Write(PaintMap)}, bind(TPassGrid::pgPaintMap));
    Run(FShLoad, {&lbm.Write(AggreMap), &lbm.Write(Dist0Map)}, bind(TPassGrid::pgWater));
    // Packed copies give back mask and attributes in one pass.
    const bool packed = FArtworkFile.PacksDryMask();
    if (packed) {
        Run(FShLoadDM, {&dry.Write(DryMaskMap), &dry.Write(DryAttribMap)},
            [&](TGLSLShader& sh) { sh.SetSampler("tDm2", source.BufferTex(LyDryMaskMap)); });
    } else {
        FOp.CopyTexture(dry.Write(DryMaskMap), source.BufferTex(LyDryMaskMap));
        // The copy holds no attributes: they start from their clear value.
        dry.ClearTexture(dry.IndexOf(DryAttribMap), ClearColors.DryAttrib);
    }
    FOp.CopyTexture(dry.Write(DryPaintMap), source.BufferTex(LyDryPaintMap));

    // Both copies of each set end equal, so whichever the next pass reads holds the layer.
    FMaps.WetMask->CopyPongToPing(FMaps.WetMask->IndexOf(MaskMap));
    FMaps.PaintMap->CopyPongToPing(FMaps.PaintMap->IndexOf(PaintMap));
    lbm.CopyPongToPing(lbm.IndexOf(AggreMap));
    lbm.CopyPongToPing(lbm.IndexOf(Dist0Map));
    for (std::string_view name : {DryMaskMap, DryAttribMap, DryPaintMap}) dry.CopyPongToPing(dry.IndexOf(name));
    // The loaded water is at rest in the lattice: f1..f8 zero, so f0 holds all of rho. The
    // populations left by the previous layer would carry its momentum into this one.
    for (std::string_view name : {"Dist1Map", "Dist2Map"})
        if (Has(&lbm, name)) lbm.ClearTexture(lbm.IndexOf(name), glm::vec4(0.0f));
}

// Overwrites all four copies of dst. If either layer's copies are still pending they are made
// first, so src gives its blank values.
void TLayerPasses::CopyCopies(TCustomPaintLayer& dst, TCustomPaintLayer& src)
{
    FOp.ClearScissor();  // whole maps: a box left by a stroke pass must not cut them
    for (std::string_view name : {LyDryMaskMap, LyDryPaintMap, LyFlowMap, LyPaintMap})
        FOp.CopyTexture(dst.BufferTex(name), src.BufferTex(name));
}

// Draws the merged result into the Write side of the active maps, used here as scratch, and then
// copies it into the lower layer. The Read side still holds the unmerged active layer on return,
// and clearing it is left to the caller.
void TLayerPasses::MergeActiveInto(TCustomPaintLayer& lower)
{
    FOp.ClearScissor();  // whole maps: a box left by a stroke pass must not cut them
    TGLMatLibPingPong& lbm = *FMaps.LBM;
    TGLMatLibPingPong& dry = *FMaps.DryPaint;
    TGLTexture& lp = lower.BufferTex(LyPaintMap);
    TGLTexture& lf = lower.BufferTex(LyFlowMap);
    // Inputs come from the Read side and the lower copies, never from a texture being drawn into,
    // because GL leaves reading a bound target undefined.
    auto bind = [&](TPassGrid grid) {
        return [&, grid](TGLSLShader& sh) {
            sh.SetSampler("tWp", FMaps.PaintMap->Read(PaintMap));
            sh.SetSampler("tMk", FMaps.WetMask->Read(MaskMap));
            sh.SetSampler("tD0", lbm.Read(Dist0Map));
            sh.SetSampler("tLp", lp);
            sh.SetSampler("tLf", lf);
            sh.SetUniform("uAm", AlphaModeValue);
            sh.SetUniform("uGrid", int(grid));
        };
    };
    Run(FShMerge, {&FMaps.PaintMap->Write(PaintMap), &FMaps.WetMask->Write(MaskMap)}, bind(TPassGrid::pgPaintMap));
    // Still sees the wet mask from before the merge, since the pass above wrote only its Write
    // side.
    Run(FShMerge, {&lbm.Write(AggreMap)}, bind(TPassGrid::pgWater));

    Run(FShMergeDM, {&dry.Write(DryMaskMap), &dry.Write(DryPaintMap)}, [&](TGLSLShader& sh) {
        sh.SetSampler("tDm", dry.Read(DryMaskMap));
        sh.SetSampler("tDp", dry.Read(DryPaintMap));
        sh.SetSampler("tDa", dry.Read(DryAttribMap));
        sh.SetSampler("tDm2", lower.BufferTex(LyDryMaskMap));
        sh.SetSampler("tDp2", lower.BufferTex(LyDryPaintMap));
        sh.SetSampler("tMk", FMaps.WetMask->Read(MaskMap));  // the wet state before the merge
        sh.SetUniform("uAm", AlphaModeValue);
        sh.SetUniform("uPk", FArtworkFile.PacksDryMask() ? 1 : 0);
        sh.SetUniform("uMergeRemap", MergeRemapVector(FSettings));
        sh.SetUniform("uSettleThres", SettleThresholdVector(FSettings));
    });
    // The lower copies are inputs of all three draws, so they are replaced only now. Copying the
    // paint back any earlier would feed merged values into a later draw.
    FOp.CopyTexture(lower.BufferTex(LyDryMaskMap), dry.Write(DryMaskMap));
    FOp.CopyTexture(lower.BufferTex(LyDryPaintMap), dry.Write(DryPaintMap));
    FOp.CopyTexture(lp, FMaps.PaintMap->Write(PaintMap));
    FOp.CopyTexture(lf, lbm.Write(AggreMap));
}

void TLayerPasses::ClearActive(bool wetPaint, bool settledPaint)
{
    if (wetPaint) {
        FMaps.PaintMap->ClearAllTextures(ClearColors.PaintMap);
        // Clears the whole set, so the flow history goes together with the water.
        FMaps.LBM->ClearAllTextures(glm::vec4(0.0f));
        FMaps.WetMask->ClearAllTextures(glm::vec4(0.0f));
        if (FMaps.FlowMask) FMaps.FlowMask->ClearAllTextures(glm::vec4(0.0f));
    }
    TGLMatLibPingPong& dry = *FMaps.DryPaint;
    if (settledPaint) {
        dry.ClearTexture(dry.IndexOf(DryPaintMap), ClearColors.PaintMap);
        dry.ClearTexture(dry.IndexOf(DryAttribMap), ClearColors.DryAttrib);
    }
    // The dry mask serves wet and settled paint alike, so it is reset only when both go, as in
    // ClearCopies.
    if (wetPaint && settledPaint) dry.ClearTexture(dry.IndexOf(DryMaskMap), ClearColors.DryMask);
}

void TLayerPasses::CropExpandCopies(TCustomPaintLayer& layer, const TMargin4i& delta, int dryMaskRatio, int lbmRatio)
{
    // Margins are given in paint-map pixels; the dry maps are finer by the ratio, so with a ratio
    // of 2 a margin of 8 becomes 16.
    const TMargin4i dryDelta = delta.Scaled(double(dryMaskRatio));
    // The water copy is on the lattice: its left and top margins are the paint-map ones over the
    // ratio, and the right and bottom ones make it end at the lattice size of the new paper, as
    // the simulation's own lattice does.
    TGLTexture& paint = layer.BufferTex(LyPaintMap);
    TGLTexture& flow = layer.BufferTex(LyFlowMap);
    // Keeps the divisions below away from zero.
    const int ratio = std::max(1, lbmRatio);
    TMargin4i flowDelta = delta.Scaled(1.0 / ratio);
    const auto latticeSide = [ratio](int paintSide) { return int(std::nearbyint(double(paintSide) / ratio)); };
    // Example: paint 1002 wide, ratio 4, lattice 250, margins 8 left and 5 right. The left lattice
    // margin is 2, the new paint width 1015 gives a lattice of 254, so the right margin is 254 -
    // 250 - 2 = 2, where 5 / 4 alone would round to 1.
    flowDelta.Right = latticeSide(paint.Width() + delta.Left + delta.Right) - flow.Width() - flowDelta.Left;
    flowDelta.Bottom = latticeSide(paint.Height() + delta.Top + delta.Bottom) - flow.Height() - flowDelta.Top;
    // Must follow the margin arithmetic above, which needs the paint copy's old size.
    FOp.CropExpand(paint, delta, ClearColors.PaintMap);
    FOp.CropExpand(flow, flowDelta, TLayerClearColors::FlowCopy);
    FOp.CropExpand(layer.BufferTex(LyDryMaskMap), dryDelta,
                   FArtworkFile.PacksDryMask() ? ClearColors.PackedDryMask : ClearColors.DryMask);
    FOp.CropExpand(layer.BufferTex(LyDryPaintMap), dryDelta, ClearColors.PaintMap);
}

void TLayerPasses::ClearActiveWater(bool surfaceOnly)
{
    TGLMatLibPingPong& lbm = *FMaps.LBM;
    // Only this one water map is touched; the flow history, the wet mask and the paint stay.
    const int d0 = lbm.IndexOf(Dist0Map);
    // Channel z of the water map is the standing surface water.
    if (surfaceOnly)
        lbm.ClearTexture(d0, glm::vec4(0.0f), {0.0f, 0.0f, 1.0f, 0.0f});
    else
        lbm.ClearTexture(d0, glm::vec4(0.0f));
}

void TLayerPasses::FlipLayer(TCustomPaintLayer& layer)
{
    if (!layer.IsActive()) {
        // Asking for the library makes pending copies first, so the flip has textures to work on.
        FlipMatLibHorizontally(layer.MatLib(), FOp);
        return;
    }
    // The constructor asserts these four sets, so no null test is needed.
    for (TGLMatLibPingPong* set : {FMaps.LBM, FMaps.PaintMap, FMaps.WetMask, FMaps.DryPaint}) set->HorizontalFlip();
}

// Prepares the same five sets that TranslateActiveEnd finishes; the moves by TranslateActive
// belong between the two.
void TLayerPasses::TranslateActiveBegin()
{
    FOp.ClearScissor();
    for (TGLMatLibPingPong* set : {FMaps.DryPaint, FMaps.WetMask, FMaps.PaintMap, FMaps.LBM, FMaps.FlowMask})
        if (set) set->TranslateBegin();
}

void TLayerPasses::TranslateActive(const glm::vec2& d)
{
    FOp.ClearScissor();
    TGLMatLibPingPong& dry = *FMaps.DryPaint;
    // The active mask takes the plain clear value even when the file packs it, because here the
    // attributes have a map of their own. TranslateCopies has to choose between the two values.
    dry.Translate(d, dry.IndexOf(DryMaskMap), ClearColors.DryMask);
    dry.Translate(d, dry.IndexOf(DryPaintMap), ClearColors.PaintMap);
    dry.Translate(d, dry.IndexOf(DryAttribMap), ClearColors.DryAttrib);
    // Water, wet mask and flow effects: nothing moves in from outside the paper.
    for (TGLMatLibPingPong* set : {FMaps.FlowMask, FMaps.WetMask, FMaps.LBM})
        if (set) set->Translate(d);
    FMaps.PaintMap->Translate(d, FMaps.PaintMap->IndexOf(PaintMap), ClearColors.PaintMap);
}

void TLayerPasses::TranslateActiveEnd()
{
    for (TGLMatLibPingPong* set : {FMaps.DryPaint, FMaps.WetMask, FMaps.PaintMap, FMaps.LBM, FMaps.FlowMask})
        if (set) set->TranslateEnd();
}

// The same d goes unscaled to copies of different sizes, unlike the margins in CropExpandCopies.
// What enters at the edge takes each copy's clear value, so it looks like blank paper.
void TLayerPasses::TranslateCopies(TCustomPaintLayer& layer, const glm::vec2& d)
{
    FOp.ClearScissor();
    FOp.TranslateTexture(layer.BufferTex(LyFlowMap), d, TLayerClearColors::FlowCopy);
    FOp.TranslateTexture(layer.BufferTex(LyPaintMap), d, ClearColors.PaintMap);
    FOp.TranslateTexture(layer.BufferTex(LyDryMaskMap), d,
                         FArtworkFile.PacksDryMask() ? ClearColors.PackedDryMask : ClearColors.DryMask);
    FOp.TranslateTexture(layer.BufferTex(LyDryPaintMap), d, ClearColors.PaintMap);
}

void TLayerPasses::SetActiveDryMaskMipmapping(bool on) { FMaps.DryPaint->SetMipMap(FMaps.DryPaint->IndexOf(DryMaskMap), on); }

bool TLayerPasses::ActiveDryMaskMipmapping() const
{
    // The texture's filter is the only record of this setting; there is no separate flag to keep
    // in step.
    return FMaps.DryPaint->Read(DryMaskMap).MinFilter() == TGLMinFilter::miLinearMipmapLinear;
}

void TLayerPasses::RegenerateDryMaskMipmaps(TCustomPaintLayer& layer)
{
    if (layer.CopiesPending()) return;  // built when the copies are made
    // The active layer's current mask is in the simulation's maps, and its own copy may be out of
    // date.
    TGLTexture& t = layer.IsActive() ? FMaps.DryPaint->Read(DryMaskMap) : layer.BufferTex(LyDryMaskMap);
    // Without a mipmapped filter the smaller levels are not sampled, so building them would be
    // wasted work.
    if (t.MinFilter() == TGLMinFilter::miLinearMipmapLinear) t.GenerateMipmaps();
}

} // namespace quillora
