#version 330 core
// The lite composite: the layers below (stack 1), the active layer (stack 0) and the layers above
// it, each glazing over what lies below, then the paper.
in vec2 vTex;
uniform sampler2D tStack0;   // the active layer alone
uniform sampler2D tStack1;   // the layers below the active one, composed
uniform vec2 uStackFlags;    // (layers above the active one, 1)
uniform sampler2D ToppLayer; // the layers above the active one, composed
uniform vec2 uViewSize;
uniform vec4 uPaperTint;
uniform vec2 PaperSize;
uniform vec4 uPaperMap;
uniform int uPaperSwap;
uniform vec2 uPaperShift;
uniform sampler2D uPf;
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

vec4 Stack(sampler2D t) { return clamp(Finite(texelFetch(t, ivec2(gl_FragCoord.xy), 0)), 0.0, 1.0); }

void main()
{
    vec4 stack = ComposeLayer(Stack(tStack1), Stack(tStack0), 1.0, 0.0);
    if (uStackFlags.x > 0.5) stack = ComposeLayer(stack, Stack(ToppLayer), 1.0, 0.0);
    float relief = PaperRelief(uPf, PaperTexCoord(vTex, uPaperMap, uPaperSwap, uPaperShift));
    vec3 rgb = OverPaper(stack, vec4(1.0), uPaperTint, relief, false);
    FragColor = vec4(clamp(DitherFaint(rgb, stack.a), 0.0, 1.0), 1.0);
}
