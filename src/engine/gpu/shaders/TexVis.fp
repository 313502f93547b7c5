#version 330 core
// Inspection plane of one texture: the colour channels (0) or one channel as grey (1 red, 2 green,
// 3 blue, 4 alpha), scaled and biased by the visual scale, negated on request. With special values
// shown, what ordinary paint never holds stands out in the colours of the colour map (texel 0:
// below 0, by its size; 1: above 1; 2: not a number; 3: infinite); without, those are clamped.
in vec2 vTex;
uniform sampler2D TexMap;
uniform sampler2D tColorMap;
uniform int uChannel;
uniform int uSpecialVis;
uniform int uFlipNagative;
uniform vec3 uVisScale;
out vec4 FragColor;

vec3 Special(int i) { return texelFetch(tColorMap, ivec2(i, 0), 0).rgb; }

void main()
{
    vec4 raw = texture(TexMap, vTex);
    vec4 c = raw;
    bool notANumber = false, infinite = false;
    for (int i = 0; i < 4; ++i) {
        // Only the channels shown count (the colour view leaves alpha out).
        bool shown = uChannel >= 1 && uChannel <= 4 ? i == uChannel - 1 : i < 3;
        if (isnan(raw[i])) {
            c[i] = 0.0;
            notANumber = notANumber || shown;
        } else if (isinf(raw[i])) {
            c[i] = 0.0;
            infinite = infinite || shown;
        }
    }
    vec3 v = uChannel >= 1 && uChannel <= 4 ? vec3(c[uChannel - 1]) : c.rgb;
    v = v * uVisScale.x + uVisScale.y;
    if (uFlipNagative != 0) v = -v;
    if (uSpecialVis != 0) {
        if (notANumber) { FragColor = vec4(Special(2), 1.0); return; }
        if (infinite) { FragColor = vec4(Special(3), 1.0); return; }
        float below = max(max(-v.r, -v.g), -v.b);
        if (below > 0.0) { FragColor = vec4(Special(0) * clamp(below, 0.25, 1.0), 1.0); return; }
        if (any(greaterThan(v, vec3(1.0)))) { FragColor = vec4(Special(1), 1.0); return; }
    }
    FragColor = vec4(clamp(v, 0.0, 1.0), 1.0);
}
