// How a layer's paint shows on the paper, shared by every program that draws layers: the
// paper's height and relief, pigment as transmitted light, the dry brush's touch, the paint
// reconstructed between texels and its rim where it meets clean paper.

// Paper texture coordinate of a paper position: the paper mapping's scales (an unset mapping
// shows the height field once over the paper), then shift and swap.
vec2 PaperTexCoord(vec2 tex, vec4 mapping, int swapXY, vec2 shift)
{
    vec2 scale = mapping.x > 0.0 ? vec2(mapping.x, mapping.y > 0.0 ? mapping.y : mapping.x) : vec2(1.0);
    vec2 t = tex * scale + shift;
    return swapXY != 0 ? t.yx : t;
}

float PaperHeight(sampler2D pf, vec2 t) { return clamp(Finite(texture(pf, t)).r, 0.0, 1.0); }

// Relief of the paper under a light from the upper left: slopes facing it brighter, valleys
// darker; 0 on flat paper, about -0.5..0.5 on a strong texture.
float PaperRelief(sampler2D pf, vec2 t)
{
    vec2 d = 1.0 / vec2(max(textureSize(pf, 0), ivec2(1)));
    float hx = PaperHeight(pf, t + vec2(d.x, 0.0)) - PaperHeight(pf, t - vec2(d.x, 0.0));
    float hy = PaperHeight(pf, t + vec2(0.0, d.y)) - PaperHeight(pf, t - vec2(0.0, d.y));
    return (hy - hx) * 0.5 + (PaperHeight(pf, t) - 0.5) * 0.5;
}

// Pigment is shown subtractively: a paint texel becomes the share of light it lets through, per
// channel (Beer-Lambert), so absorbances add and mixtures darken instead of averaging.
// PigmentDensity is the absorbance of a full amount of a pigment that reflects nothing. The brush
// lays a chosen colour as the pigment whose single wet pass lets through that colour
// (engine/sim/LaidPigment.h keeps the same figure); black is laid at a full amount, of which a
// pass's body keeps about 0.7: e^-(3.2 x 0.7) lets a tenth of the light through, a deep matte black.
const float PigmentDensity = 3.2;

// Alpha from RGB (mode 0): the map holds the colour seen over white, which is the transmittance
// itself (white is empty paper, pigments multiply). Premultiplied (modes 1 to 3): (colour x
// amount, amount), and the pigment absorbs amount - colour x amount of each channel.
vec3 PaintTransmittance(vec4 paint, float alphaMode)
{
    paint = Finite(paint);
    if (alphaMode < 0.5) return clamp(paint.rgb, 0.0, 1.0);
    vec3 absorbed = max(vec3(paint.a) - max(paint.rgb, 0.0), 0.0);
    return exp(-PigmentDensity * absorbed);
}

// A dry brush touches the paper's peaks first. Where the dry mask holds a dry-brush coverage c,
// pigment shows where the paper rises above 1 - c (softened by the dry-touch softness); where no
// dry brush passed (c = 0) it shows everywhere. Graininess says how much the paper relief decides.
float DryTouch(float coverage, float height, vec3 dryTouch)
{
    if (!(coverage > 0.0)) return 1.0;
    float h = mix(0.5, height, clamp(dryTouch.x, 0.0, 1.0));
    float soft = max(dryTouch.y, 1e-4);
    return smoothstep(1.0 - coverage - soft, 1.0 - coverage + soft, h);
}

// The paint as the picture shows it. The simulation's maps change abruptly at the wet front (a
// texel holds pigment or none): shown one texel to a pixel, that edge is a staircase and a lone
// texel a dot. The picture reconstructs the paint instead of sampling it: four bilinear reads
// half a texel around the point make a tent over its 3 x 3 texels, so edges are anti-aliased at
// 1:1 and stay smooth zoomed in, and inside the paint single texels blend into their neighbours.
// Drawn coarse (a low rendering quality, while the view is busy) it is one bilinear read.
vec4 PaintSample(sampler2D paintMap, vec2 tex, bool fine)
{
    if (!fine) return Finite(texture(paintMap, tex));
    vec2 h = 0.5 / vec2(max(textureSize(paintMap, 0), ivec2(1)));
    return 0.25 * (Finite(texture(paintMap, tex + vec2(-h.x, -h.y))) + Finite(texture(paintMap, tex + vec2(h.x, -h.y))) +
                   Finite(texture(paintMap, tex + vec2(-h.x, h.y))) + Finite(texture(paintMap, tex + vec2(h.x, h.y))));
}

// The boundary of wet-laid paint. The water that dried last at the edge left more pigment there
// (the simulation carries it; this is the darkening a painter may add or take away on top), and
// the outermost, thinnest pigment holds better on the paper's raised fibres, so the edge is
// slightly ragged along them. Both follow from how much clean paper lies around the point: the
// mean cleanness of eight bilinear reads RimReachTexels x "boundary darkening".y away. Cleanness
// is continuous in the amount, so the rim grows smoothly into the paint, with no texel-sized
// steps or dots.
const float RimPaint = 0.02;        // about this little pigment counts as clean paper
const float RimShare = 0.5;         // beside paint, this share of its pigment counts as clean
const float RimReachTexels = 4.0;   // rim width at the default width setting, paint-map texels
const float RimGain = 0.2;          // absorbance gain at the edge per unit of "boundary darkening".x

float PaintAmount(vec4 paint, float alphaMode)
{
    paint = Finite(paint);
    return alphaMode < 0.5 ? 1.0 - min(paint.r, min(paint.g, paint.b)) : max(paint.a, 0.0);
}

float Cleanness(float amount) { return 1.0 - smoothstep(0.0, 2.0 * RimPaint, amount); }
// Seen from paint holding `here`, paint holding a small share of it counts as partly clean: the
// pale fringe ink wicks into beyond a stroke does not move the stroke's rim off its edge.
float CleanBeside(float amount, float here) { return 1.0 - smoothstep(0.0, 2.0 * RimPaint + RimShare * here, amount); }

// Share 0..1 of clean paper around the point; 0 inside the paint and on clean paper itself.
// Drawn coarse, four reads instead of eight.
float CleanAround(sampler2D paintMap, vec2 tex, float height, float alphaMode, float width, bool fine)
{
    float amount = PaintAmount(texture(paintMap, tex), alphaMode);
    float here = 1.0 - Cleanness(amount);
    if (!(here > 0.0)) return 0.0;
    vec2 texel = 1.0 / vec2(max(textureSize(paintMap, 0), ivec2(1)));
    float reach = RimReachTexels * clamp(width, 0.1, 2.0);
    // Eight reads an eighth of a turn apart, starting a sixteenth in; coarse, every other one.
    int reads = fine ? 8 : 4;
    float step = fine ? 0.7853982 : 1.5707963;
    float clean = 0.0;
    for (int i = 0; i < reads; ++i) {
        float a = float(i) * step + 0.3926991;
        clean += CleanBeside(PaintAmount(texture(paintMap, tex + vec2(cos(a), sin(a)) * reach * texel), alphaMode), amount);
    }
    return here * clean / float(reads);
}

// The paint at its boundary: absorbance raised by up to RimGain x "boundary darkening".x (0 off;
// z below 1.5 grows it with the clean share, above it is a band), and the outer edge thinned
// where the paper lies low, by the "rougher" degree (y, with x its bias).
vec4 AtBoundary(vec4 paint, float clean, float height, float alphaMode, vec3 boundaryDark, vec3 rougher)
{
    if (!(clean > 0.0)) return paint;
    float rim = boundaryDark.x > 0.0 ? RimGain * min(boundaryDark.x, 10.0) *
                                           (boundaryDark.z < 1.5 ? smoothstep(0.0, 0.375, clean) : smoothstep(0.06, 0.19, clean))
                                     : 0.0;
    float edge = smoothstep(0.2, 0.6, clean);
    float keep = 1.0 - edge * clamp(2.0 * rougher.y, 0.0, 1.0) * (1.0 - smoothstep(0.15, 0.85, height + rougher.x));
    // c^(1 + rim) as c c^rim: exactly c where the rim adds nothing, and rounded alike however the
    // compiler arranges the exponentials around it.
    vec3 c = clamp(paint.rgb, 0.0, 1.0);
    if (alphaMode < 0.5) return vec4(mix(vec3(1.0), c * pow(max(c, vec3(1e-6)), vec3(rim)), keep), paint.a * keep);
    return paint * (1.0 + rim) * keep;
}

// One layer over white paper: the wet and the settled pigment together, shown only where a dry
// brush touched, and gathered in the paper's valleys by the granulation (x of "granulation").
vec4 LayerLook(vec4 wet, vec4 settled, float coverage, float height, vec3 dryTouch, float granulation,
               float alphaMode)
{
    vec3 t = PaintTransmittance(wet, alphaMode) * PaintTransmittance(settled, alphaMode);
    float gather = max(0.0, 1.0 + clamp(granulation, 0.0, 1.0) * (1.0 - 2.0 * height));
    t = exp(log(max(t, vec3(1e-6))) * DryTouch(coverage, height, dryTouch) * gather);
    return vec4(t, clamp(1.0 - min(t.r, min(t.g, t.b)), 0.0, 1.0));
}

// The lite modes keep one ink per layer, in a colour of its own, and its amount in the dry mask's
// coverage (y); the ink shows on the paper's peaks first where the coverage is thin (by the dry
// touch's graininess, x of "dry touch").
vec4 LiteLook(float coverage, vec3 color, float height, vec3 dryTouch)
{
    float k = clamp(coverage, 0.0, 1.0);
    k *= mix(1.0, smoothstep(0.0, 0.5, height + k - 0.5), clamp(dryTouch.x, 0.0, 1.0));
    vec3 t = mix(vec3(1.0), clamp(color, 0.0, 1.0), k);
    return vec4(t, k);
}

// Feathering and dithering of wet paint. Where water stands and runs, the wet paint is read a
// little off its point: by a noise drawn out into fine threads along the water's flow (streak
// mode 2), across it (3), or by a round noise any way (4, "Full uv", where any water counts); a
// per-texel jitter ("dithering") on top. The paint's edge then frays into feathers that follow
// the flow, as a wash that is still running looks. Modes 0 and 1 leave the paint in place and
// show, where the paper is wet, the texture coordinate the streaks read from (a checker read
// along the flow) or the flow itself (red right, green up, blue still water).
// streak: (streak factor, dither factor, 0, mode), both factors in paper coordinates (the
// painter's sliders scaled for the paper's size); on: ("Ani. Feather", "Dither", inactive layer,
// unit flow) as 0 or 1. Everything here is a function of the water map (Dist0Map: rho, u_x, s,
// u_y), the place and the settings, continuous in the water, so a painting whose maps come back
// (opened, undone) shows the same picture; dry paper reads its paint in place.
const vec2 StreakSpeed = vec2(0.005, 0.03);   // flow speeds (lattice units): streaks start, are full
const float StreakWater = 0.1;                // water at which streaks are full
const vec2 StreakStretch = vec2(0.7, 0.05);   // noise cells per paint texel: across, along a thread
const float StreakMaxShift = 0.1;             // paper coordinates: the most either factor moves a read
const float StreakCheckerTexels = 8.0;        // "Visualize tc": checker cells, paint-map texels

float StreakHash(vec2 p)
{
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

// Smooth value noise, -1..1.
float StreakNoise(vec2 p)
{
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = StreakHash(i), b = StreakHash(i + vec2(1.0, 0.0));
    float c = StreakHash(i + vec2(0.0, 1.0)), d = StreakHash(i + vec2(1.0, 1.0));
    return 2.0 * mix(mix(a, b, f.x), mix(c, d, f.x), f.y) - 1.0;
}

int StreakMode(vec4 streak) { return int(Finite(streak).w + 0.5); }

// Whether the streak settings do anything: the cheap test the programs' case reads too (the
// same rule is in engine/display/CasePrograms.cpp).
bool StreakShown(vec4 streak, vec4 on)
{
    streak = Finite(streak);
    int mode = StreakMode(streak);
    bool feather = on.x > 0.5 && streak.x > 0.0, dither = on.y > 0.5 && streak.y > 0.0;
    if (on.z > 0.5) return false;
    if (mode == 0) return streak.x > 0.0 || streak.y > 0.0;  // all zero: floating ink, nothing to show
    if (mode == 1) return true;
    return mode <= 4 && (feather || dither);
}

float StreakWetness(vec4 d0) { return smoothstep(0.0, StreakWater, max(d0.x, 0.0) + max(d0.z, 0.0)); }

float StreakFlowing(float speed, bool unitFlow)
{
    return unitFlow ? smoothstep(0.0, StreakSpeed.x, speed) : smoothstep(StreakSpeed.x, StreakSpeed.y, speed);
}

// The shift of the read at tex (paper coordinates) for a feathering mode 2..4; texels: the
// paint map's size; d0: the water at tex.
vec2 StreakOffset(vec2 tex, vec2 texels, vec4 d0, vec4 streak, vec4 on, int mode)
{
    streak = Finite(streak);
    d0 = Finite(d0);
    bool feather = on.x > 0.5 && streak.x > 0.0, dither = on.y > 0.5 && streak.y > 0.0;
    if (on.z > 0.5 || mode < 2 || mode > 4 || !(feather || dither)) return vec2(0.0);
    vec2 u = vec2(d0.y, d0.w);
    float speed = length(u);
    float weight = StreakWetness(d0) * (mode == 4 ? 1.0 : StreakFlowing(speed, on.w > 0.5));
    if (!(weight > 0.0)) return vec2(0.0);
    vec2 along = speed > 1e-6 ? u / speed : vec2(1.0, 0.0);
    vec2 across = vec2(-along.y, along.x);
    vec2 p = tex * texels;
    vec2 offset = vec2(0.0);
    if (feather) {
        if (mode == 2) offset = along * StreakNoise(vec2(dot(p, across), dot(p, along)) * StreakStretch);
        else if (mode == 3) offset = across * StreakNoise(vec2(dot(p, along), dot(p, across)) * StreakStretch);
        else offset = vec2(StreakNoise(p * StreakStretch.x), StreakNoise(p * StreakStretch.x + 17.0));
        offset *= min(streak.x, StreakMaxShift);
    }
    // The jitter belongs to the paper's texel, not to the screen's pixel: the same at any zoom.
    vec2 cell = floor(p);
    if (dither) offset += min(streak.y, StreakMaxShift) * (2.0 * vec2(StreakHash(cell), StreakHash(cell + 31.7)) - 1.0);
    return offset * weight;
}

// Where the wet paint at tex is read from.
vec2 StreakTexCoord(vec2 tex, vec2 texels, vec4 d0, vec4 streak, vec4 on)
{
    return tex + StreakOffset(tex, texels, d0, streak, on, StreakMode(streak));
}

// The wet paint shown at tex when the streaks read it at st: where the read brings more paint
// than lies in place, that paint, so the stroke's edge frays out into feathers along the flow
// while its body stays whole (a read off the body never opens holes in it). The blend runs over
// a small band of amounts, so the picture changes smoothly with the water.
vec4 StreakPaint(sampler2D paintMap, vec2 tex, vec2 st, float alphaMode, bool fine)
{
    vec4 here = PaintSample(paintMap, tex, fine);
    if (st == tex) return here;
    vec4 there = PaintSample(paintMap, st, fine);
    float t = smoothstep(-RimPaint, RimPaint, PaintAmount(there, alphaMode) - PaintAmount(here, alphaMode));
    return mix(here, there, t);
}

// The visualising modes' picture (colour, share 0..1 over the layer's look); share 0 in the
// feathering modes and on dry paper.
vec4 StreakVisual(vec2 tex, vec2 texels, vec4 d0, vec4 streak, vec4 on)
{
    int mode = StreakMode(streak);
    if (!StreakShown(streak, on) || mode > 1) return vec4(0.0);
    d0 = Finite(d0);
    float wet = StreakWetness(d0);
    if (!(wet > 0.0)) return vec4(0.0);
    if (mode == 1) {
        vec2 u = vec2(d0.y, d0.w);
        vec2 c = clamp(u / StreakSpeed.y, -1.0, 1.0);
        return vec4(0.5 + 0.5 * c.x, 0.5 + 0.5 * c.y, 1.0 - 0.5 * StreakFlowing(length(u), on.w > 0.5), wet);
    }
    // The coordinate the along-the-flow feathering reads, with both factors at work.
    vec2 t = (tex + StreakOffset(tex, texels, d0, streak, vec4(1.0, 1.0, 0.0, on.w), 2)) * texels / StreakCheckerTexels;
    float checker = mod(floor(t.x) + floor(t.y), 2.0);
    return vec4(vec3(mix(0.35, 0.85, checker)), wet);
}
