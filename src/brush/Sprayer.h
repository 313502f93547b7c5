#pragma once
// TSprayer: the airbrush of sprayer mode. Ink drops leave a source at the brush's base, fly down
// the brush axis with a random spread, land on the paper and stay there two frame ticks, during
// which the footprint pass deposits them; drops in flight paint nothing. The brush panel sets
// how widely the drops scatter, how many leave per second, how much their sizes vary, and
// whether they gather at the centre. TDripper is the same with its own drops, for dripper mode.
//
// The frame clock calls Tick once per frame; every random number comes from the sprayer's
// particle manager, which SeedRandom restarts at each stroke start, so a recording replays with
// the same drops.

#include <cstdint>
#include <functional>

#include "brush/BrushGeometry.h"
#include "brush/Particles.h"

namespace quillora {

// What the brush is doing in the tick the sprayer is stepped for.
struct TSprayerTick {
    bool InMode = false;          // the brush is in this sprayer's mode (sprayer or dripper)
    float Pressure = 0.5f;        // particle pressure (GetParticlePressure)
    float BrushScale = 1.0f;      // the brush's final scale
    float Wetness = 0.5f;         // the paint load's master wetness
    TVector3f SourcePos{0.0f};    // the brush's base origin, where the drops leave
    TVector3f BrushAxis{0.0f, -1.0f, 0.0f};   // from the base toward the tip
};

class TSprayer {
public:
    TSprayer();
    virtual ~TSprayer() = default;
    TSprayer(const TSprayer&) = delete;
    TSprayer& operator=(const TSprayer&) = delete;

    // Isotropic spread and a size variation of one half.
    void Init();

    // ---- properties
    // Velocity dispersion of the drops; the source keeps four times the panel's 0..1 value.
    void SetDispersion(float v) { FPFXMan.Source.VelocityDispersion = 4 * v; }
    float Dispersion() const { return FPFXMan.Source.VelocityDispersion / 4; }
    float SourceDispersion() const { return FPFXMan.Source.VelocityDispersion; }
    // 0..1: a drop every 1 / (500 x value + 50) s (50 to 550 drops a second).
    void SetEmission(float v);
    float Emission() const { return FEmission; }
    void SetSizeVariation(float v) { FSizeVariation = v; }
    float SizeVariation() const { return FSizeVariation; }
    void SetGaussian(bool v);
    bool Gaussian() const { return FPFXMan.Source.DispersionMode == TSourceDispersionMode::sdmGaussian; }
    void SetWetness(float v) { FWetness = v; }
    float Wetness() const { return FWetness; }
    bool IsEmitting() const { return FPFXMan.Source.Enabled; }

    // The source emits while isShooting, spreading the drops' start over brushRadius. The
    // sprayer's ring glows meanwhile (the dripper's call lights the sprayer's ring too: owner).
    void SetEmitting(bool isShooting, float brushRadius);
    // Height of the source above the paper for a brush of that size: brushScale x 1.5 + 4.
    static float GetSourceHeight(float brushScale) { return brushScale * 1.5f + 4.0f; }
    // A drop's size: t x t x 0.05 with t = tag / 255 x 2.
    static float InkDropSize(const TParticle& particle);

    // ---- particle handlers
    // Size factor (1 + ((r - 0.5) x 2 - 1) x size variation) x (pressure x brushScale x wetness
    // x 5 + 1) with r uniform in [0, 1) becomes the tag (x 255, rounded); landing counter 1.
    void PFXManCreateParticle(TParticle& particle, float pressure, float brushScale, float wetness);
    // A drop that reaches the paper stops just under it, its tag a tenth; it stays two ticks.
    void PFXManParticleProgress(TParticle& particle, bool& killParticle);
    // The source aims down the brush axis at 15 units a second; the ring eases its colour.
    void PFXManProgress(double deltaTime, const TVector3f& brushAxis);

    // One frame tick: in mode, the source follows the brush and the handlers above run; the
    // drops always move, land and die. Allocates while drops are added.
    void Tick(double deltaTimeSec, const TSprayerTick& tick);
    // Restarts the random sequence (at stroke start; the same seed gives the same drops).
    void SeedRandom(std::uint64_t seed) { FPFXMan.Seed(seed); }
    static bool IsLanded(const TParticle& p) { return p.CreationTime < 0; }

    TParticleManager& PFXMan() { return FPFXMan; }
    const TParticleManager& PFXMan() const { return FPFXMan; }

    TVector2f SprayerAimTarget{0.0f};
    bool GlowSprayerRing = false;
    bool RenderingSprayerParticle = false;
    // The ring around the brush eases toward red while glowing, toward opaque black otherwise,
    // by 2 x dt a tick.
    TVector4f RingEmission{0.0f, 0.0f, 0.0f, 1.0f};
    // The sprayer whose ring SetEmitting lights (this one unless told).
    TSprayer* RingOwner = this;

private:
    TParticleManager FPFXMan;
    float FSizeVariation = 0.5f;
    float FEmission = 0.5f;
    float FWetness = 0.5f;
    TSprayerTick FTick;   // the inputs of the running tick, for the creation handler
};

// The dripper: the sprayer's behaviour with its own drops, stepped in dripper mode.
class TDripper : public TSprayer {};

// The seed of a stroke's drops: the stroke's number since the painting began, one sequence for
// the sprayer and another for the dripper.
std::uint64_t SprayerStrokeSeed(std::uint64_t strokeNumber, bool dripper);

} // namespace quillora
