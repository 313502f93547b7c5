#version 330 core
// Wet front. Groups: 1 = MaskMap (P grid), 2 = SeepMap (L grid, 8 bit: x wet (1 the pool,
// other levels its fresh edge and the tendrils with their lines, lib/Tendril.glsl), y paper grain,
// z on a fibre (wicks), w paper blocking; the water pass reads its cells' paper from it).
// A dry texel wets only when a wet neighbour holds more water than the texel's pinning
// threshold (paper and disorder decide it), so the front advances in ragged jumps and stops when
// water runs short. A front at rest pins harder: a dry texel counts in MaskMap.w how long a wet
// neighbour has pressed against it without wetting it, and its threshold rises with that time,
// so a front whose water only creeps up towards the threshold stops for good instead of crawling
// on (fresh water pushes far harder and still breaks through). A wet texel dries when its water
// falls below a small threshold, well under any pinning threshold (hysteresis: the front does
// not flicker), once it has held water or has waited long enough for some, and only when no wet
// neighbour still holds water: the drying front stays pinned while its stronger evaporation
// draws water (and the pigment it carries) out from inside, and gives way only as the water
// beside it runs out.
in vec2 vTex;
uniform int uOut;          // 0 or 1: MaskMap; 2: SeepMap alone, 3: FrontSiteMap alone, from location 0
uniform sampler2D tMk;     // ping MaskMap (P): x wet (1 the pool, above 1 a tendril), y highest rho, z touched by the stroke, w age (wet) or rest time (dry)
uniform sampler2D tD0;     // ping Dist0Map (L): x rho, z surface water
uniform sampler2D tSup;    // SupPaintMap (P): the current stroke's pigment
uniform sampler2D tWp;     // ping PaintMap (P)
uniform sampler2D tDd;     // DisorderMap (repeat): r cloudy, g fine, b fibre grain
uniform sampler2D uPf;     // prepared paper (repeat): r height, g blocking, b pinning, a grain along x
uniform sampler2D tFibre;  // the paper's fibres (its grid): x, y the way a fibre runs, z how clearly, w 1 where flat
uniform vec2 uPp;          // 1 / paint-map size
uniform vec2 uDisorderScale;
uniform vec2 uPinningScale;
uniform vec2 uPinning;     // pinning base (water), pinning disorder
uniform vec2 uEvap;
uniform vec3 uFlowLayer;
uniform vec4 uBlur;
uniform vec3 uRhoRemap;
uniform float uSpeedMod;
uniform vec2 uSync;
uniform int uEraserOnActive;
uniform vec4 uBg;          // hindrance base, hindrance disorder, upper limit, pigment
#ifdef QUILLORA_MASK_EX
uniform float uFixMask;
uniform vec2 uFixThres;
uniform sampler2D tDm;
uniform sampler2D tSFX;
uniform vec4 uSFXk;
uniform vec4 uSFXs;
uniform float uFgeat;
uniform float uRemoveClearWater;
uniform float uAlphaMode;
uniform float uLockState;  // above 0: the wet area is locked (no growth)
#endif
#ifdef QUILLORA_FRONT_SITES
// A third group, FrontSiteMap (P grid, each water cell one texel): each texel's site as the
// colour passes need it, packed as the predictor packs it (lib/Advection.glsl, PackedSite, with
// no drying edge's pull), from the wet state this pass leaves; the predictor reads it instead of
// working out five sites per texel from the maps.
uniform float uBacktrace;  // minus the water below which pigment stays put
layout(location = 2) out vec4 Out2;
#endif
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;

const float DryWater = 0.004;      // below this a wet texel dries
const float SelfWet = 0.02;        // water laid directly on a texel wets it
const float PinnedWater = 0.008;   // a drying texel stays wet while a wet neighbour holds this much
const float AgeStep = 1.0 / 256.0; // age in steps / 256
const float WaitAge = 48.0 / 256.0; // a fresh front texel waits this long for water
const float RestStep = 1.0 / 256.0; // rest time of a pressed dry texel, in steps / 256 (up to 1)
const float RestGrace = 64.0 / 256.0; // a front pressing this long is still on the move
const float RestPinning = 2.0;      // threshold gain per unit of rest time beyond the grace
const float WickWater = 0.003;      // water a wet fibre needs to wick on along itself (factory paper)
const float WickRidge = 0.15;       // how clearly a texel must lie on a fibre ridge to wick
const float PoolFeed = 0.1;         // water the pool's edge needs to start a tendril
const float RootSteer = 0.45;       // how far a hair's root turns from the way the water came to its fibre
const float FibreSteer = 0.1;       // how far a hair turns, each step on, towards the fibre it meets

#include "lib/Finite.glsl"
#include "lib/Tendril.glsl"
#include "lib/Site.glsl"
#include "lib/Effects.glsl"

ivec2 PSize() { return textureSize(tMk, 0); }

// Water of a texel: the water cell it lies in (nearest, the same on every grid ratio). With
// QUILLORA_SAME_GRID each water cell is one texel: the same cell, read without the scaling.
#ifdef QUILLORA_SAME_GRID
vec4 WaterCell(ivec2 p) { return Finite(texelFetch(tD0, p, 0)); }
#else
vec4 WaterCell(ivec2 p) { return Finite(texelFetch(tD0, ivec2((vec2(p) + 0.5) * uPp * vec2(textureSize(tD0, 0))), 0)); }
#endif
float Held(vec4 d) { return max(d.x, 0.0) + max(d.z, 0.0); }

// The paper repeats over the paint map. The wrap is done in floats: an integer remainder has no
// vector instruction on the CPU driver and costs a scalar division per lane.
ivec2 PaperTexel(ivec2 p)
{
    ivec2 size = textureSize(uPf, 0);
    return p - size * ivec2(floor((vec2(p) + 0.5) / vec2(size)));
}

float Pinning(ivec2 p, vec4 paper)
{
    vec2 uv = (vec2(p) + 0.5) * uPp;
    vec3 d = texture(tDd, uv * uDisorderScale).rgb - 0.5;
    float disorder = 1.0 + 0.15 * uBg.y * (d.r + 0.5 * d.g);
    return max(0.02, uPinning.x * paper.b * 2.0 * disorder + uPinning.y * 10.0 * d.g);
}

// How clearly a texel lies on a fibre ridge (the prepared pinning is 0.75 in a gap, 0.3 on a ridge).
float Ridge(vec4 paper) { return clamp((0.75 - paper.b) / 0.45, 0.0, 1.0); }

// A tendril is a hair along one fibre: it wicks on only straight ahead in its own direction, so
// its water runs on instead of spreading sideways into a clump. Its state in MaskMap x (see
// lib/Tendril.glsl) holds that direction.

// The direction a new tendril takes: along the fibre under it (the paper's ridges run along the
// fibres, so the height changes least along them; tFibre holds that way per paper texel), the
// way the water came; where the fibres lie every way, straight on the way the water came. A hair
// bends as the fibres it meets do; steer is how far it turns towards them at this texel.
float FibreAngle(vec4 fibre, float inAngle, float steer)
{
    // Without a way (flat paper, or fibres lying every way) the hair runs straight on.
    if (fibre.w > 0.5) return inAngle;
    vec2 w = vec2(cos(inAngle), sin(inAngle));
    vec2 f = fibre.xy;
    if (dot(f, w) < 0.0) f = -f;
    vec2 d = mix(w, f, steer * fibre.z);
    return dot(d, d) > 1e-4 ? atan(d.y, d.x) : inAngle;
}

// The direction water from neighbour Nb[i] comes in along (away from it), for the faces.
const float InAngle[4] = float[4](3.1415927, 0.0, 4.712389, 1.5707963);
const ivec2 Nb[8] = ivec2[8](ivec2(1, 0), ivec2(-1, 0), ivec2(0, 1), ivec2(0, -1), ivec2(1, 1), ivec2(-1, 1),
                             ivec2(-1, -1), ivec2(1, -1));

void main()
{
    // Every fetch is made once and unconditionally: a software rasteriser runs both sides of a
    // branch, so a short straight program is the fast one.
    ivec2 p = uOut == 2 ? clamp(ivec2(vTex / uPp), ivec2(0), PSize() - 1) : ivec2(gl_FragCoord.xy);
    vec4 m = Finite(texelFetch(tMk, p, 0));
    vec4 d0 = WaterCell(p);
    float w = Held(d0);
    ivec2 paperTexel = PaperTexel(p);
    vec4 paper = texelFetch(uPf, paperTexel, 0);
    float sigma = Pinning(p, paper);
    float grain = (paper.a - 0.5) * 2.0;
    bool locked = false;
#ifdef QUILLORA_MASK_EX
    locked = uLockState > 0.0;
#endif
    // The strongest push of a wet neighbour relative to what this texel needs; fibres carry
    // water along their grain (across it the front needs more), diagonals push less so the
    // front grows near-round, not square.
    // Capillary wicking: a fibre touching wet paper draws water on along itself into dry paper
    // with far less water than the bulk front needs (the fibre is a capillary; the gaps between
    // fibres are not), so where fibres cross the front, thin wet tendrils run out along them
    // (the water pass evens the water out along fibre links) until the water at their tips runs
    // short. Only a texel on a fibre wicks, from a wet face neighbour; a flat paper has no
    // fibres, and a sized one (higher pinning base) needs more water to wick.
    float push = 0.0, wick = 0.0, edgeWick = 0.0, wickAngle = 0.0, edgeAngle = 0.0;
    bool wickRoot = false;  // the strongest feed comes straight from the pool: a hair's root
    float onFibre = step(WickRidge, Ridge(paper));
    float sizing = max(uPinning.x, 0.01) / FactoryPinning;  // 1 on the factory paper
    float absorbency = FibreDraw(uPinning.x);
    // The water a pool that spread past the stroke needs at its edge to root hairs: out of reach
    // on the factory paper and sized ones, ever less the more absorbent the paper.
    float spreadFeed = PoolFeed / max(absorbency - 1.0, 1e-3);
    // The four faces push and feed hairs (a hair wicks only across a face); the diagonals, below,
    // only push. Two loops, so that no diagonal works out a hair's line it cannot use.
    for (int i = 0; i < 4; ++i) {
        ivec2 n = p + Nb[i];
        bool inside = all(greaterThanEqual(n, ivec2(0))) && all(lessThan(n, PSize()));
        vec4 nm = inside ? Finite(texelFetch(tMk, n, 0)) : vec4(0.0);
        float nWet = step(0.5, nm.x);
        float reach = i < 2 ? 1.0 + 0.5 * grain : 1.0 - 0.5 * grain;
        float held = nWet * Held(WaterCell(n));
        push = max(push, held * reach);
        // A tendril starts from the pool's edge holding more than a capillary, and runs on along
        // its fibre with far less. On the factory paper and sized ones only paper the stroke
        // itself laid water on feeds new hairs (its water reaches the dry fibres straight from
        // the bristles; a pool that spread there, or a blot, feeds none); on paper more
        // absorbent than that, the fibres draw from the fresh edge of a pool that spread too, so
        // the hairs root all along a front that ran out past the stroke instead of drowning in it.
        bool fromTendril = IsTendril(nm.x);
        bool strokeEdge = !fromTendril && (nm.z > 0.5 ? held >= PoolFeed : held >= spreadFeed && nm.w < FeedAge * absorbency);
        // A hair wicks on only into the texel its own line steps to, also where the ridge it
        // started on ends (a single fibre is finer than the paper's ridges); the stroke's edge
        // feeds a new one on a ridge across any face, which then runs on that way.
        bool ahead = !fromTendril || TendrilStep(n, nm.x) == -Nb[i];
        float feed = ahead && (fromTendril || strokeEdge) ? held * (fromTendril ? 1.0 : onFibre) : 0.0;
        float inAngle = fromTendril ? TendrilAngle(nm.x) : InAngle[i];
        if (feed > wick) { wick = feed; wickAngle = inAngle; wickRoot = !fromTendril; }
        float edgeFeed = strokeEdge ? held * onFibre : 0.0;
        if (edgeFeed > edgeWick) { edgeWick = edgeFeed; edgeAngle = inAngle; }
    }
    for (int i = 4; i < 8; ++i) {
        ivec2 n = p + Nb[i];
        bool inside = all(greaterThanEqual(n, ivec2(0))) && all(lessThan(n, PSize()));
        vec4 nm = inside ? Finite(texelFetch(tMk, n, 0)) : vec4(0.0);
        float held = step(0.5, nm.x) * Held(WaterCell(n));
        push = max(push, held * 0.7071);
    }
    float wickNeed = WickWater * sizing;
    bool wasWet = m.x >= 0.5;
    bool wet = wasWet;
    float rest = wasWet ? 0.0 : clamp(m.w, 0.0, 1.0);
    if (wet) {
        bool tried = m.y > 2.0 * DryWater || m.w >= WaitAge;
        if (w < DryWater && push < PinnedWater && tried && !locked) wet = false;
    }
    bool flooded = w > SelfWet || push > sigma * (1.0 + RestPinning * max(rest - RestGrace, 0.0));
    if (!wasWet && !locked && (flooded || wick > wickNeed)) wet = true;
    // The effect's control map: a source wets its paper at once; a wall never wets.
    float sfxSource = 0.0, sfxBlock = 0.0;
#ifdef QUILLORA_MASK_EX
    vec4 sfx = Finite(texture(tSFX, (vec2(p) + 0.5) * uPp));
    sfxSource = EffectSource(sfx, uSFXs);
    sfxBlock = EffectBlock(sfx, uSFXk);
#endif
    if (sfxSource > 0.0 && !locked) wet = true;
    if (sfxBlock > EffectWall) wet = false;
    // A tendril is paper only the fibres' wicking reached; it holds the most water it has held
    // with a wet state of its own, and joins the pool once it holds more than a capillary does.
    float most = max(m.y, d0.x);
    // A fibre the stroke's edge water reaches first takes that water along itself even where the
    // bulk water would also have pushed on: the fibre draws it faster than the felt lets it through.
    bool drawn = edgeWick > wickNeed && !(w > SelfWet);
    bool tendril = wet && (wasWet ? IsTendril(m.x) : (!flooded || drawn)) && most < FibreHold * absorbency;
    // A wet tendril keeps its state as stored: turning it into an angle and back is not exact, so
    // it would drift by a rounding step each pass (and jump across the full turn's seam).
    // A hair's root leaves the pool's edge between the way the water came (across the edge) and
    // the fibre it enters, and the hair runs on nearly straight, bending only a little towards
    // each fibre it meets: where the fibres run with the edge, hairs leave it at a slant, to
    // either side as the fibres there tilt, instead of lying down along it.
    bool root = drawn || wickRoot;
    float inAngle = drawn ? edgeAngle : wickAngle;
    float state = wasWet ? m.x : StoredHalf(TendrilState(FibreAngle(Finite(texelFetch(tFibre, paperTexel, 0)), inAngle, root ? RootSteer : FibreSteer)));
    float touched = max(m.z, texelFetch(tSup, p, 0).a > 0.0 ? 1.0 : 0.0);
    // Age counts from wetting; a dry texel's rest time grows while a wet neighbour presses.
    float age = StoredHalf(wasWet ? min(m.w + AgeStep, 1.0) : AgeStep);
    float rested = push > 0.0 ? min(rest + RestStep, 1.0) : 0.0;
    vec4 mask = wet ? vec4(tendril ? state : 1.0, min(most, 16.0), touched, age) : vec4(0.0, 0.0, touched, rested);
    // SeepMap holds 8 bits: a tendril's state is kept there as a level of wet that names its
    // hair's line, the pool's with whether its edge still feeds the hairs (lib/Tendril.glsl,
    // SeepLevel), so the water pass tells tendrils from the pool and which links they open
    // without reading the mask of every neighbour.
    bool fresh = age < FeedAge * absorbency;
    TTendrilLine line = TendrilLine(p, state);
    float wetLevel = tendril ? SeepLevel(line) : (wet ? (fresh ? SeepFreshPool : 1.0) : 0.0);
    vec4 seep = vec4(wetLevel, paper.a, onFibre, paper.g);
#ifdef QUILLORA_FRONT_SITES
    // The site of the texel as the colour passes would work it out from the maps this pass
    // leaves: every value of the mask is already as its half float stores it, and the water
    // does not change before the water pass.
    line.X = mask.x;
    line.Is = IsTendril(mask.x);
    float siteAge = clamp(mask.w, 0.0, 1.0);
    float siteMob = WaterMobility(w, max(mask.y, 0.0), siteAge, -uBacktrace);
    float siteCapMob = CapillaryMobilityOf(d0.x, siteAge, -uBacktrace);
    int flags = SiteFlags(mask.x >= 0.5 && w > 1e-4, mask.z > 0.5, line) | SitePullFlags(0, 0);
    vec4 site = vec4(siteMob, siteCapMob, paper.r, float(flags));
    if (uOut == 3) {
        Out0 = site;
        return;
    }
#endif
    if (uOut == 2) {
        Out0 = seep;
        return;
    }
    Out0 = mask;
    Out1 = seep;
#ifdef QUILLORA_FRONT_SITES
    Out2 = site;
#endif
}
