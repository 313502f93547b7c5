#version 330 core
// Unpacks a layer's packed dry-mask copy into the dry mask and the settled-paint attributes
// (D grid); the channels the copy does not keep start at zero.
in vec2 vTex;
uniform sampler2D tDm2;  // Ly0DryMaskMap: (apart, coverage, attribute x, attribute y)
layout(location = 0) out vec4 Out0;   // DryMaskMap
layout(location = 1) out vec4 Out1;   // DryAttribMap

void main()
{
    vec4 p = texelFetch(tDm2, ivec2(gl_FragCoord.xy), 0);
    Out0 = vec4(p.xy, 0.0, 0.0);
    Out1 = vec4(p.zw, 0.0, 0.0);
}
