#version 330 core
// Dry-mask pass of the eraser and pigment adjuster: outputs DryMaskMap, DryPaintMap and
// DryAttribMap (D grid; the last two only while the eraser applies to settled paint).
// Stand-in: coverage removed; settled paint cleared where the eraser applies to it.
in vec2 vPaper;
in vec2 vTuft;
in float vHeight;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform float uInking;     // effector group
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
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;
layout(location = 2) out vec4 Out2;

void main()
{
    vec4 dm = texture(tDm, vPaper);
    Out0 = vec4(dm.x, 0.0, dm.z, dm.w);
    Out1 = mix(texture(tDp, vPaper), vec4(0.0), uApplyTo.y);
    Out2 = texture(tDa, vPaper);
}
