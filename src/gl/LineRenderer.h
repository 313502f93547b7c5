#pragma once
// Lines for the core profile, which has neither wide lines nor line stipple: each segment becomes
// a quad in screen space, its width in pixels; a dashed line repeats a 16-bit pattern, each bit
// covering `factor` pixels along the line (bit 0 first), as stippled lines did.

#include "gl/GLName.h"
#include "gl/GLSLShader.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace quillora {

struct TLineStyle {
    float WidthPx = 1.0f;
    glm::vec4 Color{1.0f};
    bool Dashed = false;
    int Factor = 2;
    std::uint16_t Pattern = 0x00FF;
};

class TGLLineRenderer {
public:
    TGLLineRenderer();
    ~TGLLineRenderer();
    TGLLineRenderer(const TGLLineRenderer&) = delete;
    TGLLineRenderer& operator=(const TGLLineRenderer&) = delete;

    // Draws the segments (pairs of points; a strip when strip is set) given in world space through
    // viewProjection into the bound framebuffer, whose viewport is viewportPx.
    void Draw(const std::vector<glm::vec3>& points, bool strip, const glm::mat4& viewProjection,
              glm::ivec2 viewportPx, const TLineStyle& style);
    // The quad corners (window pixels) Draw makes of one segment between two window points.
    static std::vector<glm::vec2> SegmentQuad(glm::vec2 a, glm::vec2 b, float widthPx);
    // Whether a point distancePx along a dashed line is drawn.
    static bool DashOn(float distancePx, int factor, std::uint16_t pattern);

private:
    TGLSLShader FShader{"LineRenderer"};
    TGLVertexArrayName FVao;
    TGLBufferName FVbo;
};

} // namespace quillora
