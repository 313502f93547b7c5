#version 330 core
// Rebuilds the lattice populations from Dist0Map alone (after undo, a layer load or anything
// that restored only the water map): the equilibrium of (rho, u) at the damped velocity the flow
// relaxes towards, which is also the post-collision state the flow pass stores.
// Outputs (L grid): Dist1Map (f1 E, f2 N, f3 W, f4 S), Dist2Map (f5 NE, f6 NW, f7 SW, f8 SE).
in vec2 vTex;
uniform sampler2D tD0;     // ping Dist0Map (L): x rho, y u_x, z surface water, w u_y
uniform vec2 uAo;          // advection modifier 0..1, omega slider 0..1
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;

const float MaxSpeed = 0.25;

#include "lib/Finite.glsl"

float Eq(vec2 e, float w, float rho, vec2 u)
{
    float eu = dot(e, u);
    return w * rho * (1.0 + 3.0 * eu + 4.5 * eu * eu - 1.5 * dot(u, u));
}

void main()
{
    vec4 d0 = Finite(texelFetch(tD0, ivec2(gl_FragCoord.xy), 0));
    float rho = clamp(d0.x, 0.0, 16.0);
    vec2 u = d0.yw;
    float l = length(u);
    if (l > MaxSpeed) u *= MaxSpeed / l;
    u *= 0.25 + 0.75 * clamp(uAo.x, 0.0, 1.0);
    const float a = 1.0 / 9.0, b = 1.0 / 36.0;
    Out0 = vec4(Eq(vec2(1, 0), a, rho, u), Eq(vec2(0, 1), a, rho, u), Eq(vec2(-1, 0), a, rho, u), Eq(vec2(0, -1), a, rho, u));
    Out1 = vec4(Eq(vec2(1, 1), b, rho, u), Eq(vec2(-1, 1), b, rho, u), Eq(vec2(-1, -1), b, rho, u), Eq(vec2(1, -1), b, rho, u));
}
