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

void main()
{
    vec4 c = texture(tMk, vTex);
    float sum = texture(tMk, vTex + vec2(uPp.x, 0.0)).x + texture(tMk, vTex - vec2(uPp.x, 0.0)).x +
                texture(tMk, vTex + vec2(0.0, uPp.y)).x + texture(tMk, vTex - vec2(0.0, uPp.y)).x;
    c.x += 0.1 * (sum - 4.0 * c.x);
    Out0 = c;
}
