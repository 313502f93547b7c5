// Handlers of the flow-mask, apart, import, effects-display and handle-indicator programs, bound
// on small stand-in programs that declare (and use) exactly what each handler sets; values are
// read back from the driver.
#include "SimTestFixture.h"

#include "engine/sim/PigmentBlender.h"

#include <gtest/gtest.h>


namespace quillora {
namespace {

using test::TSimSuite;
using enum TSettingId;

// Each test calls InitSim, sets the state a handler reads, then calls Bind, which hands the named
// component's shader and a list of GLSL type and name pairs to the probe. Uniform and
// SamplerTexture go straight through Probe, so they need a Bind earlier in the same test.
class EffectBindingGL : public TSimSuite {
protected:
    std::unique_ptr<test::TBindingProbe> Probe;

    TGLSLShader& Bind(const char* component, const std::vector<std::pair<std::string, std::string>>& decls)
    {
        // The probe is made at the first Bind and kept for the rest of the test, so one test can
        // bind several programs in turn. Read a program's values before binding the next one.
        if (!Probe) Probe = std::make_unique<test::TBindingProbe>();
        Probe->Bind(Sim->Shader(component), decls);
        return *Probe->Program;
    }
    glm::vec4 Uniform(const char* name) { return Probe->Uniform(name); }
    GLuint SamplerTexture(const char* name) { return Probe->SamplerTexture(name); }
    void TearDown() override
    {
        // The probe goes before the base class tears down. Left to the fixture's destructor, it
        // would be destroyed only after TSimSuite::TearDown has run.
        Probe.reset();
        TSimSuite::TearDown();
    }
};

const std::vector<std::pair<std::string, std::string>> FlowMask1Decls = {
    {"sampler2D", "tNm"}, {"sampler2D", "tVelMap"}, {"sampler2D", "tD0"}, {"sampler2D", "tFMV"}, {"vec2", "uVMul"},
    {"vec2", "uVelMode"}, {"vec2", "uConst"}, {"vec4", "uVelRemap"}, {"vec2", "uPp"}};

TEST_F(EffectBindingGL, FlowMaskVelocityPictureFollowsTheModeList)
{
    InitSim(256, 192, 1, 1);
    for (int mode : {0, 1, 2}) {
        Model->SetItemIndex(sComboBox_FlowMaskVelocityMode, mode);
        Bind("ShFlowMask1", FlowMask1Decls);
        // Mode 1 alone expects FlowVelMap1; modes 0 and 2 both expect FlowVelMap2.
        TGLTexture& picture = Sim->InputTexture(mode == 1 ? "FlowVelMap1" : "FlowVelMap2");
        EXPECT_EQ(SamplerTexture("tVelMap"), picture.Handle()) << mode;
        // Made by its first use: the whole swirl picture, not a stand-in.
        EXPECT_EQ(picture.Width(), 720) << mode;
        EXPECT_EQ(picture.Height(), 720) << mode;
    }
}

TEST_F(EffectBindingGL, FlowMaskTexelsAreOfTheFourTimesLargerMaps)
{
    InitSim(256, 192, 1, 1);
    Bind("ShFlowMask2", {{"sampler2D", "tFM"}, {"sampler2D", "tFMV"}, {"vec4", "uFM2"}, {"vec2", "uConst"}, {"vec2", "uPp"}});
    // One texel of the flow-mask map, whose sides are four times the paper's: 256 * 4 = 1024 and
    // 192 * 4 = 768.
    EXPECT_FLOAT_EQ(Uniform("uPp").x, 1.0f / 1024.0f);
    EXPECT_FLOAT_EQ(Uniform("uPp").y, 1.0f / 768.0f);
    Model->SetValue(sFrBarSpinEdit_FlowMaskVelDeltaMul, 2.0);
    Bind("ShFlowMask1", FlowMask1Decls);
    // The factor is read back from the model instead of repeating 2.0, so the expected step uses
    // the value the model really holds. ShFlowMask1 gets the texel size multiplied by it, while
    // ShFlowMask2 above gets the bare texel.
    const float k = Model->ValueF(sFrBarSpinEdit_FlowMaskVelDeltaMul);
    EXPECT_FLOAT_EQ(Uniform("uPp").x, k / 1024.0f);
    EXPECT_FLOAT_EQ(Uniform("uPp").y, k / 768.0f);
}

TEST_F(EffectBindingGL, ApartPassesUseTheDryMaskTexelTwice)
{
    InitSim(96, 64, 1, 2);
    Bind("ShGenApart", {{"sampler2D", "tDa"}, {"sampler2D", "tDp"}, {"vec4", "uThres"}, {"vec4", "uParam2"},
                        {"vec4", "uParam3"}, {"vec2", "uPass"}, {"vec4", "uLp"}, {"float", "uAlphaMode"}});
    // The dry mask is twice the 96 x 64 paper, so 192 x 128. Both halves of uLp hold its texel;
    // the import handler below differs, with the paper's own texel in the first half.
    EXPECT_EQ(Uniform("uLp"), glm::vec4(1.0f / 192.0f, 1.0f / 128.0f, 1.0f / 192.0f, 1.0f / 128.0f));
}

// Wetness and the two flags are inputs copied into Sim->Effects; Dryness is the uniform value
// expected from them.
struct THandleCase { const char* Name; float Wetness; bool Medium, FerruleTop; float Dryness; };
// Without this operator GoogleTest would print a failing parameter as raw bytes. The case structs
// below have one for the same reason.
std::ostream& operator<<(std::ostream& os, const THandleCase& c) { return os << c.Name; }
class HandleIndicator : public EffectBindingGL, public ::testing::WithParamInterface<THandleCase> {};
TEST_P(HandleIndicator, DrynessFromTheDisplayWetness)
{
    const THandleCase& c = GetParam();
    InitSim();
    // The effects have to be set before Bind, because the handler turns them into uniforms during
    // that call.
    Sim->Effects.DisplayWetness = c.Wetness;
    Sim->Effects.MediumHandle = c.Medium;
    Sim->Effects.FerruleTopRendering = c.FerruleTop;
    Bind("ShHandleWaterVis", {{"float", "uDryness"}, {"float", "uIndicatorAlpha"}, {"int", "uFerruleTop"},
                              {"vec3", "uBaseColor"}, {"vec3", "uWaterColor"}});
    EXPECT_NEAR(Uniform("uDryness").x, c.Dryness, 1e-6f);
}
// At wetness 0.5 the medium handle gives 1 - 0.95 / 1.45, about 0.345, but with the ferrule top
// drawn the same wetness gives the plain 1 - 0.5 = 0.5. The outer cases fix the ends: fully wet is
// 0, fully dry is 1.
const THandleCase HandleCases[] = {
    {"FullyWetMediumHandle", 1.0f, true, false, 0.0f},
    {"HalfWetMediumHandle", 0.5f, true, false, 1.0f - 0.95f / 1.45f},
    {"HalfWetFerruleTopDrawn", 0.5f, true, true, 0.5f},
    {"DryPlainHandle", 0.0f, false, false, 1.0f},
};
INSTANTIATE_TEST_SUITE_P(Handles, HandleIndicator, ::testing::ValuesIn(HandleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Saved is the stored mode, Control and Colour say which pictures exist, and Shown is the expected
// uDisplayMode. Shown is a float because the uniform is one; such small whole numbers compare
// exactly.
struct TSFXCase { const char* Name; int Saved; bool Control, Colour; float Shown; };
std::ostream& operator<<(std::ostream& os, const TSFXCase& c) { return os << c.Name; }
class SFXDisplayMode : public EffectBindingGL, public ::testing::WithParamInterface<TSFXCase> {};
TEST_P(SFXDisplayMode, ModesWithoutTheirPictureShowNothing)
{
    const TSFXCase& c = GetParam();
    InitSim();
    Sim->Effects.SFXSavedDisplayMode = c.Saved;
    Sim->Effects.SFXHasControlMap = c.Control;
    Sim->Effects.SFXHasColorMap = c.Colour;
    Bind("ShSFXVis", {{"vec2", "uImageAlphas"}, {"float", "uDisplayMode"}, {"vec4", "uSFXk"}, {"vec4", "uSFXs"},
                      {"sampler2D", "TexMap0"}, {"sampler2D", "TexMap1"}});
    EXPECT_EQ(Uniform("uDisplayMode").x, c.Shown);
}
// Each missing-picture case has the other picture present, so a handler that accepted just any
// picture would fail. Mode 1 without a control map and mode 3 without a colour map drop to 0,
// while mode 4 passes through with neither.
const TSFXCase SFXCases[] = {
    {"ControlMapShown", 2, true, false, 2.0f},
    {"ControlMapMissing", 1, false, true, 0.0f},
    {"ColourMapShown", 3, false, true, 3.0f},
    {"ColourMapMissing", 3, true, false, 0.0f},
    {"OtherModeUnchanged", 4, false, false, 4.0f},
};
INSTANTIATE_TEST_SUITE_P(Modes, SFXDisplayMode, ::testing::ValuesIn(SFXCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The import handler binds the importer's picture and the paper's texel sizes.
TEST_F(EffectBindingGL, ImportBindsThePictureAndTheDryMaps)
{
    InitSim(96, 64, 1, 2);
    TGLTexture picture(4, 4);
    // ImportImage only points at the local texture, so the picture must stay alive through Bind
    // and the handle check.
    Sim->Effects.ImportImage = &picture;
    Sim->Effects.ImportStage = 2.0f;
    Bind("ShImportDryPaint", {{"mat4", "uImportPlane"}, {"vec2", "PaperSize"}, {"float", "uAlphaMode"},
                              {"sampler2D", "tDp"}, {"sampler2D", "tDm"}, {"sampler2D", "tDa"}, {"sampler2D", "tIp"},
                              {"float", "uImportMode"}, {"float", "uStage"}, {"vec3", "uLayerBlend"}, {"vec4", "uLp"}});
    EXPECT_EQ(SamplerTexture("tIp"), picture.Handle());
    EXPECT_EQ(SamplerTexture("tDm"), Sim->DryPaintSet().Read("DryMaskMap").Handle());
    EXPECT_EQ(Uniform("uStage").x, 2.0f);
    // The first half is the paper's texel at 96 x 64, the second the dry maps' texel at twice that
    // size, 192 x 128.
    EXPECT_EQ(Uniform("uLp"), glm::vec4(1.0f / 96.0f, 1.0f / 64.0f, 1.0f / 192.0f, 1.0f / 128.0f));
}

// The stamp programs: the smudge reads the blender's read pickup map and its stroke's segment,
// the pickup the settled paint at full pressure and marks its texture pass; the flatten pass
// binds its top settled-paint value and the settle remap.
TEST_F(EffectBindingGL, StampProgramsBindTheBlenderAndTheStamp)
{
    InitSim(96, 64, 1, 2);
    TPigmentBlender& blender = Sim->PigmentBlender();
    // The segment runs from (1, 0, 2) to (1.5, 0, 1). The smudge's vDelta is end minus start in x
    // and z, (0.5, -1), with the height left out.
    blender.Stroke2D.FrNode.AssignPosPressure({1.0f, 0.0f, 2.0f}, 1.0f);
    blender.Stroke2D.ToNode.AssignPosPressure({1.5f, 0.0f, 1.0f}, 1.0f);
    // A pressure other than 1 tells the two programs apart: the smudge must pass 0.75 on, the
    // pickup must ignore it and use 1.
    Sim->Brush.Pressure = 0.75f;
    Sim->Brush.EffectorMatrix = glm::mat4(2.0f);
    const std::vector<std::pair<std::string, std::string>> stamp = {
        {"mat4", "uEffector"}, {"vec2", "PaperSize"}, {"float", "uStamp2D"}, {"sampler2D", "tStampHF"}, {"int", "uToPickup"},
        {"float", "uAlphaMode"}, {"sampler2D", "tWp"}, {"vec2", "uAdjust"}, {"float", "uPressure"}};
    // The list is taken by value, so the shared stamp declarations stay unchanged and each program
    // adds only its own.
    auto with = [&](std::vector<std::pair<std::string, std::string>> d, std::initializer_list<std::pair<std::string, std::string>> more) {
        d.insert(d.end(), more);
        return d;
    };
    Bind("ShSmudge", with(stamp, {{"sampler2D", "tPickup"}, {"vec2", "vDelta"}}));
    EXPECT_EQ(SamplerTexture("tPickup"), blender.GetPickupMap(false).Handle());
    EXPECT_EQ(SamplerTexture("tWp"), Sim->PaintMapSet().Read("PaintMap").Handle());
    EXPECT_EQ(glm::vec2(Uniform("vDelta")), glm::vec2(0.5f, -1.0f));
    EXPECT_EQ(Uniform("uPressure").x, 0.75f);
    EXPECT_EQ(Uniform("uToPickup").x, 0.0f);
    Bind("ShPickup", with(stamp, {{"sampler2D", "tDp"}, {"sampler2D", "tPickup"}}));
    EXPECT_EQ(SamplerTexture("tDp"), Sim->DryPaintSet().Read("DryPaintMap").Handle());
    EXPECT_EQ(Uniform("uPressure").x, 1.0f);
    EXPECT_EQ(Uniform("uToPickup").x, 1.0f);
    Model->SetValue(TSettingId::sFrBarSpinEdit_SP_Patch_Remap1, 0.25);
    Bind("ShPaintSettleFlatten", {{"sampler2D", "tDp"}, {"sampler2D", "tDa"}, {"vec2", "ufTopSP"}, {"vec4", "uRemap"},
                                  {"float", "uAlphaMode"}});
    EXPECT_EQ(glm::vec2(Uniform("ufTopSP")), glm::vec2(1.0f, -1.0f));
    // The Remap1 setting arrives in the last component of uRemap.
    EXPECT_FLOAT_EQ(Uniform("uRemap").w, 0.25f);
}

} // namespace
} // namespace quillora
