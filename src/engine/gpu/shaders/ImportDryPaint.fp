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
// The full import runs the nine stages 0, 1, 1, 1, 2, 2, 2, 3, 4 as one pass with the same
// result, texel for texel, stage 5: stage 0 leaves the apart value as it was, so each texel can
// work the three relaxations out from the apart values within three texels of it, each rounded
// to 8 bits as the dry mask between separate passes holds it; stages 2 to 4 work on each
// texel alone, so they follow the last relaxation.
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

// Stage 1: the apart value relaxes half-way to its four neighbours' mean (summed E, W, N, S).
float Relax(float apart, float e, float w, float n, float s)
{
    float sum = 0.0;
    sum += e;
    sum += w;
    sum += n;
    sum += s;
    return mix(apart, Finite(vec4(sum * 0.25)).x, 0.5);
}

float ApartAt(ivec2 p, ivec2 D) { return texelFetch(tDm, clamp(p, ivec2(0), D - 1), 0).x; }

float RelaxedApart(ivec2 d, ivec2 D, float apart)
{
    return Relax(apart, ApartAt(d + ivec2(1, 0), D), ApartAt(d - ivec2(1, 0), D), ApartAt(d + ivec2(0, 1), D),
                 ApartAt(d - ivec2(0, 1), D));
}

// A relaxed apart value as the 8-bit dry mask stores it, rounded here (half up) rather than by
// the driver, so that one pass and separate passes round it alike.
float Stored8(float v) { return floor(clamp(v, 0.0, 1.0) * 255.0 + 0.5) / 255.0; }

// Stage 5's three relaxations. Away from the edges of the map the apart values of the diamond
// of radius 3 are read once, written out (ThriceRelaxedInterior); at the edges, where clamped
// neighbours repeat, texel by texel.
float A0(ivec2 p, ivec2 D) { return Finite(vec4(ApartAt(p, D))).x; }
float A1(ivec2 p, ivec2 D)
{
    p = clamp(p, ivec2(0), D - 1);
    float a = A0(p, D);
    if (!InPicture(PictureCoord(p))) return a;
    return Stored8(Relax(a, ApartAt(p + ivec2(1, 0), D), ApartAt(p - ivec2(1, 0), D), ApartAt(p + ivec2(0, 1), D),
                         ApartAt(p - ivec2(0, 1), D)));
}
float A2(ivec2 p, ivec2 D)
{
    p = clamp(p, ivec2(0), D - 1);
    float a = A1(p, D);
    if (!InPicture(PictureCoord(p))) return a;
    return Stored8(Relax(a, A1(p + ivec2(1, 0), D), A1(p - ivec2(1, 0), D), A1(p + ivec2(0, 1), D), A1(p - ivec2(0, 1), D)));
}

// The interior case written out: the 25 apart values of the diamond, the first relaxation at
// the 13 within two texels, the second at the 5 within one, the third here. inX[i + 3] and
// inY[j + 3] tell whether texel d + (i, j) lies in the picture (the mapping is separable).
float ThriceRelaxedInterior(ivec2 d)
{
    bool inX[7], inY[7];
    for (int n = 0; n < 7; ++n) {
        vec2 tc = PictureCoord(d + ivec2(n - 3));
        inX[n] = tc.x >= 0.0 && tc.x < 1.0;
        inY[n] = tc.y >= 0.0 && tc.y < 1.0;
    }
    float ap0m3 = Finite(texelFetch(tDm, d + ivec2(0, -3), 0)).x;
    float am1m2 = Finite(texelFetch(tDm, d + ivec2(-1, -2), 0)).x;
    float ap0m2 = Finite(texelFetch(tDm, d + ivec2(0, -2), 0)).x;
    float ap1m2 = Finite(texelFetch(tDm, d + ivec2(1, -2), 0)).x;
    float am2m1 = Finite(texelFetch(tDm, d + ivec2(-2, -1), 0)).x;
    float am1m1 = Finite(texelFetch(tDm, d + ivec2(-1, -1), 0)).x;
    float ap0m1 = Finite(texelFetch(tDm, d + ivec2(0, -1), 0)).x;
    float ap1m1 = Finite(texelFetch(tDm, d + ivec2(1, -1), 0)).x;
    float ap2m1 = Finite(texelFetch(tDm, d + ivec2(2, -1), 0)).x;
    float am3p0 = Finite(texelFetch(tDm, d + ivec2(-3, 0), 0)).x;
    float am2p0 = Finite(texelFetch(tDm, d + ivec2(-2, 0), 0)).x;
    float am1p0 = Finite(texelFetch(tDm, d + ivec2(-1, 0), 0)).x;
    float ap0p0 = Finite(texelFetch(tDm, d + ivec2(0, 0), 0)).x;
    float ap1p0 = Finite(texelFetch(tDm, d + ivec2(1, 0), 0)).x;
    float ap2p0 = Finite(texelFetch(tDm, d + ivec2(2, 0), 0)).x;
    float ap3p0 = Finite(texelFetch(tDm, d + ivec2(3, 0), 0)).x;
    float am2p1 = Finite(texelFetch(tDm, d + ivec2(-2, 1), 0)).x;
    float am1p1 = Finite(texelFetch(tDm, d + ivec2(-1, 1), 0)).x;
    float ap0p1 = Finite(texelFetch(tDm, d + ivec2(0, 1), 0)).x;
    float ap1p1 = Finite(texelFetch(tDm, d + ivec2(1, 1), 0)).x;
    float ap2p1 = Finite(texelFetch(tDm, d + ivec2(2, 1), 0)).x;
    float am1p2 = Finite(texelFetch(tDm, d + ivec2(-1, 2), 0)).x;
    float ap0p2 = Finite(texelFetch(tDm, d + ivec2(0, 2), 0)).x;
    float ap1p2 = Finite(texelFetch(tDm, d + ivec2(1, 2), 0)).x;
    float ap0p3 = Finite(texelFetch(tDm, d + ivec2(0, 3), 0)).x;
    float bp0m2 = inX[3] && inY[1] ? Stored8(Relax(ap0m2, ap1m2, am1m2, ap0m1, ap0m3)) : ap0m2;
    float bm1m1 = inX[2] && inY[2] ? Stored8(Relax(am1m1, ap0m1, am2m1, am1p0, am1m2)) : am1m1;
    float bp0m1 = inX[3] && inY[2] ? Stored8(Relax(ap0m1, ap1m1, am1m1, ap0p0, ap0m2)) : ap0m1;
    float bp1m1 = inX[4] && inY[2] ? Stored8(Relax(ap1m1, ap2m1, ap0m1, ap1p0, ap1m2)) : ap1m1;
    float bm2p0 = inX[1] && inY[3] ? Stored8(Relax(am2p0, am1p0, am3p0, am2p1, am2m1)) : am2p0;
    float bm1p0 = inX[2] && inY[3] ? Stored8(Relax(am1p0, ap0p0, am2p0, am1p1, am1m1)) : am1p0;
    float bp0p0 = inX[3] && inY[3] ? Stored8(Relax(ap0p0, ap1p0, am1p0, ap0p1, ap0m1)) : ap0p0;
    float bp1p0 = inX[4] && inY[3] ? Stored8(Relax(ap1p0, ap2p0, ap0p0, ap1p1, ap1m1)) : ap1p0;
    float bp2p0 = inX[5] && inY[3] ? Stored8(Relax(ap2p0, ap3p0, ap1p0, ap2p1, ap2m1)) : ap2p0;
    float bm1p1 = inX[2] && inY[4] ? Stored8(Relax(am1p1, ap0p1, am2p1, am1p2, am1p0)) : am1p1;
    float bp0p1 = inX[3] && inY[4] ? Stored8(Relax(ap0p1, ap1p1, am1p1, ap0p2, ap0p0)) : ap0p1;
    float bp1p1 = inX[4] && inY[4] ? Stored8(Relax(ap1p1, ap2p1, ap0p1, ap1p2, ap1p0)) : ap1p1;
    float bp0p2 = inX[3] && inY[5] ? Stored8(Relax(ap0p2, ap1p2, am1p2, ap0p3, ap0p1)) : ap0p2;
    float cp0m1 = inX[3] && inY[2] ? Stored8(Relax(bp0m1, bp1m1, bm1m1, bp0p0, bp0m2)) : bp0m1;
    float cm1p0 = inX[2] && inY[3] ? Stored8(Relax(bm1p0, bp0p0, bm2p0, bm1p1, bm1m1)) : bm1p0;
    float cp0p0 = inX[3] && inY[3] ? Stored8(Relax(bp0p0, bp1p0, bm1p0, bp0p1, bp0m1)) : bp0p0;
    float cp1p0 = inX[4] && inY[3] ? Stored8(Relax(bp1p0, bp2p0, bp0p0, bp1p1, bp1m1)) : bp1p0;
    float cp0p1 = inX[3] && inY[4] ? Stored8(Relax(bp0p1, bp1p1, bm1p1, bp0p2, bp0p0)) : bp0p1;
    return Stored8(Relax(cp0p0, cp1p0, cm1p0, cp0p1, cp0m1));
}

float ThriceRelaxedApart(ivec2 d, ivec2 D)
{
    if (any(lessThan(d, ivec2(3))) || any(greaterThanEqual(d, D - 3)))
        return Stored8(Relax(A2(d, D), A2(d + ivec2(1, 0), D), A2(d - ivec2(1, 0), D), A2(d + ivec2(0, 1), D),
                             A2(d - ivec2(0, 1), D)));
    return ThriceRelaxedInterior(d);
}

// Stage 3: finite, 0..1, the colour within the amount when premultiplied.
vec4 ValidPaint(vec4 dp)
{
    vec4 p = clamp(Finite(dp), 0.0, 1.0);
    if (uAlphaMode > 0.5) p.rgb = min(p.rgb, vec3(p.a));
    return p;
}

// Stage 0: the picture laid into the settled paint, the dry-brush coverage cleared under it.
void LayPicture(vec2 tc, vec4 dp)
{
    vec4 pic = clamp(Finite(texture(tIp, tc)), 0.0, 1.0);
    vec3 t = 1.0 - pic.a * (1.0 - pic.rgb);
    vec4 empty = uAlphaMode < 0.5 ? vec4(1.0, 1.0, 1.0, 0.0) : vec4(0.0);
    Out0 = PaintShowing(t, uImportMode > 0.5 ? empty : dp);
    if (uImportMode > 0.5 || pic.a > 0.0) Out1.y = 0.0;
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
    if (!InPicture(tc)) return;
    if (stage == 5) {
        LayPicture(tc, dp);
        Out0 = ValidPaint(Out0);
        Out1.x = ThriceRelaxedApart(d, D);
        Out1.zw = vec2(0.0);
        Out2.x = Out1.x;
        return;
    }
    if (stage == 0) {
        LayPicture(tc, dp);
    } else if (stage == 1) {
        Out1.x = Stored8(RelaxedApart(d, D, dm.x));
    } else if (stage == 2) {
        Out2.x = dm.x;
    } else if (stage == 3) {
        Out0 = ValidPaint(dp);
    } else if (stage == 4) {
        Out1.zw = vec2(0.0);
    }
}
