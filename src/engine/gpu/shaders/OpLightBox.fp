#version 330 core
// Light-box view of a reference picture: lit from behind the paper, the picture fades toward
// white by "uDegree" (0 as it is, 1 white); its alpha stays.
in vec2 vTex;
uniform sampler2D uMap;
uniform float uDegree;
out vec4 FragColor;

void main()
{
    vec4 c = texture(uMap, vTex);
    for (int i = 0; i < 4; ++i)
        if (isnan(c[i]) || isinf(c[i])) c[i] = 0.0;
    c = clamp(c, 0.0, 1.0);
    FragColor = vec4(mix(c.rgb, vec3(1.0), clamp(uDegree, 0.0, 1.0)), c.a);
}
