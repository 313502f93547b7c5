#version 330 core
// Flow mask, first program (flow-mask grid F = 4 x P): the direction field FlowMaskMap. The
// field is the velocity of the flow-mask velocity map carried along itself (semi-Lagrangian, one
// step of uPp per unit of velocity) and dissipating, plus two sources: the chosen velocity
// picture (mode 1 or 2; remapped around its rest value) and a small noise swirl that seeds a
// pattern on an empty field. Output FlowMaskMap = (velocity x, velocity y, speed, 1 where a
// field exists). Water does not steer the mask; the mask steers the display's flow pattern.
in vec2 vTex;
uniform sampler2D tNm;      // noise (repeating)
uniform sampler2D tVelMap;  // velocity picture, 0.5 at rest
uniform sampler2D tD0;      // ping Dist0Map (L): kept for the binding; not read
uniform sampler2D tFMV;     // ping FlowMaskVelMap (F): x, y velocity
uniform vec2 uVMul;         // velocity-picture multiplier, carried-field multiplier
uniform vec2 uVelMode;      // velocity mode (0 none, 1 and 2 the pictures), picture repeats per paper
uniform vec2 uConst;        // noise-source strength, dissipation rate
uniform vec4 uVelRemap;     // picture rest value (x, y), picture scale (x, y)
uniform vec2 uPp;           // texture-coordinate step per unit of velocity
out vec4 FragColor;

#include "lib/Finite.glsl"

void main()
{
    vec2 here = Finite(texture(tFMV, vTex)).xy;
    vec2 carried = Finite(texture(tFMV, vTex - here * uPp)).xy * clamp(1.0 - uConst.y, 0.0, 1.0);
    vec2 v = uVMul.y * carried;
    if (uVelMode.x > 0.5) {
        vec2 p = texture(tVelMap, vTex * max(uVelMode.y, 1.0)).xy;
        v += uVMul.x * (p - uVelRemap.xy) * uVelRemap.zw;
    }
    // The noise swirl: a rotation of the noise gradient, so it adds no divergence.
    vec2 n = vec2(textureSize(tNm, 0));
    vec2 t = vTex * vec2(textureSize(tFMV, 0)) / n;
    float dx = texture(tNm, t + vec2(1.0, 0.0) / n).r - texture(tNm, t - vec2(1.0, 0.0) / n).r;
    float dy = texture(tNm, t + vec2(0.0, 1.0) / n).r - texture(tNm, t - vec2(0.0, 1.0) / n).r;
    v += 0.1 * clamp(uConst.x, 0.0, 40.0) * vec2(dy, -dx);
    v = clamp(v, vec2(-16.0), vec2(16.0));
    float speed = length(v);
    FragColor = vec4(v, speed, speed > 0.0 ? 1.0 : 0.0);
}
