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

#include "lib/Inking.glsl"

void main()
{
    vec4 m = texture(tMk, vPaper);
    m.x = max(m.x, max(ws, 0.0) * InkingStrength() * StampStrength());
    Out0 = m;
}
