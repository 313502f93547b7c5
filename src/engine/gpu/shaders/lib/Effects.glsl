// The special-effects control map over the whole paper: its channels act as water sources,
// sinks and blocks while a run lasts. uSFXs holds the source value (positive) and the sink value
// (negative) at their colour channels; uSFXk the block value at its channel and in w. Both are 0
// when no run applies.

// How much this picture colour blocks: the value at the block channel (w alone: the alpha).
float EffectBlock(vec4 map, vec4 k)
{
    return any(notEqual(k.xyz, vec3(0.0))) ? dot(map.xyz, k.xyz) : map.a * k.w;
}
float EffectSource(vec4 map, vec4 s) { return dot(map.xyz, max(s.xyz, vec3(0.0))); }
float EffectSink(vec4 map, vec4 s) { return dot(map.xyz, max(-s.xyz, vec3(0.0))); }
// A texel blocked this much is a wall: it never wets and holds the front back.
const float EffectWall = 0.5;
