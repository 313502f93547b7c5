#version 330 core
// Flow mask, second program (F grid): the velocity map FlowMaskVelMap from the direction field.
// The field diffuses by the diffuse multiplier (a share of its four neighbours' mean), and a
// speed below the threshold (x 0.001) stops. While padding (uFM2.y = 1) a texel without a field
// takes the mean of its neighbours that have one, so every pad round grows the field by a texel
// into the empty parts. Output (velocity x, velocity y, speed, 1 where a field exists).
in vec2 vTex;
uniform sampler2D tFM;      // ping FlowMaskMap (F)
uniform sampler2D tFMV;     // ping FlowMaskVelMap (F)
uniform vec4 uFM2;          // threshold, pad flag, two spare values
uniform vec2 uConst;        // threshold unit, diffuse multiplier
uniform vec2 uPp;           // one texel of F
out vec4 FragColor;

#include "lib/Finite.glsl"

vec4 Field(vec2 at) { return uFM2.y > 0.5 ? Finite(texture(tFMV, at)) : Finite(texture(tFM, at)); }

void main()
{
    vec4 c = Field(vTex);
    vec4 n[4] = vec4[4](Field(vTex + vec2(uPp.x, 0.0)), Field(vTex - vec2(uPp.x, 0.0)), Field(vTex + vec2(0.0, uPp.y)),
                        Field(vTex - vec2(0.0, uPp.y)));
    vec2 mean = vec2(0.0);
    float count = 0.0;
    for (int i = 0; i < 4; ++i) {
        bool has = n[i].w > 0.5;
        mean += has ? n[i].xy : vec2(0.0);
        count += has ? 1.0 : 0.0;
    }
    vec2 v = c.xy;
    if (uFM2.y > 0.5) {
        // Padding: fill the empty texels from their neighbours, leave the field as it is.
        if (c.w <= 0.5 && count > 0.0) v = mean / count;
    } else {
        float k = clamp(uConst.y * 0.25, 0.0, 1.0);
        v = mix(v, (v * (4.0 - count) + mean) / 4.0, k);
        if (length(v) < max(uFM2.x, 0.0) * uConst.x) v = vec2(0.0);
    }
    float speed = length(v);
    FragColor = vec4(v, speed, speed > 0.0 || (uFM2.y > 0.5 && c.w > 0.5) ? 1.0 : 0.0);
}
