#version 330 core
// Inspection of the simulation maps: DebugVisMode picks the map, "visual scale" (scale, bias)
// maps its values into view.
//   0 paint  1 water held, surface water  2 velocity  3 wet mask  4 dry mask  5 flow history
//   6 flow mask  7 disorder  8 distance field  9 noise  10 paper height
in vec2 vTex;
uniform sampler2D tD0;
uniform sampler2D tAg;
uniform sampler2D tMk;
uniform sampler2D tSdf;
uniform sampler2D tWp;
uniform sampler2D tDm;
uniform sampler2D tNm;
uniform sampler2D tFM;
uniform sampler2D tDd;
uniform vec2 PaperSize;
uniform vec4 uPaperMap;
uniform int uPaperSwap;
uniform vec2 uPaperShift;
uniform int DebugVisMode;
uniform vec2 uPinning;
uniform vec3 uSg;
uniform sampler2D tVelMap;
uniform vec2 uVelOpt;
uniform vec4 uPd;
uniform vec4 uLp;
uniform vec4 uBt;
uniform vec3 uBr;
uniform vec4 uEm;
uniform vec3 uVisScale;    // (scale, bias, 1 / DPI scale)
uniform sampler2D uPf;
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
    vec4 v;
    vec4 d0 = Finite(texture(tD0, vTex));
    switch (DebugVisMode) {
    case 0: v = Finite(texture(tWp, vTex)); break;
    case 1: v = vec4(d0.x, d0.z, 0.0, 1.0); break;
    case 2: v = vec4(d0.y * 0.5 + 0.5, d0.w * 0.5 + 0.5, 0.5, 1.0); break;
    case 3: v = vec4(Finite(texture(tMk, vTex)).xyz, 1.0); break;
    case 4: v = vec4(Finite(texture(tDm, vTex)).xyz, 1.0); break;
    case 5: v = vec4(Finite(texture(tAg, vTex)).xyz, 1.0); break;
    case 6: v = vec4(Finite(texture(tFM, vTex)).xyz, 1.0); break;
    case 7: v = vec4(Finite(texture(tDd, vTex)).xyz, 1.0); break;
    case 8: v = vec4(vec3(Finite(texture(tSdf, vTex)).x * 0.5 + 0.5), 1.0); break;
    case 9: v = vec4(Finite(texture(tNm, vTex)).xyz, 1.0); break;
    default: v = vec4(vec3(PaperHeight(uPf, PaperTexCoord(vTex, uPaperMap, uPaperSwap, uPaperShift))), 1.0); break;
    }
    FragColor = vec4(clamp(v.rgb * uVisScale.x + uVisScale.y, 0.0, 1.0), 1.0);
}
