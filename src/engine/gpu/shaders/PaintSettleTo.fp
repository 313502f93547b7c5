#version 330 core
// Settling, first pass (dry-mask grid): a share of the wet pigment joins the settled paint.
// Outputs: DryPaintMap, DryAttribMap (kept). The share is p / (1 + p) of the settle proportion p
// (half at degree 0.5), all of it at degree 1, none while only the settled paint is updated.
// Pigment is moved per area: the dry-mask texels over a paint-map texel together take the share
// of that texel's pigment, so the total settled equals the total taken from the wet maps. They
// take it evenly, or, with the coverage remap on, in proportion to how the dry brush covered
// each (smooth-stepped coverage over the block's mean), so dry-brush texture settles as texture.
// Where the new pigment lands on a settled patch inside the wet area, the two glaze rather than
// stack: the paint beneath keeps the bottom multiplier of itself and the new paint the top one,
// by how fully the texel is a patch (smooth step of its settled amount between the two patch
// edges) and by how wet its paper is (smooth step of the wet state from the wet threshold over
// the wet range; a step at the threshold when the range is 0).
// Preservation: settled paint whose paper is dry enough (wet state at most the dry threshold)
// keeps itself whole under the glaze, with "thin only" only beneath thin new paint (an amount
// at most the source threshold). The coverage remap follows the dry brush only where the paper
// is at most as wet as the remap's wet threshold: wetter paper had its water carry the pigment
// across the brush's gaps, and there the share settles evenly.
in vec2 vTex;
uniform int uOut;          // 0 or 1: both outputs
uniform sampler2D tWp;     // ping PaintMap (P)
uniform sampler2D tDp;     // ping DryPaintMap (D, 8 bits)
uniform sampler2D tDa;     // ping DryAttribMap (D)
uniform sampler2D tDm;     // ping DryMaskMap (D): x apart, y dry-brush coverage
uniform sampler2D tMk;     // ping MaskMap (P): x wet
uniform vec4 uSettleRemap; // bottom multiplier, top multiplier, patch edges 0 and 1
uniform vec2 uFBRemap;     // coverage smooth-step edges; (-1, -1): settle evenly
uniform vec4 uSettle;      // settle proportion, regional, degree, settled paint only
uniform vec4 uSettleThres; // 2 x preserve + thin only, dry threshold, source threshold, remap wet threshold
uniform vec4 uSettleWet;   // degree, glaze wet threshold, glaze wet range, settled paint only
uniform float uAlphaMode;
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;

#include "lib/Finite.glsl"
#include "lib/SettledPaint.glsl"
#include "lib/Settling.glsl"

// This texel's part of its paint-map texel's pigment, times the block's texel count: 1 when
// settling evenly; with the remap, on paper no wetter than its threshold, its smooth-stepped
// coverage over the block's mean (even when no texel of the block is covered).
float CoverageWeight(ivec2 d, ivec2 p, ivec2 dSize, ivec2 pSize, float wet)
{
    vec2 e = Finite(vec4(uFBRemap, 0.0, 0.0)).xy;
    if (e.x < 0.0 || e.y < 0.0) return 1.0;
    if (wet > Finite(uSettleThres).w) return 1.0;
    ivec2 ratio = clamp(dSize / max(pSize, ivec2(1)), ivec2(1), ivec2(8));
    if (ratio.x * ratio.y == 1) return 1.0;
    ivec2 base = p * ratio;
    float sum = 0.0, own = 0.0;
    for (int j = 0; j < ratio.y; ++j)
        for (int i = 0; i < ratio.x; ++i) {
            ivec2 t = min(base + ivec2(i, j), dSize - 1);
            float c = clamp(Finite(texelFetch(tDm, t, 0)).y, 0.0, 1.0);
            float w = e.y > e.x ? smoothstep(e.x, e.y, c) : step(e.x, c);
            sum += w;
            if (t == d) own = w;
        }
    return sum > 0.0 ? own * float(ratio.x * ratio.y) / sum : 1.0;
}

void main()
{
    ivec2 d = ivec2(gl_FragCoord.xy);
    vec4 settled = PaintAbsorbance(texelFetch(tDp, d, 0));
    vec4 da = texelFetch(tDa, d, 0);
    Out1 = any(isnan(da)) || any(isinf(da)) ? vec4(0.5, 0.0, 0.0, 0.0) : da;
    float share = SettleShare();
    if (share <= 0.0) {
        Out0 = FromAbsorbance(settled);
        return;
    }
    ivec2 dSize = textureSize(tDp, 0), pSize = textureSize(tWp, 0);
    ivec2 p = CoarseTexel(d, dSize, pSize);
    // Only the paint map's pigment is on the paper. The stroke's supplement is the level its
    // standing water may still bring the paint up to, not pigment of its own: it drains away
    // with the water unreleased, and settling lowers it with the paint (the wet pass).
    vec4 wet = share * PaintAbsorbance(texelFetch(tWp, p, 0));
    float paperWet = Finite(texelFetch(tMk, p, 0)).x;
    wet *= CoverageWeight(d, p, dSize, pSize, paperWet);
    // Glazing over a settled patch inside the wet area.
    vec4 g = Finite(uSettleWet);
    float inside = g.z > 0.0 ? smoothstep(g.y, g.y + g.z, paperWet) : step(g.y, paperWet);
    vec4 r = clamp(Finite(uSettleRemap), 0.0, 1.0);
    float covered = r.w > r.z ? smoothstep(r.z, r.w, settled.a) : step(r.z, settled.a) * step(1e-6, settled.a);
    float c = inside * covered * step(1e-6, wet.a);
    // The paint beneath that is preserved keeps itself whole.
    vec4 t = Finite(uSettleThres);
    int mode = int(floor(t.x + 0.5));
    bool preserved = mode >= 2 && paperWet <= t.y && ((mode & 1) == 0 || wet.a <= t.z);
    float bottom = preserved ? 1.0 : r.x;
    // Settled paint holds at most amount 1: a fuller texel keeps its colour, not the excess.
    vec4 q = max(settled * mix(1.0, bottom, c) + wet * mix(1.0, r.y, c), vec4(0.0));
    if (q.a > 1.0) q /= q.a;
    q.rgb = min(q.rgb, vec3(q.a));
    Out0 = FromAbsorbance(q);
}
