#pragma once
// The paper grid: lines over the paper every 64 paint-map pixels and, fainter, every 16, for
// placing strokes when zoomed in. While the painter has it on it fades in from a scene scale of 2
// (alpha min(scale / 20, 0.4), drawn above 0.1) and is at full strength from 8; zoomed out it
// would only grey the picture, so it is not drawn.

#include "foundation/Dim2D.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <memory>
#include <vector>

namespace quillora {

class TCanvasCamera;
class TGLLineRenderer;

class TPaperGrid {
public:
    TPaperGrid();
    ~TPaperGrid();
    TPaperGrid(const TPaperGrid&) = delete;
    TPaperGrid& operator=(const TPaperGrid&) = delete;

    bool Shown = false;
    static constexpr int CoarseStep = 64, FineStep = 16;  // paint-map pixels between lines

    static float Alpha(float sceneScale);
    static bool VisibleAt(float sceneScale) { return Alpha(sceneScale) > 0.1f; }
    // The inner lines, as pairs of points on the paper's plane (world y = 0), every step
    // paint-map pixels across a paper of paperSize scene units centred on the origin whose paint
    // map has dim pixels; none for a step or size that is not positive.
    static std::vector<glm::vec3> Lines(glm::vec2 paperSize, TDim2D dim, int step);
    // Draws into the bound framebuffer with the camera's view (its GL context current): nothing
    // while off or zoomed out too far.
    void Render(const TCanvasCamera& camera);
    // Frees the GL objects (the context current), before the context goes.
    void FreeGL();

private:
    std::unique_ptr<TGLLineRenderer> FLines;  // made at the first draw
};

} // namespace quillora
