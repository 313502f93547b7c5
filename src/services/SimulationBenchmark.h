#pragma once
// The simulation benchmark: a fixed number of forced simulation steps on a view of fixed size,
// timed, turned into steps per second and a score. It runs on scratch paper of the artwork's
// size, never on the artwork: the user's painting, its undo steps and its unsaved state stay
// as they were, also when a step fails.

#include <chrono>
#include <functional>

namespace quillora {

inline constexpr int BenchmarkSteps = 1000;
inline constexpr int BenchmarkProgressEvery = 50;

// What the benchmark needs of the main window and the simulation.
class IBenchmarkHost {
public:
    virtual ~IBenchmarkHost() = default;
    // Remembers the view's client size and the frame clock's minimum interval, then sizes the
    // view to width x height, resets it and stops driving the brush.
    virtual void EnterBenchmark(int width, int height) = 0;
    // Puts back all EnterBenchmark changed and drives the brush again.
    virtual void LeaveBenchmark() = 0;
    // A scratch paper of the artwork's size becomes the one the simulation steps; its step
    // counter starts at 0. DiscardScratch returns to the artwork.
    virtual void PrepareScratch() = 0;
    virtual void DiscardScratch() = 0;
    virtual void ForceStep() = 0;
    virtual int StepCount() const = 0;
    virtual void ShowProgress(bool visible) = 0;
    virtual void SetProgress(int position) = 0;  // 0..100
    virtual void ProcessMessages() = 0;
};

using TBenchmarkClock = std::function<std::chrono::microseconds()>;

// Runs BenchmarkSteps steps (at most that many tries, should the step counter stall) and
// returns the steps per second, measured in microseconds (an elapsed time of 0 counts as 1 us).
// Everything the run changed is put back before it returns or rethrows. clock: a steady clock
// unless a test gives its own.
float RunSimulationBenchmark(int newClientWidth, int newClientHeight, IBenchmarkHost& host,
                             const TBenchmarkClock& clock = {});

// Rate x 10, rounded: 400 steps per second score 4000.
int BenchmarkScore(float stepsPerSecond);

} // namespace quillora
