#version 330 core
// Writes the value of TexMap at one texture coordinate into every texel of the target.
uniform sampler2D TexMap;
uniform vec2 uSp;   // sample position, texture coordinates
out vec4 FragColor;

void main()
{
    FragColor = texture(TexMap, uSp);
}
