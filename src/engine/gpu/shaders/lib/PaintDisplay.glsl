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
vec4 PaintSample(sampler2D paintMap, vec2 tex)
{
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
float CleanAround(sampler2D paintMap, vec2 tex, float height, float alphaMode, float width)
{
    float amount = PaintAmount(texture(paintMap, tex), alphaMode);
    float here = 1.0 - Cleanness(amount);
    if (!(here > 0.0)) return 0.0;
    vec2 texel = 1.0 / vec2(max(textureSize(paintMap, 0), ivec2(1)));
    float reach = RimReachTexels * clamp(width, 0.1, 2.0);
    float clean = 0.0;
    for (int i = 0; i < 8; ++i) {
        float a = float(i) * 0.7853982 + 0.3926991;
        clean += CleanBeside(PaintAmount(texture(paintMap, tex + vec2(cos(a), sin(a)) * reach * texel), alphaMode), amount);
    }
    return here * clean / 8.0;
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
