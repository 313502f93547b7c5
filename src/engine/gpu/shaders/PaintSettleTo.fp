#version 330 core
// Settling, first pass (dry-mask grid): a share of the wet pigment joins the settled paint.
// Outputs: DryPaintMap, DryAttribMap (kept). The share is p / (1 + p) of the settle proportion p
// (half at degree 0.5), all of it at degree 1, none while only the settled paint is updated.
// Pigment is moved per area: every dry-mask texel over a paint-map texel takes the same share of
// that texel's pigment, so the total settled equals the total taken from the wet maps.
in vec2 vTex;
uniform int uOut;          // 0 or 1: both outputs
uniform sampler2D tWp;     // ping PaintMap (P)
uniform sampler2D tSp;     // SupPaintMap (P): the stroke's pigment not yet in the water
uniform sampler2D tDp;     // ping DryPaintMap (D, 8 bits)
uniform sampler2D tDa;     // ping DryAttribMap (D)
uniform vec4 uSettle;      // settle proportion, regional, degree, settled paint only
uniform float uAlphaMode;
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;

#include "lib/Finite.glsl"
#include "lib/SettledPaint.glsl"
#include "lib/Settling.glsl"

void main()
{
    ivec2 d = ivec2(gl_FragCoord.xy);
    vec4 settled = PaintAbsorbance(texelFetch(tDp, d, 0));
    vec4 da = texelFetch(tDa, d, 0);
    Out1 = any(isnan(da)) || any(isinf(da)) ? vec4(0.5, 0.0, 0.0, 0.0) : da;
    float share = SettleShare();
    if (share <= 0.0) {
        Out0 = FromAbsorbance(settled);
        return;
    }
    ivec2 p = CoarseTexel(d, textureSize(tDp, 0), textureSize(tWp, 0));
    // The supplement is an 8-bit map: its settled part is what its rounded remainder leaves.
    vec4 wet = share * PaintAbsorbance(texelFetch(tWp, p, 0)) +
               Leaving8(PaintAbsorbance(texelFetch(tSp, p, 0)), 1.0 - share);
    // Settled paint holds at most amount 1: a fuller texel keeps its colour, not the excess.
    vec4 q = max(settled + wet, vec4(0.0));
    if (q.a > 1.0) q /= q.a;
    q.rgb = min(q.rgb, vec3(q.a));
    Out0 = FromAbsorbance(q);
}
