#pragma once
// TScreenCache: the view cache of the canvas. It composes the layers through the user's camera at
// the canvas's size and is recomposed whenever the view changes. Its extra buffers: "NewStroke"
// (a quick stroke drawn alone over a frozen background) and "NewStrokeBG" (the whole composed
// canvas). Exports reuse it: the camera that sees the whole paper, the output size, the composite
// read back into a picture or copied into a texture; the cache returns to the canvas's size and
// camera however the export ends.

#include "foundation/Bitmap32.h"
#include "view/ViewCache.h"

namespace quillora {

class TScreenCache : public TViewCache {
public:
    TScreenCache();

    // The user camera comes in options.Camera; the extras library holds "NewStroke" and
    // "NewStrokeBG" (Tag 1) and "BrushLayer" (Tag 0).
    void Init(const TInitOptions& options) override;

    bool NewStrokeMode() const { return FNewStrokeMode; }
    // Freezes the current composition into "NewStrokeBG" and clears "NewStroke".
    void SetNewStrokeMode(bool on);
    bool NewStrokeEraserMode = false;
    bool NewStrokeSMode = false;
    // The extra buffers that live only while enabled ("NewStroke", "NewStrokeBG") no longer as
    // wide as the cache's texels: they are allocated again at that size (not cleared), and the
    // console says so. True when they were.
    bool CheckAndFixTextureSize();
    bool NeedBrushLayer() const { return FNeedBrushLayer; }
    void SetNeedBrushLayer(bool on);
    bool ToggleCamera() const { return FToggleCamera; }
    // Points every pass at the export camera (set) or the user's (clear); both stacks dirty.
    void SetToggleCamera(bool on);
    bool ActiveLayerSettledPaintOnly() const { return FActiveLayerSettledPaintOnly; }
    bool ApplyOverlay() const { return FApplyOverlay; }
    bool ApplyBigRef() const { return FApplyBigRef; }
    bool FirstTime() const { return FFirstTime; }
    // The camera that sees the whole paper at the cache's size.
    const TCanvasCamera& ExportCamera() const { return FExportCamera; }
    const TCanvasCamera* UserCamera() const { return GLCamera; }

    void RenderScreenContent(bool activeLayerSettledPaintOnly);
    void RenderNowWithReferenceImages(bool applyOverlay, bool applyBigRef);
    void RenderNow(bool forcedRender) override;
    void SetDimension(int width, int height, float texScale = 1.0f, bool doClear = true) override;
    using TViewCache::SetDimension;

    // Exports: the artwork at width x height as the paper shows it through the export camera.
    bool RenderToBitmap(int width, int height, TBitmap32* target, bool withAlpha, bool applyOverlay, bool applyBigRef);
    bool RenderToTexture(int width, int height, TGLTexture* target, bool withAlpha, bool applyOverlay, bool applyBigRef);
    std::function<void(TScreenCache&, bool freezeBuffer)> OnBeforeRenderToBitmap, OnAfterRenderToBitmap;
    // Exports rendered since Init (the first renders twice).
    int ExportPasses() const { return FExportPasses; }

protected:
    void DoBeforePass(TViewCachePass& pass) override;
    // "NewStroke" starts empty (white, no coverage): the stroke alone, laid over the frozen picture.
    glm::vec4 ExtraClearColor(int index) const override;
    void RenderCache() override;
    bool RenderToTarget(int width, int height, bool toBitmap, TGLTexture* targetTexture, TBitmap32* targetBitmap,
                        bool useAlpha, bool applyOverlay, bool applyBigRef);
    void PreSetRenderToBitmapDim(int width, int height);
    void RestoreDimBeforeRenderToBitmap();

private:
    bool FNewStrokeMode = false;
    bool FUseExportCamera = false;
    bool FToggleCamera = false;
    bool FRenderWithReferenceImages = false;
    bool FFirstTime = true;
    TDim2D FSaveDim;
    bool FApplyOverlay = false, FApplyBigRef = false;
    bool FActiveLayerSettledPaintOnly = false;
    bool FNeedBrushLayer = false;
    int FExportPasses = 0;
    TCanvasCamera FExportCamera;
};

} // namespace quillora
