#version 330 core
// Second pass of the colour advection (P grid): the corrector, and the release of the stroke's
// pigment into the water; it reads the sites the predictor packed (AdvectSiteMap) instead of
// working them out again. Output: PaintMap.
in vec2 vTex;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform float uLockState;
uniform sampler2D tD0;     // ping Dist0Map (L): x rho, y u_x, z surface water, w u_y
uniform sampler2D tMk;     // ping MaskMap (P): x wet
uniform sampler2D tSite;   // AdvectSiteMap (P): the predictor's sites (lib/Advection.glsl, PackedSite)
uniform vec4 uSiteRect;    // the texels the predictor drew: x0, y0, x1, y1 (x1 and y1 beyond)
uniform sampler2D tSeep;
uniform sampler2D tbr;     // PaintMapBar: the predictor's amounts
uniform sampler2D tDm;
uniform sampler2D tSDF;
uniform sampler2D tWp;     // ping PaintMap (P)
uniform int uSFXC;
uniform vec3 uState;       // wetting whole paper, alpha mode, brush without colour
uniform sampler2D tSrcColor;  // SupPaintMap: the stroke's pigment not yet in the water
uniform float uRewetting;
uniform float uDryStrokeSeep;
uniform vec2 uPp;
uniform float uPigmentHindrance;
uniform float uBacktrace;  // minus the water below which pigment stays put
uniform vec2 uBlend;
uniform vec3 uStain;
uniform float uAlphaMode;
uniform sampler2D tDp;
uniform vec4 uLp;
uniform vec2 uPMode;
uniform sampler2D uPf;     // prepared paper (repeat): r height
#ifdef QUILLORA_COLOR_FLOW_EX
// Bound by the extended handler; the extended pass computes what the plain one does.
uniform vec4 uAlphaModeMask;
uniform float uFlowVector;
uniform float uNotOnActive;
#endif
layout(location = 0) out vec4 Out0;

#include "lib/Finite.glsl"
float AlphaMode() { return uAlphaMode; }
float DryThreshold() { return -uBacktrace; }
vec4 BarAt(ivec2 p) { return max(Finite(texelFetch(tbr, p, 0)), 0.0); }
#define QUILLORA_SITE_MAP

#define QUILLORA_EDGE_PULL 2.0  // the drying edge's pull (lib/Advection.glsl)
#include "lib/Advection.glsl"

#include "lib/PigmentRelease.glsl"

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 q = PaintAt(p);
    // Heun's step: the average of the start and of a second upwind step from the predictor.
    // Each half conserves pigment and keeps it positive, so their average does too. The drying
    // edge's pull rides on this half alone, twice as strong (the predictor packed it per face).
    vec4 bar = BarAt(p);
    TSite me = SiteFromMap(p);
    vec4 next = max(0.5 * (q + bar - Outflow(p, me, bar, true)), 0.0);
    Out0 = FromAmount(NoneIfScant(Release(p, me, next)));
}
