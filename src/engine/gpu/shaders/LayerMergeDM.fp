#version 330 core
// Merges the active layer's settled paint down onto the layer below (D grid), in the lower
// layer's copy format: the settled paint lies over the lower one (multiplied with alpha from RGB,
// uAm 0; premultiplied "over" otherwise); where the active layer has settled paint its dry mask
// and attributes win, and dry-brush coverage is the larger of the two.
// Where the top paint lands on a settled patch of the lower layer the two glaze as settling
// glazes new paint over old: the lower paint keeps the merge multiplier of itself and the top
// paint the top multiplier, by how fully the texel is a patch (smooth step of the lower amount
// between the two patch edges). Lower paint on paper dry enough (wet state at most the dry
// threshold) is preserved whole, with "thin only" only beneath thin top paint (an amount at most
// the source threshold): the same preservation settling applies.
in vec2 vTex;
uniform sampler2D tDm;   // active DryMaskMap
uniform sampler2D tDp;   // active DryPaintMap
uniform sampler2D tDa;   // active DryAttribMap
uniform sampler2D tDm2;  // lower Ly0DryMaskMap (packed when uPk is 1)
uniform sampler2D tDp2;  // lower Ly0DryPaintMap
uniform sampler2D tMk;   // active MaskMap (P): x wet
uniform float uAm;
uniform int uPk;
uniform vec4 uMergeRemap;  // lower multiplier, top multiplier, patch edges 0 and 1
uniform vec4 uSettleThres; // 2 x preserve + thin only, dry threshold, source threshold, (unused)
layout(location = 0) out vec4 Out0;   // merged dry mask, copy format
layout(location = 1) out vec4 Out1;   // merged settled paint

#include "lib/Finite.glsl"

// Paint as absorbance and back in this alpha mode: both are linear, so scaling the absorbance
// scales the pigment.
vec4 Absorbance(vec4 p) { return uAm < 0.5 ? vec4(1.0 - p.rgb, p.a) : vec4(p.a - p.rgb, p.a); }
vec4 FromAbsorbance(vec4 q) { return uAm < 0.5 ? vec4(1.0 - q.rgb, q.a) : vec4(q.a - q.rgb, q.a); }
vec4 Scaled(vec4 p, float k) { return k == 1.0 ? p : FromAbsorbance(k * Absorbance(p)); }

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 top = texelFetch(tDp, p, 0);
    vec4 low = texelFetch(tDp2, p, 0);
    bool topHasPaint = uAm < 0.5 ? top.a > 0.0 || any(lessThan(top.rgb, vec3(1.0))) : top.a > 0.0;
    bool lowHasPaint = uAm < 0.5 ? low.a > 0.0 || any(lessThan(low.rgb, vec3(1.0))) : low.a > 0.0;

    if (topHasPaint && lowHasPaint) {
        vec4 r = clamp(Finite(uMergeRemap), 0.0, 1.0);
        float amount = clamp(Absorbance(low).a, 0.0, 1.0);
        float covered = r.w > r.z ? smoothstep(r.z, r.w, amount) : step(r.z, amount);
        vec4 t = Finite(uSettleThres);
        int mode = int(floor(t.x + 0.5));
        ivec2 dSize = textureSize(tDp, 0), pSize = textureSize(tMk, 0);
        ivec2 c = clamp(p * pSize / max(dSize, ivec2(1)), ivec2(0), pSize - 1);
        float paperWet = Finite(texelFetch(tMk, c, 0)).x;
        bool preserved = mode >= 2 && paperWet <= t.y && ((mode & 1) == 0 || Absorbance(top).a <= t.z);
        low = Scaled(low, mix(1.0, preserved ? 1.0 : r.x, covered));
        top = Scaled(top, mix(1.0, r.y, covered));
    }
    if (uAm < 0.5) Out1 = vec4(top.rgb * low.rgb, 1.0 - (1.0 - top.a) * (1.0 - low.a));
    else Out1 = top + (1.0 - top.a) * low;
    vec4 dm = texelFetch(tDm, p, 0);
    vec4 lowMask = texelFetch(tDm2, p, 0);
    vec4 topMask = uPk == 1 ? vec4(dm.xy, texelFetch(tDa, p, 0).xy) : dm;
    vec4 m = topHasPaint ? topMask : lowMask;
    m.y = max(dm.y, lowMask.y);
    Out0 = m;
}
