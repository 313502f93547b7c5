// The headless render of the artwork, and the PNG writer it uses.

#include "engine/display/ArtworkRenderer.h"

#include "foundation/Files.h"
#include "foundation/QuilloraError.h"
#include "gl/GLTextureUtils.h"

#include <fstream>

#include <string>
#include <vector>

namespace quillora {

namespace {

constexpr glm::vec4 EmptyStack{1.0f, 1.0f, 1.0f, 0.0f};  // white paper, nothing on it

} // namespace

TArtworkRenderer::TArtworkRenderer(TModPaintSim& sim, TPaper& paper, TPaintDisplay& display)
    : FSim(sim), FPaper(paper), FDisplay(display)
{
    FBelow[0].SetLabel("ArtworkRender.Below0");
    FBelow[1].SetLabel("ArtworkRender.Below1");
    FAbove[0].SetLabel("ArtworkRender.Above0");
    FAbove[1].SetLabel("ArtworkRender.Above1");
    FActive.SetLabel("ArtworkRender.Active");
    FPicture.SetLabel("ArtworkRender.Picture");
}

// Layers fromIndex down to toIndex (bottom first; index 0 is the top layer), each composed over
// the ones before it.
TGLTexture* TArtworkRenderer::ComposeLayers(int fromIndex, int toIndex, TGLTexture (&pair)[2])
{
    TTextureOp& op = FSim.TextureOp();
    op.ClearTexture(pair[0], EmptyStack);
    int cur = 0;
    TGLSLShader& program = FSim.Shader("ShLayerRender");
    for (int i = fromIndex; i >= toIndex; --i) {
        FDisplay.ViewCache.HasActiveCache = true;
        FDisplay.ViewCache.CurrentLayerIndex = i;
        FDisplay.LayerUnderlayOverride = &pair[cur];
        TGLTexture* target[1] = {&pair[1 - cur]};
        op.ProcessTexture(target, program);
        cur = 1 - cur;
    }
    return &pair[cur];
}

void TArtworkRenderer::Render(TGLTexture& target, const TArtworkRenderOptions& options)
{
    const TDim2D P = FSim.GridDim(TSimGrid::sgPaint);
    for (TGLTexture* t : {&FBelow[0], &FBelow[1], &FAbove[0], &FAbove[1], &FActive})
        if (t->Width() != P.Width || t->Height() != P.Height || t->Format() != TGLTextureFormat::tfRGBAFloat16)
            t->InitFormatSize(P.Width, P.Height, TGLTextureFormat::tfRGBAFloat16);
    if (target.Width() != P.Width || target.Height() != P.Height) target.InitFormatSize(P.Width, P.Height, target.Format());

    TDisplayStateGuard guard{FDisplay, FDisplay.ViewCache};
    TDisplayViewCache& cache = FDisplay.ViewCache;
    cache.ThreeStackMode = true;
    cache.RenderingTopStack = false;
    cache.ThumbnailGenerator = false;
    cache.Exporting = options.Export;
    cache.ExportingWithAlpha = options.Export && FPaper.ArtworkInfo.AlphaMode() != TAlphaMode::amNoAlpha;
    cache.ViewSize = {float(P.Width), float(P.Height)};

    TLayerManager& layers = FPaper.LayerManager;
    const int n = layers.Count(), a = layers.ActiveLayerIndex();
    cache.RenderingInactiveLayer = true;
    TGLTexture* below = ComposeLayers(n - 1, a + 1, FBelow);
    TGLTexture* above = ComposeLayers(a - 1, 0, FAbove);
    cache.RenderingInactiveLayer = false;
    FDisplay.LayerUnderlayOverride = nullptr;

    TTextureOp& op = FSim.TextureOp();
    // While shifted settled paint applies, the layer below the active one draws the active
    // layer's settled paint, and the active layer is drawn without it (never twice).
    const bool shifted = FSim.Engine().GetApplyShiftedSettledPaintShader(false) && a + 1 < n;
    TGLTexture* active[1] = {&FActive};
    op.ProcessTexture(active, FSim.Shader(shifted ? "ShPaintVisCache" : "ShPaintVisCacheSP"));

    FDisplay.CompositeStacks[0] = above;
    FDisplay.CompositeStacks[1] = below;
    FDisplay.CompositeStacks[2] = &FActive;
    FDisplay.CompositeStackFlags = {a > 0 ? 1.0f : 0.0f, 1.0f};
    TGLTexture* out[1] = {&target};
    op.ProcessTexture(out, FSim.Shader(options.Export ? "ShCacheCompositeExport" : "ShCacheComposite"));
}

TBitmap32 TArtworkRenderer::RenderBitmap(const TArtworkRenderOptions& options)
{
    if (FPicture.Format() != TGLTextureFormat::tfRGBA) FPicture.SetFormat(TGLTextureFormat::tfRGBA);
    Render(FPicture, options);
    TBitmap32 bitmap;
    TextureToBitmap32(&FPicture, bitmap);
    return bitmap;
}

void TArtworkRenderer::RenderToPNG(const std::string& fileName, const TArtworkRenderOptions& options)
{
    SaveBitmap32ToPNG(RenderBitmap(options), fileName);
}

void SaveBitmap32ToPNG(const TBitmap32& bitmap, const std::string& fileName)
{
    if (bitmap.Empty()) throw EQuilloraError("Cannot write \"" + fileName + "\": the picture is empty");
    WriteFileAside(fileName, EncodeBitmap32PNG(bitmap, true));
}

} // namespace quillora
