// Solver cost for one tuft: 6 free spine nodes of 5 variables each (bend, turn, cross-section
// angle, left and right widening) and 2 constraints (no node below the paper, the tip not leading
// too far), the shape the brush solves for every enabled tuft on every frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "brush/BrushGeometry.h"
#include "brush/SQPSolver.h"

namespace {

using namespace quillora;

constexpr int Nodes = 6;
constexpr int VariablesPerNode = 5;
constexpr int Variables = Nodes * VariablesPerNode;

// A simplified tuft: a chain of bones hanging from a root frame, bent and turned per node.
struct TBenchTuft {
    // Bone lengths from the root towards the tip (ratio 0.65, tuft length 1).
    std::array<float, Nodes> BoneLength{0.3785f, 0.2461f, 0.1599f, 0.1040f, 0.0676f, 0.0439f};
    std::array<float, Nodes> BendCoef{}, TurnCoef{};
    float Radius = 0.1f;
    T3DFrame Base;
    TVector3f Origin{0, 0.75f, 0};   // a tuft of length 1 held 0.75 above the paper must bend

    TBenchTuft()
    {
        for (int i = 0; i < Nodes; ++i) {
            const int fromTip = Nodes - 1 - i;
            const float stiff = fromTip == 4 ? 16.0f : fromTip == 5 ? 32.0f : 1.0f;
            const float turnStiff = fromTip == 4 ? 6.0f : fromTip == 5 ? 8.0f : 1.0f;
            BendCoef[std::size_t(i)] = BoneLength[std::size_t(i)] * stiff;
            TurnCoef[std::size_t(i)] = BoneLength[std::size_t(i)] * turnStiff;
        }
        // Pointing down and tilted 30 degrees towards -x, as a brush held at an angle.
        const float tilt = 0.5235988f;
        Base.e1 = {-std::sin(tilt), -std::cos(tilt), 0};
        Base.e0 = {std::cos(tilt), -std::sin(tilt), 0};
        Base.e2 = {0, 0, 1};
    }

    float Evaluate(std::span<float> g, std::span<const float> x) const
    {
        T3DFrame frame = Base;
        TVector3f pos = Origin;
        double energy = 0;
        float lowest = -1000;
        for (int i = 0; i < Nodes; ++i) {
            const float* v = &x[std::size_t(i * VariablesPerNode)];
            const float bend = v[0], turn = v[1], latLine = v[2], lt = v[3], rt = v[4];
            energy += double(BendCoef[std::size_t(i)]) * bend * bend + double(TurnCoef[std::size_t(i)]) * turn * turn +
                      0.1 * double(latLine) * latLine + 10.0 * (double(lt) * lt * lt * lt + double(rt) * rt * rt * rt);
            frame = frame.DeriveNextFrame(turn, bend);
            pos += BoneLength[std::size_t(i)] * frame.e1;
            const float s = std::sin(latLine), c = std::cos(latLine);
            const TVector3f lateral = s * frame.e0 + c * frame.e2;
            const TVector3f left = pos + (Radius + lt * lt) * lateral;
            const TVector3f right = pos - (Radius + rt * rt) * lateral;
            lowest = std::max({lowest, 0.2f * Radius - pos.y, -left.y, -right.y});
        }
        g[0] = lowest;              // depth below the paper
        g[1] = pos.x - 0.6f;        // the tip must not lead more than 0.6 ahead of the root
        return float(energy);
    }
};

std::vector<float> Straight()
{
    std::vector<float> x(Variables, 0.0f);
    x[0] = 0.01f;                                    // a small initial bend at the root and the tip
    x[std::size_t((Nodes - 1) * VariablesPerNode)] = 0.01f;
    return x;
}

// One solve from the straightened tuft, as on the first frame of a stroke.
void BM_TuftSolveFromStraight(benchmark::State& state)
{
    TBenchTuft tuft;
    TSQPSolver solver(Variables, 0, 2, 1);
    TSQPProblem& problem = solver.Problem(0);
    long evaluations = 0, attempts = 0, solves = 0;
    problem.ObjectiveFunction = [&](std::span<float> g, std::span<const float> x, bool) {
        ++evaluations;   // every run of every attempt
        return tuft.Evaluate(g, x);
    };
    std::vector<float> x;
    for (auto _ : state) {
        x = Straight();
        attempts += problem.Solve(x, true);
        ++solves;
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["evals_per_solve"] = double(evaluations) / double(solves);
    state.counters["attempts_per_solve"] = double(attempts) / double(solves);
    state.counters["energy"] = problem.ObjectiveFunctionValue();
}
BENCHMARK(BM_TuftSolveFromStraight)->Unit(benchmark::kMicrosecond);

// Frame after frame: the root moves a little and each solve starts from the last shape.
void BM_TuftSolveFrameByFrame(benchmark::State& state)
{
    TBenchTuft tuft;
    TSQPSolver solver(Variables, 0, 2, 1);
    TSQPProblem& problem = solver.Problem(0);
    long evaluations = 0, attempts = 0, solves = 0, frame = 0;
    problem.ObjectiveFunction = [&](std::span<float> g, std::span<const float> x, bool) {
        ++evaluations;
        return tuft.Evaluate(g, x);
    };
    std::vector<float> x = Straight();
    problem.Solve(x, true);
    evaluations = 0;
    for (auto _ : state) {
        tuft.Origin.x = 0.02f * float(frame % 50);   // a stroke along +x, restarted every 50 frames
        tuft.Origin.y = 0.75f - 0.002f * float(frame % 50);
        ++frame;
        attempts += problem.Solve(x, true);
        ++solves;
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["evals_per_solve"] = double(evaluations) / double(solves);
    state.counters["attempts_per_solve"] = double(attempts) / double(solves);
}
BENCHMARK(BM_TuftSolveFrameByFrame)->Unit(benchmark::kMicrosecond);

} // namespace
