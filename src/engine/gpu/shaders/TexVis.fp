#version 330 core
// Inspection plane of one texture: a channel (0 all, 1 red, 2 green, 3 blue, 4 alpha) scaled by
// "visual scale"; the special view maps the value through the colour map, negated on request.
in vec2 vTex;
uniform sampler2D TexMap;
uniform sampler2D tColorMap;
uniform int uChannel;
uniform int uSpecialVis;
uniform int uFlipNagative;
uniform vec3 uVisScale;
out vec4 FragColor;

void main()
{
    vec4 c = texture(TexMap, vTex);
    for (int i = 0; i < 4; ++i)
        if (isnan(c[i]) || isinf(c[i])) c[i] = 0.0;
    vec3 v = uChannel >= 1 && uChannel <= 4 ? vec3(c[uChannel - 1]) : c.rgb;
    v = v * uVisScale.x + uVisScale.y;
    if (uFlipNagative != 0) v = -v;
    if (uSpecialVis != 0) v = texture(tColorMap, vec2(clamp(v.x, 0.0, 1.0), 0.5)).rgb;
    FragColor = vec4(clamp(v, 0.0, 1.0), 1.0);
}
