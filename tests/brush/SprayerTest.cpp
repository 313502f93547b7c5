// The sprayer's drops: how many leave, how big, where they land, how long they stay, and that a
// seeded run repeats exactly.
#include "brush/Sprayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace quillora {
namespace {

constexpr double Tick = 1.0 / 60.0;

TSprayerTick Held(float pressure = 0.5f, float height = 5.0f)
{
    TSprayerTick t;
    t.InMode = true;
    t.Pressure = pressure;
    t.BrushScale = 1.0f;
    t.Wetness = 0.5f;
    t.SourcePos = {0.0f, height, 0.0f};
    t.BrushAxis = {0.0f, -1.0f, 0.0f};
    return t;
}

// Sprays for `ticks` ticks with the source open, then lets every drop land and go.
void Spray(TSprayer& s, int ticks, const TSprayerTick& tick, float brushRadius = 0.1f)
{
    for (int i = 0; i < ticks; ++i) {
        s.SetEmitting(true, brushRadius);
        s.Tick(Tick, tick);
    }
}

struct TEmissionCase {
    const char* Name;
    float Emission;
    double IntervalSec;
};

class SprayerEmission : public ::testing::TestWithParam<TEmissionCase> {};

TEST_P(SprayerEmission, IntervalAndDropsInOneSecond)
{
    const TEmissionCase& c = GetParam();
    TSprayer s;
    s.SetEmission(c.Emission);
    EXPECT_DOUBLE_EQ(s.PFXMan().Source.ParticleIntervalSec, c.IntervalSec);
    Spray(s, 60, Held());
    const double expected = 1.0 / c.IntervalSec;
    EXPECT_NEAR(double(s.PFXMan().EmittedCount()), expected, 1.0);
}

const TEmissionCase EmissionCases[] = {
    {"Zero", 0.0f, 1.0 / 50.0},
    {"Half", 0.5f, 1.0 / 300.0},
    {"Full", 1.0f, 1.0 / 550.0},
};
INSTANTIATE_TEST_SUITE_P(Rates, SprayerEmission, ::testing::ValuesIn(EmissionCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Sprayer, ClosedSourceEmitsNothingAndForgetsItsTime)
{
    TSprayer s;
    s.SetEmission(0.0f);   // a drop every 1/50 s: more than a tick
    s.SetEmitting(false, 0.1f);
    for (int i = 0; i < 60; ++i) s.Tick(Tick, Held());
    EXPECT_EQ(s.PFXMan().EmittedCount(), 0);
    EXPECT_FALSE(s.IsEmitting());
    // Out of its mode the sprayer keeps its source shut even when told to emit.
    TSprayerTick off = Held();
    off.InMode = false;
    s.SetEmitting(true, 0.1f);
    s.Tick(Tick, off);
    EXPECT_EQ(s.PFXMan().EmittedCount(), 0);
}

// With pressure, scale and wetness all 0 the size factor lies in (1 - 2 x variation, 1].
TEST(Sprayer, SizeFactorWithoutPressure)
{
    for (float variation : {0.0f, 0.25f, 0.5f}) {
        TSprayer s;
        s.SetSizeVariation(variation);
        for (int i = 0; i < 500; ++i) {
            TParticle p;
            s.PFXManCreateParticle(p, 0.0f, 0.0f, 0.0f);
            EXPECT_GE(p.Tag, int(std::floor((1.0f - 2.0f * variation) * 255.0f))) << variation;
            EXPECT_LE(p.Tag, 255) << variation;
            EXPECT_EQ(p.CreationTime, 1);
        }
    }
    // A loaded, pressed brush makes bigger drops.
    TSprayer s;
    s.SetSizeVariation(0.0f);
    TParticle p;
    s.PFXManCreateParticle(p, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(p.Tag, 6 * 255);
}

// A drop of tag 255 has size 0.2, lands once it reaches -0.05, shrinks to tag 25 and stays two
// ticks before it goes.
TEST(Sprayer, DropLandsAndStaysTwoTicks)
{
    TSprayer s;
    TParticle p;
    p.Tag = 255;
    p.CreationTime = 1;
    EXPECT_FLOAT_EQ(TSprayer::InkDropSize(p), 0.2f);
    p.Position = {0.3f, -0.049f, 0.0f};
    p.Velocity = {0.0f, -15.0f, 0.0f};
    bool kill = false;
    s.PFXManParticleProgress(p, kill);
    EXPECT_FALSE(TSprayer::IsLanded(p));
    EXPECT_EQ(p.Tag, 255);

    p.Position.y = -0.06f;
    s.PFXManParticleProgress(p, kill);
    EXPECT_TRUE(TSprayer::IsLanded(p));
    EXPECT_FALSE(kill);
    EXPECT_EQ(p.Tag, 25);
    EXPECT_EQ(p.CreationTime, -1);
    EXPECT_FLOAT_EQ(p.Position.y, -0.05f);
    EXPECT_NEAR(p.Velocity.y, -1e-5f, 1e-9f);
    EXPECT_FLOAT_EQ(p.Position.x, 0.3f);

    s.PFXManParticleProgress(p, kill);
    EXPECT_EQ(p.CreationTime, -2);
    EXPECT_EQ(p.Tag, 2);
    EXPECT_FALSE(kill);
    s.PFXManParticleProgress(p, kill);
    EXPECT_TRUE(kill);
}

// Drops fly down the brush axis and land within the dispersion: the source's spread (the brush
// radius) plus the velocity spread over the time of flight. Gaussian spread gathers them nearer
// the centre.
TEST(Sprayer, DropsLandWithinTheDispersion)
{
    double mean[2] = {0, 0};
    for (bool gaussian : {false, true}) {
        TSprayer s;
        s.SetDispersion(0.5f);
        s.SetGaussian(gaussian);
        const float radius = 0.1f, height = 5.0f;
        double sum = 0;
        int landed = 0;
        float maxReach = 0;
        for (int i = 0; i < 90; ++i) {
            s.SetEmitting(i < 30, radius);
            s.Tick(Tick, Held(0.5f, height));
            for (const TParticle& p : s.PFXMan().Particles()) {
                if (p.CreationTime != -1) continue;
                const float r = std::hypot(p.Position.x, p.Position.z);
                maxReach = std::max(maxReach, r);
                sum += r;
                ++landed;
            }
        }
        EXPECT_EQ(landed, s.PFXMan().EmittedCount()) << "every drop lands, once";
        EXPECT_EQ(s.PFXMan().Count(), 0) << "and goes";
        // Isotropic spread stays within the balls; the gaussian one (deviation a third of the
        // dispersion) within four and a half deviations.
        const float spread = gaussian ? 1.5f : 1.0f;
        const float speedDown = 15.0f - s.SourceDispersion() * spread;
        // The drops fall to a little under the paper: a quarter of their size at most.
        const float fall = height + radius * spread + 0.3f;
        const float bound = radius * spread + s.SourceDispersion() * spread * fall / speedDown;
        EXPECT_LE(maxReach, bound) << (gaussian ? "gaussian" : "isotropic");
        EXPECT_GT(maxReach, 0.3f * bound) << "the drops do spread";
        mean[gaussian ? 1 : 0] = sum / landed;
    }
    EXPECT_LT(mean[1], 0.85 * mean[0]);
}

TEST(Sprayer, SeededRunsRepeatBitForBit)
{
    auto run = [](std::uint64_t seed) {
        TSprayer s;
        s.SeedRandom(seed);
        std::vector<TParticle> all;
        for (int i = 0; i < 40; ++i) {
            s.SetEmitting(true, 0.1f);
            TSprayerTick t = Held(0.3f + 0.01f * float(i));
            t.SourcePos.x = 0.02f * float(i);
            s.Tick(Tick, t);
            all.insert(all.end(), s.PFXMan().Particles().begin(), s.PFXMan().Particles().end());
        }
        return all;
    };
    const std::vector<TParticle> a = run(SprayerStrokeSeed(1, false)), b = run(SprayerStrokeSeed(1, false));
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(TParticle)), 0);
    const std::vector<TParticle> c = run(SprayerStrokeSeed(2, false));
    const std::size_t n = std::min(a.size(), c.size());
    EXPECT_NE(std::memcmp(a.data(), c.data(), n * sizeof(TParticle)), 0) << "another stroke, other drops";
    EXPECT_NE(SprayerStrokeSeed(1, false), SprayerStrokeSeed(1, true));
}

TEST(Sprayer, RingGlowsWhileEmittingAndTheDripperLightsTheSprayers)
{
    TSprayer sprayer;
    TDripper dripper;
    dripper.RingOwner = &sprayer;
    dripper.SetEmitting(true, 0.1f);
    EXPECT_TRUE(sprayer.GlowSprayerRing);
    EXPECT_FALSE(dripper.GlowSprayerRing);
    for (int i = 0; i < 30; ++i) sprayer.PFXManProgress(Tick, {0.0f, -1.0f, 0.0f});
    EXPECT_GT(sprayer.RingEmission.r, 0.6f);
    EXPECT_FLOAT_EQ(sprayer.RingEmission.a, 1.0f);
    // The source aims down the brush axis at 15 units a second.
    sprayer.PFXManProgress(Tick, {0.0f, -2.0f, 0.0f});
    EXPECT_FLOAT_EQ(sprayer.PFXMan().Source.InitialVelocity.y, -15.0f);
    sprayer.SetEmitting(false, 0.1f);
    for (int i = 0; i < 60; ++i) sprayer.PFXManProgress(Tick, {0.0f, -1.0f, 0.0f});
    EXPECT_LT(sprayer.RingEmission.r, 0.2f);
}

} // namespace
} // namespace quillora
