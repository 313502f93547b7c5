#version 330 core
// The paper's disorder as the wet front reads it: the disorder picture scaled by the pinning
// picture around its middle grey, so pinned places (bright) hold the front more and free ones
// (dark) less; 0.5 pinning keeps the disorder as it is. Alpha is the disorder's.
in vec2 vTex;
uniform sampler2D tDd;     // "DisorderMap"
uniform sampler2D tPn;     // "PinningMap"
out vec4 FragColor;

#include "lib/Finite.glsl"

void main()
{
    vec4 d = clamp(Finite(texture(tDd, vTex)), 0.0, 1.0);
    float p = clamp(Finite(texture(tPn, vTex)).r, 0.0, 1.0);
    FragColor = vec4(clamp(d.rgb * 2.0 * p, 0.0, 1.0), d.a);
}
