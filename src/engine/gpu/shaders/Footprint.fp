#version 330 core
// Footprint deposition. Groups: 1 = Dist0Map (L grid), 2 = SupPaintMap (P grid).
// Surface water rises to the brush's wetness; the stroke's pigment takes the footprint colour.
in vec2 vPaper;
in vec2 vTuft;
in float vHeight;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform float uInking;     // effector group: the inking level, scene units above the paper
uniform int uStripeUse;    // tip stripes in use
uniform sampler2D tD0;     // ping Dist0Map (L): x water held, y u_x, z surface water, w u_y
uniform sampler2D tDm;     // ping DryMaskMap (D): x apart, y dry-brush coverage
uniform float ws;          // new-stroke wetness: water a deposit lays; negative for a dry brush
uniform float uWetMaskThres;
uniform vec2 uAdjOffset;   // pigment-adjuster offset, scene units
uniform sampler2D tSp;     // SupPaintMap before this pass (P)
uniform vec4 uDepositColor;   // premultiplied deposit colour (sprayer, thin stripes)
uniform float uParticle;      // an ink drop is drawn: it lays the deposit colour
uniform vec4 uFootprintColor; // eased colour along the bristles
uniform vec2 uSideSpread;     // side-stroke degree, tip spread
uniform vec4 uTipColor;
uniform vec3 uPush;           // pusher flag, push direction (x, z)
uniform float uAlphaMode;     // artwork alpha mode 0..3
uniform sampler2D tWp;        // PaintMap (P): the pigment already on the paper
uniform float uStamp2D;       // the 2-D stamp is drawn instead of the tuft meshes
uniform sampler2D tStampHF;   // the stamp's height field
uniform float uLockState;     // 2: the wet area is locked (Ctrl not held): the brush lays nothing outside it
uniform sampler2D tMk;        // MaskMap (P): x wet
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;

const float MaxWater = 16.0;

#include "lib/Finite.glsl"

#include "lib/Inking.glsl"

// Share of the brush's pigment that waits for water: all of it from a wet brush. A brush below
// the dry-brush wetness lays its pigment straight onto the paper in the dry-mask pass instead
// (the same thresholds as there), so none of it waits here to be released by later water.
float WetShare() { return isnan(ws) ? 1.0 : smoothstep(0.04, 0.074, ws); }

// Where the footprint's edge meets dry paper, the bristles touch the dry fibres that start there,
// and those draw water straight from the brush: the edge gets more standing water than the body,
// water of its own for the fibres to wick on along themselves. 1 where paper this many water
// cells away, to any side, is still dry and holds none of the stroke's pigment.
const float EdgeWater = 1.0;     // extra standing water at the edge, in units of the wetness
const float EdgeReach = 2.0;     // water cells
const float DryPaper = 0.004;    // water below which paper is dry (as the wet-front pass)

float AtDryEdge()
{
    vec2 cell = EdgeReach / vec2(max(textureSize(tD0, 0), ivec2(1)));
    float edge = 0.0;
    for (int i = 0; i < 4; ++i) {
        vec2 q = vPaper + cell * vec2(i == 0 ? 1.0 : (i == 1 ? -1.0 : 0.0), i == 2 ? 1.0 : (i == 3 ? -1.0 : 0.0));
        vec4 d = Finite(texture(tD0, q));
        bool dry = max(d.x, 0.0) + max(d.z, 0.0) < DryPaper && !(texture(tSp, q).a > 0.0);
        edge = max(edge, dry ? 1.0 : 0.0);
    }
    return edge;
}

// The stroke's pigment laid over the dry paint under the brush (premultiplied, as SupPaintMap
// holds it): absorbances add, at most one; the amount at least the largest absorbance. Once
// written, the later frames of the stroke keep it (it is at least what the brush lays alone).
vec4 OverDryPaint(vec4 pigment, vec4 laid)
{
    vec4 under = Finite(texture(tWp, vPaper));
    vec4 a = clamp(uAlphaMode < 0.5 ? vec4(1.0 - under.rgb, under.a) : vec4(under.a - under.rgb, under.a), 0.0, 1.0);
    if (!(a.a > 1e-3)) return pigment;
    vec4 b = clamp(vec4(laid.a - laid.rgb, laid.a), 0.0, 1.0);
    vec4 sum = min(a + b, 1.0);
    sum.a = max(sum.a, max(sum.r, max(sum.g, sum.b)));
    return clamp(vec4(sum.a - sum.rgb, sum.a), 0.0, 1.0);
}

void main()
{
    // The brush keeps the standing water under it at its wetness: a brush held still does not
    // flood the paper, and a dry brush (negative wetness) lays none. Water held in the paper
    // stays; the water pass takes up the change.
    vec4 d0 = Finite(texture(tD0, vPaper));
    vec4 water = d0;
    float inking = InkingStrength() * StampStrength();
    // A locked wet area takes the stroke only inside itself: outside, paper and mask stay as they are.
    if (uLockState > 1.5 && Finite(texture(tMk, vPaper)).x < 0.5) inking = 0.0;
    water.z = clamp(max(d0.z, max(ws, 0.0) * inking * (1.0 + EdgeWater * AtDryEdge())), 0.0, MaxWater);
    // The stroke's pigment waits in SupPaintMap (8 bit) until water takes it up.
    vec4 color = uParticle > 0.5 ? uDepositColor : uFootprintColor;
    vec4 laid = Finite(color) * WetShare();
    vec4 pigment = clamp(max(Finite(texture(tSp, vPaper)), laid * inking), 0.0, 1.0);
    // Glazing: where the brush reaches dry paper that holds paint, its pigment comes on top of
    // what lies there; the water then takes up both together (in absorbance), so a second pass
    // darkens a dry first one, of the same colour as of another.
    if (inking > 0.0 && laid.a > 0.0 && max(d0.x, 0.0) + max(d0.z, 0.0) < DryPaper) pigment = OverDryPaint(pigment, laid);
    if (uOut == 2) {
        Out0 = pigment;
    } else {
        Out0 = water;
        Out1 = pigment;
    }
}
