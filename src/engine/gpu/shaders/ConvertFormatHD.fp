#version 330 core
// Format conversions of the dry mask and its attributes (float or 8-bit, same grid):
//   mode 0, 1: a dry mask of the layout before settled-paint attributes (t0 = (apart, coverage))
//              into the active dry mask (mode 0: (apart, coverage, 0, 0)) or the packed copy of
//              an inactive layer (mode 1: (apart, coverage, apart, 0), the attributes' clear
//              values); t1 (the settled paint) marks where paint lies: there the attribute
//              apart is the texel's own;
//   mode 2: texels whose apart value is the old default (uParam.y, within three quarters of an 8-bit step)
//           take the new default (uParam.x), in x and in the packed attribute z;
//   mode 3: the coverage of wet settled paint, kept apart in w by the older layouts, merges into
//           the dry-brush coverage y (the larger of the two), and w is cleared.
in vec2 vTex;
uniform sampler2D t0;
uniform sampler2D t1;
uniform int uSources;     // 1 or 2
uniform float uMode;
uniform vec4 uParam;
out vec4 FragColor;

#include "lib/Finite.glsl"

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 a = Finite(texelFetch(t0, p, 0));
    int mode = int(uMode + 0.5);
    if (mode == 0) {
        FragColor = vec4(a.x, a.y, 0.0, 0.0);
    } else if (mode == 1) {
        FragColor = vec4(a.x, a.y, a.x, 0.0);
    } else if (mode == 2) {
        const float tol = 0.75 / 255.0;
        if (abs(a.x - uParam.y) <= tol) a.x = uParam.x;
        if (abs(a.z - uParam.y) <= tol) a.z = uParam.x;
        FragColor = a;
    } else if (mode == 3) {
        FragColor = vec4(a.x, max(a.y, a.w), a.z, 0.0);
    } else {
        FragColor = a;
    }
}
