#include "brush/CubicSpline.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace quillora {

void TCubicSpline::SetNodeCount(int nodeCount)
{
    assert(nodeCount >= 1 && "TCubicSpline::SetNodeCount: at least one node");
    FNodeCount = nodeCount;
    FY.assign(std::size_t(3 * nodeCount), 0.0);
    FM.assign(std::size_t(3 * nodeCount), 0.0);
    FC.assign(std::size_t(nodeCount), 0.0);
}

void TCubicSpline::Build(std::span<const TVector3f> values)
{
    assert(int(values.size()) >= FNodeCount && "TCubicSpline::Build: too few values");
    const int n = FNodeCount;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) FY[std::size_t(3 * i + k)] = values[std::size_t(i)][k];
    std::fill(FM.begin(), FM.end(), 0.0);
    if (n < 3) return;
    // Unit spacing: M[i-1] + 4 M[i] + M[i+1] = 6 (y[i+1] - 2 y[i] + y[i-1]) for the inner nodes,
    // M = 0 at both ends; solved by forward elimination and back substitution.
    for (int k = 0; k < 3; ++k) {
        auto y = [&](int i) { return FY[std::size_t(3 * i + k)]; };
        auto m = [&](int i) -> double& { return FM[std::size_t(3 * i + k)]; };
        double prevC = 0;
        for (int i = 1; i < n - 1; ++i) {
            const double denom = 4.0 - prevC;
            const double c = 1.0 / denom;
            const double rhs = 6.0 * (y(i + 1) - 2.0 * y(i) + y(i - 1));
            m(i) = (rhs - m(i - 1)) / denom;
            FC[std::size_t(i)] = c;
            prevC = c;
        }
        for (int i = n - 3; i >= 1; --i) m(i) -= FC[std::size_t(i)] * m(i + 1);
    }
}

TVector3f TCubicSpline::Evaluate(float t) const
{
    const int n = FNodeCount;
    if (n == 1) return {float(FY[0]), float(FY[1]), float(FY[2])};
    const double tc = std::clamp(double(t), 0.0, double(n - 1));
    const int i = std::min(int(tc), n - 2);
    const double b = tc - i, a = 1.0 - b;
    TVector3f out;
    for (int k = 0; k < 3; ++k) {
        const double y0 = FY[std::size_t(3 * i + k)], y1 = FY[std::size_t(3 * (i + 1) + k)];
        const double m0 = FM[std::size_t(3 * i + k)], m1 = FM[std::size_t(3 * (i + 1) + k)];
        out[k] = float(a * y0 + b * y1 + ((a * a * a - a) * m0 + (b * b * b - b) * m1) / 6.0);
    }
    return out;
}

} // namespace quillora
