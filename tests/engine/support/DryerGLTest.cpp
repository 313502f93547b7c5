// The dryer and the tilt through the simulation: which programs and values the steps get, and
// what the water does.
#include "SimTestFixture.h"
#include "engine/artwork/FactoryPaper.h"

#include "engine/support/SimSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillora {
namespace {

using enum TDryingState;
using enum TSettingId;

struct TWater {
    double Total = 0.0;
    glm::dvec2 Centroid{0.0};  // L texels, x right, y along rows
};

class DryerGL : public test::TSimSuite {
protected:
    TSimSupport* Support = nullptr;
    std::vector<bool> MoistureSeenBySteps;
    std::vector<TDryingState> DryingSeenBySteps;

    void InitSupport(int w = 96, int h = 96)
    {
        InitSim(w, h, 1, 1, [this] {
            Model->SetValue(sFrameSlider_evapor_Surf, 0.0);
            Model->SetValue(sFrameSlider_EvaporBoundary, 0.0);
            // What each step saw (this hook runs before the support's own step end).
            Sim->Stepper().OnFinishStep = [this] {
                MoistureSeenBySteps.push_back(Sim->Env.ApplyingMoistureDelta);
                DryingSeenBySteps.push_back(Sim->Env.Drying);
            };
        });
        Support = &Session->Support();
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) Sim->Stepper().Progress(1.0 / 60.0, false);
    }
    // A wet blot at the centre, the pen lifted again.
    void Blot(float radius = 1.5f, int steps = 6)
    {
        StartStroke(radius);
        Steps(steps);
        Sim->Brush.Stroking = Sim->Brush.TouchesPaper = false;
        Steps(1);
    }
    TWater Water()
    {
        TGLTexture& d0 = Sim->LBMSet().Read("Dist0Map");
        const std::vector<float> v = test::ReadFloats(d0);
        TWater w;
        glm::dvec2 m{0.0};
        for (int y = 0; y < d0.Height(); ++y)
            for (int x = 0; x < d0.Width(); ++x) {
                const std::size_t i = (std::size_t(y) * std::size_t(d0.Width()) + std::size_t(x)) * 4;
                const double water = double(v[i]) + double(v[i + 2]);
                w.Total += water;
                m += water * glm::dvec2(x, y);
            }
        if (w.Total > 0.0) w.Centroid = m / w.Total;
        return w;
    }
    std::string WaterProgramOfNextStep()
    {
        TPassTrace trace;
        Sim->SetPassTrace(&trace);
        Steps(1);
        Sim->SetPassTrace(nullptr);
        std::string all;
        for (const auto& e : trace) {
            if (e.Pass.starts_with("FBOLBMUpdate")) return e.Program;  // "#k": a part of the pass
            all += e.Pass + " ";
        }
        return "no water pass among: " + all;
    }
};

TEST_F(DryerGL, DryCompletelyRunsForOneSecondOfStepsWithTheDryingPrograms)
{
    // The same blot left a second without drying, for comparison.
    InitSupport();
    Blot();
    Steps(61);
    const double undried = Water().Total;

    InitSupport();
    Blot();
    const TWater wet = Water();
    ASSERT_GT(wet.Total, 0.0);
    Sim->Stepper().LimitToActiveRegion = false;  // the dry paper's step still shows its water program
    Support->PaperDryer.DryCompletely();
    EXPECT_TRUE(Engine->DryingFlashOn());
    EXPECT_EQ(WaterProgramOfNextStep(), "ShLBMFlowEx");
    Steps(58);
    EXPECT_TRUE(Support->PaperDryer.IsInDryCompleteState());
    Steps(1);  // the sixtieth step of 1/60 s
    EXPECT_EQ(Support->PaperDryer.DryingState(), dsNone);
    EXPECT_EQ(Sim->Env.Drying, dsNone);
    EXPECT_FALSE(Engine->DryingFlashOn());
    EXPECT_EQ(WaterProgramOfNextStep(), "ShLBMFlow");
    const TWater dry = Water();
    EXPECT_LT(dry.Total, undried * 0.5) << "drying takes water away";
    EXPECT_LT(dry.Total, wet.Total * 0.01) << "a second of drying completely leaves the paper dry";
}

TEST_F(DryerGL, GradualDryingFollowsTheEvaporationValue)
{
    // With the paper's own evaporation at 0 only the dryer takes water away: nothing at rest
    // (beyond what the flow keeps within 1 %), the gradual rate, the faster complete rate.
    double before[3] = {}, loss[3] = {};
    for (int mode = 0; mode < 3; ++mode) {
        InitSupport();
        Blot();
        before[mode] = Water().Total;
        if (mode == 1) Support->PaperDryer.DryGradually();
        if (mode == 2) Support->PaperDryer.DryCompletely();
        Steps(20);
        loss[mode] = before[mode] - Water().Total;
    }
    EXPECT_LT(std::fabs(loss[0]), 0.01 * before[0]);
    EXPECT_GT(loss[1], loss[0]);
    EXPECT_GT(loss[2], loss[1]);
}

TEST_F(DryerGL, WetWholePaperIsOneStepOfItsOwnEvenWhilePaused)
{
    InitSupport(64, 64);
    Sim->Stepper().SetSingleFrameProgress(true);  // paused
    const double before = Water().Total;
    DryingSeenBySteps.clear();
    Support->PaperDryer.WetWholePaper();
    EXPECT_EQ(DryingSeenBySteps, std::vector<TDryingState>{dsWetWholePaper});
    EXPECT_EQ(Sim->Env.Drying, dsNone);
    EXPECT_GT(Water().Total, before);
}

TEST_F(DryerGL, RewetAppliesForTenStepsThatRanAcrossAPause)
{
    InitSupport(64, 64);
    Blot(1.0f);
    Support->PaperDryer.DryCompletely();
    Steps(61);
    const double dry = Water().Total;
    MoistureSeenBySteps.clear();
    Support->PaperDryer.RewetPaintedArea(0.5f);
    Steps(4);
    Sim->Stepper().SetSingleFrameProgress(true);  // paused: ticks run no step
    for (int i = 0; i < 30; ++i) Sim->Stepper().Progress(1.0 / 60.0, false);
    EXPECT_TRUE(Support->PaperDryer.IsApplyingMoistureDelta());
    Sim->Stepper().SetSingleFrameProgress(false);
    Steps(10);
    EXPECT_EQ(std::count(MoistureSeenBySteps.begin(), MoistureSeenBySteps.end(), true), 10);
    EXPECT_EQ(MoistureSeenBySteps.size(), 14u);
    EXPECT_FALSE(Sim->Env.ApplyingMoistureDelta);
    EXPECT_GT(Water().Total, dry);
}

TEST_F(DryerGL, SpecialEffectRunsItsStepsWithTheEffectProgramsThenStops)
{
    InitSupport(64, 64);
    Sim->Stepper().LimitToActiveRegion = false;  // the blank paper's steps still show their water program
    TSFXMan& fx = Support->SFXMan;
    fx.SFXMapTextureLoaded = true;
    fx.SetSFXEnabled(TSFXInput::siSource, true);
    fx.SetMultiplier(TSFXInput::siSource, 0.5f);
    fx.SetMaxFrameCount(3);
    fx.DryPaperOnCounterStop = false;  // drying after the run would keep the extended program
    fx.SetFrameCounterEnabled(true);
    Support->UpdateEnvironment();
    std::vector<std::string> programs;
    for (int i = 0; i < 6; ++i) programs.push_back(WaterProgramOfNextStep());
    // The count passes the length at the end of the fourth step.
    EXPECT_EQ(programs, (std::vector<std::string>{"ShLBMFlowEx", "ShLBMFlowEx", "ShLBMFlowEx", "ShLBMFlowEx",
                                                  "ShLBMFlow", "ShLBMFlow"}));
    EXPECT_TRUE(fx.CounterFinished());
    EXPECT_FALSE(Sim->Env.SFXApply);
}

// A run whose control map is a source everywhere (green, the source's channel by default), with a colour map blue on the left and clear
// on the right: with the colour map on, the water takes blue pigment on the left only; off, the
// water stays clear.
TEST_F(DryerGL, TheSourceColourMapGivesTheEffectsWaterItsPigmentWhereItIsColoured)
{
    struct TPaint {
        double Amount = 0.0, Red = 0.0, Blue = 0.0;
    };
    for (const bool colourMapOn : {true, false}) {
        SCOPED_TRACE(colourMapOn ? "colour map on" : "colour map off");
        InitSupport(64, 64);
        Sim->Stepper().LimitToActiveRegion = false;
        TSFXMan& fx = Support->SFXMan;
        Support->SetEffectMap(0, TBitmap32(64, 64, 0xFF00FF00u));  // green: the source channel
        TBitmap32 colours(64, 64, 0x00000000u);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 32; ++x) colours.SetPixel(x, y, 0xFF0000FFu);
        Support->SetEffectMap(1, colours);
        fx.SrcColMapEnabled = colourMapOn;
        fx.SetSFXEnabled(TSFXInput::siSource, true);
        fx.SetMultiplier(TSFXInput::siSource, 0.5f);
        fx.SetMaxFrameCount(60);
        fx.DryPaperOnCounterStop = false;
        fx.SetFrameCounterEnabled(true);
        Support->UpdateEnvironment();
        EXPECT_EQ(Sim->Env.SrcColMapApply, colourMapOn);
        Steps(30);
        EXPECT_GT(Water().Total, 1.0) << "the source wet the paper";

        TGLTexture& paint = Sim->PaintMapSet().Read("PaintMap");
        const std::vector<float> v = test::ReadFloats(paint);
        const auto mean = [&](int x0, int x1) {
            TPaint m;
            int n = 0;
            for (int y = 4; y < paint.Height() - 4; ++y)
                for (int x = x0 * paint.Width() / 64; x < x1 * paint.Width() / 64; ++x) {
                    const std::size_t i = (std::size_t(y) * std::size_t(paint.Width()) + std::size_t(x)) * 4;
                    m.Red += v[i], m.Blue += v[i + 2], m.Amount += v[i + 3];
                    ++n;
                }
            m.Amount /= n, m.Red /= n, m.Blue /= n;
            return m;
        };
        const TPaint left = mean(4, 24), right = mean(40, 60);
        if (colourMapOn) {
            EXPECT_GT(left.Amount, 0.05) << "pigment entered under the map's colour";
            EXPECT_GT(left.Blue, left.Red + 0.1) << "and it is blue (blue light given back)";
            EXPECT_LT(right.Amount, 0.02) << "no pigment where the map is clear";
        } else {
            EXPECT_LT(left.Amount, 1e-4) << "without the colour map the water is clear";
            EXPECT_LT(right.Amount, 1e-4);
        }
    }
}

// A blot on a tilted paper: its water's centre moves along the tilt; on a level paper it stays.
TEST_F(DryerGL, TiltMovesWaterDownhillAndALevelPaperKeepsItStill)
{
    struct TCase {
        const char* Name;
        glm::vec2 Tilt;
    };
    const TCase cases[] = {{"Level", {0.0f, 0.0f}}, {"Right", {1.0f, 0.0f}}, {"Left", {-1.0f, 0.0f}}, {"Up", {0.0f, 1.0f}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        InitSupport();
        // Even paper: on a fibrous sheet the water follows the fibres a little even when level.
        TRGBAImage flat{4, 4, std::vector<std::uint8_t>(64, 128)};
        UploadImage(Sim->InputTexture("PaperHeightField"), flat, true, true);
        UploadImage(Sim->InputTexture("DisorderMap"), flat, true, false);
        Sim->PrepPaperTextureMap();
        Blot();
        const TWater start = Water();
        Support->SetTilt(c.Tilt);
        EXPECT_EQ(Sim->Env.ViewRotatedGravity, c.Tilt);
        Steps(30);
        const glm::dvec2 moved = Water().Centroid - start.Centroid;
        if (c.Tilt == glm::vec2(0.0f)) {
            EXPECT_LT(glm::length(moved), 0.05) << "moved by " << moved.x << ", " << moved.y;
        } else {
            const glm::dvec2 g(c.Tilt);
            EXPECT_GT(glm::length(moved), 0.25) << "moved by " << moved.x << ", " << moved.y;
            EXPECT_GT(glm::dot(moved, g), 0.5 * glm::length(moved)) << "moved by " << moved.x << ", " << moved.y;
        }
    }
}

} // namespace
} // namespace quillora
