#version 330 core
// Merges the active layer's settled paint down onto the layer below (D grid), in the lower
// layer's copy format: the settled paint lies over the lower one (multiplied with alpha from RGB,
// uAm 0; premultiplied "over" otherwise); where the active layer has settled paint its dry mask
// and attributes win, and dry-brush coverage is the larger of the two.
in vec2 vTex;
uniform sampler2D tDm;   // active DryMaskMap
uniform sampler2D tDp;   // active DryPaintMap
uniform sampler2D tDa;   // active DryAttribMap
uniform sampler2D tDm2;  // lower Ly0DryMaskMap (packed when uPk is 1)
uniform sampler2D tDp2;  // lower Ly0DryPaintMap
uniform float uAm;
uniform int uPk;
layout(location = 0) out vec4 Out0;   // merged dry mask, copy format
layout(location = 1) out vec4 Out1;   // merged settled paint

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 top = texelFetch(tDp, p, 0);
    vec4 low = texelFetch(tDp2, p, 0);
    bool topHasPaint;
    if (uAm < 0.5) {
        Out1 = vec4(top.rgb * low.rgb, 1.0 - (1.0 - top.a) * (1.0 - low.a));
        topHasPaint = top.a > 0.0 || any(lessThan(top.rgb, vec3(1.0)));
    } else {
        Out1 = top + (1.0 - top.a) * low;
        topHasPaint = top.a > 0.0;
    }
    vec4 dm = texelFetch(tDm, p, 0);
    vec4 lowMask = texelFetch(tDm2, p, 0);
    vec4 topMask = uPk == 1 ? vec4(dm.xy, texelFetch(tDa, p, 0).xy) : dm;
    vec4 m = topHasPaint ? topMask : lowMask;
    m.y = max(dm.y, lowMask.y);
    Out0 = m;
}
