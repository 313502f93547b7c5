#version 330 core
// Second pass of the colour advection (P grid): the corrector, and the release of the stroke's
// pigment into the water. Output: PaintMap.
in vec2 vTex;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform float uLockState;
uniform sampler2D tD0;     // ping Dist0Map (L): x rho, y u_x, z surface water, w u_y
uniform sampler2D tMk;     // ping MaskMap (P): x wet
uniform sampler2D tSeep;
uniform sampler2D tbr;     // PaintMapBar: the predictor's amounts
uniform sampler2D tDm;
uniform sampler2D tSDF;
uniform sampler2D tWp;     // ping PaintMap (P)
uniform int uSFXC;
uniform vec3 uState;       // wetting whole paper, alpha mode, brush without colour
uniform sampler2D tSrcColor;  // SupPaintMap: the stroke's pigment not yet in the water
uniform float uRewetting;
uniform float uDryStrokeSeep;
uniform vec2 uPp;
uniform float uPigmentHindrance;
uniform float uBacktrace;  // minus the water below which pigment stays put
uniform vec2 uBlend;
uniform vec3 uStain;
uniform float uAlphaMode;
uniform sampler2D tDp;
uniform vec4 uLp;
uniform vec2 uPMode;
uniform sampler2D uPf;     // prepared paper (repeat): r height
layout(location = 0) out vec4 Out0;

vec4 Finite(vec4 v) { return mix(v, vec4(0.0), greaterThan(vec4(isnan(v)) + vec4(isinf(v)), vec4(0.0))); }
float AlphaMode() { return uAlphaMode; }
float DryThreshold() { return -uBacktrace; }
vec4 BarAt(ivec2 p) { return max(Finite(texelFetch(tbr, p, 0)), 0.0); }

const float MaxFaceSpeed = 0.24;  // texels per step: four faces never move more than a cell holds
const float FringePassage = 0.5;  // share of the pigment flux out of the footprint into the fringe

ivec2 PSize() { return textureSize(tWp, 0); }
bool Inside(ivec2 p) { return all(greaterThanEqual(p, ivec2(0))) && all(lessThan(p, PSize())); }

// Pigment as a conserved amount: premultiplied colour and amount; with alpha taken from RGB the
// map stores 1 - absorbance, so empty paper (white) is zero pigment.
vec4 ToAmount(vec4 c) { return AlphaMode() < 0.5 ? vec4(1.0 - c.rgb, c.a) : c; }
vec4 FromAmount(vec4 q) { return AlphaMode() < 0.5 ? vec4(1.0 - q.rgb, q.a) : q; }
vec4 PaintAt(ivec2 p) { return max(ToAmount(Finite(texelFetch(tWp, p, 0))), 0.0); }

// The water cell a texel lies in (nearest: one fetch; faces still see one speed from both
// sides, so the pigment stays conserved on every grid ratio).
vec4 WaterAt(ivec2 p) { return Finite(texelFetch(tD0, ivec2((vec2(p) + 0.5) * uPp * vec2(textureSize(tD0, 0))), 0)); }
float Held(vec4 d0) { return max(d0.x, 0.0) + max(d0.z, 0.0); }

// What the advection needs of a texel: whether it is wet, its water, its paper height.
struct TSite {
    bool Wet;
    vec4 Water;
    float Height;
    float MostWater;  // the most water the texel has held since it wetted (MaskMap y)
    float Age;        // time since it wetted, steps / 256 up to 1 (MaskMap w)
    bool Touched;     // laid by the stroke (MaskMap z), not only reached by its water
};

TSite Site(ivec2 p)
{
    TSite t;
    t.Wet = false;
    t.Water = vec4(0.0);
    t.Height = 0.0;
    t.MostWater = 0.0;
    t.Age = 0.0;
    t.Touched = false;
    if (!Inside(p)) return t;
    t.Water = WaterAt(p);
    vec4 mask = texelFetch(tMk, p, 0);
    t.Wet = mask.x >= 0.5 && Held(t.Water) > 1e-4;
    t.MostWater = max(mask.y, 0.0);
    t.Age = clamp(mask.w, 0.0, 1.0);
    t.Touched = mask.z > 0.5;
    ivec2 size = textureSize(uPf, 0);
    // The paper repeats; wrapped in floats, as an integer remainder costs a division per lane.
    t.Height = texelFetch(uPf, p - size * ivec2(floor((vec2(p) + 0.5) / vec2(size))), 0).r;
    return t;
}

// Share of the pigment the water still carries. Pigment settles onto the fibres while it lies in
// the water (more of it the longer the texel has been wet) and as the water that held it goes
// (the share still carried falls with the square of the share of the texel's water that is left,
// of the most it held), and all of it as the water thins out. So a wash keeps its colour inside
// where it dries, and only the pigment still afloat rides the flow out to a drying front, which
// darkens the rim without emptying the inside; fresh water on a damp wash (the texel full again)
// lifts what has not settled for long.
float Mobility(TSite s)
{
    float t = max(DryThreshold(), 0.01);
    float held = Held(s.Water);
    float left = s.MostWater > 1e-3 ? clamp(held / s.MostWater, 0.0, 1.0) : 1.0;
    return smoothstep(0.5 * t, 4.0 * t + 0.1, held) * (0.3 + 0.7 * left) * (1.0 - 0.6 * smoothstep(0.25, 1.0, s.Age));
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
    float mp = Mobility(me);
    // Drift into the valleys: slow (granulation is a fine mottle, not a sorting of all the
    // pigment into the fibres' gaps), faster with the pigment hindrance.
    float kg = 0.004 + 0.12 * max(uPigmentHindrance, 0.0);
    vec4 out_ = vec4(0.0);
    for (int i = 0; i < 4; ++i) {
        ivec2 d = ivec2(i == 0 ? 1 : (i == 1 ? -1 : 0), i == 2 ? 1 : (i == 3 ? -1 : 0));
        TSite nb = Site(p + d);
        if (!nb.Wet) continue;
        float v = 0.5 * dot(up + nb.Water.yw * ratio, vec2(d)) + kg * (me.Height - nb.Height);
        v = clamp(v, -MaxFaceSpeed, MaxFaceSpeed);
        // Out of the brush's footprint the water runs into fresh fibres, which hold back half of
        // the pigment it carries: the fringe is lighter than the body.
        if (me.Touched != nb.Touched) v *= FringePassage;
        if (v > 0.0) {
            out_ += v * mp * qp;
        } else {
            vec4 qn = fromBar ? BarAt(p + d) : PaintAt(p + d);
            out_ += v * Mobility(nb) * qn;
        }
    }
    return out_;
}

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

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 q = PaintAt(p);
    // Heun's step: the average of the start and of a second upwind step from the predictor.
    // Each half conserves pigment and keeps it positive, so their average does too.
    vec4 bar = BarAt(p);
    TSite me = Site(p);
    vec4 next = max(0.5 * (q + bar - Outflow(p, me, bar, true)), 0.0);
    Out0 = FromAmount(Release(p, me, next));
}
