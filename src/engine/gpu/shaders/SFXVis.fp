#version 330 core
// Display of the special effects over the paper. Modes: 0 nothing; 1 the control picture as it
// is; 2 what it does now: sources blue, sinks red, blocks grey, each by the channel the effect
// reads and its present value ("uSFXs" holds sources positive and sinks negative at their
// channels, "uSFXk" the block value at its channel); 3 the source-colour picture. Modes 1 and 2
// are drawn at the control picture's alpha, 3 at the colour picture's.
in vec2 vTex;
uniform vec2 uImageAlphas;  // control picture, colour picture
uniform float uDisplayMode;
uniform vec4 uSFXk;
uniform vec4 uSFXs;
uniform sampler2D TexMap0;  // SFXMap (control picture)
uniform sampler2D TexMap1;  // SrcColMap (colour picture)
out vec4 FragColor;

#include "lib/Finite.glsl"

void main()
{
    int mode = int(floor(uDisplayMode + 0.5));
    vec2 a = clamp(Finite(vec4(uImageAlphas, 0.0, 0.0)).xy, 0.0, 1.0);
    vec4 c = clamp(Finite(texture(TexMap0, vTex)), 0.0, 1.0);
    if (mode == 1) {
        FragColor = vec4(c.rgb, a.x);
    } else if (mode == 2) {
        vec3 s = Finite(uSFXs).xyz, k = Finite(uSFXk).xyz;
        float source = dot(max(s, 0.0), c.rgb), sink = dot(max(-s, 0.0), c.rgb), block = dot(max(k, 0.0), c.rgb);
        vec3 rgb = source * vec3(0.2, 0.4, 1.0) + sink * vec3(1.0, 0.25, 0.15) + block * vec3(0.5);
        FragColor = vec4(clamp(rgb, 0.0, 1.0), a.x * clamp(source + sink + block, 0.0, 1.0));
    } else if (mode == 3) {
        vec4 col = clamp(Finite(texture(TexMap1, vTex)), 0.0, 1.0);
        FragColor = vec4(col.rgb, a.y * col.a);
    } else {
        FragColor = vec4(0.0);
    }
}
