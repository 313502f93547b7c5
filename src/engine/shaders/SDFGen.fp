#version 330 core
// Distance-field generation: one output, the generator's target. Stand-in: the source mask.
in vec2 vTex;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform sampler2D tMk;     // source mask
uniform vec3 uSg;          // sample parameters
uniform int uInA;          // the source is an inactive layer's stored mask
uniform vec4 uLp;
layout(location = 0) out vec4 Out0;

void main() { Out0 = vec4(texture(tMk, vTex).x); }
