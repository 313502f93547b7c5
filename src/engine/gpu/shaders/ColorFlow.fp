#version 330 core
// Single-pass colour advection (P grid): one upwind step of the pigment, then the release of
// the stroke's pigment. Output: PaintMap.
in vec2 vTex;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform sampler2D tWp;     // ping PaintMap (P)
uniform int uSFXC;
uniform vec3 uState;       // wetting whole paper, alpha mode, brush without colour
uniform sampler2D tSrcColor;  // SupPaintMap: the stroke's pigment not yet in the water
uniform float uRewetting;
uniform sampler2D tD0;     // ping Dist0Map (L): x rho, y u_x, z surface water, w u_y
uniform sampler2D tMk;     // ping MaskMap (P): x wet
uniform sampler2D tSeep;
uniform vec2 uPp;
uniform float uFlowVector;
uniform float uPigmentHindrance;
uniform vec4 uLp;
uniform sampler2D uPf;     // prepared paper (repeat): r height
layout(location = 0) out vec4 Out0;

#include "lib/Finite.glsl"
float AlphaMode() { return uState.y; }
float DryThreshold() { return 0.08; }
vec4 BarAt(ivec2 p) { return vec4(0.0); }

#define QUILLORA_EDGE_PULL 1.0  // the drying edge's pull (lib/Advection.glsl)
#include "lib/Advection.glsl"

#include "lib/PigmentRelease.glsl"

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 q = PaintAt(p);
    TSite me = Site(p);
    Out0 = FromAmount(NoneIfScant(Release(p, me, max(q - Outflow(p, me, q, false), 0.0))));
}
