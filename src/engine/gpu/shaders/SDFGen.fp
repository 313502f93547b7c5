#version 330 core
// Distance field of a mask (P grid): 0.5 at the mask's edge, rising inside and falling outside
// by 1/16 per texel of distance, saturating 8 texels away.
in vec2 vTex;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform sampler2D tMk;     // source mask: x above 0.5 inside
uniform vec3 uSg;          // sample parameters: x step in texels (0: 1)
uniform int uInA;          // the source is an inactive layer's stored mask (8 bit)
uniform vec4 uLp;
layout(location = 0) out vec4 Out0;

const int Reach = 8;

void main()
{
    vec2 size = vec2(textureSize(tMk, 0));
    vec2 texel = 1.0 / size;
    float stepTexels = uSg.x > 0.0 ? uSg.x : 1.0;
    bool inside = texture(tMk, vTex).x > 0.5;
    float best = float(Reach);
    // Nearest texel of the other state along 16 directions.
    for (int a = 0; a < 16; ++a) {
        vec2 dir = vec2(cos(float(a) * 0.3926991), sin(float(a) * 0.3926991));
        for (int r = 1; r <= Reach; ++r) {
            float d = float(r) * stepTexels;
            if (d >= best) break;
            bool other = (texture(tMk, vTex + dir * d * texel).x > 0.5) != inside;
            if (other) {
                best = d;
                break;
            }
        }
    }
    float signedDist = inside ? best : -best;
    Out0 = vec4(clamp(0.5 + signedDist / (2.0 * float(Reach)), 0.0, 1.0));
}
