// Share of the settled paint a lift moves at a texel of that wetness: min(1, p) of the lift
// proportion p; a local lift scales it by the wetness between the two thresholds (at or above a
// single threshold when they coincide). Needs uLift, uLocalLift, uLiftThres.
float LiftShare(float wetness)
{
    float share = clamp(isnan(uLift) ? 0.0 : uLift, 0.0, 1.0);
    if (uLocalLift < 0.5) return share;
    float w0 = uLiftThres.x, w1 = uLiftThres.y;
    float weight = w1 > w0 ? clamp((wetness - w0) / (w1 - w0), 0.0, 1.0) : (wetness > w0 ? 1.0 : 0.0);
    return share * weight;
}
