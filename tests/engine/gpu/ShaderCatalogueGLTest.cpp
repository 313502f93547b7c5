// Every program of the catalogue that exists compiles and links; broken ones name their component.
#include "gl/GLTestContext.h"

#include "engine/gpu/ShaderCatalogue.h"
#include "engine/gpu/ShaderResources.h"

namespace quillora {
namespace {

// Builds the catalogue's shader programs on a real GL context, since only the driver can tell
// whether the sources compile and link. Sources are loaded into a TShaderSet by component name,
// then the component is fetched and built. Programs whose resources are listed as pending are
// passed over. One test damages a source on purpose to check the error text.
class ShaderCatalogueBuild : public test::TGLSuite {};

TEST_F(ShaderCatalogueBuild, EveryExistingProgramCompilesAndLinksInBothVariants)
{
    TShaderSet set;
    int built = 0;
    for (const auto& row : ShaderCatalogue) {
        if (row.Load == TShaderLoad::slNone) continue;
        bool pending = IsPendingShaderResource(row.Vertex) || IsPendingShaderResource(row.Fragment);
        if (pending) continue;
        // An empty define selects the plain variant. The second pass loads the same component
        // again, so its new sources must be built afresh.
        for (std::string_view define : {std::string_view{}, std::string_view{"GLSL120"}}) {
            set.Load(row.Name, define);
            TGLSLShader& sh = set.Component(row.Name);
            EXPECT_NO_THROW(sh.Build()) << row.Name;
            EXPECT_TRUE(sh.IsBuilt()) << row.Name;
        }
        ++built;
        // The alternative fragment gets a shader of its own, leaving the set's component
        // untouched.
        if (!row.AltFragment.empty() && !IsPendingShaderResource(row.AltFragment)) {
            TGLSLShader alt(std::string(row.Name));
            LoadGLSLShader(alt, row.Vertex, row.AltFragment);
            EXPECT_NO_THROW(alt.Build()) << row.Name << " with " << row.AltFragment;
        }
    }
    // Were all rows skipped, the loop would pass without testing anything.
    EXPECT_GT(built, 0);
}

TEST_F(ShaderCatalogueBuild, LoadAllSkipsPendingAndCountsTheRest)
{
    TShaderSet set;
    int loaded = set.LoadAll(TShaderLoad::slStart);
    int expected = 0;
    for (const auto& row : ShaderCatalogue)
        if (row.Load == TShaderLoad::slStart && !IsPendingShaderResource(row.Vertex) &&
            !IsPendingShaderResource(row.Fragment))
            ++expected;
    EXPECT_EQ(loaded, expected);
    EXPECT_TRUE(set.Component("ShTexClear").HasProgram());
    EXPECT_FALSE(set.Component("ShErase2").HasProgram());
}

TEST_F(ShaderCatalogueBuild, BrokenProgramReportsItsComponent)
{
    TShaderSet set;
    set.Load("ShOpMulAlpha");
    TGLSLShader& sh = set.Component("ShOpMulAlpha");
    std::string broken(sh.FragmentText());
    // The searched text is 13 characters long. If it vanished from the shader, find would return
    // npos and replace would throw, so the test cannot pass on an undamaged source.
    broken.replace(broken.find("c.rgb *= c.a;"), 13, "c.rgb *= undeclared;");
    sh.SetSources(sh.VertexText(), broken, sh.VertexName(), sh.FragmentName());
    try {
        sh.Apply();
        FAIL() << "a broken program built";
    } catch (const EShaderBuildError& e) {
        std::string msg = e.what();
        // rfind with position 0 matches at the very start only, so the component and file must
        // lead the message.
        EXPECT_EQ(msg.rfind("ShOpMulAlpha: OpMulAlpha.fp compile failed: ", 0), 0u) << msg;
        EXPECT_NE(msg.find("undeclared"), std::string::npos) << msg;
    }
}

TEST_F(ShaderCatalogueBuild, EmbeddedFlatColourBuilds)
{
    TShaderSet set;
    set.Load("ShSimpleColor");
    EXPECT_NO_THROW(set.Component("ShSimpleColor").Build());
}

} // namespace
} // namespace quillora
