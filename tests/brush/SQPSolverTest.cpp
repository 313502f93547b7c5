/*
 * Exercises a constrained minimiser and its LU routines on small problems whose answers can be
 * worked out by hand. An objective callback writes the constraint values into g, where a value of
 * at most 0 means satisfied, and returns the function value; Solve improves x in place and returns
 * the number of attempts it used. The tests then read the status, multipliers, search direction
 * and log to see which path a run took, including the recovery sequence after failures. Global
 * operator new is replaced for the whole executable so that one test can show Solve makes no heap
 * allocation.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "brush/SQPSolver.h"

// Every allocation of this test executable passes through here, so a test can count the ones made
// inside one call.
namespace {
// Both are constant-initialised, so allocations made by static constructors before main can
// already read them. Counting starts switched off, which keeps those allocations and GoogleTest's
// own out of the total.
std::atomic<bool> GCounting{false};
std::atomic<long> GAllocations{0};

// malloc(0) may return null, which would look like a failure here, so an empty request asks for
// one byte. Requests are counted before the memory is obtained, so a failing one counts too.
void* CountedAlloc(std::size_t size)
{
    if (GCounting.load(std::memory_order_relaxed)) GAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* CountedAlignedAlloc(std::size_t size, std::align_val_t align)
{
    if (GCounting.load(std::memory_order_relaxed)) GAllocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = std::size_t(align);
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 20 bytes at alignment 16 become (20 + 15) / 16 * 16 = 32.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
} // namespace

// The plain, array, nothrow and aligned forms must be replaced together. One left at its default
// would escape the count.
void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow form reports failure as null. Since it is noexcept, letting bad_alloc out would
    // terminate the program.
    try { return CountedAlloc(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return CountedAlloc(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t a) { return CountedAlignedAlloc(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return CountedAlignedAlloc(size, a); }
// Memory from malloc and from aligned_alloc is released with free alike, so all the delete forms
// below can ignore the size and the alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace quillora {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Counts the allocations made while it lives.
class TAllocationCounter {
public:
    // The total is reset before counting is switched on. Counters must not be nested: an inner one
    // would clear the outer total, and its destructor would stop the counting for both.
    TAllocationCounter() { GAllocations = 0; GCounting = true; }
    ~TAllocationCounter() { GCounting = false; }
    long Count() const { return GAllocations.load(); }
};

// A solver with one problem of n variables and p constraints and a test-friendly iteration limit.
struct TSolverFixture {
    TSQPSolver Solver;
    std::vector<std::string> Log;
    // The third constructor argument is the constraint count and the last one the number of
    // problems. The limit of 10 iterations is a default that tests override when they need full
    // convergence or just one step.
    TSolverFixture(int n, int p, int maxItt = 10) : Solver(n, 0, p, 1)
    {
        TSQPSettings s;
        s.MaxIttSQP = maxItt;
        Solver.SetSettings(s);
        // The callback keeps a pointer to this fixture, so the fixture must stay where it was
        // built; a copy would still log into the original.
        Solver.OnLog = [this](std::string_view line) { Log.emplace_back(line); };
    }
    TSQPProblem& Problem() { return Solver.Problem(0); }
};

// ---------------------------------------------------------------- known optima

TEST(SQPSolver, QuadraticUnderOneLinearConstraintReachesProjectionWithUnitMultiplier)
{
    // (x-2)^2 + (y-1)^2 with x + y <= 2: the optimum is the projection (1.5, 0.5), where the
    // objective gradient (-1, -1) balances the constraint gradient with multiplier 1.
    TSolverFixture f(2, 1, 50);
    f.Problem().ObjectiveFunction = [](std::span<float> g, std::span<const float> x, bool) {
        // x + y <= 2 rewritten as a value that must not exceed 0. At the optimum (1.5, 0.5) it is
        // exactly 0, so the constraint is active, and the objective is 0.25 + 0.25 = 0.5.
        g[0] = x[0] + x[1] - 2;
        return (x[0] - 2) * (x[0] - 2) + (x[1] - 1) * (x[1] - 1);
    };
    std::vector<float> x{0, 0};
    // The second argument asks for a start from the identity Hessian instead of the one carried
    // over from an earlier solve. A result of 1 means that no recovery attempt was needed.
    const int attempts = f.Problem().Solve(x, true);
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(IsSQPSuccess(f.Problem().LastStatus()));
    EXPECT_NEAR(x[0], 1.5, 2e-3);
    EXPECT_NEAR(x[1], 0.5, 2e-3);
    EXPECT_NEAR(f.Problem().Multipliers()[0], 1.0, 1e-2);
    EXPECT_NEAR(f.Problem().ObjectiveFunctionValue(), 0.5, 2e-3);
}

struct THockSchittkowskiCase {
    const char* Name;
    // P counts simple bounds as well, because the callback writes them as ordinary constraints:
    // the first case has one linear constraint and four bounds.
    int N, P;
    std::vector<float> Start;
    std::vector<float> Optimum;
    float OptimalValue;
    TObjectiveFunction Objective;
};
std::ostream& operator<<(std::ostream& os, const THockSchittkowskiCase& c) { return os << c.Name; }

const THockSchittkowskiCase HockSchittkowskiCases[] = {
    {"HS21", 2, 5, {10, 10}, {2, 0}, -99.96f,
     [](std::span<float> g, std::span<const float> x, bool) {
         // A lower limit, 10x - y >= 10, is negated to fit the sign convention. At the optimum (2,
         // 0) this gives -10 and is inactive, while g[1] = 2 - 2 = 0 is the constraint that holds
         // the solution. The value there is 0.04 - 100 = -99.96.
         g[0] = -(10 * x[0] - x[1] - 10);
         g[1] = 2 - x[0];
         g[2] = x[0] - 50;
         g[3] = -50 - x[1];
         g[4] = x[1] - 50;
         return 0.01f * x[0] * x[0] + x[1] * x[1] - 100;
     }},
    {"HS35", 3, 4, {0.5f, 0.5f, 0.5f}, {4.0f / 3, 7.0f / 9, 4.0f / 9}, 1.0f / 9,
     [](std::span<float> g, std::span<const float> x, bool) {
         // Active at the optimum: 4/3 + 7/9 + 2 * 4/9 = 3. The three sign bounds are inactive
         // there.
         g[0] = x[0] + x[1] + 2 * x[2] - 3;
         g[1] = -x[0];
         g[2] = -x[1];
         g[3] = -x[2];
         return 9 - 8 * x[0] - 6 * x[1] - 4 * x[2] + 2 * x[0] * x[0] + 2 * x[1] * x[1] + x[2] * x[2] +
                2 * x[0] * x[1] + 2 * x[0] * x[2];
     }},
    {"HS43", 4, 3, {0, 0, 0, 0}, {0, 1, 2, -1}, -44,
     [](std::span<float> g, std::span<const float> x, bool) {
         // At the optimum (0, 1, 2, -1), g[0] and g[2] are 0 and g[1] is -1, so two of the three
         // curved constraints are active. The value is 1 + 8 + 1 - 5 - 42 - 7 = -44.
         g[0] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] + x[0] - x[1] + x[2] - x[3] - 8;
         g[1] = x[0] * x[0] + 2 * x[1] * x[1] + x[2] * x[2] + 2 * x[3] * x[3] - x[0] - x[3] - 10;
         g[2] = 2 * x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + 2 * x[0] - x[1] - x[3] - 5;
         return x[0] * x[0] + x[1] * x[1] + 2 * x[2] * x[2] + x[3] * x[3] - 5 * x[0] - 5 * x[1] - 21 * x[2] +
                7 * x[3];
     }},
};

class SQPHockSchittkowski : public ::testing::TestWithParam<THockSchittkowskiCase> {};

TEST_P(SQPHockSchittkowski, ReachesTheKnownOptimum)
{
    const THockSchittkowskiCase& c = GetParam();
    TSolverFixture f(c.N, c.P, 100);
    f.Problem().ObjectiveFunction = c.Objective;
    // Solve writes its result into x, so the shared case table must be copied, not passed.
    std::vector<float> x = c.Start;
    f.Problem().Solve(x, true);
    // At the optimum a step may be too small to change any float: the run then ends with
    // DivZero (zero curvature pair) after writing the point, so the point is what counts.
    const TSQPStatus status = f.Problem().LastStatus();
    EXPECT_TRUE(IsSQPSuccess(status) || status == TSQPStatus::ssDivZero) << SQPStatusText(status);
    for (int i = 0; i < c.N; ++i) EXPECT_NEAR(x[std::size_t(i)], c.Optimum[std::size_t(i)], 0.02) << "x" << i;
    EXPECT_NEAR(f.Problem().ObjectiveFunctionValue(), c.OptimalValue, 0.05);
}
INSTANTIATE_TEST_SUITE_P(Classic, SQPHockSchittkowski, ::testing::ValuesIn(HockSchittkowskiCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- paths of one run

TEST(SQPSolver, StartAtTheOptimumReturnsAfterOneQPWithXUnchanged)
{
    TSolverFixture f(2, 1);
    // Shallow enough that the forward-difference gradient at the optimum is within the tolerance.
    f.Problem().ObjectiveFunction = [](std::span<float> g, std::span<const float> x, bool) {
        g[0] = -1;
        return 0.1f * (x[0] * x[0] + x[1] * x[1]);
    };
    std::vector<float> x{0, 0};
    EXPECT_EQ(f.Problem().Solve(x, false), 1);
    EXPECT_EQ(f.Problem().LastStatus(), TSQPStatus::ssConverged);
    // Convergence is detected from the first QP solution, before any step is taken, so no
    // iteration is counted and no line search evaluation appears in the count below.
    EXPECT_EQ(f.Problem().LastIttCount(), 0);
    EXPECT_EQ(f.Problem().EvalCount(), 1 + 2);   // the start and one probe per variable
    EXPECT_EQ(x, (std::vector<float>{0, 0}));
}

TEST(SQPSolver, InactiveConstraintAndIdentityHessianStepAlongTheNegativeGradient)
{
    // A limit of one iteration makes the direction read below the one from the first QP, before
    // any Hessian update can change it.
    TSolverFixture f(2, 1, 1);
    f.Problem().ObjectiveFunction = [](std::span<float> g, std::span<const float> x, bool) {
        g[0] = -10;
        return 3 * x[0] - 4 * x[1];
    };
    std::vector<float> x{1, 1};
    f.Problem().Solve(x, true);
    EXPECT_EQ(f.Problem().ActConstCount(), 0);
    // The gradient is (3, -4), so with the identity Hessian the step is its negative, (-3, 4). The
    // tolerance covers the error of finite differences in single precision.
    EXPECT_NEAR(f.Problem().SearchDirection()[0], -3, 1e-3);
    EXPECT_NEAR(f.Problem().SearchDirection()[1], 4, 1e-3);
    EXPECT_EQ(f.Problem().Multipliers()[0], 0);
}

TEST(SQPSolver, MoreViolatedConstraintsThanVariablesActivatesOnlyTheFirstN)
{
    TSolverFixture f(2, 4, 1);
    f.Problem().ObjectiveFunction = [](std::span<float> g, std::span<const float> x, bool) {
        // At (0, 0) the four values are 1, 1, 2 and 3, so all are violated. Two variables can
        // satisfy only two independent equations, and a third active row would make the system
        // singular. The choice goes by index, not by size: the last constraint has the largest
        // violation and is still left out.
        g[0] = 1 - x[0];
        g[1] = 1 - x[1];
        g[2] = 2 - x[0] - x[1];
        g[3] = 3 - x[0];
        return x[0] * x[0] + x[1] * x[1];
    };
    std::vector<float> x{0, 0};
    f.Problem().Solve(x, true);
    EXPECT_EQ(f.Problem().ActConstCount(), 2);
    EXPECT_TRUE(f.Problem().ConstActive(0));
    EXPECT_TRUE(f.Problem().ConstActive(1));
    EXPECT_FALSE(f.Problem().ConstActive(2));
    EXPECT_FALSE(f.Problem().ConstActive(3));
}

TEST(SQPSolver, FirstFrameFlagIsSetOnlyOnTheFirstEvaluationOfARun)
{
    TSolverFixture f(2, 0);
    int firstFrames = 0, evaluations = 0;
    // With no constraints the span g is empty, so the callback must not write to it.
    f.Problem().ObjectiveFunction = [&](std::span<float>, std::span<const float> x, bool first) {
        firstFrames += first ? 1 : 0;
        ++evaluations;
        EXPECT_EQ(first, evaluations == 1);
        return (x[0] - 1) * (x[0] - 1) + (x[1] + 2) * (x[1] + 2);
    };
    std::vector<float> x{0, 0};
    EXPECT_EQ(f.Problem().Solve(x, true), 1);
    EXPECT_EQ(firstFrames, 1);
    // EvalCount has to include the gradient probes and trial points as well as the start, which
    // makes it equal to the number of callback calls.
    EXPECT_EQ(evaluations, f.Problem().EvalCount());
}

TEST(SQPSolver, RerunFromTheSameStateIsBitIdentical)
{
    auto run = [] {
        // A new solver for each run, so the second cannot profit from a Hessian or multipliers
        // left by the first.
        TSolverFixture f(4, 3, 10);
        f.Problem().ObjectiveFunction = HockSchittkowskiCases[2].Objective;
        std::vector<float> x{0, 0, 0, 0};
        f.Problem().Solve(x, true);
        return std::make_pair(x, f.Problem().WarmStart());
    };
    const auto a = run(), b = run();
    // memcmp compares the bit patterns, which also tells -0 from +0; comparing the floats with ==
    // would not.
    EXPECT_EQ(std::memcmp(a.first.data(), b.first.data(), a.first.size() * sizeof(float)), 0);
    EXPECT_EQ(a.second, b.second);
}

// ---------------------------------------------------------------- failures and recovery

TEST(SQPSolver, ZeroStepGivesDivZeroAndTheFullRecoverySequence)
{
    // Near 1e8 the unit step along -f' is below half a float spacing: the trial point equals the
    // start, the merit neither falls nor rises, and the Hessian update meets s.Bs = 0.
    TSolverFixture f(1, 0);
    // Floats near 1e8 are 8 apart, so 1e8 - 1 rounds back to 1e8. The slope is 1 and the start is
    // therefore never left.
    f.Problem().ObjectiveFunction = [](std::span<float>, std::span<const float> x, bool) { return x[0]; };
    std::vector<float> x{1e8f};
    // The first attempt plus three recoveries.
    EXPECT_EQ(f.Problem().Solve(x, false), 4);
    EXPECT_EQ(f.Problem().LastStatus(), TSQPStatus::ssDivZero);
    EXPECT_EQ(x[0], 1e8f);
    // Each attempt leaves two lines, the skipped Hessian update and then the outcome. The
    // comparison fixes both the wording and the order of the log.
    const std::vector<std::string> expected{
        "WARNING: dHd=0: Skip Lxx update", "DivZero; 1st recovery attempt",
        "WARNING: dHd=0: Skip Lxx update", "DivZero; 2nd recovery attempt",
        "WARNING: dHd=0: Skip Lxx update", "DivZero; 3rd recovery attempt",
        "WARNING: dHd=0: Skip Lxx update", "DivZero; Was last attempt",
    };
    EXPECT_EQ(f.Log, expected);

    f.Log.clear();
    EXPECT_EQ(f.Problem().Solve(x, true), 3);   // an identity start skips the first recovery
}

struct TNonFiniteCase {
    const char* Name;
    TObjectiveFunction Objective;
};
std::ostream& operator<<(std::ostream& os, const TNonFiniteCase& c) { return os << c.Name; }

const TNonFiniteCase NonFiniteCases[] = {
    {"NaNObjectiveAtStart", [](std::span<float> g, std::span<const float>, bool) { g[0] = -1; return NaN; }},
    {"InfObjectiveAtStart", [](std::span<float> g, std::span<const float>, bool) { g[0] = -1; return Inf; }},
    {"NaNConstraintAtStart",
     [](std::span<float> g, std::span<const float> x, bool) { g[0] = NaN; return x[0] * x[0]; }},
    {"NaNInGradientProbe",
     [](std::span<float> g, std::span<const float> x, bool) {
         // The start is x = 3 with the finite value 4. A forward difference probes slightly above
         // 3 and meets NaN there, so the failure arises in the gradient and not at the start.
         g[0] = -1;
         return x[0] > 3 ? NaN : (x[0] - 1) * (x[0] - 1);
     }},
    {"NaNAtEveryTrialPoint",
     [](std::span<float> g, std::span<const float> x, bool) {
         // The reverse arrangement: the start and its forward probe are finite, and the positive
         // slope 4 sends the step to the left, where each trial point gives NaN.
         g[0] = -1;
         return x[0] >= 3 ? (x[0] - 1) * (x[0] - 1) : NaN;
     }},
};

class SQPNonFinite : public ::testing::TestWithParam<TNonFiniteCase> {};

TEST_P(SQPNonFinite, CountsAsFailureAndLeavesXUnchanged)
{
    TSolverFixture f(1, 1);
    f.Problem().ObjectiveFunction = GetParam().Objective;
    // The thresholds in the case table assume this start value, so the two have to change
    // together.
    std::vector<float> x{3};
    EXPECT_EQ(f.Problem().Solve(x, false), 4);
    EXPECT_FALSE(IsSQPSuccess(f.Problem().LastStatus()));
    EXPECT_EQ(x[0], 3.0f);
    // A NaN kept in the carried Hessian or multipliers would spoil the next solve that starts from
    // them, so failures must leave both finite.
    for (float v : f.Problem().WarmStart().Lxx) EXPECT_TRUE(std::isfinite(v));
    for (float v : f.Problem().WarmStart().Lam) EXPECT_TRUE(std::isfinite(v));
}
INSTANTIATE_TEST_SUITE_P(Values, SQPNonFinite, ::testing::ValuesIn(NonFiniteCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SQPSolver, NaNInTheCarriedHessianFailsTheAttemptAndTheIdentityRetrySucceeds)
{
    TSolverFixture f(2, 0);
    f.Problem().ObjectiveFunction = [](std::span<float>, std::span<const float> x, bool) {
        return (x[0] - 1) * (x[0] - 1) + (x[1] - 1) * (x[1] - 1);
    };
    TSQPWarmStart warm = f.Problem().WarmStart();
    // SetWarmStart accepts the NaN here, so a bad entry shows up only during the solve.
    warm.Lxx[1] = NaN;
    f.Problem().SetWarmStart(warm);
    std::vector<float> x{0, 0};
    // The first attempt fails on the carried Hessian. The first recovery replaces it with the
    // identity and succeeds, so callers see two attempts and a good result.
    EXPECT_EQ(f.Problem().Solve(x, false), 2);
    ASSERT_FALSE(f.Log.empty());
    EXPECT_EQ(f.Log.front(), "NonFinite; 1st recovery attempt");
    EXPECT_NEAR(x[0], 1, 2e-3);
    EXPECT_NEAR(x[1], 1, 2e-3);
}

TEST(SQPSolver, StepThatRaisesTheMeritIsNotTakenAtAFeasiblePointTheRunStalls)
{
    // |x| seen from 0 by a forward difference has slope +1, so every trial step (to the left)
    // raises the objective. The point is feasible: the run ends there, as good as it gets.
    TSolverFixture f(1, 0);
    f.Problem().ObjectiveFunction = [](std::span<float>, std::span<const float> x, bool) { return std::fabs(x[0]); };
    std::vector<float> x{0};
    // A stall at a feasible point is a final result, not a failure: one attempt, x untouched and
    // nothing logged.
    EXPECT_EQ(f.Problem().Solve(x, false), 1);
    EXPECT_EQ(f.Problem().LastStatus(), TSQPStatus::ssStalled);
    EXPECT_EQ(x[0], 0.0f);
    EXPECT_TRUE(f.Log.empty());
}

TEST(SQPSolver, StepThatRaisesTheMeritAtAnInfeasiblePointFailsTheAttempt)
{
    // The constraint 0.5 + 2|x| <= 0 can never hold; its forward difference at 0 points to the
    // left, where the merit only rises.
    TSolverFixture f(1, 1);
    f.Problem().ObjectiveFunction = [](std::span<float> g, std::span<const float> x, bool) {
        // At 0 the value is 0.5 and the forward slope is +2, so the linearised constraint asks for
        // a step of -0.25. The real value there is 0.5 + 0.5 = 1: the violation doubles, although
        // the objective itself falls to -0.1875.
        g[0] = 0.5f + 2 * std::fabs(x[0]);
        return x[0] + x[0] * x[0];
    };
    std::vector<float> x{0};
    EXPECT_EQ(f.Problem().Solve(x, false), 4);
    EXPECT_EQ(f.Problem().LastStatus(), TSQPStatus::ssLineSearchFailed);
    EXPECT_NEAR(x[0], 0.0f, 1e-3);   // at most steps whose rise is below the evaluation noise
    ASSERT_FALSE(f.Log.empty());
    EXPECT_EQ(f.Log.front(), "LineSearchFailed; 1st recovery attempt");
}

// (x-2)^2 with x <= 1 from x0, the constraint inactive at a feasible start: the first QP sees
// no active constraint, steps for x = 2 and the line search accepts x = 4/3, outside. A run that
// the iteration limit stops there ends on the last feasible point it passed. From an infeasible
// start the constraint is active and the first step lands on the boundary; a long enough run
// reaches x = 1 from anywhere.
struct TStepOutCase {
    const char* Name;
    float Start;
    int MaxItt;
    TSQPStatus Status;
    // A tolerance of 0 demands the exact value, which fits the first case, where the run must hand
    // back the untouched start.
    float EndX, Tolerance;
};
std::ostream& operator<<(std::ostream& os, const TStepOutCase& c) { return os << c.Name; }

// In the second case the start 3 gives a violation of 2, and the constraint is linear, so one step
// of -2 lands on x = 1. The other two cases start at 0, where the constraint value is -1.
const TStepOutCase StepOutCases[] = {
    {"LimitRightAfterTheStepOut", 0, 1, TSQPStatus::ssIterationLimit, 0, 0},
    {"InfeasibleStartReachesTheBoundary", 3, 1, TSQPStatus::ssIterationLimit, 1, 1e-3f},
    {"EnoughIterationsConverge", 0, 50, TSQPStatus::ssConverged, 1, 2e-3f},
};

class SQPStepOut : public ::testing::TestWithParam<TStepOutCase> {};

TEST_P(SQPStepOut, RunEndsOnTheLastFeasiblePointItPassed)
{
    const TStepOutCase& c = GetParam();
    TSolverFixture f(1, 1, c.MaxItt);
    f.Problem().ObjectiveFunction = [](std::span<float> g, std::span<const float> x, bool) {
        g[0] = x[0] - 1;
        return (x[0] - 2) * (x[0] - 2);
    };
    std::vector<float> x{c.Start};
    // Reaching the iteration limit does not trigger a recovery either, so the result is one
    // attempt in all three cases.
    EXPECT_EQ(f.Problem().Solve(x, true), 1);
    EXPECT_EQ(f.Problem().LastStatus(), c.Status);
    EXPECT_NEAR(x[0], c.EndX, c.Tolerance);
    // Compared exactly: after going back to an earlier feasible point, the stored value must
    // belong to that point and not to the last one evaluated. For the first case that is (0 - 2)^2
    // = 4.
    EXPECT_EQ(f.Problem().ObjectiveFunctionValue(), (x[0] - 2) * (x[0] - 2)) << "the value belongs to the point";
}
INSTANTIATE_TEST_SUITE_P(Cases, SQPStepOut, ::testing::ValuesIn(StepOutCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SQPSolver, ExhaustedAttemptsResetEveryProblem)
{
    TSQPSolver solver(1, 0, 0, 2);
    solver.Problem(0).ObjectiveFunction = [](std::span<float>, std::span<const float> x, bool) { return x[0]; };
    TSQPWarmStart other = solver.Problem(1).WarmStart();
    // A marker value in the second problem, which is never solved here. Finding 1 in its place at
    // the end shows that the reset reached it.
    other.Lxx[0] = 7;
    solver.Problem(1).SetWarmStart(other);
    std::vector<float> x{1e8f};
    // Using up all attempts on one problem also discards what the others have learned, so callers
    // that share a solver between problems must expect this side effect.
    EXPECT_EQ(solver.Problem(0).Solve(x, false), 4);
    EXPECT_EQ(solver.Problem(1).Lxx(0, 0), 1.0f);
}

TEST(SQPSolver, SettingsRefuseUnusableValuesAndKeepTheOldOnes)
{
    TSQPSolver solver(2, 0, 1, 1);
    const TSQPSettings before = solver.Settings();
    // NaN needs a check of its own kind: comparisons with it are false, so a test such as bad <= 0
    // alone would let it through.
    for (float bad : {0.0f, -0.001f, NaN, Inf}) {
        // Each field is tried on fresh defaults, so exactly one value is bad and the exception can
        // be traced to it.
        TSQPSettings s;
        s.SQPTol = bad;
        EXPECT_THROW(solver.SetSettings(s), ESQPError) << bad;
        s = TSQPSettings{};
        s.MachEps = bad;
        EXPECT_THROW(solver.SetSettings(s), ESQPError) << bad;
        s = TSQPSettings{};
        s.DTol = bad;
        EXPECT_THROW(solver.SetSettings(s), ESQPError) << bad;
    }
    TSQPSettings s;
    s.MaxIttSQP = 0;
    EXPECT_THROW(solver.SetSettings(s), ESQPError);
    // The values must be checked before any is stored, or a refused call would leave the solver
    // with part of the new settings.
    EXPECT_EQ(solver.Settings(), before);
}

TEST(SQPSolver, WarmStartOfOtherSizesIsRefused)
{
    TSQPSolver solver(3, 0, 1, 1);
    TSQPWarmStart warm = solver.Problem(0).WarmStart();
    const TSQPWarmStart before = warm;
    // One entry short is enough for a refusal, and the state held before must survive the
    // exception unchanged.
    warm.Lxx.pop_back();
    EXPECT_THROW(solver.Problem(0).SetWarmStart(warm), ESQPError);
    EXPECT_EQ(solver.Problem(0).WarmStart(), before);
}

TEST(SQPSolver, NonIdentityStartUsesTheHessianOfThePreviousSolve)
{
    // Three iterations are enough here to move the carried Hessian away from the identity.
    TSolverFixture f(2, 0, 3);
    f.Problem().ObjectiveFunction = [](std::span<float>, std::span<const float> x, bool) {
        return 4 * x[0] * x[0] + x[1] * x[1] + x[0] * x[1];
    };
    std::vector<float> x{1, 1};
    f.Problem().Solve(x, true);
    TSQPSettings oneStep = f.Solver.Settings();
    // From here on each solve stops after one step, so SearchDirection shows the effect of the
    // starting Hessian alone.
    oneStep.MaxIttSQP = 1;
    f.Solver.SetSettings(oneStep);

    x = {1, 1};   // the gradient there is (9, 3)
    f.Problem().Solve(x, false);
    // Copied now because the next solve overwrites the search direction.
    const float learnedX = f.Problem().SearchDirection()[0];
    x = {1, 1};
    f.Problem().Solve(x, true);
    EXPECT_NEAR(f.Problem().SearchDirection()[0], -9, 1e-2);
    // The exact Newton step from (1, 1) is (-1, -1), since the true Hessian has rows (8, 1) and
    // (1, 2). A learned Hessian should thus pull the first component well away from the -9 of
    // plain steepest descent.
    EXPECT_GT(std::fabs(learnedX + 9), 1.0f);
}

TEST(SQPSolver, ContUpdateReachesEveryProblem)
{
    TSQPSolver solver(2, 0, 1, 3);
    solver.SetContUpdate(true);
    for (int i = 0; i < solver.ProbCount(); ++i) EXPECT_TRUE(solver.Problem(i).ContinuousUpdate());
    // Changing the number of problems must not lose the setting for those that remain.
    solver.SetProbCount(2);
    EXPECT_TRUE(solver.Problem(1).ContinuousUpdate());
    // The active count only enables or disables: problem 1 still exists and can be queried, but is
    // switched off.
    solver.SetActiveProblemCount(1);
    EXPECT_TRUE(solver.Problem(0).Enabled());
    EXPECT_FALSE(solver.Problem(1).Enabled());
}

// ---------------------------------------------------------------- allocation

TEST(SQPSolver, SolveAllocatesNothing)
{
    TSolverFixture f(4, 3, 10);
    // The fixture's logger stores strings and would allocate by itself, so it is removed before
    // the measurement.
    f.Solver.OnLog = nullptr;
    f.Problem().ObjectiveFunction = HockSchittkowskiCases[2].Objective;
    std::vector<float> x{0, 0, 0, 0};
    // Vectors, solvers and callbacks are all set up before the counter starts, so only the three
    // Solve calls are measured.
    std::vector<float> y{1e8f};
    TSQPSolver failing(1, 0, 0, 1);
    failing.Problem(0).ObjectiveFunction = [](std::span<float>, std::span<const float> v, bool) { return v[0]; };
    long allocations = 0;
    {
        TAllocationCounter counter;
        f.Problem().Solve(x, true);
        f.Problem().Solve(x, false);
        failing.Problem(0).Solve(y, false);   // every recovery attempt, ResetAll included
        // Read into a local variable while the counter lives. The expectations run after the
        // block, where allocations by GoogleTest can no longer be counted.
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(failing.Problem(0).LastStatus(), TSQPStatus::ssDivZero);
}

TEST(SQPSolver, CountingAllocatorSeesAllocations)
{
    long allocations = 0;
    {
        // A positive control: if the replaced operators were not in effect, the zero in the test
        // above would prove nothing.
        TAllocationCounter counter;
        std::vector<float> v(100);
        allocations = counter.Count();
    }
    EXPECT_GE(allocations, 1);
}

// ---------------------------------------------------------------- LU

struct TLUCase {
    const char* Name;
    int N;
    // Stored row by row: entry (i, j) is at i * N + j.
    std::vector<float> K;
    bool Pivoted;
    int Result;                 // 0 singular, else the swap parity
    std::vector<int> Perm;      // expected row order
};
std::ostream& operator<<(std::ostream& os, const TLUCase& c) { return os << c.Name; }

// A pivot's merit is its size divided by the largest entry of its row. In LowerRowWinsByMerit the
// rows (1, 2) and (3, 1) score 1/2 and 3/3, so they swap once and the parity is -1.
// DependentRowsAreSingular ties at 1/2, keeps the order and then meets 4 - 2 * 2 = 0. The last
// matrix is invertible, but without row swaps its first pivot is 0, which is reported as singular.
const TLUCase LUCases[] = {
    {"NoSwapNeeded", 2, {4, 1, 1, 3}, true, 1, {0, 1}},
    {"LowerRowWinsByMerit", 2, {1, 2, 3, 1}, true, -1, {1, 0}},
    // Equal scaled merits (|2|/2 and |1|/1) in column 0: the upper row stays.
    {"EqualMeritsKeepTheUpperRow", 2, {2, 1, 1, 1}, true, 1, {0, 1}},
    // Scaling: row 1 has the larger absolute entry but the smaller merit (3/30 < 1/1).
    {"ScaledMeritNotAbsolute", 2, {1, 1, 3, 30}, true, 1, {0, 1}},
    {"UnpivotedNeverSwaps", 2, {1, 2, 3, 1}, false, 1, {0, 1}},
    {"ZeroRowIsSingular", 2, {1, 2, 0, 0}, true, 0, {0, 1}},
    {"DependentRowsAreSingular", 2, {1, 2, 2, 4}, true, 0, {0, 1}},
    {"ZeroColumnIsSingular", 2, {0, 1, 0, 2}, true, 0, {0, 1}},
    {"UnpivotedZeroDiagonalIsSingular", 2, {0, 1, 1, 0}, false, 0, {0, 1}},
};

class SQPLU : public ::testing::TestWithParam<TLUCase> {};

TEST_P(SQPLU, FactorisesWithTheDocumentedTieBreaks)
{
    const TLUCase& c = GetParam();
    // The factors overwrite the matrix, while the original is needed again below to form the
    // right-hand side.
    std::vector<float> k = c.K;
    // The caller supplies the permutation and scaling buffers, each with one entry per row.
    std::vector<int> perm(std::size_t(c.N));
    std::vector<float> scale(std::size_t(c.N));
    const int result = SQPLUDecompose(k, c.N, c.N, perm, scale, c.Pivoted);
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(perm, c.Perm);
    // A singular matrix leaves no usable factors, so only the result and the row order are
    // checked.
    if (result == 0) return;
    // The factorisation solves K z = K * (1, 2, ...) back to (1, 2, ...).
    std::vector<float> expected(std::size_t(c.N)), r(std::size_t(c.N), 0), z(std::size_t(c.N));
    for (int i = 0; i < c.N; ++i) expected[std::size_t(i)] = float(i + 1);
    for (int i = 0; i < c.N; ++i)
        for (int j = 0; j < c.N; ++j) r[std::size_t(i)] += c.K[std::size_t(i * c.N + j)] * expected[std::size_t(j)];
    SQPLUSolve(k, c.N, c.N, perm, r, z);
    for (int i = 0; i < c.N; ++i) EXPECT_NEAR(z[std::size_t(i)], expected[std::size_t(i)], 1e-5);
}
INSTANTIATE_TEST_SUITE_P(Cases, SQPLU, ::testing::ValuesIn(LUCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SQPSolver, SingularQPReportsHessianSingularAndKeepsX)
{
    // A violated constraint whose gradient vanishes makes a zero row in the KKT system.
    TSolverFixture f(2, 1);
    f.Problem().ObjectiveFunction = [](std::span<float> g, std::span<const float> x, bool) {
        // A constant 1 is violated everywhere and has a zero gradient, so no step can reduce it.
        g[0] = 1;
        return x[0] * x[0] + x[1] * x[1];
    };
    std::vector<float> x{0.5f, 0.5f};
    // Three attempts, not four, because a start from the identity leaves out the first recovery.
    // That is also why the log below opens with the second one.
    EXPECT_EQ(f.Problem().Solve(x, true), 3);
    EXPECT_EQ(f.Problem().LastStatus(), TSQPStatus::ssHessianSingular);
    EXPECT_EQ(x, (std::vector<float>{0.5f, 0.5f}));
    // After a singular system the direction must read as zero, not as a leftover of the failed
    // solve.
    EXPECT_EQ(f.Problem().SearchDirection()[0], 0.0f);
    EXPECT_EQ(f.Log.front(), "HessianSingular; 2nd recovery attempt");
}

} // namespace
} // namespace quillora
