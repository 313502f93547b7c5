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

void TSprayer::SetEmitting(bool IsShooting, float BrushRadius)
{
    FPFXMan.Source.Enabled = IsShooting;
    RingOwner->GlowSprayerRing = IsShooting;
    if (IsShooting) FPFXMan.Source.PositionDispersion = BrushRadius;
}

float TSprayer::InkDropSize(const TParticle& aParticle)
{
    const float t = float(aParticle.Tag) / 255.0f * 2.0f;
    return t * t * 0.05f;
}

void TSprayer::PFXManCreateParticle(TParticle& aParticle, float Pressure, float BrushScale, float Wetness)
{
    const float r = FPFXMan.Random().Uniform();
    const float f = (1.0f + ((r - 0.5f) * 2.0f - 1.0f) * FSizeVariation) * (Pressure * BrushScale * Wetness * 5.0f + 1.0f);
    aParticle.Tag = int(std::nearbyint(f * 255.0f));
    aParticle.CreationTime = 1;
}

void TSprayer::PFXManParticleProgress(TParticle& aParticle, bool& killParticle)
{
    if (aParticle.CreationTime == -2) {
        killParticle = true;
        return;
    }
    const float s = InkDropSize(aParticle) / 4.0f;
    if (aParticle.Position.y <= -s) {
        aParticle.Position.y = -s;
        const float len = std::sqrt(aParticle.Velocity.x * aParticle.Velocity.x + aParticle.Velocity.y * aParticle.Velocity.y +
                                    aParticle.Velocity.z * aParticle.Velocity.z);
        if (len > 0.0f) aParticle.Velocity = aParticle.Velocity / len * 1e-5f;
        aParticle.Tag /= 10;
        aParticle.CreationTime = aParticle.CreationTime > 0 ? -1 : aParticle.CreationTime - 1;
    }
}

void TSprayer::PFXManProgress(double DeltaTime, const TVector3f& BrushAxis)
{
    const float len = std::sqrt(BrushAxis.x * BrushAxis.x + BrushAxis.y * BrushAxis.y + BrushAxis.z * BrushAxis.z);
    FPFXMan.Source.InitialVelocity = len > 0.0f ? BrushAxis / len * DropSpeed : TVector3f{0.0f, -DropSpeed, 0.0f};
    const TVector4f target = GlowSprayerRing ? TVector4f{1.0f, 0.0f, 0.0f, 1.0f} : TVector4f{0.0f, 0.0f, 0.0f, 1.0f};
    RingEmission += (target - RingEmission) * (2.0f * float(DeltaTime));
}

void TSprayer::Tick(double DeltaTimeSec, const TSprayerTick& tick)
{
    FTick = tick;
    FPFXMan.Source.InitialPosition = tick.SourcePos;
    if (tick.InMode) {
        PFXManProgress(DeltaTimeSec, tick.BrushAxis);
    } else {
        // Out of mode the source stays closed; drops in the air still land.
        FPFXMan.Source.Enabled = false;
    }
    FPFXMan.Progress(DeltaTimeSec);
}

std::uint64_t SprayerStrokeSeed(std::uint64_t strokeNumber, bool dripper)
{
    return 0x5350524159455253ull ^ (strokeNumber * 2 + (dripper ? 1 : 0));
}

} // namespace quillora
