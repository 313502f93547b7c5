#version 330 core
// Premultiplies the colour channels by alpha (mode 0) or undoes that (mode 1). A texel of zero
// alpha has no colour to recover and is kept as it is rather than turned into NaN.
uniform sampler2D tMap;   // source, the size of the target
uniform float uMode;
out vec4 FragColor;

void main()
{
    vec4 c = texelFetch(tMap, ivec2(gl_FragCoord.xy), 0);
    if (uMode < 0.5)
        c.rgb *= c.a;
    else if (c.a != 0.0)
        c.rgb /= c.a;
    FragColor = c;
}
