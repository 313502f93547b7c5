#version 330 core
// Merges the active layer's wet paint and water down onto the layer below, one grid per run;
// the results are in the lower layer's copy format. uGrid 0 (P grid): the paint, and the merged
// wet mask. uGrid 1 (L grid): the water, velocities weighted by the water that carries them.
// With alpha from RGB (uAm 0) empty paper is white and pigments multiply; otherwise the paint is
// premultiplied and pigments add.
in vec2 vTex;
uniform sampler2D tWp;   // active PaintMap, P
uniform sampler2D tMk;   // active MaskMap, P
uniform sampler2D tD0;   // active Dist0Map (rho, u_x, s, u_y), L
uniform sampler2D tLp;   // lower Ly0PaintMap, P
uniform sampler2D tLf;   // lower Ly0FlowMap (packed water), L
uniform float uAm;
uniform int uGrid;
layout(location = 0) out vec4 Out0;   // P: merged paint   L: merged packed water
layout(location = 1) out vec4 Out1;   // P: merged wet mask

#include "lib/Finite.glsl"
#include "lib/LayerPacking.glsl"
#include "lib/Tendril.glsl"

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    if (uGrid == 0) {
        vec4 top = clamp(Finite(texelFetch(tWp, p, 0)), 0.0, 1.0);
        vec4 low = texelFetch(tLp, p, 0);
        vec3 rgb = uAm < 0.5 ? top.rgb * low.rgb : min(top.rgb + low.rgb, vec3(1.0));
        Out0 = vec4(rgb, min(top.a + low.a, 1.0));
        ivec2 lsize = textureSize(tLf, 0);
        vec4 lw = texelFetch(tLf, min(ivec2(vTex * vec2(lsize)), lsize - 1), 0);
        float lowWet = (lw.x > 0.0 || lw.w > 0.0) ? 1.0 : 0.0;
        // The merged paper is plain wet paper: a tendril's state (its axis) does not carry over.
        float x = texelFetch(tMk, p, 0).x;
        Out1 = vec4(max(IsTendril(x) ? 1.0 : x, lowWet), 0.0, 0.0, 0.0);
        return;
    }
    vec4 d0 = Finite(texelFetch(tD0, p, 0));
    vec4 lw = texelFetch(tLf, p, 0);
    float rhoTop = max(d0.x, 0.0), rhoLow = lw.x * WaterRange;
    vec2 uTop = d0.yw, uLow = vec2(UnpackVelocity(lw.y), UnpackVelocity(lw.z));
    float rho = rhoTop + rhoLow;
    vec2 u = rho > 0.0 ? (rhoTop * uTop + rhoLow * uLow) / rho : vec2(0.0);
    float s = max(d0.z, 0.0) + lw.w * WaterRange;
    Out0 = vec4(clamp(rho / WaterRange, 0.0, 1.0), PackVelocity(u.x), PackVelocity(u.y), clamp(s / WaterRange, 0.0, 1.0));
}
