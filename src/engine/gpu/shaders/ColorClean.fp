#version 330 core
// Removal of wet colour hidden by the dry brush (paint grid, read-write into PaintMap). Where a
// dry brush passed, the picture shows pigment only on the paper fibres it touched, in proportion
// to its coverage; the wet colour in the gaps lies there unseen and would surface later, when
// the area is rewetted. On paper that is no longer wet (wet state below the threshold) and
// under a coverage below T1, the paint keeps the share smoothstep(T0, T1, coverage) ^ apart of
// itself; elsewhere (wet, no dry brush, or full coverage) it is kept whole. With the debug
// switch the removed share shows in red instead.
in vec2 vTex;
uniform sampler2D tDp;      // ping PaintMap (P)
uniform sampler2D tMk;      // ping MaskMap (P): x wet state
uniform sampler2D tDm;      // ping DryMaskMap (D): y dry-brush coverage
uniform vec4 uClean;        // wet threshold, T0, T1, debug
uniform float uLod;         // bound; the dry mask keeps no mip levels, so its mean over the paint texel stands for it
uniform float uApart;       // exponent of the kept share
uniform float uAlphaMode;
out vec4 FragColor;

#include "lib/Finite.glsl"
#include "lib/SettledPaint.glsl"

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 q = PaintAbsorbance(texelFetch(tDp, p, 0));
    float wet = Finite(texelFetch(tMk, p, 0)).x;
    // The dry-mask texels over this paint texel, averaged.
    ivec2 ratio = max(textureSize(tDm, 0) / max(textureSize(tDp, 0), ivec2(1)), ivec2(1));
    float coverage = 0.0;
    for (int y = 0; y < ratio.y; ++y)
        for (int x = 0; x < ratio.x; ++x) coverage += Finite(texelFetch(tDm, p * ratio + ivec2(x, y), 0)).y;
    coverage /= float(ratio.x * ratio.y);
    float keep = 1.0;
    if (wet < uClean.x && coverage > 0.0 && coverage < uClean.z)
        keep = pow(smoothstep(uClean.y, max(uClean.z, uClean.y + 1e-4), coverage), max(uApart, 1e-3));
    if (uClean.w > 0.5) {
        FragColor = vec4(1.0 - keep, 0.0, 0.0, 1.0);
        return;
    }
    // Kept whole: the texel passes bit for bit.
    FragColor = keep < 1.0 ? FromAbsorbance(q * keep) : texelFetch(tDp, p, 0);
}
