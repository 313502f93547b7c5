// The navigator ("Whole View") on the main window: View > Whole View shows and hides it; its
// picture is the artwork's thumbnail rendered by the thumbnail view cache on the canvas's context.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "engine/artwork/LayerManager.h"
#include "engine/sim/ModPaintSim.h"
#include "foundation/Console.h"
#include "gl/GLMaterialLibrary.h"
#include "gl/GLTargetOps.h"
#include "gl/GLTextureUtils.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/FormThumbnail.h"
#include "view/CacheManager.h"
#include "view/ThumbnailViewCache.h"
#include "view/ViewCacheScene.h"

#include <iostream>

namespace quillora {

namespace {

class TMainNavigatorHost final : public TNavigatorHost {
public:
    explicit TMainNavigatorHost(TFormMain& main) : FMain(main) {}
    TBitmap32 RenderWholeView(TDim2D size) override { return FMain.RenderWholeView(size); }
    TDim2D PaintDim() override
    {
        return FMain.Session() ? FMain.Session()->Sim().GridDim(TSimGrid::sgPaint) : TDim2D{1, 1};
    }
    bool Stroking() override { return FMain.Stroking(); }
    QWidget* MainWindow() override { return &FMain; }
    void Log(const std::string& line) override
    {
        if (auto* c = Console()) c->Display(line);
    }

private:
    TFormMain& FMain;
};

} // namespace

void TFormMain::CreateNavigator()
{
    if (FNavigator || !FSession) return;
    FNavigatorHost = std::make_unique<TMainNavigatorHost>(*this);
    FNavigator = std::make_unique<TNavigator>(*FNavigatorHost);
    FNavigator->Storage = FormStorage ? &FormStorage->Ini() : nullptr;  // where the window was last
    // The real-time modes refresh on every 5th or 15th frame the canvas steps.
    FrameSteps.push_back([this] {
        if (FNavigator) FNavigator->FrameRendered(FStroking);
    });
    Commands().Registry().Bind("Action_Show_WholeView", "navigator", [this] {
        if (FNavigator) FNavigator->Toggle();
    });
}

void TFormMain::FreeNavigator()
{
    FNavigator.reset();
    FNavigatorHost.reset();
}

TBitmap32 TFormMain::RenderWholeView(TDim2D size)
{
    if (!FSession || !FViewCaches || !FViewScene || size.Width <= 0 || size.Height <= 0 || !FCanvas->isValid()) return {};
    FCanvas->makeCurrent();
    TThumbnailViewCache& cache = *FViewCaches->Thumbnailing;
    TGLMaterialLibrary& thumbs = FSession->Sim().MLThumbnails();
    const TLayerManager& layers = FSession->Layers();
    if (!cache.Initialized()) {
        TViewCache::TInitOptions o;
        o.Extras = &thumbs;
        o.FixedNames = {"MainThumb"};
        o.Camera = &FCamera;
        o.Scene = FViewScene.get();
        o.LayerCount = layers.Count();
        o.UseMipmap = false;
        o.Transparent = true;
        o.AutoRenderExtras = true;
        cache.Init2(o);
        cache.OnConsole = [](const std::string& line) {
            if (auto* c = Console()) c->Display(line);
        };
        cache.Ready = true;
    }
    while (cache.LayerCount() < layers.Count()) cache.AddLayer(cache.LayerCount());
    while (cache.LayerCount() > layers.Count()) cache.DeleteLayer(cache.LayerCount() - 1);
    cache.SetActiveLayerIndex(layers.ActiveLayerIndex());
    cache.PaintMapDim = FSession->Sim().GridDim(TSimGrid::sgPaint);
    cache.SetFrameDim(size.Width, size.Height);
    cache.SetEnabled(true);
    cache.RenderNow(true);
    cache.SetEnabled(false);  // it renders when the navigator asks, not with the canvas
    TBitmap32 out;
    if (TGLTexture* t = GetMaterialTextureByName(thumbs, "MainThumb"); t && t->IsAllocated()) TextureToBitmap32(t, out);
    BindFramebuffer(FCanvas->defaultFramebufferObject());
    return out;
}

} // namespace quillora
