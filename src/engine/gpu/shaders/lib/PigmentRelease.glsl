// Needs tSrcColor (SupPaintMap), Finite(), AlphaMode() and TSite of lib/Advection.glsl.
// The stroke's pigment comes with the brush's standing water: it enters while surface water
// stands on the texel, up to the share that water carries. Once the surface water has soaked
// in, none follows, so pigment that flows or settles away is not made up again.
vec4 Release(ivec2 p, TSite me, vec4 q)
{
    if (!me.Wet) return q;
    vec4 sup = Finite(texelFetch(tSrcColor, p, 0));
    vec4 src = AlphaMode() < 0.5 ? vec4(max(sup.a - sup.rgb, 0.0), sup.a) : sup;
    vec4 target = src * smoothstep(0.0, 0.05, max(me.Water.z, 0.0));
    return q + max(target - q, 0.0) * 0.5;
}
