// The headless render of the artwork, and the PNG writer it uses.

#include "engine/display/ArtworkRenderer.h"

#include "engine/display/CasePrograms.h"

#include "foundation/Files.h"
#include "foundation/Finally.h"
#include "foundation/QuilloraError.h"
#include "gl/GLTextureTransfer.h"
#include "gl/GLTextureUtils.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>

#include <string>
#include <vector>

namespace quillora {

void TArtworkRenderer::DrawPass(TGLTexture& target, TGLSLShader& program, TCaseOf caseOf, TGLTexture* wetMap)
{
    TGLTexture* targets[1] = {&target};
    FCases.Enabled = FixedCasePrograms;
    FCases.Draw(program, caseOf, wetMap, [&] { FSim.TextureOp().ProcessTexture(targets, program); });
}

TArtworkRenderer::TArtworkRenderer(TModPaintSim& sim, TPaper& paper, TPaintDisplay& display)
    : FSim(sim), FPaper(paper), FDisplay(display)
{
    FBelow[0].SetLabel("ArtworkRender.Below0");
    FBelow[1].SetLabel("ArtworkRender.Below1");
    FAbove[0].SetLabel("ArtworkRender.Above0");
    FAbove[1].SetLabel("ArtworkRender.Above1");
    FActive.SetLabel("ArtworkRender.Active");
    FPicture.SetLabel("ArtworkRender.Picture");
}

// Layers fromIndex down to toIndex (bottom first; index 0 is the top layer), each composed over
// the ones before it. The lowest is drawn over no stack, which the layer program reads as the
// empty stack: clearing a texture to it first would cost a full pass for the same picture. A
// layer known to hold no paint adds nothing: its pass is left out where the stack after it is
// the stack before it (none stays none, a stack read stays that stack).
TGLTexture* TArtworkRenderer::ComposeLayers(int fromIndex, int toIndex, TGLTexture (&pair)[2])
{
    int cur = 0;
    TGLSLShader& program = FSim.Shader("ShLayerRender");
    TGLTexture* under = nullptr;
    FCases.Enabled = FixedCasePrograms;
    for (int i = fromIndex; i >= toIndex; --i) {
        FDisplay.ViewCache.HasActiveCache = true;
        FDisplay.ViewCache.CurrentLayerIndex = i;
        FDisplay.LayerUnderlayOverride = under;
        FDisplay.LayerUnderlayNone = under == nullptr;
        TCustomPaintLayer& layer = FPaper.LayerManager.Layer(i);
        if (const std::optional<glm::vec4> blank = layer.IsActive() ? std::nullopt : layer.BlankPaint()) {
            FDisplay.ReadingLayerCase = true;
            TFinally caseRead{[this] { FDisplay.ReadingLayerCase = false; }};
            const TLayerPassOutcome outcome = FCases.LayerOutcome(program, blank, FSim.DryPaintSet().Read("DryPaintMap").ClearedColor());
            if ((outcome == TLayerPassOutcome::lpEmpty && under == nullptr) ||
                (outcome == TLayerPassOutcome::lpBelow && under != nullptr))
                continue;
        }
        DrawPass(pair[1 - cur], program, LayerCase,
                 layer.IsActive() ? &FSim.PaintMapSet().Read("PaintMap") : &layer.BufferTex(layer_maps::LyPaintMap));
        under = &pair[1 - cur];
        cur = 1 - cur;
    }
    FDisplay.LayerUnderlayNone = false;
    if (under == nullptr) {
        FSim.TextureOp().ClearTexture(pair[0], EmptyStack);
        return &pair[0];
    }
    return under;
}

void TArtworkRenderer::Render(TGLTexture& target, const TArtworkRenderOptions& options)
{
    const TDim2D P = FSim.GridDim(TSimGrid::sgPaint);
    for (TGLTexture* t : {&FBelow[0], &FBelow[1], &FAbove[0], &FAbove[1], &FActive})
        if (t->Width() != P.Width || t->Height() != P.Height || t->Format() != TGLTextureFormat::tfRGBAFloat16)
            t->InitFormatSize(P.Width, P.Height, TGLTextureFormat::tfRGBAFloat16);
    if (target.Width() != P.Width || target.Height() != P.Height) target.InitFormatSize(P.Width, P.Height, target.Format());

    FCases.ResetCount();
    TDisplayStateGuard guard{FDisplay, FDisplay.ViewCache};
    TDisplayViewCache& cache = FDisplay.ViewCache;
    cache.ThreeStackMode = true;
    cache.RenderingTopStack = false;
    cache.ThumbnailGenerator = false;
    cache.Exporting = options.Export;
    cache.ExportingWithAlpha = options.Export && FPaper.ArtworkInfo.AlphaMode() != TAlphaMode::amNoAlpha;
    cache.ViewSize = {float(P.Width), float(P.Height)};

    TLayerManager& layers = FPaper.LayerManager;
    const int n = layers.Count(), a = layers.ActiveLayerIndex();
    cache.RenderingInactiveLayer = true;
    TGLTexture* below = ComposeLayers(n - 1, a + 1, FBelow);
    // The composite reads the stack above only when there is one.
    TGLTexture* above = a > 0 ? ComposeLayers(a - 1, 0, FAbove) : &FAbove[0];
    cache.RenderingInactiveLayer = false;
    FDisplay.LayerUnderlayOverride = nullptr;

    // While shifted settled paint applies, the layer below the active one draws the active
    // layer's settled paint, and the active layer is drawn without it (never twice).
    const bool shifted = FSim.Engine().GetApplyShiftedSettledPaintShader(false) && a + 1 < n;
    if (FSim.Engine().LiteMode()) {
        // The lite modes' ink lies in the dry mask, which only their own program shows.
        FSim.LoadShadersForLiteMode();
        DrawPass(FActive, FSim.Shader(FSim.Engine().CurrentPaintVisCacheShader()), nullptr);
    } else {
        DrawPass(FActive, FSim.Shader(shifted ? "ShPaintVisCache" : "ShPaintVisCacheSP"), ActiveLayerCase, &FSim.PaintMapSet().Read("PaintMap"));
    }

    FDisplay.CompositeStacks[0] = above;
    FDisplay.CompositeStacks[1] = below;
    FDisplay.CompositeStacks[2] = &FActive;
    FDisplay.CompositeStackFlags = {a > 0 ? 1.0f : 0.0f, 1.0f};
    if (options.Export)
        DrawPass(target, FSim.Shader("ShCacheCompositeExport"), ExportCompositeCase);
    else
        DrawPass(target, FSim.Shader("ShCacheComposite"), ScreenCompositeCase);
}

TBitmap32 TArtworkRenderer::RenderBitmap(const TArtworkRenderOptions& options)
{
    TBitmap32 picture;
    RenderBitmap(options, picture);
    return picture;
}

void TArtworkRenderer::RenderBitmap(const TArtworkRenderOptions& options, TBitmap32& picture)
{
    if (FPicture.Format() != TGLTextureFormat::tfRGBA) FPicture.SetFormat(TGLTextureFormat::tfRGBA);
    Render(FPicture, options);
    TextureToBitmap32(&FPicture, picture);
    const int w = options.OutputWidth > 0 ? options.OutputWidth : picture.Width();
    const int h = options.OutputHeight > 0 ? options.OutputHeight : picture.Height();
    if (w == picture.Width() && h == picture.Height() && options.Part == TSnapPartMode::smWhole) return;
    picture = ResamplePicturePart(picture, w, h, options.Part);
}

TPixelRect SnapPartRect(int width, int height, TSnapPartMode part)
{
    const int lw = width / 2, th = height / 2;
    switch (part) {
    case TSnapPartMode::smWhole: return {0, 0, width, height};
    case TSnapPartMode::smTopLeft: return {0, 0, lw, th};
    case TSnapPartMode::smTopRight: return {lw, 0, width - lw, th};
    case TSnapPartMode::smBottomLeft: return {0, th, lw, height - th};
    case TSnapPartMode::smBottomRight: return {lw, th, width - lw, height - th};
    }
    return {0, 0, width, height};
}

namespace {

// Where output coordinate i of n samples a source of m texels: texel index and fraction (of
// 2n), from the centre mapping (i + 0.5) m / n - 0.5, exact in integers.
struct TSample {
    int I0 = 0, I1 = 0;
    std::int64_t Frac = 0;  // weight of I1, of Den
    std::int64_t Den = 1;
};

std::vector<TSample> SampleAxis(int first, int count, int n, int m)
{
    std::vector<TSample> out(std::size_t(std::max(0, count)));
    const std::int64_t den = 2 * std::int64_t(n);
    for (int k = 0; k < count; ++k) {
        const std::int64_t i = first + k;
        std::int64_t num = (2 * i + 1) * std::int64_t(m) - n;  // (position) x 2n
        TSample s;
        s.Den = den;
        if (num <= 0) {
            s.I0 = s.I1 = 0;
        } else {
            std::int64_t i0 = num / den;
            s.Frac = num % den;
            s.I0 = int(std::min<std::int64_t>(i0, m - 1));
            s.I1 = int(std::min<std::int64_t>(i0 + 1, m - 1));
            if (s.I0 == s.I1) s.Frac = 0;
        }
        out[std::size_t(k)] = s;
    }
    return out;
}

} // namespace

TBitmap32 ResamplePicturePart(const TBitmap32& picture, int width, int height, TSnapPartMode part)
{
    if (picture.Empty() || width < 1 || height < 1) throw EQuilloraError("Cannot scale an empty picture");
    const TPixelRect r = SnapPartRect(width, height, part);
    TBitmap32 out(r.Width, r.Height);
    const std::vector<TSample> xs = SampleAxis(r.X, r.Width, width, picture.Width());
    const std::vector<TSample> ys = SampleAxis(r.Y, r.Height, height, picture.Height());
    for (int y = 0; y < r.Height; ++y) {
        const TSample& sy = ys[std::size_t(y)];
        const auto row0 = picture.Row(sy.I0), row1 = picture.Row(sy.I1);
        auto dst = out.Row(y);
        for (int x = 0; x < r.Width; ++x) {
            const TSample& sx = xs[std::size_t(x)];
            if (sx.Frac == 0 && sy.Frac == 0) {
                dst[std::size_t(x)] = row0[std::size_t(sx.I0)];
                continue;
            }
            // Weights as 16-bit fixed point of each axis' fraction (rounded); their products sum
            // to 2^32.
            const std::uint64_t fx = std::uint64_t((sx.Frac * 65536 + sx.Den / 2) / sx.Den);
            const std::uint64_t fy = std::uint64_t((sy.Frac * 65536 + sy.Den / 2) / sy.Den);
            const std::uint64_t w[4] = {(65536 - fx) * (65536 - fy), fx * (65536 - fy), (65536 - fx) * fy, fx * fy};
            const TColor32 c[4] = {row0[std::size_t(sx.I0)], row0[std::size_t(sx.I1)], row1[std::size_t(sx.I0)],
                                   row1[std::size_t(sx.I1)]};
            std::uint64_t a = 0, rgb[3] = {0, 0, 0}, aw = 0;
            for (int k = 0; k < 4; ++k) {
                const std::uint64_t ak = c[k] >> 24;
                a += w[k] * ak;
                const std::uint64_t wa = (w[k] >> 8) * ak;  // colour weighted by alpha
                aw += wa;
                for (int ch = 0; ch < 3; ++ch) rgb[ch] += wa * ((c[k] >> (16 - 8 * ch)) & 0xFFu);
            }
            TColor32 result = TColor32((a + (std::uint64_t(1) << 31)) >> 32) << 24;
            for (int ch = 0; ch < 3; ++ch) {
                std::uint64_t v = 0;
                if (aw > 0) {
                    v = (rgb[ch] + aw / 2) / aw;
                } else {  // all transparent: plain average of the colours
                    std::uint64_t s = 0;
                    for (int k = 0; k < 4; ++k) s += (w[k] >> 8) * ((c[k] >> (16 - 8 * ch)) & 0xFFu);
                    v = (s + (std::uint64_t(1) << 23)) >> 24;
                }
                result |= TColor32(std::min<std::uint64_t>(v, 255)) << (16 - 8 * ch);
            }
            dst[std::size_t(x)] = result;
        }
    }
    return out;
}

void TArtworkRenderer::RenderToPNG(const std::string& fileName, const TArtworkRenderOptions& options)
{
    SaveBitmap32ToPNG(RenderBitmap(options), fileName);
}

void SaveBitmap32ToPNG(const TBitmap32& bitmap, const std::string& fileName)
{
    if (bitmap.Empty()) throw EQuilloraError("Cannot write \"" + fileName + "\": the picture is empty");
    WriteFileAside(fileName, EncodeBitmap32PNG(bitmap, true));
}

} // namespace quillora
