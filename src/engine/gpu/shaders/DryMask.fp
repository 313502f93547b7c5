#version 330 core
// Dry-mask pass: DryMaskMap (D grid; x apart value, y dry-brush coverage, 0 where no dry brush
// passed) and, while the brush is dry, DryPaintMap (D grid, 8 bits: the settled paint). A brush
// low on water does not wet the paper evenly: each bristle either touches or skips, so the mark
// is a set of streaks along the path. The bristle a fragment belongs to is the tuft surface
// coordinate across the tuft (vTuft.x): the same bristle marks the same line as the brush moves,
// which is what draws the streaks. A wet brush only fills the coverage of dry-brush marks it
// passes over.
//
// The lite modes keep no pigment in water: their one ink is this coverage (shown in the layer's
// single colour), so there a wet brush inks all it touches as well.
//
// A dry brush lays no water, so its pigment has nothing to travel in: the bristles that touch
// leave it on the paper at once, as settled paint, on the paper's fibres they reach: the peaks
// always, the valleys only under bristles that press firmly. It never enters the water maps and
// never moves.
in vec2 vPaper;
in vec2 vTuft;
in float vHeight;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform float uInking;     // effector group: the inking level, scene units above the paper
uniform vec3 uStripe;      // stripe value, low and high thresholds
uniform vec3 uFeibaiNow;   // bulk variation, side streakiness, aparture
uniform vec3 uFeibaiBefore;
uniform vec4 uStreakScale; // streak range (low, high), texture scale (x, y)
uniform vec4 uBrushParam;  // first root (x, -z), footprint pattern, footprint scale
uniform vec2 uFBpw;
uniform sampler2D tSn;     // smooth noise
uniform vec2 uFs;          // tip split width, split value
uniform float uStamp2D;
uniform sampler2D tTuftColor;
uniform sampler2D tDryMap;
uniform float uHairMapScale;
uniform sampler2D tDm;     // ping DryMaskMap (D): x apart, y dry-brush coverage
uniform float uMeshPhase;  // 0 link mesh, 1 main mesh, 2 main mesh in a stroke's first frame
uniform float uAcc;        // deposit acceleration
uniform int uSprayerOn;
uniform float uRidgeMode;
uniform float uMax;
uniform int uInitialDab;
uniform float uSplitOn;
uniform vec2 uApartScale;
uniform float ws;          // new-stroke wetness: at most 0.04 for a dry brush, 0.074 and up for a wet one
uniform sampler2D tStampHF; // the 2-D stamp's height field (while uStamp2D is on)
uniform sampler2D tDp;     // ping DryPaintMap (D, 8 bits): settled paint, alpha-mode encoded
uniform vec4 uFootprintColor; // the brush's premultiplied colour along the bristles
uniform float uAlphaMode;  // artwork alpha mode: 0 alpha from RGB, 1.. premultiplied
uniform sampler2D uPf;     // paper height field (r, repeating), placed as the display places it
uniform vec4 uPaperMap;    // paper mapping (scale x, scale y, ...)
uniform int uPaperSwap;
uniform vec2 uPaperShift;
uniform float uLite;       // 1 in the lite modes: the coverage is the ink
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;

// Streak cells around the tuft per unit of the dry texture scale.
const float BristlesPerScale = 8.0;
// How far a fully dry brush lowers the bristle noise: about a third of the bristles then skip.
const float DrySkip = 0.3;
// The least coverage a dry brush leaves: a gap between bristles still records that it passed.
const float GapCoverage = 1.0 / 255.0;

float Hash11(float p)
{
    p = fract(p * 0.1031);
    p *= p + 33.33;
    p *= p + p;
    return fract(p);
}

// Value noise along the bristles' coordinate: one value per bristle cell, smoothly joined.
float BristleNoise(float u)
{
    float i = floor(u), f = fract(u);
    return mix(Hash11(i), Hash11(i + 1.0), smoothstep(0.35, 0.65, f));
}

// How strongly a bristle's own run of paint varies along the stroke, and how long its runs are:
// the paper's coordinate scaled so that the smooth noise's blobs fall about half a brush width
// apart along a stroke.
const float RunDepth = 2.0;
const float RunScale = 0.6;
const float ClumpShare = 0.5;

// A bristle cell's run of paint at this point of the paper.
float CellRun(float cell)
{
    vec2 patch = vec2(Hash11(cell + 13.0), Hash11(cell + 71.0));
    return texture(tSn, vPaper * RunScale + patch).r;
}
float BristleRun(float u)
{
    float i = floor(u), f = fract(u);
    return mix(CellRun(i), CellRun(i + 1.0), smoothstep(0.35, 0.65, f));
}

#include "lib/Inking.glsl"

#include "lib/Finite.glsl"

// Settled paint as absorbance per channel and amount: premultiplied paint (colour x amount,
// amount) absorbs amount - colour x amount; with alpha from RGB the map holds the colour seen
// over white, so it absorbs 1 - colour.
vec4 ToAbsorbance(vec4 p)
{
    return uAlphaMode < 0.5 ? vec4(1.0 - p.rgb, p.a) : vec4(p.a - p.rgb, p.a);
}
vec4 FromAbsorbance(vec4 q)
{
    return uAlphaMode < 0.5 ? vec4(1.0 - q.rgb, q.a) : vec4(q.a - q.rgb, q.a);
}

// How deep into the paper's relief a bristle reaches, as a share of the height range, when it
// touches fully; a bristle that barely touches inks only the highest fibres.
const float DryReach = 0.8;
const float PeakSoftness = 0.08;

// Paper texture coordinate of a paper position: the mapping's scales (an unset mapping shows the
// height field once over the paper), then shift and swap.
vec2 PaperTexCoord(vec2 tex)
{
    vec2 scale = uPaperMap.x > 0.0 ? vec2(uPaperMap.x, uPaperMap.y > 0.0 ? uPaperMap.y : uPaperMap.x) : vec2(1.0);
    vec2 t = tex * scale + uPaperShift;
    return uPaperSwap != 0 ? t.yx : t;
}

// Share of the paper under the fragment that a bristle touching this firmly (0..1) reaches.
float PeakShare(float firm)
{
    float h = texture(uPf, PaperTexCoord(vPaper)).r;
    h = isnan(h) ? 0.5 : clamp(h, 0.0, 1.0);
    float lowest = 1.0 - DryReach * firm;
    return smoothstep(lowest - PeakSoftness, lowest + PeakSoftness, h);
}

// The settled paint with a dry deposit of `share` of the brush's colour laid on it. Each channel
// keeps the larger absorbance: a bristle passing again over its own mark (the brush's footprints
// overlap from frame to frame) adds nothing, and a colour laid over another darkens it.
vec4 LayDry(vec4 settled, float share)
{
    vec4 brush = clamp(Finite(uFootprintColor), 0.0, 1.0);
    vec4 laid = vec4(max(brush.a - brush.rgb, 0.0), brush.a) * share;
    vec4 q = max(clamp(ToAbsorbance(settled), 0.0, 1.0), laid);
    q.rgb = min(q.rgb, vec3(q.a));
    return clamp(FromAbsorbance(q), 0.0, 1.0);
}

void main()
{
    vec4 dm = texture(tDm, vPaper);
    for (int i = 0; i < 4; ++i)
        if (isnan(dm[i]) || isinf(dm[i])) dm[i] = i == 0 ? 0.5 : 0.0;
    vec4 empty = uAlphaMode < 0.5 ? vec4(1.0, 1.0, 1.0, 0.0) : vec4(0.0);
    vec4 dp = texture(tDp, vPaper);
    dp = any(isnan(dp)) || any(isinf(dp)) ? empty : dp;
#ifdef QUILLORA_WET_BRUSH
    // The wet brush's variant, bound only while ws is at least 0.075, past the end of the dry
    // rule below (0.074), where its dryness is 0 for every fragment: the same results from the
    // wet brush's part alone, without the streaks' reads.
    float dryness = 0.0;
#else
    float dryness = 1.0 - smoothstep(0.04, 0.074, isnan(ws) ? 1.0 : ws);
#endif
    if (uSprayerOn != 0) {
        Out0 = dm;
        Out1 = dp;
        return;
    }
    if (dryness <= 0.0) {
        // A wet brush wets all it touches: its water and pigment reach the fibres an earlier dry
        // brush skipped, so where it inks, the dry brush's partial coverage becomes full (its
        // pigment already lies on the peaks it reached). Paper no dry brush passed stays 0,
        // except in the lite modes, where the wet brush's mark is the ink itself.
        float inking = InkingStrength() * StampStrength();
        if ((dm.y > 0.0 || uLite > 0.5) && inking > 0.0) dm.y = clamp(max(dm.y, inking), 0.0, max(uMax, GapCoverage));
        Out0 = dm;
        Out1 = dp;
        return;
    }
    vec2 scale = max(abs(uStreakScale.zw), vec2(0.1)) * (1.0 + max(uFBpw, vec2(-0.9)));
    float across = fract(vTuft.x);  // around the tuft: the coordinate wraps
    float n = 0.65 * BristleNoise(across * scale.x * BristlesPerScale) +
              0.35 * BristleNoise(across * scale.y * BristlesPerScale * 2.7 + 17.0);
    // The brush's bulk variation lets whole groups of bristles lift and land along the stroke.
    n += (texture(tSn, vPaper * 3.0).r - 0.5) * clamp(uFeibaiNow.x, 0.0, 1.0);
    // Each bristle runs out of paint and picks some up again from its neighbours along the way:
    // a slow variation of its own over the paper (its own patch of the smooth noise, joined
    // across neighbouring bristles as the streaks are), so its streak starts, stops, merges and
    // thins along the stroke, follows the brush's path and differs from stroke to stroke.
    // Part of it is shared by neighbouring bristles (a clump lifts together), so where the tuft
    // turns and many bristles pass over the same paper the mark still breaks.
    float clump = texture(tSn, vPaper * (1.7 * RunScale) + vec2(0.37, 0.61)).r;
    n += RunDepth * (mix(BristleRun(across * scale.x * BristlesPerScale), clump, ClumpShare) - 0.5) * dryness;
    // The drier the brush, the more bristles run out and skip.
    n -= DrySkip * dryness;
    float lo = uStreakScale.x, hi = max(uStreakScale.y, uStreakScale.x + 1e-3);
    float firm = smoothstep(lo, hi, n) * InkingStrength() * StampStrength();
    float touched = max(firm, GapCoverage);
    float coverage = mix(1.0, touched, dryness);
    dm.y = clamp(max(dm.y, coverage), 0.0, max(uMax, GapCoverage));
    Out0 = dm;
    Out1 = LayDry(dp, firm * PeakShare(firm) * dryness);
}
