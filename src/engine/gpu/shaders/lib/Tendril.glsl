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
// In SeepMap (8 bits, where the state would read as 1) a tendril is wet at this level instead.
const float SeepTendril = 0.75;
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
