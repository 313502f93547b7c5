// The snapshotter: renders through the artwork renderer with temporary modes, always restored.

#include "files/Snapshotter.h"

#include "engine/artwork/Paper.h"
#include "engine/display/PaintDisplay.h"
#include "engine/gpu/UniformGroups.h"
#include "engine/session/PaintingSession.h"
#include "files/ArtworkExport.h"
#include "foundation/Files.h"
#include "foundation/QuilloraError.h"
#include "foundation/StopWatch.h"
#include "gl/GLContext.h"
#include "gl/GLTextureUtils.h"

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

namespace quillora {

// ---- TOutputParam -----------------------------------------------------------------------------

TOutputParam TOutputParam::Create(const TRenderMode& mode, bool tiled, bool hq, int layerCount)
{
    // A negative count is raised to 0 and gives an empty alpha list. Otherwise each layer starts
    // at full alpha, so a count of 3 gives {1, 1, 1}.
    return Create(mode, tiled, hq, std::vector<float>(std::size_t(std::max(0, layerCount)), 1.0f));
}

TOutputParam TOutputParam::Create(const TRenderMode& mode, bool tiled, bool hq, std::vector<float> layerAlphas)
{
    return Create(mode, tiled, hq, std::move(layerAlphas), 1.0f, 1.0f, 1.0f);
}

TOutputParam TOutputParam::Create(const TRenderMode& mode, bool tiled, bool hq, int layerCount, float overlayAlpha,
                                  float underlayAlpha, float bigRefAlpha)
{
    return Create(mode, tiled, hq, std::vector<float>(std::size_t(std::max(0, layerCount)), 1.0f), overlayAlpha,
                  underlayAlpha, bigRefAlpha);
}

TOutputParam TOutputParam::Create(const TRenderMode& mode, bool tiled, bool hq, std::vector<float> layerAlphas,
                                  float overlayAlpha, float underlayAlpha, float bigRefAlpha)
{
    TOutputParam p;
    p.RenderMode = mode;
    p.Tiled = tiled;
    p.HQ = hq;
    p.LayerAlphas = std::move(layerAlphas);
    p.OverlayAlpha = overlayAlpha;
    p.UnderlayAlpha = underlayAlpha;
    p.BigRefAlpha = bigRefAlpha;
    return p;
}

// Captures only the layer toggles and the render mode; Tiled, HQ and the other alphas stay as they
// were. The list is resized to the paper's layer count, so earlier entries never outlive the
// layers they described.
void TOutputParam::SaveVisualParam(const TPaper& paper)
{
    const TLayerManager& layers = paper.LayerManager;
    LayerAlphas.resize(std::size_t(layers.Count()));
    for (int i = 0; i < layers.Count(); ++i) LayerAlphas[std::size_t(i)] = layers.Layer(i).PaintLayerInfo.LayerToggle;
    RenderMode = paper.ArtworkInfo.RenderMode();
}

// Matches values to layers by index and stops at the shorter of the two. With 5 layers and 3
// values, layers 0 to 2 are set and layers 3 and 4 keep their toggles.
void TOutputParam::ApplyVisualParam(TPaper& paper) const
{
    TLayerManager& layers = paper.LayerManager;
    const int n = std::min(layers.Count(), int(LayerAlphas.size()));
    for (int i = 0; i < n; ++i) layers.Layer(i).PaintLayerInfo.LayerToggle = LayerAlphas[std::size_t(i)];
    paper.ArtworkInfo.SetRenderMode(RenderMode);
}

TOutputParam TSnapshotParams::AsOutputParam(int layerCount) const
{
    // The underlay alpha is fixed at 1, and all layers go out at full alpha rather than at the
    // artwork's current toggles.
    return TOutputParam::Create(RenderMode, Tiled, HQ, layerCount, OverlayAlpha, 1.0f, BigRefAlpha);
}

// ---- camera -----------------------------------------------------------------------------------

TSnapCamera SnapCameraFor(TSnapPartMode mode, float planeWidth, float planeHeight, float paintMapAspect)
{
    TSnapCamera c;
    // A wide paper is shrunk until its width fits: aspect 2 gives scale 0.5. Square and tall
    // papers keep scale 1.
    c.Scale = paintMapAspect > 1.0f ? 1.0f / paintMapAspect : 1.0f;
    // A quarter of the plane is the distance from its centre to the centre of each quadrant. A
    // plane 2 wide and 1 high gives offsets 0.5 and 0.25; negative Z is towards the top.
    const float qx = planeWidth / 4.0f, qz = planeHeight / 4.0f;
    switch (mode) {
    // Returns before the doubling below, which is meant only for the quarter views.
    case TSnapPartMode::smWhole: return c;
    case TSnapPartMode::smTopLeft: c.X = -qx; c.Z = -qz; break;
    case TSnapPartMode::smTopRight: c.X = qx; c.Z = -qz; break;
    case TSnapPartMode::smBottomLeft: c.X = -qx; c.Z = qz; break;
    case TSnapPartMode::smBottomRight: c.X = qx; c.Z = qz; break;
    }
    // A quadrant spans half the plane each way, so twice the scale makes it fill the view the
    // whole paper would fill.
    c.Scale *= 2.0f;
    return c;
}

// ---- guards -----------------------------------------------------------------------------------

namespace {

// A temporary render mode and wet-darkening switch, put back on leaving.
class TTempRenderMode {
public:
    // The wet-darkening switch is saved in the initialiser list, before anything changes. If the
    // body throws because a mode is already applied, this destructor does not run, so the outer
    // snapshot's mode stays in place until its own guard restores it.
    TTempRenderMode(TPaintingSession& s, const TRenderMode& mode, bool wetDarkening)
        : FInfo(s.Paper().ArtworkInfo), FDisplay(s.Display()), FSavedWet(s.Display().WetDarkeningDisabled)
    {
        // Snapshots never nest: a second temporary mode would lose the first one's saved mode.
        if (FInfo.AlreadyTempAppliedRenderMode) throw EQuilloraError("A snapshot is already being rendered");
        FInfo.TempApplyRenderMode(mode);
        // The display's flag says "disabled" while the parameter says "enabled", hence the
        // negation.
        FDisplay.WetDarkeningDisabled = !wetDarkening;
    }
    ~TTempRenderMode()
    {
        FInfo.RestoreRenderMode();
        FDisplay.WetDarkeningDisabled = FSavedWet;
    }
    TTempRenderMode(const TTempRenderMode&) = delete;
    TTempRenderMode& operator=(const TTempRenderMode&) = delete;

private:
    TArtworkInfo& FInfo;
    TPaintDisplay& FDisplay;
    bool FSavedWet;
};

// Holds a part mode on the snapshotter for one render and puts the earlier one back, also when
// rendering throws. The snapshotter has a single slot for the saved mode, so two of these must not
// overlap.
class TSnapModeGuard {
public:
    TSnapModeGuard(TSnapshotter& s, TSnapPartMode m) : FS(s) { FS.SaveAndSetSnapMode(m); }
    ~TSnapModeGuard() { FS.RestoreSnapMode(); }
    TSnapModeGuard(const TSnapModeGuard&) = delete;
    TSnapModeGuard& operator=(const TSnapModeGuard&) = delete;

private:
    TSnapshotter& FS;
};

// Layer values applied for the duration (the artwork's own put back, also when rendering raised).
class TLayerValuesGuard {
public:
    TLayerValuesGuard(TPaper& paper, const std::vector<float>& values) : FPaper(paper)
    {
        FSaved.SaveVisualParam(paper);
        // Starting from the saved state means layers without a supplied value keep their own
        // toggle, and the render mode is written back unchanged.
        TOutputParam p = FSaved;
        const std::size_t n = std::min(p.LayerAlphas.size(), values.size());
        for (std::size_t i = 0; i < n; ++i) p.LayerAlphas[i] = values[i];
        p.ApplyVisualParam(paper);
    }
    // Restores by layer index, so layers must not be added, removed or reordered while the guard
    // lives.
    ~TLayerValuesGuard() { FSaved.ApplyVisualParam(FPaper); }
    TLayerValuesGuard(const TLayerValuesGuard&) = delete;
    TLayerValuesGuard& operator=(const TLayerValuesGuard&) = delete;

private:
    TPaper& FPaper;
    TOutputParam FSaved;
};

std::string Dims(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

} // namespace

TExtraAlphaPush::TExtraAlphaPush(TPaintingSession& session, float overlay, float underlay, float bigRef)
    : FSession(session), FOverlay(session.Display().Overlay.Alpha), FUnderlay(session.Display().Underlay.Alpha),
      FBigRef(session.Display().BigRefToggle)
{
    session.Display().Overlay.Alpha = overlay;
    session.Display().Underlay.Alpha = underlay;
    // A NaN or infinite toggle becomes 0, which makes RenderPart leave the big reference out.
    session.Display().BigRefToggle = std::isfinite(bigRef) ? bigRef : 0.0f;
}

TExtraAlphaPush::~TExtraAlphaPush()
{
    FSession.Display().Overlay.Alpha = FOverlay;
    FSession.Display().Underlay.Alpha = FUnderlay;
    FSession.Display().BigRefToggle = FBigRef;
}

// ---- a picture on the paper -------------------------------------------------------------------

void LayPictureOnPart(const TPictureOnPaper& pic, int width, int height, TSnapPartMode part, TBitmap32& target)
{
    const TBitmap32& src = pic.Picture;
    const float alpha = std::clamp(pic.Alpha, 0.0f, 1.0f);
    // Written as a negated comparison so that a NaN alpha also ends here.
    if (src.Empty() || !(alpha > 0.0f) || width < 1 || height < 1 || target.Empty()) return;
    const TPixelRect r = SnapPartRect(width, height, part);
    // Output pixels of the whole picture per part of the paper; the picture's axes there.
    const glm::vec2 size{float(width), float(height)};
    // Three corners define the picture as a parallelogram, so it may be rotated, skewed or
    // mirrored. With width 800, a left edge at 0.25 and a right edge at 0.75 give o.x = 200 and
    // ex.x = 400.
    const glm::vec2 o = pic.TopLeft * size, ex = (pic.TopRight - pic.TopLeft) * size, ey = (pic.BottomLeft - pic.TopLeft) * size;
    // The signed area spanned by the two axes. A mirrored picture makes it negative, which still
    // works because s and t are divided by the same sign; near zero the picture has collapsed to a
    // line and cannot be inverted.
    const float det = ex.x * ey.y - ex.y * ey.x;
    if (!std::isfinite(det) || std::abs(det) < 1e-6f) return;
    // The picture's bounds in the part's pixels.
    glm::vec2 lo = o, hi = o;
    for (const glm::vec2 c : {o + ex, o + ey, o + ex + ey}) {
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
    }
    // The bounds are clipped to the part, but x and y stay in whole-picture pixels; r.X and r.Y
    // are subtracted only when addressing the target.
    const int x0 = std::max(r.X, int(std::floor(lo.x))), x1 = std::min(r.X + r.Width, int(std::ceil(hi.x)));
    const int y0 = std::max(r.Y, int(std::floor(lo.y))), y1 = std::min(r.Y + r.Height, int(std::ceil(hi.y)));
    const int sw = src.Width(), sh = src.Height();
    const auto channel = [](TColor32 c, int shift) { return float((c >> shift) & 0xFFu); };
    for (int y = y0; y < y1; ++y) {
        // The target may be smaller than the part's rectangle, so rows past its end are not
        // written.
        if (y - r.Y >= target.Height()) break;
        auto row = target.Row(y - r.Y);
        for (int x = x0; x < x1; ++x) {
            if (x - r.X >= target.Width()) break;
            // The pixel's centre in the picture's (s, t), each 0..1 across it.
            const glm::vec2 d = glm::vec2(float(x) + 0.5f, float(y) + 0.5f) - o;
            // Solves d = s * ex + t * ey by Cramer's rule. With ex = (400, 0), ey = (0, 200) and d
            // = (100, 50), det is 80000 and both s and t come out as 0.25.
            const float s = (d.x * ey.y - d.y * ey.x) / det, t = (ex.x * d.y - ex.y * d.x) / det;
            if (!(s >= 0.0f && s < 1.0f && t >= 0.0f && t < 1.0f)) continue;
            // Source pixel centres lie at half positions, hence the minus 0.5: with 4 pixels
            // across, s = 0.5 gives 1.5, midway between pixels 1 and 2. The clamp repeats the edge
            // pixels at the border.
            const float fx = std::clamp(s * float(sw) - 0.5f, 0.0f, float(sw - 1));
            const float fy = std::clamp(t * float(sh) - 0.5f, 0.0f, float(sh - 1));
            const int ix = std::min(int(fx), sw - 1), iy = std::min(int(fy), sh - 1);
            const int jx = std::min(ix + 1, sw - 1), jy = std::min(iy + 1, sh - 1);
            const float wx = fx - float(ix), wy = fy - float(iy);
            const TColor32 c[4] = {src.Pixel(ix, iy), src.Pixel(jx, iy), src.Pixel(ix, jy), src.Pixel(jx, jy)};
            const float w[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
            float a = 0.0f, rgb[3] = {0.0f, 0.0f, 0.0f};
            for (int k = 0; k < 4; ++k) {
                // Colours are weighted by their alpha, so a fully transparent neighbour adds no
                // colour. Half opaque red and half transparent gives a = 0.5 and a red sum of
                // 127.5, which dividing by a turns back into 255.
                const float ak = w[k] * channel(c[k], 24) / 255.0f;
                a += ak;
                for (int ch = 0; ch < 3; ++ch) rgb[ch] += ak * channel(c[k], 16 - 8 * ch);
            }
            const float sa = a * alpha;
            // Also guarantees that a is above zero for the division below.
            if (!(sa > 0.0f)) continue;
            TColor32& out = row[std::size_t(x - r.X)];
            const float da = channel(out, 24) / 255.0f;
            // Source-over blending with straight alpha: 0.5 over 0.5 gives 0.75. Channel 255 over
            // 0 then becomes 127.5 / 0.75 = 170.
            const float oa = sa + da * (1.0f - sa);
            TColor32 result = TColor32(std::lround(std::clamp(oa, 0.0f, 1.0f) * 255.0f)) << 24;
            for (int ch = 0; ch < 3; ++ch) {
                const float sc = rgb[ch] / a;  // the picture's straight colour there
                const float v = oa > 0.0f ? (sc * sa + channel(out, 16 - 8 * ch) * da * (1.0f - sa)) / oa : 0.0f;
                result |= TColor32(std::lround(std::clamp(v, 0.0f, 255.0f))) << (16 - 8 * ch);
            }
            out = result;
        }
    }
}

// ---- TSnapshotter -----------------------------------------------------------------------------

TSnapshotter::TSnapshotter(TPaintingSession& session) : FSession(session) {}

int TSnapshotter::LayerCount() const { return FSession.Paper().LayerManager.Count(); }

void TSnapshotter::Log(const std::string& line) const
{
    if (OnLog) OnLog(line);
}

void TSnapshotter::SaveAndSetSnapMode(TSnapPartMode mode)
{
    // One slot only: a second call before the restore would overwrite the mode to go back to.
    FSaveSnapMode = FSnapMode;
    FSnapMode = mode;
    const TDim2D p = FSession.Sim().GridDim(TSimGrid::sgPaint);
    // The paper plane spans the aspect ratio across and 1 down (scene units).
    const float aspect = p.AspectRatio();
    FCamera = SnapCameraFor(mode, aspect, 1.0f, aspect);
}

void TSnapshotter::RenderPart(int width, int height, const TRenderMode& renderMode, TSnapPartMode snapMode,
                              TBitmap32& picture)
{
    if (Context) Context->MakeCurrent();
    // Taken before the part mode guard, so a nested render throws here before it can overwrite the
    // snapshotter's saved part mode.
    TTempRenderMode mode(FSession, renderMode, SnapshotParams.WetDarkening);
    TSnapModeGuard snap(*this, snapMode);
    TArtworkRenderOptions options;
    options.Export = true;
    options.OutputWidth = width;
    options.OutputHeight = height;
    options.Part = snapMode;
    FSession.Renderer().RenderBitmap(options, picture);
    // The big reference over it, when the picture is to carry it.
    const float toggle = FSession.Display().BigRefToggle;
    // The reference is blended in main memory onto the finished picture, so the renderer itself
    // needs to know nothing of it.
    if (toggle > 0.0f && BigReference) {
        TPictureOnPaper bigRef;
        if (BigReference(bigRef)) {
            bigRef.Alpha = RefImageAlpha(toggle, bigRef.Alpha);
            LayPictureOnPart(bigRef, width, height, snapMode, picture);
        }
        // The callback may have made another context current, so this one is selected again for
        // whatever the caller does next.
        if (Context) Context->MakeCurrent();
    }
}

// Failures derived from std::exception do not leave this method: they are logged, passed to
// OnError and answered with an empty bitmap, so callers must test for that. The buffer given in
// reuse is consumed either way.
TBitmap32 TSnapshotter::CreateSnapShotBitmap(int width, int height, const TRenderMode& renderMode,
                                             TSnapPartMode snapMode, TBitmap32 reuse)
{
    TStopWatch watch;
    watch.Start();
    try {
        if (width < 1 || height < 1) throw EQuilloraError("The output size " + Dims(width, height) + " is empty");
        TBitmap32 bitmap = std::move(reuse);
        RenderPart(width, height, renderMode, snapMode, bitmap);
        char line[128];
        std::snprintf(line, sizeof line, "SnapScreenCacheToMV (%d x %d) %.0f ms", bitmap.Width(), bitmap.Height(),
                      double(watch.ElapsedMilliseconds()));
        Log(line);
        return bitmap;
    } catch (const std::exception& e) {
        const std::string message = std::string("Error in creating snapshot:") + " " + e.what();
        Log(message);
        if (OnError) OnError(message);
        return {};
    }
}

TBitmap32 TSnapshotter::CreateSnapShotBitmap(const TDim2D& dim, const TRenderMode& renderMode,
                                             const std::vector<float>& layerAlphas)
{
    // Lives until the return, so the layer values hold throughout the render and are put back
    // afterwards.
    TLayerValuesGuard values(FSession.Paper(), layerAlphas);
    return CreateSnapShotBitmap(dim.Width, dim.Height, renderMode, TSnapPartMode::smWhole);
}

void TSnapshotter::CreateSnapShotToTex(int width, int height, TGLTexture& destTex, const TRenderMode& renderMode,
                                       TSnapPartMode snapMode, bool /*ReadWrite*/)
{
    // The picture is made in main memory and uploaded, so the destination is never read while
    // it is written: ReadWrite needs no texture of its own.
    TBitmap32 bitmap;
    // Calls RenderPart directly, so unlike CreateSnapShotBitmap a failure reaches the caller as an
    // exception, and the texture is not touched by it.
    RenderPart(width, height, renderMode, snapMode, bitmap);
    SetTextureFromBitmap32(&destTex, bitmap);
    Log("SnapToTex (" + Dims(bitmap.Width(), bitmap.Height()) + ")");
}

void TSnapshotter::SnapshotToTex(const TDim2D& bmpDim, const TRenderMode& renderMode,
                                 const std::vector<float>& layerAlphas, TGLTexture& destTex, bool readWrite)
{
    TLayerValuesGuard values(FSession.Paper(), layerAlphas);
    CreateSnapShotToTex(bmpDim.Width, bmpDim.Height, destTex, renderMode, TSnapPartMode::smWhole, readWrite);
}

// Takes one of two routes to a bitmap: an antialiased copy goes through the exporter as a
// temporary PNG that is read back, anything else is rendered directly. Both meet at the empty
// check, after which the picture is prepared and handed to OnPutOnClipboard.
bool TSnapshotter::SnapshotToClipboard(const TDim2D& dim, const TRenderMode& renderMode, bool antiAliased,
                                       const std::vector<float>& layerAlphas, float overlayAlpha, float underlayAlpha,
                                       float bigRefAlpha)
{
    TStopWatch watch;
    watch.Start();
    // Stays in force until the method returns, which is how the direct route gets these alphas;
    // the export route is also handed them in its parameters.
    TExtraAlphaPush alphas(FSession, overlayAlpha, underlayAlpha, bigRefAlpha);
    TBitmap32 bitmap;
    if (antiAliased && Export) {
        // Widened to 64 bits before multiplying, since 50000 x 50000 is 2.5 billion and would
        // overflow a 32-bit int.
        const bool tiled = std::int64_t(dim.Width) * dim.Height > ClipboardTiledPixels;
        const TOutputParam param =
            TOutputParam::Create(renderMode, tiled, true, layerAlphas, overlayAlpha, underlayAlpha, bigRefAlpha);
        std::string folder;
        try {
            folder = CreateTempFolder("clip");
        } catch (const std::exception& e) {
            Log(std::string("SnapshotToClipboard failed: ") + e.what());
            return false;
        }
        // Plain concatenation: the folder name must already end in a separator for the file to
        // land inside the folder that is deleted below.
        const std::string base = folder + "copy";
        const TFileIOResult r =
            Export->SaveArtworkAppearanceToFile(base, dim, param, false, TImageFileType::ftPNG, nullptr);
        if (r == TFileIOResult::srSuccess) {
            bool alpha = false;
            try {
                LoadPNGFileIntoBitmap32(bitmap, base + ".png", alpha, 1 << 16);
            } catch (const std::exception& e) {
                // Logged without returning, so the temporary folder is still deleted.
                Log(std::string("SnapshotToClipboard failed: ") + e.what());
            }
        } else {
            Log("SnapshotToClipboard failed: " + base + ".png");
        }
        DeleteFolder(folder);
    } else {
        bitmap = CreateSnapShotBitmap(dim, renderMode, layerAlphas);
    }
    if (bitmap.Empty()) return false;
    TClipboardPicture picture;
    picture.WithAlpha = renderMode.AlphaMode != TAlphaMode::amNoAlpha;
    // A PNG goes along only when the picture carries alpha and the option is on.
    picture.IncludePNG = picture.WithAlpha && IncludePNGForCopyToClipboard;
    if (picture.IncludePNG && OnBeforeCopyPNG) OnBeforeCopyPNG();
    // Without an alpha mode every pixel is made opaque, so 0x00112233 becomes 0xFF112233.
    if (!picture.WithAlpha)
        for (TColor32& c : bitmap.Pixels()) c |= 0xFF000000u;
    // The bitmap is moved out here, which is why the log line below reports the requested size
    // instead of asking the bitmap.
    picture.Bitmap = std::move(bitmap);
    if (OnPutOnClipboard) OnPutOnClipboard(picture);
    char line[128];
    std::snprintf(line, sizeof line, "SnapshotToClipboard() (%d x %d) %.0f ms", dim.Width, dim.Height,
                  double(watch.ElapsedMilliseconds()));
    Log(line);
    return true;
}

} // namespace quillora
