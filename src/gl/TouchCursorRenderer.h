#pragma once
// TTouchCursorRenderer draws the touch contact as an ellipse outline with a fragment program
// (core profile has no wide lines).

#include "gl/GLName.h"

#include <memory>

#include <glm/vec2.hpp>

namespace quillora {

class TGLSLShader;

class TTouchCursorRenderer {
public:
    TTouchCursorRenderer();
    ~TTouchCursorRenderer();
    // An outline of the ellipse centred at center (device pixels from the top left) with the
    // radii, width pixels wide, in colour; into the framebuffer bound, whose size is viewW x viewH.
    // Needs the canvas's context current.
    void Draw(int viewW, int viewH, glm::vec2 center, glm::vec2 radii, float angleDeg, float width,
              const float colour[4]);

private:
    std::unique_ptr<TGLSLShader> FProgram;
    TGLVertexArrayName FVAO;
};

} // namespace quillora
