#version 330 core
// The active layer of the lite modes alone, for the view cache (colour over white, coverage).
in vec2 vTex;
uniform sampler2D tDm;     // DryMaskMap ping (D): y the ink of the lite modes
uniform sampler2D tSdf;
uniform sampler2D tDd;
uniform vec2 PaperSize;
uniform vec4 uPaperMap;
uniform int uPaperSwap;
uniform vec2 uPaperShift;
uniform sampler2D uPf;
uniform vec4 uBt;
uniform vec3 uBr;
uniform vec4 uFBDry4;
uniform vec4 uFBDry4x;
uniform vec3 uDryTouch;
uniform vec3 uWetTrim;
uniform int uTrimWet;
uniform int uSoakNew;
uniform vec3 uDrySampling;
uniform vec3 uCalliColor;  // the one ink colour of the lite modes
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

// The lite modes keep one ink colour per layer and its amount in the dry mask's coverage; the
// ink shows on the paper's peaks first where the coverage is thin.
vec4 LiteLook(float coverage, vec3 color, float height)
{
    float k = clamp(coverage, 0.0, 1.0);
    k *= mix(1.0, smoothstep(0.0, 0.5, height + k - 0.5), clamp(uDryTouch.x, 0.0, 1.0));
    vec3 t = mix(vec3(1.0), clamp(color, 0.0, 1.0), k);
    return vec4(t, k);
}

void main()
{
    float height = PaperHeight(uPf, PaperTexCoord(vTex, uPaperMap, uPaperSwap, uPaperShift));
    FragColor = LiteLook(Finite(texture(tDm, vTex)).y, uCalliColor, height);
}
