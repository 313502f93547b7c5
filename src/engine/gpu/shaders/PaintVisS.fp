#version 330 core
// The active layer of the lite modes for the view cache; in the lite-plus mode the second layer
// (its own ink colour and dry mask) lies below it.
in vec2 vTex;
uniform sampler2D tDm;     // DryMaskMap ping (D): y the ink of the lite modes
uniform sampler2D tSdf;
uniform sampler2D tDd;
uniform vec2 PaperSize;
uniform vec4 uPaperMap;
uniform int uPaperSwap;
uniform vec2 uPaperShift;
uniform sampler2D uPf;
uniform vec4 uBt;
uniform vec3 uBr;
uniform vec4 uFBDry4;
uniform vec4 uFBDry4x;
uniform vec3 uDryTouch;
uniform vec3 uWetTrim;
uniform int uTrimWet;
uniform int uSoakNew;
uniform vec3 uDrySampling;
uniform vec3 uCalliColor;  // the one ink colour of the lite modes
uniform vec4 uGrayMode;
uniform vec4 uPaperTint;
uniform vec3 uSecondColor;
uniform sampler2D tSdf2;
uniform sampler2D sDm;
uniform float uSecondAlpha; // opacity of the second layer, 0 unless lite-plus
uniform vec4 uBaseColor;
uniform vec4 uLayerBlend;
uniform vec4 uUnderlay;    // x = 2: the stack below comes in tUnderlay
uniform sampler2D tUnderlay;
uniform int ufU;
uniform vec2 uUnderlayFit;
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

// The lite modes keep one ink colour per layer and its amount in the dry mask's coverage; the
// ink shows on the paper's peaks first where the coverage is thin.
vec4 LiteLook(float coverage, vec3 color, float height)
{
    float k = clamp(coverage, 0.0, 1.0);
    k *= mix(1.0, smoothstep(0.0, 0.5, height + k - 0.5), clamp(uDryTouch.x, 0.0, 1.0));
    vec3 t = mix(vec3(1.0), clamp(color, 0.0, 1.0), k);
    return vec4(t, k);
}

void main()
{
    float height = PaperHeight(uPf, PaperTexCoord(vTex, uPaperMap, uPaperSwap, uPaperShift));
    vec4 c = vec4(1.0, 1.0, 1.0, 0.0);
    if (uSecondAlpha > 0.0)
        c = ComposeLayer(c, LiteLook(Finite(texture(sDm, vTex)).y, uSecondColor, height), uSecondAlpha, uLayerBlend.x);
    FragColor = ComposeLayer(c, LiteLook(Finite(texture(tDm, vTex)).y, uCalliColor, height), 1.0, uLayerBlend.x);
}
