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
#ifdef QUILLORA_QUICK_STROKE
uniform float uAlphaMode;     // artwork alpha mode 0..3
#endif
uniform float uStamp2D;       // the 2-D stamp is drawn instead of the tuft meshes
uniform sampler2D tStampHF;   // the stamp's height field
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;

const float MaxWater = 16.0;

#include "lib/Finite.glsl"

#include "lib/Inking.glsl"

// Share of the brush's pigment that waits for water: all of it from a wet brush. A brush below
// the dry-brush wetness lays its pigment straight onto the paper in the dry-mask pass instead
// (the same thresholds as there), so none of it waits here to be released by later water.
float WetShare() { return isnan(ws) ? 1.0 : smoothstep(0.04, 0.074, ws); }

void main()
{
    // The brush keeps the standing water under it at its wetness: a brush held still does not
    // flood the paper, and a dry brush (negative wetness) lays none. Water held in the paper
    // stays; the water pass takes up the change.
    vec4 d0 = Finite(texture(tD0, vPaper));
    vec4 water = d0;
    float inking = InkingStrength() * StampStrength();
    water.z = clamp(max(d0.z, max(ws, 0.0) * inking), 0.0, MaxWater);
    // The stroke's pigment waits in SupPaintMap (8 bit) until water takes it up.
    vec4 color = uParticle > 0.5 ? uDepositColor : uFootprintColor;
    vec4 pigment = clamp(max(Finite(texture(tSp, vPaper)), Finite(color) * inking * WetShare()), 0.0, 1.0);
    if (uOut == 2) {
        Out0 = pigment;
    } else {
        Out0 = water;
        Out1 = pigment;
    }
}
