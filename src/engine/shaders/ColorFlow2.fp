#version 330 core
// Second pass of the two-pass colour advection: one output, PaintMap (P grid).
// Stand-in: takes the first pass's result.
in vec2 vTex;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform float uLockState;
uniform sampler2D tD0;
uniform sampler2D tMk;
uniform sampler2D tSeep;
uniform sampler2D tbr;     // PaintMapBar: the first pass's result
uniform sampler2D tDm;
uniform sampler2D tSDF;    // signed distance of the active layer
uniform sampler2D tWp;     // ping PaintMap (P)
uniform int uSFXC;
uniform vec3 uState;       // wetting whole paper, alpha mode, brush without colour
uniform sampler2D tSrcColor;  // SupPaintMap (or the effects' source colours)
uniform float uRewetting;
uniform float uDryStrokeSeep;
uniform vec2 uPp;
uniform float uPigmentHindrance;
uniform float uBacktrace;  // minus the dry threshold of the backtrace
uniform vec2 uBlend;
uniform vec3 uStain;
uniform float uAlphaMode;
uniform sampler2D tDp;
uniform vec4 uLp;
uniform vec2 uPMode;
layout(location = 0) out vec4 Out0;

void main() { Out0 = texelFetch(tbr, ivec2(gl_FragCoord.xy), 0); }
