#include "brush/Sprayer.h"

#include <cmath>

namespace quillora {

namespace {

constexpr float DropSpeed = 15.0f;   // scene units a second down the brush axis

} // namespace

TSprayer::TSprayer()
{
    Init();
    SetEmission(FEmission);
    SetDispersion(0.5f);
    FPFXMan.OnCreateParticle = [this](TParticle& p) { PFXManCreateParticle(p, FTick.Pressure, FTick.BrushScale, FTick.Wetness); };
    FPFXMan.OnParticleProgress = [this](TParticle& p, bool& kill) { PFXManParticleProgress(p, kill); };
}

void TSprayer::Init()
{
    FPFXMan.Source.DispersionMode = TSourceDispersionMode::sdmIsotropic;
    FSizeVariation = 0.5f;
}

void TSprayer::SetEmission(float v)
{
    FEmission = v;
    FPFXMan.Source.ParticleIntervalSec = 1.0 / (double(v) * 500.0 + 50.0);
}

void TSprayer::SetGaussian(bool v)
{
    FPFXMan.Source.DispersionMode = v ? TSourceDispersionMode::sdmGaussian : TSourceDispersionMode::sdmIsotropic;
}

void TSprayer::SetEmitting(bool isShooting, float brushRadius)
{
    FPFXMan.Source.Enabled = isShooting;
    RingOwner->GlowSprayerRing = isShooting;
    if (isShooting) FPFXMan.Source.PositionDispersion = brushRadius;
}

float TSprayer::InkDropSize(const TParticle& particle)
{
    const float t = float(particle.Tag) / 255.0f * 2.0f;
    return t * t * 0.05f;
}

void TSprayer::PFXManCreateParticle(TParticle& particle, float pressure, float brushScale, float wetness)
{
    const float r = FPFXMan.Random().Uniform();
    const float f = (1.0f + ((r - 0.5f) * 2.0f - 1.0f) * FSizeVariation) * (pressure * brushScale * wetness * 5.0f + 1.0f);
    particle.Tag = int(std::nearbyint(f * 255.0f));
    particle.CreationTime = 1;
}

void TSprayer::PFXManParticleProgress(TParticle& particle, bool& killParticle)
{
    if (particle.CreationTime == -2) {
        killParticle = true;
        return;
    }
    const float s = InkDropSize(particle) / 4.0f;
    if (particle.Position.y <= -s) {
        particle.Position.y = -s;
        const float len = std::sqrt(particle.Velocity.x * particle.Velocity.x + particle.Velocity.y * particle.Velocity.y +
                                    particle.Velocity.z * particle.Velocity.z);
        if (len > 0.0f) particle.Velocity = particle.Velocity / len * 1e-5f;
        particle.Tag /= 10;
        particle.CreationTime = particle.CreationTime > 0 ? -1 : particle.CreationTime - 1;
    }
}

void TSprayer::PFXManProgress(double deltaTime, const TVector3f& brushAxis)
{
    const float len = std::sqrt(brushAxis.x * brushAxis.x + brushAxis.y * brushAxis.y + brushAxis.z * brushAxis.z);
    FPFXMan.Source.InitialVelocity = len > 0.0f ? brushAxis / len * DropSpeed : TVector3f{0.0f, -DropSpeed, 0.0f};
    const TVector4f target = GlowSprayerRing ? TVector4f{1.0f, 0.0f, 0.0f, 1.0f} : TVector4f{0.0f, 0.0f, 0.0f, 1.0f};
    RingEmission += (target - RingEmission) * (2.0f * float(deltaTime));
}

void TSprayer::Tick(double deltaTimeSec, const TSprayerTick& tick)
{
    FTick = tick;
    FPFXMan.Source.InitialPosition = tick.SourcePos;
    if (tick.InMode) {
        PFXManProgress(deltaTimeSec, tick.BrushAxis);
    } else {
        // Out of mode the source stays closed; drops in the air still land.
        FPFXMan.Source.Enabled = false;
    }
    FPFXMan.Progress(deltaTimeSec);
}

std::uint64_t SprayerStrokeSeed(std::uint64_t strokeNumber, bool dripper)
{
    return 0x5350524159455253ull ^ (strokeNumber * 2 + (dripper ? 1 : 0));
}

} // namespace quillora
