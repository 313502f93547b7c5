// Zero for every component that is not a finite number (NaN or infinity), so that a map that
// met a fault still hands the passes numbers.
// One comparison per component: no NaN compares as at most the largest float, and neither
// infinity does (the value itself is kept, bit for bit, wherever it is finite).
vec4 Finite(vec4 v) { return mix(vec4(0.0), v, lessThanEqual(abs(v), vec4(uintBitsToFloat(0x7F7FFFFFu)))); }
