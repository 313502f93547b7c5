#pragma once
// The big reference picture in the canvas scene: a picture the painter keeps in sight over and
// beside the paper, drawn over the painting at its panel's alpha. It lies in the paper's plane,
// fitted inside the paper with its proportions kept, then moved (in 64-texel tiles of the paint
// map, y towards the paper's top), scaled about its centre, mirrored and turned (counter-clockwise
// on the paper, in degrees) as the layers panel says. Pictures made of the artwork (exports,
// copies) may carry it too, where it lies on the paper.

#include "foundation/Dim2D.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <memory>

namespace quillora {

class TCanvasCamera;
class THUDQuadRenderer;
struct TExtraImage;

struct TBigRefPlacement {
    glm::vec2 Position{0.0f};  // tiles of 64 paint-map texels
    float Scale = 1.0f;
    bool Flipped = false;
    float Angle = 0.0f;  // degrees, counter-clockwise as the paper is seen
};

class TBigRefPlane {
public:
    TBigRefPlane();
    ~TBigRefPlane();
    TBigRefPlane(const TBigRefPlane&) = delete;
    TBigRefPlane& operator=(const TBigRefPlane&) = delete;

    // Where the picture's unit square (-0.5..0.5, its bottom row at y -0.5 as its texture keeps
    // it) lies: scene x and z of the paper's plane (world y = 0); zero scale for an empty
    // picture or paper.
    static glm::mat4 PlaneTransform(TDim2D pictureDim, glm::vec2 paperSize, glm::ivec2 paintPixels,
                                    const TBigRefPlacement& placement);
    // Where the picture's top-left, top-right and bottom-left corners lie on the paper, as parts
    // of its width and height from its top-left corner (a turned picture's corners anywhere).
    struct TPaperCorners {
        glm::vec2 TopLeft{0.0f}, TopRight{0.0f}, BottomLeft{0.0f};
    };
    static TPaperCorners PaperCorners(TDim2D pictureDim, glm::vec2 paperSize, glm::ivec2 paintPixels,
                                      const TBigRefPlacement& placement);
    // Draws into the bound framebuffer with the camera's view (its GL context current): nothing
    // while no picture is loaded or its alpha is 0.
    void Render(const TCanvasCamera& camera, TExtraImage& image, const TBigRefPlacement& placement);
    // Frees the GL objects (the context current), before the context goes.
    void FreeGL();

private:
    std::unique_ptr<THUDQuadRenderer> FQuads;  // made at the first draw
};

} // namespace quillora
