// Shape meshes and their program.

#include "gl/SceneShapes.h"

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillora {

namespace {

// Appends one vertex as six floats. The normal may come in at any nonzero length, so callers can
// pass a leaning, unnormalised one; the position is stored as given.
void Put(TShapeVertices& v, glm::vec3 p, glm::vec3 n)
{
    n = glm::normalize(n);
    v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}

// Dividing by slices needs a nonzero count, which the builders ensure by raising it to at least 3
// first.
float Angle(int i, int slices) { return 2.0f * std::numbers::pi_v<float> * float(i) / float(slices); }

const char* ShapeVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uMVP;
uniform mat4 uNormalMatrix;
out vec3 vNormal;
void main()
{
    vNormal = mat3(uNormalMatrix) * aNormal;
    gl_Position = uMVP * vec4(aPos, 1.0);
}
)";

// The absolute value lights both sides of a surface alike, so open cylinders and planes seen from
// behind don't go dark. The factor runs from 0.5, for a normal square to the light, to 1.
// Interpolation shortens normals, hence the normalize.
const char* ShapeFragment = R"(#version 330 core
in vec3 vNormal;
uniform vec4 uColor;
out vec4 FragColor;
void main()
{
    vec3 n = normalize(vNormal);
    float lit = 0.5 + 0.5 * abs(dot(n, normalize(vec3(0.3, 1.0, 0.5))));
    FragColor = vec4(uColor.rgb * lit, uColor.a);
}
)";

} // namespace

TShapeVertices CylinderVertices(float r0, float r1, float h, int slices)
{
    TShapeVertices v;
    slices = std::max(3, slices);
    // The side's normal leans by the slope of the radius.
    const float lean = h > 0 ? (r0 - r1) / h : 0.0f;
    for (int i = 0; i < slices; ++i) {
        const float a = Angle(i, slices), b = Angle(i + 1, slices);
        const glm::vec3 da(std::cos(a), 0, std::sin(a)), db(std::cos(b), 0, std::sin(b));
        // With r0 = 2, r1 = 1 and h = 2 the lean is 0.5: the normal (1, 0.5) outward and up is
        // square to the side's direction (-1, 2). It is built from the direction rather than the
        // position, so it stays defined at a cone's tip, where the radius is 0.
        const glm::vec3 na = da + glm::vec3(0, lean, 0), nb = db + glm::vec3(0, lean, 0);
        const glm::vec3 a0 = da * r0, b0 = db * r0, a1 = da * r1 + glm::vec3(0, h, 0), b1 = db * r1 + glm::vec3(0, h, 0);
        Put(v, a0, na), Put(v, b0, nb), Put(v, a1, na);
        Put(v, a1, na), Put(v, b0, nb), Put(v, b1, nb);
    }
    return v;
}

TShapeVertices DiskVertices(float inner, float outer, int slices)
{
    TShapeVertices v;
    slices = std::max(3, slices);
    const glm::vec3 up(0, 1, 0);
    for (int i = 0; i < slices; ++i) {
        const float a = Angle(i, slices), b = Angle(i + 1, slices);
        const glm::vec3 da(std::cos(a), 0, std::sin(a)), db(std::cos(b), 0, std::sin(b));
        Put(v, da * inner, up), Put(v, db * outer, up), Put(v, da * outer, up);
        // At inner = 0 this second triangle would have two corners at the centre and no area, so a
        // full disk takes one triangle per slice and a ring two.
        if (inner > 0) Put(v, da * inner, up), Put(v, db * inner, up), Put(v, db * outer, up);
    }
    return v;
}

TShapeVertices SphereVertices(float r, int slices, int stacks)
{
    TShapeVertices v;
    slices = std::max(3, slices);
    // Two stacks are the least that give any surface: with one, both pole tests below would skip
    // every triangle.
    stacks = std::max(2, stacks);
    // Points lie on the unit sphere, so each serves as its own normal and is multiplied by r only
    // for the position.
    auto point = [&](int i, int j) {
        const float phi = std::numbers::pi_v<float> * float(j) / float(stacks);   // 0 at the top
        const float theta = Angle(i, slices);
        return glm::vec3(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
    };
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            const glm::vec3 p00 = point(i, j), p10 = point(i + 1, j), p01 = point(i, j + 1), p11 = point(i + 1, j + 1);
            // In the top row p00 and p10 meet at the pole, and in the bottom row p01 and p11 do,
            // so each of those rows drops its empty triangle. With 8 slices and 4 stacks that
            // leaves 8 * 6 = 48 triangles.
            if (j > 0) Put(v, p00 * r, p00), Put(v, p10 * r, p10), Put(v, p01 * r, p01);
            if (j + 1 < stacks) Put(v, p01 * r, p01), Put(v, p10 * r, p10), Put(v, p11 * r, p11);
        }
    return v;
}

TShapeVertices PlaneVertices(float w, float h)
{
    TShapeVertices v;
    const glm::vec3 up(0, 1, 0);
    const float x = w * 0.5f, z = h * 0.5f;
    Put(v, {-x, 0, -z}, up), Put(v, {x, 0, -z}, up), Put(v, {-x, 0, z}, up);
    Put(v, {-x, 0, z}, up), Put(v, {x, 0, -z}, up), Put(v, {x, 0, z}, up);
    return v;
}

TGLShapeProgram::TGLShapeProgram() { FShader.SetSources(ShapeVertex, ShapeFragment, "SceneShape.vp", "SceneShape.fp"); }

TGLShapeNode::TGLShapeNode(std::string name, TShapeKind kind, TShapeVertices vertices, TGLShapeProgram* program)
    : TGLSceneNode(std::move(name)), FKind(kind), FVertices(std::move(vertices)), FProgram(program)
{
    // Reads the member because the parameter has already been moved from. The floats stay in the
    // node for Vertices() and Copy().
    FMesh.SetVertices(FVertices);
}

std::unique_ptr<TGLShapeNode> TGLShapeNode::Copy(std::string name) const
{
    // A plane is made as a TGLPlaneNode again, from the 1 x 1 rectangle; its size comes over with
    // Scale below. Children are not copied, and the copy has no parent until it is added to one.
    auto n = FKind == TShapeKind::skPlane ? std::make_unique<TGLPlaneNode>(std::move(name), FProgram)
                                          : std::make_unique<TGLShapeNode>(std::move(name), FKind, FVertices, FProgram);
    n->Color = Color;
    n->Position = Position;
    n->TurnDeg = TurnDeg, n->PitchDeg = PitchDeg, n->RollDeg = RollDeg;
    n->Scale = Scale;
    n->SetVisible(Visible());
    return n;
}

void TGLShapeNode::DoRender(const TSceneRenderInfo& info)
{
    if (FProgram == nullptr || FVertices.empty()) return;
    TGLSLShader& sh = FProgram->Shader();
    // The shader is shared by the shapes, so each node installs its own uniforms just before
    // applying it. The hook holds references to this call's info and must be cleared before
    // returning.
    sh.OnApply = [&](TGLSLShader& s) {
        s.SetUniform("uMVP", info.ViewProjection * info.Model);
        // The inverse transpose keeps normals square to the surface under uneven scale, as when
        // SetSize stretches a plane.
        s.SetUniform("uNormalMatrix", glm::mat4(glm::inverseTranspose(glm::mat3(info.Model))));
        s.SetUniform("uColor", Color);
    };
    if (sh.Apply()) {
        FMesh.Render();
        sh.UnApply();
    }
    sh.OnApply = nullptr;
}

} // namespace quillora
