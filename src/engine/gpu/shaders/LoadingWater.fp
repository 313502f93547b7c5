#version 330 core
// The water-loading indicator: the drop icon filled from the bottom up to the brush's wetness.
in vec2 vTex;
uniform sampler2D TexMap1;   // the drop icon
uniform float uWetness;      // 0..1
uniform float uOpacity;
out vec4 FragColor;

void main()
{
    vec4 icon = clamp(texture(TexMap1, vTex), 0.0, 1.0);
    // The icon's rows run top first (as the heads-up pictures are): the drop fills from its
    // last row up.
    float filled = 1.0 - vTex.y <= clamp(uWetness, 0.0, 1.0) ? 1.0 : 0.0;
    vec3 color = mix(vec3(0.85, 0.9, 0.95), vec3(0.2, 0.45, 0.9), filled);
    FragColor = vec4(color * icon.rgb, icon.a * clamp(uOpacity, 0.0, 1.0));
}
