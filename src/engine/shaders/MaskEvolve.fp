#version 330 core
// Wet-mask evolution. Groups: 1 = MaskMap (P grid), 2 = SeepMap (L grid).
// Stand-in: a cell is wet while it holds water; the highest water is kept.
in vec2 vTex;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform sampler2D tMk;     // ping MaskMap (P): x wet, y highest water, z touched, w age
uniform sampler2D tD0;     // ping Dist0Map (L)
uniform sampler2D tSup;    // SupPaintMap (P)
uniform sampler2D tWp;     // ping PaintMap (P)
uniform sampler2D tDd;     // DisorderMap
uniform vec2 uPp;          // paint-map texel
uniform vec2 uDisorderScale;
uniform vec2 uPinningScale;
uniform vec2 uPinning;
uniform vec2 uEvap;        // surface, boundary evaporation
uniform vec3 uFlowLayer;   // flow-layer capacity, colour seep, brush without colour
uniform vec4 uBlur;        // 0, blur passes, wetness threshold, blur enabled
uniform vec3 uRhoRemap;
uniform float uSpeedMod;
uniform vec2 uSync;        // synchronisation threshold and f0 multiplier (0 when not a sync step)
uniform int uEraserOnActive;
uniform vec4 uBg;          // hindrance base, disorder, upper limit, pigment
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;

void main()
{
    vec4 m = texture(tMk, vTex);
    vec4 d0 = texture(tD0, vTex);
    float water = max(d0.x, 0.0) + max(d0.z, 0.0);
    vec4 mask = vec4(water > 1e-4 ? 1.0 : 0.0, max(m.y, d0.x), m.z, m.w);
    vec4 seep = vec4(clamp(water, 0.0, 1.0), 0.0, 0.0, 0.0);
    if (uOut == 2) {
        Out0 = seep;
    } else {
        Out0 = mask;
        Out1 = seep;
    }
}
