// Render-to-texture passes: targets, handlers, completeness and framebuffer restore.
#include "GLTestContext.h"
#include "GLTestUtil.h"

#include "gl/GLFBORenderer.h"
#include "gl/GLMaterialLibrary.h"
#include "gl/GLScene.h"

namespace quillora {
namespace {

// Positions are already in clip space, so the passes need no camera.
const char* PassVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aTex;
out vec2 vTex;
void main() { vTex = aTex; gl_Position = vec4(aPos, 0.0, 1.0); }
)";

// Each output is offset by a different whole number, so a target bound to the wrong attachment
// shows up in its values. Those above 1 survive only in float formats.
const char* ThreeOutputs = R"(#version 330 core
layout(location = 0) out vec4 o0;
layout(location = 1) out vec4 o1;
layout(location = 2) out vec4 o2;
uniform vec4 uBase;
void main() { o0 = uBase; o1 = uBase + 1.0; o2 = uBase + 2.0; }
)";

class FBORenderer : public test::TGLSuite {
protected:
    TGLMaterialLibrary Lib{"MLTest"};
    TGLSLShader Shader{"ShThree"};
    TGLPaperQuad Quad;
    void SetUp() override
    {
        test::TGLSuite::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this test the
        // shader setup would go on after the skip.
        if (IsSkipped()) return;
        Shader.SetSources(PassVertex, ThreeOutputs, "Pass.vp", "Three.fp");
        // These fractions are exact in both 32-bit and 16-bit floats, which lets the tests compare
        // texels with plain equality.
        Shader.OnApply = [](TGLSLShader& s) { s.SetUniform("uBase", glm::vec4(0.25f, 0.5f, 0.75f, 1.0f)); };
        Lib.Add("Quad").SetShader(&Shader);
        Quad.SetMaterial(Lib.ByName("Quad"));
    }
};

TEST_F(FBORenderer, WritesAllThreeTargetsAndRunsHandlersInOrder)
{
    TGLTexture a(8, 4, TGLTextureFormat::tfRGBAFloat32), b(8, 4, TGLTextureFormat::tfRGBAFloat32),
        c(8, 4, TGLTextureFormat::tfRGBAFloat32);
    TGLFBORenderer r("FBOThree");
    std::string order;
    // Targets are attached first, then BeforeRender runs, then the draw, then AfterRender, which
    // gives "TBA".
    r.SetTextureTargets = [&](TGLFBORenderer& f) {
        order += "T";
        f.SetColorTarget(TColorTarget{0}, a);
        f.SetColorTarget(TColorTarget{1}, b);
        f.SetColorTarget(TColorTarget{2}, c);
    };
    r.BeforeRender = [&](TGLFBORenderer&) { order += "B"; };
    r.AfterRender = [&](TGLFBORenderer&) { order += "A"; };
    r.SetRootObject(&Quad);
    r.Render();
    EXPECT_EQ(order, "TBA");
    EXPECT_EQ(test::ReadFloats(a)[0], glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
    // Texel 31 is the last of 8 x 4, so the quad must have covered the whole target and not just
    // its first corner.
    EXPECT_EQ(test::ReadFloats(b)[31], glm::vec4(1.25f, 1.5f, 1.75f, 2.0f));
    EXPECT_EQ(test::ReadFloats(c)[17], glm::vec4(2.25f, 2.5f, 2.75f, 3.0f));
}

TEST_F(FBORenderer, FollowsATargetThatWasReallocated)
{
    TGLTexture a(4, 4, TGLTextureFormat::tfRGBAFloat32);
    TGLFBORenderer r("FBOResize");
    r.SetTextureTargets = [&](TGLFBORenderer& f) { f.SetColorTarget(TColorTarget{0}, a); };
    r.SetRootObject(&Quad);
    r.Render();
    // The texture keeps its object but gets new storage, so the second Render has to take the
    // viewport from the new size. The last texel is at x = 5, outside the old width of 4, and
    // would stay unwritten under a stale viewport.
    a.SetSize(6, 3);
    r.Render();
    EXPECT_EQ(r.ViewportWidth(), 6);
    auto texels = test::ReadFloats(a);
    EXPECT_EQ(texels.back(), glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
}

TEST_F(FBORenderer, TakesItsNamedOutputFromTheLibrary)
{
    TGLMaterialLibrary out("MLOut");
    out.Add("Map").Texture().InitFormatSize(2, 2, TGLTextureFormat::tfRGBAFloat16);
    TGLFBORenderer r("FBONamed");
    r.SetMaterialLibrary(&out);
    // The entry was added as "Map", so finding it by "map" shows that the lookup ignores case.
    r.SetColorTextureName("map");
    r.SetRootObject(&Quad);
    r.Render();
    EXPECT_EQ(test::ReadFloats(out.At(0).Texture())[3], glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
    // Setting an unknown name is accepted; the name is resolved, and refused, when the pass
    // renders.
    r.SetColorTextureName("Missing");
    EXPECT_THROW(r.Render(), EGLError);
}

TEST_F(FBORenderer, IncompleteTargetThrowsWithPassName)
{
    // A texture with no size cannot complete a framebuffer, and the error must carry the pass name
    // because GL's status alone does not say which pass failed.
    TGLTexture empty(0, 0);
    TGLFBORenderer r("FBOEmpty");
    r.SetTextureTargets = [&](TGLFBORenderer& f) { f.SetColorTarget(TColorTarget{0}, empty); };
    r.SetRootObject(&Quad);
    try {
        r.Render();
        FAIL() << "rendered into a 0 x 0 texture";
    } catch (const EGLError& e) {
        EXPECT_NE(std::string(e.what()).find("FBOEmpty"), std::string::npos) << e.what();
    }
}

TEST_F(FBORenderer, PutsBackTheCallersFramebuffer)
{
    TGLTexture outer(2, 2), inner(2, 2);
    TGLFBORenderer first("FBOOuter"), second("FBOInner");
    first.SetTextureTargets = [&](TGLFBORenderer& f) { f.SetColorTarget(TColorTarget{0}, outer); };
    second.SetTextureTargets = [&](TGLFBORenderer& f) { f.SetColorTarget(TColorTarget{0}, inner); };
    second.SetRootObject(&Quad);
    GLint during = -1;
    first.OnDraw = [&](TGLFBORenderer& f) {
        // A pass started inside another pass's draw must hand the binding back to the outer
        // framebuffer, not to 0, or the rest of the outer draw would go to the wrong place.
        second.Render();
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &during);
        EXPECT_EQ(GLuint(during), f.FramebufferId());
    };
    glEnable(GL_SCISSOR_TEST);  // the caller's state survives both passes
    glScissor(1, 1, 1, 1);
    first.Render();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // The box is x, y, width, height, so entries 0 and 2 check the x origin and the width.
    EXPECT_EQ(box[0], 1);
    EXPECT_EQ(box[2], 1);
    glDisable(GL_SCISSOR_TEST);
    GLint after = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(after, 0);
}

// A framebuffer deleted while its binding was kept (a window's own, remade while a question was
// up) is not bound again: binding its name would be an error the next pass reports as its own.
TEST_F(FBORenderer, LeavesTheBindingWhenTheKeptFramebufferWasDeleted)
{
    TGLTexture tex(2, 2);
    GLuint gone = 0, other = 0;
    glGenFramebuffers(1, &gone);
    glGenFramebuffers(1, &other);
    glBindFramebuffer(GL_FRAMEBUFFER, gone);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex.Handle(), 0);
    {
        // This keeps the binding current at this point, which is gone, and tries to put it back
        // when the scope ends.
        const TFramebufferRestore keep;
        // The other framebuffer is bound before the delete because deleting a bound framebuffer
        // resets the binding to 0, and the test needs a binding that can be seen to stay.
        glBindFramebuffer(GL_FRAMEBUFFER, other);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex.Handle(), 0);
        glDeleteFramebuffers(1, &gone);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLint after = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(GLuint(after), other);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &other);
}

TEST_F(FBORenderer, ScissorFromBeforeRenderLimitsTheDraw)
{
    TGLTexture t(8, 8, TGLTextureFormat::tfRGBAFloat32);
    // The texture starts at zero and the shader writes alpha 1, so a nonzero alpha marks a texel
    // that the draw touched.
    test::FillTexture(t, [](int, int) { return glm::vec4(0); });
    TGLFBORenderer r("FBOScissor");
    r.SetTextureTargets = [&](TGLFBORenderer& f) { f.SetColorTarget(TColorTarget{0}, t); };
    r.BeforeRender = [](TGLFBORenderer&) {
        // The box covers x from 2 to 5 and y = 3, which is 4 * 1 = 4 texels. It is set by the
        // handler and never turned off there, so the check after Render shows that the pass
        // restores the state.
        glEnable(GL_SCISSOR_TEST);
        glScissor(2, 3, 4, 1);
    };
    r.SetRootObject(&Quad);
    r.Render();
    auto texels = test::ReadFloats(t);
    int written = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (test::TexelAt(texels, 8, x, y).w != 0.0f) {
                ++written;
                EXPECT_TRUE(x >= 2 && x < 6 && y == 3) << x << "," << y;
            }
    EXPECT_EQ(written, 4);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(FBORenderer, DisabledProgramDrawsNothing)
{
    TGLTexture t(2, 2, TGLTextureFormat::tfRGBAFloat32);
    test::FillTexture(t, [](int, int) { return glm::vec4(7); });
    Shader.SetEnabled(false);
    TGLFBORenderer r("FBOOff");
    r.SetTextureTargets = [&](TGLFBORenderer& f) { f.SetColorTarget(TColorTarget{0}, t); };
    r.SetRootObject(&Quad);
    r.Render();
    // The old value 7 survives, so a disabled shader stops the draw, and a pass given no clear
    // colour does not wipe its target.
    EXPECT_EQ(test::ReadFloats(t)[0], glm::vec4(7));
}

TEST_F(FBORenderer, MeshDrawsItsVertices)
{
    // One triangle over the lower-left half of clip space, colour from attribute 1.
    const char* meshVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec4 aColor;
out vec4 vColor;
void main() { vColor = aColor; gl_Position = vec4(aPos, 0.0, 1.0); })";
    const char* meshFragment = R"(#version 330 core
in vec4 vColor; out vec4 o; void main() { o = vColor; })";
    TGLSLShader sh("ShMesh");
    sh.SetSources(meshVertex, meshFragment);
    TGLMaterialLibrary lib("MLMesh");
    lib.Add("Tuft").SetShader(&sh);
    // Each pair is an attribute location and its float count: 2 for position and 4 for colour make
    // 6 floats a vertex, so the 18 floats below are 3 vertices.
    TGLMesh mesh({{0, 2}, {1, 4}});
    mesh.SetMaterial(lib.ByName("Tuft"));
    mesh.SetVertices({-1, -1, 0, 1, 0, 1, 1, -1, 0, 1, 0, 1, -1, 1, 0, 1, 0, 1});
    EXPECT_EQ(mesh.VertexCount(), 3);
    TGLTexture t(4, 4, TGLTextureFormat::tfRGBAFloat32);
    TGLFBORenderer r("FBOMesh");
    // The texture is never filled here, so the clear gives the texels outside the triangle a known
    // value.
    r.ClearColor = glm::vec4(0);
    r.SetTextureTargets = [&](TGLFBORenderer& f) { f.SetColorTarget(TColorTarget{0}, t); };
    r.SetRootObject(&mesh);
    r.Render();
    auto texels = test::ReadFloats(t);
    // On a 4 x 4 target texel (0,0) has its centre at clip (-0.75, -0.75), inside the triangle,
    // while (3,3) is at (0.75, 0.75), beyond the diagonal.
    EXPECT_EQ(test::TexelAt(texels, 4, 0, 0), glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(test::TexelAt(texels, 4, 3, 3), glm::vec4(0));
    // With indices the mesh draws through them. The target is cleared again first, so green in the
    // corner must come from this second draw.
    mesh.SetIndices({0, 1, 2});
    r.Render();
    EXPECT_EQ(test::TexelAt(test::ReadFloats(t), 4, 0, 0), glm::vec4(0, 1, 0, 1));
}

// Looking straight down with -z as up, world z = -5 is the top of the view and x = 10 its right
// edge, so that corner lands on clip (1, 1).
TEST(OrthoCamera, MapsItsVolumeToClipSpace)
{
    TGLCamera cam;
    cam.SetPosition({0, 1, 0});
    cam.SetDirection({0, -1, 0});
    cam.SetUp({0, 0, -1});
    cam.SetOrtho(-10, 10, -5, 5, 0.1f, 100);
    glm::vec4 corner = cam.ViewProjection() * glm::vec4(10, 0, -5, 1);  // paper right, far edge
    EXPECT_NEAR(corner.x, 1.0f, 1e-6);
    EXPECT_NEAR(corner.y, 1.0f, 1e-6);
}

} // namespace
} // namespace quillora
