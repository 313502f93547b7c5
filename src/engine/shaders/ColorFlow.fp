#version 330 core
// Single-pass colour advection: one output, PaintMap (P grid). Stand-in: the paint stays.
in vec2 vTex;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform sampler2D tWp;     // ping PaintMap (P)
uniform int uSFXC;
uniform vec3 uState;       // wetting whole paper, alpha mode, brush without colour
uniform sampler2D tSrcColor;  // SupPaintMap (or the effects' source colours)
uniform float uRewetting;
uniform sampler2D tD0;
uniform sampler2D tMk;
uniform sampler2D tSeep;   // SeepMap (L)
uniform vec2 uPp;
uniform float uFlowVector;
uniform float uPigmentHindrance;
uniform vec4 uLp;
layout(location = 0) out vec4 Out0;

void main() { Out0 = texelFetch(tWp, ivec2(gl_FragCoord.xy), 0); }
