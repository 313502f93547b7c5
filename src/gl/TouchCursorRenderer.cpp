#include "gl/TouchCursorRenderer.h"

#include "gl/GLSLShader.h"

#include <glm/vec4.hpp>

namespace quillora {

namespace {

// One triangle over the whole view; the fragment program keeps the pixels of the outline.
constexpr const char* TouchCursorVertex = R"(#version 330 core
void main()
{
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Distance to the ellipse by its first-order estimate |p/r| (|p/r| - 1) / |p/r^2|, good to a
// fraction of a pixel for the contact sizes a finger gives.
constexpr const char* TouchCursorFragment = R"(#version 330 core
uniform vec2 uCenter;   // window pixels, GL's bottom-left origin
uniform vec2 uRadii;
uniform float uAngle;   // radians
uniform float uHalfWidth;
uniform vec4 uColour;
out vec4 oColour;
void main()
{
    vec2 d = gl_FragCoord.xy - uCenter;
    float c = cos(uAngle), s = sin(uAngle);
    vec2 p = vec2(c * d.x + s * d.y, -s * d.x + c * d.y);
    vec2 r = max(uRadii, vec2(0.5));
    float k0 = length(p / r);
    float k1 = length(p / (r * r));
    float dist = k1 > 0.0 ? k0 * (k0 - 1.0) / k1 : min(r.x, r.y);
    float a = 1.0 - smoothstep(uHalfWidth - 0.5, uHalfWidth + 0.5, abs(dist));
    if (a <= 0.0) discard;
    oColour = vec4(uColour.rgb, uColour.a * a);
}
)";

} // namespace

TTouchCursorRenderer::TTouchCursorRenderer() : FProgram(std::make_unique<TGLSLShader>("ShTouchCursor"))
{
    FProgram->SetSources(TouchCursorVertex, TouchCursorFragment, "TouchCursor.vp", "TouchCursor.fp");
}

TTouchCursorRenderer::~TTouchCursorRenderer() = default;

void TTouchCursorRenderer::Draw(int viewW, int viewH, glm::vec2 center, glm::vec2 radii, float angleDeg, float width,
                                const float colour[4])
{
    if (FVAO.IsEmpty()) FVAO = GenVertexArray();
    FProgram->OnApply = [&](TGLSLShader& sh) {
        sh.SetUniform("uCenter", glm::vec2(center.x, float(viewH) - center.y));
        sh.SetUniform("uRadii", radii);
        sh.SetUniform("uAngle", angleDeg * 3.14159265f / 180.0f);
        sh.SetUniform("uHalfWidth", width * 0.5f);
        sh.SetUniform("uColour", glm::vec4(colour[0], colour[1], colour[2], colour[3]));
    };
    glViewport(0, 0, viewW, viewH);
    glEnable(GL_BLEND);
    // The window composes the canvas by its alpha: the outline leaves it opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    FProgram->Apply();
    glBindVertexArray(FVAO.Id());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    FProgram->UnApply();
    glDisable(GL_BLEND);
}

} // namespace quillora
