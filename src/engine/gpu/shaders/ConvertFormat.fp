#version 330 core
// Format conversions of 8-bit and paint maps, one texel in, one texel out (same grid):
//   mode 1, two sources: the old two-map water layout (t0 = (rho, s), t1 = (u_x, u_y)) into the
//           flow copy (rho, u_x, u_y, s);
//   mode 1, one source:  the old dry mask (coverage, apart) into (apart, coverage, z, w);
//   mode 4: paint kept as colour over white with its amount (alpha from RGB) into premultiplied
//           paint that looks the same: the display shows colour c over white as it is, and
//           premultiplied paint as the transmittance exp(-PigmentDensity q) of its absorbance
//           q = amount - colour, so q = -ln(c) / PigmentDensity. The premultiplied form needs
//           amount >= q: a texel whose amount is lower takes q as its amount, raised towards 1 by
//           uParam.x (opaqueness);
//   mode 5: premultiplied paint back to colour over white: c = exp(-PigmentDensity (amount - colour)).
// Empty paper stays empty in both directions ((1, 1, 1, 0) <-> (0, 0, 0, 0)), and mode 5 after
// mode 4 gives back every texel whose amount was at least its absorbance.
in vec2 vTex;
uniform sampler2D t0;
uniform sampler2D t1;
uniform int uSources;     // 1 or 2
uniform float uMode;
uniform vec4 uParam;
out vec4 FragColor;

#include "lib/Finite.glsl"

const float PigmentDensity = 3.2;        // as the display programs show premultiplied paint
const float MinTransmittance = 1e-6;

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 a = Finite(texelFetch(t0, p, 0));
    int mode = int(uMode + 0.5);
    if (mode == 1) {
        if (uSources > 1) {
            vec4 b = Finite(texelFetch(t1, p, 0));
            FragColor = vec4(a.x, b.x, b.y, a.y);
        } else {
            FragColor = vec4(a.y, a.x, a.z, a.w);
        }
    } else if (mode == 4) {
        vec3 q = -log(clamp(a.rgb, MinTransmittance, 1.0)) / PigmentDensity;
        float qMax = max(q.r, max(q.g, q.b));
        float amount = max(a.a, qMax);
        if (qMax > 0.0) amount = max(amount, mix(qMax, 1.0, clamp(uParam.x, 0.0, 1.0)));
        FragColor = vec4(max(amount - q, vec3(0.0)), amount);
    } else if (mode == 5) {
        vec3 q = max(a.a - a.rgb, vec3(0.0));
        FragColor = vec4(exp(-PigmentDensity * q), a.a);
    } else {
        FragColor = a;
    }
}
