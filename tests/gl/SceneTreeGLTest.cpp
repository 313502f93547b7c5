// The canvas's scene tree (order, visibility, transforms, proxies) and the core-profile line
// renderer (width in pixels, dashes of factor 2 and pattern 0x00FF).
#include "GLTestContext.h"

#include "gl/GLFBORenderer.h"
#include "gl/GLTexture.h"
#include "gl/GLTextureUtils.h"
#include "gl/LineRenderer.h"
#include "gl/SceneTree.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <string>
#include <vector>

namespace quillora {
namespace {

// A hook that notes its name when drawn.
TGLDirectHook& Probe(TGLSceneNode& parent, const std::string& name, std::vector<std::string>& log)
{
    return parent.Add<TGLDirectHook>(name, [&log, name](const TSceneRenderInfo&) { log.push_back(name); });
}

TEST(SceneTree, ChildrenFollowTheirParentInOrderAndHiddenBranchesAreSkipped)
{
    std::vector<std::string> log;
    TGLSceneNode root("root");
    TGLSceneNode& a = root.Add("a");
    Probe(a, "a1", log);
    Probe(a, "a2", log);
    TGLSceneNode& b = root.Add("b");
    Probe(b, "b1", log);
    Probe(root, "c", log);
    b.SetVisible(false);
    root.Render({});
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2", "c"}));
    log.clear();
    b.RenderForced({});
    EXPECT_EQ(log, std::vector<std::string>{"b1"});
    EXPECT_EQ(root.Find("b1")->Parent(), &b);
    EXPECT_EQ(root.Find("nothing"), nullptr);
}

TEST(SceneTree, TransformsComposeFromTheRoot)
{
    TGLSceneNode root("root");
    root.Position = {1, 0, 0};
    TGLSceneNode& child = root.Add("child");
    child.TurnDeg = 90;   // about y: +x becomes -z
    child.Scale = glm::vec3(2.0f);
    TGLSceneNode& leaf = child.Add("leaf");
    leaf.Position = {1, 0, 0};
    const glm::vec3 p = leaf.AbsolutePosition();
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.z, -2.0f, 1e-5f);
    leaf.MoveTo(root);
    EXPECT_EQ(leaf.Parent(), &root);
    EXPECT_NEAR(leaf.AbsolutePosition().x, 2.0f, 1e-5f);
    child.MoveTo(child);   // never under its own branch
    EXPECT_EQ(child.Parent(), &root);
}

TEST(SceneTree, ProxyDrawsItsMasterAtItsOwnPlace)
{
    std::vector<std::string> log;
    glm::vec3 seen{0.0f};
    TGLSceneNode root("root");
    TGLSceneNode& master = root.Add("master");
    master.Position = {5, 0, 0};
    master.Add<TGLDirectHook>("probe", [&](const TSceneRenderInfo& info) {
        log.push_back("probe");
        seen = glm::vec3(info.Model[3]);
    });
    master.SetVisible(false);
    auto& proxy = root.Add<TGLProxy>("proxy", &master);
    proxy.Position = {0, 0, 3};
    root.Render({});
    EXPECT_TRUE(log.empty()) << "a hidden master shows through its proxy only when forced";
    proxy.ForceMasterVisible = true;
    root.Render({});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NEAR(seen.x, 0.0f, 1e-5f);
    EXPECT_NEAR(seen.z, 3.0f, 1e-5f);
    // A proxy of itself stops instead of recursing forever.
    auto& loop = root.Add<TGLProxy>("loop", nullptr);
    loop.Master = &loop;
    loop.ForceMasterVisible = true;
    root.Render({});
}

TEST(LineDashes, FactorTwoPattern00FFIsSixteenOnSixteenOff)
{
    for (int px = 0; px < 64; ++px)
        EXPECT_EQ(TGLLineRenderer::DashOn(float(px) + 0.5f, 2, 0x00FF), (px % 32) < 16) << px;
    const std::vector<glm::vec2> q = TGLLineRenderer::SegmentQuad({0, 0}, {10, 0}, 4);
    EXPECT_FLOAT_EQ(q[1].y - q[0].y, 4.0f);
}

class LineRendererGL : public test::TGLSuite {};

// A horizontal line 4 pixels wide across a 96 x 16 target: 4 rows covered; dashed, runs of 16
// pixels on and 16 off along it.
TEST_F(LineRendererGL, WidthInPixelsAndDashes)
{
    TGLTexture target(96, 16, TGLTextureFormat::tfRGBA);
    TGLLineRenderer lines;
    TGLFBORenderer fbo("Lines");
    fbo.SetColorTarget(TColorTarget{0}, target);
    fbo.ClearColor = glm::vec4(0.0f);
    TLineStyle style;
    style.WidthPx = 4;
    style.Color = {1, 0, 0, 1};
    const glm::mat4 pixels = glm::ortho(0.0f, 96.0f, 0.0f, 16.0f, -1.0f, 1.0f);
    auto drawAndRead = [&] {
        fbo.OnDraw = [&](TGLFBORenderer&) { lines.Draw({{0, 8, 0}, {96, 8, 0}}, false, pixels, {96, 16}, style); };
        fbo.Render();
        TBitmap32 b;
        TextureToBitmap32(&target, b);
        return b;
    };
    TBitmap32 solid = drawAndRead();
    int rows = 0;
    for (int y = 0; y < 16; ++y) rows += (solid.Pixel(40, y) & 0x00FF0000u) != 0 ? 1 : 0;
    EXPECT_EQ(rows, 4);
    style.Dashed = true;
    TBitmap32 dashed = drawAndRead();
    const int row = 8;
    for (int x : {2, 10, 14, 34, 40, 66}) EXPECT_NE(dashed.Pixel(x, row) & 0x00FF0000u, 0u) << x;
    for (int x : {18, 24, 30, 50, 60, 90}) EXPECT_EQ(dashed.Pixel(x, row) & 0x00FF0000u, 0u) << x;
}

} // namespace
} // namespace quillora
