// The passes of the view caches drawn with the painting's display programs.

#include "view/ViewCacheScene.h"

#include "engine/artwork/PaintLayer.h"
#include "engine/artwork/Paper.h"
#include "engine/sim/ModPaintSim.h"
#include "gl/GLSLShader.h"
#include "params/EngineSettings.h"

namespace quillora {

TViewCacheScene::TViewCacheScene(TModPaintSim& sim, TPaper& paper, TPaintDisplay& display)
    : FSim(sim), FPaper(paper), FDisplay(display), FQuad({{0, 2}, {1, 2}}, GL_TRIANGLE_STRIP)
{
}

int TViewCacheScene::PaintingLayerCount() const { return FPaper.LayerManager.Count(); }
int TViewCacheScene::PaintingActiveLayer() const { return FPaper.LayerManager.ActiveLayerIndex(); }

void TViewCacheScene::DrawQuad(TGLSLShader& shader, const std::array<glm::vec2, 4>& c)
{
    FQuad.SetVertices({c[0].x, c[0].y, 0, 0, c[1].x, c[1].y, 1, 0, c[2].x, c[2].y, 0, 1, c[3].x, c[3].y, 1, 1});
    if (!shader.Apply()) return;
    FQuad.Render();
    shader.UnApply();
}

void TViewCacheScene::FillViewCache(TViewCache& cache, const TViewCachePass* pass)
{
    TDisplayViewCache& vc = FDisplay.ViewCache;
    vc.ThreeStackMode = cache.ThreeStackMode();
    vc.RenderingTopStack = cache.IsRenderingTopStack();
    vc.Exporting = cache.IsExporting();
    vc.ExportingWithAlpha = cache.IsExportingWithAlpha();
    vc.ViewSize = {float(cache.TexWidth()), float(cache.TexHeight())};
    vc.HasActiveCache = true;
    vc.CurrentLayerIndex = pass ? pass->LayerIndex : cache.CurrentLayerIndex();
    vc.CacheLayerCount = cache.LayerCount();
    for (int i = 0; i < 4; ++i) vc.Stack[std::size_t(i)] = cache.TexLayerStack(i);
    vc.CacheMaterialCount = cache.MatLib().Count();
    vc.RenderingInactiveLayer = pass && pass->Role != TCacheRole::crActive && pass->Role != TCacheRole::crExtra;
    vc.ThumbnailGenerator = cache.IsThumbnailGenerator;
}

void TViewCacheScene::DrawPass(TViewCache& cache, const TViewCachePass& pass)
{
    TDisplayStateGuard guard{FDisplay, FDisplay.ViewCache};
    FillViewCache(cache, &pass);
    const int a = FPaper.LayerManager.ActiveLayerIndex(), n = FPaper.LayerManager.Count();
    switch (pass.Role) {
    case TCacheRole::crActive: {
        // While shifted settled paint applies, the layer below the active one draws the active
        // layer's settled paint, and the active layer is drawn without it (never twice).
        const bool shifted = FSim.Engine().GetApplyShiftedSettledPaintShader(cache.IsThumbnailGenerator) && a + 1 < n;
        const char* program = FDisplay.DebugVisMode != 0 ? "ShPaintVis_Debug" : shifted ? "ShPaintVisCache" : "ShPaintVisCacheSP";
        TGLSLShader& shader = FSim.Shader(program);
        // The active paint map changes every frame while painting: it is read back to find it
        // empty only once it has stopped changing, never on each frame of a stroke.
        FCases.Draw(shader, FDisplay.DebugVisMode != 0 ? nullptr : ActiveLayerCase, &FSim.PaintMapSet().Read("PaintMap"),
                    [&] { DrawQuad(shader, pass.PaperCorners); }, true);
        break;
    }
    case TCacheRole::crInactive:
    case TCacheRole::crTopStack:
        FDisplay.LayerUnderlayOverride = pass.Accumulation;
        FDisplay.LayerUnderlayNone = pass.Accumulation == nullptr;
        DrawLayer(pass);
        break;
    case TCacheRole::crExtra:
        if (pass.TargetName == "NewStroke") {
            DrawQuad(FSim.Shader("ShNewStrokeRender"), pass.PaperCorners);
        } else {
            const TViewCache::TCompositeStacks s = cache.CompositeStacks();
            FDisplay.CompositeStacks[0] = s.Above;
            FDisplay.CompositeStacks[1] = s.Below;
            FDisplay.CompositeStacks[2] = s.Active;
            FDisplay.CompositeStackFlags = {s.Above ? 1.0f : 0.0f, 1.0f};
            const char* program = pass.TargetName == "MainThumb"  ? "ShMainThumb"
                                  : cache.IsExporting()           ? "ShCacheCompositeExport"
                                                                  : "ShCacheComposite";
            DrawQuad(FSim.Shader(program), pass.PaperCorners);
        }
        break;
    }
}

void TViewCacheScene::DrawLayer(const TViewCachePass& pass)
{
    TGLSLShader& shader = FSim.Shader("ShLayerRender");
    // A stored layer's paint map changes only when the layer does, so finding it empty is
    // remembered; the active layer's paint map is the simulation's own.
    TGLTexture* wet = nullptr;
    if (pass.LayerIndex >= 0 && pass.LayerIndex < FPaper.LayerManager.Count()) {
        TCustomPaintLayer& layer = FPaper.LayerManager.Layer(pass.LayerIndex);
        if (!layer.IsActive()) wet = &layer.BufferTex(layer_maps::LyPaintMap);
    }
    FCases.Draw(shader, LayerCase, wet, [&] { DrawQuad(shader, pass.PaperCorners); });
}

void TViewCacheScene::DrawComposite(TViewCache& cache, const std::array<glm::vec2, 4>& corners, bool exportMode)
{
    TDisplayStateGuard guard{FDisplay, FDisplay.ViewCache};
    FillViewCache(cache, nullptr);
    const TViewCache::TCompositeStacks s = cache.CompositeStacks();
    FDisplay.CompositeStacks[0] = s.Above;
    FDisplay.CompositeStacks[1] = s.Below;
    FDisplay.CompositeStacks[2] = s.Active;
    FDisplay.CompositeStackFlags = {s.Above ? 1.0f : 0.0f, 1.0f};
    glDisable(GL_BLEND);
    DrawQuad(FSim.Shader(exportMode ? "ShCacheCompositeExport" : "ShCacheComposite"), corners);
}

} // namespace quillora
