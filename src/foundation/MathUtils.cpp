#include "foundation/MathUtils.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace quillora {

int ClampInt(int Value, int Min, int Max) { return std::min(std::max(Value, Min), Max); }

int CheckedClamp(int& Value, int Min, int Max)
{
    assert(Value >= Min && Value <= Max && "CheckedClamp: value outside its range");
    Value = ClampInt(Value, Min, Max);
    return Value;
}

float CheckedClampSingle(float& Value, float Min, float Max)
{
    assert(Value >= Min && Value <= Max && "CheckedClampSingle: value outside its range");
    Value = std::min(std::max(Value, Min), Max);
    return Value;
}

bool InRangeSingle(float Value, float Min, float Max) { return Min <= Value && Value <= Max; }

int CycleIndex(int Index, int MaxIndex, bool Reverse)
{
    if (Reverse) return Index - 1 < 0 ? MaxIndex : Index - 1;
    return Index + 1 > MaxIndex ? 0 : Index + 1;
}

bool IsDivisible(int A, int B)
{
    assert(B > 0 && "IsDivisible: divisor must be positive");
    return A % B == 0;
}

bool IsMultipleOf(int A, int B) { return IsDivisible(A, B); }

int RoundToMultiple(int A, int B) { return B * int(std::nearbyint(double(A) / double(B))); }

float FloatMod(float A, float B) { return float(double(A) - double(B) * std::trunc(double(A) / double(B))); }

float SmoothStep(float Edge0, float Edge1, float x)
{
    x = std::min(x, Edge1);
    x = std::max(x, Edge0);
    if (Edge1 == Edge0) return 0;
    const double t = (double(x) - Edge0) / (double(Edge1) - Edge0);
    return float(3 * t * t - 2 * t * t * t);
}

float InverseLerp(float A, float B, float x)
{
    if (A == B) return 0;
    return float((double(x) - A) / (double(B) - A));
}

float MapRangeClamped(float Value, float InMin, float InMax, float OutMin, float OutMax)
{
    double t;
    if (InMin == InMax) t = Value < InMin ? 0.0 : 1.0;
    else t = std::clamp((double(Value) - InMin) / (double(InMax) - InMin), 0.0, 1.0);
    return float(OutMin + (double(OutMax) - OutMin) * t);
}

const std::vector<float>& TValueArray::SetValues(float aValue, int acount)
{
    values.assign(std::size_t(std::max(acount, 0)), aValue);
    return values;
}

TValueArray& ValueArray()
{
    static TValueArray values;
    return values;
}

TVector3f AddScaledVector3f(const TVector3f& Base, float Factor, const TVector3f& Dir) { return Base + Factor * Dir; }
void AddScaledVector2f(TVector2f& V, const TVector2f& W, float Factor) { V += W * Factor; }

float Distance2D(const TVector2f& P, const TVector2f& Q) { return float(std::hypot(double(P.x) - Q.x, double(P.y) - Q.y)); }
float DistanceXZ(const TVector3f& A, const TVector3f& B) { return float(std::hypot(double(A.x) - B.x, double(A.z) - B.z)); }

TVector2f RotatePoint2D(const TVector2f& P, float AngleRad)
{
    const double c = std::cos(double(AngleRad)), s = std::sin(double(AngleRad));
    return {float(P.x * c + P.y * s), float(P.y * c - P.x * s)};
}

TVector3f ProjectOntoFrameXZ(const TVector3f& Point, const TVector3f& Origin, const TVector3f& Dir)
{
    constexpr double Huge = 3.4e38;
    const double dx = double(Point.x) - Origin.x, dz = double(Point.z) - Origin.z;
    const double r = Dir.x, a = Dir.z;
    double u, w;
    if (a != 0) {
        const double c = r / a;
        const double q = -a - r * c;
        w = q == 0 ? Huge : (dx - dz * c) / q;
        // With r = 0 the second equation alone gives u; dividing by r would give a huge value.
        u = r == 0 ? dz / a : (dx + w * a) / r;
    } else if (r > 0) {
        u = dx;
        w = dz;
    } else {
        u = -dx;
        w = -dz;
    }
    return {float(u), 0.0f, float(w)};
}

TVector2f PickPlaneComponents(float A, float B, float C, int Plane)
{
    switch (Plane) {
    case 0: return {A, B};
    case 1: return {A, C};
    case 2: return {B, C};
    default: return {0, 0};
    }
}

TVector3f InvertVector3f(const TVector3f& V) { return {1 - V.x, 1 - V.y, 1 - V.z}; }
TVector3f OneMinusVector3f(const TVector3f& V) { return InvertVector3f(V); }
TVector3f OneMinusVector4fXYZ(const TVector4f& V) { return {1 - V.x, 1 - V.y, 1 - V.z}; }

} // namespace quillora
