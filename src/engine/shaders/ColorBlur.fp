#version 330 core
// Blur of wet colour: outputs PaintMap and MaskMap (P grid). Stand-in: plain diffusion of the
// paint with closed edges (the total stays); the mask stays.
in vec2 vTex;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform sampler2D tWp;
uniform sampler2D tMk;
uniform vec4 uLp;
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;

void main()
{
    vec2 h = 1.0 / vec2(textureSize(tWp, 0));
    vec4 c = texture(tWp, vTex);
    vec4 sum = texture(tWp, vTex + vec2(h.x, 0.0)) + texture(tWp, vTex - vec2(h.x, 0.0)) +
               texture(tWp, vTex + vec2(0.0, h.y)) + texture(tWp, vTex - vec2(0.0, h.y));
    Out0 = c + 0.1 * (sum - 4.0 * c);
    Out1 = texture(tMk, vTex);
}
