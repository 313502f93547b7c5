#version 330 core
// Exchange between the wet paint and the damp paint it lies on (P grid). Where the water exceeds
// the threshold, a share of the difference moves each way, so the two together keep their
// pigment. Outputs: PaintMap, DampPaintMap.
in vec2 vTex;
uniform sampler2D tWp;     // ping PaintMap (P)
uniform sampler2D tDd;     // ping DampPaintMap (P)
uniform sampler2D tD0;     // ping Dist0Map (L): x rho, z surface water
uniform vec2 uExchange;    // share per pass, water threshold
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;

#include "lib/Finite.glsl"

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 wet = Finite(texelFetch(tWp, p, 0));
    vec4 damp = Finite(texelFetch(tDd, p, 0));
    vec4 d0 = Finite(texture(tD0, vTex));
    float water = max(d0.x, 0.0) + max(d0.z, 0.0);
    float share = water > uExchange.y ? clamp(uExchange.x, 0.0, 0.5) : 0.0;
    vec4 moved = share * (damp - wet);
    Out0 = wet + moved;
    Out1 = damp - moved;
}
