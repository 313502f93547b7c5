#version 330 core
// Water flow. Groups: 1 = Dist0Map, Dist1Map, Dist2Map; 2 = AggreMap (all L grid; the pass
// renders group 2 only on aggregate-update steps). Stand-in: plain diffusion of the held and
// surface water with closed edges (the total stays), distributions at rest.
in vec2 vTex;
uniform int uOut;          // 0: every output group in order; k: group k alone, from location 0
uniform sampler2D tD0;     // ping Dist0Map (L): x water held, y u_x, z surface water, w u_y
uniform sampler2D tD1;     // ping Dist1Map: f1..f4
uniform sampler2D tD2;     // ping Dist2Map: f5..f8
uniform sampler2D tAg;     // ping AggreMap
uniform sampler2D tMk;     // ping MaskMap (P)
uniform vec2 uEvap;
uniform vec2 uAo;          // advection modifier, omega
uniform vec2 uFlowLayer;   // flow-layer capacity, user colour seep
uniform sampler2D tSFX;
uniform vec4 uSFXs;
uniform vec3 uGravity;
uniform vec4 uLp;          // L texel, D texel
uniform vec3 uMoisture;    // dryer moisture delta, pusher degree, 0
uniform vec4 uAggreUpdate; // x = 1 on steps that update the aggregate
uniform vec2 uPixelDim;    // paint-map texel
uniform vec4 uRegional;
layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;
layout(location = 2) out vec4 Out2;

// Same-grid reads by texel; a neighbour beyond the edge is the cell itself (closed edges).
vec4 Water(ivec2 p) { return texelFetch(tD0, clamp(p, ivec2(0), textureSize(tD0, 0) - 1), 0); }

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 c = Water(p);
    vec4 sum = Water(p + ivec2(1, 0)) + Water(p - ivec2(1, 0)) + Water(p + ivec2(0, 1)) + Water(p - ivec2(0, 1));
    vec4 d0 = c + 0.1 * (sum - 4.0 * c);
    d0.y = 0.0;
    d0.w = 0.0;
    float rho = max(d0.x, 0.0);
    if (uOut == 2) {
        Out0 = texelFetch(tAg, ivec2(gl_FragCoord.xy), 0);
    } else {
        Out0 = d0;
        Out1 = vec4(rho / 9.0);   // at rest: f1..f4 = rho / 9
        Out2 = vec4(rho / 36.0);  // f5..f8 = rho / 36
    }
}
