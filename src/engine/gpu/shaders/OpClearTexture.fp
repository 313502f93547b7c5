#version 330 core
// Clear to a colour; with the mask on, channels of mask 0 keep the source texture's value.
// The choice is a select, not a blend, so kept channels stay bit-exact.
uniform int uMa;          // 1: use the mask and the source
uniform vec4 uCC;         // clear colour
uniform vec4 uCM;         // per channel: 1 clear, 0 keep the source
uniform sampler2D TexMap; // source, the size of the target
out vec4 FragColor;

void main()
{
    if (uMa != 0) {
        vec4 src = texelFetch(TexMap, ivec2(gl_FragCoord.xy), 0);
        FragColor = mix(src, uCC, greaterThan(uCM, vec4(0.5)));
    } else {
        FragColor = uCC;
    }
}
