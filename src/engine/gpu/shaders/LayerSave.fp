#version 330 core
// Packs the active layer into its copies. The copies are on two grids, so the program runs once
// per grid: uGrid 0 writes the half-float paint-map copy (the wet paint as it is, amounts above 1
// kept), uGrid 1 the 8-bit water copy (rho, u_x, u_y, s). Water and surface water are stored over
// 0..2; each velocity component around byte 128, so water at rest reads back as exactly at rest.
in vec2 vTex;
uniform sampler2D tWp;   // PaintMap, P grid
uniform sampler2D tD0;   // Dist0Map (rho, u_x, s, u_y), L grid
uniform int uGrid;
layout(location = 0) out vec4 FragColor;

#include "lib/Finite.glsl"
#include "lib/LayerPacking.glsl"
#include "lib/HalfFloat.glsl"

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    if (uGrid == 0) {
        // Rounded to the nearest half float: the copy's store may truncate, and the amount
        // loaded back would then sit up to a whole step below what was stored away.
        FragColor = RoundHalf(max(Finite(texelFetch(tWp, p, 0)), 0.0));
        return;
    }
    vec4 d0 = Finite(texelFetch(tD0, p, 0));
    FragColor = vec4(clamp(d0.x / WaterRange, 0.0, 1.0), PackVelocity(d0.y), PackVelocity(d0.w),
                     clamp(d0.z / WaterRange, 0.0, 1.0));
}
