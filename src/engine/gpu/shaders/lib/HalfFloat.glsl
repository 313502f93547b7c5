// The nearest half float: stores into half-float maps may truncate (a value stored and read back
// would lose up to a whole step, always downwards); a value already representable is stored
// exactly. Rounding the float's mantissa to the half's 10 bits, to nearest even, does it with a
// few integer operations (below 2^-14 the half keeps fewer bits; what it drops there is < 2^-24).
vec4 RoundHalf(vec4 v)
{
    uvec4 u = floatBitsToUint(v);
    u = (u + 0xFFFu + ((u >> 13u) & 1u)) & 0xFFFFE000u;
    return uintBitsToFloat(u);
}
