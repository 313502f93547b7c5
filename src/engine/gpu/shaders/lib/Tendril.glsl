// The wet state in MaskMap x: 0 dry, 1 the pool (paper the water itself reached). A tendril,
// paper only the fibres' wicking wetted, holds a state above 1 that names the axis it wicks
// along, so every pass that reads x as a wetness (a threshold, a clamp to 0..1, a step at one
// half) sees it as fully wet, as the pool, and no map holds a negative value.
const float TendrilAlongX = 1.25;
const float TendrilAlongY = 1.5;
bool IsTendril(float x) { return x > 1.125 && x < 1.75; }
float TendrilAxis(float x) { return x < 1.375 ? 1.0 : 0.0; }   // 1 along x, 0 along y
float TendrilState(float axis) { return axis > 0.5 ? TendrilAlongX : TendrilAlongY; }
