#version 330 core
// Settling, second pass: the settled share leaves the wet maps. Outputs: group 1 (paint grid)
// PaintMap, MaskMap (kept), SupPaintMap; group 2 (lattice) AggreMap (kept). The share is the one
// of the first pass; the water stays, so the paper stays as wet as it was.
in vec2 vTex;
uniform int uOut;          // 0: all four; 1: paint-grid group; 2: AggreMap alone, from location 0
uniform sampler2D tWp;     // ping PaintMap (P)
uniform sampler2D tMk;     // ping MaskMap (P)
uniform sampler2D tSp;     // SupPaintMap (P)
uniform sampler2D tAg;     // ping AggreMap (L)
uniform vec4 uSettle;      // settle proportion, regional, degree, settled paint only
uniform float uAlphaMode;
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;
layout(location = 2) out vec4 Out2;
layout(location = 3) out vec4 Out3;

#include "lib/Finite.glsl"
#include "lib/SettledPaint.glsl"
#include "lib/Settling.glsl"

void main()
{
    ivec2 t = ivec2(gl_FragCoord.xy);
    if (uOut == 2) {
        Out0 = Finite(texelFetch(tAg, t, 0));
        return;
    }
    float keep = 1.0 - SettleShare();
    Out0 = FromAbsorbance(keep * PaintAbsorbance(texelFetch(tWp, t, 0)));
    Out1 = Finite(texelFetch(tMk, t, 0));
    Out2 = Stored8(keep * PaintAbsorbance(texelFetch(tSp, t, 0)));
    Out3 = Finite(texelFetch(tAg, t, 0));
}
