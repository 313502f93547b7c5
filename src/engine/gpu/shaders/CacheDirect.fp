#version 330 core
// The active layer's cache as it is, without paper or other layers.
in vec2 vTex;
uniform sampler2D tStack0;
uniform vec2 uViewSize;
out vec4 FragColor;

void main()
{
    vec4 c = texelFetch(tStack0, ivec2(gl_FragCoord.xy), 0);
    for (int i = 0; i < 4; ++i)
        if (isnan(c[i]) || isinf(c[i])) c[i] = 0.0;
    FragColor = vec4(clamp(c.rgb, 0.0, 1.0), 1.0);
}
