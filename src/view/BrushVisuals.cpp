// The brush over the canvas: tufts with their outline, the ferrule, the skeleton views.

#include "view/BrushVisuals.h"

#include "brush/Sprayer.h"
#include "brush/TuftSkeleton.h"
#include "engine/brushlink/InkDrops.h"

#include <epoxy/gl.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace quillora {

namespace {

// Colour over what is there; the target's alpha only grows, so an opaque canvas stays opaque
// (the window composes the canvas by its alpha).
void BlendOver()
{
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Pass 1: the vertex moves outwards along the part of its normal that lies in the screen plane,
// so on the silhouette (normal in the plane) by the full width, and not at all where the surface
// faces the viewer.
const char* OutlineVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec3 aNormal;
uniform mat4 uViewProjection;
uniform vec2 uViewport;
uniform float uWidthPx;
uniform float uPixelsPerUnit;
void main()
{
    vec4 c = uViewProjection * vec4(aPos, 1.0);
    vec3 n = length(aNormal) > 0.0 ? normalize(aNormal) : vec3(0.0);
    vec2 px = (uViewProjection * vec4(n, 0.0)).xy * 0.5 * uViewport;
    float len = length(px);
    float inPlane = uPixelsPerUnit > 0.0 ? min(len / uPixelsPerUnit, 1.0) : 0.0;
    if (len > 0.0) c.xy += px / len * inPlane * uWidthPx * 2.0 / uViewport * c.w;
    gl_Position = c;
}
)";

const char* FlatVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * vec4(aPos, 1.0); }
)";

const char* FlatFragment = R"(#version 330 core
uniform vec4 uColor;
out vec4 FragColor;
void main() { FragColor = uColor; }
)";

bool IsTube(const std::string& name) { return name == "CurrentMesh" || name == "LastMesh"; }

// Puts back the switches the passes change.
class TStateKeeper {
public:
    TStateKeeper()
        : FDepth(glIsEnabled(GL_DEPTH_TEST)), FCull(glIsEnabled(GL_CULL_FACE)), FBlend(glIsEnabled(GL_BLEND))
    {
        glGetIntegerv(GL_CULL_FACE_MODE, &FCullMode);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &FDepthMask);
    }
    ~TStateKeeper()
    {
        Set(GL_DEPTH_TEST, FDepth);
        Set(GL_CULL_FACE, FCull);
        Set(GL_BLEND, FBlend);
        glCullFace(GLenum(FCullMode));
        glDepthMask(FDepthMask);
    }
    TStateKeeper(const TStateKeeper&) = delete;
    TStateKeeper& operator=(const TStateKeeper&) = delete;

private:
    static void Set(GLenum cap, GLboolean on)
    {
        if (on) glEnable(cap);
        else glDisable(cap);
    }
    GLboolean FDepth, FCull, FBlend;
    GLint FCullMode = GL_BACK;
    GLboolean FDepthMask = GL_TRUE;
};

// Solid shapes over the canvas (ferrule, drops, rings): no depth, both faces, blended over.
void WithSolidShapeState(TGLSLShader& sh, const std::function<void()>& draw)
{
    TStateKeeper keep;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    BlendOver();
    if (!sh.Apply()) return;
    draw();
    sh.UnApply();
}

void SetIfPresent(TGLSLShader& sh, const char* name, const glm::mat4& m)
{
    if (sh.HasUniform(name)) sh.SetUniform(name, m);
}

} // namespace

// ---- tufts

TTuftView::TTuftView()
{
    FOutline.SetSources(OutlineVertex, FlatFragment, "TuftOutline.vp", "Flat.fp");
    FFlat.SetSources(FlatVertex, FlatFragment, "Flat.vp", "Flat.fp");
}

void TTuftView::Update(const TBrushMesh& mesh)
{
    std::vector<float> v;
    for (int i = 0; i < mesh.ObjectCount(); ++i) {
        const TMeshObject& obj = mesh.Object(i);
        if (!obj.Visible || !IsTube(obj.Name)) continue;
        for (int k = 0; k + 2 < obj.Count(); ++k) {
            // Every other triangle of a strip turns the other way; swapping two corners keeps
            // the winding the same along the strip.
            std::size_t c[3] = {std::size_t(k), std::size_t(k + 1), std::size_t(k + 2)};
            if (k % 2 == 1) std::swap(c[0], c[1]);
            for (std::size_t at : c) {
                const TVector3f p = obj.Vertices[at];
                const TVector3f tc = at < obj.TexCoords.size() ? obj.TexCoords[at] : TVector3f(0);
                const TVector3f n = at < obj.Normals.size() ? obj.Normals[at] : TVector3f(0);
                // Surface coordinate: x around the tuft, y from root to tip.
                v.insert(v.end(), {p.x, p.y, p.z, tc.y, tc.x, n.x, n.y, n.z});
            }
        }
    }
    FMesh.SetVertices(std::move(v));
}

void TTuftView::DrawWith(TGLSLShader& program, const glm::mat4& viewProjection, const glm::vec4& color)
{
    if (!program.Apply()) return;
    SetIfPresent(program, "uViewProjection", viewProjection);
    if (&program == &FFlat) program.SetUniform("uColor", color);
    FMesh.Render();
    program.UnApply();
}

void TTuftView::Render(const glm::mat4& viewProjection, glm::ivec2 viewportPx, float pixelsPerUnit, int outlineWidth,
                       const TPrograms& programs, bool& outlinePass)
{
    if (TriangleCount() == 0 || viewportPx.x <= 0 || viewportPx.y <= 0) return;
    TStateKeeper keep;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    BlendOver();
    glEnable(GL_CULL_FACE);
    if (Shader == TBrushShader::bsMesh) {
        RenderMesh(viewProjection);
        return;
    }
    outlinePass = true;
    try {
        if (Shader == TBrushShader::bsSimple) {
            // Both faces flat, with no rim: the brush as a plain unlit shape.
            glDisable(GL_CULL_FACE);
            DrawWith(programs.Fill ? *programs.Fill : FFlat, viewProjection, FillColor);
            outlinePass = false;
            return;
        }
        // 1. The silhouette: back faces pushed out.
        glCullFace(GL_FRONT);
        if (FOutline.Apply()) {
            FOutline.SetUniform("uViewProjection", viewProjection);
            FOutline.SetUniform("uViewport", glm::vec2(viewportPx));
            FOutline.SetUniform("uWidthPx", float(std::max(outlineWidth, 0)));
            FOutline.SetUniform("uPixelsPerUnit", pixelsPerUnit);
            FOutline.SetUniform("uColor", OutlineColor);
            FMesh.Render();
            FOutline.UnApply();
        }
        // 2. The back faces filled.
        DrawWith(programs.Fill ? *programs.Fill : FFlat, viewProjection, FillColor);
        // 3. The front faces with the surface program.
        glCullFace(GL_BACK);
        DrawWith(programs.Surface ? *programs.Surface : FFlat, viewProjection, FillColor);
    } catch (...) {
        outlinePass = false;
        throw;
    }
    outlinePass = false;
}

void TTuftView::RenderMesh(const glm::mat4& viewProjection)
{
    // The depth of the tufts' faces first (their colour a faint fill, pushed back a little so
    // that the edges on them pass), then the edges where they are not behind a face. The
    // depth is cleared before and after: the tufts hide only their own lines.
    GLint depthFunc = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_LESS);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    DrawWith(FFlat, viewProjection, WireFillColor);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    DrawWith(FFlat, viewProjection, WireColor);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDepthFunc(GLenum(depthFunc));
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
}

const glm::vec3 TTuftView::ShadowLightDirection = glm::normalize(glm::vec3(0.35f, -1.0f, 0.25f));

glm::mat4 TTuftView::ShadowMatrix(const glm::vec3& lightDirection, float planeY)
{
    // p' = p - L (p.y - planeY) / L.y: every point slides along the light down onto the plane.
    const float ax = lightDirection.x / lightDirection.y, az = lightDirection.z / lightDirection.y;
    glm::mat4 m(1.0f);
    m[1][0] = -ax;
    m[1][1] = 0.0f;
    m[1][2] = -az;
    m[3][0] = ax * planeY;
    m[3][1] = planeY;
    m[3][2] = az * planeY;
    return m;
}

void TTuftView::RenderShadow(const glm::mat4& viewProjection, float planeY, TGLSLShader* program, const glm::vec4& color)
{
    if (TriangleCount() == 0) return;
    TStateKeeper keep;
    const GLboolean stencilWas = glIsEnabled(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    BlendOver();
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    // Only where nothing darkened yet; each drawn pixel is marked.
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    const glm::mat4 flattened = viewProjection * ShadowMatrix(ShadowLightDirection, planeY);
    try {
        DrawWith(program ? *program : FFlat, flattened, color);
    } catch (...) {
        glClear(GL_STENCIL_BUFFER_BIT);
        if (!stencilWas) glDisable(GL_STENCIL_TEST);
        throw;
    }
    glClear(GL_STENCIL_BUFFER_BIT);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    if (!stencilWas) glDisable(GL_STENCIL_TEST);
}

// ---- ferrule

const TRevolutionProfile& TFerruleView::Template()
{
    // A collar a little wider than a brush of the reference radius, narrowing to the handle.
    static const TRevolutionProfile t = {{0.05f, 0.0f}, {0.12f, 0.02f}, {0.13f, 0.2f}, {0.09f, 0.3f}};
    return t;
}

TFerruleView::TFerruleView() : FProfile(Template()) {}

void TFerruleView::Fit(float brushRadius, bool keep) { TFerruleScaler::ScaleFerrule(brushRadius, FProfile, Template(), keep); }

void TFerruleView::Update(const T3DFrame& frame, const TVector3f& root)
{
    const TVector3f axis = -frame.e1;
    auto around = [&](int j) {
        const float a = 2.0f * 3.14159265f * float(j) / float(Segments);
        return std::cos(a) * frame.e0 + std::sin(a) * frame.e2;
    };
    std::vector<float> v;
    auto put = [&v](const TVector3f& p, const TVector3f& n) { v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z}); };
    for (std::size_t i = 0; i + 1 < FProfile.size(); ++i) {
        const TProfileNode &a = FProfile[i], &b = FProfile[i + 1];
        for (int j = 0; j < Segments; ++j) {
            const TVector3f u0 = around(j), u1 = around(j + 1);
            const TVector3f p00 = root + axis * a.Height + u0 * a.Radius, p01 = root + axis * a.Height + u1 * a.Radius;
            const TVector3f p10 = root + axis * b.Height + u0 * b.Radius, p11 = root + axis * b.Height + u1 * b.Radius;
            for (const auto& [p, n] : {std::pair{p00, u0}, {p10, u0}, {p11, u1}, {p00, u0}, {p11, u1}, {p01, u1}}) put(p, n);
        }
    }
    // Both ends closed, so the collar hides the tufts' roots from above.
    for (const std::size_t end : {std::size_t(0), FProfile.size() - 1}) {
        const TProfileNode& e = FProfile[end];
        const TVector3f centre = root + axis * e.Height, n = end == 0 ? -axis : axis;
        for (int j = 0; j < Segments; ++j) {
            put(centre, n);
            put(centre + around(j) * e.Radius, n);
            put(centre + around(j + 1) * e.Radius, n);
        }
    }
    FMesh.SetVertices(std::move(v));
}

void TFerruleView::Render(const glm::mat4& viewProjection)
{
    if (!Scaler.HandleVisible() || FMesh.VertexCount() == 0) return;
    // Lit as the scene's solid shapes are; the collar's vertices are already in the world.
    TGLSLShader& sh = FProgram.Shader();
    WithSolidShapeState(sh, [&] {
        if (DepthTested) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            glDepthMask(GL_TRUE);
        }
        sh.SetUniform("uMVP", viewProjection);
        sh.SetUniform("uNormalMatrix", glm::mat4(1.0f));
        sh.SetUniform("uColor", Color);
        FMesh.Render();
    });
}

// ---- skeleton

const glm::vec4 TSkeletonView::AxisColors[3] = {{1.0f, 0.2f, 0.2f, 1.0f}, {0.2f, 1.0f, 0.2f, 1.0f}, {0.3f, 0.4f, 1.0f, 1.0f}};
const glm::vec4 TSkeletonView::SpineColor{1.0f, 1.0f, 0.3f, 1.0f};
const glm::vec4 TSkeletonView::TouchingColor{1.0f, 0.5f, 0.0f, 1.0f};
const glm::vec4 TSkeletonView::FreeColor{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 TSkeletonView::LateralColor{0.0f, 0.9f, 0.9f, 1.0f};
const glm::vec4 TSkeletonView::RimColor{1.0f, 0.3f, 1.0f, 1.0f};
const glm::vec4 TSkeletonView::BoundsColor{0.8f, 0.8f, 0.8f, 1.0f};

void TSkeletonView::AddFootprintRim(const TFootprint& footprint, TSkeletonLines& lines)
{
    const TCHPointList& hull = footprint.FullHull.Nodes;
    const int n = hull.Count();
    if (n < 2) return;
    for (int i = 0; i < n; ++i) {
        lines.Rims.push_back(hull[i].Vertex);
        lines.Rims.push_back(hull[(i + 1) % n].Vertex);
    }
}

void TSkeletonView::AddLinkMeshRims(const TLinkMesh& link, TSkeletonLines& lines)
{
    AddFootprintRim(link.LastFootprint(), lines);
    AddFootprintRim(link.CurrFootprint(), lines);
}

void TSkeletonView::AddBounds(const TSceneSpaceRect& rect, float y, TSkeletonLines& lines)
{
    if (rect.IsEmpty()) return;
    const glm::vec3 c[4] = {{rect.Left, y, rect.Bottom}, {rect.Right, y, rect.Bottom}, {rect.Right, y, rect.Top}, {rect.Left, y, rect.Top}};
    for (int i = 0; i < 4; ++i) {
        lines.Bounds.push_back(c[i]);
        lines.Bounds.push_back(c[(i + 1) % 4]);
    }
}

void TSkeletonView::AddSpine(const TSpine& spine, TSkeletonLines& lines)
{
    lines.StripStarts.push_back(int(lines.Strip.size()));
    for (const TSpineNode& n : spine.Nodes) {
        lines.Strip.push_back(n.Pos);
        (n.TouchProps.Any() > 0 ? lines.Touching : lines.Free).push_back(n.Pos);
        const TVector3f axes[3] = {n.Frame.e0, n.Frame.e1, n.Frame.e2};
        for (int k = 0; k < 3; ++k) {
            lines.Axes[k].push_back(n.Pos);
            lines.Axes[k].push_back(n.Pos + axes[k] * AxisLength);
        }
        for (const TLateralNode* side : {&n.LateralNodes.Left, &n.LateralNodes.Right}) {
            lines.Lateral.push_back(n.Pos);
            lines.Lateral.push_back(side->LatPos);
        }
    }
}

void TSkeletonView::Render(const TSkeletonLines& lines, const glm::mat4& viewProjection, glm::ivec2 viewportPx,
                           float pixelsPerUnit, float sceneScale)
{
    const bool nothing = lines.Strip.empty() && lines.Bounds.empty() && lines.Rims.empty();
    if (nothing || viewportPx.x <= 0 || viewportPx.y <= 0) return;
    TStateKeeper keep;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    TLineStyle style;
    style.WidthPx = LineWidthPx;
    style.Color = BoundsColor;
    FLines.Draw(lines.Bounds, false, viewProjection, viewportPx, style);
    style.Color = RimColor;
    FLines.Draw(lines.Rims, false, viewProjection, viewportPx, style);
    style.Color = LateralColor;
    FLines.Draw(lines.Lateral, false, viewProjection, viewportPx, style);
    style.Color = SpineColor;
    for (std::size_t t = 0; t < lines.StripStarts.size(); ++t) {
        const std::size_t from = std::size_t(lines.StripStarts[t]);
        const std::size_t to = t + 1 < lines.StripStarts.size() ? std::size_t(lines.StripStarts[t + 1]) : lines.Strip.size();
        FLines.Draw({lines.Strip.begin() + std::ptrdiff_t(from), lines.Strip.begin() + std::ptrdiff_t(to)}, true,
                    viewProjection, viewportPx, style);
    }
    // Axes dashed, as the stippled lines they stand for.
    style.Dashed = true;
    for (int k = 0; k < 3; ++k) {
        style.Color = AxisColors[k];
        FLines.Draw(lines.Axes[k], false, viewProjection, viewportPx, style);
    }
    // Points: a square of the point size, made of one wide segment as long as it is wide.
    style.Dashed = false;
    const float sizePx = std::clamp(sceneScale, 1.0f, MaxPointSizePx);
    style.WidthPx = sizePx;
    const float half = pixelsPerUnit > 0 ? 0.5f * sizePx / pixelsPerUnit : 0.0f;
    for (const auto& [points, colour] : {std::pair{&lines.Touching, TouchingColor}, {&lines.Free, FreeColor}}) {
        std::vector<glm::vec3> squares;
        for (const glm::vec3& p : *points) {
            squares.push_back(p - glm::vec3(half, 0, 0));
            squares.push_back(p + glm::vec3(half, 0, 0));
        }
        style.Color = colour;
        FLines.Draw(squares, false, viewProjection, viewportPx, style);
    }
}

// ---- sprayer

namespace {

// The ink drop as a shape: each triangle of the drop's surface with its face's normal.
TShapeVertices InkDropShape()
{
    const std::vector<float> v = InkDropVertices();   // x, y, z, u, v per vertex
    TShapeVertices out;
    out.reserve(v.size() / 5 * 6);
    for (std::size_t t = 0; t + 15 <= v.size(); t += 15) {
        const glm::vec3 a(v[t], v[t + 1], v[t + 2]), b(v[t + 5], v[t + 6], v[t + 7]), c(v[t + 10], v[t + 11], v[t + 12]);
        const glm::vec3 n = glm::cross(b - a, c - a);
        // The tip's triangles have no area; any normal will do there.
        const glm::vec3 unit = glm::length(n) > 0.0f ? glm::normalize(n) : glm::vec3(0.0f, 1.0f, 0.0f);
        for (const glm::vec3& p : {a, b, c}) out.insert(out.end(), {p.x, p.y, p.z, unit.x, unit.y, unit.z});
    }
    return out;
}

} // namespace

std::optional<glm::vec2> TSprayerAim::AimPoint(const TVector3f& origin, const TVector3f& axis)
{
    if (std::abs(axis.y) < 1e-6f) return std::nullopt;
    const float t = -origin.y / axis.y;
    if (t < 0.0f) return std::nullopt;
    return glm::vec2(origin.x + axis.x * t, origin.z + axis.z * t);
}

void TSprayerAim::Progress(double dt, const TVector3f& baseOrigin, const TVector3f& axis, float spread, float brushScale,
                           bool cursorDrives)
{
    const std::optional<glm::vec2> aim = AimPoint(baseOrigin, axis);
    if (!aim) return;
    // A fifth of a second behind the aim; a long frame lands on it rather than past it.
    Pos += (*aim - Pos) * std::min(1.0f, 5.0f * float(dt));
    if (!cursorDrives) return;
    const float len = glm::length(axis);
    const glm::vec2 lean(axis.x, axis.z);
    if (glm::length(lean) > 1e-6f) TurnDeg = glm::degrees(std::atan2(lean.x, lean.y));
    const float sinAltitude = len > 0.0f ? -axis.y / len : 0.0f;
    const float d = glm::distance(glm::vec3(Pos.x, 0.0f, Pos.y), baseOrigin);
    const float s = std::max((spread * 2.0f + brushScale * 0.2f) * d / 4.0f, 1.0f);
    Scale = {s, 1.0f, sinAltitude > 0.0f ? s / sinAltitude : s};
}

glm::mat4 TSprayerAim::Matrix() const
{
    const glm::mat4 at = glm::translate(glm::mat4(1.0f), glm::vec3(Pos.x, 0.0f, Pos.y));
    return glm::scale(glm::rotate(at, glm::radians(TurnDeg), glm::vec3(0.0f, 1.0f, 0.0f)), Scale);
}

const glm::vec3 TSprayerView::AimRed{0.8f, 55.0f / 255.0f, 55.0f / 255.0f};
const glm::vec3 TSprayerView::AimDark{1.0f / 255.0f, 1.0f / 255.0f, 1.0f / 255.0f};

TSprayerView::TSprayerView()
{
    FDrop.SetVertices(InkDropShape());
    FRing.SetVertices(DiskVertices(RingInner, RingOuter, 48));
    FAimDisk.SetVertices(DiskVertices(AimInner, AimOuter, 48));
}

void TSprayerView::WithShapeProgram(const std::function<void()>& draw) { WithSolidShapeState(FProgram.Shader(), draw); }

void TSprayerView::DrawShape(TGLMesh& mesh, const glm::mat4& viewProjection, const glm::mat4& model, const glm::vec4& color)
{
    TGLSLShader& sh = FProgram.Shader();
    sh.SetUniform("uMVP", viewProjection * model);
    sh.SetUniform("uNormalMatrix", glm::mat4(glm::inverseTranspose(glm::mat3(model))));
    sh.SetUniform("uColor", color);
    mesh.Render();
}

void TSprayerView::RenderDrops(const glm::mat4& viewProjection, const TParticleManager& drops,
                               const std::function<glm::vec4(int tag)>& colorOfTag)
{
    if (drops.Count() == 0) return;
    WithShapeProgram([&] {
        for (const TParticle& p : drops.Particles()) {
            const float size = TSprayer::InkDropSize(p);
            if (size <= 0.0f) continue;
            DrawShape(FDrop, viewProjection, InkDropMatrix(p, size), colorOfTag ? colorOfTag(p.Tag) : glm::vec4(0, 0, 0, 1));
        }
    });
}

void TSprayerView::RenderRing(const glm::mat4& viewProjection, const T3DFrame& frame, const TVector3f& base,
                              float brushRadius, const TVector4f& emission)
{
    if (brushRadius <= 0.0f) return;
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(frame.e0 * brushRadius, 0.0f);
    m[1] = glm::vec4(frame.e1 * brushRadius, 0.0f);
    m[2] = glm::vec4(frame.e2 * brushRadius, 0.0f);
    m[3] = glm::vec4(base, 1.0f);
    // A grey ring whose glow adds to it: red while spraying, nothing once it has eased to black.
    const glm::vec3 c = glm::clamp(glm::vec3(0.35f) + glm::vec3(emission), 0.0f, 1.0f);
    WithShapeProgram([&] { DrawShape(FRing, viewProjection, m, glm::vec4(c, AimAlpha)); });
}

void TSprayerView::RenderAim(const glm::mat4& viewProjection, const TSprayerAim& aim)
{
    const glm::mat4 m = aim.Matrix();
    WithShapeProgram([&] {
        DrawShape(FAimDisk, viewProjection, glm::scale(m, glm::vec3(AimRedScale)), glm::vec4(AimRed, AimAlpha));
        DrawShape(FAimDisk, viewProjection, glm::scale(m, glm::vec3(AimDarkScale)), glm::vec4(AimDark, AimAlpha));
    });
}

} // namespace quillora
