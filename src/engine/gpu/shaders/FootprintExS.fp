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
uniform float uStamp2D;       // the 2-D stamp is drawn instead of the tuft meshes
uniform sampler2D tStampHF;   // the stamp's height field
layout(location = 0) out vec4 Out0;

// A 2-D stamp erases where its height field (red channel) reaches one half, read at the stamp's
// picture coordinate; elsewhere in its square the maps keep what they hold.
bool OutsideStamp()
{
    if (!(uStamp2D > 0.5)) return false;
    float h = texture(tStampHF, vTuft).r;
    return !(h >= 0.5);
}

void main()
{
    if (OutsideStamp()) discard;
    vec4 m = texture(tMk, vPaper);
    m.x = 0.0;
    Out0 = m;
}
