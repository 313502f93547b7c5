// Program building, variants and the uniform-name contract, on the headless context.
#include "GLTestContext.h"

#include "gl/GLSLShader.h"
#include "gl/GLTexture.h"

namespace quillora {
namespace {

const char* VertexText = R"(#version 330 core
layout(location = 0) in vec2 aPos;
out vec2 vTex;
void main() { vTex = aPos * 0.5 + 0.5; gl_Position = vec4(aPos, 0.0, 1.0); }
)";

// The DOUBLE branch reads neither TexMap nor uMode, so the two variants differ in their active
// uniforms, which the caching test relies on.
const char* FragmentText = R"(#version 330 core
in vec2 vTex;
out vec4 FragColor;
uniform vec4 uColor;
uniform float uGain;
uniform int uMode;
uniform sampler2D TexMap;
uniform float uUnused;   // declared, never read: the compiler drops it
void main() {
#ifdef DOUBLE
    FragColor = 2.0 * uColor * uGain;
#else
    FragColor = uColor * uGain + texture(TexMap, vTex) * float(uMode);
#endif
}
)";

class GLSLShaderProgram : public test::TGLSuite {};

TEST_F(GLSLShaderProgram, BuildsAndKnowsActiveUniforms)
{
    TGLSLShader sh("ShProbe");
    sh.SetSources(VertexText, FragmentText, "Probe.vp", "Probe.fp");
    sh.Build();
    EXPECT_TRUE(sh.IsBuilt());
    EXPECT_TRUE(sh.HasUniform("uColor"));
    EXPECT_TRUE(sh.HasUniform("TexMap"));
    // HasUniform reports what is active in the linked program, not what the source declares.
    EXPECT_FALSE(sh.HasUniform("uUnused"));
}

struct TUniformCase {
    const char* Name;
    std::function<void(TGLSLShader&)> Set;
    bool Throws;
};
// Lets gtest print a failing case by its name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const TUniformCase& c) { return os << c.Name; }

class GLSLShaderUniforms : public test::TGLSuiteWithParam<TUniformCase> {};

TEST_P(GLSLShaderUniforms, AcceptOrRejectByNameAndType)
{
    const TUniformCase& c = GetParam();
    TGLSLShader sh("ShProbe");
    sh.SetSources(VertexText, FragmentText, "Probe.vp", "Probe.fp");
    // Uniforms are set on the applied program, so a failed Apply ends the test here.
    ASSERT_TRUE(sh.Apply());
    if (c.Throws) {
        try {
            c.Set(sh);
            FAIL() << "accepted";
        } catch (const EShaderUniformError& e) {
            EXPECT_NE(std::string(e.what()).find("ShProbe"), std::string::npos) << e.what();
        }
    } else {
        EXPECT_NO_THROW(c.Set(sh));
    }
    sh.UnApply();
}

// A name that is declared but dropped by the compiler is quiet, while an undeclared one throws.
// Types must match exactly, even int for float. "uCol" is a prefix of the declared "uColor", so
// the declaration has to be matched as a whole word.
const TUniformCase UniformCases[] = {
    {"Vec4", [](TGLSLShader& s) { s.SetUniform("uColor", glm::vec4(1, 2, 3, 4)); }, false},
    {"Float", [](TGLSLShader& s) { s.SetUniform("uGain", 0.5f); }, false},
    {"Int", [](TGLSLShader& s) { s.SetUniform("uMode", 1); }, false},
    {"OptimisedAwayIsQuiet", [](TGLSLShader& s) { s.SetUniform("uUnused", 1.0f); }, false},
    {"TypoThrows", [](TGLSLShader& s) { s.SetUniform("uColour", glm::vec4(0)); }, true},
    {"WrongTypeThrows", [](TGLSLShader& s) { s.SetUniform("uGain", glm::vec4(0)); }, true},
    {"IntForFloatThrows", [](TGLSLShader& s) { s.SetUniform("uGain", 1); }, true},
    {"SubstringIsNoDeclaration", [](TGLSLShader& s) { s.SetUniform("uCol", glm::vec4(0)); }, true},
};
INSTANTIATE_TEST_SUITE_P(Values, GLSLShaderUniforms, ::testing::ValuesIn(UniformCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GLSLShaderProgram, TyposAreQuietWhenNotStrict)
{
    TGLSLShader sh("ShProbe");
    sh.SetSources(VertexText, FragmentText);
    ASSERT_TRUE(sh.Apply());
    // Strictness is global and must be switched back on, or the cases that expect a throw would
    // fail afterwards. The check between is an EXPECT, so a failure there still reaches the reset.
    SetStrictUniformNames(false);
    EXPECT_NO_THROW(sh.SetUniform("uColour", glm::vec4(0)));
    SetStrictUniformNames(true);
    sh.UnApply();
}

TEST_F(GLSLShaderProgram, SamplersTakeUnitsInCallOrder)
{
    TGLSLShader sh("ShProbe");
    sh.SetSources(VertexText, FragmentText);
    TGLTexture a(4, 4), b(4, 4);
    int applied = 0;
    sh.OnApply = [&](TGLSLShader& s) {
        ++applied;
        // Units are handed out per call, not per name: the same sampler set twice takes units 0
        // and 1, and the later call decides what the uniform holds. Without a restart, the second
        // Apply would give unit 2 here.
        EXPECT_EQ(s.SetSampler("TexMap", a).Index, 0);
        EXPECT_EQ(s.SetSampler("TexMap", b).Index, 1);
    };
    ASSERT_TRUE(sh.Apply());
    ASSERT_TRUE(sh.Apply());  // a new Apply starts again at unit 0
    EXPECT_EQ(applied, 2);
    GLint unit = -1;
    glGetUniformiv(sh.ProgramId(), sh.UniformLocation("TexMap"), &unit);
    // A declared uniform that the compiler dropped has location -1, as in GL itself.
    EXPECT_EQ(sh.UniformLocation("uUnused"), -1);
    EXPECT_EQ(unit, 1);
    sh.UnApply();
}

TEST_F(GLSLShaderProgram, DisabledComponentDoesNothing)
{
    TGLSLShader sh("ShOff");
    sh.SetSources(VertexText, FragmentText);
    sh.SetEnabled(false);
    bool called = false;
    sh.OnApply = [&](TGLSLShader&) { called = true; };
    // Apply reports false before building anything or running OnApply, so a disabled shader costs
    // no compile.
    EXPECT_FALSE(sh.Apply());
    EXPECT_FALSE(called);
    EXPECT_FALSE(sh.IsBuilt());
}

TEST_F(GLSLShaderProgram, VariantsAreCachedBySortedDefines)
{
    TGLSLShader sh("ShProbe");
    sh.SetSources(VertexText, FragmentText);
    int initialised = 0;
    // Runs once for each program built. Four define sets are used below but two are repeats, so
    // the count ends at 2.
    sh.OnInitialize = [&](TGLSLShader&) { ++initialised; };
    sh.Build();
    GLuint plain = sh.ProgramId();
    sh.SetDefines({"DOUBLE", "X"});
    sh.Build();
    GLuint doubled = sh.ProgramId();
    EXPECT_NE(plain, doubled);
    EXPECT_FALSE(sh.HasUniform("TexMap"));  // the DOUBLE path does not sample
    sh.SetDefines({"X", "DOUBLE"});
    // The same defines in another order must find the cached program, and ProgramId follows the
    // new set without another Build.
    EXPECT_EQ(sh.ProgramId(), doubled);
    sh.SetDefines({});
    EXPECT_EQ(sh.ProgramId(), plain);
    EXPECT_EQ(initialised, 2);
}

struct TBrokenCase {
    const char* Name;
    const char* Vertex;
    const char* Fragment;
    const char* MustContain;
};
std::ostream& operator<<(std::ostream& os, const TBrokenCase& c) { return os << c.Name; }

// The link case declares a function without a body, which compiles but cannot link. The last
// source compiles by itself and fails only when GLSL120 is defined, so its failure shows that the
// define reached the compiler.
const TBrokenCase BrokenCases[] = {
    {"FragmentSyntax", VertexText, "#version 330 core\nvoid main() { nonsense }\n", "Broken.fp compile failed"},
    {"VertexSyntax", "#version 330 core\nvoid main() { gl_Position = ; }\n", FragmentText, "Broken.vp compile failed"},
    {"LinkMismatch", VertexText,
     "#version 330 core\nout vec4 c;\nvec4 Undefined();\nvoid main() { c = Undefined(); }\n",
     "link failed"},
    {"DefineBeforeVersionWouldFail", VertexText, "#version 330 core\n#ifdef GLSL120\n#error old\n#endif\nout vec4 c; void main(){c=vec4(1);}\n",
     "compile failed"},
};

class GLSLShaderBroken : public test::TGLSuiteWithParam<TBrokenCase> {};

TEST_P(GLSLShaderBroken, ThrowsWithComponentNameAndLog)
{
    const TBrokenCase& c = GetParam();
    TGLSLShader sh("ShBroken");
    sh.SetSources(c.Vertex, c.Fragment, "Broken.vp", "Broken.fp");
    // This row alone needs a define; the others are broken as written.
    if (std::string(c.Name) == "DefineBeforeVersionWouldFail") sh.SetDefines({"GLSL120"});
    try {
        sh.Apply();
        FAIL() << "built";
    } catch (const EShaderBuildError& e) {
        std::string msg = e.what();
        // Finding the text at position 0 means the message starts with the component's name, not
        // merely contains it.
        EXPECT_EQ(msg.rfind("ShBroken: ", 0), 0u) << msg;
        EXPECT_NE(msg.find(c.MustContain), std::string::npos) << msg;
    }
    // A failed build must not leave the shader looking usable.
    EXPECT_FALSE(sh.IsBuilt());
}
INSTANTIATE_TEST_SUITE_P(Programs, GLSLShaderBroken, ::testing::ValuesIn(BrokenCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
