// The upwind advection of pigment shared by the colour passes (P grid). The including program
// declares tWp (PaintMap), tD0 (Dist0Map), tMk (MaskMap), uPf (prepared paper), uLp, uPp and
// uPigmentHindrance, and defines AlphaMode(), DryThreshold() and BarAt(p) (the predictor's
// amounts; zero where a pass has none). The corrector defines QUILLORA_SITE_MAP and declares
// tSite and uSiteRect: it reads every texel's site back from what the predictor wrote
// (PackedSite) instead of working it out again from the maps. A program that defines
// QUILLORA_SEEP_SITES declares tSeep (SeepMap, current from this step's wet-front pass, each
// water cell one texel) and takes every site's hair line from it (lib/Tendril.glsl, SeepLine). A program that defines
// QUILLORA_EDGE_PULL (the share of the drying edge's pull its outflow carries: the corrector
// carries it twice, for both halves of Heun's step, and the predictor none) gets uFrontDrying,
// declared here: 1 while the wet front evaporates, else 0. The predictor reads the pool's band
// for each texel's +x and +y faces once and packs the pull with the site (PackedSite), so the
// corrector takes every face's pull from the sites it reads anyway: half the band's reads of
// working out all four faces in the corrector. While the front does not evaporate the corrector
// applies no pull, and the predictor's variant QUILLORA_STILL_FRONT packs none (its sixteen reads
// of the band are its dearest part).
#include "lib/Finite.glsl"
#include "lib/Tendril.glsl"
#include "lib/Site.glsl"

const float MaxFaceSpeed = 0.24;  // texels per step: four faces never move more than a cell holds
const float FringePassage = 0.5;  // share of the pigment flux out of the footprint into the fringe
const float WickRidge = 0.15;     // a texel lies on a fibre (wicks) from this ridge degree
const float WickDispersion = 0.04; // pigment afloat that the fibres' capillaries mix per step and face
const float EdgeDrift = 0.006;     // texels per step: the pull of the drying edge on the pigment afloat
const ivec4 EdgeReach = ivec4(4, 8, 12, 18); // texels from a face: where the edge's pull is read
const vec2 ThickPaint = vec2(0.3, 0.7);      // pigment amounts over which that pull fades out

#ifdef QUILLORA_EDGE_PULL
uniform float uFrontDrying;
#endif

ivec2 PSize() { return textureSize(tWp, 0); }
bool Inside(ivec2 p) { return all(greaterThanEqual(p, ivec2(0))) && all(lessThan(p, PSize())); }

// Pigment as a conserved amount: premultiplied colour and amount; with alpha taken from RGB the
// map stores 1 - absorbance, so empty paper (white) is zero pigment.
vec4 ToAmount(vec4 c) { return AlphaMode() < 0.5 ? vec4(1.0 - c.rgb, c.a) : c; }
vec4 FromAmount(vec4 q) { return AlphaMode() < 0.5 ? vec4(1.0 - q.rgb, q.a) : q; }

// Pigment this scant is none. Amounts that small reach the subnormal numbers, which the
// rasteriser's threads do not treat alike (some flush them to zero), so keeping them would make
// the maps a stroke leaves differ from run to run in their last bits, and then beyond.
const float ScantPigment = 1e-28;
vec4 NoneIfScant(vec4 q) { return mix(q, vec4(0.0), lessThan(abs(q), vec4(ScantPigment))); }
vec4 PaintAt(ivec2 p) { return NoneIfScant(max(ToAmount(Finite(texelFetch(tWp, p, 0))), 0.0)); }

// The water cell a texel lies in (nearest: one fetch; faces still see one speed from both
// sides, so the pigment stays conserved on every grid ratio).
// QUILLORA_SAME_GRID: each water cell is one texel, read without the scaling.
#ifdef QUILLORA_SAME_GRID
vec4 WaterAt(ivec2 p) { return Finite(texelFetch(tD0, p, 0)); }
#else
vec4 WaterAt(ivec2 p) { return Finite(texelFetch(tD0, ivec2((vec2(p) + 0.5) * uPp * vec2(textureSize(tD0, 0))), 0)); }
#endif
float Held(vec4 d0) { return max(d0.x, 0.0) + max(d0.z, 0.0); }

// What the advection needs of a texel: whether it is wet, its water, its paper height.
struct TSite {
    bool Wet;
    vec4 Water;
    float Height;
    float MostWater;  // the most water the texel has held since it wetted (MaskMap y)
    float Age;        // time since it wetted, steps / 256 up to 1 (MaskMap w)
    bool Touched;     // laid by the stroke (MaskMap z), not only reached by its water
    float Fibre;      // 1 on a fibre ridge (prepared paper b: 0.3 on a ridge, 0.75 in a gap)
    float Tendril;    // 1 where only the fibres' wicking wetted the paper (MaskMap x, lib/Tendril.glsl)
    float State;      // its wet state (MaskMap x): a tendril's holds the line it wicks along
    TTendrilLine Line; // that line, worked out once for the texel's four faces
    float Mob;        // Mobility(), worked out once per texel
    float CapMob;     // CapillaryMobility(), likewise
    vec2 Pull;        // the drying edge's pull across the +x and +y faces, in EdgePullUnits()
};

// Shares of the pigment the water and the fibres' capillaries carry (lib/Site.glsl).
float Mobility(TSite s) { return WaterMobility(Held(s.Water), s.MostWater, s.Age, DryThreshold()); }
float CapillaryMobility(TSite s) { return CapillaryMobilityOf(s.Water.x, s.Age, DryThreshold()); }

// Texel p as dry paper: no water, no hair line, nothing mobile.
TSite DrySite(ivec2 p)
{
    TSite t;
    t.Wet = false;
    t.Water = vec4(0.0);
    t.Height = 0.0;
    t.MostWater = 0.0;
    t.Age = 0.0;
    t.Touched = false;
    t.Fibre = 0.0;
    t.Tendril = 0.0;
    t.State = 0.0;
    t.Line.T = p;
    t.Line.X = 0.0;
    t.Line.Is = false;
    t.Line.Dir = vec2(1.0, 0.0);
    t.Line.Step = ivec2(1, 0);
    t.Mob = 0.0;
    t.CapMob = 0.0;
    t.Pull = vec2(0.0);
    return t;
}

TSite Site(ivec2 p)
{
    TSite t = DrySite(p);
    if (!Inside(p)) return t;
    t.Water = WaterAt(p);
    vec4 mask = texelFetch(tMk, p, 0);
    t.Wet = mask.x >= 0.5 && Held(t.Water) > 1e-4;
    t.Tendril = IsTendril(mask.x) ? 1.0 : 0.0;
    t.State = mask.x;
#ifdef QUILLORA_SEEP_SITES
    // The line as this step's wet-front pass kept it in SeepMap (each water cell one texel): the
    // same faces and signs as worked out from the state, without its sine and cosine.
    t.Line = SeepLine(p, texelFetch(tSeep, p, 0).x);
#else
    t.Line = TendrilLine(p, mask.x);
#endif
    t.MostWater = max(mask.y, 0.0);
    t.Age = clamp(mask.w, 0.0, 1.0);
    t.Touched = mask.z > 0.5;
    ivec2 size = textureSize(uPf, 0);
    // The paper repeats; wrapped in floats, as an integer remainder costs a division per lane.
    vec4 paper = texelFetch(uPf, p - size * ivec2(floor((vec2(p) + 0.5) / vec2(size))), 0);
    t.Height = paper.r;
    t.Fibre = step(WickRidge, (0.75 - paper.b) / 0.45);
    t.Mob = Mobility(t);
    t.CapMob = CapillaryMobility(t);
    return t;
}

// Whether texel p holds the pool's water (wet, and not a hair only the fibres' wicking reached).
float PoolAt(ivec2 p)
{
    if (!Inside(p)) return 0.0;
#ifdef QUILLORA_SEEP_SITES
    // SeepMap's level: the pool's (1, or its fresh edge) lies above every tendril's.
    return texelFetch(tSeep, p, 0).x > 0.875 ? 1.0 : 0.0;
#else
    float x = texelFetch(tMk, p, 0).x;
    return x >= 0.5 && !IsTendril(x) ? 1.0 : 0.0;
#endif
}

// The drying edge's pull across the face from p to p + d, in texels per step along d. Water
// evaporating at the pool's edge is replaced from behind it, so the water within a band of the
// edge runs outwards; near the edge it has thinned and slows, and the pigment it carries
// gathers there and settles as the edge dries last (a wash's darker rim, a band wide, not only
// its outermost texel). The band is read along the face's axis as the pool's share on either
// side of the face at a few distances (a blurred edge's slope): the pull grows from nothing at
// two texels from the edge to its full speed at seven to ten, and fades again by seventeen;
// deep inside, where the pool reaches every distance on both sides, nothing pulls. Both texels
// of a face read the same cells, so the flux is one per face. Only the water moves the
// pigment: the front itself stays where it is pinned, and no pigment crosses into dry paper.
// EdgePullUnits() is that pull in steps of half the full drift: a whole number from -4 to 4, so
// it packs exactly, and the pull across the face from p + d back to p is exactly its negative.
float EdgePullUnits(ivec2 p, ivec2 d)
{
    vec4 ahead = vec4(PoolAt(p + EdgeReach.x * d), PoolAt(p + EdgeReach.y * d), PoolAt(p + EdgeReach.z * d),
                      PoolAt(p + EdgeReach.w * d));
    vec4 behind = vec4(PoolAt(p - (EdgeReach.x - 1) * d), PoolAt(p - (EdgeReach.y - 1) * d),
                       PoolAt(p - (EdgeReach.z - 1) * d), PoolAt(p - (EdgeReach.w - 1) * d));
    return dot(behind - ahead, vec4(-1.0, -1.0, 1.0, 1.0));
}
float EdgePull(ivec2 p, ivec2 d) { return 0.5 * EdgeDrift * EdgePullUnits(p, d); }

// A site as the corrector reads it back: x mobility, y capillary mobility, z paper height (all
// as worked out, so the corrector sees the very numbers the predictor saw), w flags as an
// integer: 1 wet, 2 touched, 4 a tendril, 8 wet state from one half, 16 x the face its hair
// steps on through (0 +x, 1 -x, 2 +y, 3 -y), 64 x the sign of its direction's x (0 none, 1 +,
// 2 -), 256 x that of its y, 1024 x (4 + the edge's pull across its +x face in EdgePullUnits()),
// 16384 x (4 + that across its +y face). The faces only ever ask which side of a face the
// direction points to, so its signs hold all they need of it.
vec4 PackedSite(TSite s)
{
    ivec2 p = s.Line.T;
    int f = SiteFlags(s.Wet, s.Touched, s.Line);
#ifdef QUILLORA_STILL_FRONT
    // The front does not evaporate: the corrector takes no pull, so none is read for it.
    f |= SitePullFlags(0, 0);
#else
    f |= SitePullFlags(int(EdgePullUnits(p, ivec2(1, 0))), int(EdgePullUnits(p, ivec2(0, 1))));
#endif
    return vec4(s.Mob, s.CapMob, s.Height, float(f));
}

#ifdef QUILLORA_SITE_MAP
// The site the predictor packed for texel p. Beyond the region the predictor drew, the paper is
// dry (the region holds every texel that is not), and so is every texel beyond the paper.
TSite SiteFromMap(ivec2 p)
{
    TSite t = DrySite(p);
    vec2 c = vec2(p);
    if (!Inside(p) || any(lessThan(c, uSiteRect.xy)) || any(greaterThanEqual(c, uSiteRect.zw))) return t;
    vec4 s = texelFetch(tSite, p, 0);
    int f = int(s.w);
    t.Water = WaterAt(p);
    t.Wet = (f & 1) != 0;
    t.Touched = (f & 2) != 0;
    t.Line.Is = (f & 4) != 0;
    t.Tendril = t.Line.Is ? 1.0 : 0.0;
    t.Line.X = (f & 8) != 0 ? 1.0 : 0.0;
    int st = (f >> 4) & 3, sx = (f >> 6) & 3, sy = (f >> 8) & 3;
    t.Line.Step = st == 0 ? ivec2(1, 0) : (st == 1 ? ivec2(-1, 0) : (st == 2 ? ivec2(0, 1) : ivec2(0, -1)));
    t.Line.Dir = vec2(sx == 1 ? 1.0 : (sx == 2 ? -1.0 : 0.0), sy == 1 ? 1.0 : (sy == 2 ? -1.0 : 0.0));
    t.Pull = vec2(float(((f >> 10) & 15) - 4), float(((f >> 14) & 15) - 4));
    t.Height = s.z;
    t.Mob = s.x;
    t.CapMob = s.y;
    return t;
}
#define NeighbourSite SiteFromMap
#else
#define NeighbourSite Site
#endif

// Face i of texel p (d: the way to its neighbour) adds its share to the outflow: what Outflow
// below adds face by face, in the same order.
void AddFaceOutflow(inout vec4 out_, ivec2 p, TSite me, vec4 qp, bool fromBar, int i, ivec2 d, vec2 ratio, vec2 up, float mp,
                    float kg)
{
    TSite nb = NeighbourSite(p + d);
    if (!nb.Wet) return;
    vec4 qn = fromBar ? BarAt(p + d) : PaintAt(p + d);
    // Thick paint hardly granulates: its particles crowd the valleys full and lie on the
    // ridges too (as both texels see the face, so the flux stays one).
    float crowd = 1.0 - 0.85 * smoothstep(0.25, 0.6, 0.5 * (qp.a + qn.a));
    float v = 0.5 * dot(up + nb.Water.yw * ratio, vec2(d)) + kg * crowd * (me.Height - nb.Height);
    // The drying edge's pull, on the pool's water only (not along a hair). Thick paint is too
    // laden to be drawn out: its pigment crowds the water and settles where it lies, so an
    // ink line dries evenly black instead of hollow.
#ifdef QUILLORA_EDGE_PULL
#ifdef QUILLORA_SITE_MAP
    // The face's pull as the predictor packed it, from the texel on its -x or -y side.
    float pullUnits = i == 0 ? me.Pull.x : (i == 1 ? -nb.Pull.x : (i == 2 ? me.Pull.y : -nb.Pull.y));
    float pull = 0.5 * EdgeDrift * pullUnits;
#else
    float pull = EdgePull(p, d);
#endif
    if (uFrontDrying > 0.5 && me.Tendril + nb.Tendril < 0.5)
        v += QUILLORA_EDGE_PULL * (1.0 - smoothstep(ThickPaint.x, ThickPaint.y, 0.5 * (qp.a + qn.a))) * pull;
#endif
    // Along a hair's own line only (as both texels see the link).
    float ahead = TendrilLinkOpen(me.Line, nb.Line) ? 1.0 : 0.0;
    float link = ahead * max(me.Tendril, nb.Tendril);
    v = clamp(v, -MaxFaceSpeed, MaxFaceSpeed);
    // Out of the brush's footprint the water runs into fresh fibres, which hold back half of
    // the pigment it carries: the fringe is lighter than the body. Between a pool and a
    // tendril the capillaries filter the particles out of the water altogether; only the
    // dispersion below spreads some into the tendril.
    float passage = me.Touched != nb.Touched ? FringePassage : 1.0;
    float mn = nb.Mob;
    out_ += (me.Tendril != nb.Tendril ? 0.0 : passage) * (v > 0.0 ? v * mp * qp : v * mn * qn);
    // Dispersion: the water moving to and fro in the fibres' capillaries spreads the pigment
    // along them (evens it out, one flux per face; as free to move as the freer side), so
    // the wicked fringe takes ink, less of it the farther it lies from the stroke.
    out_ += passage * WickDispersion * link * max(me.CapMob, nb.CapMob) * (qp - qn);
}

// Net pigment leaving texel p through its four faces in one step (upwind, one flux per face, so
// what leaves one texel enters its neighbour). The face speed is the water's, plus a drift down
// the paper's slopes that collects pigment in the valleys (granulation). Faces to dry texels
// carry nothing: pigment never enters a dry texel or leaves one.
vec4 Outflow(ivec2 p, TSite me, vec4 qp, bool fromBar)
{
    if (!me.Wet) return vec4(0.0);
    vec2 ratio = uLp.xy / uPp;  // paint-map texels per water cell
    vec2 up = me.Water.yw * ratio;
    float mp = me.Mob;
    // Drift into the valleys: slow (granulation is a fine mottle, not a sorting of all the
    // pigment into the fibres' gaps), faster with the pigment hindrance.
    float kg = 0.004 + 0.12 * max(uPigmentHindrance, 0.0);
    vec4 out_ = vec4(0.0);
    // A loop ends where no texel of the rasteriser's block still runs it, so dry texels, gone at
    // the return above, cost one turn; written out, the four faces cost wet texels less and dry
    // ones more. QUILLORA_FACES_WRITTEN_OUT: where the texels drawn are mostly wet.
#ifdef QUILLORA_FACES_WRITTEN_OUT
    AddFaceOutflow(out_, p, me, qp, fromBar, 0, ivec2(1, 0), ratio, up, mp, kg);
    AddFaceOutflow(out_, p, me, qp, fromBar, 1, ivec2(-1, 0), ratio, up, mp, kg);
    AddFaceOutflow(out_, p, me, qp, fromBar, 2, ivec2(0, 1), ratio, up, mp, kg);
    AddFaceOutflow(out_, p, me, qp, fromBar, 3, ivec2(0, -1), ratio, up, mp, kg);
#else
    for (int i = 0; i < 4; ++i)
        AddFaceOutflow(out_, p, me, qp, fromBar, i, ivec2(i == 0 ? 1 : (i == 1 ? -1 : 0), i == 2 ? 1 : (i == 3 ? -1 : 0)), ratio, up,
                       mp, kg);
#endif
    return out_;
}
