#version 330 core
// One stored layer of the view cache's stack, over the stack below it: the layer's own 8-bit
// copies shown as in the paint view (colour over white paper, coverage in alpha), composed over
// the underlay by the layer's opacity and the artwork's layer blend. While shifted settled paint
// applies, the active layer's settled paint ("ufTopSP".x its opacity) lies between the two.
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
uniform vec4 uUnderlay;    // x = 2: the stack below comes in tUnderlay
uniform sampler2D tUnderlay;
uniform int ufU;
uniform vec2 uUnderlayFit;
uniform vec4 uLp;
uniform vec4 uGranulation; // (granulation, bias, pale, blank)
uniform vec4 uGM;
uniform vec4 uGM2;
uniform sampler2D tSumiLUT;  // floating-ink colours
uniform vec2 uSumiLUTScale;
uniform float uSumiLUTOn;
uniform vec3 uLayerBlend;  // (overall blend, gouache, gouache transparency)
uniform vec3 uGlazeBlend;
uniform sampler2D tDp;     // the layer's settled paint (D, 8 bits)
uniform sampler2D tDa;
uniform vec2 uPaintVis;
uniform vec4 uDF_;         // settled-paint rendering
uniform vec4 uDF_2;
uniform vec4 uVexelOpt;
uniform vec4 uVexelSides;
uniform float uWetDryTransit;
uniform vec3 uDryRender2;
uniform sampler2D tDpU;    // the active layer's settled paint
uniform sampler2D tDaU;
uniform vec2 ufTopSP;      // (opacity of the active layer's settled paint drawn here, -1)
uniform vec4 uBaseColor;
uniform vec4 uLayerState;  // (thumbnail generator, thumbnail hidden, lite, layer in range)
uniform vec3 uLiteColor;   // the layer's ink colour in the lite modes
uniform float uLayerAlpha; // the layer's opacity, 0 when hidden
uniform float uAlphaMode;
out vec4 FragColor;

// A renderer drawing many pixels of one case compiles the program with the case's branches fixed
// (QUILLORA_CASE and the conditions' values 0 or 1, read from what the handler set), so no pixel
// evaluates the branches the case never takes: a software rasteriser runs both sides of a branch.
// The alpha mode stays a uniform: fixed, it lets the compiler merge the two transmittances'
// exponentials, which rounds differently.
#ifdef QUILLORA_CASE
#define UNDERLAY_READ (QUILLORA_UNDERLAY != 0)
#define TOP_SP_SHOWN (QUILLORA_TOP_SP != 0)
#define LAYER_IN_RANGE (QUILLORA_IN_RANGE != 0)
#define WET_SHOWN (QUILLORA_WET != 0)
#define SETTLED_SHOWN (QUILLORA_SETTLED != 0)
#define LITE_INK (QUILLORA_LITE != 0)
#else
#define UNDERLAY_READ (uUnderlay.x > 1.5)
#define TOP_SP_SHOWN (ufTopSP.x > 0.0)
#define LAYER_IN_RANGE (!(uLayerState.w < 0.5))
#define WET_SHOWN (uPaintVis.x > 0.5)
#define SETTLED_SHOWN (uPaintVis.y > 0.5)
#define LITE_INK (uLayerState.z > 0.5)
#endif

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

void main()
{
    float alphaMode = uAlphaMode;
    bool fine = uSurface.y > 0.25;  // mid and high quality: the finer reconstruction
    vec4 empty = alphaMode < 0.5 ? vec4(1.0, 1.0, 1.0, 0.0) : vec4(0.0);
    vec4 below = UNDERLAY_READ ? clamp(Finite(texelFetch(tUnderlay, ivec2(gl_FragCoord.xy), 0)), 0.0, 1.0) : vec4(1.0, 1.0, 1.0, 0.0);
    float height = PaperHeight(uPf, PaperTexCoord(vTex, uPaperMap, uPaperSwap, uPaperShift));
    if (TOP_SP_SHOWN) {
        vec4 shifted = LayerLook(empty, texture(tDpU, vTex), 0.0, height, uDryTouch, uGranulation.x, alphaMode);
        below = ComposeLayer(below, shifted, ufTopSP.x, uLayerBlend.x);
    }
    if (!LAYER_IN_RANGE) {
        FragColor = below;
        return;
    }
    float coverage = Finite(texture(tDm, vTex)).y;
    if (LITE_INK) {
        // The lite modes keep their ink in the dry mask, shown as the active layer shows it.
        FragColor = ComposeLayer(below, LiteLook(coverage, uLiteColor, height, uDryTouch), uLayerAlpha, uLayerBlend.x);
        return;
    }
    vec4 wet = WET_SHOWN ? PaintSample(tWp, vTex, fine) : empty;
    vec4 settled = SETTLED_SHOWN ? texture(tDp, vTex) : empty;
    wet = AtBoundary(wet, WET_SHOWN ? CleanAround(tWp, vTex, height, alphaMode, uBoundaryDark.y, fine) : 0.0, height, alphaMode,
                     uBoundaryDark, uBr);
    vec4 look = LayerLook(wet, settled, coverage, height, uDryTouch, uGranulation.x, alphaMode);
    FragColor = ComposeLayer(below, look, uLayerAlpha, uLayerBlend.x);
}
