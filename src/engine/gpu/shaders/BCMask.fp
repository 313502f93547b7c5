#version 330 core
// Wall of the wet mask at the paper's edge (blocking boundary): the wall texels are dry paper
// that never wets, so the front stops there and the water, which flows only on wet cells,
// bounces back from the edge. "uBlock" 1 blocks fully; below 1 the wall holds that much less.
// Output (P grid): MaskMap (x wet, y max rho, z touched, w age).
uniform float uBlock;
layout(location = 0) out vec4 Out0;

void main()
{
    float b = clamp(isnan(uBlock) ? 0.0 : uBlock, 0.0, 1.0);
    Out0 = vec4(1.0 - b, 0.0, 0.0, 0.0);
}
