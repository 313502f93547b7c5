#version 330 core
// Repair of the dry mask (D grid; x apart value, y dry-brush coverage, 0 where no dry brush
// passed). Where water spread after a dry stroke the pigment flowed into the gaps between the
// bristle marks, so the marks are removed there: mode 0 where the wet mask's highest water
// ("max rho") passed the thresholds, mode 1 where the stroke touched. Mode 2 smooths the marks
// inside the stroke; mode 3 only makes the map valid. Every mode leaves finite values in 0..1.
in vec2 vTex;
uniform sampler2D tDm;       // the dry mask to repair (D grid, 8 bits unsigned)
uniform sampler2D tMk;       // MaskMap ping (P grid): x wet, y highest rho, z touched, w age
uniform float uFillMode;
uniform vec2 uFillThres;     // (from, to) of the fill
layout(location = 0) out vec4 FragColor;

const float DefaultApart = 0.5;

vec4 Valid(vec4 v)
{
    if (isnan(v.x) || isinf(v.x)) v.x = DefaultApart;
    for (int i = 1; i < 4; ++i)
        if (isnan(v[i]) || isinf(v[i])) v[i] = 0.0;
    return clamp(v, 0.0, 1.0);
}

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 dm = Valid(texelFetch(tDm, p, 0));
    vec4 mk = texture(tMk, vTex);
    float lo = min(uFillThres.x, uFillThres.y), hi = max(max(uFillThres.x, uFillThres.y), lo + 1e-4);
    if (uFillMode < 0.5) {
        dm.y *= 1.0 - smoothstep(lo, hi, isnan(mk.y) ? 0.0 : mk.y);
    } else if (uFillMode < 1.5) {
        dm.y *= 1.0 - smoothstep(lo, hi, isnan(mk.z) ? 0.0 : mk.z);
    } else if (uFillMode < 2.5 && mk.z > 0.5) {
        ivec2 size = textureSize(tDm, 0);
        float sum = 0.0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                sum += Valid(texelFetch(tDm, clamp(p + ivec2(dx, dy), ivec2(0), size - 1), 0)).y;
        dm.y = sum / 9.0;
    }
    FragColor = dm;
}
