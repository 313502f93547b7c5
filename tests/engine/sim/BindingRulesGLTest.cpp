// Rules of the step programs' handlers, read back from the driver: each handler is bound on a
// stand-in that declares exactly the uniforms of the component's own programs and uses them all.
#include "SimTestFixture.h"

#include "engine/sim/LaidPigment.h"
#include "engine/gpu/ShaderResources.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using enum TSettingId;

// A test sets simulation or model state, calls Bind, then reads what the handler wrote through
// Uniform. InitSim must come first, because Bind takes the shader from Sim. Some handlers change
// state as they bind, so the number and order of Bind calls is part of what a test checks.
class BindingRules : public test::TSimSuite {
protected:
    std::unique_ptr<test::TBindingProbe> Probe;
    void Bind(const char* component)
    {
        const TShaderComponentInfo* row = FindShaderComponent(component);
        ASSERT_NE(row, nullptr);
        if (!Probe) Probe = std::make_unique<test::TBindingProbe>();
        Probe->Bind(Sim->Shader(component),
                    test::DeclaredUniforms({ShaderResourceText(row->Vertex), ShaderResourceText(row->Fragment)}));
    }
    glm::vec4 Uniform(const char* name) { return Probe->Uniform(name); }
    void TearDown() override
    {
        // The probe outlives single binds, so it is released here while the base fixture is still
        // whole.
        Probe.reset();
        TSimSuite::TearDown();
    }
};

TEST_F(BindingRules, PatchModeCyclesOverPairsOfSteps)
{
    // The uniform holds the patch number divided by 1000, hence the scaling and rounding. The
    // number is (step / 2) % 8 + 1: step 15 gives 8 and step 16 gives 1 again, so 18 steps show a
    // full cycle and its wrap.
    InitSim();
    std::vector<int> patch;
    for (int step = 0; step < 18; ++step) {
        Sim->Stepper().StepCount = step;
        Bind("ShColorFlow2");
        patch.push_back(int(std::lround(Uniform("uPMode").y * 1000.0f)));
    }
    EXPECT_EQ(patch, (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 1, 1}));
    // StepCount is still 17, where the cycle gives 1, so a 5 can come only from the setting.
    Model->SetValue(sSpinEdit_PatchIndex, 5);
    Bind("ShColorFlow2");
    EXPECT_EQ(std::lround(Uniform("uPMode").y * 1000.0f), 5);
}

TEST_F(BindingRules, StainIsZeroWhileThePusherIsActive)
{
    InitSim();
    Model->SetValue(sFrameImageSlider_Stain_fr_Bottom, 0.5);
    Bind("ShColorFlow2");
    // With the slider at 0.5 this is 0.5 * 0.0045 + 0.0005 = 0.00275. The pusher must clear the
    // constant 0.0005 as well, not just the slider's share.
    EXPECT_NEAR(Uniform("uStain").x, float(Model->Value(sFrameImageSlider_Stain_fr_Bottom)) * 0.0045f + 0.0005f, 1e-7f);
    Sim->Brush.PusherMode = true;
    Bind("ShColorFlow2");
    EXPECT_EQ(Uniform("uStain"), glm::vec4(0.0f));
}

TEST_F(BindingRules, AggregateUpdatesEveryFifthStepOrAsThePusherBoxSays)
{
    InitSim();
    std::vector<int> update;
    for (int step = 0; step < 11; ++step) {
        Sim->Stepper().StepCount = step;
        Bind("ShLBMFlow");
        update.push_back(int(Uniform("uAggreUpdate").x));
    }
    EXPECT_EQ(update, (std::vector<int>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    Sim->Brush.PusherMode = true;
    // Step 1 is off the five-step cycle, so an update here can come only from the box.
    Sim->Stepper().StepCount = 1;
    for (bool box : {false, true}) {
        Model->SetChecked(sCheckBox_PusherUpdatesAggre, box);
        Bind("ShLBMFlowEx");
        EXPECT_EQ(Uniform("uAggreUpdate").x, box ? 1.0f : 0.0f);
    }
}

TEST_F(BindingRules, EffectsOffGiveZeroEffectVectorsToTheExtendedWetMask)
{
    InitSim();
    // Both vectors are non-zero before the bind, so the zeros read back show that the handler
    // holds them back until SFXApply is set.
    Sim->Env.SFXChannels = glm::vec4(1.0f);
    Sim->Env.SFXSourceSink = glm::vec4(2.0f);
    Bind("ShMaskEvolveEx");
    EXPECT_EQ(Uniform("uSFXk"), glm::vec4(0.0f));
    EXPECT_EQ(Uniform("uSFXs"), glm::vec4(0.0f));
    Sim->Env.SFXApply = true;
    Bind("ShMaskEvolveEx");
    EXPECT_EQ(Uniform("uSFXk"), glm::vec4(1.0f));
    EXPECT_EQ(Probe->SamplerTexture("tSFX"), Sim->MLSFX().At(0).Texture().Handle());
}

// A synchronisation step hands its values to the first wet-mask bind only.
TEST_F(BindingRules, WetMaskSynchronisationIsConsumedByOneBind)
{
    InitSim();
    Sim->Stepper().WetMaskSyncStep = true;
    Bind("ShMaskEvolve");
    EXPECT_EQ(Uniform("uSync").x, Model->ValueF(sFrameSlider_WetMask_Sync_Thres));
    // The handler itself clears the flag, so a second bind in the same step gets zeros.
    EXPECT_FALSE(Sim->Stepper().WetMaskSyncStep);
    Bind("ShMaskEvolve");
    EXPECT_EQ(Uniform("uSync"), glm::vec4(0.0f));
}

// The first footprint of a stroke takes the colour at the eased position; later ones move 15 %.
TEST_F(BindingRules, FootprintColourEasesAlongTheBristles)
{
    InitSim();
    // Black of an amount that rises along the bristles; the programs get the pigment laid for it.
    Sim->Brush.ColorAt = [](float p) { return glm::vec4(0.0f, 0.0f, 0.0f, p); };
    // Alpha equals the position along the bristles, so the w channel shows which position was
    // sampled.
    Sim->Brush.LowestPtColorIndex = 0.0f;  // toward position 0.5
    Sim->FootprintColorResetRequest = true;
    auto laid = [&](float amount) { return LaidPigment(glm::vec4(0.0f, 0.0f, 0.0f, amount), Sim->Env.ArtworkAlphaMode).w; };
    Bind("ShFootprint");
    const float p1 = 0.5f * 0.15f;
    EXPECT_NEAR(Uniform("uFootprintColor").w, laid(p1), 1e-6f);
    // The dry-mask pass, which runs first in a step, lays the colour as it stands.
    Bind("ShDryMask");
    EXPECT_NEAR(Uniform("uFootprintColor").w, laid(p1), 1e-6f);
    Bind("ShFootprint");
    // Two easings are chained. The position goes from 0.075 to 0.075 + 0.425 * 0.15 = 0.13875,
    // then the colour moves 15 % of the way there, to about 0.08456. Had the dry-mask bind
    // advanced either one, this value would differ.
    const float p2 = p1 + (0.5f - p1) * 0.15f;
    EXPECT_NEAR(Uniform("uFootprintColor").w, laid(p1 + (p2 - p1) * 0.15f), 1e-6f);
}

struct TWetnessCase { const char* Name; float Wetness; bool Eraser, Lite; float Expected; };
std::ostream& operator<<(std::ostream& os, const TWetnessCase& c) { return os << c.Name; }
class FootprintWetness : public test::TSimSuiteWithParam<TWetnessCase> {};
TEST_P(FootprintWetness, NewStrokeWetnessReachesTheProgram)
{
    const TWetnessCase& c = GetParam();
    // Lite mode is switched on inside the callback given to InitSim, and the shaders for the mode
    // are loaded before the handler is looked up.
    InitSim(96, 64, 1, 1, [&] {
        if (c.Lite) Engine->SetSystemMode(TSystemMode::smLite);
    });
    Sim->LoadShadersForLiteMode();
    Sim->Brush.WetnessOrStrength = c.Wetness;
    Sim->Brush.EraserControl = c.Eraser ? TEraserControl::ecErase : TEraserControl::ecOff;
    const char* component = c.Lite ? "ShFootprintS" : "ShFootprint";
    test::TBindingProbe probe;
    const TShaderComponentInfo* row = FindShaderComponent(component);
    probe.Bind(Sim->Shader(component), test::DeclaredUniforms({ShaderResourceText(row->Vertex), ShaderResourceText(row->Fragment)}));
    // The eraser case expects 0.25 + 10 + 0.1 = 10.35, where neighbouring floats lie about 9.5e-7
    // apart, so the tolerance leaves room for one rounding step.
    EXPECT_NEAR(probe.Uniform("ws").x, c.Expected, 1e-6f);
}
// Zero wetness must arrive below zero, by 0.1 in the full program but only 0.0001 in the lite one.
const TWetnessCase WetnessCases[] = {
    {"DryBrushFull", 0.0f, false, false, -0.1f},
    {"DryBrushLite", 0.0f, false, true, -0.0001f},
    {"Eraser", 0.25f, true, false, 0.25f + 10.0f + 0.1f},
};
// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Brushes, FootprintWetness, ::testing::ValuesIn(WetnessCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
