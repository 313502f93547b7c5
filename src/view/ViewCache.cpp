// The view cache: buffers, the passes of a refresh and their order, the refresh regulator.

#include "view/ViewCache.h"

#include "foundation/Finally.h"
#include "foundation/QuilloraError.h"
#include "gl/GLContext.h"
#include "gl/GLTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace quillora {

namespace {

constexpr glm::vec4 EmptyBuffer{1.0f, 1.0f, 1.0f, 0.0f};  // white paper, nothing on it
constexpr const char* ThreeStackNames[4] = {"TopStack", "Active", "BotStack", "Temp"};
// These indices must follow the order of ThreeStackNames: SetThreeStackMode creates buffers and
// renderers in that order, and both are then found by index.
constexpr int TopStack = 0, Active = 1, BotStack = 2, Temp = 3;

} // namespace

// ---------------------------------------------------------------- renderer list

TGLFBORenderer& TFBORendererList::Add(std::string name)
{
    // The items are held by pointer, so the returned reference survives later additions. It ends
    // when the item is deleted or the list is cleared.
    FItems.push_back(std::make_unique<TGLFBORenderer>(std::move(name)));
    return *FItems.back();
}

void TFBORendererList::Delete(int index)
{
    // An index out of range is ignored. After a deletion the later renderers move down by one.
    if (index < 0 || index >= Count()) return;
    FItems.erase(FItems.begin() + index);
}

// ---------------------------------------------------------------- paper corners

std::vector<TMyRect> TViewRegionTracker::TakeRects(int margin)
{
    // Moving the list out leaves it empty, so the next call starts from the rectangles added after
    // this one.
    const std::vector<TMyRect> rects = std::move(FRects);
    const std::optional<TMyRect> box = Take();
    if (!box || box->IsEmpty()) return {};
    TMyRect area = *box;
    area.Inflate(margin, margin);
    // Too many rectangles fall back to the single inflated box, which may also cover areas that
    // did not change.
    if (rects.size() > MaxRects) return {area};
    // Rounding up gives a partly filled tile its own column or row: if Tile were 64, a width of
    // 130 would make 3 columns.
    const int cols = (area.GetWidth() + Tile - 1) / Tile, rows = (area.GetHeight() + Tile - 1) / Tile;
    std::vector<std::uint8_t> tiles(std::size_t(cols) * std::size_t(rows), 0);
    for (TMyRect r : rects) {
        r.Inflate(margin, margin);
        // Right and Bottom are exclusive, hence the minus 1: a rectangle that ends exactly one
        // tile past the area's left edge touches column 0 and not column 1. The indices rely on
        // the box enclosing the rectangles, and both were inflated by the same margin.
        const int c0 = (r.Left - area.Left) / Tile, c1 = (r.Right - 1 - area.Left) / Tile;
        const int r0 = (r.Top - area.Top) / Tile, r1 = (r.Bottom - 1 - area.Top) / Tile;
        for (int y = r0; y <= r1; ++y)
            for (int x = c0; x <= c1; ++x) tiles[std::size_t(y) * cols + x] = 1;
    }
    std::vector<TMyRect> out, open;  // open: the runs of the rows above, still growing down
    for (int y = 0; y < rows; ++y) {
        std::vector<TMyRect> runs;
        const int top = area.Top + y * Tile, bottom = std::min(top + Tile, area.Bottom);
        for (int x = 0; x < cols;) {
            if (tiles[std::size_t(y) * cols + x] == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < cols && tiles[std::size_t(y) * cols + x] != 0) ++x;
            // The last tile can reach past the area, so the run is cut at its right edge, as the
            // row is at the bottom.
            runs.push_back({area.Left + start * Tile, top, std::min(area.Left + x * Tile, area.Right), bottom});
        }
        // A row extends the open rectangles only when its runs start and end at the same places.
        // Any difference closes them all and opens the new runs, so a marked tile ends up in
        // exactly one rectangle. A row without runs closes them too.
        const bool same = runs.size() == open.size() &&
                          std::equal(runs.begin(), runs.end(), open.begin(), [](const TMyRect& a, const TMyRect& b) {
                              return a.Left == b.Left && a.Right == b.Right;
                          });
        if (same) {
            for (TMyRect& r : open) r.Bottom = bottom;
        } else {
            out.insert(out.end(), open.begin(), open.end());
            open = std::move(runs);
        }
    }
    // Rectangles that reach the last row were never closed by a differing row, so they are added
    // here.
    out.insert(out.end(), open.begin(), open.end());
    return out;
}

// Gives the paper's corners in clip space, in the order top left, top right, bottom left, bottom
// right. PaperRectToViewBox depends on that order.
std::array<glm::vec2, 4> PaperClipCorners(const TCanvasCamera& camera)
{
    const glm::vec2 h = camera.PaperSize() * 0.5f;
    std::array<glm::vec2, 4> s = {camera.SceneToScreen({-h.x, h.y}), camera.SceneToScreen({h.x, h.y}),
                                  camera.SceneToScreen({-h.x, -h.y}), camera.SceneToScreen({h.x, -h.y})};
    if (std::fabs(camera.AngleDeg()) < 1e-3f) {
        // An unrotated paper is shifted so that its bottom left corner falls on a whole pixel: a
        // corner at x 10.3 moves everything by -0.3. Using one shift for the four corners keeps
        // the paper's size.
        const glm::vec2 d = glm::round(s[2]) - s[2];
        for (glm::vec2& p : s) p += d;
    }
    // A viewport side of zero is raised to 1 to keep the division below defined.
    const glm::vec2 vp = glm::max(glm::vec2(camera.Viewport()), glm::vec2(1.0f));
    std::array<glm::vec2, 4> clip;
    // Screen y grows downward and clip y upward, so y is flipped. In a viewport 800 wide, x 200
    // becomes 2 * 200 / 800 - 1 = -0.5, and y 0 becomes 1.
    for (std::size_t i = 0; i < 4; ++i) clip[i] = {2.0f * s[i].x / vp.x - 1.0f, 1.0f - 2.0f * s[i].y / vp.y};
    return clip;
}

// Maps a rectangle in paint pixels to a scissor box through the same corners the passes draw with,
// so the pixel snapping is included. Under rotation the box is the upright bounds of the four
// mapped corners. An empty rectangle, or one wholly outside the view, gives no box.
std::optional<TScissorBox> PaperRectToViewBox(const TCanvasCamera& camera, const TMyRect& r, int marginPx)
{
    const glm::ivec2 paint = camera.PaintPixels(), vp = camera.Viewport();
    if (r.IsEmpty() || paint.x <= 0 || paint.y <= 0 || vp.x <= 0 || vp.y <= 0) return std::nullopt;
    const std::array<glm::vec2, 4> c = PaperClipCorners(camera);
    auto toPixel = [&](float u, float v) {
        // The steps along c[1] - c[0] and c[2] - c[0] follow the paper's top and left edges, so
        // rotation needs no separate case. The pixels count from the bottom, as glScissor expects.
        const glm::vec2 clip = c[0] + u * (c[1] - c[0]) + v * (c[2] - c[0]);
        return glm::vec2((clip.x + 1.0f) * 0.5f * float(vp.x), (clip.y + 1.0f) * 0.5f * float(vp.y));
    };
    const float u0 = float(r.Left) / float(paint.x), u1 = float(r.Right) / float(paint.x);
    const float v0 = float(r.Top) / float(paint.y), v1 = float(r.Bottom) / float(paint.y);
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const glm::vec2 p : {toPixel(u0, v0), toPixel(u1, v0), toPixel(u0, v1), toPixel(u1, v1)}) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // The box is rounded outward, widened by the margin, then clamped to the viewport: 10.4 to
    // 20.2 with a margin of 2 becomes 8 to 23.
    const int x0 = std::max(0, int(std::floor(lo.x)) - marginPx), y0 = std::max(0, int(std::floor(lo.y)) - marginPx);
    const int x1 = std::min(vp.x, int(std::ceil(hi.x)) + marginPx), y1 = std::min(vp.y, int(std::ceil(hi.y)) + marginPx);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    return TScissorBox{x0, y0, x1 - x0, y1 - y0};
}

// Stretches the whole of src over the whole of dst through two temporary framebuffers. Nearest
// filtering is enough for equal sizes; linear is for a change of size.
void BlitTexture(TGLTexture& dst, TGLTexture& src, bool linear)
{
    TFramebufferRestore restore;
    GLuint fb[2] = {0, 0};
    glGenFramebuffers(2, fb);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, src.Handle(), 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb[1]);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dst.Handle(), 0);
    // glBlitFramebuffer obeys the scissor test, so a box left by a region refresh would cut the
    // copy.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, src.Width(), src.Height(), 0, 0, dst.Width(), dst.Height(), GL_COLOR_BUFFER_BIT,
                      linear ? GL_LINEAR : GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDeleteFramebuffers(2, fb);
    // The copy goes straight through GL, so the texture has to be told that its content changed.
    dst.NoteContentChanged();
}

// ---------------------------------------------------------------- creation and layout

TViewCache::TViewCache(std::string name) : FName(std::move(name)), FRegulator(std::make_unique<TViewCacheRegulator>(*this))
{
    FEmpty.SetLabel(FName + ".Empty");
}

TViewCache::~TViewCache() = default;

std::string TViewCache::LayerName(int i) const
{
    char digits[16];
    // The precision pads to at least two digits: 3 gives 03, while 100 stays 100.
    std::snprintf(digits, sizeof digits, "%.*d", 2, i);
    return FLayerNamePrefix + digits;
}

void TViewCache::Init(const TInitOptions& o)
{
    MLCacheExtras = o.Extras;
    FExtraTags = o.ExtraTags;
    NoCheckerThumb = !o.IncludeCheckerThumb;
    FUseMipmap = o.UseMipmap;
    GLCamera = o.Camera;
    FScene = o.Scene;
    FTransparent = o.Transparent;
    FLayerNamePrefix = o.LayerNamePrefix;
    FBOExtras_.Clear();
    FAutoRenderExtras = o.AutoRenderExtras;
    // The count must be set before SetThreeStackMode, which creates one buffer and one renderer
    // per layer from it in the per-layer layout.
    LayerCount_ = o.LayerCount;
    // RenderExtra finds its texture by this name, so a fixed name without a material in Extras is
    // skipped when it is drawn.
    for (std::size_t i = 0; i < o.FixedNames.size(); ++i) NewExtraFBORenderer(o.FixedNames[i], int(i));
    SetThreeStackMode(o.ThreeStackMode);
    FInitialized = true;
}

void TViewCache::SetThreeStackMode(bool on)
{
    // FInited lets the first call through even when the requested mode equals the default, so the
    // buffers get created.
    if (on == ThreeStackMode_ && FInited) return;
    FInited = true;
    ThreeStackMode_ = on;
    FBOLayers_.Clear();
    FMLCache.Clear();
    if (on) {
        for (int i = 0; i < 4; ++i) {
            AddBuffer(ThreeStackNames[i]);
            NewFBORenderer(i);
        }
    } else {
        for (int i = 0; i < LayerCount_; ++i) {
            AddBuffer(LayerStackName(i));
            NewFBORenderer(i);
        }
    }
    TopStackDirty_ = BotStackDirty_ = true;
}

void TViewCache::AddBuffer(const std::string& name)
{
    TGLLibMaterial* m = FMLCache.ByName(name);
    if (m == nullptr) m = &FMLCache.Add(name);
    // Before a size is known the buffer is only named; ResizeBuffers gives it storage later.
    if (TexWidth_ > 0 && TexHeight_ > 0) AllocateBuffer(m->Texture(), TexWidth_, TexHeight_, true);
}

void TViewCache::AllocateBuffer(TGLTexture& t, int w, int h, bool doClear)
{
    // A zero size is how a buffer is given up: ResizeBuffers passes 0 x 0 for extra buffers that
    // are switched off.
    if (w <= 0 || h <= 0) {
        t.Release();
        t.SetSize(0, 0);
        return;
    }
    t.InitFormatSize(w, h, TGLTextureFormat::tfRGBA);
    SetTextureMipmapping(t, false);
    if (doClear) ClearTexture(t, EmptyBuffer);
}

void TViewCache::ClearTexture(TGLTexture& t, const glm::vec4& c)
{
    TGLFBORenderer clear(FName + "FBOClear");
    clear.SetColorTarget(TColorTarget{0}, t);
    clear.ClearColor = c;
    // Render() itself clears to ClearColor, so there is nothing left to draw.
    clear.OnDraw = [](TGLFBORenderer&) {};
    clear.Render();
}

// The callbacks read FPass when they run, so RenderLayerPass must fill it before calling Render().
// A renderer is therefore not bound to one texture: the "TopStack" renderer draws into "TopStack"
// and "Temp" in turn.
void TViewCache::NewFBORenderer(int index)
{
    const std::string buffer = ThreeStackMode_ ? ThreeStackNames[index] : LayerStackName(index);
    TGLFBORenderer& r = FBOLayers_.Add(FName + "FBO" + buffer);
    r.SetTextureTargets = [this](TGLFBORenderer& fbo) {
        fbo.ClearColorTargets();
        fbo.SetColorTarget(TColorTarget{0}, *FPass.Target);
    };
    r.BeforeRender = [this](TGLFBORenderer&) {
        // A region refresh redraws only the part of the active layer that changed (and of the
        // passes below that show it). Several rectangles are cleared and drawn one by one in
        // OnDraw: the renderer's own clear then clears nothing.
        if (RegionLimited()) {
            glEnable(GL_SCISSOR_TEST);
            const TScissorBox b = FActiveRegion->size() == 1 ? FActiveRegion->front() : TScissorBox{};
            glScissor(b.X, b.Y, b.Width, b.Height);
        }
    };
    r.OnDraw = [this](TGLFBORenderer& fbo) {
        if (!FScene) return;
        // With one rectangle, the scissor set in BeforeRender already limits both the renderer's
        // clear and the drawing.
        if (!RegionLimited() || FActiveRegion->size() == 1) {
            FScene->DrawPass(*this, FPass);
            return;
        }
        for (const TScissorBox& b : *FActiveRegion) {
            glScissor(b.X, b.Y, b.Width, b.Height);
            if (fbo.ClearColor) {
                glClearColor(fbo.ClearColor->r, fbo.ClearColor->g, fbo.ClearColor->b, fbo.ClearColor->a);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            FScene->DrawPass(*this, FPass);
        }
    };
    r.AfterRender = [this](TGLFBORenderer&) {
        if (FUseMipmap) FPass.Target->GenerateMipmaps();
    };
}

// Binds its target through FPass like the layer renderers, but sets no scissor: a region refresh
// does not limit the extra buffers.
void TViewCache::NewExtraFBORenderer(const std::string& name, int)
{
    TGLFBORenderer& r = FBOExtras_.Add(FName + "FBO" + name);
    r.SetTextureTargets = [this](TGLFBORenderer& fbo) {
        fbo.ClearColorTargets();
        fbo.SetColorTarget(TColorTarget{0}, *FPass.Target);
    };
    r.OnDraw = [this](TGLFBORenderer&) {
        if (FScene) FScene->DrawPass(*this, FPass);
    };
    r.AfterRender = [this](TGLFBORenderer&) {
        if (FUseMipmap) FPass.Target->GenerateMipmaps();
    };
}

void TViewCache::SetActiveLayerIndex(int index)
{
    // Roles are read from the active position at each pass, so nothing needs re-wiring.
    FActiveLayerIndex = index;
}

void TViewCache::AddLayer(int index)
{
    // The three stacks serve any number of layers, so in that layout only the count changes.
    if (!ThreeStackMode_) {
        AddBuffer(LayerStackName(index));
        NewFBORenderer(FBOLayers_.Count());
    }
    ++LayerCount_;
}

void TViewCache::DeleteLayer(int index)
{
    if (!ThreeStackMode_ && index >= 0 && index < FMLCache.Count()) {
        // Materials keep their addresses, so the library is rebuilt without the deleted one.
        FBOLayers_.Delete(index);
        std::vector<std::string> names;
        for (int i = 0; i < FMLCache.Count(); ++i)
            if (i != index) names.push_back(FMLCache.At(i).Name());
        FMLCache.Clear();
        for (const std::string& n : names) AddBuffer(n);
    }
    --LayerCount_;
    // The positions behind the deleted layer have moved, and in the per-layer layout the buffers
    // were just cleared, so both sides must be composed again.
    TopStackDirty_ = BotStackDirty_ = true;
}

TGLTexture* TViewCache::TexLayerStack(int i) const
{
    if (i < 0 || i >= FMLCache.Count()) return nullptr;
    // In the three-stack layout i is a stack index from 0 to 3, not a layer position.
    if (ThreeStackMode_) return &FMLCache.At(i).Texture();
    TGLLibMaterial* m = FMLCache.ByName(LayerStackName(i));
    return m ? &m->Texture() : nullptr;
}

TGLTexture* TViewCache::TexLayerThumb(int i) const
{
    if (!MLCacheThumb || i < 0 || i >= FMLCache.Count()) return nullptr;
    return GetMaterialTextureByName(*MLCacheThumb, LayerThumbName(i));
}

// Reduces the three composite buffers to their newest content serial. The call may allocate the
// empty texture through CompositeStacks().
std::uint64_t TViewCache::CompositeStacksContent()
{
    const TCompositeStacks s = CompositeStacks();
    std::uint64_t newest = 0;
    for (const TGLTexture* t : {s.Above, s.Below, s.Active})
        if (t) newest = std::max(newest, t->ContentSerial());
    return newest;
}

// Returns the finished composition on each side of the active layer. With five separate layers and
// layer 2 active, buffer 0 ends up holding layers 0 and 1, and buffer 3 holds layers 3 and 4,
// because the passes accumulate towards those ends. Above is null when the active layer is
// position 0; with nothing below, Below is an empty texture instead of null.
TViewCache::TCompositeStacks TViewCache::CompositeStacks()
{
    TCompositeStacks s;
    const int a = FActiveLayerIndex;
    auto empty = [this]() -> TGLTexture* {
        // The empty texture is created on first need and again whenever the cache's size has
        // changed.
        if (FEmpty.Width() != TexWidth_ || FEmpty.Height() != TexHeight_ || !FEmpty.IsAllocated())
            AllocateBuffer(FEmpty, TexWidth_, TexHeight_, true);
        return &FEmpty;
    };
    if (ThreeStackMode_) {
        s.Above = a > 0 ? TexLayerStack(TopStack) : nullptr;
        s.Below = BottomStackStart() > a ? TexLayerStack(BotStack) : empty();
        s.Active = TexLayerStack(Active);
    } else {
        s.Above = a > 0 ? TexLayerStack(0) : nullptr;
        s.Below = a + 1 < LayerCount_ ? TexLayerStack(a + 1) : nullptr;
        if (s.Below == nullptr) s.Below = empty();
        s.Active = TexLayerStack(a);
    }
    return s;
}

std::int64_t TViewCache::MemoryBytes() const
{
    return FMLCache.MemoryBytes() + (MLCacheExtras ? MLCacheExtras->MemoryBytes() : 0) + FEmpty.MemoryBytes();
}

// ---------------------------------------------------------------- size

void TViewCache::SetDimension(int width, int height, float texScale, bool doClear)
{
    // Only width and height are compared, so a call that changes nothing but texScale ends here.
    if (width == Width_ && height == Height_) return;
    ResizeBuffers(width, height, texScale, doClear);
    TopStackDirty_ = BotStackDirty_ = true;
    // The refresh is forced so that the new buffers are drawn even while the cache is disabled.
    // During a running refresh it is queued.
    RenderNow(true);
}

void TViewCache::ResizeBuffers(int width, int height, float texScale, bool doClear)
{
    Width_ = width;
    Height_ = height;
    TexScale = texScale;
    // Round to nearest, halves to even (the default rounding mode).
    TexWidth_ = int(std::nearbyint(double(width) * texScale));
    // At a scale of 0.5, a height of 101 gives 50.5 and becomes 50, while 103 gives 51.5 and
    // becomes 52.
    TexHeight_ = int(std::nearbyint(double(height) * texScale));
    for (int i = 0; i < FBOLayers_.Count(); ++i) FBOLayers_.At(i).SetSize(TexWidth_, TexHeight_);
    for (int i = 0; i < FBOExtras_.Count(); ++i) FBOExtras_.At(i).SetSize(TexWidth_, TexHeight_);
    for (int i = 0; i < FMLCache.Count(); ++i) AllocateBuffer(FMLCache.At(i).Texture(), TexWidth_, TexHeight_, doClear);
    if (MLCacheExtras) {
        for (int i = 0; i < MLCacheExtras->Count(); ++i) {
            // A material without a tag counts as tag 0 and keeps its storage. Tag 1 has storage
            // only while the extra buffers are enabled or an export runs.
            const int tag = i < int(FExtraTags.size()) ? FExtraTags[std::size_t(i)] : 0;
            const bool allocate = tag != 1 || FExtraBufferEnabled || IsExporting_;
            AllocateBuffer(MLCacheExtras->At(i).Texture(), allocate ? TexWidth_ : 0, allocate ? TexHeight_ : 0, doClear);
        }
    }
    // This texture is cleared whatever doClear says, because CompositeStacks() hands it out as
    // empty.
    if (FEmpty.IsAllocated()) AllocateBuffer(FEmpty, TexWidth_, TexHeight_, true);
}

// Goes through all the extra buffers, not just those with tag 1, and clears the ones it allocates.
// What the tag 0 buffers held is lost as well and must be drawn again.
void TViewCache::SetExtraBufferEnabled(bool v)
{
    if (v == FExtraBufferEnabled) return;
    FExtraBufferEnabled = v;
    if (!MLCacheExtras) return;
    for (int i = 0; i < MLCacheExtras->Count(); ++i) {
        const int tag = i < int(FExtraTags.size()) ? FExtraTags[std::size_t(i)] : 0;
        const bool allocate = tag != 1 || FExtraBufferEnabled || IsExporting_;
        AllocateBuffer(MLCacheExtras->At(i).Texture(), allocate ? TexWidth_ : 0, allocate ? TexHeight_ : 0, true);
    }
}

// ---------------------------------------------------------------- state

void TViewCache::SetEnabled(bool on)
{
    if (!on && FIsRendering) {
        // Never pulled from under a running refresh: it stops when the refresh is done.
        FPendingDisable = true;
        return;
    }
    FPendingDisable = false;
    Enabled_ = on;
    // The timer runs only while the cache is enabled and drives itself.
    FRegulator->SetTimerEnabled(on && FUsingSelfTimer);
}

void TViewCache::SetPaused(bool on)
{
    if (on && !Paused_) {
        // A disable that still waits for the running refresh counts as disabled, so ending the
        // pause does not switch the cache back on. A second pause in a row skips this branch and
        // so cannot overwrite the saved state.
        SavedEnabled = Enabled_ && !FPendingDisable;
        SetEnabled(false);
    } else if (!on && Paused_) {
        SetEnabled(SavedEnabled);
    }
    Paused_ = on;
}

void TViewCache::SetUsingSelfTimer(bool v)
{
    FUsingSelfTimer = v;
    FRegulator->SetTimerEnabled(Enabled_ && v);
}

void TViewCache::SetRenderFlag(bool v)
{
    FRenderFlag = v;
    // In embedded rendering the refresh is left to whoever handles OnRenderFlag; otherwise it runs
    // at once.
    if (EmbeddedRendering) {
        if (OnRenderFlag) OnRenderFlag(v);
    } else if (v) {
        RenderNow(false);
    }
}

void TViewCache::Progress(double deltaTime, double newTime)
{
    // A cache is driven either from here or by its own timer through TimerTick, so the two never
    // trigger refreshes side by side.
    if (Enabled_ && Ready && !FUsingSelfTimer) FRegulator->Progress(deltaTime, newTime);
}

void TViewCache::TriggerRender()
{
    FRegulator->RegulateCachingFPS(CurrentFPS ? CurrentFPS() : 0.0f);
    SetRenderFlag(true);
}

// ---------------------------------------------------------------- refreshes

void TViewCache::Guarded(const std::function<void()>& body, bool swallow, const char* what)
{
    // While this is set, a further refresh call returns or is queued instead of overwriting FPass
    // in the middle of a pass.
    FIsRendering = true;
    try {
        body();
    } catch (const std::exception& e) {
        FIsRendering = false;
        FIsRenderingTopStack = false;
        if (OnConsole) OnConsole(FName + " " + what + " : Exception " + e.what());
        if (!swallow) {
            // Rethrowing skips the code after the try block, so the waiting disable is applied
            // here and the queued refresh is dropped.
            FQueuedRefresh.reset();
            if (FPendingDisable) SetEnabled(false);
            throw;
        }
    }
    FIsRendering = false;
    if (FPendingDisable) SetEnabled(false);
    if (FQueuedRefresh) {
        const bool forced = *FQueuedRefresh;
        // The request is cleared before it is carried out: RenderNow comes back through Guarded,
        // which would otherwise find the same request again and repeat it without end.
        FQueuedRefresh.reset();
        RenderNow(forced);
    }
}

const TCanvasCamera& TViewCache::PassCamera() const
{
    if (PassCamera_) return *PassCamera_;
    if (!GLCamera) throw EQuilloraError(FName + ": no camera");
    return *GLCamera;
}

// Resets the camera before each pass; an override can point PassCamera_ elsewhere.
void TViewCache::DoBeforePass(TViewCachePass&) { PassCamera_ = GLCamera; }

TCacheRole TViewCache::RoleOf(int rendererIndex) const
{
    if (ThreeStackMode_) return rendererIndex == TopStack ? TCacheRole::crTopStack
                                : rendererIndex == Active ? TCacheRole::crActive : TCacheRole::crInactive;
    return rendererIndex == FActiveLayerIndex ? TCacheRole::crActive : TCacheRole::crInactive;
}

// Draws one layer: picks the target and the buffer it composes over, lets DoBeforePass choose the
// camera, publishes the pass in FPass for the renderer's callbacks, renders, then informs the
// scene, DoAfterPass and OnPass in that order. In the three-stack layout rendererIndex names the
// stack and layerIndex the layer's position.
void TViewCache::RenderLayerPass(int rendererIndex, TCacheRole role, int layerIndex)
{
    if (rendererIndex < 0 || rendererIndex >= FBOLayers_.Count())
        throw std::out_of_range(FName + ": no layer buffer " + std::to_string(rendererIndex));
    FCurrentLayerIndex = layerIndex;
    TViewCachePass p;
    p.Role = role;
    p.RendererIndex = rendererIndex;
    p.LayerIndex = layerIndex;
    const int a = FActiveLayerIndex;
    const bool top = layerIndex < a;
    // An acc of -1 means there is nothing to compose over.
    int target = rendererIndex, acc = -1;
    if (ThreeStackMode_) {
        if (role == TCacheRole::crActive) {
            target = Active;
        } else if (top) {
            // Ping-pong with "Temp"; position 0 always lands in "TopStack".
            target = (layerIndex % 2) != 0 ? Temp : TopStack;
            // A texture cannot be read while it is drawn into, so the passes alternate. With layer
            // 3 active, layer 2 goes to "TopStack" over nothing, layer 1 to "Temp" over
            // "TopStack", and layer 0 to "TopStack" over "Temp".
            acc = layerIndex == a - 1 ? -1 : (target == Temp ? TopStack : Temp);
        } else {
            // Position active+1 always lands in "BotStack".
            target = (layerIndex % 2) == (a % 2) ? Temp : BotStack;
            // With layer 1 of 4 active, layer 3 goes to "Temp" over nothing and layer 2 to
            // "BotStack" over "Temp". The pass below the last layer composes over nothing either.
            acc = layerIndex >= LayerCount_ - 1 ? -1 : (target == Temp ? BotStack : Temp);
        }
        p.TargetName = ThreeStackNames[target];
        if (acc >= 0) p.AccumulationName = ThreeStackNames[acc];
    } else {
        target = layerIndex;
        if (role != TCacheRole::crActive) {
            // Accumulation stops at the active layer. With five layers and layer 2 active, layer 1
            // starts the upper side and layer 0 composes over it; layer 4 starts the lower side
            // and layer 3 composes over it.
            const int last = top ? a - 1 : LayerCount_ - 1;
            acc = layerIndex + 1 <= last ? layerIndex + 1 : -1;
        }
        p.TargetName = LayerStackName(target);
        if (acc >= 0) p.AccumulationName = LayerStackName(acc);
    }
    p.Target = TexLayerStack(target);
    p.Accumulation = acc >= 0 ? TexLayerStack(acc) : nullptr;
    if (p.Target == nullptr) throw std::out_of_range(FName + ": no buffer " + p.TargetName);
    // This must come before the corners, which use the camera chosen here, and before the copy
    // into FPass, since an override may change the pass.
    DoBeforePass(p);
    p.PaperCorners = PaperClipCorners(PassCamera());
    FPass = p;
    FIsRenderingTopStack = role == TCacheRole::crTopStack;
    TGLFBORenderer& r = FBOLayers_.At(rendererIndex);
    r.ClearColor = BackgroundColor;
    r.SetSize(TexWidth_, TexHeight_);
    r.Render();
    FIsRenderingTopStack = false;
    if (role != TCacheRole::crActive) ++FOtherLayerPasses;
    if (role == TCacheRole::crActive) {
        ++FActivePasses;
        FLastActivePassLimited = FActiveRegion.has_value();
        FLastActivePassPixels = std::int64_t(TexWidth_) * TexHeight_;
        if (FActiveRegion) {
            FLastActivePassPixels = 0;
            // A region pass counts the rectangles' areas alone: two of 10 x 10 count as 200
            // pixels, however large the buffer is.
            for (const TScissorBox& b : *FActiveRegion) FLastActivePassPixels += std::int64_t(b.Width) * b.Height;
        }
    }
    if (FScene) FScene->PassDrawn(p);
    DoAfterPass(p);
    if (OnPass) OnPass(p);
}

// Runs from the layer next to the active one towards position 0, because each pass composes over
// the result of the one before.
void TViewCache::RenderTopStack()
{
    for (int i = FActiveLayerIndex - 1; i >= 0; --i) {
        const int r = ThreeStackMode_ ? TopStack : i;
        RenderLayerPass(r, ThreeStackMode_ ? TCacheRole::crTopStack : TCacheRole::crInactive, i);
    }
}

// The extra pass gives the active layer a pass below it even when it is the last one: with 4
// layers and layer 3 active, pass 4 still runs.
int TViewCache::BottomStackStart() const
{
    // The screen cache's three stacks take one pass below the last layer.
    return ThreeStackMode_ && !IsThumbnailGenerator ? LayerCount_ : LayerCount_ - 1;
}

void TViewCache::RenderBotStack()
{
    // Records what these passes are about to show of the active layer, so that RenderActive can
    // later tell whether they are still current.
    FBelowShows = FScene ? FScene->ActiveShownBelowContent(*this) : std::nullopt;
    for (int i = BottomStackStart(); i > FActiveLayerIndex; --i) {
        if (!ThreeStackMode_ && i >= FBOLayers_.Count()) continue;
        RenderLayerPass(ThreeStackMode_ ? BotStack : i, TCacheRole::crInactive, i);
    }
}

// Draws the active layer after making sure that the pass below it is up to date. A true belowFresh
// means the caller has just composed the bottom stack, so it is not done twice.
void TViewCache::RenderActive(bool belowFresh)
{
    bool belowStands = belowFresh || !FScene || !FScene->ActiveShownBelow(*this);
    std::optional<TShownBelow> belowShows;
    if (!belowStands) {
        belowShows = FScene->ActiveShownBelowContent(*this);
        // Missing content information counts as a change, so the pass below is then drawn again.
        belowStands = belowShows && belowShows == FBelowShows;
    }
    if (!belowStands) {
        // The active layer's settled paint is drawn in the pass below it: what the active layer
        // changed there shows only once that pass is drawn again (while it stays as the passes
        // below last drew it, they stand). Per layer, the pass just below composes over the
        // buffer of the layers under it, which stays; the three stacks share their ping-pong
        // buffer with the top stack, so the bottom stack is composed again.
        FRedrawingBelow = true;
        // The flag is reset even when one of the passes throws.
        TFinally done{[this] { FRedrawingBelow = false; }};
        if (ThreeStackMode_) {
            RenderBotStack();
        } else if (FActiveLayerIndex + 1 < FBOLayers_.Count()) {
            RenderLayerPass(FActiveLayerIndex + 1, TCacheRole::crInactive, FActiveLayerIndex + 1);
            // RenderBotStack records this itself; a single pass does not, so without this line the
            // next refresh would redraw the pass again.
            FBelowShows = belowShows;
        }
    }
    if (ThreeStackMode_) {
        RenderLayerPass(Active, TCacheRole::crActive, FActiveLayerIndex);
    } else if (FActiveLayerIndex >= 0 && FActiveLayerIndex < FBOLayers_.Count()) {
        RenderLayerPass(FActiveLayerIndex, TCacheRole::crActive, FActiveLayerIndex);
    }
}

void TViewCache::RenderExtra(int index)
{
    if (index < 0 || index >= FBOExtras_.Count() || !MLCacheExtras) return;
    TViewCachePass p;
    p.Role = TCacheRole::crExtra;
    p.RendererIndex = index;
    p.LayerIndex = index;
    FCurrentLayerIndex = index;
    const std::string& full = FBOExtras_.At(index).Name();
    p.TargetName = full.substr(FName.size() + 3);  // after Name + "FBO"
    p.Target = GetMaterialTextureByName(*MLCacheExtras, p.TargetName);
    // An extra buffer that is switched off has no size and is skipped here.
    if (p.Target == nullptr || p.Target->Width() <= 0 || p.Target->Height() <= 0) return;
    DoBeforePass(p);
    p.PaperCorners = PaperClipCorners(PassCamera());
    FPass = p;
    TGLFBORenderer& r = FBOExtras_.At(index);
    r.ClearColor = ExtraClearColor(index);
    // The size comes from the texture itself, because an extra buffer's size can differ from the
    // cache's.
    r.SetSize(p.Target->Width(), p.Target->Height());
    r.Render();
    DoAfterPass(p);
    if (OnPass) OnPass(p);
}

void TViewCache::RenderExtras()
{
    for (int i = 0; i < FBOExtras_.Count(); ++i) RenderExtra(i);
}

// Composes only the sides marked dirty, while the active layer is drawn each time. A dirty flag is
// cleared after its passes, so an exception leaves it set and the next refresh tries again.
void TViewCache::RenderCache()
{
    if (TopStackDirty_) {
        RenderTopStack();
        TopStackDirty_ = false;
    }
    // The flag is saved before it is reset, since RenderActive needs to know whether the bottom
    // stack was just composed.
    const bool belowFresh = BotStackDirty_;
    if (BotStackDirty_) {
        RenderBotStack();
        BotStackDirty_ = false;
    }
    if (!ThreeStackMode_ && (FActiveLayerIndex < 0 || FActiveLayerIndex >= FBOLayers_.Count()))
        throw std::out_of_range(FName + ": no layer buffer " + std::to_string(FActiveLayerIndex));
    RenderActive(belowFresh);
    if (FAutoRenderExtras) RenderExtras();
}

// Refreshes through the virtual RenderCache and passes exceptions on to the caller. A call during
// a running refresh is dropped, not queued.
void TViewCache::Render()
{
    if (FIsRendering || !Enabled_ || TexWidth_ <= 0 || TexHeight_ <= 0) return;
    Guarded([this] { RenderCache(); }, false, "Render");
}

// Unlike Render, this reports exceptions to the console without passing them on, and it has its
// own sequence of passes: an override of RenderCache does not take part. A forced call composes
// both sides whatever their flags say and also works while the cache is disabled.
void TViewCache::RenderNow(bool forcedRender)
{
    if (FIsRendering) {
        // One refresh at a time: a forced one waits for the running one and follows it.
        if (forcedRender) FQueuedRefresh = true;
        return;
    }
    if (!forcedRender && !Enabled_) return;
    if (TexWidth_ <= 0 || TexHeight_ <= 0 || FBOLayers_.Count() == 0) return;
    Guarded(
        [this, forcedRender] {
            if (TopStackDirty_ || forcedRender) {
                RenderTopStack();
                TopStackDirty_ = false;
            }
            const bool belowFresh = BotStackDirty_ || forcedRender;
            if (belowFresh) {
                RenderBotStack();
                BotStackDirty_ = false;
            }
            RenderActive(belowFresh);
            if (FAutoRenderExtras) RenderExtras();
        },
        true, "RenderNow");
}

// Composes the bottom stack alone and leaves BotStackDirty_ as it was, so a pending full refresh
// still composes it again.
void TViewCache::RenderBottomStack()
{
    if (FIsRendering || !Enabled_ || TexWidth_ <= 0) return;
    Guarded([this] { RenderBotStack(); }, false, "RenderBottomStack");
}

// The index is not used: the bottom stack and the active layer are composed whichever layer
// changed, and the top stack stays as it is. It also runs while the cache is disabled. During a
// running refresh it becomes a forced RenderNow, which includes the top stack.
void TViewCache::UpdateLayer(int)
{
    if (!FInitialized || TexWidth_ <= 0) return;
    if (FIsRendering) {
        FQueuedRefresh = true;
        return;
    }
    Guarded(
        [this] {
            RenderBotStack();
            RenderActive(true);
            if (FAutoRenderExtras) RenderExtras();
        },
        true, "UpdateLayer");
}

// ---------------------------------------------------------------- regulator

TViewCacheRegulator::TViewCacheRegulator(TViewCache& owner) : FOwner(owner) {}

void TViewCacheRegulator::SetCurrentCachingFPS(int fps)
{
    // A rate under one would stop refreshes (and divide by zero): one a second at least.
    fps = std::max(fps, MinCachingFPS);
    FCurrentCachingFPS = fps;
    // The same rate is kept in milliseconds for the timer and in seconds for Progress: 30 a second
    // gives 33 and about 0.033.
    FTimerInterval = int(std::lround(1000.0 / fps));
    FRenderInterval = 1.0f / float(fps);
    if (OnTimerChange) OnTimerChange(FTimerEnabled, FTimerInterval);
}

void TViewCacheRegulator::RegulateCachingFPS(float currentFPS)
{
    // A missing, negative or non-finite measurement counts as zero, which leads to the minimum
    // rate while the target is above zero.
    const float fps = std::isfinite(currentFPS) && currentFPS > 0 ? currentFPS : 0.0f;
    // The cache may use one CacheRatio-th of the frame rate. At 60 frames and a ratio of 4, 15
    // refreshes a second are allowed, so a target of 20 is lowered to 15 and a target of 10 can
    // stand.
    const float allowed = fps / float(std::max(CacheRatio, 1));
    if (float(FTargetCachingFPS) > allowed) {
        SetCurrentCachingFPS(int(std::lround(allowed)));
        // One slow measurement restarts the count. The target rate returns only at the third good
        // measurement in a row, which keeps the rate from jumping back and forth.
        FOKFrameCount = 0;
    } else if (++FOKFrameCount > 2) {
        SetCurrentCachingFPS(FTargetCachingFPS);
    }
}

void TViewCacheRegulator::Progress(double deltaTime, double)
{
    FTimeSinceLastRender += deltaTime;
    if (!FOwner.Ready) return;
    RegulateCachingFPS(FOwner.CurrentFPS ? FOwner.CurrentFPS() : 0.0f);
    if (FTimeSinceLastRender > FRenderInterval) {
        FOwner.TriggerRender();
        // The time is set to zero, not reduced by one interval, so a long stall is followed by one
        // refresh and not by a burst.
        FTimeSinceLastRender = 0;
    }
}

void TViewCacheRegulator::SetTimerEnabled(bool on)
{
    // Listeners hear of real changes only; setting the same state again does not notify them.
    if (on == FTimerEnabled) return;
    FTimerEnabled = on;
    if (OnTimerChange) OnTimerChange(FTimerEnabled, FTimerInterval);
}

// No time is measured here, as the timer's interval sets the pace. TriggerRender then adjusts that
// interval for the following ticks.
void TViewCacheRegulator::TimerTick()
{
    if (!FOwner.Ready || !FOwner.Enabled() || !FOwner.UsingSelfTimer()) return;
    if (OnBeforeTriggerRender) OnBeforeTriggerRender(*this);
    FOwner.TriggerRender();
}

} // namespace quillora
