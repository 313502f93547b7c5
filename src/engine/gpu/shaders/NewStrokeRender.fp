#version 330 core
// The stroke being painted, for the new-stroke cache: its own pigment (SupPaintMap) shown as a
// layer over white, where the dry brush touched.
in vec2 vTex;
uniform vec4 uFBDry4;
uniform vec4 uFBDry4x;
uniform sampler2D tWp;     // SupPaintMap
uniform sampler2D tDm;
uniform sampler2D tD0;
uniform vec2 PaperSize;
uniform vec4 uPaperMap;
uniform int uPaperSwap;
uniform vec2 uPaperShift;
uniform sampler2D uPf;
uniform float uAlphaMode;
uniform vec3 uDryTouch;
uniform vec3 uDrySampling;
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
// PigmentDensity is the absorbance of a full amount of a pigment that reflects nothing, as in
// lib/PaintDisplay.glsl (the brush lays a chosen colour so that one wet pass shows it).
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

void main()
{
    vec4 empty = uAlphaMode < 0.5 ? vec4(1.0, 1.0, 1.0, 0.0) : vec4(0.0);
    float height = PaperHeight(uPf, PaperTexCoord(vTex, uPaperMap, uPaperSwap, uPaperShift));
    FragColor = LayerLook(texture(tWp, vTex), empty, Finite(texture(tDm, vTex)).y, height, uDryTouch, 0.0, uAlphaMode);
}
