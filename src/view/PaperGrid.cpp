/*
 * Builds the grid's lines anew at each visible draw from the camera's paper and paint-map sizes,
 * darkens them with the scene scale, and hands both spacings to a line renderer that is made on
 * demand, and again after FreeGL.
 */
#include "view/PaperGrid.h"

#include "gl/CanvasCamera.h"
#include "gl/LineRenderer.h"

#include <algorithm>

namespace quillora {

TPaperGrid::TPaperGrid() = default;
TPaperGrid::~TPaperGrid() = default;

float TPaperGrid::Alpha(float sceneScale) { return std::clamp(sceneScale / 20.0f, 0.0f, 0.4f); }

std::vector<glm::vec3> TPaperGrid::Lines(glm::vec2 paperSize, TDim2D dim, int step)
{
    std::vector<glm::vec3> points;
    if (step <= 0 || dim.Width <= 0 || dim.Height <= 0 || !(paperSize.x > 0) || !(paperSize.y > 0)) return points;
    const float left = -paperSize.x * 0.5f, near = -paperSize.y * 0.5f;
    // Starting at step and stopping short of the width leaves both paper edges without a line: 256
    // pixels at step 64 give x = 64, 128 and 192, three lines of two points.
    for (int x = step; x < dim.Width; x += step) {
        const float wx = left + paperSize.x * float(x) / float(dim.Width);
        points.push_back({wx, 0.0f, near});
        points.push_back({wx, 0.0f, -near});
    }
    for (int y = step; y < dim.Height; y += step) {
        const float wz = near + paperSize.y * float(y) / float(dim.Height);
        points.push_back({left, 0.0f, wz});
        points.push_back({-left, 0.0f, wz});
    }
    return points;
}

void TPaperGrid::Render(const TCanvasCamera& camera)
{
    const float alpha = Alpha(camera.SceneScale());
    if (!Shown || !VisibleAt(camera.SceneScale())) return;
    const TDim2D dim{camera.PaintPixels().x, camera.PaintPixels().y};
    if (!FLines) FLines = std::make_unique<TGLLineRenderer>();
    std::vector<TLinePiece> pieces(2);
    pieces[0].Points = Lines(camera.PaperSize(), dim, FineStep);
    // Every fourth fine line falls on a coarse one, as 64 is 4 x 16.
    pieces[0].Style.Color = {0.0f, 0.0f, 0.0f, alpha * 0.5f};
    pieces[1].Points = Lines(camera.PaperSize(), dim, CoarseStep);
    pieces[1].Style.Color = {0.0f, 0.0f, 0.0f, alpha};
    FLines->Draw(pieces, camera.ViewProjection(), camera.Viewport());
}

void TPaperGrid::FreeGL() { FLines.reset(); }

} // namespace quillora
