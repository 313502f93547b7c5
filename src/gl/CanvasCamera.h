#pragma once
// TCanvasCamera: the canvas's view of the paper. Orthographic, looking straight down on the
// paper plane (scene x to the right, scene z down the screen, the paper centred on the origin
// with the engine's paper size, longer side 10). The view is a centre point, a zoom relative to
// the fitted paper and a turn; screen points are device pixels from the canvas's top-left
// corner. Every view change about a screen point keeps the paper point under it in place.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

namespace quillora {

class TCanvasCamera {
public:
    // Zoom limits, relative to the fitted paper. The zoom is always positive.
    static constexpr float MinSceneScale = 0.05f;
    static constexpr float MaxSceneScale = 64.0f;

    // The paper in scene units and in paint-map pixels, and the canvas in device pixels.
    void SetPaper(glm::vec2 sceneSize, glm::ivec2 paintPixels);
    void SetViewport(glm::ivec2 devicePixels);
    glm::vec2 PaperSize() const { return FPaperSize; }
    glm::ivec2 PaintPixels() const { return FPaintPixels; }
    glm::ivec2 Viewport() const { return FViewport; }

    // Device pixels per paint-map pixel at zoom 1: the paper fits the canvas. Positive, also
    // before the canvas has a size (then 1).
    float FitScale() const;
    // Device pixels per paint-map pixel at the current zoom (1: the picture's own pixels).
    float PixelScale() const { return FitScale() * FSceneScale; }
    // Device pixels per scene unit.
    float PixelsPerUnit() const;

    float SceneScale() const { return FSceneScale; }
    void SetSceneScale(float scale);  // clamped to [MinSceneScale, MaxSceneScale]; NaN ignored
    // Sets the zoom so that one paint-map pixel covers `pixelScale` device pixels.
    void SetPixelScale(float pixelScale);
    glm::vec2 Center() const { return FCenter; }
    void SetCenter(glm::vec2 scenePoint) { FCenter = scenePoint; }
    // The paper's turn on screen, degrees, counter-clockwise as the user sees it.
    float AngleDeg() const { return FAngleDeg; }
    void SetAngleDeg(float degrees);  // kept in (-180, 180]
    // Back to the fitted, centred, unturned paper.
    void Reset();

    glm::vec2 SceneToScreen(glm::vec2 scenePoint) const;
    glm::vec2 ScreenToScene(glm::vec2 screenPoint) const;
    bool OnPaper(glm::vec2 scenePoint) const;

    // View changes about a screen point: the paper point under it stays there (up to the zoom
    // limits).
    void ZoomAbout(glm::vec2 screenPoint, float factor);
    void RotateAbout(glm::vec2 screenPoint, float deltaDeg);
    // Moves the paper with the pointer by a screen delta (device pixels).
    void PanByScreenDelta(glm::vec2 delta);

    // World to clip space for GL: the paper lies in the plane y = 0 of the world, scene (x, z)
    // is world (x, z), world y points up toward the viewer. Depth covers |y| <= DepthRange.
    static constexpr float DepthRange = 100.0f;
    glm::mat4 ViewProjection() const;

private:
    glm::vec2 FPaperSize{10.0f, 10.0f};
    glm::ivec2 FPaintPixels{1, 1};
    glm::ivec2 FViewport{0, 0};
    glm::vec2 FCenter{0.0f};
    float FSceneScale = 1.0f;
    float FAngleDeg = 0.0f;
};

} // namespace quillora
