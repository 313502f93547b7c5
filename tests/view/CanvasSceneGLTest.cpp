// The canvas scene's render hooks: the tree in its traversal order, scissor hooks that change no
// GL state while scissoring is off, the tuft meshes' branch drawn without depth, the
// handle models by brush radius, and the GPU memory query (0 when no driver query answers).
#include "GLTestContext.h"

#include "gl/GLFBORenderer.h"
#include "gl/GLTextureUtils.h"
#include "view/CanvasScene.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quillora {
namespace {

std::vector<std::string> Order(TCanvasScene& s)
{
    std::vector<std::string> out;
    s.Root().CollectRenderOrder(out);
    return out;
}

std::ptrdiff_t At(const std::vector<std::string>& v, const char* name)
{
    return std::find(v.begin(), v.end(), name) - v.begin();
}

TEST(CanvasSceneTree, BranchesInTraversalOrder)
{
    TCanvasScene s;
    const std::vector<std::string> o = Order(s);
    EXPECT_LT(At(o, "DCSimScene"), At(o, "DCHandleModels"));
    EXPECT_LT(At(o, "DCHandleModels"), At(o, "DCVisual"));
    EXPECT_LT(At(o, "DGLPaintLayer"), At(o, "DGLPaintVisCache"));
    EXPECT_LT(At(o, "DGLVisibilitySetter"), At(o, "GLProxyBigRefQSM"));
    EXPECT_LT(At(o, "DCVisual"), At(o, "DGLUpdateGPUMemoryUsage"));
    EXPECT_EQ(o.back(), "DGLUpdateGPUMemoryUsage") << "DCImport is hidden";
    EXPECT_EQ(At(o, "DCTuftMeshes"), std::ptrdiff_t(o.size())) << "hidden: drawn by the simulation's passes";
}

struct THandleRow {
    const char* Name;
    float Radius;
    const char* Model;
};
std::ostream& operator<<(std::ostream& os, const THandleRow& r) { return os << r.Name; }
const THandleRow HandleRows[] = {
    {"BelowSmallLimit", 0.05f, "DCHandleSmall"},   {"ExactlySmallLimit", 0.075f, "DCHandleMedium"},
    {"Between", 0.2f, "DCHandleMedium"},           {"ExactlyLargeLimit", 0.25f, "DCHandleMedium"},
    {"AboveLargeLimit", 0.3f, "DCHandleLarge"},
};
class HandleModels : public ::testing::TestWithParam<THandleRow> {};

TEST_P(HandleModels, RadiusPicksTheModel)
{
    TCanvasScene s;
    EXPECT_EQ(s.GetGLBrushHandle(GetParam().Radius).Name(), GetParam().Model);
}
INSTANTIATE_TEST_SUITE_P(Rows, HandleModels, ::testing::ValuesIn(HandleRows),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(HandleTopToken, LevelPicksTheTop)
{
    TCanvasScene s;
    s.SetBrushHandleModel(0.3f, 1.0f, 5);
    EXPECT_EQ(s.BrushTopTokenObject->Name(), "GLSphereLarge");
    EXPECT_NEAR(s.CurrentBrushHandleModel->Scale.x, 0.3f / 0.375f, 1e-6f);
    s.SetBrushHandleModel(0.05f, 1.0f, 4);
    EXPECT_EQ(s.BrushTopTokenObject->Name(), "HandleSmallWetnessIndicatorTop");
    s.SetBrushHandleModel(0.05f, 1.0f, 3);
    EXPECT_EQ(s.BrushTopTokenObject->Name(), "DCBrushRoot");
}

class CanvasSceneGL : public test::TGLSuite {};

TEST_F(CanvasSceneGL, ScissorHooksChangeNothingWhileScissoringIsOff)
{
    TCanvasScene s;
    s.ScissoringInUse = [] { return false; };
    s.StrokeScissorRect = [] { return TScissorBox{3, 4, 5, 6}; };
    s.Node("DCNewStrokeRender").SetVisible(true);
    glScissor(1, 2, 30, 40);
    glDisable(GL_SCISSOR_TEST);
    s.Render({});
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
    EXPECT_EQ(box[0], 1);
    EXPECT_EQ(box[3], 40);
    // With scissoring on, the new stroke's hooks leave the box at the whole view, the test off.
    s.ScissoringInUse = [] { return true; };
    s.ViewportPx = {64, 48};
    s.Render({});
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
    EXPECT_EQ(box[2], 64);
}

// The paper's hook turns depth writes off for the nodes after it; once the tree is drawn the
// simulation's passes (the brush's footprint clears and tests depth) find the state they left.
TEST_F(CanvasSceneGL, DepthStateIsPutBackAfterTheTree)
{
    TCanvasScene s;
    for (const bool test : {false, true}) {
        glDepthMask(GL_TRUE);
        if (test) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
        s.Render({});
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask, GL_TRUE) << "depth test " << test;
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), test ? GL_TRUE : GL_FALSE);
    }
}

TEST_F(CanvasSceneGL, TuftMeshBranchDrawsWithoutDepthAndFlagsTheLinks)
{
    TCanvasScene s;
    int drawn = 0;
    GLboolean depthAtMesh = GL_TRUE;
    s.Node("GLTuftMesh").Add<TGLDirectHook>("probe", [&](const TSceneRenderInfo&) {
        ++drawn;
        depthAtMesh = glIsEnabled(GL_DEPTH_TEST);
    });
    bool linkFlagAtMesh = false;
    s.Node("GLTuftLinkMesh").Add<TGLDirectHook>("linkprobe", [&](const TSceneRenderInfo&) { linkFlagAtMesh = s.LinkMeshFlag; });
    glEnable(GL_DEPTH_TEST);
    s.Node("DCTuftMeshes").RenderForced({});
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(depthAtMesh, GL_FALSE);
    EXPECT_TRUE(linkFlagAtMesh) << "the link-mesh flag is set while the link mesh draws";
    EXPECT_TRUE(s.Node("GLTuftMesh").Visible());
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

TEST_F(CanvasSceneGL, GPUMemoryIsZeroWhenNoQueryAnswers)
{
    TCanvasScene s;
    s.NeedRefreshMemUsage = true;
    s.LastGPUAvailableMemoryKB = 77;
    const bool driverAnswers = epoxy_has_gl_extension("GL_NVX_gpu_memory_info") || epoxy_has_gl_extension("GL_ATI_meminfo");
    s.Node("DGLUpdateGPUMemoryUsage").Render({});
    if (driverAnswers) EXPECT_GT(s.LastGPUAvailableMemoryKB, 0);
    else EXPECT_EQ(s.LastGPUAvailableMemoryKB, 0) << "unknown, not the value before";
    EXPECT_FALSE(s.NeedRefreshMemUsage);
}

TEST_F(CanvasSceneGL, BrushHandleIsDrawnUnderTheBrushAndPutBack)
{
    TCanvasScene s;
    s.SetBrushHandleModel(0.2f, 1.0f, 5);
    TGLSceneNode& model = *s.CurrentBrushHandleModel;
    TGLSceneNode* home = model.Parent();
    s.Node("DCBrushTurnAndBase").Position = {0, 2, 0};
    int drawn = 0;
    model.Add<TGLDirectHook>("probe", [&](const TSceneRenderInfo&) { ++drawn; });
    s.DisplayHandle = [] { return true; };
    // The handle's shapes draw: a target to draw into.
    TGLTexture target(16, 16, TGLTextureFormat::tfRGBA);
    TGLFBORenderer fbo("BrushHandle");
    fbo.SetColorTarget(TColorTarget{0}, target);
    fbo.OnDraw = [&](TGLFBORenderer&) { s.Node("DCCachedObjects").RenderForced({}); };
    fbo.Render();
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(model.Parent(), home);
    // The top ball sits at the top of the stick, scaled with the model.
    const float top = 2.0f + model.Scale.y * s.Node("HandleTopBall").Position.y;
    EXPECT_NEAR(s.BrushTopPos.y, top, 1e-4f) << "the top token was measured under the brush";
}

// The handle is solid: drawn side on into a target, the ferrule, the ring and the stick cover a
// column as high as the model, as wide as its radius, and nothing beside it.
TEST_F(CanvasSceneGL, HandleModelDrawsItsShapes)
{
    TCanvasScene s;
    s.SetBrushHandleModel(0.125f, 1.0f, 5);
    TGLSceneNode& model = *s.CurrentBrushHandleModel;
    ASSERT_EQ(model.Name(), "DCHandleMedium");
    const float k = TCanvasScene::HandleModelRadius[1];
    const float height = (TCanvasScene::HandleTopY + 0.9f) * k;
    TGLTexture target(64, 128, TGLTextureFormat::tfRGBA);
    TGLFBORenderer fbo("Handle");
    fbo.SetColorTarget(TColorTarget{0}, target);
    fbo.ClearColor = glm::vec4(0.0f);
    // Side on: x across, y up, a unit of the model a 32nd of the target's height.
    const float half = height * 0.5f;
    const glm::mat4 vp = glm::ortho(-half * 0.5f, half * 0.5f, 0.0f, height, -10.0f, 10.0f);
    fbo.OnDraw = [&](TGLFBORenderer&) { model.RenderForced(TSceneRenderInfo{vp, glm::mat4(1.0f), 0}); };
    fbo.Render();
    TBitmap32 b;
    TextureToBitmap32(&target, b);
    auto painted = [&](int x, int y) { return (b.Pixel(x, y) & 0x00FFFFFFu) != 0; };
    const int centre = 32;
    int rows = 0;
    for (int y = 0; y < 128; ++y) rows += painted(centre, y) ? 1 : 0;
    EXPECT_GE(rows, 120) << "the column from the root to the top ball";
    // The ferrule reaches k (about 7.9 pixels) to each side; its row counted from either end, as
    // the read-back may turn the picture.
    const int fromRoot = int(128.0f * k / height);
    for (int row : {fromRoot, 127 - fromRoot}) {
        EXPECT_FALSE(painted(centre + 12, row)) << "beside the ferrule, row " << row;
        EXPECT_FALSE(painted(centre - 12, row)) << "beside the ferrule, row " << row;
    }
    EXPECT_TRUE(painted(centre + 5, fromRoot) || painted(centre + 5, 127 - fromRoot)) << "inside the ferrule";
    EXPECT_FALSE(painted(2, 64)) << "beside the stick";
}

// The pose chain carries the brush's frame: at DCBrushTurnAndBase the model's y lies along the
// handle's axis, its x along the brush's side and its origin at the brush's root, for a brush
// upright, leaning, turned and rolled, and lying on its side.
struct TPoseRow {
    const char* Name;
    glm::vec3 Up, Side;
};
std::ostream& operator<<(std::ostream& os, const TPoseRow& r) { return os << r.Name; }
const TPoseRow PoseRows[] = {
    {"Upright", {0, 1, 0}, {1, 0, 0}},
    {"UprightTurned", {0, 1, 0}, {0.6f, 0, -0.8f}},
    {"LeaningForward", {0, 0.77f, 0.64f}, {1, 0, 0}},
    {"LeaningBackTurned", {0.3f, 0.8f, -0.52f}, {0.86f, -0.1f, 0.5f}},
    {"LeaningSideways", {-0.64f, 0.77f, 0}, {0.77f, 0.64f, 0}},
    {"LyingAlongX", {1, 0, 0}, {0, 0, 1}},
    {"SideNotSquare", {0, 0.8f, 0.6f}, {1, 0.5f, 0}},
};
class BrushPose : public ::testing::TestWithParam<TPoseRow> {};

TEST_P(BrushPose, ChainCarriesTheBrushFrame)
{
    const TPoseRow& r = GetParam();
    TCanvasScene s;
    const glm::vec3 origin{0.4f, 0.3f, -1.2f};
    s.PoseBrush(origin, r.Up, r.Side);
    const glm::mat4 m = s.Node("DCBrushTurnAndBase").AbsoluteMatrix();
    const glm::vec3 up = glm::normalize(r.Up);
    const glm::vec3 side = glm::normalize(r.Side - glm::dot(r.Side, up) * up);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(m[3][i], origin[i], 1e-5f) << "root, axis " << i;
        EXPECT_NEAR(m[1][i], up[i], 1e-5f) << "handle axis, component " << i;
        EXPECT_NEAR(m[0][i], side[i], 1e-5f) << "side, component " << i;
    }
    EXPECT_NEAR(glm::determinant(glm::mat3(m)), 1.0f, 1e-5f) << "a turn, not a mirror";
}
INSTANTIATE_TEST_SUITE_P(Rows, BrushPose, ::testing::ValuesIn(PoseRows), [](const auto& info) { return std::string(info.param.Name); });

// Drawn through RenderBrushHandle, the handle leaves depth and blending as it found them and
// covers the target only where the posed model lies.
TEST_F(CanvasSceneGL, PosedHandleDrawsAtTheBrushAndKeepsTheState)
{
    TCanvasScene s;
    s.SetBrushHandleModel(0.1f, 1.0f, 5);
    // Straight up toward a camera looking down: seen end on, a disc around the root.
    s.PoseBrush({0.5f, 0.0f, 0.0f}, {0, 1, 0}, {1, 0, 0});
    TGLTexture target(64, 64, TGLTextureFormat::tfRGBA);
    TGLFBORenderer fbo("PosedHandle");
    fbo.SetColorTarget(TColorTarget{0}, target);
    fbo.ClearColor = glm::vec4(0.0f);
    // Looking down y over a square 2 units wide around the paper's centre.
    const glm::mat4 vp = glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, -10.0f, 10.0f) *
                         glm::lookAt(glm::vec3(0, 5, 0), glm::vec3(0), glm::vec3(0, 0, -1));
    GLboolean depthTest = GL_TRUE, blend = GL_TRUE;
    fbo.OnDraw = [&](TGLFBORenderer&) {
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        s.RenderBrushHandle(TSceneRenderInfo{vp, glm::mat4(1.0f), 0});
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        blend = glIsEnabled(GL_BLEND);
    };
    fbo.Render();
    EXPECT_EQ(depthTest, GL_FALSE);
    EXPECT_EQ(blend, GL_TRUE);
    TBitmap32 b;
    TextureToBitmap32(&target, b);
    auto painted = [&](int x, int y) { return (b.Pixel(x, y) & 0x00FFFFFFu) != 0; };
    // The root at x = 0.5 is pixel 48 across; the widest part (the top ball, 0.9 of the radius
    // 0.1 scaled) reaches about 3 pixels.
    int at = 0, away = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            if (!painted(x, y)) continue;
            (std::abs(x - 48) <= 4 && std::abs(y - 32) <= 4 ? at : away) += 1;
        }
    EXPECT_GT(at, 10) << "the handle shows around the root";
    EXPECT_EQ(away, 0) << "and nowhere else";
}

// The walls: made once from each kind's template, named after their parent, the templates
// hidden; two grid cells thick along each edge of the paper.
struct TWallRow {
    const char* Name;
    const char* Template;
    TCanvasScene::TBCWalls TCanvasScene::*Walls;
    const char* Base;
    bool Lattice;
};
std::ostream& operator<<(std::ostream& os, const TWallRow& r) { return os << r.Name; }
const TWallRow WallRows[] = {
    {"LBM", "GLBCLBMTemplate", &TCanvasScene::BCLBMWalls, "BCLBM", true},
    {"Mask", "GLBCMaskTemplate", &TCanvasScene::BCMaskWalls, "BCMask", false},
    {"PaintMap", "GLBCPaintMapTemplate", &TCanvasScene::BCPaintMapWalls, "BCPaintMap", false},
};
class BoundaryWalls : public ::testing::TestWithParam<TWallRow> {};

TEST_P(BoundaryWalls, MadeOnceAndLaidAlongTheEdges)
{
    const TWallRow& r = GetParam();
    TCanvasScene s;
    TGLSceneNode& parent = *s.Node(r.Template).Parent();
    const glm::vec2 paper{10.0f, 7.5f};
    const TDim2D paint{512, 384}, lattice{256, 192};
    s.SetPaperDimension(paper, paint, lattice);
    s.SetPaperDimension(paper, paint, lattice);
    EXPECT_EQ(parent.ChildCount(), 5) << "the template and four walls, made once";
    EXPECT_FALSE(s.Node(r.Template).Visible());
    const TCanvasScene::TBCWalls& walls = s.*(r.Walls);
    const TDim2D grid = r.Lattice ? lattice : paint;
    const float across = 7.5f * 2 / float(grid.Height), along = 10.0f * 2 / float(grid.Width);
    const glm::vec3 pos[4] = {{0, 0, -3.75f}, {5, 0, 0}, {-5, 0, 0}, {0, 0, 3.75f}};
    const glm::vec2 size[4] = {{10, across}, {along, 7.5f}, {along, 7.5f}, {10, across}};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(walls[std::size_t(i)], nullptr);
        const TGLPlaneNode& w = *walls[std::size_t(i)];
        EXPECT_EQ(w.Name(), r.Base + std::to_string(i));
        EXPECT_EQ(w.Parent(), &parent);
        EXPECT_TRUE(w.Visible()) << w.Name();
        EXPECT_NEAR(glm::distance(w.Position, pos[i]), 0.0f, 1e-6f) << w.Name();
        EXPECT_NEAR(w.Size().x, size[i].x, 1e-6f) << w.Name();
        EXPECT_NEAR(w.Size().y, size[i].y, 1e-6f) << w.Name();
    }
    // A new paper size moves the same walls.
    s.SetPaperDimension({20.0f, 10.0f}, {1024, 512}, {512, 256});
    EXPECT_EQ(parent.ChildCount(), 5);
    EXPECT_NEAR(walls[3]->Position.z, 5.0f, 1e-6f);
    EXPECT_NEAR(walls[1]->Size().x, 20.0f * 2 / float(r.Lattice ? 512 : 1024), 1e-6f);
}
INSTANTIATE_TEST_SUITE_P(Rows, BoundaryWalls, ::testing::ValuesIn(WallRows), [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
