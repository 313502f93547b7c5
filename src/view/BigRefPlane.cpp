#include "gl/GLContext.h"  // epoxy first

#include "view/BigRefPlane.h"

#include "engine/artwork/ExtraImage.h"
#include "gl/CanvasCamera.h"
#include "gl/HUDSprite.h"
#include "view/ExtraImages.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace quillora {

TBigRefPlane::TBigRefPlane() = default;
TBigRefPlane::~TBigRefPlane() = default;

glm::mat4 TBigRefPlane::PlaneTransform(TDim2D pictureDim, glm::vec2 paperSize, glm::ivec2 paintPixels,
                                       const TBigRefPlacement& p)
{
    const glm::vec2 fit = FitPictureToPlane(pictureDim, paperSize);
    // A tile of 64 paint-map texels in scene units, the paper's height being paperSize.y.
    const float tile = paintPixels.y > 0 ? 64.0f / float(paintPixels.y) * paperSize.y : 0.0f;
    const auto finite = [](float v, float fallback) { return std::isfinite(v) ? v : fallback; };
    const float scale = finite(p.Scale, 1.0f);
    // Quad space into the paper's plane: x along scene x, y against scene z (-z is up the view).
    // The quad's y runs with the texture's v, whose 0 is the picture's bottom row.
    glm::mat4 m(1.0f);
    m = glm::translate(m, glm::vec3(finite(p.Position.x, 0.0f) * tile, 0.0f, -finite(p.Position.y, 0.0f) * tile));
    // Turned about the paper's normal (scene y, which looks at the viewer): counter-clockwise as seen.
    m = glm::rotate(m, glm::radians(finite(p.Angle, 0.0f)), glm::vec3(0.0f, 1.0f, 0.0f));
    m = glm::scale(m, glm::vec3(fit.x * scale * (p.Flipped ? -1.0f : 1.0f), 1.0f, fit.y * scale));
    // (x, y, 0) -> (x, 0, -y)
    const glm::mat4 swapYZ(glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, -1, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 0, 1));
    return m * swapYZ;
}

TBigRefPlane::TPaperCorners TBigRefPlane::PaperCorners(TDim2D pictureDim, glm::vec2 paperSize, glm::ivec2 paintPixels,
                                                     const TBigRefPlacement& placement)
{
    TPaperCorners c;
    if (!(paperSize.x > 0.0f) || !(paperSize.y > 0.0f)) return c;
    const glm::mat4 m = PlaneTransform(pictureDim, paperSize, paintPixels, placement);
    // Scene (x, z), the paper centred on 0 with -z at its top, into parts of the paper.
    const auto onPaper = [&](float x, float y) {
        const glm::vec4 p = m * glm::vec4(x, y, 0.0f, 1.0f);
        return glm::vec2(p.x / paperSize.x + 0.5f, p.z / paperSize.y + 0.5f);
    };
    c.TopLeft = onPaper(-0.5f, 0.5f);
    c.TopRight = onPaper(0.5f, 0.5f);
    c.BottomLeft = onPaper(-0.5f, -0.5f);
    return c;
}

void TBigRefPlane::Render(const TCanvasCamera& camera, TExtraImage& image, const TBigRefPlacement& placement)
{
    if (!image.Loaded || !(image.Alpha() > 0.0f) || image.Width() <= 0 || image.Height() <= 0) return;
    const glm::ivec2 view = camera.Viewport();
    if (view.x <= 0 || view.y <= 0) return;
    if (!FQuads) FQuads = std::make_unique<THUDQuadRenderer>();
    const glm::mat4 pixels = THUDQuadRenderer::PixelProjection(float(view.x), float(view.y));
    const glm::mat4 toPixels = glm::inverse(pixels) * camera.ViewProjection() *
                               PlaneTransform(image.Dim(), camera.PaperSize(), camera.PaintPixels(), placement);
    // The texture's corners (u, v) = (0, 0), (1, 0), (0, 1), (1, 1) in the view's pixels.
    const glm::vec2 quad[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    glm::vec2 corners[4];
    for (int k = 0; k < 4; ++k) {
        const glm::vec4 p = toPixels * glm::vec4(quad[k], 0.0f, 1.0f);
        if (!(std::abs(p.w) > 0.0f)) return;
        corners[k] = glm::vec2(p.x, p.y) / p.w;
    }
    FQuads->DrawCorners(corners, &image.Texture, {1.0f, 1.0f, 1.0f, std::min(image.Alpha(), 1.0f)}, pixels);
}

void TBigRefPlane::FreeGL() { FQuads.reset(); }

} // namespace quillora
