// The passes of the view caches drawn with the painting's display programs.

#include "view/ViewCacheScene.h"

#include "engine/artwork/PaintLayer.h"
#include "engine/artwork/Paper.h"
#include "engine/sim/ModPaintSim.h"
#include "foundation/Finally.h"
#include "gl/GLSLShader.h"
#include "params/EngineSettings.h"

#include <utility>

namespace quillora {

TViewCacheScene::TViewCacheScene(TModPaintSim& sim, TPaper& paper, TPaintDisplay& display)
    : FSim(sim), FPaper(paper), FDisplay(display), FQuad({{0, 2}, {1, 2}}, GL_TRIANGLE_STRIP)
{
}

int TViewCacheScene::PaintingLayerCount() const { return FPaper.LayerManager.Count(); }
int TViewCacheScene::PaintingActiveLayer() const { return FPaper.LayerManager.ActiveLayerIndex(); }

void TViewCacheScene::DrawQuad(TGLSLShader& shader, const std::array<glm::vec2, 4>& c, TGLTexture* relief)
{
    FQuad.SetVertices({c[0].x, c[0].y, 0, 0, c[1].x, c[1].y, 1, 0, c[2].x, c[2].y, 0, 1, c[3].x, c[3].y, 1, 1});
    if (!shader.Apply()) return;
    if (relief != nullptr) shader.SetSampler("tRelief", *relief);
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
    FEmptyTarget = nullptr;
    FillViewCache(cache, &pass);
    const int a = FPaper.LayerManager.ActiveLayerIndex(), n = FPaper.LayerManager.Count();
    switch (pass.Role) {
    case TCacheRole::crActive: {
        // While shifted settled paint applies, the layer below the active one draws the active
        // layer's settled paint, and the active layer is drawn without it (never twice).
        const bool shifted = FSim.Engine().GetApplyShiftedSettledPaintShader(cache.IsThumbnailGenerator) && a + 1 < n;
        const char* program = FDisplay.DebugVisMode != 0 ? "ShPaintVis_Debug" : shifted ? "ShPaintVisCache" : "ShPaintVisCacheSP";
        // The lite modes keep their ink in the dry mask, which only their own program shows;
        // they have no settled paint to shift.
        const bool lite = FDisplay.DebugVisMode == 0 && FSim.Engine().LiteMode();
        if (lite) FSim.LoadShadersForLiteMode();
        TGLSLShader& shader = lite ? FSim.Shader(FSim.Engine().CurrentPaintVisCacheShader()) : FSim.Shader(program);
        // The active paint map changes every frame while painting: it is read back to find it
        // empty only once it has stopped changing, never on each frame of a stroke.
        FCases.Draw(shader, FDisplay.DebugVisMode != 0 || lite ? nullptr : ActiveLayerCase, &FSim.PaintMapSet().Read("PaintMap"),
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
            if (pass.TargetName == "MainThumb")
                DrawQuad(FSim.Shader("ShMainThumb"), pass.PaperCorners);
            else
                DrawCompositeQuad(cache.IsExporting(), pass.PaperCorners, false);
        }
        break;
    }
}

bool TViewCacheScene::ActiveShownBelow(const TViewCache& cache) const
{
    return FSim.Engine().GetApplyShiftedSettledPaintShader(cache.IsThumbnailGenerator) &&
           FPaper.LayerManager.ActiveLayerIndex() + 1 < FPaper.LayerManager.Count();
}

void TViewCacheScene::DrawLayer(const TViewCachePass& pass)
{
    TGLSLShader& shader = FSim.Shader("ShLayerRender");
    // A stored layer's paint map changes only when the layer does, so finding it empty is
    // remembered; the active layer's paint map is the simulation's own.
    // A blank layer's copies may not be made yet: they are asked for only when drawn.
    TCustomPaintLayer* stored = nullptr;
    std::optional<glm::vec4> blank;
    const bool inRange = pass.LayerIndex >= 0 && pass.LayerIndex < FPaper.LayerManager.Count();
    if (inRange) {
        TCustomPaintLayer& layer = FPaper.LayerManager.Layer(pass.LayerIndex);
        if (!layer.IsActive()) {
            stored = &layer;
            blank = layer.BlankPaint();
        }
    }
    // A layer that holds no paint (or a pass beyond the layers) over the empty stack writes the
    // empty stack: a clear of the target gives the same pixels without reading any map (outside
    // the paper, which no pass reads, the empty stack in place of the background).
    if (blank || !inRange) {
        const bool thumbnail = FDisplay.ViewCache.ThumbnailGenerator;  // the handler consumes it
        FDisplay.ReadingLayerCase = true;
        TFinally caseRead{[this] { FDisplay.ReadingLayerCase = false; }};
        const TLayerPassOutcome outcome =
            FCases.LayerOutcome(shader, blank, FSim.DryPaintSet().Read("DryPaintMap").ClearedColor());
        FDisplay.ViewCache.ThumbnailGenerator = thumbnail;
        if (outcome == TLayerPassOutcome::lpEmpty ||
            (outcome == TLayerPassOutcome::lpBelow && pass.Accumulation != nullptr &&
             pass.Accumulation->ClearedColor() == std::optional<glm::vec4>(EmptyStack))) {
            glClearColor(EmptyStack.r, EmptyStack.g, EmptyStack.b, EmptyStack.a);
            glClear(GL_COLOR_BUFFER_BIT);
            // Within a scissor box only part of the target was written.
            if (!glIsEnabled(GL_SCISSOR_TEST)) FEmptyTarget = pass.Target;
            return;
        }
    }
    TGLTexture* wet = stored ? &stored->BufferTex(layer_maps::LyPaintMap) : nullptr;
    FCases.Draw(shader, LayerCase, wet, [&] { DrawQuad(shader, pass.PaperCorners); });
}

void TViewCacheScene::PassDrawn(const TViewCachePass& pass)
{
    TGLTexture* target = std::exchange(FEmptyTarget, nullptr);
    if (target != nullptr && target == pass.Target) target->NoteCleared(EmptyStack);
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
    DrawCompositeQuad(exportMode, corners, true);
}

void TViewCacheScene::DrawEffectsDisplay(const std::array<glm::vec2, 4>& corners)
{
    const TSimEffectInputs& e = FSim.Effects;
    const int mode = e.SFXSavedDisplayMode;
    const bool shown = ((mode == 1 || mode == 2) && e.SFXHasControlMap) || (mode == 3 && e.SFXHasColorMap);
    if (!shown) return;
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    DrawQuad(FSim.Shader("ShSFXVis"), corners);
    glDisable(GL_BLEND);
}

void TViewCacheScene::DrawCompositeQuad(bool exportMode, const std::array<glm::vec2, 4>& corners, bool reliefBuffer)
{
    // The canvas with another program than the plain composite: drawn by it as it is.
    if (!exportMode && reliefBuffer && FScreenComposite != "ShCacheComposite") {
        DrawQuad(FScreenComposite == "ShCacheCompositeS" ? FSim.LiteCompositeShader() : FSim.Shader(FScreenComposite), corners);
        return;
    }
    TGLSLShader& shader = FSim.Shader(exportMode ? "ShCacheCompositeExport" : "ShCacheComposite");
    if (exportMode) {
        FCases.Draw(shader, ExportCompositeCase, nullptr, [&] { DrawQuad(shader, corners); });
        return;
    }
    // The relief of the paper costs most of the composite on a software rasteriser and changes
    // only with the view: the canvas's refresh reads it from the view's own buffer (one buffer,
    // for the canvas only: passes at other sizes would redraw it every time).
    const bool cached = reliefBuffer && FCases.Enabled && UpdateRelief(shader, corners);
    FCases.Draw(shader, ScreenCompositeCase, nullptr, [&] { DrawQuad(shader, corners, cached ? &FRelief : nullptr); }, false,
                cached ? std::vector<std::string>{"QUILLORA_RELIEF_CACHE"} : std::vector<std::string>{});
}

bool TViewCacheScene::UpdateRelief(TGLSLShader& composite, const std::array<glm::vec2, 4>& corners)
{
    TReliefKey key;
    glGetIntegerv(GL_VIEWPORT, &key.Viewport.x);
    key.Corners = corners;
    {
        if (!composite.Apply()) return false;
        const TUniformValues u(composite);
        const auto tint = u.Value("uPaperTint"), mapping = u.Value("uPaperMap"), shift = u.Value("uPaperShift"),
                   swap = u.Value("uPaperSwap");
        composite.UnApply();
        if (!tint || !mapping || !shift || !swap || tint->w == 0.0f) return false;
        key.Mapping = *mapping;
        key.Shift = *shift;
        key.Swap = *swap;
    }
    const TGLTexture& field = FSim.InputTexture("PaperHeightField");
    key.Field = &field;
    key.Storage = field.StorageSerial();
    key.Content = field.ContentSerial();
    if (FReliefKey == key) return true;
    FReliefKey.reset();
    const int w = key.Viewport.x + key.Viewport.z, h = key.Viewport.y + key.Viewport.w;
    if (w <= 0 || h <= 0) return false;
    if (FRelief.Width() != w || FRelief.Height() != h || FRelief.Format() != TGLTextureFormat::tfRGBAFloat32)
        FRelief.InitFormatSize(w, h, TGLTextureFormat::tfRGBAFloat32);
    const std::vector<std::string> general = composite.Defines();
    TFinally restore{[&] { composite.SetDefines(general); }};
    std::vector<std::string> defines = general;
    defines.push_back("QUILLORA_RELIEF_ONLY");
    composite.SetDefines(std::move(defines));
    // The composite's own viewport, so every pixel takes the paper position the composite gives it.
    FReliefPass.SetColorTarget(TColorTarget{0}, FRelief);
    FReliefPass.BeforeRender = [&](TGLFBORenderer&) {
        glViewport(key.Viewport.x, key.Viewport.y, key.Viewport.z, key.Viewport.w);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
    };
    FReliefPass.OnDraw = [&](TGLFBORenderer&) { DrawQuad(composite, corners); };
    // The pass turns depth testing off; the canvas may draw the composite with it on.
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    TFinally restoreDepth{[depthTest] {
        if (depthTest) glEnable(GL_DEPTH_TEST);
    }};
    FReliefPass.Render();
    FReliefKey = key;
    return true;
}

} // namespace quillora
