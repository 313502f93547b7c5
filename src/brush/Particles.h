#pragma once
// A small particle system for the sprayer and the dripper: a source that emits particles at a
// fixed interval with random position and velocity spread, and a manager that moves them under a
// constant acceleration, ages them and hands each to its owner's handlers. The frame clock steps
// the manager; nothing here touches GL.
//
// Scene space as the brush's: the paper in the x-z plane, y up, the paper surface at y = 0.
// Every random number comes from the manager's own generator, whose sequence is fixed for a
// seed on every build, so a seeded run repeats bit for bit.

#include <cstdint>
#include <functional>
#include <vector>

#include "brush/BrushGeometry.h"

namespace quillora {

// A 64-bit generator (SplitMix64) whose numbers are the same on every compiler and library,
// unlike the standard distributions.
class TSprayRandom {
public:
    explicit TSprayRandom(std::uint64_t seed = 0) : FState(seed) {}
    void Seed(std::uint64_t seed) { FState = seed; }
    std::uint64_t Next();
    // Uniform in [0, 1), 24 random bits.
    float Uniform();
    // Standard normal (Box-Muller over two uniforms).
    float Normal();
    // Uniform in the unit ball.
    TVector3f InBall();

private:
    std::uint64_t FState;
};

struct TParticle {
    TVector3f Position{0.0f};
    TVector3f Velocity{0.0f};
    int Tag = 0;                 // owner's value: the ink drop's size and colour code
    int CreationTime = 0;        // owner's value: the ink drop's landing counter
    double AgeSec = 0.0;
};

enum class TSourceDispersionMode : std::uint8_t { sdmIsotropic, sdmGaussian };

// Where and how fast particles start. Position and velocity spread around the initial values by
// the dispersions: uniformly within a ball (isotropic), or normally with a standard deviation of
// a third of the dispersion (gaussian: concentrated at the centre).
struct TSourcePFXEffect {
    bool Enabled = false;
    TVector3f InitialPosition{0.0f};
    TVector3f InitialVelocity{0.0f};
    float PositionDispersion = 0.0f;
    float VelocityDispersion = 0.0f;
    TSourceDispersionMode DispersionMode = TSourceDispersionMode::sdmIsotropic;
    double ParticleIntervalSec = 0.02;
};

class TParticleManager {
public:
    // Friction 1 (velocities keep), life time 3 s and a downward acceleration of 0.2.
    double LifeTimeSec = 3.0;
    float Friction = 1.0f;
    TVector3f Acceleration{0.0f, -0.2f, 0.0f};
    TSourcePFXEffect Source;

    // Before the particles move, with the tick's delta time.
    std::function<void(double deltaTimeSec)> OnProgress;
    // A new particle, its position and velocity already set.
    std::function<void(TParticle& particle)> OnCreateParticle;
    // Each particle after it moved; setting kill removes it.
    std::function<void(TParticle& particle, bool& kill)> OnParticleProgress;

    // One tick: the progress handler, then every particle ages, accelerates, moves and meets its
    // handler (the dead and the too old go), then the source emits the particles its interval
    // fits into the time since its last one. A disabled source forgets the time it has saved.
    // Allocates while the particle count grows.
    void Progress(double deltaTimeSec);
    void Seed(std::uint64_t seed) { FRandom.Seed(seed); }
    void KillAll() { FParticles.clear(); }
    const std::vector<TParticle>& Particles() const { return FParticles; }
    std::vector<TParticle>& Particles() { return FParticles; }
    int Count() const { return int(FParticles.size()); }
    // Particles emitted since construction.
    std::int64_t EmittedCount() const { return FEmitted; }
    TSprayRandom& Random() { return FRandom; }

private:
    void Emit();
    TVector3f Dispersion(float amount);

    std::vector<TParticle> FParticles;
    TSprayRandom FRandom;
    double FTimeSinceEmissionSec = 0.0;
    std::int64_t FEmitted = 0;
};

} // namespace quillora
