#version 330 core
// The brush as drawn over the paper: white hair tinted by its paint load, darker and glossier
// while wet, the hair texture along the bristles; the eraser and the pusher show their own tone.
in vec2 vTuft;
in vec3 vScene;
uniform float uBrushOpacity;
uniform sampler2D tTuftColor;  // loading colour along the tuft (x: root 0 .. tip 1)
uniform sampler2D tDryMap;     // hair texture
uniform float uWetness;        // visual wetness 0..1
uniform float uToolMode;       // 0 paint, 1 erase, 2 rub, 3 paint (lite), 4 pusher
uniform float uRootTurn;       // turns of the root about its axis
uniform vec3 uCalliColor;
uniform int uNoTex;
uniform vec2 uStripeTone;      // (tone of stripes, their weight)
uniform float uAlphaMode;
uniform vec2 uFs;
out vec4 FragColor;

// The paint along the tuft: the loading colour at the surface coordinate, premultiplied in the
// premultiplied alpha modes (0 alpha from RGB: the colour over white).
vec3 TuftPaint(vec4 loading, float alphaMode)
{
    loading = clamp(loading, 0.0, 1.0);
    if (alphaMode < 0.5) return loading.rgb;
    return loading.a > 0.0 ? mix(vec3(1.0), loading.rgb / loading.a, loading.a) : vec3(1.0);
}

// Tip split: beyond the split width the tip parts into strands ("uFs" = (width, split value)).
float SplitGap(vec2 tuft, vec2 fs)
{
    if (fs.y <= 0.0 || fs.y >= 10.0) return 1.0;
    float nearTip = smoothstep(1.0 - clamp(fs.x, 0.0, 1.0), 1.0, tuft.y);
    float strand = 0.5 + 0.5 * cos(tuft.x * 6.2831853 * max(fs.y, 1.0));
    return 1.0 - nearTip * (1.0 - smoothstep(0.2, 0.5, strand));
}

void main()
{
    vec2 t = vec2(fract(vTuft.x + uRootTurn), clamp(vTuft.y, 0.0, 1.0));
    vec3 hair = vec3(0.93, 0.91, 0.86);
    vec3 color = hair * TuftPaint(texture(tTuftColor, vec2(t.y, 0.5)), uAlphaMode);
    if (uToolMode > 3.5) color = mix(color, vec3(0.6), 0.6);
    else if (uToolMode > 2.5) color = hair * uCalliColor;
    else if (uToolMode > 0.5) color = mix(color, uToolMode > 1.5 ? vec3(0.85, 0.85, 0.9) : vec3(1.0, 0.75, 0.75), 0.7);
    if (uNoTex == 0) color *= mix(1.0, texture(tDryMap, t).r, 0.35);
    color *= mix(1.0, uStripeTone.x, uStripeTone.y * step(0.5, fract(t.x * 8.0)) * 0.25);
    vec3 n = normalize(cross(dFdx(vScene), dFdy(vScene)));
    float light = 0.55 + 0.45 * abs(dot(n, normalize(vec3(-0.4, 0.8, 0.4))));
    color *= light * (1.0 - 0.25 * clamp(uWetness, 0.0, 1.0));
    color += vec3(0.15) * clamp(uWetness, 0.0, 1.0) * pow(light, 8.0);
    FragColor = vec4(clamp(color, 0.0, 1.0), clamp(uBrushOpacity, 0.0, 1.0) * SplitGap(t, uFs));
}
