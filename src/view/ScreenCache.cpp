// The screen cache: the canvas's view cache, its new-stroke buffers and its exports.

#include "view/ScreenCache.h"

#include "gl/GLTexture.h"
#include "gl/GLTextureUtils.h"

namespace quillora {

namespace {

// Indexes for RenderExtra and ExtraClearColor; they must agree with the order of the extras, whose
// buffers are otherwise found by name.
constexpr int NewStrokeExtra = 0, NewStrokeBGExtra = 1;
// The new stroke's layer with nothing on it: white paper, no coverage (laid over the frozen
// picture, it leaves it as it is).
constexpr glm::vec4 NoNewStroke{1.0f, 1.0f, 1.0f, 0.0f};

// Runs f when it goes, however the scope ends.
template <class F>
struct TOnExit {
    F Fn;
    // Runs during unwinding as well; a destructor that lets an exception out ends the program, so
    // Fn must not throw.
    ~TOnExit() { Fn(); }
};
template <class F>
TOnExit(F) -> TOnExit<F>;

} // namespace

TScreenCache::TScreenCache() : TViewCache("ScreenCaching")
{
    ViewDependent = true;
    // An erasing quick stroke redraws the whole composition: its background is frozen anew
    // before every triggered refresh.
    Regulator().OnBeforeTriggerRender = [this](TViewCacheRegulator&) {
        if (FNewStrokeMode && NewStrokeEraserMode) RenderScreenContent(false);
    };
}

// Also arms the double rendering of the next export again; the three-stack option is forced off on
// a copy, so the caller's options stay as given.
void TScreenCache::Init(const TInitOptions& options)
{
    FNeedBrushLayer = false;
    TInitOptions o = options;
    o.ThreeStackMode = false;
    TViewCache::Init(o);
    FFirstTime = true;
    FExportPasses = 0;
}

void TScreenCache::DoBeforePass(TViewCachePass& pass)
{
    // Either flag selects the export camera. Without a GLCamera it keeps the paper it was last
    // given.
    if (FUseExportCamera || FToggleCamera) {
        // The camera that sees the whole paper at the cache's size.
        if (GLCamera) FExportCamera.SetPaper(GLCamera->PaperSize(), GLCamera->PaintPixels());
        FExportCamera.SetViewport({TexWidth_, TexHeight_});
        FExportCamera.Reset();
        PassCamera_ = &FExportCamera;
    } else {
        PassCamera_ = GLCamera;
    }
    (void)pass;
}

glm::vec4 TScreenCache::ExtraClearColor(int index) const
{
    return index == NewStrokeExtra ? NoNewStroke : BackgroundColorExtra;
}

bool TScreenCache::CheckAndFixTextureSize()
{
    if (!MLCacheExtras || MLCacheExtras->Count() == 0 || !ExtraBufferEnabled()) return false;
    if (MLCacheExtras->At(0).Texture().Width() == TexWidth_) return false;
    if (OnConsole) OnConsole("CheckAndFixTextureSize: Width = 1. Resetting.");
    for (const char* name : {"NewStroke", "NewStrokeBG"})
        if (TGLLibMaterial* m = MLCacheExtras->ByName(name)) AllocateBuffer(m->Texture(), TexWidth_, TexHeight_, false);
    return true;
}

void TScreenCache::RenderCache()
{
    if (FNewStrokeMode && !NewStrokeEraserMode) {
        // Only the new stroke, over the frozen background.
        RenderExtra(NewStrokeExtra);
        return;
    }
    TViewCache::RenderCache();
}

void TScreenCache::RenderScreenContent(bool activeLayerSettledPaintOnly)
{
    FActiveLayerSettledPaintOnly = activeLayerSettledPaintOnly;
    // The flag holds for this one rendering, also when it throws; afterwards it is false whatever
    // it was before.
    TOnExit clear{[this] { FActiveLayerSettledPaintOnly = false; }};
    RenderExtra(NewStrokeBGExtra);
}

void TScreenCache::SetNewStrokeMode(bool on)
{
    FNewStrokeMode = on;
    // Switching off only drops the flag. Switching on freezes the background first, without
    // overlay or big reference, and then empties the stroke's layer if it has been allocated.
    if (!on) return;
    FApplyOverlay = FApplyBigRef = false;
    RenderScreenContent(false);
    if (MLCacheExtras)
        if (TGLTexture* t = GetMaterialTextureByName(*MLCacheExtras, "NewStroke"); t && t->Width() > 0)
            ClearTexture(*t, NoNewStroke);
}

void TScreenCache::SetNeedBrushLayer(bool on)
{
    if (on == FNeedBrushLayer) return;
    FNeedBrushLayer = on;
    if (!MLCacheExtras) return;
    // The layer shrinks to 1 x 1 while it is not needed, so it takes next to no memory;
    // SetDimension keeps it that small after a resize.
    if (TGLLibMaterial* m = MLCacheExtras->ByName("BrushLayer"))
        AllocateBuffer(m->Texture(), on ? Width_ : 1, on ? Height_ : 1, true);
}

void TScreenCache::SetToggleCamera(bool on)
{
    // Both stacks may hold pictures taken with the other camera, so they are marked for redrawing.
    FToggleCamera = on;
    TopStackDirty_ = BotStackDirty_ = true;
}

// Forces one rendering even when the cache is disabled, and puts back the earlier enabled and
// overlay settings however it ends.
void TScreenCache::RenderNowWithReferenceImages(bool applyOverlay, bool applyBigRef)
{
    const bool savedEnabled = Enabled_;
    const bool savedOverlay = FApplyOverlay, savedBigRef = FApplyBigRef;
    FRenderWithReferenceImages = true;
    Enabled_ = true;
    FApplyOverlay = applyOverlay;
    FApplyBigRef = applyBigRef;
    TOnExit restore{[&] {
        FRenderWithReferenceImages = false;
        Enabled_ = savedEnabled;
        FApplyOverlay = savedOverlay;
        FApplyBigRef = savedBigRef;
    }};
    RenderNow(true);
}

void TScreenCache::RenderNow(bool forcedRender)
{
    TViewCache::RenderNow(forcedRender);
    // Refreshes "NewStrokeBG" after the main picture; an export depends on it, since
    // RenderToTarget reads its result from that buffer.
    if (FNewStrokeMode || FUseExportCamera) RenderScreenContent(false);
}

void TScreenCache::SetDimension(int width, int height, float texScale, bool doClear)
{
    TViewCache::SetDimension(width, height, texScale, doClear);
    if (!FNeedBrushLayer && MLCacheExtras)
        if (TGLLibMaterial* m = MLCacheExtras->ByName("BrushLayer")) AllocateBuffer(m->Texture(), 1, 1, true);
}

void TScreenCache::PreSetRenderToBitmapDim(int width, int height)
{
    // FSaveDim is a single slot that RenderToTarget writes too, so an export between this call and
    // RestoreDimBeforeRenderToBitmap would replace the size to return to.
    FSaveDim = Dim();
    SetDimension(width, height, 1.0f, true);
}

void TScreenCache::RestoreDimBeforeRenderToBitmap() { SetDimension(FSaveDim, true); }

bool TScreenCache::RenderToBitmap(int width, int height, TBitmap32* target, bool withAlpha, bool applyOverlay,
                                  bool applyBigRef)
{
    return RenderToTarget(width, height, true, nullptr, target, withAlpha, applyOverlay, applyBigRef);
}

bool TScreenCache::RenderToTexture(int width, int height, TGLTexture* target, bool withAlpha, bool applyOverlay,
                                   bool applyBigRef)
{
    return RenderToTarget(width, height, false, target, nullptr, withAlpha, applyOverlay, applyBigRef);
}

// Resizes the cache itself to the wanted size, renders it with the export camera and copies
// "NewStrokeBG" out; the guard then brings the canvas's state back. Failures caught here go to the
// console and return false.
bool TScreenCache::RenderToTarget(int width, int height, bool toBitmap, TGLTexture* targetTexture,
                                  TBitmap32* targetBitmap, bool useAlpha, bool applyOverlay, bool applyBigRef)
{
    if (width <= 0 || height <= 0) {
        if (OnConsole) OnConsole("TScreenCache.RenderToTarget() empty size");
        return false;
    }
    FSaveDim = Dim();
    IsExporting_ = true;
    IsExportingWithAlpha_ = useAlpha;
    bool result = false;
    // The cache returns to the canvas's size and camera in every case.
    TOnExit restore{[&] {
        // The camera flags fall before RenderNow, so that the canvas is drawn again with its own
        // camera.
        FUseExportCamera = false;
        FToggleCamera = false;
        TopStackDirty_ = BotStackDirty_ = true;
        // This runs in a destructor, where an escaping exception would end the program.
        try {
            SetDimension(FSaveDim, true);
            RenderNow(true);
        } catch (const std::exception& e) {
            if (OnConsole) OnConsole(std::string("TScreenCache.RenderToTarget() restore: ") + e.what());
        }
        if (OnAfterRenderToBitmap) OnAfterRenderToBitmap(*this, true);
        IsExporting_ = false;
        IsExportingWithAlpha_ = false;
    }};
    try {
        if (OnBeforeRenderToBitmap) OnBeforeRenderToBitmap(*this, true);
        TopStackDirty_ = BotStackDirty_ = true;
        FUseExportCamera = true;
        SetToggleCamera(true);
        // Tag-1 extras are allocated while an export runs.
        Width_ = Height_ = -1;
        // The -1 set just before differs from any wanted size, so the old and new size cannot
        // match here, even for an export at exactly the canvas's size.
        SetDimension(width, height, 1.0f, true);
        RenderNowWithReferenceImages(applyOverlay, applyBigRef);
        ++FExportPasses;
        if (FFirstTime) {
            // The first export after Init is rendered again: the first one is discarded.
            FUseExportCamera = false;
            SetToggleCamera(false);
            SetDimension(FSaveDim, true);
            IsExporting_ = false;
            TopStackDirty_ = BotStackDirty_ = true;
            if (OnAfterRenderToBitmap) OnAfterRenderToBitmap(*this, true);
            if (OnBeforeRenderToBitmap) OnBeforeRenderToBitmap(*this, true);
            FUseExportCamera = true;
            SetToggleCamera(true);
            IsExporting_ = true;
            Width_ = Height_ = -1;
            SetDimension(width, height, 1.0f, true);
            TopStackDirty_ = BotStackDirty_ = true;
            RenderNowWithReferenceImages(applyOverlay, applyBigRef);
            ++FExportPasses;
            // Cleared only once the second rendering is through: an exception before this leaves
            // the next export to render twice too. A first export thus adds 2 to FExportPasses,
            // later ones 1.
            FFirstTime = false;
        }
        TGLTexture* picture = MLCacheExtras ? GetMaterialTextureByName(*MLCacheExtras, "NewStrokeBG") : nullptr;
        // Only a buffer of exactly the asked size is copied; otherwise the target stays untouched
        // and the result false.
        if (picture == nullptr || picture->Width() != width || picture->Height() != height) {
            if (OnConsole) OnConsole("TScreenCache.RenderToTarget() no \"NewStrokeBG\" buffer");
        } else if (toBitmap) {
            if (targetBitmap == nullptr) {
                if (OnConsole) OnConsole("TScreenCache.RenderToTarget() FileIOManager.SaveTextureToBitmap() failed");
            } else {
                // Read into a local bitmap first, so a read that comes back empty leaves the
                // caller's bitmap as it was.
                TBitmap32 read;
                TextureToBitmap32(picture, read);
                result = !read.Empty();
                if (result) *targetBitmap = std::move(read);
                else if (OnConsole) OnConsole("TScreenCache.RenderToTarget() FileIOManager.SaveTextureToBitmap() failed");
            }
        } else if (targetTexture == nullptr) {
            if (OnConsole) OnConsole("TScreenCache.RenderToTarget() aTargetTexture nil");
        } else {
            targetTexture->InitFormatSize(width, height, targetTexture->Format());
            BlitTexture(*targetTexture, *picture, false);
            result = true;
        }
    } catch (const std::exception& e) {
        if (OnConsole) OnConsole(std::string("TScreenCache.RenderToTarget() ") + e.what());
        result = false;
    }
    // The guard runs after the result is set: a restore failure caught there is reported but does
    // not turn a finished export into false.
    return result;
}

} // namespace quillora
