// The common uniform groups bound to a real program on the headless context and
// read back from the driver, for a known settings state.
#include "gl/GLTestContext.h"

#include "engine/gpu/UniformGroups.h"

#include <epoxy/gl.h>

#include <string>

namespace quillora {
namespace {

using enum TSettingId;

// Nothing is drawn in these tests. The vertex shader is there only so that the program links and
// its uniforms get locations.
const char* VertexText = R"(#version 330 core
layout(location = 0) in vec2 aPos;
void main() { gl_Position = vec4(aPos, 0.0, 1.0); }
)";

// Every uniform takes part in the result, so none is optimised away.
const char* FragmentText = R"(#version 330 core
out vec4 FragColor;
uniform vec2 uPp;
uniform vec4 uLp;
uniform vec2 PaperSize;
uniform vec4 uPaperMap;
uniform int uPaperSwap;
uniform vec2 uPaperShift;
uniform vec4 uBg;
uniform vec2 uFs;
uniform vec2 uDisorderScale;
uniform vec2 uPinningScale;
uniform vec2 uPinning;
uniform vec2 uEvap;
uniform vec3 uDryTouch;
uniform vec3 uWetTrim;
uniform int uTrimWet;
uniform int uSoakNew;
uniform vec3 uDrySampling;
uniform vec4 uBt;
uniform vec3 uBr;
uniform vec4 uDry4;
uniform vec4 uDry4x;
uniform vec3 uBDark;
uniform vec2 uEdgeThres;
uniform vec4 uEm;
uniform vec4 uEo;
uniform vec4 uSettleThres;
uniform vec4 uSettleWet;
uniform vec4 uGranulation;
uniform vec4 uGM;
uniform vec4 uGM2;
uniform vec4 uDF_;
uniform vec4 uDF_2;
uniform vec4 uVexelOpt;
uniform vec4 uVexelSides;
uniform float uWetDryTransit;
uniform vec3 uDryRender2;
uniform vec2 uWetDark;
uniform vec4 uGray;
void main() {
    vec4 s = vec4(uPp, 0.0, 0.0) + uLp + vec4(PaperSize, uPaperShift) + uPaperMap + vec4(float(uPaperSwap));
    s += uBg + vec4(uFs, uDisorderScale) + vec4(uPinningScale, uPinning) + vec4(uEvap, 0.0, 0.0);
    s += vec4(uDryTouch, float(uTrimWet)) + vec4(uWetTrim, float(uSoakNew)) + vec4(uDrySampling, 0.0);
    s += uBt + vec4(uBr, 0.0) + uDry4 + uDry4x + vec4(uBDark, 0.0) + vec4(uEdgeThres, 0.0, 0.0);
    s += uEm + uEo + uSettleThres + uSettleWet + uGranulation + uGM + uGM2;
    s += uDF_ + uDF_2 + uVexelOpt + uVexelSides + vec4(uWetDryTransit) + vec4(uDryRender2, 0.0);
    s += vec4(uWetDark, 0.0, 0.0) + uGray;
    FragColor = s;
}
)";

// GoogleTest builds a new fixture for each test, so no uniform value carries over from one test to
// the next.
class UniformGroupsGL : public test::TGLSuite {
protected:
    // The value comes from the driver and not from a copy on the CPU side, so a uniform set under
    // a wrong name or with a wrong type does not go unnoticed. Components beyond the requested
    // count are returned as zero, which lets ExpectVec compare four numbers for vectors of any
    // length.
    glm::vec4 Read(const char* name, int components)
    {
        const GLint location = glGetUniformLocation(Shader.ProgramId(), name);
        EXPECT_GE(location, 0) << name;
        // The driver writes as many floats as the uniform has, whatever components says, so the
        // array must have room for a vec4.
        float v[4] = {0, 0, 0, 0};
        glGetUniformfv(Shader.ProgramId(), location, v);
        return {v[0], components > 1 ? v[1] : 0.0f, components > 2 ? v[2] : 0.0f, components > 3 ? v[3] : 0.0f};
    }
    int ReadInt(const char* name)
    {
        // If the name is unknown the driver leaves v alone, and the -1 that remains matches
        // neither the 0 nor the 1 expected by the tests.
        GLint v = -1;
        glGetUniformiv(Shader.ProgramId(), glGetUniformLocation(Shader.ProgramId(), name), &v);
        return v;
    }
    TGLSLShader Shader{"ShGroupProbe"};
};

// The comparison allows a few units in the last place, enough for float arithmetic done in another
// order. Unused components must be given as zero, since all four are checked.
void ExpectVec(const glm::vec4& got, const glm::vec4& expected, const char* name)
{
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], expected[i]) << name << "[" << i << "]";
}

TEST_F(UniformGroupsGL, KnownSettingsReadBackFromTheProgram)
{
    // A known state: defaults, plus a few controls moved the way a user would.
    TSettingsModel m;
    m.SetValue(sFrameSlider_Hindrance_Base, 0.6);
    m.SetValue(sFrameSlider_Hindrance_Pigment, 0.02);
    m.SetValue(sFrameSlider_PaperTexShiftX, 0.25);
    m.SetValue(sFrameSlider_evapor_Surf, 0.6);
    m.SetChecked(sSwitch_GranulationPerLayer, true);

    // The three sizes differ, so a group that took the wrong grid would give a different texel
    // size or ratio.
    const TSimGridSizes grids{{1024, 768}, {512, 384}, {2048, 1536}};
    Shader.SetSources(VertexText, FragmentText, "Probe.vp", "Probe.fp");
    // Storing the handler sets nothing yet. It runs inside Apply, when the program is current and
    // uniform calls can reach it, and it holds m and grids by reference, so both must live until
    // then.
    Shader.OnApply = [&](TGLSLShader& sh) {
        ApplyTexelSizes(sh, grids);
        ApplyPaperMappingGroup(sh, PaperMappingGroup(m, {2.0f, 1.5f}, {8.13f, 10.84f, 0.002f, 0.0f}),
                               {"uPaperMap", "uPaperSwap", "uPaperShift"});
        sh.SetUniform("uBg", HindranceVector(m));
        sh.SetUniform("uFs", TipSplitVector(m, 1.5f));
        ApplyDisorderGroup(sh, DisorderGroup(m, grids.PaintMap, {512, 512}), {"uDisorderScale", "uPinningScale", "uPinning"});
        sh.SetUniform("uEvap", EvaporationVector(m, 100.0f, TDryingState::dsNone, 0.1f));
        ApplyDryTouchGroup(sh, DryTouchGroup(m, true), true, {"uDryTouch", "uWetTrim", "uTrimWet", "uSoakNew", "uDrySampling"});
        // The empty braces leave the switches at their defaults, and all the boundary uniforms are
        // expected to be set. BoundaryStopEarlySetsOnlyTheEdge covers the other way.
        ApplyBoundaryGroup(sh, BoundaryGroup(m, 2.0f, grids.PaintMap), {}, {{"uDry4", "uDry4x"}, "uBDark", "uEdgeThres"});
        ApplyStreakGroup(sh, StreakGroup(m, {0.005f, 0.0025f}, false, true), false);
        sh.SetUniform("uSettleThres", SettleThresholdVector(m));
        sh.SetUniform("uSettleWet", SettleWetnessVector(m, 0.7f, 1.0f));
        ApplyGranulationGroup(sh, GranulationGroup(m, {0.5f, 0.5f, 0.3f, 0.2f}, true, true), "uGranulation");
        ApplySettledPaintRenderGroup(sh, SettledPaintRenderGroup(m, {false, false, 4.0f}), true,
                                     {"uVexelOpt", "uVexelSides", "uWetDryTransit", "uDryRender2"});
        sh.SetUniform("uWetDark", WetDarkening(m, false));
        sh.SetUniform("uGray", GrayModeVector(m, 1, 0));
    };
    // A failure here ends the test, since the values read back afterwards would mean nothing.
    ASSERT_TRUE(Shader.Apply());

    ExpectVec(Read("uPp", 2), {1.0f / 1024, 1.0f / 768, 0, 0}, "uPp");
    // One vec4 carries two texel sizes: x and y are one over 512 x 384, z and w one over 2048 x
    // 1536.
    ExpectVec(Read("uLp", 4), {1.0f / 512, 1.0f / 384, 1.0f / 2048, 1.0f / 1536}, "uLp");
    ExpectVec(Read("PaperSize", 2), {2.0f, 1.5f, 0, 0}, "PaperSize");
    ExpectVec(Read("uPaperShift", 2), {0.25f, 0, 0, 0}, "uPaperShift");
    EXPECT_EQ(ReadInt("uPaperSwap"), 0);
    // The last component is the pigment slider moved to 0.02 above, so this also shows that the
    // changed setting and not its default reaches the program.
    ExpectVec(Read("uBg", 4), {0.008f, 2.0f, 0.9f, 0.02f}, "uBg");
    ExpectVec(Read("uFs", 2), {5.0f, 1.5f, 0, 0}, "uFs");
    // The scales are the paint map size over the 512 x 512 passed to the group: 2048 / 512 = 4 and
    // 1536 / 512 = 3.
    ExpectVec(Read("uDisorderScale", 2), {4.0f, 3.0f, 0, 0}, "uDisorderScale");
    ExpectVec(Read("uPinningScale", 2), {4.0f, 3.0f, 0, 0}, "uPinningScale");
    ExpectVec(Read("uPinning", 2), {0.2f, 0.0f, 0, 0}, "uPinning");
    ExpectVec(Read("uEvap", 2), {0.006f, 0.105f, 0, 0}, "uEvap");
    // The hundred-thousandths are part of the expected result. The tolerance at this size is far
    // below 0.00001, so 0.7 and 0.2 would fail.
    ExpectVec(Read("uDryTouch", 3), {0.69999f, 0.20001f, 1.0f, 0}, "uDryTouch");
    ExpectVec(Read("uWetTrim", 3), {0.5f, 0.0f, 0.0f, 0}, "uWetTrim");
    EXPECT_EQ(ReadInt("uTrimWet"), 1);
    EXPECT_EQ(ReadInt("uSoakNew"), 0);
    ExpectVec(Read("uDrySampling", 3), {1.5f, 0.05f, 1.0f, 0}, "uDrySampling");
    // The handler does not mention uBt or uBr: the group writes some uniforms under fixed names
    // and takes only the others from the caller. The same goes for uEm and uEo, so renaming one in
    // a shader breaks the group that sets it.
    ExpectVec(Read("uBt", 4), {0.3f, 0.65f, 0.8f, 0.15f}, "uBt");
    ExpectVec(Read("uBr", 3), {0.02f, 0.25f, 3.5f, 0}, "uBr");
    // The group was given a scale of 2 and the paint map size, and 2 / 2048 = 1 / 1024 and 2 /
    // 1536 = 1 / 768. The factors in front are applied to those steps.
    ExpectVec(Read("uDry4", 4), {1.1f / 1024, 1.4f / 768, 0.9f / 1024, 0.7f / 768}, "uDry4");
    ExpectVec(Read("uDry4x", 4), {1.2f, 0.8f, 0.7f, 1.3f}, "uDry4x");
    ExpectVec(Read("uBDark", 3), {1.5f, 1.05f, 0.97f, 0}, "uBDark");
    ExpectVec(Read("uEdgeThres", 2), {0.5f, 1.0f, 0, 0}, "uEdgeThres");
    ExpectVec(Read("uEm", 4), {0.005f, 0.0025f, 0.0f, 2.0f}, "uEm");
    ExpectVec(Read("uEo", 4), {1.0f, 0.0f, 1.0f, 0.0f}, "uEo");
    ExpectVec(Read("uSettleThres", 4), {3.0f, 0.3f, 0.5f, 0.1f}, "uSettleThres");
    // The first and last component are the 0.7 and 1.0 passed in by the handler; the two between
    // come from the settings.
    ExpectVec(Read("uSettleWet", 4), {0.7f, 0.25f, 0.5f, 1.0f}, "uSettleWet");
    ExpectVec(Read("uGranulation", 4), {0.5f, 0.5f, 0.3f, 0.2f}, "uGranulation");
    ExpectVec(Read("uGM", 4), {0.5f, 2.0f, 0.0f, -0.01f}, "uGM");
    ExpectVec(Read("uGM2", 4), {0.0f, 1.0f, 0.0f, 0.0f}, "uGM2");
    ExpectVec(Read("uDF_", 4), {4.0f, 0.85f, 0.25f, 0.0f}, "uDF_");
    ExpectVec(Read("uDF_2", 4), {0.2001f, 1.0f, 0.0f, 1.0f}, "uDF_2");
    ExpectVec(Read("uVexelOpt", 4), {1.0f, 1.0f, 0.0f, 1.0f}, "uVexelOpt");
    ExpectVec(Read("uVexelSides", 4), {1.0f, 1.0f, 1.0f, 1.0f}, "uVexelSides");
    ExpectVec(Read("uWetDryTransit", 1), {0.0f, 0, 0, 0}, "uWetDryTransit");
    // The offset of 0.00001 matters here as well: the first two values stay just short of 1 and 0,
    // and the comparison is tight enough to tell.
    ExpectVec(Read("uDryRender2", 3), {0.99999f, 0.00001f, 0.0f, 0}, "uDryRender2");
    ExpectVec(Read("uWetDark", 2), {0.02f, 0.0005f, 0, 0}, "uWetDark");
    ExpectVec(Read("uGray", 4), {1.0f, 0.0f, 0.0f, 0.2f}, "uGray");
}

// A role name the program does not declare is a typo and must not pass silently.
TEST_F(UniformGroupsGL, UndeclaredRoleNameIsRejected)
{
    const TSettingsModel m;
    Shader.SetSources(VertexText, FragmentText, "Probe.vp", "Probe.fp");
    Shader.OnApply = [&](TGLSLShader& sh) {
        // The first name lacks its final letter, so the program has no such uniform. GL itself
        // ignores a write to a missing location, so the group has to detect the mistake and raise
        // it.
        ApplyDisorderGroup(sh, DisorderGroup(m, {64, 64}, {64, 64}), {"uDisorderScal", "", ""});
    };
    // The error is raised inside the handler and must pass through Apply to the caller.
    EXPECT_THROW(Shader.Apply(), EQuilloraError);
}

// Switches of the boundary group leave the later uniforms untouched.
TEST_F(UniformGroupsGL, BoundaryStopEarlySetsOnlyTheEdge)
{
    const TSettingsModel m;
    Shader.SetSources(VertexText, FragmentText, "Probe.vp", "Probe.fp");
    Shader.OnApply = [&](TGLSLShader& sh) {
        // The third argument carries the switches, which the first test leaves at their defaults.
        // The role names are still passed in full, so what stays unset is due to the switches and
        // not to missing names.
        ApplyBoundaryGroup(sh, BoundaryGroup(m, 1.0f, {100, 100}), {false, true, true, false},
                           {{"uDry4", "uDry4x"}, "uBDark", "uEdgeThres"});
    };
    ASSERT_TRUE(Shader.Apply());
    ExpectVec(Read("uBt", 4), {0.3f, 0.9f, 0.8f, 0.15f}, "uBt");
    // GL sets every uniform to zero when a program is linked, and this program is new. Zeros here
    // therefore mean that the group did not write them; in the first test the same uniforms read
    // back other values.
    ExpectVec(Read("uDry4x", 4), {0, 0, 0, 0}, "uDry4x");
    ExpectVec(Read("uBDark", 3), {0, 0, 0, 0}, "uBDark");
}

} // namespace
} // namespace quillora
