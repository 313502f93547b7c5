#version 330 core
// Prepares the paper once per paper change, in place over the height field (RGBA8, repeat).
// In: r = height. Out: r height (kept, so a second run gives the same result), g blocking
// kappa, b pinning factor, a grain along x.
// - kappa: the share of water a fibre pile bounces back; dense piles (a high local mean) block.
// - pinning: fibres wick water, so a texel on a fibre wets with less water than one in a gap
//   (b x 2 scales the pinning base: 0.6 on a fibre ridge .. 1.5 in a gap).
// - grain: how much the fibres around the texel lie along x (1) or along y (0); 0.5 where they
//   lie every way or there are none. From the structure of the height field: fibres are ridges,
//   so the height changes most across them.
in vec2 vTex;
uniform sampler2D uPf;     // the height field (read through a copy)
uniform vec2 uHighlight;   // highlight threshold, texture highlight modifier
uniform vec4 uBt;          // boundary trimming
uniform float uMode;       // preparation mode (0: paper)
out vec4 FragColor;

float H(ivec2 p, ivec2 size) { return texelFetch(uPf, (p + size) % size, 0).r; }

void main()
{
    ivec2 size = textureSize(uPf, 0);
    ivec2 p = ivec2(gl_FragCoord.xy);
    float h = H(p, size);
    float sum = 0.0, jxx = 0.0, jyy = 0.0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            ivec2 q = p + ivec2(dx, dy);
            sum += H(q, size);
            float gx = H(q + ivec2(1, 0), size) - H(q - ivec2(1, 0), size);
            float gy = H(q + ivec2(0, 1), size) - H(q - ivec2(0, 1), size);
            jxx += gx * gx;
            jyy += gy * gy;
        }
    float mean = sum / 25.0;
    float kappa = 0.02 + 0.6 * smoothstep(0.35, 0.85, mean);
    float ridge = smoothstep(mean - 0.05, mean + 0.2, h);
    float pinning = mix(0.75, 0.3, ridge);
    float grain = 0.5 + 0.5 * (jyy - jxx) / (jxx + jyy + 1e-4);
    FragColor = vec4(h, kappa, pinning, grain);
}
