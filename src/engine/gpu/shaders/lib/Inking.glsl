// How strongly a bristle fragment touches the paper, for the deposition programs of the brush
// meshes (vHeight, vTuft; uInking, uStamp2D, tStampHF).

// By its height above the paper (vHeight, scene units, the paper at 0): fully at or below the
// paper, fading to nothing at the brush's inking level above it. The brush's own meshes lie at or
// below the paper; a stand-in held just above it still deposits nearly fully.
float InkingStrength()
{
    float level = isnan(uInking) || isinf(uInking) ? 0.0 : uInking;
    if (isnan(vHeight)) return 0.0;
    return 1.0 - smoothstep(0.0, max(level, 1e-6), vHeight);
}

// The 2-D stamp touches by its height field (red channel, 0..1), read at the stamp's picture
// coordinate; the tuft meshes touch wherever they lie.
float StampStrength()
{
    if (!(uStamp2D > 0.5)) return 1.0;
    float h = texture(tStampHF, vTuft).r;
    return isnan(h) ? 0.0 : clamp(h, 0.0, 1.0);
}
