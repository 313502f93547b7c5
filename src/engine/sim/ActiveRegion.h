#pragma once
// The part of the paper the water and pigment passes must cover.
//
// A texel that is dry, holds no water (nor speed) in its water cell, has no wet neighbour and
// carries no wet-front bookkeeping is left exactly as it is by the wet-front, colour and water
// passes. So rendering those passes over a box that holds every other texel, with a margin of
// what one step can spread, gives the same maps, bit for bit, as rendering them over the whole
// paper; on a sheet that is mostly dry it costs a fraction.
//
// TActiveRegion keeps that box on the CPU: it grows by what each pass can spread, takes in the
// rectangles other passes write, and shrinks to what a probe of the maps found active when the
// probe's answer comes back, a step or more later (nothing waits for a read-back). A write to
// the maps that the simulation did not account for (an upload, an undo, a layer load) makes the
// box unknown, that is the whole paper, until the next probe answers.
//
// Within the box, the region is kept as the rectangles it is made of (the runs of active tiles a
// probe saw, and what passes wrote since, each grown by what was spread since): a wet ring or a
// stroke along a curve covers a fraction of its box, and the passes draw only bands of those
// rectangles (Rects()).
//
// TActiveProbe is the GPU side: one flag per tile of the paint map, rendered over the box and
// read back through a pixel-buffer object behind a fence.

#include "foundation/MyRect.h"
#include "gl/GLFence.h"
#include "gl/GLName.h"
#include "gl/GLSLShader.h"
#include "gl/GLTexture.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillora {

class TTextureOp;

class TActiveRegion {
public:
    // A paper of that many paint-map texels; the box is unknown.
    void Reset(int width, int height);
    bool Fits(int width, int height) const { return width == FWidth && height == FHeight; }
    // Something changed the maps behind the simulation's back: whole paper until the next probe.
    void Invalidate();
    bool Known() const { return FKnown; }
    // The box (paint-map texels) the passes must cover now: the whole paper while unknown.
    TMyRect Box() const;
    // The same region as rectangles that do not overlap, each `margin` texels larger than the
    // region needs, within the paper: bands of Band rows, a run of the region per band (runs
    // closer than MergeGap joined), bands with the same runs joined. The whole paper while
    // unknown; none when nothing is active.
    std::vector<TMyRect> Rects(int margin = 0) const;
    // 16 rows: a stroke's curved trail or a round wash drawn in 32-row bands spent about half
    // its texels on dry paper within each band's widest run; at 8 rows the extra draws cost
    // the CPU rasteriser more than the texels they spare.
    static constexpr int Band = 16;
    static constexpr int MergeGap = 16;
    // A pass wrote `rect` (paint-map texels): activity may start anywhere in it.
    void AddWritten(const TMyRect& rect);
    // A pass ran that spreads activity by up to `texels` (the wet front by one texel, water by a
    // water cell).
    void Grow(int texels);

    // A probe of the maps as they are now was issued; its number.
    int ProbeIssued();
    // Whether a probe is waiting for its answer.
    bool ProbePending() const { return FPending.has_value(); }
    int PendingProbe() const { return FPending ? FPending->Id : -1; }
    // The answer of probe `id`: the bounding box (paint-map texels) of the active texels it saw,
    // empty when there were none. An answer older than the last invalidation is dropped.
    // `runs`, when given, are the active texels more closely (inside `active`; every active
    // texel lies in one of them).
    void ProbeAnswered(int id, const TMyRect& active, const std::vector<TMyRect>* runs = nullptr);

    // The highest content serial of the maps when the region last accounted for them.
    bool Untouched(std::uint64_t serial) const { return serial == FSerial; }
    void AccountFor(std::uint64_t serial) { FSerial = serial; }

private:
    TMyRect Whole() const { return TMyRect::Create(0, 0, FWidth, FHeight); }
    TMyRect Grown(TMyRect r, int texels) const;
    // A rectangle of the region: `Rect` grown by `Grow` texels (within the paper).
    struct TPart {
        TMyRect Rect;
        int Grow = 0;
    };
    static void AddPart(std::vector<TPart>& parts, const TMyRect& rect, int grow);

    int FWidth = 0, FHeight = 0;
    bool FKnown = false;
    TMyRect FBox;
    std::vector<TPart> FParts;  // while known: the region, inside FBox
    std::uint64_t FSerial = 0;
    struct TPending {
        int Id = 0;
        TMyRect Added;   // written since the probe, with its own growth
        std::vector<TPart> AddedParts;  // the same, rectangle by rectangle
        int Grown = 0;   // texels of growth since the probe
    };
    std::optional<TPending> FPending;
    int FNextProbe = 1;
};

// Renders the activity flags of the tiles under a box and reads them back without waiting.
class TActiveProbe {
public:
    static constexpr int TileTexels = 4;  // paint-map texels per tile side

    // Flags the tiles under `box` (paint-map texels) from the maps given; the answer is ready
    // when Answer() returns it. Needs the context; compiles its program on first use. The
    // pigment flags read `paint` as the colour passes of that alpha mode do.
    void Issue(TTextureOp& op, TGLTexture& mask, TGLTexture& dist0, TGLTexture& supPaint, TGLTexture& paint, float alphaMode,
               const TMyRect& box);
    // The bounding box (paint-map texels) of the active tiles of the last probe, once the GPU
    // has finished it; nothing while it has not. With `wait`, blocks until it has.
    std::optional<TMyRect> Answer(bool wait = false);
    // The runs of active tiles (paint-map texels, one rectangle per run along a row of tiles) of
    // the answer Answer() last returned.
    const std::vector<TMyRect>& AnswerRuns() const { return FRuns; }
    // Of the same answer, the tiles holding pigment the colour passes could move: their bounding
    // box and runs (paint-map texels; inside the box probed, which TileBox() gives), and the
    // alpha mode they were read in.
    const TMyRect& PigmentBox() const { return FPigmentBox; }
    const std::vector<TMyRect>& PigmentRuns() const { return FPigmentRuns; }
    TMyRect TileBox() const;
    float AlphaMode() const { return FAlphaMode; }
    void Cancel() { FFence.Reset(); }

private:
    TGLSLShader FProgram{"ShActiveTiles"};
    TGLTexture FTiles;
    TGLName<TBufferKind> FBuffer;
    TGLName<TFramebufferKind> FReadFbo;
    TGLFence FFence;
    TMyRect FTileRect;   // tiles read back
    int FPaintWidth = 0, FPaintHeight = 0;
    std::vector<std::uint8_t> FBytes;
    std::vector<TMyRect> FRuns, FPigmentRuns;
    TMyRect FPigmentBox;
    float FAlphaMode = 0.0f;
};

} // namespace quillora
