// Screen-space line quads.

#include "gl/LineRenderer.h"

#include <algorithm>
#include <cmath>

namespace quillora {

namespace {

// Window pixels in, clip space out; the distance along the line goes to the dash test. Colour
// and dash pattern come with each vertex, so lines of several styles draw at once.
const char* LineVertex = R"(#version 330 core
layout(location = 0) in vec2 aPixel;
layout(location = 1) in float aAlong;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aDash;
uniform vec2 uViewport;
out float vAlong;
out vec4 vColor;
flat out int vFactor;
flat out int vPattern;
void main()
{
    vAlong = aAlong;
    vColor = aColor;
    vFactor = int(aDash.x);
    vPattern = int(aDash.y);
    gl_Position = vec4(aPixel / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A factor of 0 draws solid.
const char* LineFragment = R"(#version 330 core
in float vAlong;
in vec4 vColor;
flat in int vFactor;
flat in int vPattern;
out vec4 FragColor;
void main()
{
    if (vFactor != 0) {
        int bit = int(floor(vAlong / float(vFactor))) & 15;
        if (((vPattern >> bit) & 1) == 0) discard;
    }
    FragColor = vColor;
}
)";

constexpr int FloatsPerVertex = 9;   // pixel x, y, along, colour r g b a, dash factor, pattern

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

bool TGLLineRenderer::ClipSegment(glm::vec2 a, glm::vec2 b, glm::vec2 lo, glm::vec2 hi, float& t0, float& t1)
{
    t0 = 0;
    t1 = 1;
    const glm::vec2 d = b - a;
    // Each side of the box in turn: p t <= q keeps the inside.
    const float p[4] = {-d.x, d.x, -d.y, d.y};
    const float q[4] = {a.x - lo.x, hi.x - a.x, a.y - lo.y, hi.y - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;   // parallel to this side and outside it
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

void TGLLineRenderer::Draw(const std::vector<glm::vec3>& points, bool strip, const glm::mat4& viewProjection,
                           glm::ivec2 viewportPx, const TLineStyle& style)
{
    Draw(std::vector<TLinePiece>{{points, strip, style}}, viewProjection, viewportPx);
}

void TGLLineRenderer::Draw(const std::vector<TLinePiece>& pieces, const glm::mat4& viewProjection, glm::ivec2 viewportPx)
{
    if (viewportPx.x <= 0 || viewportPx.y <= 0) return;
    auto toPixel = [&](const glm::vec3& p) {
        const glm::vec4 c = viewProjection * glm::vec4(p, 1.0f);
        const glm::vec2 ndc = glm::vec2(c) / (c.w != 0 ? c.w : 1.0f);
        return (ndc + 1.0f) * 0.5f * glm::vec2(viewportPx);
    };
    std::vector<float> v;   // two triangles per visible segment
    for (const TLinePiece& piece : pieces) {
        const TLineStyle& style = piece.Style;
        if (piece.Points.size() < 2) continue;
        // A segment whose middle line is a little more than half the width outside the view
        // covers no pixel of it; its quad's ends stay outside when cut there.
        const glm::vec2 margin(style.WidthPx * 0.5f + 1.0f);
        const glm::vec2 lo = -margin, hi = glm::vec2(viewportPx) + margin;
        const float factor = style.Dashed ? float(std::max(style.Factor, 1)) : 0.0f;
        float along = 0;
        const std::size_t step = piece.Strip ? 1 : 2;
        for (std::size_t i = 0; i + 1 < piece.Points.size(); i += step) {
            const glm::vec2 a = toPixel(piece.Points[i]), b = toPixel(piece.Points[i + 1]);
            const float len = std::sqrt(glm::dot(b - a, b - a));
            float t0 = 0, t1 = 1;
            if (ClipSegment(a, b, lo, hi, t0, t1)) {
                // Uncut ends stay exactly as given, so nothing moves on screen.
                const glm::vec2 ca = t0 > 0 ? a + (b - a) * t0 : a, cb = t1 < 1 ? a + (b - a) * t1 : b;
                const std::vector<glm::vec2> q = SegmentQuad(ca, cb, style.WidthPx);
                const float d0 = along + len * t0, d1 = t1 < 1 ? along + len * t1 : along + len;
                const float d[4] = {d0, d0, d1, d1};
                for (int k : {0, 1, 2, 2, 1, 3})
                    v.insert(v.end(), {q[std::size_t(k)].x, q[std::size_t(k)].y, d[k], style.Color.r, style.Color.g,
                                       style.Color.b, style.Color.a, factor, float(style.Pattern)});
            }
            along = piece.Strip ? along + len : 0;
        }
    }
    if (v.empty()) return;
    if (FVao.IsEmpty()) {
        FVao = GenVertexArray();
        FVbo = GenBuffer();
    }
    glBindVertexArray(FVao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, FVbo.Id());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
    const GLsizei stride = FloatsPerVertex * sizeof(float);
    auto attribute = [&](GLuint index, GLint size, int offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset * sizeof(float)));
    };
    attribute(0, 2, 0);
    attribute(1, 1, 2);
    attribute(2, 4, 3);
    attribute(3, 2, 7);
    FShader.OnApply = [&](TGLSLShader& sh) { sh.SetUniform("uViewport", glm::vec2(viewportPx)); };
    if (FShader.Apply()) {
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(v.size() / FloatsPerVertex));
        FShader.UnApply();
    }
    FShader.OnApply = nullptr;
    glBindVertexArray(0);
}

} // namespace quillora
