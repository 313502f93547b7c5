#pragma once
// Shared by the canvas benchmarks: a painting session with the canvas's view cache over its layers
// (three stacks, transparent, the screen-cache extras) and a composite of the cache into a
// screen-sized texture, as the window draws its canvas.

#include "engine/artwork/LayerManager.h"
#include "engine/artwork/Paper.h"
#include "engine/display/ArtworkRenderer.h"
#include "view/ScreenCache.h"
#include "view/ViewCacheScene.h"
#include "BenchSim.h"

#include <memory>

namespace quillora::bench {

struct TBenchCanvas : TBenchSim {
    TGLTexture Screen;
    TCanvasCamera Camera;
    TGLMaterialLibrary Extras{"MLScreenCache"};
    std::unique_ptr<TViewCacheScene> Scene;
    std::unique_ptr<TScreenCache> Cache;
    TGLFBORenderer Composite;

    explicit TBenchCanvas(const char* compositeName) : Composite{compositeName} {}

    // The session (made first) gets `layers` layers with `active` the active one; the cache and
    // the screen take w x h, and the composite draws the cache into Screen.
    void MakeCanvas(int w, int h, int layers, int active)
    {
        Session->Layers().SetLayerCount(layers);
        Session->Layers().SetActiveLayerIndex(active);
        Screen.InitFormatSize(w, h, TGLTextureFormat::tfRGBA);
        Camera.SetPaper(Session->Sim().PaperSize(), {w, h});
        Camera.SetViewport({w, h});
        Scene = std::make_unique<TViewCacheScene>(Session->Sim(), Session->Paper(), Session->Display());
        for (const char* n : {"NewStroke", "NewStrokeBG", "BrushLayer"}) Extras.Add(n);
        Cache = std::make_unique<TScreenCache>();
        TViewCache::TInitOptions o;
        o.Extras = &Extras;
        o.FixedNames = {"NewStroke", "NewStrokeBG"};
        o.ExtraTags = {1, 1, 0};
        o.Camera = &Camera;
        o.Scene = Scene.get();
        o.LayerCount = layers;
        o.Transparent = true;
        Cache->Init(o);
        Cache->SetThreeStackMode(true);
        Cache->SetActiveLayerIndex(active);
        Cache->SetEnabled(true);
        Cache->SetDimension(w, h, 1.0f, true);
        Composite.SetColorTarget(TColorTarget{0}, Screen);
        Composite.OnDraw = [this](TGLFBORenderer&) { Scene->DrawComposite(*Cache, PaperClipCorners(Camera), false); };
    }
};

} // namespace quillora::bench
