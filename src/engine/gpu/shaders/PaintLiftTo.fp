#version 330 core
// Lifting, first pass: a share of the settled paint returns to the wet maps. Outputs: group 1
// (paint grid) PaintMap, MaskMap (kept); group 2 (lattice) AggreMap (kept). The share is
// min(1, p) of the lift proportion p. A paint-map texel takes the mean of what the dry-mask texels
// over it give up in the second pass (their 8-bit remainders included), so nothing is lost. A global
// lift reaches all the paper; a local (brush) lift only where the paper is wet, scaled between
// the two wetness thresholds.
in vec2 vTex;
uniform int uOut;          // 0: all three; 1: paint-grid group; 2: AggreMap alone, from location 0
uniform sampler2D tWp;     // ping PaintMap (P)
uniform sampler2D tMk;     // ping MaskMap (P): x wet
uniform sampler2D tAg;     // ping AggreMap (L)
uniform sampler2D tDp;     // ping DryPaintMap (D, 8 bits)
uniform float uLift;       // lift proportion
uniform float uLocalLift;  // 1 lift under the brush, 0 over the whole paper
uniform vec4 uLiftThres;   // wetness thresholds 0, 1; distance-field thresholds 0, 1
uniform float uAlphaMode;
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;
layout(location = 2) out vec4 Out2;

#include "lib/Finite.glsl"
#include "lib/SettledPaint.glsl"
#include "lib/Lifting.glsl"

void main()
{
    ivec2 t = ivec2(gl_FragCoord.xy);
    if (uOut == 2) {
        Out0 = Finite(texelFetch(tAg, t, 0));
        return;
    }
    vec4 mask = Finite(texelFetch(tMk, t, 0));
    float share = LiftShare(mask.x);
    vec4 wet = PaintAbsorbance(texelFetch(tWp, t, 0));
    if (share > 0.0) {
        ivec2 sizeD = textureSize(tDp, 0), sizeP = textureSize(tWp, 0);
        ivec2 r = max(sizeD / max(sizeP, ivec2(1)), ivec2(1));
        vec4 sum = vec4(0.0);
        for (int y = 0; y < r.y; ++y)
            for (int x = 0; x < r.x; ++x)
                sum += Leaving8(PaintAbsorbance(texelFetch(tDp, clamp(t * r + ivec2(x, y), ivec2(0), sizeD - 1), 0)),
                                1.0 - share);
        wet += sum / float(r.x * r.y);
    }
    Out0 = FromAbsorbance(wet);
    Out1 = mask;
    Out2 = Finite(texelFetch(tAg, t, 0));
}
