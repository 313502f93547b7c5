#version 330 core
// Lite eraser and pigment-adjuster footprint: one output, MaskMap (P grid): the texels dry.
in vec2 vPaper;
in vec2 vTuft;
in float vHeight;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform float uInking;     // effector group
uniform int uStripeUse;
uniform sampler2D tMk;     // ping MaskMap (P): the lite modes keep their water here (x)
uniform sampler2D tDm;     // ping DryMaskMap (D)
uniform float ws;          // new-stroke wetness
layout(location = 0) out vec4 Out0;

void main()
{
    vec4 m = texture(tMk, vPaper);
    m.x = 0.0;
    Out0 = m;
}
