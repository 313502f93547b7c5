// The canvas's scene tree (order, visibility, transforms, proxies) and the core-profile line
// renderer (width in pixels, dashes of factor 2 and pattern 0x00FF, lines cut to the view keeping
// their dashes where they were, several styles in one draw).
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

struct TClipRow {
    const char* Name;
    glm::vec2 A, B;
    bool Inside;
    float T0, T1;
};

// The box is 0..100 on both axes.
TEST(LineClip, KeepsThePartInsideTheBox)
{
    const TClipRow rows[] = {
        {"inside", {10, 10}, {90, 50}, true, 0.0f, 1.0f},
        {"through left and right", {-100, 50}, {200, 50}, true, 1.0f / 3, 2.0f / 3},
        {"reversed", {200, 50}, {-100, 50}, true, 1.0f / 3, 2.0f / 3},
        {"through a corner diagonally", {-50, -50}, {150, 150}, true, 0.25f, 0.75f},
        {"above, parallel", {-10, 120}, {110, 120}, false, 0, 0},
        {"beside, crossing neither side", {150, -50}, {250, 150}, false, 0, 0},
        {"ends on the box", {100, 50}, {300, 50}, true, 0.0f, 0.0f},
    };
    for (const TClipRow& r : rows) {
        float t0 = -1, t1 = -1;
        EXPECT_EQ(TGLLineRenderer::ClipSegment(r.A, r.B, {0, 0}, {100, 100}, t0, t1), r.Inside) << r.Name;
        if (!r.Inside) continue;
        EXPECT_NEAR(t0, r.T0, 1e-5f) << r.Name;
        EXPECT_NEAR(t1, r.T1, 1e-5f) << r.Name;
    }
}

class LineRendererGL : public test::TGLSuite {};

// Draws into a 96 x 16 target cleared to transparent and reads it back.
TBitmap32 DrawLines(TGLLineRenderer& lines, const std::vector<TLinePiece>& pieces)
{
    TGLTexture target(96, 16, TGLTextureFormat::tfRGBA);
    TGLFBORenderer fbo("Lines");
    fbo.SetColorTarget(TColorTarget{0}, target);
    fbo.ClearColor = glm::vec4(0.0f);
    fbo.OnDraw = [&](TGLFBORenderer&) {
        lines.Draw(pieces, glm::ortho(0.0f, 96.0f, 0.0f, 16.0f, -1.0f, 1.0f), {96, 16});
    };
    fbo.Render();
    TBitmap32 b;
    TextureToBitmap32(&target, b);
    return b;
}

// A dashed line that starts and ends far outside the view is cut to it; its dashes stay where
// the whole line puts them, counted from its start, also for a strip whose first segment lies
// wholly outside.
TEST_F(LineRendererGL, CutLinesKeepTheirDashes)
{
    TGLLineRenderer lines;
    TLineStyle style;
    style.WidthPx = 4;
    style.Color = {1, 0, 0, 1};
    style.Dashed = true;
    const float start = -1003;   // not a whole number of dash periods before the view
    const std::vector<glm::vec3> strips[] = {
        {{start, 8, 0}, {2000, 8, 0}},
        {{start, 8, 0}, {-500, 8, 0}, {2000, 8, 0}},
    };
    for (const auto& points : strips) {
        const TBitmap32 b = DrawLines(lines, {{points, true, style}});
        for (int x = 0; x < 96; ++x)
            EXPECT_EQ((b.Pixel(x, 8) & 0x00FF0000u) != 0, TGLLineRenderer::DashOn(float(x) + 0.5f - start, 2, 0x00FF))
                << "x " << x << ", " << points.size() << " points";
    }
}

// Pieces of different styles in one draw: each its own colour and dashes, later over earlier.
TEST_F(LineRendererGL, PiecesKeepTheirOwnStylesAndOrder)
{
    TGLLineRenderer lines;
    TLineStyle green, red;
    green.WidthPx = red.WidthPx = 4;
    green.Color = {0, 1, 0, 1};
    red.Color = {1, 0, 0, 1};
    red.Dashed = true;
    const TBitmap32 b = DrawLines(lines, {{{{0, 8, 0}, {96, 8, 0}}, false, green},
                                          {{{0, 8, 0}, {96, 8, 0}, {48, 0, 0}, {48, 16, 0}}, false, red}});
    // The red dashes over the solid green line; the green shows in their gaps.
    EXPECT_EQ(b.Pixel(10, 8) & 0x00FFFF00u, 0x00FF0000u);
    EXPECT_EQ(b.Pixel(20, 8) & 0x00FFFF00u, 0x0000FF00u);
    // The second segment of the dashed piece starts its own dashes: on at its start.
    EXPECT_EQ(b.Pixel(48, 1) & 0x00FFFF00u, 0x00FF0000u);
    EXPECT_EQ(b.Pixel(30, 2), 0u) << "nothing off the lines";
}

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
