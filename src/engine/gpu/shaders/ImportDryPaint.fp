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
// of radius 3 are read once; at the edges, where clamped neighbours repeat, texel by texel.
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

float ThriceRelaxedApart(ivec2 d, ivec2 D)
{
    if (any(lessThan(d, ivec2(3))) || any(greaterThanEqual(d, D - 3))) {
        return Stored8(Relax(A2(d, D), A2(d + ivec2(1, 0), D), A2(d - ivec2(1, 0), D), A2(d + ivec2(0, 1), D),
                             A2(d - ivec2(0, 1), D)));
    }
    float a0[49], a1[49];
    for (int j = -3; j <= 3; ++j)
        for (int i = -3; i <= 3; ++i)
            if (abs(i) + abs(j) <= 3) a0[(j + 3) * 7 + i + 3] = Finite(texelFetch(tDm, d + ivec2(i, j), 0)).x;
    for (int iter = 1; iter <= 2; ++iter) {
        int r = 3 - iter;
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i) {
                if (abs(i) + abs(j) > r) continue;
                int k = (j + 3) * 7 + i + 3;
                float a = a0[k];
                a1[k] = InPicture(PictureCoord(d + ivec2(i, j))) ? Stored8(Relax(a, a0[k + 1], a0[k - 1], a0[k + 7], a0[k - 7])) : a;
            }
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i)
                if (abs(i) + abs(j) <= r) a0[(j + 3) * 7 + i + 3] = a1[(j + 3) * 7 + i + 3];
    }
    const int c = 24;
    return Stored8(Relax(a0[c], a0[c + 1], a0[c - 1], a0[c + 7], a0[c - 7]));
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
