#version 330 core
// The eyedropper's sample: its colour in a disc with a thin dark ring.
in vec2 vTex;
uniform sampler2D tSample;
uniform float x_y_ratio;
uniform float uScale;
out vec4 FragColor;

void main()
{
    vec2 p = (vTex - 0.5) * vec2(x_y_ratio, 1.0) * 2.0;
    float r = length(p);
    if (r > 1.0) discard;
    vec3 color = clamp(texture(tSample, vec2(0.5)).rgb, 0.0, 1.0);
    float ring = smoothstep(1.0 - 0.5 / max(uScale, 1.0), 1.0, r);
    FragColor = vec4(mix(color, vec3(0.15), ring), 1.0);
}
