/*
 * Copies the textures of a layer or an extra picture into a library of the buffer's own and later
 * copies them back. For the active layer one ordered list of map names drives construction, read
 * and write, so a map is found again by its position. With sub-copying, the read leaves whole dry
 * maps in three operators and a second call cuts the touched rectangle out of them; the write
 * needs that rectangle. Dropped copies can hand their storage to a shared pool, which later copies
 * search before anything is cloned.
 */
#include "engine/gpu/MemBuffer.h"

#include "gl/GLTextureTransfer.h"

#include <cassert>
#include <string>

namespace quillora {

namespace {

// The position of a name here is also the index of its operator in FSubCopyOps, so the two orders
// must stay the same.
constexpr const char* DryMapNames[3] = {"DryMaskMap", "DryPaintMap", "DryAttribMap"};

int DryMapOperator(std::string_view name)
{
    for (int k = 0; k < 3; ++k)
        if (name == DryMapNames[k]) return k;
    return -1;
}

} // namespace

// The storage moves into a new texture described by the allocated size and format, not by the size
// t currently asks for, because Fit must later match what really exists.
void TSpareTextures::Keep(TGLTexture& t)
{
    if (FCapacity <= 0 || !t.IsAllocated()) return;
    TGLTexture spare(t.AllocatedWidth(), t.AllocatedHeight(), t.AllocatedFormat());
    if (!spare.AdoptStorage(t)) return;
    // The newest entry goes to the back and the excess leaves from the front: with a capacity of
    // 12, a 13th texture pushes out the oldest.
    FSpare.push_back(std::move(spare));
    while (int(FSpare.size()) > FCapacity) FSpare.pop_front();
}

bool TSpareTextures::Fit(TGLTexture& t)
{
    // False here means that t needs nothing, so a false result alone does not tell a caller that t
    // lacks storage.
    if (t.IsAllocated() && t.AllocatedWidth() == t.Width() && t.AllocatedHeight() == t.Height() &&
        t.AllocatedFormat() == t.Format())
        return false;
    // The newest first: the maps of the step dropped last are the likeliest to fit.
    for (auto it = FSpare.rbegin(); it != FSpare.rend(); ++it)
        if (t.AdoptStorage(*it)) {
            // erase needs a forward iterator, and a reverse iterator's base() points one element
            // past the one it refers to; stepping once more first makes base() land on the adopted
            // entry itself.
            FSpare.erase(std::next(it).base());
            return true;
        }
    return false;
}

// The order is a contract: entry i belongs to FLib.At(i) in the constructor, Read and Write. It
// depends on members set at construction, so it stays stable. Wet and Dry together without lite
// mode give seven maps; Wet alone in lite mode gives MaskMap and DryMaskMap. PaintMap must follow
// the LBM maps, since Write fires its callback on reaching it.
std::vector<TMemBuffer::TSource> TMemBuffer::ActiveSources() const
{
    std::vector<TSource> s;
    if (FInclude.Wet && !FLiteMode) {
        s.push_back({"AggreMap", &TActiveLayerSets::LBM});
        s.push_back({"Dist0Map", &TActiveLayerSets::LBM});
        s.push_back({"PaintMap", &TActiveLayerSets::PaintMap});
    }
    if (FInclude.Wet) s.push_back({"MaskMap", &TActiveLayerSets::WetMask});
    if (FInclude.Wet || FInclude.Dry) s.push_back({"DryMaskMap", &TActiveLayerSets::DryPaint});
    if (FInclude.Dry) {
        s.push_back({"DryPaintMap", &TActiveLayerSets::DryPaint});
        s.push_back({"DryAttribMap", &TActiveLayerSets::DryPaint});
    }
    return s;
}

bool TMemBuffer::IsDryMap(std::string_view name) const { return DryMapOperator(name) >= 0; }

TMemBuffer::TMemBuffer(TActiveLayerSets sets, const TMyRect& boundingRect, bool liteMode, TLayerInfo layerInfo,
                       bool wholeDryMask, TActiveLayerInclude include, TTextureOp& textureOp, bool useSubCopy,
                       std::array<TTextureOp*, 3> subCopyOps)
    : FTextureOp(textureOp), FSubCopyOps(subCopyOps), FBoundingRect(boundingRect), FUseBoundingRect(!wholeDryMask),
      FLayerInfo(layerInfo), FLiteMode(liteMode), FWholeDryMask(wholeDryMask),
      FSubCopy(useSubCopy && !wholeDryMask), FInclude(include)
{
    // The copies take their description from the ping side; a map missing there throws, which
    // keeps FLib from falling out of step with the source list.
    for (const TSource& src : ActiveSources()) {
        TGLMatLibPingPong* set = sets.*src.Set;
        assert(set && "TMemBuffer: active-layer set missing");
        TGLLibMaterial* from = set->RawPing().ByName(src.Name);
        if (from == nullptr) throw ETextureOpError(set->RawPing().Name() + " has no map " + src.Name);
        TGLLibMaterial& m = FLib.AddCopyOf(*from);
        SetTextureMipmapping(m.Texture(), false);
        if (FSubCopy && IsDryMap(src.Name)) m.Texture().SetSize(1, 1);  // placeholder until the rectangle is known
    }
    if (FSubCopy)
        for (TTextureOp* op : FSubCopyOps)
            if (op == nullptr) throw ETextureOpError("TMemBuffer: sub-copy needs three operators");
}

TMemBuffer::TMemBuffer(TGLMaterialLibrary& layerBuffer, bool liteMode, TTextureOp& textureOp)
    : FTextureOp(textureOp), FLiteMode(liteMode)
{
    for (int i = 0; i < layerBuffer.Count(); ++i) FLib.AddCopyOf(layerBuffer.At(i));
}

TMemBuffer::TMemBuffer(const TExtraImage& image, TTextureOp& textureOp) : FTextureOp(textureOp)
{
    TGLTexture& t = FLib.Add("ExtraImage").Texture();
    t.SetFormat(image.Texture.Format());
    // A mipmapped filter becomes plain linear, because OpenGL treats a texture as incomplete when
    // its filter needs mip levels it does not have.
    t.SetMinFilter(image.Texture.MinFilter() == TGLMinFilter::miLinearMipmapLinear ? TGLMinFilter::miLinear
                                                                                  : image.Texture.MinFilter());
    t.SetMagFilter(image.Texture.MagFilter());
    t.SetWrap(image.Texture.Wrap());
}

void TMemBuffer::Read(TExtraImage& image)
{
    TGLTexture& stored = FLib.At(0).Texture();
    FWasBlank = !image.Loaded;
    // A picture that counts as loaded but has no area is also stored as 0 x 0, yet FWasBlank stays
    // false, so Write then takes its second path and sets Loaded from the stored width.
    if (FWasBlank || image.Texture.Width() <= 0 || image.Texture.Height() <= 0) {
        stored.Release();
        stored.SetSize(0, 0);
        return;
    }
    FTextureOp.CloneTex(stored, image.Texture);
}

void TMemBuffer::Write(TExtraImage& image)
{
    TGLTexture& stored = FLib.At(0).Texture();
    if (FWasBlank) {
        image.Clear();
        return;
    }
    image.Loaded = stored.Width() > 0;
    if (image.Loaded) FTextureOp.CloneTex(image.Texture, stored);
    image.NotifyChange();
}

TMemBuffer::~TMemBuffer()
{
    // This must happen in the destructor body, while both libraries still exist; members are
    // destroyed after it.
    GiveToSpares(FLib);
    GiveToSpares(FCancelLib);
}

void TMemBuffer::GiveToSpares(TGLMaterialLibrary& lib)
{
    if (FSpares)
        for (int i = 0; i < lib.Count(); ++i) FSpares->Keep(lib.At(i).Texture());
}

void TMemBuffer::DropCancelState()
{
    GiveToSpares(FCancelLib);
    FCancelLib.Clear();
}

void TMemBuffer::Clone(TGLTexture& stored, TGLTexture& src)
{
    stored.InitFormatSize(src.Width(), src.Height(), src.Format());
    // Fit compares against the description set just above, so that call has to come first. Its
    // result can be ignored, as the clone follows either way.
    if (FSpares) FSpares->Fit(stored);
    FTextureOp.CloneTex(stored, src);
}

TGLLibMaterial& TMemBuffer::GetMaterial(int index) const
{
    assert(index >= 0 && index < FLib.Count() && "TMemBuffer::GetMaterial: index >= count");
    return FLib.At(index);
}

void TMemBuffer::UpdateTextureDim(int index, int width, int height)
{
    TGLTexture& t = GetTexture(index);
    t.SetMinFilter(TGLMinFilter::miLinear);
    t.SetSize(width, height);
    t.SetDisabled(false);
}

// Maps kept whole are cloned at once. Sub-copied dry maps go through their operator: in one go the
// rectangle known from construction is cut immediately, otherwise the snapshot must stay in the
// operator until ReadPart2.
void TMemBuffer::Read(const TActiveLayerSets& sets, bool saveInOneGo)
{
    FSavedType = TSavedType::stActiveLayer;
    auto sources = ActiveSources();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        TGLTexture& live = (sets.*sources[i].Set)->Read(sources[i].Name);
        TGLTexture& stored = FLib.At(int(i)).Texture();
        int k = DryMapOperator(sources[i].Name);
        if (k < 0 || !FSubCopy) {
            Clone(stored, live);
            continue;
        }
        FSubCopyOps[std::size_t(k)]->CopyTextureToMemViewer(live);  // snapshot of the whole map
        if (saveInOneGo && !FBoundingRect.IsEmpty()) {
            UpdateTextureDim(int(i), FBoundingRect.GetWidth(), FBoundingRect.GetHeight());
            FSubCopyOps[std::size_t(k)]->CopyMemViewerToTextureBigToSmall(stored, FBoundingRect);
        }
    }
    // A stroke's pen-down read: what a cancel needs beyond the step's own maps.
    DropCancelState();
    // The old cancel state is dropped before this test, so a repeated read never leaves a stale
    // one, and its storage can serve the copies made below.
    if (saveInOneGo || !FInclude.Wet || FLiteMode) return;
    // A material described like `like`, holding a copy of `from` (the populations are copied
    // once, from their read copy).
    auto keep = [this](const TGLLibMaterial& like, TGLTexture& from) {
        TGLLibMaterial& m = FCancelLib.AddCopyOf(like);
        SetTextureMipmapping(m.Texture(), false);
        Clone(m.Texture(), from);
    };
    if (sets.LBM)
        for (const char* name : {"Dist1Map", "Dist2Map"})
            if (const TGLLibMaterial* live = sets.LBM->RawPing().ByName(name)) keep(*live, sets.LBM->Read(name));
    // Write recognises this copy by the name SupPaintMap; under another name it would be looked up
    // among the LBM maps.
    if (sets.SupPaint) keep(*sets.SupPaint, sets.SupPaint->Texture());
}

void TMemBuffer::ReadPart2(const TMyRect& boundingRect)
{
    // The rectangle is stored even when it is empty, because Write tests it to skip the dry maps.
    FBoundingRect = boundingRect;
    if (!FSubCopy || boundingRect.GetHeight() <= 0 || boundingRect.GetWidth() <= 0) return;
    for (int i = 0; i < FLib.Count(); ++i) {
        int k = DryMapOperator(FLib.At(i).Name());
        if (k < 0) continue;
        UpdateTextureDim(i, boundingRect.GetWidth(), boundingRect.GetHeight());
        FSubCopyOps[std::size_t(k)]->CopyMemViewerToTextureBigToSmall(GetTexture(i), boundingRect);
    }
}

void TMemBuffer::Write(const TActiveLayerSets& sets)
{
    auto sources = ActiveSources();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        TGLMatLibPingPong& set = *(sets.*sources[i].Set);
        std::string_view name = sources[i].Name;
        TGLTexture& stored = FLib.At(int(i)).Texture();
        if (name == "PaintMap" && OnClearSurfaceWetness) OnClearSurfaceWetness();
        if (DryMapOperator(name) >= 0 && FSubCopy) {
            if (FBoundingRect.IsEmpty()) continue;  // nothing was kept: the stroke touched nothing
            // The piece starts at 0,0 in its own texture and lands at the rectangle's corner: a 50
            // x 30 piece with Left 100 and Top 40 fills columns 100..149 and rows 40..69. The
            // whole write copy then goes over the read copy, so both sides agree, and texels
            // outside the rectangle end up as the write copy had them.
            CopyTextureRect(stored, {0, 0, stored.Width(), stored.Height()}, set.Write(name), FBoundingRect.Left,
                            FBoundingRect.Top);
            FTextureOp.CopyTexture(set.Read(name), set.Write(name));
            continue;
        }
        FTextureOp.CopyTexture(set.Read(name), stored);
        FTextureOp.CopyTexture(set.Write(name), stored);
    }
    for (int i = 0; i < FCancelLib.Count(); ++i) {
        TGLLibMaterial& kept = FCancelLib.At(i);
        if (kept.Name() == "SupPaintMap") {
            if (sets.SupPaint) FTextureOp.CopyTexture(sets.SupPaint->Texture(), kept.Texture());
        } else if (sets.LBM) {
            FTextureOp.CopyTexture(sets.LBM->Read(kept.Name()), kept.Texture());
            FTextureOp.CopyTexture(sets.LBM->Write(kept.Name()), kept.Texture());
        }
    }
}

void TMemBuffer::Read(TGLMaterialLibrary& layerBuffer)
{
    FSavedType = TSavedType::stInActiveLayers;
    FSrcLayerBuffer = &layerBuffer;
    // Materials are paired by position, and the shorter library sets the limit.
    for (int i = 0; i < FLib.Count() && i < layerBuffer.Count(); ++i)
        FTextureOp.CloneTex(FLib.At(i).Texture(), layerBuffer.At(i).Texture());
}

void TMemBuffer::RestoreIA(TGLMaterialLibrary& layerBuffer)
{
    for (int i = 0; i < layerBuffer.Count() && i < FLib.Count(); ++i)
        FTextureOp.CloneTex(layerBuffer.At(i).Texture(), FLib.At(i).Texture());
}

TMemBufferList::TMemBufferList(std::span<TGLMaterialLibrary* const> layers, std::vector<int> layerIndices,
                               bool liteMode, TTextureOp& textureOp)
    : FLayerIndices(std::move(layerIndices))
{
    // The loop walks the member because the parameter has been moved from. With three layers,
    // index 3 throws "layer index 3 outside 0..2".
    for (int index : FLayerIndices) {
        if (index < 0 || index >= int(layers.size()))
            throw ETextureOpError("layer index " + std::to_string(index) + " outside 0.." +
                                  std::to_string(int(layers.size()) - 1));
        FBuffers.push_back(std::make_unique<TMemBuffer>(*layers[std::size_t(index)], liteMode, textureOp));
    }
}

void TMemBufferList::Read(std::span<TGLMaterialLibrary* const> layers, int activeLayerIndex)
{
    // activeLayerIndex is compared with the stored layer number, not with the buffer's position.
    // The indices were checked against the span given at construction, so this span must reach as
    // far.
    for (std::size_t i = 0; i < FBuffers.size(); ++i)
        if (FLayerIndices[i] != activeLayerIndex) FBuffers[i]->Read(*layers[std::size_t(FLayerIndices[i])]);
}

void TMemBufferList::Restore(std::span<TGLMaterialLibrary* const> layers)
{
    for (std::size_t i = 0; i < FBuffers.size(); ++i) FBuffers[i]->RestoreIA(*layers[std::size_t(FLayerIndices[i])]);
}

std::int64_t TMemBufferList::MemoryBytes() const
{
    std::int64_t sum = 0;
    for (const auto& b : FBuffers) sum += b->MemoryBytes();
    return sum;
}

std::int64_t TMemBufferList::GetMemoryUsage() const
{
    std::int64_t sum = 0;
    // Each buffer reports whole megabytes before the addition, so this sum can differ from
    // MemoryBytes converted once.
    for (const auto& b : FBuffers) sum += b->GetMemoryUsage();
    return sum;
}

} // namespace quillora
