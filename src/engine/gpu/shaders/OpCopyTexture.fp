#version 330 core
// Copy with optional negation: the colour inversion 1 - c of the colour channels, or of all four.
// It keeps 8-bit maps in range, and negating twice gives the colours back (exactly in 8 bits, to
// the format's precision in half floats). Where the sample point falls on a texel centre the
// texel is fetched as stored, so same-size and integer-offset copies are bit-exact in every
// format; other points are filtered by the source's own filter. Outside the source the source's
// wrap mode applies (the sub-rectangle copy sets clamp-to-border with the border colour it wants).
in vec2 vTex;
uniform sampler2D TexMap;
uniform float uNegate;   // 0 no negation, 1 colour channels inverted, 2 all four channels
out vec4 FragColor;

void main()
{
    ivec2 size = textureSize(TexMap, 0);
    vec2 p = vTex * vec2(size) - 0.5;
    vec2 nearest = floor(p + 0.5);
    vec4 c;
    if (all(lessThan(abs(p - nearest), vec2(1.0 / 512.0)))) {
        if (all(greaterThanEqual(nearest, vec2(0.0))) && all(lessThan(nearest, vec2(size))))
            c = texelFetch(TexMap, ivec2(nearest), 0);
        else  // the exact centre of a texel outside: the wrap mode's value, unblended
            c = texture(TexMap, (nearest + 0.5) / vec2(size));
    } else {
        c = texture(TexMap, vTex);
    }
    if (uNegate > 1.5)
        c = 1.0 - c;
    else if (uNegate > 0.5)
        c.rgb = 1.0 - c.rgb;
    FragColor = c;
}
