#version 330 core
// Paint of the lite modes into full-mode wet paint (paint-map grid). The lite modes keep their
// one ink in the dry mask's y (coverage 0..1, D grid) and show it in the calligraphy colour;
// the full modes keep pigment in PaintMap. Each paint texel takes the mean ink of its dry-mask
// texels as an amount of the calligraphy colour (uS = 1: always; else only where the texel
// holds no paint of its own yet), added to what it holds, in the artwork's alpha mode.
in vec2 vTex;
uniform sampler2D tDm;     // DryMaskMap (D): y the lite ink
uniform sampler2D tWp;     // ping PaintMap (P)
uniform vec3 uCalliColor;  // the ink colour of the lite modes
uniform float uS;          // single colour
uniform float uAlphaMode;
out vec4 FragColor;

#include "lib/Finite.glsl"
#include "lib/SettledPaint.glsl"

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 P = textureSize(tWp, 0);
    ivec2 D = textureSize(tDm, 0);
    ivec2 r = max(D / max(P, ivec2(1)), ivec2(1));
    float ink = 0.0;
    for (int j = 0; j < r.y; ++j)
        for (int i = 0; i < r.x; ++i)
            ink += clamp(Finite(texelFetch(tDm, min(p * r + ivec2(i, j), D - 1), 0)).y, 0.0, 1.0);
    ink /= float(r.x * r.y);
    vec4 own = PaintAbsorbance(texelFetch(tWp, p, 0));
    bool add = uS > 0.5 || own.a <= 0.0;
    vec3 absorb = clamp(1.0 - uCalliColor, 0.0, 1.0);
    vec4 q = own + (add ? ink * vec4(absorb, 1.0) : vec4(0.0));
    FragColor = FromAbsorbance(q);
}
