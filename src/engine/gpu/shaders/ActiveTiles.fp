#version 330 core
// Activity of the paint map's tiles, one output texel per tile of uTile x uTile texels: 1 where
// a texel of the tile (or a water cell under it) is one the wet-front, colour and water passes
// could still change, 0 where every one is at rest. A texel is at rest when it is dry, its
// wet-front bookkeeping is zero (highest water, rest time), the stroke has nothing new for it,
// and the water cells under the tile hold nothing (no water, no speed). Output: the flag in r.
// In g, whether the tile holds pigment the colour passes could move: 0 where every texel's paint
// is stored exactly as those passes store none (so they would write it again unchanged) and the
// stroke has no pigment waiting there.
in vec2 vTex;
uniform sampler2D tMk;     // MaskMap (P): x wet, y highest water, z touched, w age / rest time
uniform sampler2D tD0;     // Dist0Map (L): rho, u_x, s, u_y
uniform sampler2D tSup;    // SupPaintMap (P): the stroke's pigment not yet in the water
uniform sampler2D tWp;     // PaintMap (P)
uniform float uAlphaMode;  // the colour passes' alpha mode: below 0.5 no pigment is stored as white
uniform int uTile;         // paint-map texels per tile side
layout(location = 0) out vec4 Out0;

void main()
{
    ivec2 pSize = textureSize(tMk, 0);
    ivec2 lSize = textureSize(tD0, 0);
    ivec2 p0 = ivec2(gl_FragCoord.xy) * uTile;
    ivec2 p1 = min(p0 + uTile, pSize);
    // Any non-zero (or non-finite) value counts: a comparison with NaN is false, so test for
    // "not equal to zero" rather than "greater than zero".
    bool busy = false, pigment = false;
    // Bits, not values: a negative zero is not what the passes store.
    uvec4 none = floatBitsToUint(uAlphaMode < 0.5 ? vec4(1.0, 1.0, 1.0, 0.0) : vec4(0.0));
    for (int y = p0.y; y < p1.y; ++y)
        for (int x = p0.x; x < p1.x; ++x) {
            vec4 m = texelFetch(tMk, ivec2(x, y), 0);
            vec4 sup = texelFetch(tSup, ivec2(x, y), 0);
            busy = busy || any(notEqual(m.xyw, vec3(0.0))) || (sup.a != 0.0 && m.z < 0.5);
            pigment = pigment || any(notEqual(floatBitsToUint(texelFetch(tWp, ivec2(x, y), 0)), none)) ||
                      any(notEqual(sup, vec4(0.0)));
        }
    // Water cells whose texels overlap the tile (every texel lies in the cell its centre falls in).
    ivec2 l0 = ivec2((vec2(p0) + 0.5) * vec2(lSize) / vec2(pSize));
    ivec2 l1 = min(ivec2((vec2(p1) - 0.5) * vec2(lSize) / vec2(pSize)) + 1, lSize);
    for (int y = l0.y; y < l1.y; ++y)
        for (int x = l0.x; x < l1.x; ++x) busy = busy || any(notEqual(texelFetch(tD0, ivec2(x, y), 0), vec4(0.0)));
    Out0 = vec4(busy ? 1.0 : 0.0, pigment ? 1.0 : 0.0, 0.0, 1.0);
}
