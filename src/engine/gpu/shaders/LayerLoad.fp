#version 330 core
// Unpacks a layer's 8-bit copies into the active maps, one grid per run. uGrid 0 writes the wet
// mask and the paint map (P grid): a texel is wet when its water cell holds water. uGrid 1 writes
// the flow history and the water (L grid); the history restarts from the stored velocity.
in vec2 vTex;
uniform sampler2D tLp;   // Ly0PaintMap, P grid
uniform sampler2D tAg;   // Ly0FlowMap (rho, u_x, u_y, s) packed, L grid
uniform int uGrid;
layout(location = 0) out vec4 Out0;   // P: MaskMap   L: AggreMap
layout(location = 1) out vec4 Out1;   // P: PaintMap  L: Dist0Map

#include "lib/LayerPacking.glsl"

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    if (uGrid == 0) {
        // The water cell that holds this paint-map texel.
        ivec2 lsize = textureSize(tAg, 0);
        ivec2 cell = min(ivec2(vTex * vec2(lsize)), lsize - 1);
        vec4 w = texelFetch(tAg, cell, 0);
        float rho = w.x * WaterRange;
        float wet = (w.x > 0.0 || w.w > 0.0) ? 1.0 : 0.0;
        Out0 = vec4(wet, rho, 0.0, 0.0);
        Out1 = texelFetch(tLp, p, 0);
        return;
    }
    vec4 w = texelFetch(tAg, p, 0);
    vec2 u = vec2(UnpackVelocity(w.y), UnpackVelocity(w.z));
    Out0 = vec4(length(u), u, 0.0);
    Out1 = vec4(w.x * WaterRange, u.x, w.w * WaterRange, u.y);
}
