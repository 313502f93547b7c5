// The wet state in MaskMap x: 0 dry, 1 the pool (paper the water itself reached). A tendril,
// paper only the fibres' wicking wetted, holds a state above 1 that names the direction it
// wicks on in, so every pass that reads x as a wetness (a threshold, a clamp to 0..1, a step at
// one half) sees it as fully wet, as the pool, and no map holds a negative value.
// The paper's fibres, as the wet-front pass and the water pass both read them.
const float FibreHold = 0.1;        // water a fibre's capillary holds; wicking evens out up to this
const float FeedAge = 96.0 / 256.0; // a pool's edge feeds its hairs this long after wetting (MaskMap w)
const float FactoryPinning = 0.2;   // the pinning base the factory paper has
// How hard the fibres draw against the factory paper's (1): sizing (a higher pinning base) holds
// them back, each holding less water, fed for less time; absorbent paper up to twice.
float FibreDraw(float pinning) { return clamp(FactoryPinning / max(pinning, 0.01), 0.1, 2.0); }

const float TendrilBase = 1.25;    // direction 0 (along +x); a full turn adds TendrilTurn
const float TendrilTurn = 0.25;
const float Tau = 6.2831853;
bool IsTendril(float x) { return x > 1.125 && x < 1.75; }
// In SeepMap (8 bits, where the state would read as 1) a tendril is wet at a level of its own
// (SeepLevel below), within this band; the pool above it.
bool IsSeepTendril(float seepX) { return seepX > 0.625 && seepX < 0.875; }
float TendrilAngle(float x) { return (x - TendrilBase) / TendrilTurn * Tau; }
float TendrilState(float angle) { return TendrilBase + TendrilTurn * fract(angle / Tau); }
vec2 TendrilDir(float x) { float a = TendrilAngle(x); return vec2(cos(a), sin(a)); }

// The face a tendril at texel t wicks on through: a hair is a digital line at its angle, one
// face step at a time. The paper's texels fall into bands along that direction; of the two
// steps forward (along x or along y) exactly one stays in t's band, so the hair runs straight
// at any angle without remembering where it started.
ivec2 TendrilStepAlong(ivec2 t, vec2 dir)
{
    float a = abs(dir.x), b = abs(dir.y), s = a + b;
    ivec2 sg = ivec2(dir.x < 0.0 ? -1 : 1, dir.y < 0.0 ? -1 : 1);
    vec2 r = vec2(t * sg);
    float v = b * r.x - a * r.y;
    float top = (floor(v / s) + 1.0) * s;
    return v + b < top ? ivec2(sg.x, 0) : ivec2(0, sg.y);
}
ivec2 TendrilStep(ivec2 t, float x) { return TendrilStepAlong(t, TendrilDir(x)); }

// A texel's wet state with its hair's line worked out once: a pass that asks about all four
// faces of a texel (and each face from both of its sides) takes its sine and cosine once per
// texel, not once per question.
struct TTendrilLine {
    ivec2 T;     // the texel
    float X;     // its wet state (MaskMap x)
    bool Is;     // a tendril
    vec2 Dir;    // the way it wicks (meaningful for a tendril only)
    ivec2 Step;  // the face it wicks on through (likewise)
};
TTendrilLine TendrilLine(ivec2 t, float x)
{
    TTendrilLine l;
    l.T = t;
    l.X = x;
    l.Is = IsTendril(x);
    l.Dir = TendrilDir(x);
    l.Step = TendrilStepAlong(t, l.Dir);
    return l;
}

// Whether a cell lets its fibre's water and pigment through the face towards its neighbour u
// (d = u − t): the pool and the felt do every way; a tendril towards the texel it wicks on into,
// from a tendril that wicks on into it, and from the pool behind it.
bool TendrilOpens(TTendrilLine t, TTendrilLine u)
{
    if (!t.Is) return true;
    ivec2 d = u.T - t.T;
    if (d == t.Step) return true;
    if (u.Is) return -d == u.Step;
    return u.X >= 0.5 && dot(vec2(d), t.Dir) < 0.0;
}
// The link between two texels carries a hair's water and pigment only where both sides open it.
bool TendrilLinkOpen(TTendrilLine a, TTendrilLine b) { return TendrilOpens(a, b) && TendrilOpens(b, a); }

// A value as MaskMap keeps it: its half float holds ten bits of the mantissa, and the CPU
// driver's store cuts the rest off (for normal halves: a tendril's state, an age). A value cut
// here is stored as it is, so what one pass works out from it, another works out from the map.
float StoredHalf(float x) { return uintBitsToFloat(floatBitsToUint(x) & 0xFFFFE000u); }

// What the water pass asks of a cell's wet state, kept by the wet-front pass in SeepMap x so that
// the water pass works out no hair's line itself: a tendril's level names the face its hair steps
// on through and the signs of its direction (all TendrilOpens asks of a line: its faces are
// axes), the pool's whether its edge still feeds the hairs. Levels are whole steps of the 8-bit
// map: dry 0; a tendril 182 + (step along y) + 2 x (sign of x) + 8 x (sign of y), signs 0 none,
// 1 +, 2 - (bits, so that reading them back takes no integer division, which the CPU driver
// does lane by lane), all within IsSeepTendril; the pool 255, its fresh edge SeepFreshPool.
const float SeepTendrilBase = 182.0;
const float SeepFreshPool = 240.0 / 255.0;
bool IsSeepFreshPool(float seepX) { return abs(seepX - SeepFreshPool) < 0.5 / 255.0; }
int SignCode(float v) { return v > 0.0 ? 1 : (v < 0.0 ? 2 : 0); }
float SeepLevel(TTendrilLine l)
{
    int code = (l.Step.y != 0 ? 1 : 0) | (SignCode(l.Dir.x) << 1) | (SignCode(l.Dir.y) << 3);
    return (SeepTendrilBase + float(code)) / 255.0;
}
// The line of texel t from its cell's SeepMap x: wet (X) and whether a tendril as the wet state
// says; a tendril's direction as its signs, and the face it steps on through.
TTendrilLine SeepLine(ivec2 t, float seepX)
{
    TTendrilLine l;
    l.T = t;
    l.X = step(0.5, seepX);
    l.Is = IsSeepTendril(seepX);
    int code = clamp(int(seepX * 255.0 + 0.5) - int(SeepTendrilBase), 0, 31);
    int sx = (code >> 1) & 3, sy = (code >> 3) & 3;
    l.Dir = vec2(sx == 1 ? 1.0 : (sx == 2 ? -1.0 : 0.0), sy == 1 ? 1.0 : (sy == 2 ? -1.0 : 0.0));
    l.Step = (code & 1) != 0 ? ivec2(0, sy == 2 ? -1 : 1) : ivec2(sx == 2 ? -1 : 1, 0);
    return l;
}
