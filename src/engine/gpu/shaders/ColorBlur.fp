#version 330 core
// Blur of wet colour (P grid): pigment diffuses between wet neighbours (one flux per face, so
// the total stays); dry texels neither give nor take. Outputs: PaintMap, MaskMap (unchanged).
in vec2 vTex;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform sampler2D tWp;     // ping PaintMap (P)
uniform sampler2D tMk;     // ping MaskMap (P): x wet
uniform vec4 uLp;
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;

const float Rate = 0.1;  // per face and pass: four faces stay well under the texel's content

#include "lib/Finite.glsl"

void main()
{
    ivec2 size = textureSize(tWp, 0);
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 c = Finite(texelFetch(tWp, p, 0));
    vec4 m = Finite(texelFetch(tMk, p, 0));
    vec4 next = c;
    if (m.x >= 0.5) {
        for (int i = 0; i < 4; ++i) {
            ivec2 n = p + ivec2(i == 0 ? 1 : (i == 1 ? -1 : 0), i == 2 ? 1 : (i == 3 ? -1 : 0));
            if (any(lessThan(n, ivec2(0))) || any(greaterThanEqual(n, size)) || texelFetch(tMk, n, 0).x < 0.5) continue;
            next += Rate * (Finite(texelFetch(tWp, n, 0)) - c);
        }
    }
    Out0 = next;
    Out1 = m;
}
