#version 330 core
// The active layer alone, settled paint included, as the view cache keeps it: colour over white
// paper (the light the layer lets through) and its coverage in alpha. The composite puts it
// between the layers below and above.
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
uniform vec2 uThumb;       // thumbnail flags
uniform sampler2D tD0;     // Dist0Map ping (L)
uniform vec4 uAlphaModeMask;
uniform vec4 uGranulation; // (granulation, bias, pale, blank)
uniform vec4 uGM;
uniform vec4 uGM2;
uniform vec3 uGlazeBlend;
uniform sampler2D tDp;     // DryPaintMap (D, 8 bits): settled pigment, same encoding as the paint map
uniform sampler2D tDa;     // DryAttribMap (D)
uniform vec4 uDF_;         // settled-paint rendering
uniform vec4 uDF_2;
uniform vec4 uVexelOpt;
uniform vec4 uVexelSides;
uniform float uWetDryTransit;
uniform vec3 uDryRender2;
uniform vec2 uPaintVis;    // (wet paint shown, settled paint shown)
uniform float uAlphaMode;  // artwork alpha mode: 0 alpha from RGB, 1.. premultiplied
out vec4 FragColor;

// A renderer drawing many pixels of one case compiles the program with the case's branches fixed
// (QUILLORA_CASE and the conditions' values 0 or 1, read from what the handler set), so no pixel
// evaluates the branches the case never takes: a software rasteriser runs both sides of a branch.
// The alpha mode stays a uniform: fixed, it lets the compiler merge the two transmittances'
// exponentials, which rounds differently.
#ifdef QUILLORA_CASE
#define WET_SHOWN (QUILLORA_WET != 0)
#define STREAK_SHOWN (QUILLORA_STREAK != 0)
#define SETTLED_SHOWN (QUILLORA_SETTLED != 0)
#else
#define WET_SHOWN (uPaintVis.x > 0.5)
#define STREAK_SHOWN StreakShown(uEm, uEo)
#define SETTLED_SHOWN (uPaintVis.y > 0.5)
#endif

vec4 Finite(vec4 v)
{
    for (int i = 0; i < 4; ++i)
        if (isnan(v[i]) || isinf(v[i])) v[i] = 0.0;
    return v;
}

#include "lib/PaintDisplay.glsl"

void main()
{
    float alphaMode = uAlphaMode;
    bool fine = uSurface.y > 0.25;  // mid and high quality: the finer reconstruction
    vec4 empty = alphaMode < 0.5 ? vec4(1.0, 1.0, 1.0, 0.0) : vec4(0.0);
    // Wet paint feathered and dithered where water runs, or the streaks' visualisation.
    vec2 st = vTex;
    vec4 streakVisual = vec4(0.0);
    if (WET_SHOWN && STREAK_SHOWN) {
        vec2 texels = vec2(textureSize(tWp, 0));
        vec4 d0 = texture(tD0, vTex);
        st = StreakTexCoord(vTex, texels, d0, uEm, uEo);
        streakVisual = StreakVisual(vTex, texels, d0, uEm, uEo);
    }
    vec4 wet = WET_SHOWN ? StreakPaint(tWp, vTex, st, alphaMode, fine) : empty;
    vec4 settled = SETTLED_SHOWN ? texture(tDp, vTex) : empty;
    float coverage = Finite(texture(tDm, vTex)).y;
    float height = PaperHeight(uPf, PaperTexCoord(vTex, uPaperMap, uPaperSwap, uPaperShift));
    wet = AtBoundary(wet, WET_SHOWN ? CleanAround(tWp, vTex, height, alphaMode, uBoundaryDark.y, fine) : 0.0, height, alphaMode,
                     uBoundaryDark, uBr);
    FragColor = LayerLook(wet, settled, coverage, height, uDryTouch, uGranulation.x, alphaMode);
    if (streakVisual.a > 0.0) FragColor = mix(FragColor, vec4(streakVisual.rgb, 1.0), streakVisual.a);
}
