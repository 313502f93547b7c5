#version 330 core
// Wall of the paint map at the paper's edge: no pigment lies on the wall texels, so pigment that
// the water carries to the edge leaves the paper there.
// Output (P grid): PaintMap (premultiplied pigment, amount in w).
layout(location = 0) out vec4 Out0;

void main()
{
    Out0 = vec4(0.0);
}
