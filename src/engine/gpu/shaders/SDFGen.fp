#version 330 core
// Distance field of a mask (P grid): 0.5 at the mask's edge, rising inside and falling outside
// by 1/16 per texel of distance, saturating 8 texels away.
in vec2 vTex;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform sampler2D tMk;     // source mask: x above 0.5 inside
uniform vec3 uSg;          // sample parameters: x step in texels (0: 1)
uniform int uInA;          // the source is an inactive layer's stored water (8 bit): wet where it holds any
uniform vec4 uLp;
layout(location = 0) out vec4 Out0;

const int Reach = 8;

// A mask is inside above one half; stored water wherever it holds any.
bool Inside(vec2 tc)
{
    float x = texture(tMk, tc).x;
    return uInA != 0 ? x > 0.5 / 255.0 : x > 0.5;
}

void main()
{
    vec2 size = vec2(textureSize(tMk, 0));
    vec2 texel = 1.0 / size;
    float stepTexels = uSg.x > 0.0 ? uSg.x : 1.0;
    bool inside = Inside(vTex);
    float best = float(Reach);
    // Nearest texel of the other state along 16 directions.
    for (int a = 0; a < 16; ++a) {
        vec2 dir = vec2(cos(float(a) * 0.3926991), sin(float(a) * 0.3926991));
        for (int r = 1; r <= Reach; ++r) {
            float d = float(r) * stepTexels;
            if (d >= best) break;
            bool other = Inside(vTex + dir * d * texel) != inside;
            if (other) {
                best = d;
                break;
            }
        }
    }
    float signedDist = inside ? best : -best;
    Out0 = vec4(clamp(0.5 + signedDist / (2.0 * float(Reach)), 0.0, 1.0));
}
