// The headless render of the artwork, and the PNG writer it uses.

#include "engine/display/ArtworkRenderer.h"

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

// ---- programs fixed to a case
// A software rasteriser evaluates both sides of every branch, so a whole-picture pass costs what
// all its branches cost together. The display programs take the case's conditions at compile
// time when QUILLORA_CASE is defined; the case is read from the values the program's handler
// sets (the general variant applied without drawing), so both variants take the same branches
// and draw the same pixels, up to the last bits of a float where the compiler folds a known
// constant into the arithmetic (far below an 8-bit step).

// The values of a program's uniforms as its handler set them; nullopt for one it does not have.
class TUniformValues {
public:
    explicit TUniformValues(TGLSLShader& program) : FProgram(program) {}
    std::optional<glm::vec4> Value(std::string_view name) const
    {
        const GLint location = FProgram.UniformLocation(name);
        if (location < 0) return std::nullopt;
        float v[16] = {};
        glGetUniformfv(FProgram.ProgramId(), location, v);
        return glm::vec4(v[0], v[1], v[2], v[3]);
    }

private:
    TGLSLShader& FProgram;
};

namespace {

constexpr glm::vec4 EmptyStack{1.0f, 1.0f, 1.0f, 0.0f};  // white paper, nothing on it

using TCaseDefines = std::optional<std::vector<std::string>>;

std::string CaseDefine(const char* name, bool on) { return std::string(name) + (on ? " 1" : " 0"); }

// The layer program: underlay, the shifted settled paint, the layer in range, wet and settled
// paint shown. QUILLORA_ALPHA_RGB, which the programs do not read (their alpha mode stays a
// uniform), says which value an empty paint map holds.
TCaseDefines LayerCase(const TUniformValues& u)
{
    const auto underlay = u.Value("uUnderlay"), topSP = u.Value("ufTopSP"), state = u.Value("uLayerState"),
               vis = u.Value("uPaintVis"), alpha = u.Value("uAlphaMode");
    if (!underlay || !topSP || !state || !vis || !alpha) return std::nullopt;
    return std::vector<std::string>{CaseDefine("QUILLORA_UNDERLAY", underlay->x > 1.5f), CaseDefine("QUILLORA_TOP_SP", topSP->x > 0.0f),
                                    CaseDefine("QUILLORA_IN_RANGE", !(state->w < 0.5f)), CaseDefine("QUILLORA_WET", vis->x > 0.5f),
                                    CaseDefine("QUILLORA_SETTLED", vis->y > 0.5f), CaseDefine("QUILLORA_ALPHA_RGB", alpha->x < 0.5f)};
}

// The active layer's programs: wet and settled paint shown, and the alpha mode as above (the
// program without settled paint has no settled condition; a define it does not use changes
// nothing).
TCaseDefines ActiveLayerCase(const TUniformValues& u)
{
    const auto vis = u.Value("uPaintVis"), alpha = u.Value("uAlphaMode");
    if (!vis || !alpha) return std::nullopt;
    return std::vector<std::string>{CaseDefine("QUILLORA_WET", vis->x > 0.5f), CaseDefine("QUILLORA_SETTLED", vis->y > 0.5f),
                                    CaseDefine("QUILLORA_ALPHA_RGB", alpha->x < 0.5f)};
}

// The export composite: the stacks present, transparent paper, paper shade, reference pictures,
// relief (none at texture degree 0) and the render mode's alpha mode (a whole number 0..3).
TCaseDefines ExportCompositeCase(const TUniformValues& u)
{
    const auto flags = u.Value("uStackFlags"), base = u.Value("uBaseColor"), gray = u.Value("uGrayMode"),
               shade = u.Value("uPaperShade"), background = u.Value("uBackground"), overlay = u.Value("uOverlay"),
               tint = u.Value("uPaperTint");
    if (!flags || !base || !gray || !shade || !background || !overlay || !tint) return std::nullopt;
    const float alphaMode = gray->x;
    if (!(alphaMode == 0.0f || alphaMode == 1.0f || alphaMode == 2.0f || alphaMode == 3.0f)) return std::nullopt;
    return std::vector<std::string>{CaseDefine("QUILLORA_ABOVE", flags->x > 0.5f), CaseDefine("QUILLORA_ACTIVE", flags->y > 0.5f),
                                    CaseDefine("QUILLORA_TRANSPARENT", base->w <= 0.0f && gray->x > 0.5f),
                                    CaseDefine("QUILLORA_PAPER_SHADE", shade->x > 0.5f),
                                    CaseDefine("QUILLORA_BACKGROUND", !(background->x <= 0.0f)),
                                    CaseDefine("QUILLORA_OVERLAY", !(overlay->x <= 0.0f)),
                                    CaseDefine("QUILLORA_RELIEF", tint->w != 0.0f),
                                    "QUILLORA_GRAY_ALPHA " + std::to_string(int(alphaMode))};
}

} // namespace

bool TArtworkRenderer::HoldsOnly(TGLTexture& map, const glm::vec4& empty)
{
    // Unallocated storage is undefined; a border colour or mipmaps are read besides level 0.
    if (!map.IsAllocated() || map.Wrap() == TGLTextureWrap::twClampToBorder || map.MinFilter() == TGLMinFilter::miLinearMipmapLinear)
        return false;
    for (const TEmptyMemo& m : FEmptyMemos)
        if (m.Map == &map && m.Storage == map.StorageSerial() && m.Content == map.ContentSerial() && m.Empty == empty) return m.Holds;
    // Read in bands, stopping at the first texel that differs (wet paint is found early).
    const int w = map.Width(), h = map.Height(), band = 64;
    const bool bytes = map.Format() == TGLTextureFormat::tfRGBA;
    std::vector<std::byte> buffer(std::size_t(w) * std::size_t(std::min(band, h)) * 4 * (bytes ? 1 : 4));
    bool holds = w > 0 && h > 0;
    const std::uint8_t e8[4] = {std::uint8_t(empty.r * 255.0f), std::uint8_t(empty.g * 255.0f), std::uint8_t(empty.b * 255.0f),
                                std::uint8_t(empty.a * 255.0f)};
    for (int y = 0; holds && y < h; y += band) {
        const int rows = std::min(band, h - y);
        const std::size_t texels = std::size_t(w) * std::size_t(rows);
        ReadTextureRect(map, {0, y, w, rows}, bytes ? GL_UNSIGNED_BYTE : GL_FLOAT, buffer);
        if (bytes) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(buffer.data());
            for (std::size_t i = 0; holds && i < texels; ++i, p += 4)
                holds = p[0] == e8[0] && p[1] == e8[1] && p[2] == e8[2] && p[3] == e8[3];
        } else {
            const auto* p = reinterpret_cast<const float*>(buffer.data());
            for (std::size_t i = 0; holds && i < texels; ++i, p += 4)
                holds = p[0] == empty.r && p[1] == empty.g && p[2] == empty.b && p[3] == empty.a;
        }
    }
    if (FEmptyMemos.size() >= 32) FEmptyMemos.clear();  // maps of deleted layers never match again
    FEmptyMemos.push_back({&map, map.StorageSerial(), map.ContentSerial(), empty, holds});
    return holds;
}

void TArtworkRenderer::DrawPass(TGLTexture& target, TGLSLShader& program, TCaseDefines (*caseOf)(const TUniformValues&),
                                TGLTexture* wetMap)
{
    TGLTexture* targets[1] = {&target};
    TTextureOp& op = FSim.TextureOp();
    if (!FixedCasePrograms || caseOf == nullptr) {
        op.ProcessTexture(targets, program);
        return;
    }
    const std::vector<std::string> general = program.Defines();
    TCaseDefines defines;
    if (program.Apply()) {
        defines = caseOf(TUniformValues(program));
        program.UnApply();
    }
    TFinally restore{[&] { program.SetDefines(general); }};
    // A paint map holding only the empty value reads as no wet paint wherever it is sampled (its
    // boundary finds no paint either), so the case without wet paint draws the same pixels.
    if (defines && wetMap != nullptr) {
        auto wet = std::find(defines->begin(), defines->end(), CaseDefine("QUILLORA_WET", true));
        const bool rgb = std::find(defines->begin(), defines->end(), CaseDefine("QUILLORA_ALPHA_RGB", true)) != defines->end();
        if (wet != defines->end() && HoldsOnly(*wetMap, rgb ? EmptyStack : glm::vec4(0.0f))) *wet = CaseDefine("QUILLORA_WET", false);
    }
    if (defines) {
        defines->insert(defines->end(), general.begin(), general.end());
        defines->push_back("QUILLORA_CASE");
        program.SetDefines(std::move(*defines));
        ++FFixedCasePasses;
    }
    op.ProcessTexture(targets, program);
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
// empty stack: clearing a texture to it first would cost a full pass for the same picture.
TGLTexture* TArtworkRenderer::ComposeLayers(int fromIndex, int toIndex, TGLTexture (&pair)[2])
{
    TTextureOp& op = FSim.TextureOp();
    if (fromIndex < toIndex) {
        op.ClearTexture(pair[0], EmptyStack);
        return &pair[0];
    }
    int cur = 0;
    TGLSLShader& program = FSim.Shader("ShLayerRender");
    TGLTexture* under = nullptr;
    for (int i = fromIndex; i >= toIndex; --i) {
        FDisplay.ViewCache.HasActiveCache = true;
        FDisplay.ViewCache.CurrentLayerIndex = i;
        FDisplay.LayerUnderlayOverride = under;
        FDisplay.LayerUnderlayNone = under == nullptr;
        TCustomPaintLayer& layer = FPaper.LayerManager.Layer(i);
        DrawPass(pair[1 - cur], program, LayerCase,
                 layer.IsActive() ? &FSim.PaintMapSet().Read("PaintMap") : &layer.BufferTex(layer_maps::LyPaintMap));
        under = &pair[1 - cur];
        cur = 1 - cur;
    }
    FDisplay.LayerUnderlayNone = false;
    return under;
}

void TArtworkRenderer::Render(TGLTexture& target, const TArtworkRenderOptions& options)
{
    const TDim2D P = FSim.GridDim(TSimGrid::sgPaint);
    for (TGLTexture* t : {&FBelow[0], &FBelow[1], &FAbove[0], &FAbove[1], &FActive})
        if (t->Width() != P.Width || t->Height() != P.Height || t->Format() != TGLTextureFormat::tfRGBAFloat16)
            t->InitFormatSize(P.Width, P.Height, TGLTextureFormat::tfRGBAFloat16);
    if (target.Width() != P.Width || target.Height() != P.Height) target.InitFormatSize(P.Width, P.Height, target.Format());

    FFixedCasePasses = 0;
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
    DrawPass(FActive, FSim.Shader(shifted ? "ShPaintVisCache" : "ShPaintVisCacheSP"), ActiveLayerCase, &FSim.PaintMapSet().Read("PaintMap"));

    FDisplay.CompositeStacks[0] = above;
    FDisplay.CompositeStacks[1] = below;
    FDisplay.CompositeStacks[2] = &FActive;
    FDisplay.CompositeStackFlags = {a > 0 ? 1.0f : 0.0f, 1.0f};
    if (options.Export)
        DrawPass(target, FSim.Shader("ShCacheCompositeExport"), ExportCompositeCase);
    else
        DrawPass(target, FSim.Shader("ShCacheComposite"), nullptr);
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
