#version 330 core
// Apart-map generation (dry-mask grid, into DryAttribMap; y, z, w kept). The apart value (x)
// says how far settled paint keeps apart from what is laid next to it: high at the edges of
// settled patches, the default 0.5 inside them and on clean paper. Passes (uPass.x):
//   1  edges: the settled amount's Laplacian (edge mode 0; modes 1 and up its gradient) times
//      the Laplacian multiplier, between the two thresholds, lifts x from 0.5 toward 1;
//   2  blur of x over the blur size, in blur-direction-count directions of blur-quality
//      samples each, clamped to 0.5 + the blur clamp;
//   3  remap (finish): x moves to remap0 + x (remap1 - remap0) when remap1 is above 0;
//   4  mask: x returns to 0.5 where the settled amount lies outside the mask range (the pass-4
//      ranges while uPass.y = 1, the pass-2 ranges otherwise);
//   5  edges and blur in one pass (the single generation); 6 edges, 7 blur (the sequence).
in vec2 vTex;
uniform sampler2D tDa;      // ping DryAttribMap (D)
uniform sampler2D tDp;      // ping DryPaintMap (D)
uniform vec4 uThres;        // threshold 0, threshold 1, Laplacian multiplier, edge mode
uniform vec4 uParam2;       // mask range 0, 1, blur size (texels), blur quality (samples)
uniform vec4 uParam3;       // blur direction count, blur clamp, remap 0, remap 1 (0: off)
uniform vec2 uPass;         // pass, pass-4 flag
uniform vec4 uLp;           // texel of the dry-mask grid (twice)
uniform float uAlphaMode;
out vec4 FragColor;

#include "lib/Finite.glsl"
#include "lib/SettledPaint.glsl"

const float DefaultApart = 0.5;

float Amount(vec2 at) { return PaintAbsorbance(texture(tDp, at)).a; }

float Edge(vec2 at)
{
    vec2 t = uLp.xy;
    float c = Amount(at), l = Amount(at - vec2(t.x, 0.0)), r = Amount(at + vec2(t.x, 0.0));
    float d = Amount(at - vec2(0.0, t.y)), u = Amount(at + vec2(0.0, t.y));
    float e = uThres.w < 0.5 ? abs(l + r + d + u - 4.0 * c) : length(vec2(r - l, u - d));
    e *= max(uThres.z, 0.0) * 4.0;
    return DefaultApart + 0.5 * smoothstep(uThres.x, max(uThres.y, uThres.x + 1e-4), e);
}

float Apart(vec2 at) { return Finite(texture(tDa, at)).x; }

float Blur(vec2 at, bool fromEdges)
{
    int dirs = clamp(int(uParam3.x), 1, 64), samples = clamp(int(uParam2.w), 1, 60);
    float sum = fromEdges ? Edge(at) : Apart(at), weight = 1.0;
    for (int i = 0; i < dirs; ++i) {
        float a = 6.2831853 * (float(i) + 0.5) / float(dirs);
        vec2 dir = vec2(cos(a), sin(a)) * uLp.xy * max(uParam2.z, 0.0);
        for (int k = 1; k <= samples; ++k) {
            vec2 p = at + dir * float(k) / float(samples);
            float w = 1.0 - float(k - 1) / float(samples);
            sum += w * (fromEdges ? Edge(p) : Apart(p));
            weight += w;
        }
    }
    return min(sum / weight, DefaultApart + max(uParam3.y, 0.0));
}

void main()
{
    vec4 da = Finite(texelFetch(tDa, ivec2(gl_FragCoord.xy), 0));
    int pass = int(uPass.x + 0.5);
    float x = da.x;
    if (pass == 1 || pass == 6) x = Edge(vTex);
    else if (pass == 2 || pass == 7) x = Blur(vTex, false);
    else if (pass == 5) x = Blur(vTex, true);
    else if (pass == 3) x = uParam3.w > 0.0 ? uParam3.z + x * (uParam3.w - uParam3.z) : x;
    else if (pass == 4) {
        float a = Amount(vTex);
        x = a >= uParam2.x && a <= uParam2.y ? x : DefaultApart;
    }
    da.x = clamp(x, 0.0, 1.0);
    FragColor = da;
}
