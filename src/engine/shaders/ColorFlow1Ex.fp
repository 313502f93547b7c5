#version 330 core
// First pass (flow-vector effects) of the two-pass colour advection: one output, PaintMapBar (P grid).
// Stand-in: the paint stays.
in vec2 vTex;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform sampler2D tD0;     // ping Dist0Map (L)
uniform sampler2D tWp;     // ping PaintMap (P)
uniform vec4 uLp;
layout(location = 0) out vec4 Out0;

void main() { Out0 = texelFetch(tWp, ivec2(gl_FragCoord.xy), 0); }
