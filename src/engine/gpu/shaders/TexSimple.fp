#version 330 core
// Plain texture draw: TexMap0, optionally mirrored left to right and translated, with the
// border colour outside; TexMap1 and TexMap2, when set, are laid over it by their alpha.
in vec2 vTex;
uniform sampler2D TexMap0;
uniform sampler2D TexMap1;
uniform sampler2D TexMap2;
uniform int s0;            // TexMap1 is set
uniform int s1;            // TexMap2 is set
uniform vec4 uBC;          // border colour
uniform float uNegate;     // 1: invert the colour channels (1 - c), as the copy's negation does
uniform int uApplyAlpha;   // 1: premultiply the colour by alpha
uniform int uFlip;         // 1: mirror left to right
uniform vec2 uTrans;       // translation in texture coordinates
out vec4 FragColor;

// Texel-centre samples are fetched as stored so that whole-texel moves and mirrors are exact.
vec4 Sample(sampler2D map, vec2 t)
{
    if (any(lessThan(t, vec2(0.0))) || any(greaterThan(t, vec2(1.0))))
        return uBC;
    ivec2 size = textureSize(map, 0);
    vec2 p = t * vec2(size) - 0.5;
    vec2 nearest = floor(p + 0.5);
    if (all(lessThan(abs(p - nearest), vec2(1.0 / 512.0)))) {
        ivec2 i = ivec2(nearest);
        if (all(greaterThanEqual(i, ivec2(0))) && all(lessThan(i, size)))
            return texelFetch(map, i, 0);
        return uBC;
    }
    return texture(map, t);
}

void main()
{
    vec2 t = vTex;
    if (uFlip != 0)
        t.x = 1.0 - t.x;
    t -= uTrans;
    vec4 c = Sample(TexMap0, t);
    if (s0 != 0) {
        vec4 c1 = texture(TexMap1, vTex);
        c = mix(c, c1, c1.a);
    }
    if (s1 != 0) {
        vec4 c2 = texture(TexMap2, vTex);
        c = mix(c, c2, c2.a);
    }
    if (uNegate > 0.5)
        c.rgb = 1.0 - c.rgb;
    if (uApplyAlpha != 0)
        c.rgb *= c.a;
    FragColor = c;
}
