#pragma once
// TThumbnailViewCache: a view cache of the whole paper at a small frame size: the artwork's
// thumbnail "MainThumb" (an extra buffer) and, when asked, one thumbnail per layer (a copy of each
// layer pass, "Thm" + layer name in "ThmLayers").

#include "foundation/Bitmap32.h"
#include "view/ViewCache.h"

namespace quillora {

class TThumbnailViewCache : public TViewCache {
public:
    explicit TThumbnailViewCache(std::string name);

    // The base Init in per-layer layout, then the thumbnail libraries rebuilt (not allocated).
    void Init2(const TInitOptions& options);
    // The paint-map size the thumbnails keep the aspect of.
    TDim2D PaintMapDim{1, 1};
    // The paint map scaled to fit inside the frame, aspect kept.
    TDim2D GetEmbeddedDim(const TDim2D& frame) const { return PaintMapDim.ScaleToMax(frame); }
    const TDim2D& FrameDim() const { return FFrameDim; }
    void SetFrameDim(int frameWidth, int frameHeight);
    void SetDimension(int width, int height, float texScale = 1.0f, bool doClear = true) override;
    using TViewCache::SetDimension;
    void AddLayer(int index) override;
    void DeleteLayer(int index) override;
    TGLMaterialLibrary& MatLibThumb() { return *MLCacheThumb; }
    TGLMaterialLibrary& MatLibSm() { return FMLCacheSm; }

    // Layer i's thumbnail with its longer side thumbSize; empty while thumbnails are not ready or
    // the position has none. Under gpuTextureMinSize it is rendered at that size and shrunk here.
    TBitmap32 CreateBitmapFromThumb2(int i, int thumbSize);
    TBitmap32 CreateBitmapFromThumb2(int i, int thumbSize, int gpuTextureMinSize);
    bool ThumbReady = true;
    // The side the last GPU copy of CreateBitmapFromThumb2 had (the longer one).
    int LastGPUThumbSide() const { return FLastGPUThumbSide; }

protected:
    void ResizeBuffers(int width, int height, float texScale, bool doClear) override;
    void DoBeforePass(TViewCachePass& pass) override;
    void DoAfterPass(const TViewCachePass& pass) override;

private:
    TDim2D FFrameDim;
    bool FUsingFrame = false;
    TGLMaterialLibrary FMLCacheSm{"ThmSmLayers"};
    int FLastGPUThumbSide = 0;
    TCanvasCamera FFitCamera;   // the whole paper at the cache's size
};

// A picture shrunk to fit inside side x side, aspect kept (box filter), on the CPU.
TBitmap32 ShrinkBitmap32(const TBitmap32& source, int side);

} // namespace quillora
