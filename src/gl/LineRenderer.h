#pragma once
// Lines for the core profile, which has neither wide lines nor line stipple: each segment becomes
// a quad in screen space, its width in pixels; a dashed line repeats a 16-bit pattern, each bit
// covering `factor` pixels along the line (bit 0 first), as stippled lines did. Segments are cut
// to the viewport first (a ruler a screen diagonal long costs what its visible part costs), and
// several lines of different styles go to the GPU in one draw.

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

// Points through a view projection, as segments (pairs) or one connected strip, in a style.
struct TLinePiece {
    std::vector<glm::vec3> Points;
    bool Strip = false;
    TLineStyle Style;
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
    // The pieces in order (later ones blend over earlier ones), in a single draw.
    void Draw(const std::vector<TLinePiece>& pieces, const glm::mat4& viewProjection, glm::ivec2 viewportPx);
    // The part of the segment a..b inside the box lo..hi as fractions t0 <= t1 of the way from a;
    // false when no part is inside.
    static bool ClipSegment(glm::vec2 a, glm::vec2 b, glm::vec2 lo, glm::vec2 hi, float& t0, float& t1);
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
