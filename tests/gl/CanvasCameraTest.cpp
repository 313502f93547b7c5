/*
 * Checks the mapping between paper coordinates, screen pixels and clip space using plain
 * arithmetic, with no GL context. Most cases start from one camera with a known paper and
 * viewport, change its scale, angle or centre, and compare a point before and after. Zooming and
 * turning must hold the point under the cursor, panning must follow the pointer, and the matrix
 * used for drawing must agree with the mapping used for input.
 */
#include "gl/CanvasCamera.h"

#include <gtest/gtest.h>

#include <glm/vec4.hpp>

namespace quillora {
namespace {

// The paper is 10 by 6.67 scene units for 768 x 512 pixels, both 3:2. In a 1000 x 600 viewport the
// height limits the fit, as 600/512 = 1.17 is less than 1000/768 = 1.30.
TCanvasCamera MakeCamera()
{
    TCanvasCamera camera;
    camera.SetPaper({10.0f, 20.0f / 3.0f}, {768, 512});
    camera.SetViewport({1000, 600});
    return camera;
}

TEST(CanvasCamera, FitsThePaperCentredAtZoomOne)
{
    const TCanvasCamera camera = MakeCamera();
    EXPECT_FLOAT_EQ(camera.FitScale(), 600.0f / 512.0f);
    // The top-left paper corner: half the width is 384 * 1.171875 = 450 pixels, so the left edge
    // lands at 500 - 450 = 50, and the top touches y = 0.
    const glm::vec2 corner = camera.SceneToScreen({-5.0f, -10.0f / 3.0f});
    EXPECT_NEAR(corner.x, 500.0f - 384.0f * 600.0f / 512.0f, 1e-3);
    EXPECT_NEAR(corner.y, 0.0f, 1e-3);
    EXPECT_TRUE(camera.OnPaper({4.9f, 3.0f}));
    EXPECT_FALSE(camera.OnPaper({5.1f, 0.0f}));
}

TEST(CanvasCamera, FitScaleIsPositiveBeforeTheCanvasHasASize)
{
    // No paper or viewport is set, yet the scale must stay above zero, since a zero scale would
    // leave the screen mapping without an inverse.
    TCanvasCamera camera;
    EXPECT_GT(camera.FitScale(), 0.0f);
    camera.SetSceneScale(0.0f);
    EXPECT_GE(camera.SceneScale(), TCanvasCamera::MinSceneScale);
    camera.SetSceneScale(-3.0f);
    EXPECT_GT(camera.SceneScale(), 0.0f);
}

struct TViewChange {
    const char* Name;
    float Zoom, TurnDeg, StartAngle;
    glm::vec2 At;
};

class CanvasCameraAnchor : public testing::TestWithParam<TViewChange> {};

TEST_P(CanvasCameraAnchor, KeepsThePaperPointUnderTheCursor)
{
    const TViewChange& row = GetParam();
    TCanvasCamera camera = MakeCamera();
    camera.SetAngleDeg(row.StartAngle);
    camera.SetCenter({0.7f, -0.4f});
    const glm::vec2 before = camera.ScreenToScene(row.At);
    // A neutral value skips its step, so a row tests one change alone; TurnAndZoom runs both about
    // the same pixel, which must survive the pair.
    if (row.Zoom != 1.0f) camera.ZoomAbout(row.At, row.Zoom);
    if (row.TurnDeg != 0.0f) camera.RotateAbout(row.At, row.TurnDeg);
    const glm::vec2 after = camera.SceneToScreen(before);
    EXPECT_NEAR(after.x, row.At.x, 0.01f);
    EXPECT_NEAR(after.y, row.At.y, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Rows, CanvasCameraAnchor,
    testing::Values(TViewChange{"ZoomInCorner", 1.12f, 0, 0, {0, 0}},
                    TViewChange{"ZoomOutCorner", 0.88f, 0, 37, {1000, 600}},
                    TViewChange{"ZoomCentre", 1.12f, 0, -90, {500, 300}},
                    TViewChange{"TurnPoint", 1.0f, 25, 180, {123, 456}},
                    TViewChange{"TurnAndZoom", 2.0f, -37, 37, {800, 100}}),
    [](const testing::TestParamInfo<TViewChange>& info) { return std::string(info.param.Name); });

TEST(CanvasCamera, ScreenAndSceneAreInverse)
{
    TCanvasCamera camera = MakeCamera();
    camera.SetSceneScale(2.5f);
    camera.SetAngleDeg(37.0f);
    camera.SetCenter({1.0f, 2.0f});
    const glm::vec2 p{-3.0f, 1.5f};
    const glm::vec2 back = camera.ScreenToScene(camera.SceneToScreen(p));
    EXPECT_NEAR(back.x, p.x, 1e-4);
    EXPECT_NEAR(back.y, p.y, 1e-4);
}

TEST(CanvasCamera, PanMovesThePaperWithThePointer)
{
    TCanvasCamera camera = MakeCamera();
    // With the view turned a quarter, a pan that forgot to undo the rotation would move the paper
    // along the wrong screen axis.
    camera.SetAngleDeg(-90.0f);
    const glm::vec2 p{1.0f, 1.0f};
    const glm::vec2 before = camera.SceneToScreen(p);
    camera.PanByScreenDelta({30.0f, -12.0f});
    const glm::vec2 after = camera.SceneToScreen(p);
    EXPECT_NEAR(after.x - before.x, 30.0f, 1e-3);
    EXPECT_NEAR(after.y - before.y, -12.0f, 1e-3);
}

TEST(CanvasCamera, ViewProjectionAgreesWithSceneToScreen)
{
    TCanvasCamera camera = MakeCamera();
    camera.SetSceneScale(1.7f);
    camera.SetAngleDeg(37.0f);
    camera.SetCenter({-0.5f, 0.25f});
    const glm::vec2 p{2.0f, -1.0f};
    // The paper lies in the y = 0 plane, so scene y becomes world z. The clip values are used
    // without dividing by w, which relies on an orthographic projection.
    const glm::vec4 clip = camera.ViewProjection() * glm::vec4(p.x, 0.0f, p.y, 1.0f);
    const glm::vec2 screen = camera.SceneToScreen(p);
    EXPECT_NEAR((clip.x * 0.5f + 0.5f) * 1000.0f, screen.x, 1e-2);
    // Clip y grows upwards and screen y downwards, hence the subtraction: clip y = 1 gives screen
    // y = 0.
    EXPECT_NEAR((0.5f - clip.y * 0.5f) * 600.0f, screen.y, 1e-2);
    // Higher above the paper is nearer the viewer.
    const glm::vec4 above = camera.ViewProjection() * glm::vec4(p.x, 1.0f, p.y, 1.0f);
    EXPECT_LT(above.z, clip.z);
}

} // namespace
} // namespace quillora
