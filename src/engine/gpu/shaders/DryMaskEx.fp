#version 330 core
// Dry-mask pass of the eraser and the pigment adjuster: outputs DryMaskMap, DryPaintMap and
// DryAttribMap (D grid; the last two are bound only while the eraser applies to settled paint).
// Erasing the active paint also removes the dry-brush marks under the brush (there is no paint
// left for them to hold back). Erasing settled paint takes it back toward empty paper: all of it
// at once (erase), or by the rub rate of this step (rub). The adjuster and the sprayer leave the
// maps as they are. A 2-D stamp erases in the shape of its height field.
in vec2 vPaper;
in vec2 vTuft;
in float vHeight;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform float uInking;     // effector group: the inking level, scene units above the paper
uniform vec3 uStripe;      // stripe value, low and high thresholds
uniform vec3 uFeibaiNow;   // bulk variation, side streakiness, aparture
uniform vec3 uFeibaiBefore;
uniform vec4 uStreakScale; // streak range (low, high), texture scale (x, y)
uniform vec4 uBrushParam;  // first root (x, -z), footprint pattern, footprint scale
uniform vec2 uFBpw;
uniform sampler2D tSn;     // smooth noise
uniform vec2 uFs;          // tip split width, split value
uniform float uStamp2D;
uniform sampler2D tTuftColor;
uniform sampler2D tDryMap;
uniform float uHairMapScale;
uniform sampler2D tDm;     // ping DryMaskMap (D): x apart, y dry-brush coverage
uniform float uMeshPhase;  // 0 link mesh, 1 main mesh, 2 main mesh in a stroke's first frame
uniform float uAcc;        // deposit acceleration
uniform int uSprayerOn;
uniform float uRidgeMode;
uniform float uMax;
uniform int uInitialDab;
uniform float uSplitOn;
uniform vec2 uApartScale;
uniform vec4 uAlphaModeMask;
uniform float uEraser;     // 0 off, 1 erase, 2 rub
uniform float uSprayerMode;
uniform vec2 uApplyTo;     // active paint, settled paint
uniform sampler2D tDp;     // ping DryPaintMap (bound while erasing settled paint)
uniform sampler2D tDa;     // ping DryAttribMap (bound while erasing settled paint)
uniform vec2 uRub;
uniform float uCursorPressure;
uniform sampler2D tStampHF;
uniform sampler2D tDpSrc;  // the adjuster's copy of the dry paint
uniform float uAlphaMode;
uniform float ws;          // new-stroke wetness; 10 and up while erasing, 5 and up while adjusting
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;
layout(location = 2) out vec4 Out2;

#include "lib/Inking.glsl"

vec4 Finite(vec4 v, vec4 fallback)
{
    for (int i = 0; i < 4; ++i)
        if (isnan(v[i]) || isinf(v[i])) v[i] = fallback[i];
    return v;
}

void main()
{
    vec4 dm = Finite(texture(tDm, vPaper), vec4(0.5, 0.0, 0.0, 0.0));
    // Empty settled paint: white with alpha from RGB ("alpha-mode mask"), zero when premultiplied.
    vec4 empty = uAlphaModeMask;
    vec4 dp = Finite(texture(tDp, vPaper), empty);
    vec4 da = Finite(texture(tDa, vPaper), vec4(0.5, 0.0, 0.0, 0.0));
    bool erasing = uEraser > 0.5 && uSprayerMode < 0.5;
    float reach = InkingStrength() * StampStrength();
    if (erasing && uApplyTo.x > 0.5) dm.y *= 1.0 - reach;
    if (erasing && uApplyTo.y > 0.5) {
        float rate = uEraser < 1.5 ? 1.0 : clamp(uRub.y, 0.0, 1.0);
        dp = mix(dp, empty, reach * rate);
    }
    Out0 = clamp(dm, 0.0, 1.0);
    Out1 = clamp(dp, 0.0, 1.0);
    Out2 = clamp(da, 0.0, 1.0);
}
