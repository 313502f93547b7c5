#version 330 core
// First pass of the colour advection (P grid): the predictor, one upwind step of the pigment
// into PaintMapBar (stored as amounts, see ToAmount), and each texel's site for the corrector,
// which needs the same sites (lib/Advection.glsl, PackedSite). Outputs: PaintMapBar,
// AdvectSiteMap.
in vec2 vTex;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform sampler2D tD0;     // ping Dist0Map (L): x rho, y u_x, z surface water, w u_y
uniform sampler2D tWp;     // ping PaintMap (P)
uniform sampler2D tMk;     // ping MaskMap (P): x wet
uniform sampler2D uPf;     // prepared paper (repeat): r height
#ifdef QUILLORA_FRONT_SITES
// Every site as this step's wet-front pass packed it (FrontSiteMap, valid over the region that
// pass drew; dry paper beyond it), instead of working out five per texel from the maps.
uniform sampler2D tSite;
uniform vec4 uSiteRect;    // the texels the wet-front pass drew: x0, y0, x1, y1 (x1 and y1 beyond)
#define QUILLORA_SITE_MAP
#endif
#ifdef QUILLORA_SEEP_SITES
uniform sampler2D tSeep;   // SeepMap (L = P), from this step's wet-front pass: x the wet state's level and line
#endif
uniform vec4 uLp;
uniform vec2 uPp;
uniform float uAlphaMode;
uniform float uPigmentHindrance;
uniform float uBacktrace;  // minus the water below which pigment stays put
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;

#include "lib/Finite.glsl"
float AlphaMode() { return uAlphaMode; }
float DryThreshold() { return -uBacktrace; }
vec4 BarAt(ivec2 p) { return vec4(0.0); }

#include "lib/Advection.glsl"

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 q = PaintAt(p);
#ifdef QUILLORA_FRONT_SITES
    TSite me = SiteFromMap(p);
#else
    TSite me = Site(p);
#endif
    Out0 = NoneIfScant(max(q - Outflow(p, me, q, false), 0.0));
#if !defined(QUILLORA_FRONT_SITES) || !defined(QUILLORA_STILL_FRONT)
    // With the wet-front pass's sites and no pull to add, the corrector reads those instead.
    Out1 = PackedSite(me);
#endif
}
