#version 330 core
// The fibres of the prepared paper, made once per paper (its grid, repeating as it does): at each
// paper texel the way its fibre runs, from the structure of the 3 x 3 heights around it (fibres
// are ridges, so the height changes most across them), and how clearly. The wet-front pass turns
// a new hair towards it. x, y: the fibre's direction (unit, either sign); z: how clearly the
// fibres there lie one way (0 every way .. 1); w: 1 where the paper is flat and shows no way.
uniform sampler2D uPf;     // prepared paper (repeat): r height
out vec4 FragColor;

#include "lib/Finite.glsl"

vec4 PaperAt(ivec2 p)
{
    ivec2 size = textureSize(uPf, 0);
    return texelFetch(uPf, p - size * ivec2(floor((vec2(p) + 0.5) / vec2(size))), 0);
}

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    // Heights outside 0..1 (a paper map that met a fault) would overflow the tensor into NaN.
    float h[9];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) h[j * 3 + i] = clamp(Finite(PaperAt(p + ivec2(i - 1, j - 1))).r, 0.0, 1.0);
    float jxx = 0.0, jyy = 0.0, jxy = 0.0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            float a = h[j * 3 + i], b = h[j * 3 + i + 1], c = h[j * 3 + i + 3], d = h[j * 3 + i + 4];
            float gx = 0.5 * (b - a + d - c), gy = 0.5 * (c - a + d - b);
            jxx += gx * gx;
            jyy += gy * gy;
            jxy += gx * gy;
        }
    // The steepest slope's direction doubled is (jxx - jyy, 2 jxy).
    vec2 twice = vec2(jxx - jyy, 2.0 * jxy);
    float spread = length(twice);
    if (spread < 1e-8) {
        FragColor = vec4(1.0, 0.0, 0.0, 1.0);
        return;
    }
    float coherence = spread / (jxx + jyy + 1e-6);
    twice /= spread;
    vec2 slope = vec2(sqrt(max(0.5 * (1.0 + twice.x), 0.0)), (twice.y < 0.0 ? -1.0 : 1.0) * sqrt(max(0.5 * (1.0 - twice.x), 0.0)));
    // The fibre runs across the steepest slope.
    FragColor = vec4(-slope.y, slope.x, smoothstep(0.2, 0.6, coherence), 0.0);
}
