#version 330 core
// Eraser footprint. Groups: 1 = Dist0Map (L grid), 2 = PaintMap and MaskMap (P grid, only while
// the view cache renders new strokes apart). The eraser takes water, paint and wetness away.
in vec2 vPaper;
in vec2 vTuft;
in float vHeight;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform float uInking;     // effector group
uniform int uStripeUse;    // tip stripes in use
uniform sampler2D tD0;     // ping Dist0Map (L): x water held, y u_x, z surface water, w u_y
uniform sampler2D tDm;     // ping DryMaskMap (D): x apart, y dry-brush coverage
uniform float ws;          // new-stroke wetness: water a deposit lays; negative for a dry brush
uniform float uWetMaskThres;
uniform vec2 uAdjOffset;   // pigment-adjuster offset, scene units
#ifdef QUILLORA_QUICK_STROKE
uniform sampler2D tWp;     // ping PaintMap (P)
#endif
uniform float uStamp2D;       // the 2-D stamp is drawn instead of the tuft meshes
uniform sampler2D tStampHF;   // the stamp's height field
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;
layout(location = 2) out vec4 Out2;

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
    vec4 d0 = texture(tD0, vPaper);
    vec4 water = vec4(0.0, d0.y, 0.0, d0.w);  // the eraser takes the water away
    if (uOut == 2) {
        Out0 = vec4(0.0);  // PaintMap
        Out1 = vec4(0.0);  // MaskMap: dry
    } else {
        Out0 = water;
        Out1 = vec4(0.0);
        Out2 = vec4(0.0);
    }
}
