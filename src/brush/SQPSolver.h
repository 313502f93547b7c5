#pragma once
// A small sequential quadratic programming solver for the tuft shapes: minimise f(x) subject to
// g_i(x) <= 0. Gradients by forward differences, a damped BFGS approximation of the Hessian of the
// Lagrangian, each QP solved as an equality system over the active constraints (LU with scaled
// partial pivoting), an exact-penalty line search, and up to three retries with more thorough
// resets.
//
// Values are stored as single floats; every product, sum and quotient is evaluated in double and
// rounded back when stored, so a stroke replays bit-identically.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/QuilloraError.h"

namespace quillora {

using TSQPDataVector = std::vector<float>;

// Objective: evaluates f at x (n entries), writes the p constraint values into g (g_i <= 0 is
// satisfied) and returns f. isFirstFrame is true only for the first evaluation of a run.
using TObjectiveFunction = std::function<float(std::span<float> g, std::span<const float> x, bool isFirstFrame)>;

// How one iteration run ended. The first two and ssStalled count as success.
enum class TSQPStatus : std::uint8_t {
    ssConverged,        // "SimOK": the Lagrangian gradient norm fell to the tolerance
    ssIterationLimit,   // "IttLimited": the iteration limit was reached with a valid Hessian update;
                        // a run stopped outside the constraints ends on the last point within
                        // them that it passed, if any
    ssHessianSingular,  // "HessianSingular": the QP system cannot be factorised
    ssDivZero,          // "DivZero": the Hessian update met zero curvature (the step is taken)
    ssNonFinite,        // "NonFinite": an objective, constraint, gradient, QP or Hessian value was not finite
    ssLineSearchFailed, // "LineSearchFailed": at an infeasible point no trial step lowered the
                        // merit; the run keeps the last point it accepted (x unchanged if none)
    ssStalled,          // "Stalled": at a feasible point no trial step lowered the merit; the run
                        // ends there (the differences cannot resolve a better point)
};

std::string_view SQPStatusText(TSQPStatus status);
inline bool IsSQPSuccess(TSQPStatus s)
{
    return s == TSQPStatus::ssConverged || s == TSQPStatus::ssIterationLimit || s == TSQPStatus::ssStalled;
}

// A solver setting or a restored warm start that is not usable.
class ESQPError : public EQuilloraError {
public:
    using EQuilloraError::EQuilloraError;
};

// What the user sets (constant during a stroke).
struct TSQPSettings {
    float MachEps = 0.001f;  // smallest finite-difference step and smallest divisor
    float DTol = 0.001f;     // relative finite-difference step
    float SQPTol = 0.001f;   // convergence tolerance on the Lagrangian gradient norm
    int MaxIttSQP = 10;      // iterations of one run; bounds the work per frame
    bool ContUpdate = false; // keep Hessian and penalty weights from one solve to the next
    bool LUPivoted = true;   // the LU factorisation swaps rows
    bool operator==(const TSQPSettings&) const = default;
};

// What a stroke changes in a problem between solves (the warm start): one plain copyable value,
// so undo, recording and replay save and restore it whole.
struct TSQPWarmStart {
    TSQPDataVector Lxx;                  // n_Max x n_Max, row-major: BFGS Hessian of the Lagrangian
    TSQPDataVector Pen;                  // p_Max penalty weights of the merit function
    TSQPDataVector Lam;                  // p_Max Lagrange multipliers
    std::vector<std::uint8_t> ConstActive;  // p_Max active flags of the last iteration
    bool operator==(const TSQPWarmStart&) const = default;
};

// LU factorisation in place of the n x n row-major matrix k (row stride `stride`) with implicit
// row scaling; perm and scale need n entries. Ties between row merits keep the upper row. Returns
// 0 when the matrix is singular, else +1 or -1 (the parity of the row swaps). Allocates nothing.
int SQPLUDecompose(std::span<float> k, int n, int stride, std::span<int> perm, std::span<float> scale, bool pivoted);
// Solves k z = r with a factorisation from SQPLUDecompose; z needs n entries.
void SQPLUSolve(std::span<const float> k, int n, int stride, std::span<const int> perm, std::span<const float> r,
                std::span<float> z);

class TSQPSolver;

// One minimisation problem (one per tuft); its arrays are sized once from the capacities.
class TSQPProblem {
public:
    TSQPProblem(TSQPSolver& manager, int problemIndex, int nMax, int mMax, int pMax);

    // Minimises from x (at least n entries); writes the point back into x when a run ends with
    // one. Returns the attempts used: 1..3 when setLxxIdentity, else 1..4. Allocates nothing, and
    // shares the solver's work store, so no two solves of one solver may overlap.
    int Solve(std::span<float> x, bool setLxxIdentity);
    // Hessian := identity; multipliers, penalty weights and active flags := 0.
    void Reset();

    int ProblemIndex() const { return FProblemIndex; }
    int MaxN() const { return FMaxN; }
    int MaxP() const { return FMaxP; }
    int N() const { return FN; }
    int P() const { return FP; }
    // Current sizes (at most the capacities): the brush lowers n for tufts with fewer segments.
    void SetSizes(int n, int p);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    bool ContinuousUpdate() const { return FContinuousUpdate; }
    void SetContinuousUpdate(bool v) { FContinuousUpdate = v; }

    TObjectiveFunction ObjectiveFunction;

    TSQPStatus LastStatus() const { return FLastStatus; }
    int EvalCount() const { return FEvalCount; }
    int LastIttCount() const { return FLastIttCount; }
    int ActConstCount() const { return FActConstCount; }
    float ObjectiveFunctionValue() const { return FObjectiveFunctionValue; }
    std::span<const float> Multipliers() const { return {FWarm.Lam.data(), std::size_t(FP)}; }
    bool ConstActive(int i) const { return FWarm.ConstActive[std::size_t(i)] != 0; }
    // The last QP's search direction (n entries).
    std::span<const float> SearchDirection() const { return {Fh.data(), std::size_t(FN)}; }
    float Lxx(int row, int col) const { return FWarm.Lxx[std::size_t(row * FMaxN + col)]; }

    const TSQPWarmStart& WarmStart() const { return FWarm; }
    // Restores a saved warm start; sizes that are not this problem's throw ESQPError. Non-finite
    // values are not refused here: Solve treats them as a failed attempt and resets.
    void SetWarmStart(const TSQPWarmStart& warm);

private:
    enum class TUpdateResult { urOk, urZeroCurvature, urNonFinite };

    TSQPStatus Run(std::span<float> x, bool setLxxIdentity);
    // Ends a run with the point x0: writes it into x.
    void Finish(std::span<float> x, int iteration);
    // Every constraint violation within the tolerance (the norm the convergence test reads).
    bool Feasible(std::span<const float> g) const;
    float Evaluate(std::span<float> g, std::span<const float> x, bool isFirstFrame);
    bool Gradients(std::span<const float> x, float f, std::span<const float> g, TSQPDataVector& df,
                   TSQPDataVector& dg);
    void UpdateActiveSet();
    TSQPStatus SolveQP();
    void LagrangianGradient();
    void UpdatePenalties(int iteration);
    float Merit(float f, std::span<const float> g) const;
    TSQPStatus LineSearch();
    TUpdateResult UpdateHessian();
    void SetLxxIdentity();
    void LogAttempt(TSQPStatus status, std::string_view suffix);

    TSQPSolver& FManager;
    int FProblemIndex;
    int FMaxN, FMaxP;
    int FN, FP;
    bool FEnabled = true;
    bool FContinuousUpdate = false;
    TSQPStatus FLastStatus = TSQPStatus::ssConverged;
    int FEvalCount = 0;
    int FLastIttCount = 0;
    int FActConstCount = 0;
    float FObjectiveFunctionValue = 0;

    TSQPWarmStart FWarm;
    float Ff0 = 0, Ff1 = 0;
    TSQPDataVector Fx0, Fx1, Fg0, Fg1, Fdf0, Fdf1;
    TSQPDataVector Fdg0, Fdg1;   // p_Max x n_Max, row-major: one row per constraint
    TSQPDataVector FdLxx;        // the last Hessian correction
    TSQPDataVector Fh;           // search direction
    TSQPDataVector FdL;          // Lagrangian gradient, then the constraint violations
    TSQPDataVector FxFeasible;   // the last feasible point a run stepped out of
    float FfFeasible = 0;
    bool FHaveFeasible = false;
};

// Owns one problem per tuft and the work store they share. Not re-entrant.
class TSQPSolver {
public:
    TSQPSolver(int nMax, int mMax, int pMax, int problemCount);

    // Sizes the work store and recreates the problems (callers must rebind every objective).
    // Allocates; never call it from an objective.
    void SetVariableCounts(int nMax, int mMax, int pMax);
    // Zeroes the work store and resets every problem.
    void ResetAll();

    const TSQPSettings& Settings() const { return FSettings; }
    // Refuses a non-positive or non-finite tolerance, or an iteration limit below 1, with
    // ESQPError, leaving the settings as they were.
    void SetSettings(const TSQPSettings& settings);
    void SetContUpdate(bool v);

    int ProbCount() const { return int(FProblems.size()); }
    void SetProbCount(int count);
    TSQPProblem& Problem(int index);
    int ActiveProblemCount() const { return FActiveProblemCount; }
    void SetActiveProblemCount(int count);
    int MaxN() const { return FMaxN; }
    int MaxM() const { return FMaxM; }
    int MaxP() const { return FMaxP; }
    int ProblemSize() const { return FMaxN + FMaxM + FMaxP; }

    // Diagnostic lines ("DivZero; 1st recovery attempt", "WARNING: dHd=0: Skip Lxx update"). The
    // text is only valid during the call.
    std::function<void(std::string_view)> OnLog;

private:
    friend class TSQPProblem;
    struct TWorkStore {
        TSQPDataVector K;        // KKT matrix, (n_Max + p_Max)^2
        TSQPDataVector Rhs, Sol, Scale;
        std::vector<int> Perm;
        TSQPDataVector Probe, Gp;         // finite-difference probe point and its constraints
        TSQPDataVector Y, Bs, L0, L1, S;  // curvature pair and Lagrangian gradients
    };

    void RecreateProblems();

    int FMaxN = 0, FMaxM = 0, FMaxP = 0;
    int FActiveProblemCount = 0;
    TSQPSettings FSettings;
    std::vector<std::unique_ptr<TSQPProblem>> FProblems;
    TWorkStore FWork;
    std::array<char, 96> FLogLine{};
};

} // namespace quillora
