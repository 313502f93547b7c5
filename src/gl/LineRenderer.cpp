// Screen-space line quads.

#include "gl/LineRenderer.h"

#include <algorithm>
#include <cmath>

namespace quillora {

namespace {

// Window pixels in, clip space out; the distance along the line goes to the dash test.
const char* LineVertex = R"(#version 330 core
layout(location = 0) in vec2 aPixel;
layout(location = 1) in float aAlong;
uniform vec2 uViewport;
out float vAlong;
void main()
{
    vAlong = aAlong;
    gl_Position = vec4(aPixel / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* LineFragment = R"(#version 330 core
in float vAlong;
uniform vec4 uColor;
uniform int uDashed;
uniform int uFactor;
uniform int uPattern;
out vec4 FragColor;
void main()
{
    if (uDashed != 0) {
        int bit = int(floor(vAlong / float(max(uFactor, 1)))) & 15;
        if (((uPattern >> bit) & 1) == 0) discard;
    }
    FragColor = uColor;
}
)";

} // namespace

TGLLineRenderer::TGLLineRenderer() { FShader.SetSources(LineVertex, LineFragment, "LineRenderer.vp", "LineRenderer.fp"); }
TGLLineRenderer::~TGLLineRenderer() = default;

bool TGLLineRenderer::DashOn(float distancePx, int factor, std::uint16_t pattern)
{
    const int bit = int(std::floor(distancePx / float(std::max(factor, 1)))) & 15;
    return ((pattern >> bit) & 1) != 0;
}

std::vector<glm::vec2> TGLLineRenderer::SegmentQuad(glm::vec2 a, glm::vec2 b, float widthPx)
{
    glm::vec2 d = b - a;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    d = len > 0 ? d / len : glm::vec2(1.0f, 0.0f);
    const glm::vec2 n = glm::vec2(-d.y, d.x) * (widthPx * 0.5f);
    return {a - n, a + n, b - n, b + n};
}

void TGLLineRenderer::Draw(const std::vector<glm::vec3>& points, bool strip, const glm::mat4& viewProjection,
                           glm::ivec2 viewportPx, const TLineStyle& style)
{
    if (points.size() < 2 || viewportPx.x <= 0 || viewportPx.y <= 0) return;
    auto toPixel = [&](const glm::vec3& p) {
        const glm::vec4 c = viewProjection * glm::vec4(p, 1.0f);
        const glm::vec2 ndc = glm::vec2(c) / (c.w != 0 ? c.w : 1.0f);
        return (ndc + 1.0f) * 0.5f * glm::vec2(viewportPx);
    };
    std::vector<float> v;   // pixel x, y, distance along the line; two triangles per segment
    float along = 0;
    const std::size_t step = strip ? 1 : 2;
    for (std::size_t i = 0; i + 1 < points.size(); i += step) {
        const glm::vec2 a = toPixel(points[i]), b = toPixel(points[i + 1]);
        const float len = std::sqrt(glm::dot(b - a, b - a));
        const std::vector<glm::vec2> q = SegmentQuad(a, b, style.WidthPx);
        const float d[4] = {along, along, along + len, along + len};
        for (int k : {0, 1, 2, 2, 1, 3}) v.insert(v.end(), {q[std::size_t(k)].x, q[std::size_t(k)].y, d[k]});
        along = strip ? along + len : 0;
    }
    if (FVao.IsEmpty()) {
        FVao = GenVertexArray();
        FVbo = GenBuffer();
    }
    glBindVertexArray(FVao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, FVbo.Id());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, 3 * sizeof(float), reinterpret_cast<const void*>(2 * sizeof(float)));
    FShader.OnApply = [&](TGLSLShader& sh) {
        sh.SetUniform("uViewport", glm::vec2(viewportPx));
        sh.SetUniform("uColor", style.Color);
        sh.SetUniform("uDashed", style.Dashed ? 1 : 0);
        sh.SetUniform("uFactor", style.Factor);
        sh.SetUniform("uPattern", int(style.Pattern));
    };
    if (FShader.Apply()) {
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(v.size() / 3));
        FShader.UnApply();
    }
    FShader.OnApply = nullptr;
    glBindVertexArray(0);
}

} // namespace quillora
