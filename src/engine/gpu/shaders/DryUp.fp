#version 330 core
// The dry-up flag of a regional settle (L grid): after a partial settle in regional mode the water
// of the settled wash dries up, so the wash stops spreading and no later stroke bleeds into it.
// On the first step after the settle (mode 1) every wet cell holding at least the source
// threshold of water is flagged; on the steps after (mode 2) the flag falls off by its factor per
// step (1 while a stroke paints). Where the stroke in progress has laid paint above the masking
// threshold (the stroke's SupPaintMap, which holds its paint until the next stroke), and wherever the paper is dry, the flag is gone for good: a flag never spreads, so
// water laid after the settle keeps flowing. The water pass drains a flagged cell and stills its
// flow in proportion to the flag. Output: DryUpMap (x the flag).
uniform sampler2D tDryUp;  // DryUpMap (L): x the flag of the step before (mode 2)
uniform sampler2D tD0;     // ping Dist0Map (L): x rho, z surface water
uniform sampler2D tSeep;   // SeepMap (L), this step's: x wet
uniform sampler2D tSup;    // SupPaintMap (P): a the paint the stroke in progress has laid
uniform vec4 uRegional;    // mode (1 start, 2 go on), masking threshold, fall-off, source threshold
uniform float uStroking;   // 1 while a stroke paints (SupPaintMap then holds its paint)
uniform vec4 uLp;          // 1 / L size, 1 / D size
uniform vec2 uPixelDim;    // 1 / paint-map size
out vec4 FragColor;

#include "lib/Finite.glsl"

void main()
{
    ivec2 c = ivec2(gl_FragCoord.xy);
    vec4 d0 = Finite(texelFetch(tD0, c, 0));
    float water = max(d0.x, 0.0) + max(d0.z, 0.0);
    bool wet = Finite(texelFetch(tSeep, c, 0)).x >= 0.5;
    ivec2 p = ivec2((vec2(c) + 0.5) * uLp.xy / uPixelDim);
    bool masked = uStroking > 0.5 && Finite(texelFetch(tSup, p, 0)).a > uRegional.y;
    float flag = uRegional.x < 1.5 ? (water >= uRegional.w ? 1.0 : 0.0)
                                   : clamp(Finite(texelFetch(tDryUp, c, 0)).x, 0.0, 1.0) * clamp(uRegional.z, 0.0, 1.0);
    FragColor = vec4(wet && !masked ? flag : 0.0, 0.0, 0.0, 0.0);
}
