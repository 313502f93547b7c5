#version 330 core
// Flattening of settled paint (dry-mask grid, into DryPaintMap): the settled pigment evens out
// toward the mean of its 3 x 3 texels by the patch share (the settle remap's w, "patch remap
// 1"), absorbance for absorbance, so the grain that 8-bit rounding and single dabs leave in a
// settled patch flattens while the total stays. Attributes, dry mask and paper are not changed.
in vec2 vTex;
uniform sampler2D tDp;      // ping DryPaintMap (D)
uniform sampler2D tDa;      // ping DryAttribMap (D); kept
uniform vec2 ufTopSP;       // top settled-paint opacity and its shift flag
uniform vec4 uRemap;        // settle remap: fill-blend reduce bottom, top, patch remap 0, 1
uniform float uAlphaMode;
out vec4 FragColor;

#include "lib/Finite.glsl"
#include "lib/SettledPaint.glsl"

void main()
{
    ivec2 d = ivec2(gl_FragCoord.xy);
    ivec2 size = textureSize(tDp, 0);
    vec4 here = PaintAbsorbance(texelFetch(tDp, d, 0));
    vec4 mean = vec4(0.0);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) mean += PaintAbsorbance(texelFetch(tDp, clamp(d + ivec2(dx, dy), ivec2(0), size - 1), 0));
    mean /= 9.0;
    vec4 q = mix(here, mean, clamp(uRemap.w, 0.0, 1.0) * clamp(ufTopSP.x, 0.0, 1.0));
    FragColor = Stored8(q);
}
