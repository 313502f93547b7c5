#version 330 core
// Water in the paper: D2Q9 lattice Boltzmann on the L grid. Groups: 1 = Dist0Map, Dist1Map,
// Dist2Map; 2 = AggreMap (rendered on aggregate-update steps only).
//
// Stored populations are post-collision (f1..f8 in Dist1Map/Dist2Map; f0 = rho - sum, never
// stored), so Dist0Map alone fixes the water: where something else changed rho, f0 takes up the
// change, and where f0 would fall below zero the cell restarts from equilibrium. One step: pull
// the populations across each link with partial bounce-back (share kappa of the link returns;
// dry cells and the paper's edge are walls), let surface water spread and soak in, evaporate
// (more at the front), then relax towards equilibrium with the gravity force added.
// Every link is computed the same way from both of its cells, so water is conserved exactly up
// to rounding.
in vec2 vTex;
uniform int uOut;          // the group drawn (the aggregate, group 2, is LBMAggregate.fp's alone)
uniform sampler2D tD0;     // ping Dist0Map (L): x rho (water held in the paper), y u_x, z s (surface water), w u_y
uniform sampler2D tD1;     // ping Dist1Map: f1 E, f2 N, f3 W, f4 S
uniform sampler2D tD2;     // ping Dist2Map: f5 NE, f6 NW, f7 SW, f8 SE
uniform sampler2D tAg;     // ping AggreMap: slow speed, slow u_x, slow u_y, fibre-aligned flow
uniform sampler2D tMk;     // ping MaskMap (P): x wet
uniform sampler2D tSeep;   // SeepMap (L), written by this step's wet-front pass: x wet, y grain, z fibre, w blocking
uniform vec2 uEvap;        // per step: x everywhere wet, y extra at the front (negative x wets)
uniform vec2 uAo;          // advection modifier 0..1, omega slider 0..1
uniform vec2 uFlowLayer;   // flow-layer capacity (soak rate), user colour seep
uniform sampler2D tSFX;   // the effects' control map (whole paper)
uniform vec4 uSFXs;       // source (+) and sink (-) values at their channels; 0 without a run
uniform vec3 uGravity;     // view-rotated gravity (x, y in texel axes), strength (0 while held)
uniform vec4 uLp;          // 1 / L size, 1 / D size
uniform vec3 uMoisture;    // dryer moisture delta per step, pusher degree, 0
uniform vec4 uAggreUpdate; // x = 1 on steps that update the aggregate
uniform vec2 uPixelDim;    // 1 / paint-map size
uniform vec4 uRegional;
uniform vec2 uPinning;     // the paper's pinning base (its sizing), pinning disorder
#ifdef QUILLORA_LBM_EX
uniform int uRestoreWater;
#endif
#ifdef QUILLORA_DRY_UP
uniform sampler2D tDryUp;  // DryUpMap (L): x the dry-up flag of a regional settle (DryUp.fp)
uniform float uDryUpLevel; // the level the flags have fallen off to since the settle
#endif
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;
layout(location = 2) out vec4 Out2;

// Lattice directions, four at a time as the maps store them: Dist1Map E, N, W, S; Dist2Map
// NE, NW, SW, SE. The opposite of each is two components on (.zwxy).
const vec4 Ex1 = vec4(1.0, 0.0, -1.0, 0.0), Ey1 = vec4(0.0, 1.0, 0.0, -1.0);
const vec4 Ex2 = vec4(1.0, -1.0, -1.0, 1.0), Ey2 = vec4(1.0, 1.0, -1.0, -1.0);
const float W0 = 4.0 / 9.0, W1 = 1.0 / 9.0, W2 = 1.0 / 36.0;
const float MaxWater = 16.0;    // far above any brush; keeps half floats finite under a flood
const float MaxSpeed = 0.25;    // lattice units; keeps every equilibrium population positive
const float SatRho = 1.0;       // water the paper holds when saturated
const float SurfaceSpread = 0.12;  // surface water spreads faster than water in the fibres
const float MoistureShare = 0.05;  // of the dryer's moisture delta, per step
const float TendrilEvaporation = 0.02;  // of the front's extra evaporation, in a wicked tendril
const float WickRate = 0.35;       // capillary exchange along a fibre link, per step and face
const float EffectFeed = 0.02;     // water a full source adds (a full sink takes) per step
const float DrainedWater = 0.004;  // below this, paper holds no more water (as the wet-front pass's dry level)
const float DryUpRate = 0.08;      // of a fully flagged cell's water drained per step

// Stores into the half-float maps are rounded to nearest (a truncating store would drain a
// little water from every texel on every step).
#include "lib/HalfFloat.glsl"

#include "lib/Finite.glsl"
#include "lib/Tendril.glsl"
#include "lib/Effects.glsl"

ivec2 LSize() { return textureSize(tD0, 0); }
bool Inside(ivec2 c) { return all(greaterThanEqual(c, ivec2(0))) && all(lessThan(c, LSize())); }

// Wet state and paper of a water cell, as the wet-front pass left them for this step (one fetch
// per neighbour); cells beyond the paper are dry walls.
vec4 Seep(ivec2 c) { return Inside(c) ? texelFetch(tSeep, c, 0) : vec4(0.0); }
float WetOf(vec4 seep) { return step(0.5, seep.x); }

// Blocking of four links from this cell: the mean of both cells' blocking, less along the fibre
// grain (seep.y: 1 fibres along x, 0 along y), full (a wall) where either cell is dry.
// axis: per link, +1 along x, -1 along y, 0 diagonal.
// tMe, tN: tendrils (their water moves only by the fibres' wicking: walls to the lattice).
vec4 Blocking(vec4 me, vec4 n0, vec4 n1, vec4 n2, vec4 n3, vec4 axis, float tMe, vec4 tN)
{
    vec4 k = 0.5 * (me.w + vec4(n0.w, n1.w, n2.w, n3.w));
    vec4 grain = me.y + vec4(n0.y, n1.y, n2.y, n3.y) - 1.0;
    k = clamp(k * (1.0 - 0.6 * grain * axis), 0.0, 0.95);
    vec4 open = WetOf(me) * (1.0 - tMe) * vec4(WetOf(n0), WetOf(n1), WetOf(n2), WetOf(n3)) * (1.0 - tN);
    return mix(vec4(1.0), k, open);
}

vec4 Equilibrium(vec4 ex, vec4 ey, float w, float rho, vec2 u)
{
    vec4 eu = ex * u.x + ey * u.y;
    return w * rho * (1.0 + 3.0 * eu + 4.5 * eu * eu - 1.5 * dot(u, u));
}

vec2 LimitSpeed(vec2 u)
{
    float l = length(u);
    return l > MaxSpeed ? u * (MaxSpeed / l) : u;
}

float Sum(vec4 v) { return dot(v, vec4(1.0)); }

// MaskMap of the texel at a cell's centre.
vec4 MaskOf(ivec2 c) { return texelFetch(tMk, ivec2((vec2(c) + 0.5) * uLp.xy / uPixelDim), 0); }
// Whether the current stroke laid water on a cell (MaskMap z).
float Painted(ivec2 c) { return step(0.5, MaskOf(c).z); }
// Whether a cell is a tendril: paper only the fibres' wicking reached (its wet state, as the
// wet-front pass left it in SeepMap x for this step, lib/Tendril.glsl).
float SeepTendrilOf(vec4 seep) { return IsSeepTendril(seep.x) ? 1.0 : 0.0; }
// Whether a cell lets its fibre's water through the face towards its neighbour u: the pool and
// the felt do every way, a tendril only along its own line (lib/Tendril.glsl).
// The pool feeds the hairs at its edge only while its water there is fresh (the brush has just
// laid it): later, what the hairs drew off would drain the edge and let the pool's front give way.
// c is the cell's hair line at its centre texel, age its MaskMap w.
ivec2 MaskTexel(ivec2 c) { return ivec2((vec2(c) + 0.5) * uLp.xy / uPixelDim); }
TTendrilLine CellLine(ivec2 c, vec4 mask) { return TendrilLine(MaskTexel(c), mask.x); }
float Absorbency() { return FibreDraw(uPinning.x); }
float Opens(TTendrilLine c, float age, TTendrilLine u)
{
    if (!c.Is) return age < FeedAge * Absorbency() ? 1.0 : 0.0;
    return TendrilOpens(c, u) ? 1.0 : 0.0;
}
// Both sides of the link between cells a and b.
float LinkOpens(TTendrilLine a, float ageA, TTendrilLine b, float ageB) { return Opens(a, ageA, b) * Opens(b, ageB, a); }
// The same from the lines and fresh edges the wet-front pass kept in SeepMap (lib/Tendril.glsl,
// SeepLine): the variant QUILLORA_SEEP_LINES reads them there instead of working every line out
// from the mask (a sine and a cosine per cell) and reading every cell's age.
float SeepOpens(TTendrilLine c, vec4 seep, TTendrilLine u)
{
    if (!c.Is) return IsSeepFreshPool(seep.x) ? 1.0 : 0.0;
    return TendrilOpens(c, u) ? 1.0 : 0.0;
}
float SeepLinkOpens(ivec2 a, vec4 seepA, ivec2 b, vec4 seepB)
{
    TTendrilLine la = SeepLine(MaskTexel(a), seepA.x), lb = SeepLine(MaskTexel(b), seepB.x);
    return SeepOpens(la, seepA, lb) * SeepOpens(lb, seepB, la);
}

#ifdef QUILLORA_LBM_AGGREGATE
// The aggregate is a program of its own: a part of the pass that ran the lattice step only to
// keep this would cost a whole step.
void main()
{
    ivec2 c = ivec2(gl_FragCoord.xy);
    vec4 d0 = Finite(texelFetch(tD0, c, 0));
    vec4 seep = Seep(c);
    // Slow aggregate of the flow (speed, direction, share along x), from the velocity the
    // step starts with: the aggregate is slow anyway, and this keeps its pass cheap. A dry
    // cell keeps the history its water left (the passes then leave dry cells as they are).
    vec4 ag = Finite(texelFetch(tAg, c, 0));
    vec2 u = LimitSpeed(d0.yw);
    float speed = length(u);
    vec4 now = vec4(speed, u, speed > 1e-6 ? abs(u.x) / speed : ag.w);
    Out0 = clamp(mix(ag, now, 0.2 * WetOf(seep)), vec4(0.0, -1.0, -1.0, 0.0), vec4(1.0));
}
#else
void main()
{
    ivec2 c = ivec2(gl_FragCoord.xy);
    vec4 d0 = Finite(texelFetch(tD0, c, 0));
    vec4 seep = Seep(c);
    // Every fetch is made once and unconditionally, the lattice four directions at a time: a
    // software rasteriser runs both sides of a branch and spills arrays, so a short straight
    // program is the fast one.
    float rho0 = clamp(d0.x, 0.0, MaxWater);
    float s = clamp(d0.z, 0.0, MaxWater);
    bool wet = WetOf(seep) > 0.0;

    // This cell's stored populations, made consistent with its Dist0Map: where water was taken
    // outside this pass (eraser, undo, a layer load) so that they exceed rho, restart from rest.
    // Neighbours pull the stored values as they are: conservation holds whenever nothing
    // outside the pass took water, which is every ordinary step. Rounding of half floats may
    // leave the sum a hair above rho; only a real excess resets.
    vec4 own1 = max(Finite(texelFetch(tD1, c, 0)), 0.0);
    vec4 own2 = max(Finite(texelFetch(tD2, c, 0)), 0.0);
    if (Sum(own1) + Sum(own2) > rho0 * 1.001 + 1e-6) {
        own1 = vec4(W1 * rho0);
        own2 = vec4(W2 * rho0);
    }
    float f0 = rho0 - Sum(own1) - Sum(own2);

    // Neighbours: W, S, E, N (the sources of f1..f4) and SW, SE, NE, NW (of f5..f8).
    ivec2 cW = c + ivec2(-1, 0), cS = c + ivec2(0, -1), cE = c + ivec2(1, 0), cN = c + ivec2(0, 1);
    ivec2 cSW = c + ivec2(-1, -1), cSE = c + ivec2(1, -1), cNE = c + ivec2(1, 1), cNW = c + ivec2(-1, 1);
    vec4 sW = Seep(cW), sS = Seep(cS), sE = Seep(cE), sN = Seep(cN);
    vec4 sSW = Seep(cSW), sSE = Seep(cSE), sNE = Seep(cNE), sNW = Seep(cNW);
    vec4 in1 = vec4(texelFetch(tD1, cW, 0).x, texelFetch(tD1, cS, 0).y, texelFetch(tD1, cE, 0).z, texelFetch(tD1, cN, 0).w);
    vec4 in2 = vec4(texelFetch(tD2, cSW, 0).x, texelFetch(tD2, cSE, 0).y, texelFetch(tD2, cNE, 0).z, texelFetch(tD2, cNW, 0).w);
    in1 = max(Finite(in1), 0.0);
    in2 = max(Finite(in2), 0.0);

    // Stream with partial bounce-back: share k of a link's population returns to its cell as
    // the opposite population.
    float tendril = SeepTendrilOf(seep);
    vec4 tendrilN = vec4(SeepTendrilOf(sW), SeepTendrilOf(sS), SeepTendrilOf(sE), SeepTendrilOf(sN));
    vec4 tendrilD = vec4(SeepTendrilOf(sSW), SeepTendrilOf(sSE), SeepTendrilOf(sNE), SeepTendrilOf(sNW));
    vec4 k1 = Blocking(seep, sW, sS, sE, sN, vec4(1.0, -1.0, 1.0, -1.0), tendril, tendrilN);
    vec4 k2 = Blocking(seep, sSW, sSE, sNE, sNW, vec4(0.0), tendril, tendrilD);
    vec4 f1 = (1.0 - k1) * in1 + k1 * own1.zwxy;
    vec4 f2 = (1.0 - k2) * in2 + k2 * own2.zwxy;
    float rho = max(f0 + Sum(f1) + Sum(f2), 0.0);
    vec2 mom = vec2(dot(f1, Ex1) + dot(f2, Ex2), dot(f1, Ey1) + dot(f2, Ey2));
    vec2 u = wet && rho > 1e-5 ? LimitSpeed(mom / rho) : vec2(0.0);
    if (!wet) {
        // A dry cell is a wall to its neighbours and keeps its own water, at rest.
        f1 = own1;
        f2 = own2;
        rho = rho0;
    }

    // Surface water: diffusion and downhill drift between wet neighbours (one flux per face).
    vec2 g = uGravity.xy * uGravity.z * 0.1;  // drift of the surface water, lattice units
    // Body force on the water in the paper, lattice units: a full tilt (0.05 x 0.15) gives 0.12,
    // so that a tilted wash runs downhill against the fibres' drag, pools at its lower edge and
    // pushes its front on there within a second or two. Bounded, so that every population stays
    // positive at rest whatever gravity a caller sets.
    vec2 gravityForce = clamp(uGravity.xy * uGravity.z * 16.0, vec2(-0.12), vec2(0.12));
    vec4 dW = Finite(texelFetch(tD0, cW, 0)), dS = Finite(texelFetch(tD0, cS, 0));
    vec4 dE = Finite(texelFetch(tD0, cE, 0)), dN = Finite(texelFetch(tD0, cN, 0));
    vec4 sn = clamp(vec4(dW.z, dS.z, dE.z, dN.z), 0.0, MaxWater);
    vec4 faceOpen = wet ? vec4(WetOf(sW), WetOf(sS), WetOf(sE), WetOf(sN)) : vec4(0.0);
    // A hair's link to paper that holds no more water (wet only while pinned) is an edge open to
    // the air as much as one to dry paper: water a hair leaves next to the drained pool, or the
    // pool leaves between hairs, evaporates there instead of staying wet for good (the bulk flow
    // and the wicking are both shut on such links).
    vec4 drainedN = step(vec4(dW.x + dW.z, dS.x + dS.z, dE.x + dE.z, dN.x + dN.z), vec4(DrainedWater)) *
                    max(vec4(tendril), tendrilN);
    bool front = wet && any(lessThan(faceOpen * (1.0 - drainedN), vec4(0.5)));
    vec4 v = -(Ex1 * g.x + Ey1 * g.y) * 4.0;  // drift speed from this cell towards W, S, E, N
    vec4 drift = mix(v * sn, v * s, greaterThan(v, vec4(0.0)));
    s = max(s - Sum(faceOpen * (SurfaceSpread * (s - sn) + drift)), 0.0);

    // Soak: surface water enters the paper as fast as the flow layer lets it, until saturated.
    float soak = wet ? clamp(0.1 * uFlowLayer.x * (SatRho - rho), 0.0, s) : 0.0;
    s -= soak;
    rho += soak;

    // Water the dryer adds: wetting the whole paper (negative evaporation) everywhere, re-wetting
    // (a positive moisture delta) where the stroke has painted. Evaporation takes surface water
    // first; the front loses more (that is what drives the flow outwards and carries pigment to
    // the rim); water left in a dry cell evaporates too.
    float painted = Painted(c);
    // The effect's control map feeds surface water where a source lies and drains the paper
    // where a sink lies (only on wet paper: the wet-front pass wets a source's paper first).
    // Only the extended program runs while an effect applies; the plain one spares the map's
    // filtered read, which would only meet a zero source and sink.
#ifdef QUILLORA_LBM_EX
    vec4 sfx = Finite(texture(tSFX, (vec2(c) + 0.5) * uLp.xy));
    float sfxIn = wet ? EffectSource(sfx, uSFXs) * EffectFeed : 0.0;
    float sfxOut = EffectSink(sfx, uSFXs) * EffectFeed;
#else
    float sfxIn = 0.0, sfxOut = 0.0;
#endif
    float added = max(-uEvap.x, 0.0) + max(uMoisture.x, 0.0) * MoistureShare * painted + sfxIn;
    // Capillary wicking: a fibre is a capillary that draws water along itself far faster than
    // the felt between fibres lets it through, so along the links of a tendril (paper only the
    // fibres reached) the water evens out quickly up to what a capillary holds, half as fast
    // where a fibre ends in the felt (one flux per face from both cells' water at the start of
    // the step: conserved). Water runs out from the pool's edge along the fibres that cross it
    // into the tendrils the wet-front pass opens there; inside the pool the bulk flow carries it.
    vec4 fibreN = step(0.5, vec4(sW.z, sS.z, sE.z, sN.z));
    float fibre = step(0.5, seep.z);
    // A hair wicks only along its own axis, as both cells of a link see it (conserved).
#ifdef QUILLORA_SEEP_LINES
    vec4 ahead = vec4(SeepLinkOpens(c, seep, cW, sW), SeepLinkOpens(c, seep, cS, sS), SeepLinkOpens(c, seep, cE, sE),
                      SeepLinkOpens(c, seep, cN, sN));
#else
    vec4 mC = MaskOf(c), mW = MaskOf(cW), mS = MaskOf(cS), mE = MaskOf(cE), mN = MaskOf(cN);
    TTendrilLine lC = CellLine(c, mC);
    vec4 ahead = vec4(LinkOpens(lC, mC.w, CellLine(cW, mW), mW.w), LinkOpens(lC, mC.w, CellLine(cS, mS), mS.w),
                      LinkOpens(lC, mC.w, CellLine(cE, mE), mE.w), LinkOpens(lC, mC.w, CellLine(cN, mN), mN.w));
#endif
    vec4 wickLink = faceOpen * ahead * max(vec4(tendril), tendrilN);
    vec4 rhoN = clamp(vec4(dW.x, dS.x, dE.x, dN.x), 0.0, MaxWater);
    float hold = FibreHold * Absorbency();
    float wicked = Sum(WickRate * wickLink * (min(rho0, hold) - min(rhoN, hold)));
    // The front loses more, a tendril less so: its water lies inside the fibre, with a far
    // smaller surface open to the air than the edge of a pool.
    // Where hairs leave the pool, its edge is covered by their wet fibres and loses no more than
    // the pool's inside: the edge stays wet, so the pool's front holds while it dries.
    float frontLoss = !wet ? 1.0 : (front ? (tendril > 0.5 ? TendrilEvaporation : 1.0) : 0.0);
    float e = max(uEvap.x, 0.0) + frontLoss * max(uEvap.y, 0.0) + max(-uMoisture.x, 0.0) * MoistureShare + sfxOut;
    // A wash that a regional settle flagged dries up: its water drains in proportion to the flag
    // and its flow is stilled, so it stops spreading and carrying its pigment.
#ifdef QUILLORA_DRY_UP
    float dryUp = wet ? clamp(Finite(texelFetch(tDryUp, c, 0)).x, 0.0, 1.0) * uDryUpLevel : 0.0;
    e += dryUp * DryUpRate * (s + rho);
#else
    float dryUp = 0.0;
#endif
    float before = rho;
    float fromS = min(s, e);
    s = min(s - fromS + added, MaxWater);
    rho = min(max(rho - (e - fromS) - wicked, 0.0), MaxWater);
    float scale = before > 1e-8 ? rho / before : 0.0;

    // Collide towards equilibrium at the damped velocity, with gravity as a body force; a dry
    // cell rests. Where a population would turn negative, the cell takes the equilibrium.
    float omega = wet ? 0.5 + 1.4 * clamp(uAo.y, 0.0, 1.0) : 1.0;
    vec2 ueq = wet ? LimitSpeed(u * (0.25 + 0.75 * clamp(uAo.x, 0.0, 1.0)) * (1.0 - dryUp)) : vec2(0.0);
    vec2 force = wet ? gravityForce : vec2(0.0);
    vec4 eq1 = Equilibrium(Ex1, Ey1, W1, rho, ueq), eq2 = Equilibrium(Ex2, Ey2, W2, rho, ueq);
    vec4 post1 = f1 * scale - omega * (f1 * scale - eq1) + 3.0 * W1 * rho * (Ex1 * force.x + Ey1 * force.y);
    vec4 post2 = f2 * scale - omega * (f2 * scale - eq2) + 3.0 * W2 * rho * (Ex2 * force.x + Ey2 * force.y);
    if (any(lessThan(post1, vec4(0.0))) || any(lessThan(post2, vec4(0.0))) || Sum(post1) + Sum(post2) > rho ||
        any(isnan(post1)) || any(isnan(post2))) {
        post1 = eq1;
        post2 = eq2;
    }
    if (!wet) u = vec2(0.0);

    Out0 = RoundHalf(vec4(rho, u.x, s, u.y));
    Out1 = RoundHalf(post1);
    Out2 = RoundHalf(post2);
}
#endif
