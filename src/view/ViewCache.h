#pragma once
// TViewCache: the layers composed into render-to-texture buffers for one camera and one size, so
// that a refresh while painting draws one layer pass (the active layer) instead of a pass per
// layer. Two layouts: one buffer per layer position, or three stacks ("TopStack" for the layers
// above the active one, "Active", "BotStack" for the layers below, and "Temp", their ping-pong
// partner). Layer position 0 is the top of the painting.
//
// What a pass draws is the painting's business (IViewCacheScene): the cache decides which layer,
// which buffer it writes and which buffer it composes over, and draws the paper quad where its
// camera shows the paper. Refreshes never nest: a refresh asked for while one runs is queued and
// runs right after it, a cache disabled while it renders stops once the running refresh is done.
//
// GL thread only; every refresh needs the context current.

#include "foundation/Dim2D.h"
#include "foundation/MyRect.h"
#include "gl/CanvasCamera.h"
#include "gl/GLFBORenderer.h"
#include "gl/GLMaterialLibrary.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillora {

class TViewCache;

// The list of render-to-texture renderers a cache owns: removing one frees it.
class TFBORendererList {
public:
    TGLFBORenderer& Add(std::string name);
    void Delete(int index);
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    TGLFBORenderer& At(int index) const { return *FItems.at(std::size_t(index)); }

private:
    std::vector<std::unique_ptr<TGLFBORenderer>> FItems;
};

// The role a layer renderer plays in a refresh.
enum class TCacheRole : std::uint8_t { crActive, crInactive, crTopStack, crExtra };

// One pass as the cache renders it: which renderer, which layer, which buffer it writes and which
// buffer it composes over (none: the layer lies over nothing).
struct TViewCachePass {
    TCacheRole Role = TCacheRole::crActive;
    int RendererIndex = 0;
    int LayerIndex = 0;
    std::string TargetName;
    TGLTexture* Target = nullptr;
    std::string AccumulationName;             // empty: none
    TGLTexture* Accumulation = nullptr;
    std::array<glm::vec2, 4> PaperCorners{};  // clip space: bottom-left, bottom-right, top-left, top-right
};

// What the pass below the active layer shows of it: the contents of its settled maps (the
// textures' content serials), its alpha, and whether settled paint is shown.
struct TShownBelow {
    std::uint64_t Paint = 0, Attrib = 0;
    float Alpha = 0.0f;
    bool Visible = false;
    bool operator==(const TShownBelow&) const = default;
};

// What the passes draw: the painting's side of the cache.
class IViewCacheScene {
public:
    virtual ~IViewCacheScene() = default;
    // The painting's layer count and active layer (the layer manager's).
    virtual int PaintingLayerCount() const = 0;
    virtual int PaintingActiveLayer() const = 0;
    // Draws one pass into the bound target (viewport set, cleared). Extra passes name their
    // buffer in pass.TargetName.
    virtual void DrawPass(TViewCache& cache, const TViewCachePass& pass) = 0;
    // After a layer pass was drawn and its target marked written.
    virtual void PassDrawn(const TViewCachePass&) {}
    // Whether the pass of the layer below the active one draws part of the active layer too (its
    // settled paint): a refresh of the active layer then draws that pass again, unless what it
    // shows of the active layer is still what it was when the passes below were last drawn.
    virtual bool ActiveShownBelow(const TViewCache&) const { return false; }
    // What of the active layer the pass below shows (nullopt: not known, the pass is drawn again
    // at every refresh).
    virtual std::optional<TShownBelow> ActiveShownBelowContent(const TViewCache&) const { return std::nullopt; }
};

// Where the paper's corners lie in clip space through the camera: bottom-left, bottom-right,
// top-left, top-right of the paper as the picture shows it (texture coordinates (0,0), (1,0),
// (0,1), (1,1)). An unturned paper is moved by less than half a pixel so that its corners fall on
// pixel corners: each pixel then sees its own paint-map texels.
std::array<glm::vec2, 4> PaperClipCorners(const TCanvasCamera& camera);

// Copies src over all of dst (dst keeps its size and format; a different size scales, linearly
// when asked).
void BlitTexture(TGLTexture& dst, TGLTexture& src, bool linear);

// The box of view pixels (GL rows, from the bottom) that shows a rectangle of paint-map texels
// (rows from the paper's bottom edge, as the maps store them) through the camera, grown by
// marginPx and kept inside the viewport; nullopt when nothing of it is in view.
std::optional<TScissorBox> PaperRectToViewBox(const TCanvasCamera& camera, const TMyRect& paintRect, int marginPx);

// What changed on the paper since the last refresh, in paint-map texels: the simulation's active
// region (which takes in what the brush wrote) noted before and after every step.
// How far the display programs look around a texel: a changed region is grown by this much.
inline constexpr int ViewRegionMarginTexels = 8;

class TViewRegionTracker {
public:
    void Note(const TMyRect& paintRect)
    {
        FRegion = FRegion ? TMyRect::Union(*FRegion, paintRect) : paintRect;
        if (!paintRect.IsEmpty()) FRects.push_back(paintRect);
    }
    // Notes each rectangle (none: nothing changed, which is noted as well).
    void Note(std::span<const TMyRect> paintRects)
    {
        if (paintRects.empty()) Note(TMyRect{});
        for (const TMyRect& r : paintRects) Note(r);
    }
    bool Empty() const { return !FRegion; }
    // The region gathered so far; it starts again empty.
    std::optional<TMyRect> Take()
    {
        std::optional<TMyRect> r = FRegion;
        FRegion.reset();
        FRects.clear();
        return r;
    }
    // The region gathered so far, each rectangle grown by margin, as rectangles that do not
    // overlap: the tiles of Tile texels (counted from the region's corner) that a grown
    // rectangle touches, a rectangle per run of tiles along a row of them, rows with the same
    // runs joined. Fewer texels than the region's box where the changes lie apart (a stroke's
    // curved trail, a ring of drying water), in a few rectangles. It starts again empty.
    std::vector<TMyRect> TakeRects(int margin);
    // 32 texels: at 16 the extra draws cost a software rasteriser about what the texels spare.
    static constexpr int Tile = 32;

private:
    // Beyond this many rectangles gathered, the region is taken as its box.
    static constexpr std::size_t MaxRects = 4096;
    std::optional<TMyRect> FRegion;
    std::vector<TMyRect> FRects;
};

class TViewCacheRegulator;

class TViewCache {
public:
    explicit TViewCache(std::string name);
    virtual ~TViewCache();
    TViewCache(const TViewCache&) = delete;
    TViewCache& operator=(const TViewCache&) = delete;

    // aExtras: library of the fixed-name buffers (not owned; Tag 1 materials are allocated only
    // while ExtraBufferEnabled or an export runs), fixedNames: the extra renderers in order.
    struct TInitOptions {
        TGLMaterialLibrary* Extras = nullptr;
        std::vector<std::string> FixedNames;
        std::vector<int> ExtraTags;           // per material of Extras (missing: 0)
        const TCanvasCamera* Camera = nullptr;
        IViewCacheScene* Scene = nullptr;
        std::string LayerNamePrefix = "Layer";
        int LayerCount = 3;
        bool UseMipmap = false;
        bool Transparent = false;
        bool IncludeCheckerThumb = false;
        bool AutoRenderExtras = false;
        bool ThreeStackMode = false;
    };
    virtual void Init(const TInitOptions& options);
    bool Initialized() const { return FInitialized; }

    const std::string& Name() const { return FName; }
    // Buffer names: prefix and position with at least two digits; thumbnails "Thm" + that.
    std::string LayerName(int i) const;
    std::string LayerStackName(int i) const { return LayerName(i); }
    std::string LayerThumbName(int i) const { return "Thm" + LayerName(i); }

    // ---- layout
    bool ThreeStackMode() const { return ThreeStackMode_; }
    void SetThreeStackMode(bool on);
    int LayerCount() const { return LayerCount_; }
    int ActiveLayerIndex() const { return FActiveLayerIndex; }
    virtual void SetActiveLayerIndex(int index);
    virtual void AddLayer(int index);
    virtual void DeleteLayer(int index);
    // The buffer at position i of the layer library; nullptr beyond it.
    TGLTexture* TexLayerStack(int i) const;
    TGLTexture* TexLayerThumb(int i) const;
    TGLMaterialLibrary& MatLib() { return FMLCache; }
    TGLMaterialLibrary* MatLibExtras() const { return MLCacheExtras; }
    TFBORendererList& FBOLayers() { return FBOLayers_; }
    TFBORendererList& FBOExtras() { return FBOExtras_; }
    // The three buffers the composite reads: layers above the active one (nullptr when none),
    // the layers below it (an empty buffer when none), the active layer.
    struct TCompositeStacks {
        TGLTexture* Above = nullptr;
        TGLTexture* Below = nullptr;
        TGLTexture* Active = nullptr;
    };
    TCompositeStacks CompositeStacks();
    // The newest content among those buffers: it changes whenever one of them is drawn.
    std::uint64_t CompositeStacksContent();

    // ---- size
    int Width() const { return Width_; }
    int Height() const { return Height_; }
    TDim2D Dim() const { return {Width_, Height_}; }
    int TexWidth() const { return TexWidth_; }
    int TexHeight() const { return TexHeight_; }
    // Nothing when width and height are unchanged (a new scale alone is ignored); else the
    // buffers take the new size, both stacks are dirty and the cache refreshes at once.
    virtual void SetDimension(int width, int height, float texScale = 1.0f, bool doClear = true);
    void SetDimension(const TDim2D& dim, bool doClear) { SetDimension(dim.Width, dim.Height, 1.0f, doClear); }

    // ---- state
    bool Enabled() const { return Enabled_; }
    // Disabling while a refresh runs takes effect when it ends.
    void SetEnabled(bool on);
    bool Paused() const { return Paused_; }
    void SetPaused(bool on);
    bool IsRendering() const { return FIsRendering; }
    bool Ready = false;
    bool ViewDependent = false;
    bool IsThumbnailGenerator = false;
    bool SimplifiedMode = false;
    bool EmbeddedRendering = true;
    bool BotStackDirty() const { return BotStackDirty_; }
    bool TopStackDirty() const { return TopStackDirty_; }
    void SetBotStackDirty(bool v) { BotStackDirty_ = v; }
    void SetTopStackDirty(bool v) { TopStackDirty_ = v; }
    bool RenderFlag() const { return FRenderFlag; }
    // With EmbeddedRendering the flag asks the canvas's next frame to refresh (OnRenderFlag);
    // without, setting it refreshes at once.
    void SetRenderFlag(bool v);
    std::function<void(bool)> OnRenderFlag;
    bool UsingSelfTimer() const { return FUsingSelfTimer; }
    void SetUsingSelfTimer(bool v);
    bool AutoRenderExtras() const { return FAutoRenderExtras; }
    bool ExtraBufferEnabled() const { return FExtraBufferEnabled; }
    void SetExtraBufferEnabled(bool v);
    bool IsExporting() const { return IsExporting_; }
    bool IsExportingWithAlpha() const { return IsExporting_ && IsExportingWithAlpha_; }
    bool IsRenderingTopStack() const { return FIsRenderingTopStack; }
    int CurrentLayerIndex() const { return FCurrentLayerIndex; }
    glm::vec4 BackgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 BackgroundColorExtra{0.0f, 0.0f, 0.0f, 1.0f};
    const TCanvasCamera* Camera() const { return GLCamera; }
    IViewCacheScene* Scene() const { return FScene; }
    TViewCacheRegulator& Regulator() { return *FRegulator; }

    // ---- refreshes
    // Inside the canvas's frame: dirty stacks, then the active pass (and the extras when asked).
    // Nothing while another refresh runs or the cache is disabled.
    void Render();
    // A full refresh (every stack when forced). A forced refresh asked for while one runs runs
    // right after it; otherwise nothing happens while one runs or the cache is disabled.
    virtual void RenderNow(bool forcedRender);
    // Recomposes the layers below the active one.
    void RenderBottomStack();
    // The bottom stack, then the active buffer (the argument is not used: callers pass 1).
    void UpdateLayer(int layerIndex);
    // Limits the next active passes (and the passes below that show the active layer) to a
    // rectangle of buffer texels (nullopt: whole buffers).
    void SetActiveRegion(std::optional<TScissorBox> box)
    {
        FActiveRegion = box ? std::optional<std::vector<TScissorBox>>(std::vector<TScissorBox>{*box}) : std::nullopt;
    }
    // The same limit as several rectangles: each is cleared and drawn on its own (none: nothing
    // is drawn). They must not overlap.
    void SetActiveRegionBoxes(std::optional<std::vector<TScissorBox>> boxes) { FActiveRegion = std::move(boxes); }
    const std::optional<std::vector<TScissorBox>>& ActiveRegion() const { return FActiveRegion; }
    // The active layer's passes drawn so far (and the other layers' passes), and of the last one
    // the buffer pixels it drew and whether a region limited it (what a refresh cost, as the
    // view's composite reports its own).
    int ActivePasses() const { return FActivePasses; }
    int OtherLayerPasses() const { return FOtherLayerPasses; }
    std::int64_t LastActivePassPixels() const { return FLastActivePassPixels; }
    bool LastActivePassLimited() const { return FLastActivePassLimited; }
    // Called by the frame step with the time since the last frame.
    void Progress(double deltaTime, double newTime);
    // Lets the regulator adapt to the frame rate, then sets RenderFlag.
    void TriggerRender();
    // The frame rate the regulator adapts to (the canvas's non-idle frame rate; 0 before it exists).
    std::function<float()> CurrentFPS;
    // Renders extra renderer index at once (outside any refresh guard of its own).
    void RenderExtra(int index);

    // Observer: every pass rendered, in order (tests and the console trace read it).
    std::function<void(const TViewCachePass&)> OnPass;
    std::function<void(const std::string&)> OnConsole;
    std::int64_t MemoryBytes() const;

protected:
    // Renderer of a layer buffer (per-layer: its position; three-stack: 0..3), wired to its role.
    virtual void NewFBORenderer(int index);
    virtual void NewExtraFBORenderer(const std::string& name, int index);
    virtual void ResizeBuffers(int width, int height, float texScale, bool doClear);
    virtual void RenderCache();
    // Role hooks around a pass; the screen cache points the pass at its export camera.
    virtual void DoBeforePass(TViewCachePass& pass);
    virtual void DoAfterPass(const TViewCachePass&) {}
    // What extra renderer index clears its target to before it draws.
    virtual glm::vec4 ExtraClearColor(int /*index*/) const { return BackgroundColorExtra; }

    void RenderTopStack();
    void RenderBotStack();
    // The active pass; unless belowFresh (the bottom stack was just composed), first the passes
    // below that show part of the active layer.
    void RenderActive(bool belowFresh);
    void RenderExtras();
    int BottomStackStart() const;
    TCacheRole RoleOf(int rendererIndex) const;
    void RenderLayerPass(int rendererIndex, TCacheRole role, int layerIndex);
    void AllocateBuffer(TGLTexture& t, int w, int h, bool doClear);
    void AddBuffer(const std::string& name);
    void ClearTexture(TGLTexture& t, const glm::vec4& c);
    const TCanvasCamera& PassCamera() const;
    // Runs body under the IsRendering guard, then a queued refresh and a deferred disable.
    void Guarded(const std::function<void()>& body, bool swallow, const char* what);

private:
    std::string FName;
    TGLMaterialLibrary FMLCache{"MLLayers"};
protected:
    TGLMaterialLibrary* MLCacheExtras = nullptr;
private:
    std::vector<int> FExtraTags;
protected:
    TFBORendererList FBOLayers_, FBOExtras_;
    std::unique_ptr<TGLMaterialLibrary> MLCacheThumb;
private:
    IViewCacheScene* FScene = nullptr;
protected:
    const TCanvasCamera* GLCamera = nullptr;
    const TCanvasCamera* PassCamera_ = nullptr;  // set for the running pass by DoBeforePass
private:
    std::string FLayerNamePrefix = "Layer";
    bool FInited = false, FInitialized = false;
protected:
    bool ThreeStackMode_ = false;
    bool Enabled_ = false, SavedEnabled = false, Paused_ = false;
private:
    bool FPendingDisable = false;
    std::optional<bool> FQueuedRefresh;          // forced flag of the refresh asked for while rendering
protected:
    int Width_ = 0, Height_ = 0, TexWidth_ = 0, TexHeight_ = 0;
    float TexScale = 1.0f;
private:
    bool FUsingSelfTimer = false;
protected:
    bool BotStackDirty_ = true, TopStackDirty_ = true;
private:
    bool FRenderFlag = false;
protected:
    bool NoCheckerThumb = true;
private:
    bool FAutoRenderExtras = false;
    bool FExtraBufferEnabled = false;
    bool FUseMipmap = false;
    bool FTransparent = false;
    int FCurrentLayerIndex = 0;
    int FActiveLayerIndex = 0;
    bool FIsRendering = false;
protected:
    bool IsExporting_ = false, IsExportingWithAlpha_ = false;
    int LayerCount_ = 0;
private:
    bool FIsRenderingTopStack = false;
    std::optional<std::vector<TScissorBox>> FActiveRegion;
    int FActivePasses = 0, FOtherLayerPasses = 0;
    std::int64_t FLastActivePassPixels = 0;
    bool FLastActivePassLimited = false;
    bool FRedrawingBelow = false;                 // the passes below are drawn for the active layer
    std::optional<TShownBelow> FBelowShows;       // ActiveShownBelowContent when they were last drawn
    // The pass drawn now is limited to the active region.
    bool RegionLimited() const { return (FPass.Role == TCacheRole::crActive || FRedrawingBelow) && FActiveRegion; }
    TGLTexture FEmpty;                            // the layers below when there are none
    std::unique_ptr<TViewCacheRegulator> FRegulator;
    // The pass being rendered (read by the renderers' handlers).
    TViewCachePass FPass;
};

// Paces a cache's refreshes: at most TargetCachingFPS a second and at most a third of the
// frame rate, never less than one a second (also for a target or a frame rate of 0). Driven by
// the frame step (Progress) or by its own timer, which the window runs: TimerScreenCache's
// interval and whether it runs are told through OnTimerChange, its ticks come to TimerTick.
class TViewCacheRegulator {
public:
    static constexpr int MinCachingFPS = 1;
    explicit TViewCacheRegulator(TViewCache& owner);

    int TargetCachingFPS() const { return FTargetCachingFPS; }
    void SetTargetCachingFPS(int fps) { FTargetCachingFPS = fps; }
    int CurrentCachingFPS() const { return FCurrentCachingFPS; }
    void SetCurrentCachingFPS(int fps);
    float RenderInterval() const { return FRenderInterval; }
    int CacheRatio = 3;
    void RegulateCachingFPS(float currentFPS);
    void Progress(double deltaTime, double newTime);

    // "TimerScreenCache": interval in ms and whether it runs.
    int TimerInterval() const { return FTimerInterval; }
    bool TimerEnabled() const { return FTimerEnabled; }
    void SetTimerEnabled(bool on);
    std::function<void(bool enabled, int intervalMs)> OnTimerChange;
    void TimerTick();
    std::function<void(TViewCacheRegulator&)> OnBeforeTriggerRender;

private:
    TViewCache& FOwner;
    int FTargetCachingFPS = 30;
    int FOKFrameCount = 0;
    int FCurrentCachingFPS = 0;
    float FRenderInterval = 0.033f;
    double FTimeSinceLastRender = 0;
    int FTimerInterval = 33;
    bool FTimerEnabled = false;
};

} // namespace quillora
