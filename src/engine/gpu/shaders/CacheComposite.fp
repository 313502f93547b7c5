#version 330 core
// The view cache's stacks over the paper on screen: base colour, tint and relief of the paper,
// the wet area darker by "wet darkening", faint washes dithered. Transparent paper shows a
// checker board behind it.
in vec2 vTex;
uniform vec4 uPaperTint;   // (tint, 0.25 x texture degree; negative: texture on marks only)
uniform float uAlphaMode;
uniform vec4 uBaseColor;   // base colour, alpha 0: transparent paper
uniform float uCheckerScale;
uniform vec2 uViewSize;
uniform float uThumbMode;
uniform vec2 uStackFlags;  // (layers above the active one, an active layer)
uniform sampler2D ToppLayer; // layers above the active one, composed
uniform sampler2D tStack0; // layers below the active one, composed
uniform sampler2D tStack1; // the active layer alone
uniform vec4 uOverlay;
uniform sampler2D tOverlay;
uniform int ufO;
uniform vec2 uOverlayFit;
uniform vec4 uLayerBlend;  // (overall blend, gouache, gouache transparency, active layer opacity)
uniform vec2 PaperSize;
uniform vec4 uPaperMap;
uniform int uPaperSwap;
uniform vec2 uPaperShift;
uniform vec4 uGranulation;
uniform vec4 uGM;
uniform vec4 uGM2;
uniform sampler2D uPf;
uniform vec4 uGrayMode;    // (render-mode alpha mode, flag, gray mode, alpha-mask modulation)
uniform vec2 uWetDark;     // (darkening of wet paper, water at half wetness)
uniform sampler2D tD0;     // Dist0Map ping (L): the active layer's water
uniform vec2 uPaintVis;
out vec4 FragColor;

// The canvas draws this picture on every refresh: a renderer drawing many pixels of one case
// compiles the program with the case's branches fixed (QUILLORA_CASE and the conditions' values,
// read from what the handler set), so no pixel evaluates the branches the case never takes. Each
// fixed branch leaves the arithmetic of the pixels it draws as it is: without relief (texture
// degree 0) or wet darkening the factor they give is exactly 1.
#ifdef QUILLORA_CASE
#define STACK_ABOVE (QUILLORA_ABOVE != 0)
#define STACK_ACTIVE (QUILLORA_ACTIVE != 0)
#define TRANSPARENT_PAPER (QUILLORA_TRANSPARENT != 0)
#define BACKGROUND_SHOWN (QUILLORA_BACKGROUND != 0)
#define OVERLAY_SHOWN (QUILLORA_OVERLAY != 0)
#define RELIEF_SHOWN (QUILLORA_RELIEF != 0)
#define WET_DARKENING (QUILLORA_WET_DARK != 0)
#define GRAY_ALPHA float(QUILLORA_GRAY_ALPHA)
#ifdef QUILLORA_RELIEF_CACHE
// The relief at each pixel, drawn once for the view by this program's QUILLORA_RELIEF_ONLY
// variant through the same corners and viewport (the same paper positions, the same values).
uniform sampler2D tRelief;
#define RELIEF_AT_PIXEL() texelFetch(tRelief, ivec2(gl_FragCoord.xy), 0).r
#endif
#else
#define STACK_ABOVE (uStackFlags.x > 0.5)
#define STACK_ACTIVE (uStackFlags.y > 0.5)
#define TRANSPARENT_PAPER (uBaseColor.a <= 0.0 && uGrayMode.x > 0.5)
#define BACKGROUND_SHOWN (!(uBackground.x <= 0.0))
#define OVERLAY_SHOWN (!(uOverlay.x <= 0.0))
#define RELIEF_SHOWN true
#define WET_DARKENING true
#define GRAY_ALPHA uGrayMode.x
#endif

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

// The view cache's three stacks over white paper: the layers below, the active layer at its
// opacity, the layers above.
vec4 StackOverWhite()
{
    vec4 c = clamp(Finite(texelFetch(tStack0, ivec2(gl_FragCoord.xy), 0)), 0.0, 1.0);
    if (STACK_ACTIVE) c = ComposeLayer(c, clamp(Finite(texelFetch(tStack1, ivec2(gl_FragCoord.xy), 0)), 0.0, 1.0), uLayerBlend.w, uLayerBlend.x);
    if (STACK_ABOVE) c = ComposeLayer(c, clamp(Finite(texelFetch(ToppLayer, ivec2(gl_FragCoord.xy), 0)), 0.0, 1.0), 1.0, uLayerBlend.x);
    return c;
}

float Relief() { return PaperRelief(uPf, PaperTexCoord(vTex, uPaperMap, uPaperSwap, uPaperShift)); }
#ifndef RELIEF_AT_PIXEL
#define RELIEF_AT_PIXEL() Relief()
#endif

// Light and dark squares behind transparent paper on screen.
vec3 Checker()
{
    vec2 cell = floor(gl_FragCoord.xy / (8.0 * max(uCheckerScale, 0.25)));
    return mod(cell.x + cell.y, 2.0) < 1.0 ? vec3(1.0) : vec3(0.8);
}

// ---- reference pictures
uniform vec4 uBackground;      // (alpha, 0, 0, multiply): the background picture under the paint
uniform sampler2D tBackground;
uniform int ufB;
uniform vec2 uBackgroundFit;

// A reference picture's colour at a paper position, fitted with its ratio kept (fit > 1 along
// the axis where the paper is longer); alpha 0 outside the picture.
vec4 RefPicture(sampler2D tex, vec2 fit, int flipped)
{
    vec2 t = (vTex - 0.5) * fit + 0.5;
    if (any(lessThan(t, vec2(0.0))) || any(greaterThan(t, vec2(1.0)))) return vec4(0.0);
    if (flipped != 0) t.x = 1.0 - t.x;
    return clamp(Finite(texture(tex, t)), 0.0, 1.0);
}

// The background picture takes the paper's place under the paint (the paint glazes over it).
vec3 OverBackground(vec3 rgb, vec4 stack)
{
    if (!BACKGROUND_SHOWN) return rgb;
    vec4 b = RefPicture(tBackground, uBackgroundFit, ufB);
    vec3 shown = uBackground.w > 0.5 ? rgb * b.rgb : b.rgb * clamp(stack.rgb, 0.0, 1.0);
    return mix(rgb, shown, clamp(uBackground.x, 0.0, 1.0) * b.a);
}

// The overlay picture over everything at its alpha (times its own alpha unless that is
// ignored); multiplied in with blend mode 1.
vec3 UnderOverlay(vec3 rgb)
{
    if (!OVERLAY_SHOWN) return rgb;
    vec4 o = RefPicture(tOverlay, uOverlayFit, ufO);
    vec3 top = uOverlay.w > 0.5 ? rgb * o.rgb : o.rgb;
    return mix(rgb, top, clamp(uOverlay.x, 0.0, 1.0) * (uOverlay.y > 0.5 ? o.a : 1.0));
}

#ifdef QUILLORA_RELIEF_ONLY
void main() { FragColor = vec4(Relief(), 0.0, 0.0, 1.0); }
#else
void main()
{
    vec4 stack = StackOverWhite();
    bool transparent = TRANSPARENT_PAPER;
    vec3 rgb = OverPaper(stack, uBaseColor, uPaperTint, RELIEF_SHOWN ? RELIEF_AT_PIXEL() : 0.0, transparent);
    rgb = OverBackground(rgb, stack);
    if (WET_DARKENING) rgb *= 1.0 - clamp(uWetDark.x, 0.0, 1.0) * Wetness(texture(tD0, vTex), uWetDark.y);
    rgb = UnderOverlay(rgb);
    vec4 c = WithAlpha(DitherFaint(rgb, stack.a), GRAY_ALPHA, transparent);
    // Opaque paper is the picture itself (no checker board mixed in at a coverage of 1).
    FragColor = vec4(transparent ? mix(Checker(), c.rgb, c.a) : c.rgb, 1.0);
}
#endif
