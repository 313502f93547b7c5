#pragma once
// A natural cubic spline through 3-D values at the parameters 0, 1, ..., n-1. It passes exactly
// through every node value. Storage is sized once by SetNodeCount; Build and Evaluate allocate
// nothing, so the tuft surface can refit its splines every frame.

#include <span>
#include <vector>

#include "brush/BrushGeometry.h"

namespace quillora {

class TCubicSpline {
public:
    TCubicSpline() = default;
    explicit TCubicSpline(int nodeCount) { SetNodeCount(nodeCount); }

    int NodeCount() const { return FNodeCount; }
    // Sizes the storage for nodeCount values (at least 1). Allocates.
    void SetNodeCount(int nodeCount);
    // Fits the spline through values (NodeCount entries): second derivatives zero at both ends.
    void Build(std::span<const TVector3f> values);
    // The spline at parameter t; t is clamped to 0..n-1. At a whole t it returns that node's value.
    TVector3f Evaluate(float t) const;

private:
    int FNodeCount = 0;
    std::vector<double> FY;    // 3 per node
    std::vector<double> FM;    // second derivatives, 3 per node
    std::vector<double> FC;    // work row of the tridiagonal solve
};

} // namespace quillora
