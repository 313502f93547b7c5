// The canvas scene's render hooks: the tree in its traversal order, scissor hooks that change no
// GL state while scissoring is off, the tuft meshes' visibility put back after their branch, the
// handle models by brush radius, and the GPU memory query (0 when no driver query answers).
#include "GLTestContext.h"

#include "view/CanvasScene.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    s.StrokeScissorRect = s.BrushScissorRect = [] { return TScissorBox{3, 4, 5, 6}; };
    s.Node("DCNewStrokeRender").SetVisible(true);
    glScissor(1, 2, 30, 40);
    glDisable(GL_SCISSOR_TEST);
    s.Render({});
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
    EXPECT_EQ(box[0], 1);
    EXPECT_EQ(box[3], 40);
    // With scissoring on, the brush hooks leave the box at the whole view, the test off.
    s.ScissoringInUse = [] { return true; };
    s.ViewportPx = {64, 48};
    s.Render({});
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
    EXPECT_EQ(box[2], 64);
}

TEST_F(CanvasSceneGL, TuftMeshVisibilityComesBackAfterItsBranch)
{
    TCanvasScene s;
    int drawn = 0;
    s.Node("GLTuftMesh").Add<TGLDirectHook>("probe", [&](const TSceneRenderInfo&) { ++drawn; });
    s.TuftMeshWanted = [] { return false; };
    bool linkFlagAtMesh = true;
    s.Node("GLTuftLinkMesh").Add<TGLDirectHook>("linkprobe", [&](const TSceneRenderInfo&) { linkFlagAtMesh = s.LinkMeshFlag; });
    s.Node("DCTuftMeshes").RenderForced({});
    EXPECT_EQ(drawn, 0) << "check box off: not drawn";
    EXPECT_TRUE(s.Node("GLTuftMesh").Visible()) << "visibility put back";
    EXPECT_TRUE(linkFlagAtMesh) << "the link-mesh flag is set while the link mesh draws";
    s.TuftMeshWanted = [] { return true; };
    s.Node("DCTuftMeshes").RenderForced({});
    EXPECT_EQ(drawn, 1);
    glDepthMask(GL_TRUE);
}

TEST_F(CanvasSceneGL, GPUMemoryIsZeroWhenNoQueryAnswers)
{
    TCanvasScene s;
    s.NeedRefreshMemUsage = true;
    s.LastGPUAvailableMemoryKB = 77;
    const bool driverAnswers = epoxy_has_gl_extension("GL_NVX_gpu_memory_info") || epoxy_has_gl_extension("GL_ATI_meminfo");
    s.QueryRendererMemoryKB = [] { return 0; };
    s.Node("DGLUpdateGPUMemoryUsage").Render({});
    if (!driverAnswers) {
        EXPECT_EQ(s.LastGPUAvailableMemoryKB, 0);
    }
    EXPECT_FALSE(s.NeedRefreshMemUsage);
    s.NeedRefreshMemUsage = true;
    s.QueryRendererMemoryKB = [] { return 1234; };
    s.Node("DGLUpdateGPUMemoryUsage").Render({});
    if (!driverAnswers) {
        EXPECT_EQ(s.LastGPUAvailableMemoryKB, 1234);
    }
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
    s.Node("DCCachedObjects").RenderForced({});
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(model.Parent(), home);
    EXPECT_NEAR(s.BrushTopPos.y, 2.0f, 1e-5f) << "the top token was measured under the brush";
}

} // namespace
} // namespace quillora
