#version 330 core
// The paint view of the paper plane in one pass: the third and second layers, the active layer
// over them, then the paper (base colour, tint, relief), the wet area darker, faint washes
// dithered. The layers show as in the view cache.
in vec2 vTex;
uniform sampler2D tWp;     // PaintMap ping (P): wet pigment, alpha-mode encoded
uniform sampler2D tAg;     // AggreMap ping (L)
uniform sampler2D tNm;     // noise
uniform vec3 uSurface;     // (paper not wrapping, rendering quality, alpha mode)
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

#include "lib/PaintDisplay.glsl"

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
    bool fine = uSurface.y > 0.25;  // mid and high quality: the finer reconstruction
    vec4 empty = alphaMode < 0.5 ? vec4(1.0, 1.0, 1.0, 0.0) : vec4(0.0);
    vec2 paper = PaperTexCoord(vTex, uPaperMap, uPaperSwap, uPaperShift);
    float height = PaperHeight(uPf, paper);
    vec4 stack = uUnderlay.x > 1.5 ? clamp(Finite(texelFetch(tUnderlay, ivec2(gl_FragCoord.xy), 0)), 0.0, 1.0) : vec4(1.0, 1.0, 1.0, 0.0);
    if (uLayerAlphas.y > 0.0)
        stack = ComposeLayer(stack, LayerLook(AtBoundary(PaintSample(tPt3, vTex, fine), CleanAround(tPt3, vTex, height, alphaMode, uBoundaryDark.y, fine), height,
                                                        alphaMode, uBoundaryDark, uBr), empty, Finite(texture(tDm3, vTex)).y, height,
                                              uDryTouch, uGranulation.x, alphaMode), uLayerAlphas.y, uLayerBlend.x);
    if (uLayerAlphas.x > 0.0)
        stack = ComposeLayer(stack, LayerLook(AtBoundary(PaintSample(sPt, vTex, fine), CleanAround(sPt, vTex, height, alphaMode, uBoundaryDark.y, fine), height,
                                                        alphaMode, uBoundaryDark, uBr), empty, Finite(texture(sDm, vTex)).y, height,
                                              uDryTouch, uGranulation.x, alphaMode), uLayerAlphas.x, uLayerBlend.x);
    if (uSnapDown == 0) {
        // The active layer's wet paint feathered and dithered where water runs, or the streaks'
        // visualisation.
        vec2 st = vTex;
        vec4 streakVisual = vec4(0.0);
        if (StreakShown(uEm, uEo)) {
            vec2 texels = vec2(textureSize(tWp, 0));
            vec4 d0 = texture(tD0, vTex);
            st = StreakTexCoord(vTex, texels, d0, uEm, uEo);
            streakVisual = StreakVisual(vTex, texels, d0, uEm, uEo);
        }
        vec4 look = LayerLook(AtBoundary(StreakPaint(tWp, vTex, st, alphaMode, fine), CleanAround(tWp, vTex, height, alphaMode, uBoundaryDark.y, fine), height,
                                         alphaMode, uBoundaryDark, uBr), empty, Finite(texture(tDm, vTex)).y, height,
                              uDryTouch, uGranulation.x, alphaMode);
        if (streakVisual.a > 0.0) look = mix(look, vec4(streakVisual.rgb, 1.0), streakVisual.a);
        stack = ComposeLayer(stack, look, uLayerBlend.w, uLayerBlend.x);
    }
    bool transparent = uBaseColor.a <= 0.0 && uGrayMode.x > 0.5;
    vec3 rgb = OverPaper(stack, uBaseColor, uPaperTint, PaperRelief(uPf, paper), transparent);
    float wet = Wetness(texture(tD0, vTex), uWetDark.y);
    rgb *= 1.0 - clamp(uWetDark.x, 0.0, 1.0) * wet;
    rgb = mix(rgb, vec3(1.0), clamp(uFlash, 0.0, 1.0) * wet * 0.5);
    vec4 c = WithAlpha(DitherFaint(rgb, stack.a), uGrayMode.x, transparent);
    FragColor = vec4(mix(Checker(), c.rgb, c.a), 1.0);
}
