#version 330 core
// The moisture thumbnail: dry paper white, held water light blue, standing water deep blue.
in vec2 vTex;
uniform sampler2D tD0;
uniform sampler2D tMk;
out vec4 FragColor;

vec4 Finite(vec4 v)
{
    for (int i = 0; i < 4; ++i)
        if (isnan(v[i]) || isinf(v[i])) v[i] = 0.0;
    return v;
}

void main()
{
    vec4 d0 = Finite(texture(tD0, vTex));
    float wet = clamp(Finite(texture(tMk, vTex)).x, 0.0, 1.0);
    // Held water is a few tenths at most: strengthened so that a wet stroke reads at a glance.
    float held = clamp(3.0 * d0.x, 0.0, 1.0) * wet, standing = clamp(4.0 * d0.z, 0.0, 1.0);
    vec3 rgb = mix(vec3(1.0), vec3(0.6, 0.8, 1.0), held);
    FragColor = vec4(mix(rgb, vec3(0.1, 0.3, 0.9), standing), 1.0);
}
