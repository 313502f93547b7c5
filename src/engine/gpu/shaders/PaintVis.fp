#version 330 core
// The paint view of the paper plane in one pass: the third and second layers, the active layer
// over them, then the paper (base colour, tint, relief), the wet area darker, faint washes
// dithered. The layers show as in the view cache.
in vec2 vTex;
uniform sampler2D tWp;     // PaintMap ping (P): wet pigment, alpha-mode encoded
uniform sampler2D tAg;     // AggreMap ping (L)
uniform sampler2D tNm;     // noise
uniform vec3 uSurface;     // (paper not wrapping, high quality, alpha mode)
uniform sampler2D tDm;     // DryMaskMap ping (D): x apart, y dry-brush coverage
uniform sampler2D tSdf;    // the layer's distance field
uniform sampler2D tDd;     // disorder
uniform vec2 PaperSize;
uniform vec4 uPaperMap;    // paper mapping (scale, scale x aspect, streak scale, 0)
uniform int uPaperSwap;
uniform vec2 uPaperShift;
uniform sampler2D uPf;     // paper height field
uniform vec4 uBt;          // boundary
uniform vec3 uBr;
uniform vec4 uFBDry4;      // fill-blend sampling
uniform vec4 uFBDry4x;
uniform vec3 uBoundaryDark;
uniform vec2 uEdgeDarkThres;
uniform vec4 uEm;          // streak
uniform vec4 uEo;
uniform vec3 uDryTouch;    // (graininess, softness, imprint)
uniform vec3 uWetTrim;
uniform int uTrimWet;
uniform int uSoakNew;
uniform vec3 uDrySampling;
uniform vec4 uLayerBlend;  // (overall blend, gouache, gouache transparency, active layer opacity)
uniform vec2 uWetDark;
uniform vec4 uGrayMode;
uniform vec4 uUnderlay;    // x = 2: the stack below comes in tUnderlay
uniform sampler2D tUnderlay;
uniform int ufU;
uniform vec2 uUnderlayFit;
uniform vec4 uOverlay;
uniform sampler2D tOverlay;
uniform int ufO;
uniform vec2 uOverlayFit;
uniform vec4 uGranulation; // (granulation, bias, pale, blank)
uniform vec4 uGM;
uniform vec4 uGM2;
uniform vec4 uDF_;
uniform vec4 uDF_2;
uniform vec4 uVexelOpt;
uniform vec4 uVexelSides;
uniform vec3 uDryRender2;
uniform sampler2D sPt;     // second layer: Ly0PaintMap, Ly0FlowMap, distance field, Ly0DryMaskMap
uniform sampler2D sFm;
uniform sampler2D tSdf2;
uniform sampler2D sDm;
uniform sampler2D tPt3;    // third layer, the same
uniform sampler2D tFm3;
uniform sampler2D tDm3;
uniform sampler2D tSdf3;
uniform sampler2D tD0;
uniform vec4 uPaperTint;
uniform float uFlash;
uniform vec2 uLayerAlphas; // opacities of the second and third layers
uniform vec4 uBaseColor;
uniform int uSnapDown;
uniform float uCheckerShift;
uniform float uCheckerScale;
out vec4 FragColor;

vec4 Finite(vec4 v)
{
    for (int i = 0; i < 4; ++i)
        if (isnan(v[i]) || isinf(v[i])) v[i] = 0.0;
    return v;
}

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
// PigmentDensity is the absorbance of a full amount of a pigment that reflects nothing: a stroke
// of full-strength ink (reflecting 8 %) lays about six tenths of an amount, and e^-(3.2 x 0.55)
// leaves a sixth of the light, a deep matte near-black; the same ink diluted (a pigment
// reflecting six tenths, laid thinner) stays a clear mid grey.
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

// A layer (colour over white paper, coverage in alpha) over what lies below (the same form).
// Transparent pigment glazes: the colours multiply. The overall blend b moves toward covering:
// the layer hides what is below by its own coverage, which is what makes the order matter.
vec4 ComposeLayer(vec4 below, vec4 layer, float opacity, float blend)
{
    opacity = clamp(opacity, 0.0, 1.0);
    vec3 glaze = below.rgb * mix(vec3(1.0), layer.rgb, opacity);
    vec3 covered = mix(below.rgb, layer.rgb, opacity * layer.a);
    vec3 rgb = mix(glaze, covered, clamp(blend, 0.0, 1.0));
    float a = 1.0 - (1.0 - below.a) * (1.0 - opacity * layer.a);
    return clamp(vec4(rgb, a), 0.0, 1.0);
}

// Strength of the relief shading at a texture degree of 1 ("paper tint".w = 0.25).
const float ReliefGain = 2.4;

float Hash12(vec2 p)
{
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

// The paper under the stack (colour over white, coverage): base colour where it shows, tint,
// and the shadows of the height field's relief (lit slopes stay at the paper's own colour, so
// clean paper never turns brighter than white). Paint is matte and lies in the paper: the
// relief shows through it only faintly, as under raking light (with the square of the light the
// paint lets through: a third through a mid grey, nearly nothing through ink); with the texture on
// marks only ("paper tint".w < 0), or with the paper left out of a transparent picture, it shows
// in the washes alone.
vec3 OverPaper(vec4 stack, vec4 baseColor, vec4 paperTint, float relief, bool transparentPaper)
{
    vec3 paper = transparentPaper ? vec3(1.0)
                                  : (baseColor.a > 0.0 ? clamp(baseColor.rgb, 0.0, 1.0) : vec3(1.0)) * clamp(paperTint.rgb, 0.0, 1.0);
    float light = clamp((stack.r + stack.g + stack.b) / 3.0, 0.0, 1.0);
    float shown = paperTint.w >= 0.0 && !transparentPaper ? light * light : 4.0 * light * (1.0 - light);
    float shade = max(0.0, 1.0 - abs(paperTint.w) * ReliefGain * max(-relief, 0.0) * shown);
    return paper * stack.rgb * shade;
}

// Faint washes quantised to 8 bits band into visible steps; half a step of noise where the wash
// is faint breaks the bands. Clean paper and solid paint stay exact.
vec3 DitherFaint(vec3 rgb, float coverage)
{
    float faint = coverage > 0.0 ? 1.0 - smoothstep(0.04, 0.12, coverage) : 0.0;
    return rgb + (Hash12(gl_FragCoord.xy) - 0.5) / 255.0 * faint;
}

// Wetness 0..1 of a water cell (rho, u_x, s, u_y): one half at "wet darkening".y of water (a
// tiny amount), so any water held or standing counts as wet and dry paper as dry.
float Wetness(vec4 d0, float halfWet)
{
    d0 = Finite(d0);
    float w = max(d0.x, 0.0) + max(d0.z, 0.0);
    return w / (w + max(halfWet, 1e-7));
}

// Alpha of the exported picture by the render mode's alpha mode (gray mode x): 0 opaque; 1 and 2
// alpha from the colour over white (so the picture over white looks as painted); 3 a mask.
vec4 WithAlpha(vec3 rgb, float alphaMode, bool transparentPaper)
{
    rgb = clamp(rgb, 0.0, 1.0);
    if (!transparentPaper || alphaMode < 0.5) return vec4(rgb, 1.0);
    float a = 1.0 - min(rgb.r, min(rgb.g, rgb.b));
    if (alphaMode > 2.5) return vec4(rgb, a > 0.5 / 255.0 ? 1.0 : 0.0);
    if (a <= 0.0) return vec4(0.0);
    return vec4(clamp((rgb - vec3(1.0 - a)) / a, 0.0, 1.0), a);
}

vec3 Checker()
{
    vec2 cell = floor(gl_FragCoord.xy / (8.0 * max(uCheckerScale, 0.25)) + uCheckerShift);
    return mod(cell.x + cell.y, 2.0) < 1.0 ? vec3(1.0) : vec3(0.8);
}

void main()
{
    float alphaMode = uSurface.z;
    vec4 empty = alphaMode < 0.5 ? vec4(1.0, 1.0, 1.0, 0.0) : vec4(0.0);
    vec2 paper = PaperTexCoord(vTex, uPaperMap, uPaperSwap, uPaperShift);
    float height = PaperHeight(uPf, paper);
    vec4 stack = uUnderlay.x > 1.5 ? clamp(Finite(texelFetch(tUnderlay, ivec2(gl_FragCoord.xy), 0)), 0.0, 1.0) : vec4(1.0, 1.0, 1.0, 0.0);
    if (uLayerAlphas.y > 0.0)
        stack = ComposeLayer(stack, LayerLook(AtBoundary(PaintSample(tPt3, vTex), CleanAround(tPt3, vTex, height, alphaMode, uBoundaryDark.y), height,
                                                        alphaMode, uBoundaryDark, uBr), empty, Finite(texture(tDm3, vTex)).y, height,
                                              uDryTouch, uGranulation.x, alphaMode), uLayerAlphas.y, uLayerBlend.x);
    if (uLayerAlphas.x > 0.0)
        stack = ComposeLayer(stack, LayerLook(AtBoundary(PaintSample(sPt, vTex), CleanAround(sPt, vTex, height, alphaMode, uBoundaryDark.y), height,
                                                        alphaMode, uBoundaryDark, uBr), empty, Finite(texture(sDm, vTex)).y, height,
                                              uDryTouch, uGranulation.x, alphaMode), uLayerAlphas.x, uLayerBlend.x);
    if (uSnapDown == 0)
        stack = ComposeLayer(stack, LayerLook(AtBoundary(PaintSample(tWp, vTex), CleanAround(tWp, vTex, height, alphaMode, uBoundaryDark.y), height,
                                                        alphaMode, uBoundaryDark, uBr), empty, Finite(texture(tDm, vTex)).y, height,
                                              uDryTouch, uGranulation.x, alphaMode), uLayerBlend.w, uLayerBlend.x);
    bool transparent = uBaseColor.a <= 0.0 && uGrayMode.x > 0.5;
    vec3 rgb = OverPaper(stack, uBaseColor, uPaperTint, PaperRelief(uPf, paper), transparent);
    float wet = Wetness(texture(tD0, vTex), uWetDark.y);
    rgb *= 1.0 - clamp(uWetDark.x, 0.0, 1.0) * wet;
    rgb = mix(rgb, vec3(1.0), clamp(uFlash, 0.0, 1.0) * wet * 0.5);
    vec4 c = WithAlpha(DitherFaint(rgb, stack.a), uGrayMode.x, transparent);
    FragColor = vec4(mix(Checker(), c.rgb, c.a), 1.0);
}
