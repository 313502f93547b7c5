// What the colour passes ask of a texel's water and wet state, worked out the same way wherever
// a program works it out: the wet-front pass for the texels it draws (its variant
// QUILLORA_FRONT_SITES) and the colour passes (lib/Advection.glsl). The including program
// includes lib/Tendril.glsl first.

// Share of the pigment the water still carries. Pigment settles onto the fibres while it lies in
// the water (more of it the longer the texel has been wet) and as the water that held it goes
// (the share still carried falls with the square of the share of the texel's water that is left,
// of the most it held), and all of it as the water thins out. So a wash keeps its colour inside
// where it dries, and only the pigment still afloat rides the flow out to a drying front, which
// darkens the rim without emptying the inside; fresh water on a damp wash (the texel full again)
// lifts what has not settled for long. held: the texel's water (paper and surface), mostWater the
// most it has held since it wetted (MaskMap y), age its time since wetting (MaskMap w, 0..1),
// dryThreshold the water below which pigment stays put.
float WaterMobility(float held, float mostWater, float age, float dryThreshold)
{
    float t = max(dryThreshold, 0.01);
    float left = mostWater > 1e-3 ? clamp(held / mostWater, 0.0, 1.0) : 1.0;
    return smoothstep(0.5 * t, 4.0 * t + 0.1, held) * (0.3 + 0.7 * left) * (1.0 - 0.6 * smoothstep(0.25, 1.0, age));
}

// Share of the pigment free to move in the fibres' capillaries: the water there is thin (what
// wicks beyond a stroke holds a fraction of what the stroke laid) but still carries pigment until
// it has nearly gone; pigment that has settled for long stays. rho: the water in the paper.
float CapillaryMobilityOf(float rho, float age, float dryThreshold)
{
    float t = max(dryThreshold, 0.01);
    return smoothstep(0.1 * t, 0.5 * t, max(rho, 0.0)) * (1.0 - 0.6 * smoothstep(0.25, 1.0, age));
}

// The flags of a packed site (lib/Advection.glsl, PackedSite) but for the drying edge's pull:
// 1 wet, 2 touched, 4 a tendril, 8 wet state from one half, 16 x the face its hair steps on
// through (0 +x, 1 -x, 2 +y, 3 -y), 64 x the sign of its direction's x (0 none, 1 +, 2 -), 256 x
// that of its y.
int SiteFlags(bool wet, bool touched, TTendrilLine line)
{
    int f = (wet ? 1 : 0) | (touched ? 2 : 0) | (line.Is ? 4 : 0) | (line.X >= 0.5 ? 8 : 0);
    ivec2 st = line.Step;
    f |= (st.x == 1 ? 0 : (st.x == -1 ? 1 : (st.y == 1 ? 2 : 3))) << 4;
    f |= (line.Dir.x > 0.0 ? 1 : (line.Dir.x < 0.0 ? 2 : 0)) << 6;
    f |= (line.Dir.y > 0.0 ? 1 : (line.Dir.y < 0.0 ? 2 : 0)) << 8;
    return f;
}
// The pull across the +x and +y faces in EdgePullUnits() (-4..4), as the flags hold it.
int SitePullFlags(int pullX, int pullY) { return ((4 + pullX) << 10) | ((4 + pullY) << 14); }
