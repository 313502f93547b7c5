// Define insertion needs no GL: it is plain text work, checked here on every kind of header.
#include "gl/GLSLShader.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

struct TDefineCase {
    const char* Name;
    const char* Source;
    std::vector<std::string> Defines;
    const char* Expected;
};
std::ostream& operator<<(std::ostream& os, const TDefineCase& c) { return os << c.Name; }

// GLSL allows only blanks and comments before #version, so defines go on the line after it, and on
// top where there is none. A version line that ends the text without a newline gets one first, or
// the define would join it.
const TDefineCase DefineCases[] = {
    {"NoDefinesKeepsTextExactly", "#version 330 core\nvoid main(){}\n", {}, "#version 330 core\nvoid main(){}\n"},
    {"AfterVersionLine", "#version 330 core\nvoid main(){}\n", {"GLSL120"},
     "#version 330 core\n#define GLSL120\nvoid main(){}\n"},
    {"CommentsBeforeVersionStay", "// header\n\n  #version 330 core\nx\n", {"A", "B"},
     "// header\n\n  #version 330 core\n#define A\n#define B\nx\n"},
    {"VersionOnLastLineWithoutNewline", "#version 330 core", {"A"}, "#version 330 core\n#define A\n"},
    {"NoVersionGoesOnTop", "void main(){}\n", {"A"}, "#define A\nvoid main(){}\n"},
};

class DefineInsertion : public ::testing::TestWithParam<TDefineCase> {};

TEST_P(DefineInsertion, PutsDefinesRightAfterVersion)
{
    const TDefineCase& c = GetParam();
    EXPECT_EQ(InsertDefines(c.Source, c.Defines), c.Expected);
}
INSTANTIATE_TEST_SUITE_P(Sources, DefineInsertion, ::testing::ValuesIn(DefineCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Duplicates collapse and order is lost: B, A, B becomes A, B. Two lists naming the same defines
// therefore compare equal, whatever order the caller used.
TEST(GLSLShaderDefines, AreSortedAndUnique)
{
    TGLSLShader sh("ShX");
    sh.SetDefines({"B", "A", "B"});
    EXPECT_EQ(sh.Defines(), (std::vector<std::string>{"A", "B"}));
}

// This runs without a GL context, so construction and these queries must make no GL call; an
// unbuilt shader answers with program 0.
TEST(GLSLShaderSources, EmptyComponentHasNoProgramAndNeedsNoContext)
{
    TGLSLShader sh("ShErase2");
    EXPECT_FALSE(sh.HasProgram());
    EXPECT_FALSE(sh.IsBuilt());
    EXPECT_EQ(sh.ProgramId(), 0u);
}

} // namespace
} // namespace quillora
