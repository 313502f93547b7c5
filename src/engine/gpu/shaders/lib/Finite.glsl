// Zero for every component that is not a finite number (NaN or infinity), so that a map that
// met a fault still hands the passes numbers.
vec4 Finite(vec4 v) { return mix(v, vec4(0.0), greaterThan(vec4(isnan(v)) + vec4(isinf(v)), vec4(0.0))); }
