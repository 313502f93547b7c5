// The passes of the view caches drawn with the painting's display programs.

#include "view/ViewCacheScene.h"

#include "engine/artwork/PaintLayer.h"
#include "engine/artwork/Paper.h"
#include "engine/sim/ModPaintSim.h"
#include "foundation/Finally.h"
#include "gl/GLSLShader.h"
#include "gl/GLTargetOps.h"
#include "gl/GLTexture.h"
#include "params/EngineSettings.h"

#include <algorithm>
#include <cstring>
#include <string>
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
        FActiveWaterReach.reset();
        if (FDisplay.DebugVisMode == 0 && !lite && shader.Apply()) {
            const TUniformValues u(shader);
            const TGLTexture& paint = FSim.PaintMapSet().Read("PaintMap");
            if (const std::optional<glm::vec4> streak = u.Value("uEm"), on = u.Value("uEo"); streak && on)
                FActiveWaterReach = StreakWaterReach(*streak, *on, std::max(paint.Width(), paint.Height()));
            shader.UnApply();
        }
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

std::optional<TShownBelow> TViewCacheScene::ActiveShownBelowContent(const TViewCache& cache) const
{
    if (!ActiveShownBelow(cache)) return std::nullopt;
    // The pass below reads the active layer's settled maps and shows them at the layer's alpha
    // when settled paint is shown; every write of a map gives it a content serial of its own.
    TGLMatLibPingPong& dry = FSim.DryPaintSet();
    return TShownBelow{dry.Read("DryPaintMap").ContentSerial(), dry.Read("DryAttribMap").ContentSerial(),
                       FDisplay.GetLayerAlpha(FPaper.LayerManager.ActiveLayerIndex()), FDisplay.SettledPaintVisible};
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
    FCases.NextPass();
    TGLTexture* target = std::exchange(FEmptyTarget, nullptr);
    if (target != nullptr && target == pass.Target) target->NoteCleared(EmptyStack);
}

void TViewCacheScene::BindCompositeStacks(TViewCache& cache)
{
    FillViewCache(cache, nullptr);
    const TViewCache::TCompositeStacks s = cache.CompositeStacks();
    FDisplay.CompositeStacks[0] = s.Above;
    FDisplay.CompositeStacks[1] = s.Below;
    FDisplay.CompositeStacks[2] = s.Active;
    FDisplay.CompositeStackFlags = {s.Above ? 1.0f : 0.0f, 1.0f};
    glDisable(GL_BLEND);
}

void TViewCacheScene::DrawComposite(TViewCache& cache, const std::array<glm::vec2, 4>& corners, bool exportMode)
{
    TDisplayStateGuard guard{FDisplay, FDisplay.ViewCache};
    BindCompositeStacks(cache);
    DrawCompositeQuad(exportMode, corners, true);
}

namespace {

// Floats a uniform of that type holds (16, the most any holds, for a type not listed).
int UniformComponents(GLenum type)
{
    switch (type) {
    case GL_FLOAT: case GL_INT: case GL_UNSIGNED_INT: case GL_BOOL: return 1;
    case GL_FLOAT_VEC2: case GL_INT_VEC2: case GL_UNSIGNED_INT_VEC2: case GL_BOOL_VEC2: return 2;
    case GL_FLOAT_VEC3: case GL_INT_VEC3: case GL_UNSIGNED_INT_VEC3: case GL_BOOL_VEC3: return 3;
    case GL_FLOAT_VEC4: case GL_INT_VEC4: case GL_UNSIGNED_INT_VEC4: case GL_BOOL_VEC4: case GL_FLOAT_MAT2: return 4;
    case GL_FLOAT_MAT3: return 9;
    default: return 16;
    }
}

bool IsSampler(GLenum type)
{
    switch (type) {
    case GL_SAMPLER_1D: case GL_SAMPLER_2D: case GL_SAMPLER_3D: case GL_SAMPLER_CUBE: case GL_SAMPLER_2D_ARRAY:
    case GL_SAMPLER_2D_RECT: case GL_INT_SAMPLER_2D: case GL_UNSIGNED_INT_SAMPLER_2D: case GL_SAMPLER_BUFFER:
        return true;
    default: return false;
    }
}

GLenum SamplerBinding(GLenum type)
{
    switch (type) {
    case GL_SAMPLER_1D: return GL_TEXTURE_BINDING_1D;
    case GL_SAMPLER_3D: return GL_TEXTURE_BINDING_3D;
    case GL_SAMPLER_CUBE: return GL_TEXTURE_BINDING_CUBE_MAP;
    case GL_SAMPLER_2D_ARRAY: return GL_TEXTURE_BINDING_2D_ARRAY;
    case GL_SAMPLER_2D_RECT: return GL_TEXTURE_BINDING_RECTANGLE;
    case GL_SAMPLER_BUFFER: return GL_TEXTURE_BINDING_BUFFER;
    default: return GL_TEXTURE_BINDING_2D;
    }
}

void PutFloat(std::vector<std::uint32_t>& out, float v)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    out.push_back(bits);
}

void PutSerial(std::vector<std::uint32_t>& out, std::uint64_t v)
{
    out.push_back(std::uint32_t(v));
    out.push_back(std::uint32_t(v >> 32));
}

} // namespace

std::vector<std::uint32_t> TViewCacheScene::CompositeInputs(TGLSLShader& composite, const std::array<glm::vec2, 4>& corners,
                                                            glm::ivec2 view, const glm::vec4& background)
{
    std::vector<std::uint32_t> in;
    if (!composite.Apply()) return in;
    TFinally unapply{[&] { composite.UnApply(); }};
    {
        // The pictures over and under the paint may change their content without a trace here.
        const TUniformValues u(composite);
        const auto overlay = u.Value("uOverlay"), picture = u.Value("uBackground");
        if ((overlay && !(overlay->x <= 0.0f)) || (picture && !(picture->x <= 0.0f))) return in;
    }
    in.push_back(std::uint32_t(view.x));
    in.push_back(std::uint32_t(view.y));
    for (const glm::vec2& c : corners) {
        PutFloat(in, c.x);
        PutFloat(in, c.y);
    }
    for (int i = 0; i < 4; ++i) PutFloat(in, background[i]);
    const GLuint program = composite.ProgramId();
    GLint count = 0, activeUnit = GL_TEXTURE0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    for (GLuint i = 0; i < GLuint(std::max(count, 0)); ++i) {
        char name[256] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, i, GLsizei(sizeof name), &length, &size, &type, name);
        std::string base(name, std::size_t(std::max(length, 0)));
        if (const auto bracket = base.find('['); bracket != std::string::npos) base.resize(bracket);
        for (GLint e = 0; e < std::max(size, 1); ++e) {
            const std::string element = size > 1 ? base + "[" + std::to_string(e) + "]" : base;
            const GLint location = glGetUniformLocation(program, element.c_str());
            if (location < 0) continue;
            in.push_back(i);
            in.push_back(std::uint32_t(e));
            if (IsSampler(type)) {
                // The water's two maps take turns every step: the caller follows what the steps
                // change. The relief is bound at the draw and follows the view and the paper.
                if (base == "tD0" || base == "tRelief") continue;
                GLint unit = 0, bound = 0;
                glGetUniformiv(program, location, &unit);
                glActiveTexture(GLenum(GL_TEXTURE0 + unit));
                glGetIntegerv(SamplerBinding(type), &bound);
                in.push_back(std::uint32_t(unit));
                in.push_back(std::uint32_t(bound));
                continue;
            }
            float values[16] = {};
            glGetUniformfv(program, location, values);
            for (int k = 0; k < UniformComponents(type); ++k) PutFloat(in, values[k]);
        }
    }
    glActiveTexture(GLenum(activeUnit));
    // The relief and the composite read the paper's height field.
    const TGLTexture& field = FSim.InputTexture("PaperHeightField");
    PutSerial(in, field.StorageSerial());
    PutSerial(in, field.ContentSerial());
    return in;
}

void TViewCacheScene::DrawCanvasComposite(TViewCache& cache, const std::array<glm::vec2, 4>& corners, GLuint target,
                                          glm::ivec2 view, const glm::vec4& background,
                                          const std::optional<std::vector<TScissorBox>>& changed, bool shownAgain)
{
    FComposedPixels = 0;
    if (view.x <= 0 || view.y <= 0) return;
    TDisplayStateGuard guard{FDisplay, FDisplay.ViewCache};
    BindCompositeStacks(cache);
    const std::int64_t whole = std::int64_t(view.x) * view.y;
    auto direct = [&] {
        FCanvasInputs.clear();
        BindFramebufferViewport(target, view.x, view.y);
        DrawCompositeQuad(false, corners, true);
        FComposedPixels = whole;
    };
    // Another program than the plain composite (the wet area, the drying flash, the eraser's
    // residue, the lite modes) is drawn every frame as it is.
    if (FScreenComposite != "ShCacheComposite" || !FCases.Enabled) return direct();
    std::vector<std::uint32_t> inputs = CompositeInputs(FSim.Shader("ShCacheComposite"), corners, view, background);
    std::int64_t changedArea = changed ? 0 : whole;
    if (changed)
        for (const TScissorBox& b : *changed) changedArea += std::int64_t(b.Width) * b.Height;
    if (inputs.empty() || (changedArea * 2 > whole && !shownAgain)) return direct();
    const bool kept = inputs == FCanvasInputs && FCanvasPicture.Width() == view.x && FCanvasPicture.Height() == view.y;
    if (FCanvasPicture.Width() != view.x || FCanvasPicture.Height() != view.y) {
        FCanvasPicture.SetLabel("CanvasPicture");
        FCanvasPicture.InitFormatSize(view.x, view.y, TGLTextureFormat::tfRGBA);
    }
    TTextureFramebuffer picture(FCanvasPicture);
    if (!picture.Complete()) return direct();
    const std::vector<TScissorBox> regions = kept && changed ? *changed : std::vector<TScissorBox>{{0, 0, view.x, view.y}};
    for (const TScissorBox& region : regions) {
        if (region.Width <= 0 || region.Height <= 0) continue;
        BindFramebufferViewport(picture.Id(), view.x, view.y);
        glEnable(GL_SCISSOR_TEST);
        glScissor(region.X, region.Y, region.Width, region.Height);
        glClearColor(background.r, background.g, background.b, background.a);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawCompositeQuad(false, corners, true);
        glDisable(GL_SCISSOR_TEST);
        FCanvasPicture.NoteContentChanged();
        FComposedPixels += std::int64_t(region.Width) * region.Height;
    }
    FCanvasInputs = std::move(inputs);
    BlitFramebufferColor(picture.Id(), target, view.x, view.y);
    BindFramebufferViewport(target, view.x, view.y);
}

namespace {

// The extra buffer of that name when it holds a picture of the view's size.
TGLTexture* ViewSizedExtra(TViewCache& cache, const char* name, glm::ivec2 view)
{
    TGLMaterialLibrary* extras = cache.MatLibExtras();
    TGLTexture* t = extras ? GetMaterialTextureByName(*extras, name) : nullptr;
    return t && t->Width() == view.x && t->Height() == view.y ? t : nullptr;
}

} // namespace

void TViewCacheScene::DrawNewStrokeBackground(TViewCache& cache, GLuint target, glm::ivec2 view)
{
    TGLTexture* picture = ViewSizedExtra(cache, "NewStrokeBG", view);
    if (picture == nullptr) return;
    TTextureFramebuffer from(*picture);
    if (!from.Complete()) return;
    BlitFramebufferColor(from.Id(), target, view.x, view.y);
    BindFramebufferViewport(target, view.x, view.y);
}

void TViewCacheScene::DrawNewStrokeLayer(TViewCache& cache, GLuint target, glm::ivec2 view)
{
    TGLTexture* picture = ViewSizedExtra(cache, "NewStrokeBG", view);
    TGLTexture* stroke = ViewSizedExtra(cache, "NewStroke", view);
    if (picture == nullptr || stroke == nullptr) return;
    TDisplayStateGuard guard{FDisplay, FDisplay.ViewCache};
    FillViewCache(cache, nullptr);
    FDisplay.NewStrokeBackground = picture;
    FDisplay.NewStrokeTexture = stroke;
    TFinally unbind{[this] { FDisplay.NewStrokeBackground = FDisplay.NewStrokeTexture = nullptr; }};
    BindFramebufferViewport(target, view.x, view.y);
    glDisable(GL_BLEND);
    // The whole view: both pictures are of the view, texel for pixel.
    DrawQuad(FSim.Shader("ShCompNewStroke"), {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(-1, 1), glm::vec2(1, 1)});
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
