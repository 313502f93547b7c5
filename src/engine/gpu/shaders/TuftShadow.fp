#version 330 core
// The brush's shadow on the paper: the shadow colour, open where the tip splits.
in vec2 vTuft;
in vec3 vScene;
uniform vec4 uShadowColor;
uniform sampler2D tTuftColor;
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
    vec4 c = clamp(uShadowColor, 0.0, 1.0);
    float load = clamp(texture(tTuftColor, vec2(clamp(vTuft.y, 0.0, 1.0), 0.5)).a, 0.0, 1.0);
    FragColor = vec4(c.rgb, c.a * mix(0.8, 1.0, load) * SplitGap(vTuft, uFs));
}
