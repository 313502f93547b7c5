#version 330 core
// Flow pattern into the settled-paint attributes (dry-mask grid): a line integral of the noise
// along the water's flow lines (the velocity of Dist0Map), so the pattern streams the way the
// water moved. It is written into the attributes' free channel z; the apart value (x) and the
// rest are kept. uPattern.x is the pattern's normalised strength: 0 keeps the old pattern, 1
// replaces it.
in vec2 vTex;
uniform sampler2D tNm;      // noise (repeating)
uniform sampler2D tD0;      // ping Dist0Map (L): y, w velocity
uniform sampler2D tDa;      // ping DryAttribMap (D)
uniform vec2 uPattern;      // normalised strength, spare
out vec4 FragColor;

#include "lib/Finite.glsl"

const int Steps = 8;         // samples each way along the flow line
const float StepTexels = 1.5; // of the dry-mask grid

void main()
{
    vec4 da = Finite(texelFetch(tDa, ivec2(gl_FragCoord.xy), 0));
    vec2 texel = 1.0 / vec2(textureSize(tDa, 0));
    vec2 noiseScale = vec2(textureSize(tDa, 0)) / vec2(textureSize(tNm, 0));
    float sum = texture(tNm, vTex * noiseScale).r;
    float weight = 1.0;
    for (int dir = -1; dir <= 1; dir += 2) {
        vec2 p = vTex;
        for (int i = 0; i < Steps; ++i) {
            vec2 u = Finite(texture(tD0, p)).yw;
            float len = length(u);
            if (!(len > 1e-6)) break;
            p += float(dir) * u / len * StepTexels * texel;
            float w = 1.0 - float(i) / float(Steps);
            sum += w * texture(tNm, p * noiseScale).r;
            weight += w;
        }
    }
    float lic = sum / weight;
    da.z = mix(da.z, lic, clamp(uPattern.x, 0.0, 1.0));
    FragColor = da;
}
