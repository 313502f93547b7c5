// The paper panel's getters and the rules its main sliders apply.
#include "params/PaperMaterial.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace quillora {
namespace {

using enum TSettingId;

// Name does double duty: it is the suffix of the generated test's name, so it must be unique in
// its table and hold only letters, digits or underscores, and operator<< prints it when a case
// fails. The other case tables here follow the same rule.
struct THindranceCase { const char* Name; double Slider; float Expected; };
std::ostream& operator<<(std::ostream& os, const THindranceCase& c) { return os << c.Name; }
// The slider is divided by three and then cubed: 0.6 gives 0.2, and 0.2 cubed is 0.008. The top of
// the range therefore gives 1/27, not 1.
const THindranceCase HindranceCases[] = {
    {"Zero", 0.0, 0.0f},
    {"PointSix", 0.6, 0.008f},
    {"Top", 1.0, 1.0f / 27.0f},
    {"Half", 0.5, float(0.5 * 0.5 * 0.5 / 27.0)},
};
class PaperHindranceBase : public ::testing::TestWithParam<THindranceCase> {};
TEST_P(PaperHindranceBase, IsTheCubeOfAThird)
{
    TSettingsModel m;
    m.SetValue(sFrameSlider_Hindrance_Base, GetParam().Slider);
    EXPECT_FLOAT_EQ(GetHindranceBase(m), GetParam().Expected);
}
INSTANTIATE_TEST_SUITE_P(Values, PaperHindranceBase, ::testing::ValuesIn(HindranceCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TDarkeningCase {
    const char* Name;
    bool Darkening, Trimming, Gradual;
    glm::vec3 Expected;  // darkening 0.15, width 1.05, threshold 0.3 (the defaults)
};
std::ostream& operator<<(std::ostream& os, const TDarkeningCase& c) { return os << c.Name; }
// The first component needs both Darkening and Trimming, and either one off makes it 0. The width
// stays 1.05 in each row. The third component depends on Gradual alone: 0.97 when on, a flat 2
// when off, whatever the threshold.
const TDarkeningCase DarkeningCases[] = {
    {"AllOn", true, true, true, {1.5f, 1.05f, 0.97f}},
    {"TrimmingOffGivesNoDarkening", true, false, true, {0.0f, 1.05f, 0.97f}},
    {"DarkeningOff", false, true, true, {0.0f, 1.05f, 0.97f}},
    {"GradualOffGivesTwo", true, true, false, {1.5f, 1.05f, 2.0f}},
};
class PaperBoundaryDarkening : public ::testing::TestWithParam<TDarkeningCase> {};
TEST_P(PaperBoundaryDarkening, FollowsItsSwitches)
{
    const TDarkeningCase& c = GetParam();
    TSettingsModel m;
    // All three switches are set outright, so the rows don't depend on the checkbox defaults. The
    // sliders are left alone because the expected numbers are worked out from their defaults.
    m.SetChecked(sCheckBox_BoundaryDarkening, c.Darkening);
    m.SetChecked(sCheckBox_boundaryTrimming, c.Trimming);
    m.SetChecked(sCheckBox_Darken_Gradual, c.Gradual);
    const glm::vec3 d = GetBoundaryDarkening(m);
    EXPECT_FLOAT_EQ(d.x, c.Expected.x);
    EXPECT_FLOAT_EQ(d.y, c.Expected.y);
    EXPECT_FLOAT_EQ(d.z, c.Expected.z);
}
INSTANTIATE_TEST_SUITE_P(Switches, PaperBoundaryDarkening, ::testing::ValuesIn(DarkeningCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TSamplingCase { const char* Name; bool Enabled, Vary; glm::vec4 Dry4, Dry4x; };
std::ostream& operator<<(std::ostream& os, const TSamplingCase& c) { return os << c.Name; }
// The two switches act separately. Enabled off zeroes Dry4 but leaves Dry4x as it was. Vary off
// repeats the first delta, 1.1, in all four places, while the weights become 1 rather than
// repeating their own first value, 1.2.
const TSamplingCase SamplingCases[] = {
    {"VaryEnabled", true, true, {1.1f, 1.4f, 0.9f, 0.7f}, {1.2f, 0.8f, 0.7f, 1.3f}},
    {"NoVaryRepeatsFirst", true, false, glm::vec4(1.1f), glm::vec4(1.0f)},
    {"DisabledZeroesDeltasOnly", false, true, glm::vec4(0.0f), {1.2f, 0.8f, 0.7f, 1.3f}},
    {"DisabledNoVary", false, false, glm::vec4(0.0f), glm::vec4(1.0f)},
};
class PaperFBSampling : public ::testing::TestWithParam<TSamplingCase> {};
TEST_P(PaperFBSampling, DeltasAndWeights)
{
    const TSamplingCase& c = GetParam();
    TSettingsModel m;
    m.SetChecked(sCheckBox_FB_SDF_Sample_Delta, c.Enabled);
    m.SetChecked(sCheckBox_SDF_Dry_Sample_Vary, c.Vary);
    // The vectors are compared exactly, component by component, so a getter that reached 1.1 by
    // rounded arithmetic could fail here.
    EXPECT_EQ(GetFBSamplingDry4(m), c.Dry4);
    EXPECT_EQ(GetFBSamplingDry4x(m), c.Dry4x);
}
INSTANTIATE_TEST_SUITE_P(Switches, PaperFBSampling, ::testing::ValuesIn(SamplingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The main sliders are moved the way a user moves them; the rules object keeps
// the fine controls in step.
struct TRuleCase {
    const char* Name;
    // Runs after the rules object is attached, and may move several sliders where the order or an
    // earlier state matters.
    std::function<void(TSettingsModel&)> Move;
    TSettingId Target;
    double Expected;
    // True when Expected is a position within the target slider's range, false when it is the
    // slider's plain value.
    bool Normalized;
};
std::ostream& operator<<(std::ostream& os, const TRuleCase& c) { return os << c.Name; }
const TRuleCase RuleCases[] = {
    {"RoughnessOneEvaporation", [](TSettingsModel& m) { m.SetValue(sFrameImageSlider_Boundary_Roughness, 1.0); },
     sFrameSlider_EvaporBoundary, 0.8, false},
    {"RoughnessOnePinsDisorder", [](TSettingsModel& m) { m.SetValue(sFrameImageSlider_Boundary_Roughness, 1.0); },
     sFrameSlider_Pinning_Disorder, 0.03, false},
    {"RoughnessBelowOneEvaporation", [](TSettingsModel& m) { m.SetValue(sFrameImageSlider_Boundary_Roughness, 0.99); },
     sFrameSlider_EvaporBoundary, 1.2, false},
    {"RoughnessBelowOneNoDisorder",
     [](TSettingsModel& m) {
         // Going to 1 first raises the disorder to 0.03. Without this step the expected 0 would
         // just be the untouched default and would not show that the rule resets it.
         m.SetValue(sFrameImageSlider_Boundary_Roughness, 1.0);
         m.SetValue(sFrameImageSlider_Boundary_Roughness, 0.99);
     },
     sFrameSlider_Pinning_Disorder, 0.0, false},
    {"RoughnessSetsRougherDegree", [](TSettingsModel& m) { m.SetValue(sFrameImageSlider_Boundary_Roughness, 0.8); },
     sFrameSlider_Rougher_Degree, 0.2, false},
    {"AbsorbanceSetsPinningBase", [](TSettingsModel& m) { m.SetValue(sFrameImageSlider_Absorbance, 0.3); },
     sFrameSlider_Pinning_Base, 0.7, true},
    {"AbsorbanceUsesRoughnessValue",
     [](TSettingsModel& m) {
         // Absorbance moves last, so its rule decides the result: 1.2 - 0.1 - 0.1 = 1.0.
         m.SetValue(sFrameImageSlider_Boundary_Roughness, 0.25);
         m.SetValue(sFrameImageSlider_Absorbance, 0.75);
     },
     sFrameSlider_EvaporBoundary, 1.2 - 0.4 * 0.25 - 0.4 * 0.25, false},
    {"RoughnessUsesAbsorbance",
     [](TSettingsModel& m) {
         // The reverse order: roughness moves last and is at 1, so its full 0.4 comes off along
         // with 0.1 for absorbance, leaving 0.7.
         m.SetValue(sFrameImageSlider_Absorbance, 0.75);
         m.SetValue(sFrameImageSlider_Boundary_Roughness, 1.0);
     },
     sFrameSlider_EvaporBoundary, 1.2 - 0.4 - 0.4 * 0.25, false},
    {"DarkeningHalf",
     [](TSettingsModel& m) {
         m.SetValue(sFrameImageSlider_Boundary_Darkening, 0.4);  // 0.5 is the default: move away first
         // The curve has a bend at the middle: up to 0.5 the result is 0.3 times the slider (0.25
         // gives 0.075, 0.5 gives 0.15), and the upper half climbs from 0.15 to 1.
         m.SetValue(sFrameImageSlider_Boundary_Darkening, 0.5);
     },
     sFrameSlider_BoundaryDarkening, 0.15, true},
    {"DarkeningFull", [](TSettingsModel& m) { m.SetValue(sFrameImageSlider_Boundary_Darkening, 1.0); },
     sFrameSlider_BoundaryDarkening, 1.0, true},
    {"DarkeningQuarter", [](TSettingsModel& m) { m.SetValue(sFrameImageSlider_Boundary_Darkening, 0.25); },
     sFrameSlider_BoundaryDarkening, 0.075, true},
    {"ViscositySetsHindranceBase", [](TSettingsModel& m) { m.SetValue(sFrameImageSlider_Viscosity, 0.6); },
     sFrameSlider_Hindrance_Base, 0.6, false},
    {"HindranceBaseSetsViscosity", [](TSettingsModel& m) { m.SetValue(sFrameSlider_Hindrance_Base, 0.45); },
     sFrameImageSlider_Viscosity, 0.45, false},
};
class PaperRules : public ::testing::TestWithParam<TRuleCase> {};
TEST_P(PaperRules, MainSliderSetsFineControl)
{
    const TRuleCase& c = GetParam();
    TSettingsModel m;
    // The rules must be attached before the move, since they react to changes. Declared after the
    // model, they are also destroyed before it.
    TPaperMaterialRules rules(m);
    c.Move(m);
    const double got = c.Normalized ? NormalizedValue(m, c.Target) : m.Value(c.Target);
    EXPECT_NEAR(got, c.Expected, 1e-9);
}
INSTANTIATE_TEST_SUITE_P(Rules, PaperRules, ::testing::ValuesIn(RuleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A plain test, reported under PaperRules, while the table's cases appear under Rules/PaperRules;
// a filter of PaperRules.* runs only the plain ones.
TEST(PaperRules, LinkedSlidersSettleAfterOneRoundTrip)
{
    TSettingsModel m;
    TPaperMaterialRules rules(m);
    int viscosity = 0, hindrance = 0;
    // Each comparison adds 1 for a matching id and 0 otherwise, so the counters hold the number of
    // notifications per slider.
    m.Subscribe([&](TSettingId id, double) {
        viscosity += id == sFrameImageSlider_Viscosity;
        hindrance += id == sFrameSlider_Hindrance_Base;
    });
    // Viscosity sets hindrance, whose own rule sets viscosity back to the same 0.6. One
    // notification each shows that this return write ends the chain instead of starting another
    // round.
    m.SetValue(sFrameImageSlider_Viscosity, 0.6);
    EXPECT_EQ(viscosity, 1);
    EXPECT_EQ(hindrance, 1);
    EXPECT_FLOAT_EQ(GetHindranceBase(m), 0.008f);
}

TEST(PaperRules, NoRulesAfterTheRulesObjectIsGone)
{
    TSettingsModel m;
    { TPaperMaterialRules rules(m); }
    // With the rules still attached this move would set the disorder to 0.03, so the 0 below shows
    // that destroying them ended their hold on the model.
    m.SetValue(sFrameImageSlider_Boundary_Roughness, 1.0);
    EXPECT_EQ(m.Value(sFrameSlider_Pinning_Disorder), 0.0);
}

// Values the engine keeps from pushed sliders start from the sliders' defaults,
// not from zero, before anyone touches a slider.
TEST(PaperDefaults, CopiesHoldTheDefaultsBeforeAnyChange)
{
    // Const and without a rules object, so the results can come only from the model's defaults.
    const TSettingsModel m;
    EXPECT_FLOAT_EQ(PigmentHindranceFactor(m), 0.3f * 0.32f);
    EXPECT_FLOAT_EQ(EvaporationBoundary(m), 0.005f);
    EXPECT_FLOAT_EQ(EvaporationSurface(m), 0.0f);
}

struct TStreakCase { const char* Name; std::function<void(TSettingsModel&)> Set; TStreakInputs In; glm::vec2 Expected; };
std::ostream& operator<<(std::ostream& os, const TStreakCase& c) { return os << c.Name; }
// AdvectWithNoise off zeroes the second factor, Streak_Enhancement off the first. The old format
// ignores the scales: 0.005 stays 0.005 despite the 3. The new one multiplies by 0.17 and by each
// factor's own scale, giving 0.0034 for both; swapped scales would give 0.0068 and 0.0017.
const TStreakCase StreakCases[] = {
    {"OldFormatPerturb", [](TSettingsModel& m) { m.SetChecked(sCheckBox_AdvectWithNoise, false); }, {false, 3.0f, 3.0f},
     {0.005f, 0.0f}},
    {"OldFormatBoth", [](TSettingsModel&) {}, {false, 3.0f, 3.0f}, {0.005f, 0.0025f}},
    {"NewFormatScaled", [](TSettingsModel&) {}, {true, 2.0f, 4.0f}, {0.01f * 0.17f * 2.0f, 0.005f * 0.17f * 4.0f}},
    {"NewFormatScaleAdjustOff", [](TSettingsModel& m) { m.SetChecked(sCheckBox_Enhancement_ScaleAdjusted_Enabled, false); },
     {true, 2.0f, 4.0f}, {0.01f * 0.17f, 0.005f * 0.17f}},
    {"PerturbOff", [](TSettingsModel& m) { m.SetChecked(sCheckBox_Streak_Enhancement, false); }, {false, 1.0f, 1.0f},
     {0.0f, 0.0025f}},
};
class PaperStreakFactors : public ::testing::TestWithParam<TStreakCase> {};
TEST_P(PaperStreakFactors, FromTheSlidersInForce)
{
    const TStreakCase& c = GetParam();
    TSettingsModel m;
    // An empty Set leaves the defaults, under which both effects and the scale adjustment are on.
    c.Set(m);
    const glm::vec2 f = StreakPerturbFactors(m, c.In);
    EXPECT_FLOAT_EQ(f.x, c.Expected.x);
    EXPECT_FLOAT_EQ(f.y, c.Expected.y);
}
INSTANTIATE_TEST_SUITE_P(Formats, PaperStreakFactors, ::testing::ValuesIn(StreakCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
