#version 330 core
// The active layer of the lite modes alone, for the view cache (colour over white, coverage).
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
out vec4 FragColor;

vec4 Finite(vec4 v)
{
    for (int i = 0; i < 4; ++i)
        if (isnan(v[i]) || isinf(v[i])) v[i] = 0.0;
    return v;
}

#include "lib/PaintDisplay.glsl"

void main()
{
    float height = PaperHeight(uPf, PaperTexCoord(vTex, uPaperMap, uPaperSwap, uPaperShift));
    FragColor = LiteLook(Finite(texture(tDm, vTex)).y, uCalliColor, height, uDryTouch);
}
