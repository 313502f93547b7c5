// The thumbnail caches: the artwork's thumbnail and the layers' thumbnails.

#include "view/ThumbnailViewCache.h"

#include "files/ImageFiles.h"
#include "gl/GLTexture.h"
#include "gl/GLTextureUtils.h"

#include <algorithm>

namespace quillora {

TThumbnailViewCache::TThumbnailViewCache(std::string name) : TViewCache(std::move(name))
{
    // BottomStackStart reads this flag, so a thumbnail cache takes no extra pass below the last
    // layer, whatever its layout.
    IsThumbnailGenerator = true;
    MLCacheThumb = std::make_unique<TGLMaterialLibrary>("ThmLayers");
}

void TThumbnailViewCache::Init2(const TInitOptions& options)
{
    TInitOptions o = options;
    // Layer thumbnails need one buffer per layer: DoAfterPass copies nothing in the three-stack
    // layout.
    o.ThreeStackMode = false;
    TViewCache::Init(o);
    MLCacheThumb->Clear();
    FMLCacheSm.Clear();
    // This registers names alone. The thumbnails get their storage in ResizeBuffers, the small
    // copies in CreateBitmapFromThumb2.
    for (int i = 0; i < o.LayerCount; ++i) {
        FMLCacheSm.Add(LayerStackName(i));
        MLCacheThumb->Add(LayerThumbName(i));
    }
}

void TThumbnailViewCache::SetFrameDim(int frameWidth, int frameHeight)
{
    FFrameDim = {frameWidth, frameHeight};
    SetDimension(GetEmbeddedDim(FFrameDim), false);
    FUsingFrame = true;
}

void TThumbnailViewCache::SetDimension(int width, int height, float texScale, bool doClear)
{
    // Once a frame is set, the requested size is replaced by the paint map fitted into that frame:
    // a 2:1 paint map in a 100 x 100 frame gives 100 x 50 whatever the caller passes.
    if (FUsingFrame) {
        const TDim2D d = GetEmbeddedDim(FFrameDim);
        width = d.Width;
        height = d.Height;
    }
    TViewCache::SetDimension(width, height, texScale, doClear);
}

void TThumbnailViewCache::ResizeBuffers(int width, int height, float texScale, bool doClear)
{
    TViewCache::ResizeBuffers(width, height, texScale, doClear);
    if (NoCheckerThumb) return;
    for (int i = 0; i < MLCacheThumb->Count(); ++i)
        AllocateBuffer(MLCacheThumb->At(i).Texture(), TexWidth_, TexHeight_, doClear);
}

void TThumbnailViewCache::AddLayer(int index)
{
    TViewCache::AddLayer(index);
    if (!FMLCacheSm.ByName(LayerStackName(index))) FMLCacheSm.Add(LayerStackName(index));
    if (!MLCacheThumb->ByName(LayerThumbName(index))) {
        TGLLibMaterial& m = MLCacheThumb->Add(LayerThumbName(index));
        if (!NoCheckerThumb) AllocateBuffer(m.Texture(), TexWidth_, TexHeight_, true);
    }
}

void TThumbnailViewCache::DeleteLayer(int index)
{
    // The base call comes first because it lowers LayerCount_, which is the number of names kept
    // below.
    TViewCache::DeleteLayer(index);
    // The libraries keep the names of the remaining positions: the last one goes.
    auto dropLast = [](TGLMaterialLibrary& lib, int keep) {
        std::vector<std::string> names;
        for (int i = 0; i < std::min(keep, lib.Count()); ++i) names.push_back(lib.At(i).Name());
        lib.Clear();
        for (const std::string& n : names) lib.Add(n);
    };
    dropLast(FMLCacheSm, LayerCount_);
    dropLast(*MLCacheThumb, LayerCount_);
    // The rebuilt thumbnail library has no storage yet. SetDimension would return early because
    // the size is unchanged, so the buffers are allocated directly.
    ResizeBuffers(Width_, Height_, TexScale, true);
}

// The base pass methods call this before they compute the paper corners from PassCamera(), so
// setting PassCamera_ here takes the user's camera out of the pass.
void TThumbnailViewCache::DoBeforePass(TViewCachePass&)
{
    // Thumbnails show the whole paper whatever the size of the frame.
    if (GLCamera) FFitCamera.SetPaper(GLCamera->PaperSize(), GLCamera->PaintPixels());
    FFitCamera.SetViewport({TexWidth_, TexHeight_});
    FFitCamera.Reset();
    PassCamera_ = &FFitCamera;
}

void TThumbnailViewCache::DoAfterPass(const TViewCachePass& pass)
{
    // A layer pass also gives the layer's thumbnail (per-layer layout only).
    if (NoCheckerThumb || ThreeStackMode_ || pass.Role == TCacheRole::crExtra || pass.Target == nullptr) return;
    TGLTexture* thumb = TexLayerThumb(pass.LayerIndex);
    if (thumb == nullptr) return;
    // No clear is needed on reallocation, since the blit below covers the whole thumbnail.
    if (thumb->Width() != TexWidth_ || thumb->Height() != TexHeight_ || !thumb->IsAllocated())
        AllocateBuffer(*thumb, TexWidth_, TexHeight_, false);
    BlitTexture(*thumb, *pass.Target, false);
}

TBitmap32 TThumbnailViewCache::CreateBitmapFromThumb2(int i, int thumbSize)
{
    if (!ThumbReady || thumbSize <= 0) return {};
    TGLTexture* thumb = TexLayerThumb(i);
    if (thumb == nullptr || !thumb->IsAllocated() || thumb->Width() <= 0) return {};
    TGLLibMaterial* small = FMLCacheSm.ByName(LayerStackName(i));
    if (small == nullptr) return {};
    // A 400 x 200 thumbnail with thumbSize 100 gives 100 x 50. The lower bound of 1 matters for
    // very narrow pictures: AllocateBuffer treats a zero side as a request to release the texture.
    const TDim2D d = TDim2D{thumb->Width(), thumb->Height()}.ScaleToMax(thumbSize);
    AllocateBuffer(small->Texture(), std::max(1, d.Width), std::max(1, d.Height), false);
    BlitTexture(small->Texture(), *thumb, true);
    FLastGPUThumbSide = std::max(small->Texture().Width(), small->Texture().Height());
    TBitmap32 out;
    TextureToBitmap32(&small->Texture(), out);
    return out;
}

TBitmap32 TThumbnailViewCache::CreateBitmapFromThumb2(int i, int thumbSize, int gpuTextureMinSize)
{
    if (TexLayerThumb(i) == nullptr) return {};
    if (thumbSize >= gpuTextureMinSize) return CreateBitmapFromThumb2(i, thumbSize);
    // With thumbSize 32 and a minimum of 64, the GPU copy is made and read back at 64, then
    // reduced to 32 on the CPU.
    const TBitmap32 big = CreateBitmapFromThumb2(i, gpuTextureMinSize);
    if (big.Empty()) return {};
    return ShrinkBitmap32(big, thumbSize);
}

TBitmap32 ShrinkBitmap32(const TBitmap32& source, int side)
{
    if (source.Empty() || side <= 0) return {};
    const TDim2D d = TDim2D{source.Width(), source.Height()}.ScaleToMax(side);
    return ShrinkBitmap(source, std::max(1, d.Width), std::max(1, d.Height));
}

} // namespace quillora
