#version 330 core
// The wetness indicator on the brush handle: a band whose lower part, up to 1 - dryness along
// its texture's v, shows the water colour and whose upper part the base colour; the ferrule top
// (a disk) shows the base colour tinted by the wetness as a whole. Drawn at the indicator alpha.
in vec2 vTex;
uniform float uDryness;         // 0 fully wet .. 1 dry
uniform float uIndicatorAlpha;
uniform int uFerruleTop;
uniform vec3 uBaseColor;
uniform vec3 uWaterColor;
out vec4 FragColor;

void main()
{
    float wet = clamp(1.0 - (isnan(uDryness) ? 1.0 : uDryness), 0.0, 1.0);
    float share = uFerruleTop != 0 ? wet : (vTex.y <= wet ? 1.0 : 0.0);
    if (uFerruleTop == 0 && wet <= 0.0) share = 0.0;
    FragColor = vec4(mix(uBaseColor, uWaterColor, share), clamp(uIndicatorAlpha, 0.0, 1.0));
}
