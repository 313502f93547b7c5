#version 330 core
// Wall of the water lattice at the paper's edge (inflow boundary): the wall cells hold
// saturated paper water at rest, so water keeps entering from the edge. The populations are the
// rest equilibrium of that water, which is also the post-collision state the flow pass stores.
// Outputs (L grid): Dist0Map (x rho, y u_x, z surface water, w u_y), Dist1Map (f1..f4),
// Dist2Map (f5..f8).
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;
layout(location = 2) out vec4 Out2;

const float SatRho = 1.0;   // as in the flow pass

void main()
{
    Out0 = vec4(SatRho, 0.0, 0.0, 0.0);
    Out1 = vec4(SatRho / 9.0);
    Out2 = vec4(SatRho / 36.0);
}
