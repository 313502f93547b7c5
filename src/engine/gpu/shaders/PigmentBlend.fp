#version 330 core
// Blender stamp (paint grid): the wet paint under the stamp evens out toward the mean of its
// 3 x 3 texels by the rework share, absorbance for absorbance, so pigment is neither made nor
// lost where the stamp covers the neighbours too.
in vec2 vPaper;
in vec2 vTuft;
uniform sampler2D tWp;      // ping PaintMap (P)
uniform vec2 uAdjust;       // adjust vector: x strength, y lerp rate x step time
uniform float uPressure;    // stamp pressure
uniform float uAlphaMode;
out vec4 FragColor;

#include "lib/Finite.glsl"
#include "lib/SettledPaint.glsl"
#include "lib/Stamp.glsl"

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    float share = ReworkShare(uAdjust, uPressure, vTuft);
    if (!(share > 0.0)) {
        FragColor = texelFetch(tWp, p, 0);  // untouched, bit for bit
        return;
    }
    ivec2 size = textureSize(tWp, 0);
    vec4 here = PaintAbsorbance(texelFetch(tWp, p, 0));
    vec4 mean = vec4(0.0);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) mean += PaintAbsorbance(texelFetch(tWp, clamp(p + ivec2(dx, dy), ivec2(0), size - 1), 0));
    mean /= 9.0;
    FragColor = FromAbsorbance(mix(here, mean, share));
}
