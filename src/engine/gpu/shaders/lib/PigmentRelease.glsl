// Needs tSrcColor (SupPaintMap, or the effects' colour map with uSFXC), uPp, Finite(),
// AlphaMode() and TSite of lib/Advection.glsl.
// The stroke's pigment comes with the brush's standing water: it enters while surface water
// stands on the texel, up to the share that water carries. Once the surface water has soaked
// in, none follows, so pigment that flows or settles away is not made up again.
// "Up to" is per channel of absorbance: where pigment of another colour already lies (a dry
// wash glazed over), each channel keeps the stronger of the two, so yellow over blue turns green
// and never lighter than the blue was. (Premultiplied amounts hold colour x amount, the light a
// pigment gives back, which must not be raised to the new pigment's.)
vec4 Release(ivec2 p, TSite me, vec4 q)
{
    if (!me.Wet) return q;
#ifdef QUILLORA_STROKE_SOURCE
    // The variant bound while no effect's colour map applies (uSFXC is 0): the stroke's pigment
    // alone, without the filtered read of the map (a software rasteriser makes both reads).
    vec4 sup = Finite(texelFetch(tSrcColor, p, 0));
#else
    // With uSFXC the source is the effects' colour map, a picture of any size over the whole
    // paper in straight colour: its colour x alpha, alpha is what the water carries.
    vec4 sup = uSFXC != 0 ? Finite(texture(tSrcColor, (vec2(p) + 0.5) * uPp)) : Finite(texelFetch(tSrcColor, p, 0));
    if (uSFXC != 0) sup.rgb *= clamp(sup.a, 0.0, 1.0);
#endif
    bool premultiplied = AlphaMode() >= 0.5;  // colour x amount, amount
    vec4 target = vec4(max(sup.a - sup.rgb, 0.0), sup.a) * smoothstep(0.0, 0.05, max(me.Water.z, 0.0));
    vec4 held = premultiplied ? vec4(max(q.a - q.rgb, 0.0), q.a) : q;  // absorbance, amount
    vec4 next = held + max(target - held, 0.0) * 0.5;
    if (!premultiplied) return next;
    next.a = max(next.a, max(next.r, max(next.g, next.b)));
    return vec4(next.a - next.rgb, next.a);
}
