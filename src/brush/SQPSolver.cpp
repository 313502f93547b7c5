#include "brush/SQPSolver.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace quillora {

namespace {

bool AllFinite(std::span<const float> v)
{
    for (float a : v)
        if (!std::isfinite(a)) return false;
    return true;
}

// Square root of the sum of squares of the first k entries; 0 when that sum is not positive.
float Norm(std::span<const float> v, int k)
{
    double sum = 0;
    for (int i = 0; i < k; ++i) sum += double(v[std::size_t(i)]) * double(v[std::size_t(i)]);
    return sum > 0 ? float(std::sqrt(sum)) : 0.0f;
}

// Relative rise of the merit that single-precision evaluation of an energy sum can produce by
// rounding alone; the line search treats a smaller rise as no rise.
constexpr double MeritNoise = 1e-5;

std::span<float> Head(std::vector<float>& v, int count) { return {v.data(), std::size_t(count)}; }

} // namespace

std::string_view SQPStatusText(TSQPStatus status)
{
    switch (status) {
    case TSQPStatus::ssConverged: return "SimOK";
    case TSQPStatus::ssIterationLimit: return "IttLimited";
    case TSQPStatus::ssHessianSingular: return "HessianSingular";
    case TSQPStatus::ssDivZero: return "DivZero";
    case TSQPStatus::ssNonFinite: return "NonFinite";
    case TSQPStatus::ssLineSearchFailed: return "LineSearchFailed";
    case TSQPStatus::ssStalled: return "Stalled";
    }
    return "Unknown";
}

// ---------------------------------------------------------------- LU

int SQPLUDecompose(std::span<float> k, int n, int stride, std::span<int> perm, std::span<float> scale, bool pivoted)
{
    assert(n >= 1 && stride >= n && int(k.size()) >= (n - 1) * stride + n && int(perm.size()) >= n &&
           int(scale.size()) >= n && "SQPLUDecompose: sizes");
    auto at = [&](int row, int col) -> float& { return k[std::size_t(row * stride + col)]; };
    int result = 1;
    for (int i = 0; i < n; ++i) {
        perm[std::size_t(i)] = i;
        float big = 0;
        for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(at(i, j)));
        if (big == 0) {
            result = 0;   // a zero row
            big = 1;
        }
        scale[std::size_t(i)] = float(1.0 / double(big));
    }
    for (int i = 0; i + 1 < n; ++i) {
        int best = i;
        double bestMerit = double(std::fabs(at(i, i))) * scale[std::size_t(i)];
        for (int j = i + 1; j < n; ++j) {
            const double merit = double(std::fabs(at(j, i))) * scale[std::size_t(j)];
            if (merit > bestMerit) {   // strictly: ties keep the upper row
                best = j;
                bestMerit = merit;
            }
        }
        if (bestMerit == 0) {
            result = 0;
            continue;
        }
        if (pivoted && best > i) {
            std::swap(perm[std::size_t(best)], perm[std::size_t(i)]);
            std::swap(scale[std::size_t(best)], scale[std::size_t(i)]);
            for (int l = 0; l < n; ++l) std::swap(at(best, l), at(i, l));
            result = -result;
        }
        const float g = at(i, i);
        if (g == 0) {
            // Only without pivoting: the column has a non-zero entry below, but not on the diagonal.
            result = 0;
            continue;
        }
        const float rg = float(1.0 / double(g));
        for (int j = i + 1; j < n; ++j) {
            const float h = float(double(at(j, i)) * rg);
            at(j, i) = h;
            if (h != 0)
                for (int l = i + 1; l < n; ++l) at(j, l) = float(double(at(j, l)) - double(h) * double(at(i, l)));
        }
    }
    if (at(n - 1, n - 1) == 0) result = 0;
    return result;
}

void SQPLUSolve(std::span<const float> k, int n, int stride, std::span<const int> perm, std::span<const float> r,
                std::span<float> z)
{
    auto at = [&](int row, int col) { return double(k[std::size_t(row * stride + col)]); };
    for (int i = 0; i < n; ++i) {
        double sum = r[std::size_t(perm[std::size_t(i)])];
        for (int j = 0; j < i; ++j) sum -= at(i, j) * double(z[std::size_t(j)]);
        z[std::size_t(i)] = float(sum);
    }
    for (int j = n - 1; j >= 0; --j) {
        double sum = z[std::size_t(j)];
        for (int l = j + 1; l < n; ++l) sum -= at(j, l) * double(z[std::size_t(l)]);
        z[std::size_t(j)] = float(sum / at(j, j));
    }
}

// ---------------------------------------------------------------- problem

TSQPProblem::TSQPProblem(TSQPSolver& manager, int problemIndex, int nMax, int mMax, int pMax)
    : FManager(manager), FProblemIndex(problemIndex), FMaxN(nMax), FMaxP(pMax), FN(nMax), FP(pMax)
{
    (void)mMax;   // equality constraints are never evaluated: the brush uses none
    const auto n = std::size_t(nMax), p = std::size_t(pMax);
    FWarm.Lxx.assign(n * n, 0.0f);
    FWarm.Pen.assign(p, 0.0f);
    FWarm.Lam.assign(p, 0.0f);
    FWarm.ConstActive.assign(p, 0);
    Fx0.assign(n, 0.0f);
    Fx1.assign(n, 0.0f);
    FxFeasible.assign(n, 0.0f);
    Fdf0.assign(n, 0.0f);
    Fdf1.assign(n, 0.0f);
    Fh.assign(n, 0.0f);
    Fg0.assign(p, 0.0f);
    Fg1.assign(p, 0.0f);
    Fdg0.assign(p * n, 0.0f);
    Fdg1.assign(p * n, 0.0f);
    FdLxx.assign(n * n, 0.0f);
    FdL.assign(n + p, 0.0f);
}

void TSQPProblem::SetSizes(int n, int p)
{
    assert(n >= 1 && n <= FMaxN && p >= 0 && p <= FMaxP && "TSQPProblem::SetSizes: beyond the capacities");
    FN = n;
    FP = p;
}

void TSQPProblem::SetLxxIdentity()
{
    std::fill(FWarm.Lxx.begin(), FWarm.Lxx.end(), 0.0f);
    for (int i = 0; i < FMaxN; ++i) FWarm.Lxx[std::size_t(i * FMaxN + i)] = 1.0f;
}

void TSQPProblem::Reset()
{
    std::fill(FWarm.Pen.begin(), FWarm.Pen.end(), 0.0f);
    std::fill(FWarm.Lam.begin(), FWarm.Lam.end(), 0.0f);
    std::fill(FWarm.ConstActive.begin(), FWarm.ConstActive.end(), 0);
    SetLxxIdentity();
}

void TSQPProblem::SetWarmStart(const TSQPWarmStart& warm)
{
    const auto n = std::size_t(FMaxN), p = std::size_t(FMaxP);
    if (warm.Lxx.size() != n * n || warm.Pen.size() != p || warm.Lam.size() != p || warm.ConstActive.size() != p)
        throw ESQPError("SQP problem " + std::to_string(FProblemIndex) +
                        ": the warm start was saved for other variable or constraint counts");
    FWarm = warm;
}

float TSQPProblem::Evaluate(std::span<float> g, std::span<const float> x, bool isFirstFrame)
{
    assert(ObjectiveFunction && "TSQPProblem::Evaluate: no objective bound");
    ++FEvalCount;
    return ObjectiveFunction(g, x, isFirstFrame);
}

bool TSQPProblem::Gradients(std::span<const float> x, float f, std::span<const float> g, TSQPDataVector& df,
                            TSQPDataVector& dg)
{
    const TSQPSettings& s = FManager.FSettings;
    std::span<float> probe = Head(FManager.FWork.Probe, FN);
    std::span<float> gp = Head(FManager.FWork.Gp, FP);
    std::copy(x.begin(), x.end(), probe.begin());
    for (int j = 0; j < FN; ++j) {
        const auto jj = std::size_t(j);
        const float h = float(std::max(double(s.MachEps), std::fabs(double(s.DTol) * double(x[jj]))));
        probe[jj] = float(double(x[jj]) + h);
        const float fp = Evaluate(gp, probe, false);
        probe[jj] = x[jj];
        const float r = float(1.0 / double(h));
        df[jj] = float((double(fp) - double(f)) * r);
        for (int i = 0; i < FP; ++i)
            dg[std::size_t(i * FMaxN + j)] = float((double(gp[std::size_t(i)]) - double(g[std::size_t(i)])) * r);
    }
    if (!AllFinite(Head(df, FN))) return false;
    for (int i = 0; i < FP; ++i)
        if (!AllFinite({dg.data() + i * FMaxN, std::size_t(FN)})) return false;
    return true;
}

void TSQPProblem::UpdateActiveSet()
{
    FActConstCount = 0;
    for (int i = 0; i < FP; ++i) {
        const auto ii = std::size_t(i);
        const bool active = (Fg0[ii] >= 0 || FWarm.Lam[ii] > 0) && FActConstCount < FN;
        FWarm.ConstActive[ii] = active ? 1 : 0;
        if (active) ++FActConstCount;
    }
}

TSQPStatus TSQPProblem::SolveQP()
{
    TSQPSolver::TWorkStore& w = FManager.FWork;
    const int n = FN, size = FN + FActConstCount;
    std::span<float> k{w.K.data(), std::size_t(size * size)};
    std::fill(k.begin(), k.end(), 0.0f);
    for (int j = 0; j < n; ++j) {
        w.Rhs[std::size_t(j)] = -Fdf0[std::size_t(j)];
        for (int l = 0; l < n; ++l) k[std::size_t(j * size + l)] = FWarm.Lxx[std::size_t(j * FMaxN + l)];
    }
    for (int i = 0, c = 0; i < FP; ++i) {
        if (!FWarm.ConstActive[std::size_t(i)]) continue;
        for (int j = 0; j < n; ++j) {
            const float d = Fdg0[std::size_t(i * FMaxN + j)];
            k[std::size_t(j * size + n + c)] = d;
            k[std::size_t((n + c) * size + j)] = d;
        }
        w.Rhs[std::size_t(n + c)] = -Fg0[std::size_t(i)];
        ++c;
    }
    const bool factorised = SQPLUDecompose(k, size, size, w.Perm, w.Scale, FManager.FSettings.LUPivoted) != 0;
    if (factorised) SQPLUSolve(k, size, size, w.Perm, w.Rhs, w.Sol);
    if (!factorised || !AllFinite(Head(w.Sol, size))) {
        std::fill(Fh.begin(), Fh.end(), 0.0f);
        std::fill(FWarm.Lam.begin(), FWarm.Lam.end(), 0.0f);
        return factorised ? TSQPStatus::ssNonFinite : TSQPStatus::ssHessianSingular;
    }
    std::copy_n(w.Sol.begin(), n, Fh.begin());
    for (int i = 0, c = 0; i < FP; ++i) {
        if (FWarm.ConstActive[std::size_t(i)])
            FWarm.Lam[std::size_t(i)] = w.Sol[std::size_t(n + c++)];
        else
            FWarm.Lam[std::size_t(i)] = 0;
    }
    return TSQPStatus::ssConverged;
}

void TSQPProblem::LagrangianGradient()
{
    for (int j = 0; j < FN; ++j) {
        double sum = Fdf0[std::size_t(j)];
        for (int i = 0; i < FP; ++i)
            if (FWarm.ConstActive[std::size_t(i)])
                sum += double(FWarm.Lam[std::size_t(i)]) * double(Fdg0[std::size_t(i * FMaxN + j)]);
        FdL[std::size_t(j)] = float(sum);
    }
    for (int i = 0; i < FP; ++i) FdL[std::size_t(FN + i)] = std::max(Fg0[std::size_t(i)], 0.0f);
}

void TSQPProblem::UpdatePenalties(int iteration)
{
    if (iteration == 0 && !FContinuousUpdate) {
        const double gradientNorm = Norm(Fdf0, FN);
        for (int i = 0; i < FP; ++i) {
            const double rowNorm = Norm({Fdg0.data() + i * FMaxN, std::size_t(FN)}, FN);
            FWarm.Pen[std::size_t(i)] =
                float(gradientNorm / std::max(rowNorm, double(FManager.FSettings.MachEps)));
        }
        return;
    }
    for (int i = 0; i < FP; ++i) {
        const float a = std::fabs(FWarm.Lam[std::size_t(i)]);
        FWarm.Pen[std::size_t(i)] = std::max(a, float((double(a) + double(FWarm.Pen[std::size_t(i)])) * 0.5));
    }
}

float TSQPProblem::Merit(float f, std::span<const float> g) const
{
    double m = f;
    for (int i = 0; i < FP; ++i)
        m += double(FWarm.Pen[std::size_t(i)]) * double(std::max(g[std::size_t(i)], 0.0f));
    return float(m);
}

TSQPStatus TSQPProblem::LineSearch()
{
    constexpr int Trials = 10;   // with the factor 1/3 the last trial moves 3^-9 of the direction
    const float third = float(1.0 / 3.0);
    const float m0 = Merit(Ff0, Fg0);
    float alpha = 1;
    bool finite = false;
    float m1 = 0;
    for (int trial = 0; trial < Trials; ++trial) {
        if (trial > 0) alpha = float(double(alpha) * third);
        for (int j = 0; j < FN; ++j)
            Fx1[std::size_t(j)] = float(double(Fx0[std::size_t(j)]) + double(alpha) * double(Fh[std::size_t(j)]));
        Ff1 = Evaluate(Head(Fg1, FP), Head(Fx1, FN), false);
        finite = std::isfinite(Ff1) && AllFinite(Head(Fg1, FP));
        m1 = Merit(Ff1, Fg1);
        if (finite && m0 > m1) return TSQPStatus::ssConverged;
    }
    // The shortest step is taken only when it does not raise the merit beyond the noise of its
    // single-precision evaluation: a real rise would undo progress, and a non-finite trial would
    // write NaN into the shape. Within the noise the step keeps a run going that forward
    // differences of a kinked constraint (a maximum over nodes) would otherwise stop.
    if (finite && std::isfinite(m1) && double(m1) <= double(m0) + MeritNoise * std::fabs(double(m0)))
        return TSQPStatus::ssConverged;
    return finite ? TSQPStatus::ssLineSearchFailed : TSQPStatus::ssNonFinite;
}

TSQPProblem::TUpdateResult TSQPProblem::UpdateHessian()
{
    TSQPSolver::TWorkStore& w = FManager.FWork;
    const int n = FN;
    for (int j = 0; j < n; ++j) {
        const auto jj = std::size_t(j);
        w.S[jj] = float(double(Fx1[jj]) - double(Fx0[jj]));
        double l0 = Fdf0[jj], l1 = Fdf1[jj];
        for (int i = 0; i < FP; ++i) {
            if (!FWarm.ConstActive[std::size_t(i)]) continue;
            const double lam = FWarm.Lam[std::size_t(i)];
            l0 += lam * double(Fdg0[std::size_t(i * FMaxN + j)]);
            l1 += lam * double(Fdg1[std::size_t(i * FMaxN + j)]);
        }
        w.L0[jj] = float(l0);
        w.L1[jj] = float(l1);
        w.Y[jj] = float(double(w.L1[jj]) - double(w.L0[jj]));
    }
    double sy = 0, sBs = 0;
    for (int k = 0; k < n; ++k) {
        double bs = 0;
        for (int l = 0; l < n; ++l)
            bs += double(FWarm.Lxx[std::size_t(k * FMaxN + l)]) * double(w.S[std::size_t(l)]);
        w.Bs[std::size_t(k)] = float(bs);
    }
    for (int k = 0; k < n; ++k) {
        sy += double(w.Y[std::size_t(k)]) * double(w.S[std::size_t(k)]);
        sBs += double(w.S[std::size_t(k)]) * double(w.Bs[std::size_t(k)]);
    }
    float syF = float(sy);
    const float sBsF = float(sBs);
    if (!std::isfinite(syF) || !std::isfinite(sBsF)) return TUpdateResult::urNonFinite;
    if (sBsF == 0) {
        LogAttempt(TSQPStatus::ssDivZero, "WARNING: dHd=0: Skip Lxx update");
        return TUpdateResult::urZeroCurvature;
    }
    if (double(syF) < 0.2 * double(sBsF)) {
        // Damping keeps the update positive definite when the curvature along s is too small.
        const float theta = float(0.8 * double(sBsF) / (double(sBsF) - double(syF)));
        double d = 0;
        for (int k = 0; k < n; ++k) {
            const auto kk = std::size_t(k);
            w.Y[kk] = float(double(theta) * double(w.Y[kk]) + (1.0 - double(theta)) * double(w.Bs[kk]));
            d += double(w.Y[kk]) * double(w.S[kk]);
        }
        syF = float(d);
    }
    if (syF == 0) {
        LogAttempt(TSQPStatus::ssDivZero, "WARNING: gd=0: Skip Lxx update");
        return TUpdateResult::urZeroCurvature;
    }
    const float rsy = float(1.0 / double(syF)), rsBs = float(1.0 / double(sBsF));
    for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
            const auto kl = std::size_t(k * FMaxN + l);
            FdLxx[kl] = float(double(w.Y[std::size_t(k)]) * double(w.Y[std::size_t(l)]) * double(rsy) -
                              double(w.Bs[std::size_t(k)]) * double(w.Bs[std::size_t(l)]) * double(rsBs));
            if (!std::isfinite(FdLxx[kl]) || !std::isfinite(float(double(FWarm.Lxx[kl]) + double(FdLxx[kl]))))
                return TUpdateResult::urNonFinite;   // Lxx is still untouched
        }
    for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
            const auto kl = std::size_t(k * FMaxN + l);
            FWarm.Lxx[kl] = float(double(FWarm.Lxx[kl]) + double(FdLxx[kl]));
        }
    return TUpdateResult::urOk;
}

TSQPStatus TSQPProblem::Run(std::span<float> x, bool setLxxIdentity)
{
    FEvalCount = 0;
    if (setLxxIdentity) SetLxxIdentity();
    std::fill(FWarm.Lam.begin(), FWarm.Lam.end(), 0.0f);
    std::copy_n(x.begin(), FN, Fx0.begin());
    Ff0 = Evaluate(Head(Fg0, FP), Head(Fx0, FN), true);
    if (!std::isfinite(Ff0) || !AllFinite(Head(Fg0, FP))) return TSQPStatus::ssNonFinite;
    if (!Gradients(Head(Fx0, FN), Ff0, Head(Fg0, FP), Fdf0, Fdg0)) return TSQPStatus::ssNonFinite;

    int iteration = 0;
    bool converged = false;
    TUpdateResult update = TUpdateResult::urOk;
    FHaveFeasible = false;
    bool feasible0 = Feasible(Fg0);
    for (;;) {
        UpdateActiveSet();
        const TSQPStatus qp = SolveQP();
        if (qp != TSQPStatus::ssConverged) return qp;
        LagrangianGradient();
        if (double(FManager.FSettings.SQPTol) >= double(Norm(FdL, FN + FP))) {
            converged = true;
            break;
        }
        UpdatePenalties(iteration);
        const TSQPStatus search = LineSearch();
        if (search == TSQPStatus::ssLineSearchFailed) {
            // The step is refused and the run ends at the last point it accepted (every accepted
            // step lowered the merit). At a feasible point this is the noise floor of the forward
            // differences, whose bias points uphill at a minimum: the point is as good as the
            // run can make it. At an infeasible point the run has failed.
            Finish(x, iteration);
            return Norm({FdL.data() + FN, std::size_t(FP)}, FP) <= FManager.FSettings.SQPTol
                       ? TSQPStatus::ssStalled
                       : TSQPStatus::ssLineSearchFailed;
        }
        if (search != TSQPStatus::ssConverged) return search;
        if (!Gradients(Head(Fx1, FN), Ff1, Head(Fg1, FP), Fdf1, Fdg1)) return TSQPStatus::ssNonFinite;
        update = UpdateHessian();
        if (update == TUpdateResult::urNonFinite) return TSQPStatus::ssNonFinite;
        // A step that leaves the feasible region keeps the point it left: a run that ends out
        // there ends on it instead. Copied only when the step crosses, so the common run pays
        // nothing.
        const bool feasible1 = Feasible(Fg1);
        if (feasible0 && !feasible1) {
            std::copy_n(Fx0.begin(), FN, FxFeasible.begin());
            FfFeasible = Ff0;
            FHaveFeasible = true;
        }
        feasible0 = feasible1;
        std::swap(Ff0, Ff1);
        Fx0.swap(Fx1);
        Fg0.swap(Fg1);
        Fdf0.swap(Fdf1);
        Fdg0.swap(Fdg1);
        ++iteration;
        if (iteration >= FManager.FSettings.MaxIttSQP || update != TUpdateResult::urOk) break;
    }
    if (!converged && !feasible0 && FHaveFeasible) {
        // The iteration limit (or a skipped Hessian update) stopped the run outside the feasible
        // region, typically right after a QP dropped a constraint from the active set: the last
        // feasible point it passed is the better shape.
        FLastIttCount = iteration;
        std::copy_n(FxFeasible.begin(), FN, x.begin());
        FObjectiveFunctionValue = FfFeasible;
    } else {
        Finish(x, iteration);
    }
    if (converged) return TSQPStatus::ssConverged;
    return update == TUpdateResult::urOk ? TSQPStatus::ssIterationLimit : TSQPStatus::ssDivZero;
}

bool TSQPProblem::Feasible(std::span<const float> g) const
{
    double sum = 0;
    for (int i = 0; i < FP; ++i) {
        const double v = std::max(g[std::size_t(i)], 0.0f);
        sum += v * v;
    }
    return std::sqrt(sum) <= double(FManager.FSettings.SQPTol);
}

void TSQPProblem::Finish(std::span<float> x, int iteration)
{
    FLastIttCount = iteration;
    std::copy_n(Fx0.begin(), FN, x.begin());
    FObjectiveFunctionValue = Ff0;
}

int TSQPProblem::Solve(std::span<float> x, bool setLxxIdentity)
{
    assert(int(x.size()) >= FN && "TSQPProblem::Solve: x shorter than n");
    int attempts = 1;
    FLastStatus = Run(x, setLxxIdentity);
    if (IsSQPSuccess(FLastStatus)) return attempts;
    if (!setLxxIdentity) {
        attempts = 2;
        LogAttempt(FLastStatus, "; 1st recovery attempt");
        FLastStatus = Run(x, true);
        if (IsSQPSuccess(FLastStatus)) return attempts;
    }
    ++attempts;
    LogAttempt(FLastStatus, "; 2nd recovery attempt");
    Reset();
    FLastStatus = Run(x, true);
    if (IsSQPSuccess(FLastStatus)) return attempts;
    ++attempts;
    LogAttempt(FLastStatus, "; 3rd recovery attempt");
    FManager.ResetAll();
    FLastStatus = Run(x, true);
    LogAttempt(FLastStatus, "; Was last attempt");
    return attempts;
}

void TSQPProblem::LogAttempt(TSQPStatus status, std::string_view suffix)
{
    if (!FManager.OnLog) return;
    // Composed in the solver's fixed buffer: a solve allocates nothing, not even for its log.
    std::array<char, 96>& line = FManager.FLogLine;
    std::size_t used = 0;
    auto append = [&](std::string_view s) {
        const std::size_t n = std::min(s.size(), line.size() - used);
        std::memcpy(line.data() + used, s.data(), n);
        used += n;
    };
    if (suffix.starts_with("WARNING")) {
        append(suffix);
    } else {
        append(SQPStatusText(status));
        append(suffix);
    }
    FManager.OnLog(std::string_view(line.data(), used));
}

// ---------------------------------------------------------------- solver

TSQPSolver::TSQPSolver(int nMax, int mMax, int pMax, int problemCount)
{
    assert(problemCount >= 0 && "TSQPSolver: problem count");
    FProblems.resize(std::size_t(problemCount));
    SetVariableCounts(nMax, mMax, pMax);
    FActiveProblemCount = problemCount;
}

void TSQPSolver::SetVariableCounts(int nMax, int mMax, int pMax)
{
    assert(nMax >= 1 && mMax >= 0 && pMax >= 0 && "TSQPSolver::SetVariableCounts: capacities");
    FMaxN = nMax;
    FMaxM = mMax;
    FMaxP = pMax;
    const auto size = std::size_t(nMax + pMax);
    FWork.K.assign(size * size, 0.0f);
    FWork.Rhs.assign(size, 0.0f);
    FWork.Sol.assign(size, 0.0f);
    FWork.Scale.assign(size, 0.0f);
    FWork.Perm.assign(size, 0);
    for (TSQPDataVector* v : {&FWork.Probe, &FWork.Y, &FWork.Bs, &FWork.L0, &FWork.L1, &FWork.S})
        v->assign(std::size_t(nMax), 0.0f);
    FWork.Gp.assign(std::size_t(pMax), 0.0f);
    RecreateProblems();
    ResetAll();
    if (OnLog) {
        char text[80];
        const int n = std::snprintf(text, sizeof text, "Pr n = %d m = %d p = %d", nMax, mMax, pMax);
        OnLog(std::string_view(text, std::size_t(std::max(n, 0))));
    }
}

void TSQPSolver::RecreateProblems()
{
    for (std::size_t i = 0; i < FProblems.size(); ++i) {
        FProblems[i] = std::make_unique<TSQPProblem>(*this, int(i), FMaxN, FMaxM, FMaxP);
        FProblems[i]->SetContinuousUpdate(FSettings.ContUpdate);
    }
}

void TSQPSolver::ResetAll()
{
    for (TSQPDataVector* v : {&FWork.K, &FWork.Rhs, &FWork.Sol, &FWork.Scale, &FWork.Probe, &FWork.Gp, &FWork.Y,
                              &FWork.Bs, &FWork.L0, &FWork.L1, &FWork.S})
        std::fill(v->begin(), v->end(), 0.0f);
    std::fill(FWork.Perm.begin(), FWork.Perm.end(), 0);
    for (auto& p : FProblems) p->Reset();
}

void TSQPSolver::SetSettings(const TSQPSettings& settings)
{
    auto check = [](float v, const char* name) {
        if (!(std::isfinite(v) && v > 0))
            throw ESQPError(std::string("SQP solver: ") + name + " must be a positive number, not " + std::to_string(v));
    };
    check(settings.MachEps, "MACH_EPS");
    check(settings.DTol, "FD_TOL");
    check(settings.SQPTol, "SQPTol");
    if (settings.MaxIttSQP < 1)
        throw ESQPError("SQP solver: the iteration limit must be at least 1, not " + std::to_string(settings.MaxIttSQP));
    FSettings = settings;
    for (auto& p : FProblems) p->SetContinuousUpdate(FSettings.ContUpdate);
}

void TSQPSolver::SetContUpdate(bool v)
{
    TSQPSettings s = FSettings;
    s.ContUpdate = v;
    SetSettings(s);
}

void TSQPSolver::SetProbCount(int count)
{
    assert(count >= 0 && "TSQPSolver::SetProbCount: count");
    FProblems.resize(std::size_t(count));
    RecreateProblems();
    ResetAll();
    FActiveProblemCount = std::min(FActiveProblemCount, count);
}

TSQPProblem& TSQPSolver::Problem(int index)
{
    assert(index >= 0 && index < ProbCount() && "TSQPSolver::Problem: index");
    return *FProblems[std::size_t(index)];
}

void TSQPSolver::SetActiveProblemCount(int count)
{
    FActiveProblemCount = count;
    for (int i = 0; i < ProbCount(); ++i) FProblems[std::size_t(i)]->SetEnabled(i < count);
}

} // namespace quillora
