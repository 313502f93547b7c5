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

vec4 Paint(ivec2 p) { return texelFetch(tWp, clamp(p, ivec2(0), textureSize(tWp, 0) - 1), 0); }

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 c = Paint(p);
    vec4 sum = Paint(p + ivec2(1, 0)) + Paint(p - ivec2(1, 0)) + Paint(p + ivec2(0, 1)) + Paint(p - ivec2(0, 1));
    Out0 = c + 0.1 * (sum - 4.0 * c);
    Out1 = texelFetch(tMk, p, 0);
}
