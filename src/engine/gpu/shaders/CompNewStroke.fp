#version 330 core
// The new-stroke cache over the picture it was started on, at the active layer's opacity.
in vec2 vTex;
uniform sampler2D tNewStrokeBG;
uniform sampler2D tNewStroke;
uniform vec2 uViewSize;
uniform vec4 uLayerBlend;
out vec4 FragColor;

vec4 Finite(vec4 v)
{
    for (int i = 0; i < 4; ++i)
        if (isnan(v[i]) || isinf(v[i])) v[i] = 0.0;
    return v;
}

// A layer (colour over white paper, coverage in alpha) over what lies below (the same form).
// Transparent pigment glazes: the colours multiply. The overall blend b moves toward covering:
// the layer hides what is below by its own coverage, which is what makes the order matter.
vec4 ComposeLayer(vec4 below, vec4 layer, float opacity, float blend)
{
    opacity = clamp(opacity, 0.0, 1.0);
    vec3 glaze = below.rgb * mix(vec3(1.0), layer.rgb, opacity);
    vec3 covered = mix(below.rgb, layer.rgb, opacity * layer.a);
    vec3 rgb = mix(glaze, covered, clamp(blend, 0.0, 1.0));
    float a = 1.0 - (1.0 - below.a) * (1.0 - opacity * layer.a);
    return clamp(vec4(rgb, a), 0.0, 1.0);
}

void main()
{
    vec4 bg = clamp(Finite(texture(tNewStrokeBG, vTex)), 0.0, 1.0);
    vec4 stroke = clamp(Finite(texture(tNewStroke, vTex)), 0.0, 1.0);
    FragColor = vec4(ComposeLayer(vec4(bg.rgb, 1.0), stroke, uLayerBlend.w, uLayerBlend.x).rgb, 1.0);
}
