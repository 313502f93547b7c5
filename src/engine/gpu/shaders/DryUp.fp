#version 330 core
// The dry-up flags of a regional settle (L grid): after a partial settle in regional mode the
// settled wash dries up, so it stops spreading and no later stroke bleeds into it. The first step
// after the settle (mode 1) flags every wet cell holding at least the source threshold of water;
// later, while a stroke paints (mode 2), the cells where it has laid paint above the masking
// threshold lose their flags for good, so its own water keeps flowing. A flag is stored whole:
// the water pass scales it by the level the flags have fallen off to since the settle, and drains
// and stills the water of a flagged wet cell in proportion. Output: DryUpMap (x the flag).
uniform sampler2D tDryUp;  // DryUpMap (L): x the flags so far (mode 2)
uniform sampler2D tD0;     // ping Dist0Map (L): x rho, z surface water
uniform sampler2D tSeep;   // SeepMap (L), this step's: x wet
uniform sampler2D tSup;    // SupPaintMap (P): a the paint of the stroke (kept until the next one)
uniform vec4 uRegional;    // mode (1 start, 2 mask), masking threshold, fall-off, source threshold
uniform float uStroking;   // 1 while a stroke paints: only then is SupPaintMap its paint
uniform vec4 uLp;          // 1 / L size, 1 / D size
uniform vec2 uPixelDim;    // 1 / paint-map size
out vec4 FragColor;

#include "lib/Finite.glsl"

void main()
{
    ivec2 c = ivec2(gl_FragCoord.xy);
    ivec2 p = ivec2((vec2(c) + 0.5) * uLp.xy / uPixelDim);
    bool masked = uStroking > 0.5 && Finite(texelFetch(tSup, p, 0)).a > uRegional.y;
    float flag;
    if (uRegional.x < 1.5) {
        vec4 d0 = Finite(texelFetch(tD0, c, 0));
        bool wet = Finite(texelFetch(tSeep, c, 0)).x >= 0.5;
        flag = wet && max(d0.x, 0.0) + max(d0.z, 0.0) >= uRegional.w ? 1.0 : 0.0;
    } else {
        flag = clamp(Finite(texelFetch(tDryUp, c, 0)).x, 0.0, 1.0);
    }
    FragColor = vec4(masked ? 0.0 : flag, 0.0, 0.0, 0.0);
}
