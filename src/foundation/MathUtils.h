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

int ClampInt(int Value, int Min, int Max);
// The caller promises Min <= Value <= Max (asserted); the value is clamped and returned.
int CheckedClamp(int& Value, int Min, int Max);
float CheckedClampSingle(float& Value, float Min, float Max);
bool InRangeSingle(float Value, float Min, float Max);
// Index + 1, wrapping to 0 past MaxIndex; with Reverse Index - 1, wrapping to MaxIndex.
int CycleIndex(int Index, int MaxIndex, bool Reverse);
bool IsDivisible(int A, int B);   // B > 0 (asserted)
bool IsMultipleOf(int A, int B);  // the same
int RoundToMultiple(int A, int B);          // nearest multiple of B, halves to even
float FloatMod(float A, float B);           // remainder with the sign of A
float SmoothStep(float Edge0, float Edge1, float x);  // 0 for equal edges
// (x - A) / (B - A); 0 for equal ends instead of a division by zero.
float InverseLerp(float A, float B, float x);
// Value mapped from [InMin, InMax] to [OutMin, OutMax], clamped to the output range. For equal
// input ends the range is a step at InMin: OutMin below it, OutMax from it on.
float MapRangeClamped(float Value, float InMin, float InMax, float OutMin, float OutMax);

inline void SwapIntegers(int& A, int& B) { std::swap(A, B); }
inline void SwapSingles(float& A, float& B) { std::swap(A, B); }

// A list of floats filled with one value (the reference-image code keeps one).
struct TValueArray {
    std::vector<float> values;
    const std::vector<float>& SetValues(float aValue, int acount);
};
// The program's one shared value list (the reference-image code fills and reads it); GUI thread.
TValueArray& ValueArray();

TVector3f AddScaledVector3f(const TVector3f& Base, float Factor, const TVector3f& Dir);
void AddScaledVector2f(TVector2f& V, const TVector2f& W, float Factor);
float Distance2D(const TVector2f& P, const TVector2f& Q);
float DistanceXZ(const TVector3f& A, const TVector3f& B);
TVector2f RotatePoint2D(const TVector2f& P, float AngleRad);
// (u, 0, w) with (d.x, d.z) = u (r, a) + w (-a, r) for d = Point - Origin, (r, a) = Dir's x and z.
TVector3f ProjectOntoFrameXZ(const TVector3f& Point, const TVector3f& Origin, const TVector3f& Dir);
TVector2f PickPlaneComponents(float A, float B, float C, int Plane);
TVector3f InvertVector3f(const TVector3f& V);
TVector3f OneMinusVector3f(const TVector3f& V);
TVector3f OneMinusVector4fXYZ(const TVector4f& V);

} // namespace quillora
