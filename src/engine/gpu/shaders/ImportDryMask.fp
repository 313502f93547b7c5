#version 330 core
// The wet mask regenerated from a dry-brush map just loaded: each paint-map texel is wet as far
// as the loaded marks cover its dry-mask texels (their mean coverage), as the dry brush leaves
// the paper where it passes. The front is new: no water reached yet, age 0, untouched by a
// stroke, so it waits its time before the missing water lets it dry, as a fresh one does.
// Output (P grid): MaskMap (x wet, y max rho, z touched, w age).
in vec2 vTex;
uniform sampler2D tDm;     // ping DryMaskMap (D): x apart, y dry-brush coverage
layout(location = 0) out vec4 Out0;

#include "lib/Finite.glsl"

void main()
{
    // The dry-mask grid is a whole multiple of the paint map (the target); the target's size
    // follows from the texel centre and its texture coordinate.
    ivec2 d = textureSize(tDm, 0);
    ivec2 target = ivec2(floor(gl_FragCoord.xy / max(vTex, vec2(1e-6)) + 0.5));
    ivec2 r = clamp(d / max(target, ivec2(1)), ivec2(1), ivec2(8));
    ivec2 base = ivec2(gl_FragCoord.xy) * r;
    float sum = 0.0;
    for (int j = 0; j < r.y; ++j)
        for (int i = 0; i < r.x; ++i)
            sum += clamp(Finite(texelFetch(tDm, min(base + ivec2(i, j), d - 1), 0)).y, 0.0, 1.0);
    float m = sum / float(r.x * r.y);
    Out0 = vec4(m, 0.0, 0.0, 0.0);
}
