// Paint as absorbance per channel and amount, the form in which settling and lifting move it:
// premultiplied paint (colour x amount, amount) absorbs amount - colour x amount; with alpha from
// RGB a map holds the colour seen over white, so it absorbs 1 - colour. Both conversions are
// linear, so moving a share of the absorbance moves the same share of the pigment. The wet and
// the settled maps share the encoding of the artwork's alpha mode. Needs uAlphaMode.

vec4 ToAbsorbance(vec4 p)
{
    return uAlphaMode < 0.5 ? vec4(1.0 - p.rgb, p.a) : vec4(p.a - p.rgb, p.a);
}

vec4 FromAbsorbance(vec4 q)
{
    return uAlphaMode < 0.5 ? vec4(1.0 - q.rgb, q.a) : vec4(q.a - q.rgb, q.a);
}

// The empty value of a paint map in this alpha mode.
vec4 EmptyPaint() { return uAlphaMode < 0.5 ? vec4(1.0, 1.0, 1.0, 0.0) : vec4(0.0); }

// A paint texel as absorbance, a texel that met a fault counting as empty.
vec4 PaintAbsorbance(vec4 p)
{
    bool bad = any(isnan(p)) || any(isinf(p));
    return bad ? vec4(0.0) : max(ToAbsorbance(p), vec4(0.0));
}

// The paint-map texel over a texel of a finer grid (the dry-mask grid is a whole multiple of it).
ivec2 CoarseTexel(ivec2 fine, ivec2 fineSize, ivec2 coarseSize)
{
    return clamp(fine * coarseSize / max(fineSize, ivec2(1)), ivec2(0), coarseSize - 1);
}

// The paint of absorbance q as an 8-bit map stores it (to nearest). A pass that keeps part of an
// 8-bit map's pigment and moves the rest moves exactly what the stored part does not hold, so the
// rounding loses nothing.
vec4 Stored8(vec4 q)
{
    return floor(clamp(FromAbsorbance(q), 0.0, 1.0) * 255.0 + 0.5) / 255.0;
}

// What leaves an 8-bit texel of absorbance q that keeps `keep` of it.
vec4 Leaving8(vec4 q, float keep)
{
    return max(q - ToAbsorbance(Stored8(keep * q)), vec4(0.0));
}
