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

void main()
{
    vec4 m = texture(tMk, vPaper);
    m.x = max(m.x, max(ws, 0.0) * InkingStrength());
    Out0 = m;
}
