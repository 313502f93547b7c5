#version 330 core
// The stroke being painted in the lite modes: the brush's deposit colour where the stroke wetted
// the paper, thinned where the brush is too dry to reach the paper's valleys ("dry edge").
in vec2 vTex;
uniform vec4 uFBDry4;
uniform vec4 uFBDry4x;
uniform sampler2D tDm;
uniform sampler2D tMk;
uniform vec2 PaperSize;
uniform vec4 uPaperMap;
uniform int uPaperSwap;
uniform vec2 uPaperShift;
uniform sampler2D uPf;
uniform vec4 uDepositColor; // premultiplied
uniform vec3 uDryTouch;
uniform vec3 uDrySampling;
uniform vec3 uDryEdge;     // (dry brush, edge softness, edge softness)
out vec4 FragColor;

vec4 Finite(vec4 v)
{
    for (int i = 0; i < 4; ++i)
        if (isnan(v[i]) || isinf(v[i])) v[i] = 0.0;
    return v;
}

// Paper texture coordinate of a paper position: the paper mapping's scales (an unset mapping
// shows the height field once over the paper), then shift and swap.
vec2 PaperTexCoord(vec2 tex, vec4 mapping, int swapXY, vec2 shift)
{
    vec2 scale = mapping.x > 0.0 ? vec2(mapping.x, mapping.y > 0.0 ? mapping.y : mapping.x) : vec2(1.0);
    vec2 t = tex * scale + shift;
    return swapXY != 0 ? t.yx : t;
}

float PaperHeight(sampler2D pf, vec2 t) { return clamp(Finite(texture(pf, t)).r, 0.0, 1.0); }

// Relief of the paper under a light from the upper left: slopes facing it brighter, valleys
// darker; 0 on flat paper, about -0.5..0.5 on a strong texture.
float PaperRelief(sampler2D pf, vec2 t)
{
    vec2 d = 1.0 / vec2(max(textureSize(pf, 0), ivec2(1)));
    float hx = PaperHeight(pf, t + vec2(d.x, 0.0)) - PaperHeight(pf, t - vec2(d.x, 0.0));
    float hy = PaperHeight(pf, t + vec2(0.0, d.y)) - PaperHeight(pf, t - vec2(0.0, d.y));
    return (hy - hx) * 0.5 + (PaperHeight(pf, t) - 0.5) * 0.5;
}

void main()
{
    float height = PaperHeight(uPf, PaperTexCoord(vTex, uPaperMap, uPaperSwap, uPaperShift));
    float k = clamp(Finite(texture(tMk, vTex)).x, 0.0, 1.0);
    if (uDryEdge.x > 0.5) k *= smoothstep(1.0 - uDryEdge.y, 1.0 - uDryEdge.y + 0.2, height + 0.5);
    vec4 c = clamp(Finite(uDepositColor), 0.0, 1.0);
    vec3 color = c.a > 0.0 ? c.rgb / c.a : vec3(1.0);
    vec3 t = mix(vec3(1.0), color, k * c.a);
    FragColor = vec4(t, clamp(1.0 - min(t.r, min(t.g, t.b)), 0.0, 1.0));
}
