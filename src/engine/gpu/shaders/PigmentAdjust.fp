#version 330 core
// Pigment adjuster stamp: the wet paint under the stamp grows denser (darken: adjust x above 1)
// or thinner (lighten: below 1, never below none) by the rework share. Outputs: PaintMap (P);
// AggreMap (L), passed through unchanged (the adjuster keeps the water's history).
in vec2 vPaper;
in vec2 vTuft;
uniform int uOut;           // 0: both outputs; k: output k alone, from location 0
uniform sampler2D tWp;      // ping PaintMap (P)
uniform sampler2D tModMap;  // ping AggreMap (L)
uniform vec2 uAdjust;
uniform float uPressure;
uniform float uAlphaMode;
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;

#include "lib/Finite.glsl"
#include "lib/SettledPaint.glsl"
#include "lib/Stamp.glsl"

void main()
{
    // Written on its own grid (or with the paint when the grids agree): texel for texel.
    vec4 aggre = texelFetch(tModMap, ivec2(gl_FragCoord.xy), 0);
    if (uOut == 2) {
        Out0 = aggre;
        return;
    }
    vec4 paint = texelFetch(tWp, ivec2(gl_FragCoord.xy), 0);
    float share = ReworkShare(uAdjust, uPressure, vTuft);
    // Untouched texels pass bit for bit.
    Out0 = share > 0.0 ? FromAbsorbance(PaintAbsorbance(paint) * mix(1.0, max(uAdjust.x, 0.0), share)) : paint;
    Out1 = aggre;
}
