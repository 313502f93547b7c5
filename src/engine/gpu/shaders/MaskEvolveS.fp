#version 330 core
// Lite wet-mask evolution: one output, MaskMap (P grid). The lite modes keep their water in the
// mask's x alone: it diffuses between wet texels and pushes into a dry texel only where it
// exceeds that texel's pinning threshold (from the disorder map), so the front stops ragged as
// in the full model; the front evaporates faster. Each face carries one flux computed alike
// from both sides, so without evaporation the water stays.
in vec2 vTex;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform sampler2D tMk;     // ping MaskMap (P): x water (lite), w age
uniform sampler2D tDd;     // DisorderMap (repeat)
uniform vec2 uPp;
uniform vec2 uDisorderScale;
uniform vec2 uPinningScale;
uniform vec2 uPinning;     // pinning base, pinning disorder
uniform vec2 uEvap;        // everywhere wet, extra at the front
layout(location = 0) out vec4 Out0;

const float Wet = 0.004;
const float Rate = 0.2;    // per face and step

#include "lib/Finite.glsl"

float Sigma(ivec2 p)
{
    vec3 d = texture(tDd, (vec2(p) + 0.5) * uPp * uDisorderScale).rgb - 0.5;
    return max(0.02, uPinning.x * (1.0 + 0.3 * d.r) + uPinning.y * 10.0 * d.g);
}

void main()
{
    ivec2 size = textureSize(tMk, 0);
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 m = Finite(texelFetch(tMk, p, 0));
    float x = clamp(m.x, 0.0, 16.0);
    float sp = Sigma(p);
    float flow = 0.0;
    bool front = false;
    for (int i = 0; i < 4; ++i) {
        ivec2 n = p + ivec2(i == 0 ? 1 : (i == 1 ? -1 : 0), i == 2 ? 1 : (i == 3 ? -1 : 0));
        bool inside = all(greaterThanEqual(n, ivec2(0))) && all(lessThan(n, size));
        float xn = inside ? clamp(Finite(texelFetch(tMk, n, 0)).x, 0.0, 16.0) : 0.0;
        bool open = inside && ((x > Wet && xn > Wet) || x > Sigma(n) || xn > sp);
        front = front || (inside && x > Wet && xn <= Wet);
        flow -= open ? Rate * (x - xn) : 0.0;
    }
    x = max(x + flow - (x > Wet ? uEvap.x + (front ? max(uEvap.y, 0.0) : 0.0) : 0.0), 0.0);
    Out0 = vec4(x, m.y, m.z, x > Wet ? min(m.w + 1.0 / 256.0, 1.0) : 0.0);
}
