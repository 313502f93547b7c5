#version 330 core
// The 2-D stamp's Gaussian height field over the whole target. r is the distance of the texel
// centre from the target's centre in half-sides (1 at the middle of an edge). The field is 1 out
// to the plateau radius "uFallOff".x and falls off beyond it as a Gaussian of width sigma =
// "uFallOff".y x 2/3 of the remaining radius, so the defaults (0, 0.5) give sigma = a sixth of
// the side: about 1 % at the edge midpoints. Height in every channel, alpha too.
in vec2 vTex;
uniform vec2 uFallOff;     // plateau radius 0..1, fall-off width 0..1
out vec4 FragColor;

void main()
{
    vec2 f = clamp(mix(vec2(0.0, 0.5), uFallOff, equal(uFallOff, uFallOff)), 0.0, 1.0);  // NaN: defaults
    float r = length(2.0 * vTex - 1.0);
    float d = max(r - f.x, 0.0);
    float sigma = f.y * (2.0 / 3.0) * (1.0 - f.x);
    float h = sigma > 0.0 ? exp(-d * d / (2.0 * sigma * sigma)) : (d > 0.0 ? 0.0 : 1.0);
    FragColor = vec4(h);
}
