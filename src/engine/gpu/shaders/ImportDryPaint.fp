#version 330 core
// A picture becomes settled paint (dry-mask grid). Outputs: DryPaintMap, DryMaskMap,
// DryAttribMap; inputs are the three maps as the previous stage left them.
//   stage 0: the picture's colour over white, t = 1 - alpha (1 - colour), is laid into the
//            settled paint as the display shows settled paint: over white in the alpha-from-RGB
//            mode, as the absorbance -ln(t) / PigmentDensity in the premultiplied modes (at most
//            amount 1: colours darker than exp(-PigmentDensity) stay at that). imReplace puts it
//            in place of the paint under the picture, imOver lays it on top (transmittances
//            multiply, so a transparent part of the picture keeps the paint below); the
//            dry-brush coverage under the picture is cleared, so the paint shows whole;
//   stage 1: the apart value under the picture relaxes toward its four neighbours' mean (run
//            three times: rewetting then lifts imported paint evenly);
//   stage 2: the settled attributes under the picture take the dry mask's apart value;
//   stage 3: the settled paint is made valid (finite, amount 0..1, colour within it);
//   stage 4: the free channels of the dry mask under the picture are cleared.
// Texels outside the picture pass through unchanged at every stage.
// The full import runs the nine stages 0, 1, 1, 1, 2, 2, 2, 3, 4 as three passes with the same
// result, texel for texel: stage 0 leaves the apart value as it was, so the first relaxation
// can run beside it, and stages 2 to 4 work on each texel alone, so they can follow the last:
//   stage 5: stage 0 and the first stage 1 (all three outputs);
//   stage 6: stage 1 into location 0 alone (the dry mask is the pass's one target);
//   stage 7: stage 1, then stages 2, 3 and 4 (all three outputs).
in vec2 vTex;
uniform sampler2D tDp;       // settled paint (D, 8 bits)
uniform sampler2D tDm;       // dry mask (D)
uniform sampler2D tDa;       // settled attributes (D)
uniform sampler2D tIp;       // the picture, straight alpha
uniform mat4 uImportPlane;   // dry-mask texel centre -> picture texture coordinate
uniform vec2 PaperSize;
uniform float uImportMode;   // 0 imOver, 1 imReplace
uniform float uStage;
uniform vec3 uLayerBlend;
uniform float uAlphaMode;
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;
layout(location = 2) out vec4 Out2;

#include "lib/Finite.glsl"

const float PigmentDensity = 3.2;

bool InPicture(vec2 tc) { return all(greaterThanEqual(tc, vec2(0.0))) && all(lessThan(tc, vec2(1.0))); }

vec2 PictureCoord(ivec2 d) { return (uImportPlane * vec4(vec2(d) + 0.5, 0.0, 1.0)).xy; }

// Settled paint that shows transmittance t over white laid on `below` (empty paint to replace):
// over white the transmittances multiply; premultiplied the absorbances add (Beer-Lambert), at
// most amount 1. The amount is at least the paint's below, so paint under a transparent part of
// the picture stays exactly as it was.
vec4 PaintShowing(vec3 t, vec4 below)
{
    below = clamp(Finite(below), 0.0, 1.0);
    if (uAlphaMode < 0.5) {
        vec3 tt = t * below.rgb;
        return vec4(tt, max(below.a, 1.0 - min(tt.r, min(tt.g, tt.b))));
    }
    vec3 qBelow = max(vec3(below.a) - below.rgb, 0.0);
    vec3 q = min(qBelow - log(max(t, vec3(1e-6))) / PigmentDensity, vec3(1.0));
    float a = max(below.a, max(q.r, max(q.g, q.b)));
    return vec4(a - q, a);
}

// Stage 1: the apart value relaxes half-way to its four neighbours' mean.
float RelaxedApart(ivec2 d, ivec2 D, float apart)
{
    float sum = 0.0;
    sum += texelFetch(tDm, clamp(d + ivec2(1, 0), ivec2(0), D - 1), 0).x;
    sum += texelFetch(tDm, clamp(d - ivec2(1, 0), ivec2(0), D - 1), 0).x;
    sum += texelFetch(tDm, clamp(d + ivec2(0, 1), ivec2(0), D - 1), 0).x;
    sum += texelFetch(tDm, clamp(d - ivec2(0, 1), ivec2(0), D - 1), 0).x;
    return mix(apart, Finite(vec4(sum * 0.25)).x, 0.5);
}

// Stage 3: finite, 0..1, the colour within the amount when premultiplied.
vec4 ValidPaint(vec4 dp)
{
    vec4 p = clamp(Finite(dp), 0.0, 1.0);
    if (uAlphaMode > 0.5) p.rgb = min(p.rgb, vec3(p.a));
    return p;
}

void main()
{
    ivec2 d = ivec2(gl_FragCoord.xy);
    ivec2 D = textureSize(tDp, 0);
    vec4 dp = texelFetch(tDp, d, 0);
    vec4 dm = Finite(texelFetch(tDm, d, 0));
    vec4 da = Finite(texelFetch(tDa, d, 0));
    Out0 = dp;
    Out1 = dm;
    Out2 = da;
    vec2 tc = PictureCoord(d);
    int stage = int(uStage + 0.5);
    if (stage == 6) {
        Out0 = dm;
        if (InPicture(tc)) Out0.x = RelaxedApart(d, D, dm.x);
        return;
    }
    if (!InPicture(tc)) return;
    if (stage == 0 || stage == 5) {
        vec4 pic = clamp(Finite(texture(tIp, tc)), 0.0, 1.0);
        vec3 t = 1.0 - pic.a * (1.0 - pic.rgb);
        vec4 empty = uAlphaMode < 0.5 ? vec4(1.0, 1.0, 1.0, 0.0) : vec4(0.0);
        Out0 = PaintShowing(t, uImportMode > 0.5 ? empty : dp);
        if (uImportMode > 0.5 || pic.a > 0.0) Out1.y = 0.0;
        if (stage == 5) Out1.x = RelaxedApart(d, D, dm.x);
    } else if (stage == 1) {
        Out1.x = RelaxedApart(d, D, dm.x);
    } else if (stage == 7) {
        Out1.x = RelaxedApart(d, D, dm.x);
        Out2.x = Out1.x;
        Out0 = ValidPaint(dp);
        Out1.zw = vec2(0.0);
    } else if (stage == 2) {
        Out2.x = dm.x;
    } else if (stage == 3) {
        Out0 = ValidPaint(dp);
    } else if (stage == 4) {
        Out1.zw = vec2(0.0);
    }
}
