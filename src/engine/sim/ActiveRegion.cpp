/*
 * Keeps track of which part of the paint map may still change, so that passes can be limited to a
 * few rectangles. The region is a list of parts, each with its own growth, and a bounding box;
 * while it is not known, the whole paper stands in for it. Writes and spreading only enlarge it,
 * and it shrinks when a probe's answer replaces it. The probe draws the maps into one small texel
 * per tile, copies that to a pixel buffer and reads it later, behind a fence. Between issue and
 * answer the region therefore records separately what was written and spread, and adds it to the
 * answer.
 */
#include "engine/sim/ActiveRegion.h"

#include "engine/gpu/ShaderCatalogue.h"
#include "engine/gpu/TextureOp.h"

#include <algorithm>

namespace quillora {

void TActiveRegion::Reset(int width, int height)
{
    FWidth = std::max(0, width);
    FHeight = std::max(0, height);
    Invalidate();
}

// Dropping the pending probe matters as much as the flag: an answer that arrives later finds
// nothing pending and is ignored. The region stays whole until a probe issued after this is
// answered.
void TActiveRegion::Invalidate()
{
    FKnown = false;
    FBox = Whole();
    FParts.clear();
    FPending.reset();
}

TMyRect TActiveRegion::Box() const { return FKnown ? FBox : Whole(); }

TMyRect TActiveRegion::Grown(TMyRect r, int texels) const
{
    // An empty rectangle must stay empty; inflating it would make activity out of nothing.
    if (r.IsEmpty()) return {};
    r.Inflate(texels, texels);
    r.Intersect(Whole());
    return r.IsEmpty() ? TMyRect{} : r;
}

// Beyond this many rectangles the region is kept as their bounding box (the bands are worked
// out on every pass).
constexpr std::size_t MaxParts = 8192;

// The rectangle is stored ungrown beside its growth, so later spreading only changes a number.
// Past MaxParts the list collapses to one box with the growths already applied, hence its growth
// of 0.
void TActiveRegion::AddPart(std::vector<TPart>& parts, const TMyRect& rect, int grow)
{
    if (rect.IsEmpty()) return;
    parts.push_back({rect, grow});
    if (parts.size() <= MaxParts) return;
    TMyRect all;
    for (const TPart& p : parts) {
        TMyRect r = p.Rect;
        r.Inflate(p.Grow, p.Grow);
        all.Union(r);
    }
    parts.assign(1, {all, 0});
}

// What a pass writes may start activity there and, by the margin, next to it.
void TActiveRegion::AddWritten(const TMyRect& rect)
{
    if (rect.IsEmpty()) return;
    if (FKnown) {
        FBox.Union(Grown(rect, 1));
        AddPart(FParts, rect, 1);
    }
    // The probe in flight may have read the maps before this write, so the write is also kept for
    // the moment its answer replaces the region.
    if (FPending) {
        FPending->Added.Union(Grown(rect, 1));
        AddPart(FPending->AddedParts, rect, 1);
    }
}

// A part written with growth 1 and then spread by 2 ends with growth 3. For a pending probe, Grown
// counts only the spreading since it was issued, while each added part counts from its own write.
void TActiveRegion::Grow(int texels)
{
    if (texels <= 0) return;
    if (FKnown) {
        FBox = Grown(FBox, texels);
        for (TPart& p : FParts) p.Grow += texels;
    }
    if (FPending) {
        FPending->Grown += texels;
        FPending->Added = Grown(FPending->Added, texels);
        for (TPart& p : FPending->AddedParts) p.Grow += texels;
    }
}

// Turns the overlapping parts into few rectangles by cutting them into horizontal bands, merging
// runs within a band and joining equal runs down the bands. The result may cover more than the
// parts, never less. A known, empty region gives an empty list, an unknown one the whole paper; a
// negative margin counts as 0.
std::vector<TMyRect> TActiveRegion::Rects(int margin) const
{
    if (!FKnown) return {Whole()};
    std::vector<TMyRect> grown;
    grown.reserve(FParts.size());
    for (const TPart& p : FParts) {
        TMyRect r = Grown(p.Rect, p.Grow + std::max(margin, 0));
        if (!r.IsEmpty()) grown.push_back(r);
    }
    std::vector<TMyRect> out;
    if (grown.empty()) return out;
    // Each rectangle into the bands it reaches.
    std::vector<std::vector<TMyRect>> bands(std::size_t((FHeight + Band - 1) / Band));
    // Bottom is exclusive. Were Band 32, a rectangle over rows 10 to 70 would be cut into 10 to
    // 32, 32 to 64 and 64 to 70.
    for (const TMyRect& r : grown)
        for (int b = r.Top / Band; b * Band < r.Bottom; ++b)
            bands[std::size_t(b)].push_back(
                TMyRect::Create(r.Left, std::max(r.Top, b * Band), r.Right, std::min(r.Bottom, std::min((b + 1) * Band, FHeight))));
    std::vector<std::size_t> open, nextOpen;  // rectangles of out that reach the band's top
    for (int top = 0; top < FHeight; top += Band) {
        const int bottom = std::min(top + Band, FHeight);
        std::vector<TMyRect>& runs = bands[std::size_t(top / Band)];
        nextOpen.clear();
        if (!runs.empty()) {
            // Sorted by left edge, each run needs comparing with the last merged one only.
            std::sort(runs.begin(), runs.end(), [](const TMyRect& a, const TMyRect& b) { return a.Left < b.Left; });
            std::vector<TMyRect> merged{runs.front()};
            for (std::size_t i = 1; i < runs.size(); ++i) {
                TMyRect& m = merged.back();
                if (runs[i].Left <= m.Right + MergeGap)
                    m = TMyRect::Union(m, runs[i]);
                else
                    merged.push_back(runs[i]);
            }
            for (const TMyRect& m : merged) {
                // A run with the same extent as one that reaches down to it continues that rectangle.
                std::size_t at = out.size();
                for (std::size_t i : open)
                    if (out[i].Left == m.Left && out[i].Right == m.Right && out[i].Bottom == m.Top) at = i;
                if (at == out.size())
                    out.push_back(m);
                else
                    out[at].Bottom = m.Bottom;
                // A rectangle that ends short of the band's bottom cannot be continued by the next
                // band.
                if (out[at].Bottom == bottom) nextOpen.push_back(at);
            }
        }
        // Done for empty bands too, so a gap closes every open rectangle.
        open.swap(nextOpen);
    }
    return out;
}

// Call it when the probe reads the maps: what is written or spread afterwards is added to its
// answer. A newer probe replaces a pending one, whose answer is then ignored.
int TActiveRegion::ProbeIssued()
{
    FPending = TPending{FNextProbe++, {}, {}, 0};
    return FPending->Id;
}

// The probe saw the active texels; every texel a pass could change is within one texel of them,
// plus what they spread and what was written since.
void TActiveRegion::ProbeAnswered(int id, const TMyRect& active, const std::vector<TMyRect>* runs)
{
    if (!FPending || FPending->Id != id) return;
    TMyRect box = Grown(active, 1 + FPending->Grown);
    box.Union(FPending->Added);
    // Replaces the old box instead of joining it, which is how the region shrinks.
    FBox = box;
    FParts.clear();
    if (!active.IsEmpty()) {
        if (runs && !runs->empty())
            for (const TMyRect& r : *runs) AddPart(FParts, r, 1 + FPending->Grown);
        else
            AddPart(FParts, active, 1 + FPending->Grown);
    }
    // These parts already carry their growth since they were written, so the probe's growth is not
    // added again.
    for (const TPart& p : FPending->AddedParts) AddPart(FParts, p.Rect, p.Grow);
    FKnown = true;
    FPending.reset();
}

// ---- TActiveProbe ---------------------------------------------------------------------------

void TActiveProbe::Issue(TTextureOp& op, TGLTexture& mask, TGLTexture& dist0, TGLTexture& supPaint, TGLTexture& paint,
                         float alphaMode, const TMyRect& box)
{
    FFence.Reset();
    FAlphaMode = alphaMode;
    FPaintWidth = mask.Width();
    FPaintHeight = mask.Height();
    const int tw = (FPaintWidth + TileTexels - 1) / TileTexels, th = (FPaintHeight + TileTexels - 1) / TileTexels;
    // With no tiles and no fence, Answer gives an empty result at once.
    if (box.IsEmpty() || tw <= 0 || th <= 0) {
        FTileRect = {};
        return;
    }
    if (!FProgram.HasProgram()) LoadGLSLShader(FProgram, "TexSimple.vp", "ActiveTiles.fp");
    if (FTiles.Width() != tw || FTiles.Height() != th) {
        FTiles.InitFormatSize(tw, th, TGLTextureFormat::tfRGBA);
        FTiles.SetLabel("ActiveTiles");
    }
    // Rounded outwards to whole tiles: were TileTexels 16, texels 20 to 40 would become tiles 1 to
    // 3, the end exclusive.
    FTileRect = {box.Left / TileTexels, box.Top / TileTexels, (box.Right + TileTexels - 1) / TileTexels,
                 (box.Bottom + TileTexels - 1) / TileTexels};
    FTileRect.Intersect(TMyRect::Create(0, 0, tw, th));
    FProgram.OnApply = [&](TGLSLShader& sh) {
        sh.SetSampler("tMk", mask);
        sh.SetSampler("tD0", dist0);
        sh.SetSampler("tSup", supPaint);
        sh.SetSampler("tWp", paint);
        sh.SetUniform("uAlphaMode", alphaMode);
        sh.SetUniform("uTile", TileTexels);
    };
    op.SetScissorBox({FTileRect.Left, FTileRect.Top, FTileRect.GetWidth(), FTileRect.GetHeight()});
    TGLTexture* target[1] = {&FTiles};
    op.ProcessTexture(target, FProgram);
    // The lambda refers to this call's arguments and must not outlive it.
    FProgram.OnApply = nullptr;

    // Into the pixel buffer, behind a fence: the answer is picked up once the GPU is past it.
    if (FBuffer.Id() == 0) {
        GLuint id = 0;
        glGenBuffers(1, &id);
        FBuffer.Reset(id);
        glGenFramebuffers(1, &id);
        FReadFbo.Reset(id);
    }
    const GLsizeiptr bytes = GLsizeiptr(FTileRect.GetWidth()) * FTileRect.GetHeight() * 4;
    GLint previousRead = 0, previousAlignment = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FReadFbo.Id());
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, FTiles.Handle(), 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, FBuffer.Id());
    glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    // Rows must be packed without padding, as Answer indexes them by width alone.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With a pack buffer bound, the null pointer is an offset into it.
    glReadPixels(FTileRect.Left, FTileRect.Top, FTileRect.GetWidth(), FTileRect.GetHeight(), GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    FFence.Place();
}

// No value means the answer is not ready; an empty rectangle means nothing is active. The runs are
// refilled only when a value is returned.
std::optional<TMyRect> TActiveProbe::Answer(bool wait)
{
    if (FTileRect.IsEmpty() && !FFence.Placed()) {
        FRuns.clear();
        FPigmentRuns.clear();
        FPigmentBox = {};
        return TMyRect{};
    }
    if (!(wait ? FFence.Wait() : FFence.Passed())) return std::nullopt;
    FFence.Reset();
    const int w = FTileRect.GetWidth(), h = FTileRect.GetHeight();
    FBytes.resize(std::size_t(w) * std::size_t(h) * 4);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, FBuffer.Id());
    glGetBufferSubData(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(FBytes.size()), FBytes.data());
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    const TMyRect paper = TMyRect::Create(0, 0, FPaintWidth, FPaintHeight);
    // The runs of flagged tiles in one channel, in paint-map texels, and their bounding box.
    auto runsOf = [&](std::size_t channel, std::vector<TMyRect>& runs) {
        runs.clear();
        TMyRect texels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w;) {
                auto flagged = [&](int i) { return FBytes[(std::size_t(y) * std::size_t(w) + std::size_t(i)) * 4 + channel] != 0; };
                if (!flagged(x)) {
                    ++x;
                    continue;
                }
                int end = x + 1;
                while (end < w && flagged(end)) ++end;
                // The last tile can reach past the paper's edge, so the run is cut to the paper.
                const TMyRect run = TMyRect::Intersect(
                    TMyRect::Create((FTileRect.Left + x) * TileTexels, (FTileRect.Top + y) * TileTexels,
                                    (FTileRect.Left + end) * TileTexels, (FTileRect.Top + y + 1) * TileTexels),
                    paper);
                runs.push_back(run);
                texels.Union(run);
                x = end;
            }
        return texels.IsEmpty() ? TMyRect{} : texels;
    };
    FPigmentBox = runsOf(1, FPigmentRuns);
    // Channel 0 is the activity returned to the caller; channel 1 is kept only in the pigment
    // members.
    return runsOf(0, FRuns);
}

TMyRect TActiveProbe::TileBox() const
{
    if (FTileRect.IsEmpty()) return {};
    return TMyRect::Intersect(TMyRect::Create(FTileRect.Left * TileTexels, FTileRect.Top * TileTexels, FTileRect.Right * TileTexels,
                                              FTileRect.Bottom * TileTexels),
                              TMyRect::Create(0, 0, FPaintWidth, FPaintHeight));
}

} // namespace quillora
