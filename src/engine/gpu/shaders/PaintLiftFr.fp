#version 330 core
// Lifting, second pass (dry-mask grid): the lifted share leaves the settled paint. Outputs:
// DryPaintMap, DryAttribMap (kept). The share is the first pass's, taken at the paint-map texel
// over this one.
in vec2 vTex;
uniform int uOut;          // 0 or 1: both outputs
uniform sampler2D tDp;     // ping DryPaintMap (D, 8 bits)
uniform sampler2D tDa;     // ping DryAttribMap (D)
uniform sampler2D tMk;     // ping MaskMap (P): x wet
uniform float uLift;       // lift proportion
uniform float uLocalLift;  // 1 lift under the brush, 0 over the whole paper
uniform vec4 uLiftThres;   // wetness thresholds 0, 1; distance-field thresholds 0, 1
uniform float uAlphaMode;
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;

#include "lib/Finite.glsl"
#include "lib/SettledPaint.glsl"
#include "lib/Lifting.glsl"

void main()
{
    ivec2 d = ivec2(gl_FragCoord.xy);
    vec4 da = texelFetch(tDa, d, 0);
    Out1 = any(isnan(da)) || any(isinf(da)) ? vec4(0.5, 0.0, 0.0, 0.0) : da;
    ivec2 p = CoarseTexel(d, textureSize(tDp, 0), textureSize(tMk, 0));
    float share = LiftShare(Finite(texelFetch(tMk, p, 0)).x);
    Out0 = Stored8((1.0 - share) * PaintAbsorbance(texelFetch(tDp, d, 0)));
}
