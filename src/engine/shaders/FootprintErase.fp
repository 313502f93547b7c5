#version 330 core
// Eraser footprint in quick-stroke mode. Groups: 1 = Dist0Map (L grid), 2 = PaintMap and MaskMap
// (P grid, only with the new-stroke cache). The eraser takes water, paint and wetness away.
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
uniform sampler2D tWp;     // ping PaintMap (P)
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;
layout(location = 2) out vec4 Out2;

void main()
{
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
