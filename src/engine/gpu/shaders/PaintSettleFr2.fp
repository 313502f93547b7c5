#version 330 core
// Settling wet paint, dry-mask step (dry-mask grid): where the paper was wet beyond the clearing
// threshold the settled wash covers the dry-brush coverage recorded there, which is cleared. Output:
// DryMaskMap.
in vec2 vTex;
uniform sampler2D tDm;     // ping DryMaskMap (D): x apart, y dry-brush coverage
uniform sampler2D tMk;     // ping MaskMap (P): x wet
uniform vec2 uRegional;    // regional mode, clearing threshold (0: no clearing)
out vec4 FragColor;

#include "lib/Finite.glsl"

void main()
{
    ivec2 d = ivec2(gl_FragCoord.xy);
    vec4 dm = texelFetch(tDm, d, 0);
    if (any(isnan(dm)) || any(isinf(dm))) dm = vec4(0.5, 0.0, 0.0, 0.0);
    ivec2 sizeP = textureSize(tMk, 0);
    ivec2 p = clamp(d * sizeP / max(textureSize(tDm, 0), ivec2(1)), ivec2(0), sizeP - 1);
    float wet = Finite(texelFetch(tMk, p, 0)).x;
    if (uRegional.y > 0.0 && wet >= uRegional.y) dm.y = 0.0;
    FragColor = dm;
}
