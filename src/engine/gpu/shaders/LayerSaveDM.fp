#version 330 core
// Packs the dry mask (apart value, dry-brush coverage) and the first two settled-paint attributes
// of the active layer into one copy texel (D grid).
in vec2 vTex;
uniform sampler2D tDm;   // DryMaskMap
uniform sampler2D tDa;   // DryAttribMap
layout(location = 0) out vec4 FragColor;

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    FragColor = vec4(texelFetch(tDm, p, 0).xy, texelFetch(tDa, p, 0).xy);
}
