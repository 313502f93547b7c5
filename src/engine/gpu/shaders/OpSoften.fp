#version 330 core
// Softens the slow flow aggregate (L grid): a texel whose aggregate speed differs from its
// neighbourhood's mean by more than the threshold moves halfway to the mean.
in vec2 vTex;
uniform sampler2D tAg;     // ping AggreMap (L)
uniform float uThres;      // speed difference left alone
uniform vec2 uPp;
out vec4 FragColor;

#include "lib/Finite.glsl"

void main()
{
    ivec2 size = textureSize(tAg, 0);
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 c = Finite(texelFetch(tAg, p, 0));
    vec4 sum = vec4(0.0);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum += Finite(texelFetch(tAg, clamp(p + ivec2(dx, dy), ivec2(0), size - 1), 0));
    vec4 mean = sum / 9.0;
    FragColor = abs(c.x - mean.x) > uThres ? mix(c, mean, 0.5) : c;
}
