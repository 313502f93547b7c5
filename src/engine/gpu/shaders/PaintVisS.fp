#version 330 core
// The active layer of the lite modes for the view cache. The other layers, each in its own ink
// colour in the lite-plus mode, lie in the cache's stacks below and above it.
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
    float height = PaperHeight(uPf, PaperTexCoord(vTex, uPaperMap, uPaperSwap, uPaperShift));
    FragColor = ComposeLayer(vec4(1.0, 1.0, 1.0, 0.0), LiteLook(Finite(texture(tDm, vTex)).y, uCalliColor, height, uDryTouch), 1.0,
                             uLayerBlend.x);
}
