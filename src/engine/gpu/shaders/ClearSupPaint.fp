#version 330 core
// Keeps the stroke's unreleased pigment only where water remains (P grid, into SupPaintMap).
in vec2 vTex;
uniform sampler2D tSrc;    // copy of SupPaintMap (P)
uniform sampler2D tD0;     // ping Dist0Map (L): x rho, z surface water
out vec4 FragColor;

const float WetWater = 0.004;  // the wet front's own drying threshold

void main()
{
    vec4 d0 = texture(tD0, vTex);
    float water = max(d0.x, 0.0) + max(d0.z, 0.0);
    vec4 sup = texelFetch(tSrc, ivec2(gl_FragCoord.xy), 0);
    bool keep = water > WetWater && !any(isnan(sup));
    FragColor = keep ? sup : vec4(0.0);
}
