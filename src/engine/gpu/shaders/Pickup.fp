#version 330 core
// Pickup (pickup-map grid, read-write): the brush takes up the settled paint under the stamp.
// Each pickup texel moves toward the paint at its stamp point by the stamp pressure (1: the
// pickup becomes that paint); off the paper there is no paint to take, so it moves toward empty
// paint. The pickup keeps the settled paint's encoding (the artwork's alpha mode).
in vec2 vPaper;
in vec2 vTuft;
uniform sampler2D tDp;      // the source paint: ping DryPaintMap (D)
uniform sampler2D tPickup;  // ping PickupMap
uniform float uPressure;    // stamp pressure
uniform float uAlphaMode;
out vec4 FragColor;

#include "lib/Finite.glsl"
#include "lib/SettledPaint.glsl"
#include "lib/Stamp.glsl"

void main()
{
    vec4 paint = OnPaper(vPaper) ? Finite(texture(tDp, vPaper)) : EmptyPaint();
    vec4 old = Finite(texelFetch(tPickup, ivec2(gl_FragCoord.xy), 0));
    FragColor = clamp(mix(old, paint, clamp(uPressure, 0.0, 1.0)), 0.0, 1.0);
}
