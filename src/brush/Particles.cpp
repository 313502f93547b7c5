#include "brush/Particles.h"

#include <algorithm>
#include <cmath>

namespace quillora {

std::uint64_t TSprayRandom::Next()
{
    std::uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float TSprayRandom::Uniform() { return float(Next() >> 40) * (1.0f / 16777216.0f); }

float TSprayRandom::Normal()
{
    // 1 - u lies in (0, 1]: the logarithm stays finite.
    const double u1 = 1.0 - double(Uniform()), u2 = double(Uniform());
    return float(std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.14159265358979323846 * u2));
}

TVector3f TSprayRandom::InBall()
{
    for (;;) {
        const TVector3f v{Uniform() * 2.0f - 1.0f, Uniform() * 2.0f - 1.0f, Uniform() * 2.0f - 1.0f};
        if (v.x * v.x + v.y * v.y + v.z * v.z <= 1.0f) return v;
    }
}

TVector3f TParticleManager::Dispersion(float amount)
{
    if (Source.DispersionMode == TSourceDispersionMode::sdmGaussian) {
        const float sigma = amount / 3.0f;
        const float x = FRandom.Normal(), y = FRandom.Normal(), z = FRandom.Normal();
        return TVector3f{x, y, z} * sigma;
    }
    return FRandom.InBall() * amount;
}

void TParticleManager::Emit()
{
    TParticle p;
    p.Position = Source.InitialPosition + Dispersion(Source.PositionDispersion);
    p.Velocity = Source.InitialVelocity + Dispersion(Source.VelocityDispersion);
    ++FEmitted;
    if (OnCreateParticle) OnCreateParticle(p);
    FParticles.push_back(p);
}

void TParticleManager::Progress(double deltaTimeSec)
{
    if (OnProgress) OnProgress(deltaTimeSec);
    const float dt = float(deltaTimeSec);
    std::erase_if(FParticles, [&](TParticle& p) {
        p.AgeSec += deltaTimeSec;
        if (p.AgeSec > LifeTimeSec) return true;
        p.Velocity = (p.Velocity + Acceleration * dt) * Friction;
        p.Position += p.Velocity * dt;
        bool kill = false;
        if (OnParticleProgress) OnParticleProgress(p, kill);
        return kill;
    });
    if (!Source.Enabled || !(Source.ParticleIntervalSec > 0.0)) {
        FTimeSinceEmissionSec = 0.0;
        return;
    }
    FTimeSinceEmissionSec += deltaTimeSec;
    while (FTimeSinceEmissionSec >= Source.ParticleIntervalSec) {
        FTimeSinceEmissionSec -= Source.ParticleIntervalSec;
        Emit();
    }
}

} // namespace quillora
