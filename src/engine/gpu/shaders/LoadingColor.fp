#version 330 core
// The colour-loading indicator: the loading colours along the brush (root at the left, tip at
// the right) shown through the indicator's icon; struck through while erasing.
in vec2 vTex;
uniform sampler2D TexMap1;   // icon: alpha is the indicator's shape
uniform sampler2D TexMap2;   // loading colours, premultiplied, root to tip
uniform float uOpacity;
uniform float x_y_ratio;     // sprite width / height
uniform float uScale;
uniform int uErasing;
out vec4 FragColor;

void main()
{
    vec4 icon = clamp(texture(TexMap1, vTex), 0.0, 1.0);
    vec4 load = clamp(texture(TexMap2, vec2(vTex.x, 0.5)), 0.0, 1.0);
    vec3 color = load.a > 0.0 ? load.rgb / load.a : vec3(1.0);
    color = mix(vec3(1.0), color, load.a);
    if (uErasing != 0 && abs((vTex.y - 0.5) * uScale - (vTex.x - 0.5) * x_y_ratio) < 0.08) color = vec3(0.8, 0.1, 0.1);
    FragColor = vec4(clamp(color * icon.rgb, 0.0, 1.0), icon.a * clamp(uOpacity, 0.0, 1.0));
}
