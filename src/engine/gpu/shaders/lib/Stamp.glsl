// Shared by the stamp programs: how strongly the stamp works at a fragment, and paint read as
// absorbance (needs lib/SettledPaint.glsl, lib/Finite.glsl). The 2-D stamp shapes its work by
// its height field; the 3-D brush's meshes work evenly.
uniform float uStamp2D;
uniform sampler2D tStampHF;

float StampWeight(vec2 stampCoord)
{
    return uStamp2D > 0.5 ? clamp(texture(tStampHF, stampCoord).r, 0.0, 1.0) : 1.0;
}

bool OnPaper(vec2 paper) { return all(greaterThanEqual(paper, vec2(0.0))) && all(lessThanEqual(paper, vec2(1.0))); }

// The share of the paint the stamp reworks this step: the adjuster's lerp rate (its y, already
// times the step's time; 0 while the brush does not apply to the active paint) at about thirty
// steps a second, under the stamp's pressure and height field.
const float StepsPerSecond = 30.0;
float ReworkShare(vec2 adjust, float pressure, vec2 stampCoord)
{
    return clamp(max(adjust.y, 0.0) * StepsPerSecond * clamp(pressure, 0.0, 1.0) * StampWeight(stampCoord), 0.0, 1.0);
}
