#version 330 core
// Lite footprint: one output, MaskMap (P grid): the water rises to the brush's wetness.
in vec2 vPaper;
in vec2 vTuft;
in float vHeight;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform float uInking;     // effector group: the inking level, scene units above the paper
uniform int uStripeUse;
uniform sampler2D tMk;     // ping MaskMap (P): the lite modes keep their water here (x)
uniform sampler2D tDm;     // ping DryMaskMap (D)
uniform float ws;          // new-stroke wetness
uniform float uStamp2D;       // the 2-D stamp is drawn instead of the tuft meshes
uniform sampler2D tStampHF;   // the stamp's height field
layout(location = 0) out vec4 Out0;

// How strongly a bristle fragment deposits, by its height above the paper (vHeight, scene units,
// the paper at 0): fully at or below the paper, fading to nothing at the brush's inking level
// above it. The brush's own meshes lie at or below the paper; a stand-in held just above it
// still deposits nearly fully.
float InkingStrength()
{
    float level = isnan(uInking) || isinf(uInking) ? 0.0 : uInking;
    if (isnan(vHeight)) return 0.0;
    return 1.0 - smoothstep(0.0, max(level, 1e-6), vHeight);
}

// The 2-D stamp deposits by its height field (red channel, 0..1), read at the stamp's picture
// coordinate; the tuft meshes deposit wherever they lie.
float StampStrength()
{
    if (!(uStamp2D > 0.5)) return 1.0;
    float h = texture(tStampHF, vTuft).r;
    return isnan(h) ? 0.0 : clamp(h, 0.0, 1.0);
}

void main()
{
    vec4 m = texture(tMk, vPaper);
    m.x = max(m.x, max(ws, 0.0) * InkingStrength() * StampStrength());
    Out0 = m;
}
