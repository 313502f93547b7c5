#pragma once
// TViewCacheScene: what the view caches' passes draw, from the painting: the active layer with the
// paint-view cache program, the other layers with the layer program over the buffer the cache
// names, the composites of the buffers over the paper ("NewStrokeBG", "MainThumb", the canvas),
// the new stroke. It fills the display handlers' view of the rendering cache around each draw and
// puts it back afterwards.

#include "engine/display/CasePrograms.h"
#include "engine/display/PaintDisplay.h"
#include "gl/GLScene.h"
#include "view/ViewCache.h"

namespace quillora {

class TViewCacheScene final : public IViewCacheScene {
public:
    TViewCacheScene(TModPaintSim& sim, TPaper& paper, TPaintDisplay& display);

    int PaintingLayerCount() const override;
    int PaintingActiveLayer() const override;
    void DrawPass(TViewCache& cache, const TViewCachePass& pass) override;
    // The cache's buffers composed over the paper into the bound framebuffer (viewport set to
    // the cache's size), the paper where the corners put it.
    void DrawComposite(TViewCache& cache, const std::array<glm::vec2, 4>& corners, bool exportMode);

private:
    void DrawQuad(TGLSLShader& shader, const std::array<glm::vec2, 4>& corners);
    // An inactive layer (or the top stack's) with the layer program compiled for its case.
    void DrawLayer(const TViewCachePass& pass);
    void FillViewCache(TViewCache& cache, const TViewCachePass* pass);

    TModPaintSim& FSim;
    TPaper& FPaper;
    TPaintDisplay& FDisplay;
    TGLMesh FQuad;
    TCasePrograms FCases;
};

} // namespace quillora
