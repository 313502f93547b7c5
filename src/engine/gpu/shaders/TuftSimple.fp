#version 330 core
// The simplified brush (and its outline): flat paint colour with the tool's tone, optionally on a
// checker that shows its shape over any paint.
in vec2 vTuft;
in vec3 vScene;
uniform float uBrushOpacity;
uniform sampler2D tTuftColor;
uniform vec3 uCalliColor;
uniform float uToolMode;
uniform vec2 uStripeTone;
uniform float uOutline;        // 1 while the outline is drawn
uniform float x_y_ratio;       // length / width / pi of the brush
uniform int uUseChecker;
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
    vec2 t = vec2(fract(vTuft.x), clamp(vTuft.y, 0.0, 1.0));
    vec3 color = TuftPaint(texture(tTuftColor, vec2(t.y, 0.5)), uAlphaMode);
    if (uToolMode > 3.5) color = vec3(0.6);
    else if (uToolMode > 2.5) color = uCalliColor;
    else if (uToolMode > 0.5) color = uToolMode > 1.5 ? vec3(0.85, 0.85, 0.9) : vec3(1.0, 0.75, 0.75);
    color *= mix(1.0, 1.0 - uStripeTone.x, uStripeTone.y * step(0.5, fract(t.x * 8.0)) * 0.25);
    if (uUseChecker != 0) {
        vec2 cell = floor(vec2(t.x * 8.0, t.y * 8.0 * max(x_y_ratio, 0.1)));
        color *= mod(cell.x + cell.y, 2.0) < 1.0 ? 1.0 : 0.8;
    }
    if (uOutline > 0.5) color = mix(color, vec3(0.2), 0.5);
    FragColor = vec4(clamp(color, 0.0, 1.0), clamp(uBrushOpacity, 0.0, 1.0) * SplitGap(t, uFs));
}
