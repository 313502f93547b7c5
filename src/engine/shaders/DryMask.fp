#version 330 core
// Dry-mask pass: one output, DryMaskMap (D grid). Stand-in: the brush's coverage (y) grows
// with its deposit acceleration, up to uMax.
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
layout(location = 0) out vec4 Out0;

void main()
{
    vec4 dm = texture(tDm, vPaper);
    dm.y = max(dm.y, min(uAcc * uInking, uMax));
    Out0 = dm;
}
