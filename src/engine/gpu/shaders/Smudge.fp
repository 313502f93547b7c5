#version 330 core
// Smudge stamp (paint grid, the blender's pass): the stamp drags the wet paint along its
// segment (the paint a step behind it, vDelta in scene units, moves forward) and lays part of
// what it picked up (the pickup map, stamp coordinate for stamp coordinate), each by the rework
// share, absorbance for absorbance.
in vec2 vPaper;
in vec2 vTuft;
uniform sampler2D tWp;      // ping PaintMap (P)
uniform sampler2D tPickup;  // ping PickupMap of the blender
uniform vec2 vDelta;        // the blender stroke's last segment, scene units
uniform vec2 PaperSize;
uniform vec2 uAdjust;
uniform float uPressure;
uniform float uAlphaMode;
out vec4 FragColor;

#include "lib/Finite.glsl"
#include "lib/SettledPaint.glsl"
#include "lib/Stamp.glsl"

void main()
{
    float share = ReworkShare(uAdjust, uPressure, vTuft);
    if (!(share > 0.0)) {
        FragColor = texelFetch(tWp, ivec2(gl_FragCoord.xy), 0);  // untouched, bit for bit
        return;
    }
    vec4 here = PaintAbsorbance(texelFetch(tWp, ivec2(gl_FragCoord.xy), 0));
    vec2 back = vPaper - vec2(vDelta.x / max(PaperSize.x, 1e-6), -vDelta.y / max(PaperSize.y, 1e-6));
    vec4 dragged = OnPaper(back) ? PaintAbsorbance(texture(tWp, back)) : here;
    vec4 q = mix(here, dragged, share);
    vec4 picked = PaintAbsorbance(texture(tPickup, vTuft));
    // Only paint the brush holds is laid: an empty pickup leaves the smudge alone.
    q = picked.a > 0.0 ? mix(q, picked, 0.5 * share) : q;
    FragColor = FromAbsorbance(q);
}
