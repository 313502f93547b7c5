// The headless context is what every GL test and batch run stands on.
#include "GLTestContext.h"

#include <epoxy/gl.h>

namespace quillora {
namespace {

class HeadlessContext : public test::TGLSuite {};

TEST_F(HeadlessContext, IsCoreProfile33OrNewer)
{
    EXPECT_GE(epoxy_gl_version(), 33);
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    EXPECT_TRUE(mask & GL_CONTEXT_CORE_PROFILE_BIT) << "profile mask " << mask;
    EXPECT_TRUE(Context->IsCurrent());
    EXPECT_FALSE(Context->Renderer().empty());
}

TEST_F(HeadlessContext, HasNoScreenFramebuffer)
{
    // With no window behind the context, asking for the display framebuffer must throw rather than
    // give back a name that a pass could draw into.
    EXPECT_THROW(Context->DisplayFramebuffer(), EGLError);
}

TEST_F(HeadlessContext, DoneAndMakeCurrentAgain)
{
    Context->DoneCurrent();
    EXPECT_FALSE(Context->IsCurrent());
    Context->MakeCurrent();
    EXPECT_TRUE(Context->IsCurrent());
}

TEST_F(HeadlessContext, CheckGLErrorsNamesThePassAndClears)
{
    glEnable(GLenum(0x1234));  // GL_INVALID_ENUM
    try {
        CheckGLErrors("ShTest pass");
        FAIL() << "no error reported";
    } catch (const EGLError& e) {
        EXPECT_NE(std::string(e.what()).find("ShTest pass"), std::string::npos) << e.what();
    }
    // The first check must have consumed the error flag; if it stayed set, the next pass would be
    // blamed for it.
    EXPECT_NO_THROW(CheckGLErrors("after"));
}

TEST_F(HeadlessContext, CheckingCanBeSwitchedOff)
{
    SetGLErrorChecking(false);
    glEnable(GLenum(0x1234));
    EXPECT_NO_THROW(CheckGLErrors("off"));
    // The switch is global, so it goes back on for later tests. The bad enable may still have an
    // error pending, which is drained here before a later check can report it.
    SetGLErrorChecking(true);
    TakeGLError();
}

// No GL context is needed: the hooks stand in for the owner's window, and the current state
// follows the MakeCurrent and DoneCurrent calls.
TEST(ExternalContext, UsesTheOwnersHooks)
{
    TExternalGLContext ctx;
    int made = 0;
    ctx.OnMakeCurrent = [&] { ++made; };
    ctx.OnDisplayFramebuffer = [] { return GLuint(7); };
    ctx.MakeCurrent();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(ctx.IsCurrent());
    EXPECT_EQ(ctx.DisplayFramebuffer(), 7u);
    ctx.DoneCurrent();
    EXPECT_FALSE(ctx.IsCurrent());
    // Without a display hook there is no framebuffer to name, so the call throws.
    TExternalGLContext bare;
    EXPECT_THROW(bare.DisplayFramebuffer(), EGLError);
}

} // namespace
} // namespace quillora
