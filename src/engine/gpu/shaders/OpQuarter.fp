#version 330 core
// Quarter mode: one quarter of the paper is painted, and every other quarter shows it mirrored or
// rotated into place. The paper's top is at v = 1 (row 0 is its bottom row); the quarter of a
// texel is decided by v >= 0.5 (top) and u >= 0.5 (right).
//
// For the target texel at t in quarter Q:
// 1. s = (Q.x * t.x + Q.y, Q.z * t.y + Q.w): the mirror that takes Q onto the painted quarter
//    (identity in the painted quarter itself).
// 2. Transpose holds one mode per quarter, in the order TL, TR, BL, BR. Mode 1 or 2 exchanges the
//    distances of s from the two centre lines (a reflection across the paper's diagonal through
//    the painted quarter); mirror and exchange together are the 90-degree rotation about the
//    paper's centre that takes the painted quarter to Q.
// 3. Mode 2 (rotate and flip) also applies LS, of the same form as the quarter vectors, modulo 1:
//    offset 1.5 is a mirror about the centre line of whichever half s lies in, so the painted
//    quarter is flipped about its own centre line before it is rotated into Q.
// The source texel is then fetched as stored, so every mode moves whole texels exactly.
in vec2 vTex;
uniform sampler2D tMap;
uniform vec4 TL;
uniform vec4 TR;
uniform vec4 BL;
uniform vec4 BR;
uniform vec4 LS;
uniform vec4 Transpose;
out vec4 FragColor;

void main()
{
    vec2 t = vTex;
    bool right = t.x >= 0.5, top = t.y >= 0.5;
    vec4 q;
    float mode;
    if (top) {
        q = right ? TR : TL;
        mode = right ? Transpose.y : Transpose.x;
    } else {
        q = right ? BR : BL;
        mode = right ? Transpose.w : Transpose.z;
    }
    vec2 s = vec2(q.x * t.x + q.y, q.z * t.y + q.w);
    if (mode > 0.5) {
        vec2 d = s - 0.5;
        vec2 side = vec2(d.x >= 0.0 ? 1.0 : -1.0, d.y >= 0.0 ? 1.0 : -1.0);
        s = 0.5 + side * abs(d.yx);
    }
    if (mode > 1.5)
        s = fract(vec2(LS.x * s.x + LS.y, LS.z * s.y + LS.w));
    ivec2 size = textureSize(tMap, 0);
    ivec2 p = clamp(ivec2(floor(s * vec2(size))), ivec2(0), size - ivec2(1));
    FragColor = texelFetch(tMap, p, 0);
}
