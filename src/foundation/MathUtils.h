#pragma once
// Small maths of the brush model, the canvas view and the panels: clamping, cycling,
// smoothing, remapping and 2-D/3-D vector helpers (single precision).

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <utility>
#include <vector>

namespace quillora {

using TVector2f = glm::vec2;
using TVector3f = glm::vec3;
using TVector4f = glm::vec4;

int ClampInt(int value, int min, int max);
// The caller promises min <= value <= max (asserted); the value is clamped and returned.
int CheckedClamp(int& value, int min, int max);
float CheckedClampSingle(float& value, float min, float max);
bool InRangeSingle(float value, float min, float max);
// index + 1, wrapping to 0 past maxIndex; with reverse index - 1, wrapping to maxIndex.
int CycleIndex(int index, int maxIndex, bool reverse);
bool IsDivisible(int a, int b);   // B > 0 (asserted)
bool IsMultipleOf(int a, int b);  // the same
int RoundToMultiple(int a, int b);          // nearest multiple of B, halves to even
float FloatMod(float a, float b);           // remainder with the sign of A
float SmoothStep(float edge0, float edge1, float x);  // 0 for equal edges
// (x - a) / (b - a); 0 for equal ends instead of a division by zero.
float InverseLerp(float a, float b, float x);
// value mapped from [inMin, inMax] to [outMin, outMax], clamped to the output range. For equal
// input ends the range is a step at inMin: outMin below it, outMax from it on.
float MapRangeClamped(float value, float inMin, float inMax, float outMin, float outMax);

inline void SwapIntegers(int& a, int& b) { std::swap(a, b); }
inline void SwapSingles(float& a, float& b) { std::swap(a, b); }

// A list of floats filled with one value (the reference-image code keeps one).
struct TValueArray {
    std::vector<float> values;
    const std::vector<float>& SetValues(float value, int acount);
};
// The program's one shared value list (the reference-image code fills and reads it); GUI thread.
TValueArray& ValueArray();

TVector3f AddScaledVector3f(const TVector3f& base, float factor, const TVector3f& dir);
void AddScaledVector2f(TVector2f& v, const TVector2f& w, float factor);
float Distance2D(const TVector2f& p, const TVector2f& q);
float DistanceXZ(const TVector3f& a, const TVector3f& b);
TVector2f RotatePoint2D(const TVector2f& p, float angleRad);
// (u, 0, w) with (d.x, d.z) = u (r, a) + w (-a, r) for d = point - origin, (r, a) = dir's x and z.
TVector3f ProjectOntoFrameXZ(const TVector3f& point, const TVector3f& origin, const TVector3f& dir);
TVector2f PickPlaneComponents(float a, float b, float c, int plane);
TVector3f InvertVector3f(const TVector3f& v);
TVector3f OneMinusVector3f(const TVector3f& v);
TVector3f OneMinusVector4fXYZ(const TVector4f& v);

} // namespace quillora
