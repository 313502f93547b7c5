#version 330 core
// Lite wet-mask evolution: one output, MaskMap (P grid). Stand-in: plain diffusion of the
// wetness (x) with closed edges, so the total stays.
in vec2 vTex;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform sampler2D tMk;
uniform sampler2D tDd;
uniform vec2 uPp;
uniform vec2 uDisorderScale;
uniform vec2 uPinningScale;
uniform vec2 uPinning;
uniform vec2 uEvap;
layout(location = 0) out vec4 Out0;

float Wet(ivec2 p) { return texelFetch(tMk, clamp(p, ivec2(0), textureSize(tMk, 0) - 1), 0).x; }

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 c = texelFetch(tMk, p, 0);
    float sum = Wet(p + ivec2(1, 0)) + Wet(p - ivec2(1, 0)) + Wet(p + ivec2(0, 1)) + Wet(p - ivec2(0, 1));
    c.x += 0.1 * (sum - 4.0 * c.x);
    Out0 = c;
}
