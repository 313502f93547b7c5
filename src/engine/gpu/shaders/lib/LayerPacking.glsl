// The 8-bit copies of a layer's water: water and surface water over 0..WaterRange, each velocity
// component around byte 128, so water at rest reads back as exactly at rest.
const float WaterRange = 2.0;
const float VelocityRange = 0.5;

float PackVelocity(float u) { return clamp((128.0 + u / VelocityRange * 127.0) / 255.0, 0.0, 1.0); }
float UnpackVelocity(float e) { return (e * 255.0 - 128.0) / 127.0 * VelocityRange; }
