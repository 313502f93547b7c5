#include "foundation/MathUtils.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace quillora {

int ClampInt(int value, int min, int max) { return std::min(std::max(value, min), max); }

int CheckedClamp(int& value, int min, int max)
{
    assert(value >= min && value <= max && "CheckedClamp: value outside its range");
    value = ClampInt(value, min, max);
    return value;
}

float CheckedClampSingle(float& value, float min, float max)
{
    assert(value >= min && value <= max && "CheckedClampSingle: value outside its range");
    value = std::min(std::max(value, min), max);
    return value;
}

bool InRangeSingle(float value, float min, float max) { return min <= value && value <= max; }

int CycleIndex(int index, int maxIndex, bool reverse)
{
    if (reverse) return index - 1 < 0 ? maxIndex : index - 1;
    return index + 1 > maxIndex ? 0 : index + 1;
}

bool IsDivisible(int a, int b)
{
    assert(b > 0 && "IsDivisible: divisor must be positive");
    return a % b == 0;
}

bool IsMultipleOf(int a, int b) { return IsDivisible(a, b); }

int RoundToMultiple(int a, int b) { return b * int(std::nearbyint(double(a) / double(b))); }

float FloatMod(float a, float b) { return float(double(a) - double(b) * std::trunc(double(a) / double(b))); }

float SmoothStep(float edge0, float edge1, float x)
{
    x = std::min(x, edge1);
    x = std::max(x, edge0);
    if (edge1 == edge0) return 0;
    const double t = (double(x) - edge0) / (double(edge1) - edge0);
    return float(3 * t * t - 2 * t * t * t);
}

float InverseLerp(float a, float b, float x)
{
    if (a == b) return 0;
    return float((double(x) - a) / (double(b) - a));
}

float MapRangeClamped(float value, float inMin, float inMax, float outMin, float outMax)
{
    double t;
    if (inMin == inMax) t = value < inMin ? 0.0 : 1.0;
    else t = std::clamp((double(value) - inMin) / (double(inMax) - inMin), 0.0, 1.0);
    return float(outMin + (double(outMax) - outMin) * t);
}

const std::vector<float>& TValueArray::SetValues(float value, int acount)
{
    values.assign(std::size_t(std::max(acount, 0)), value);
    return values;
}

TValueArray& ValueArray()
{
    static TValueArray values;
    return values;
}

TVector3f AddScaledVector3f(const TVector3f& base, float factor, const TVector3f& dir) { return base + factor * dir; }
void AddScaledVector2f(TVector2f& v, const TVector2f& w, float factor) { v += w * factor; }

float Distance2D(const TVector2f& p, const TVector2f& q) { return float(std::hypot(double(p.x) - q.x, double(p.y) - q.y)); }
float DistanceXZ(const TVector3f& a, const TVector3f& b) { return float(std::hypot(double(a.x) - b.x, double(a.z) - b.z)); }

TVector2f RotatePoint2D(const TVector2f& p, float angleRad)
{
    const double c = std::cos(double(angleRad)), s = std::sin(double(angleRad));
    return {float(p.x * c + p.y * s), float(p.y * c - p.x * s)};
}

TVector3f ProjectOntoFrameXZ(const TVector3f& point, const TVector3f& origin, const TVector3f& dir)
{
    constexpr double Huge = 3.4e38;
    const double dx = double(point.x) - origin.x, dz = double(point.z) - origin.z;
    const double r = dir.x, a = dir.z;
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

TVector2f PickPlaneComponents(float a, float b, float c, int plane)
{
    switch (plane) {
    case 0: return {a, b};
    case 1: return {a, c};
    case 2: return {b, c};
    default: return {0, 0};
    }
}

TVector3f InvertVector3f(const TVector3f& v) { return {1 - v.x, 1 - v.y, 1 - v.z}; }
TVector3f OneMinusVector3f(const TVector3f& v) { return InvertVector3f(v); }
TVector3f OneMinusVector4fXYZ(const TVector4f& v) { return {1 - v.x, 1 - v.y, 1 - v.z}; }

} // namespace quillora
