#version 330 core
// Expansion of the simulation's distance field (P grid, read-write into "SDFMap00" of
// MLTempSDF): every value takes the largest of itself and its four neighbours, uSg.x texels
// away (1 when 0), so each pass moves every level of the field, the edge (0.5) included, that
// far outward and the wet area the field marks grows.
in vec2 vTex;
uniform sampler2D tSDF;    // SDFMap00 of MLTempSDF
uniform vec3 uSg;          // sample parameters: x step in texels (0: 1)
uniform vec4 uLp;
out vec4 FragColor;

void main()
{
    vec2 texel = 1.0 / vec2(textureSize(tSDF, 0));
    float stepTexels = uSg.x > 0.0 ? uSg.x : 1.0;
    vec4 v = texture(tSDF, vTex);
    vec2 d = texel * stepTexels;
    float m = max(max(texture(tSDF, vTex + vec2(d.x, 0.0)).x, texture(tSDF, vTex - vec2(d.x, 0.0)).x),
                  max(texture(tSDF, vTex + vec2(0.0, d.y)).x, texture(tSDF, vTex - vec2(0.0, d.y)).x));
    v.x = max(v.x, m);
    FragColor = v;
}
