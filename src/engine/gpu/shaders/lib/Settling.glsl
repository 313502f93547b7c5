// Share of the wet pigment a settle moves: p / (1 + p) of the settle proportion p (half at
// degree 0.5), all of it at degree 1 (the wet maps are then cleared), none while only the
// settled paint is updated. Needs uSettle (proportion, regional, degree, settled paint only).
float SettleShare()
{
    if (uSettle.w > 0.5) return 0.0;
    if (uSettle.z >= 1.0) return 1.0;
    float p = max(isnan(uSettle.x) ? 0.0 : uSettle.x, 0.0);
    return p / (1.0 + p);
}
