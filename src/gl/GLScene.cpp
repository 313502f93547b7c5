/*
 * Supplies the camera matrices and draws objects through their material's program. Render wraps
 * DoDraw between Apply and UnApply, and TGLPaperQuad passes its DoDraw on to an inner mesh.
 * TGLMesh keeps its vertices in ordinary memory and creates its GL objects at the first draw, so
 * meshes can be made and filled without a context.
 */
#include "gl/GLScene.h"

#include "gl/GLMaterialLibrary.h"
#include "gl/GLSLShader.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cassert>
#include <numeric>

namespace quillora {

void TGLCamera::SetOrtho(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    FLeft = left;
    FRight = right;
    FBottom = bottom;
    FTop = top;
    FNear = nearPlane;
    FFar = farPlane;
}

// The target is one step along the direction from the position, so moving the camera does not turn
// it. The direction must not be zero or parallel to the up vector.
glm::mat4 TGLCamera::ViewMatrix() const { return glm::lookAt(FPosition, FPosition + FDirection, FUp); }

glm::mat4 TGLCamera::ProjectionMatrix() const { return glm::ortho(FLeft, FRight, FBottom, FTop, FNear, FFar); }

void TGLSceneObject::Render()
{
    if (!FVisible) return;
    TGLSLShader* shader = FMaterial ? FMaterial->Shader() : nullptr;
    if (shader == nullptr) {
        DoDraw();
        return;
    }
    if (!shader->Apply()) return;
    DoDraw();
    shader->UnApply();
}

TGLPaperQuad::TGLPaperQuad() : FMesh({{0, 2}, {1, 2}}, GL_TRIANGLE_STRIP)
{
    SetRect({-1.0f, -1.0f}, {1.0f, 1.0f});
}

void TGLPaperQuad::SetRect(const glm::vec2& corner0, const glm::vec2& corner1)
{
    // Each row of four is x, y, u, v. The order (0,0), (1,0), (0,1), (1,1) is what a strip needs
    // for two triangles that fill the rectangle.
    FMesh.SetVertices({corner0.x, corner0.y, 0, 0, corner1.x, corner0.y, 1, 0,
                       corner0.x, corner1.y, 0, 1, corner1.x, corner1.y, 1, 1});
}

// The inner mesh has no material, so its Render draws with the program that the quad's own Render
// has applied.
void TGLPaperQuad::DoDraw() { FMesh.Render(); }

TGLMesh::TGLMesh(std::vector<TGLVertexAttribute> layout, GLenum primitive)
    : FLayout(std::move(layout)), FPrimitive(primitive)
{
    // For the quad's layout, 2 + 2 gives 4 floats per vertex.
    for (const auto& a : FLayout) FStride += a.Components;
    assert(FStride > 0 && "TGLMesh: empty vertex layout");
}

void TGLMesh::SetVertices(std::vector<float> vertices)
{
    assert(vertices.size() % std::size_t(FStride) == 0 && "TGLMesh::SetVertices: partial vertex");
    FVertices = std::move(vertices);
    FDirty = true;
}

void TGLMesh::SetIndices(std::vector<std::uint32_t> indices)
{
    FIndices = std::move(indices);
    FDirty = true;
}

int TGLMesh::VertexCount() const { return int(FVertices.size()) / FStride; }

void TGLMesh::DoDraw()
{
    if (FVertices.empty()) return;
    if (FVao.IsEmpty()) {
        FVao = GenVertexArray();
        FVbo = GenBuffer();
        glBindVertexArray(FVao.Id());
        glBindBuffer(GL_ARRAY_BUFFER, FVbo.Id());
        std::size_t offset = 0;
        // The offset adds up the components before each attribute: in the quad's layout, attribute
        // 1 starts at byte 8 of a 16-byte vertex.
        for (const auto& a : FLayout) {
            glEnableVertexAttribArray(a.Location);
            glVertexAttribPointer(a.Location, a.Components, GL_FLOAT, GL_FALSE, GLsizei(FStride * sizeof(float)),
                                  reinterpret_cast<void*>(offset * sizeof(float)));
            offset += std::size_t(a.Components);
        }
    }
    glBindVertexArray(FVao.Id());
    if (FDirty) {
        // The array buffer binding is not part of the vertex array, so it is bound again before
        // each upload.
        glBindBuffer(GL_ARRAY_BUFFER, FVbo.Id());
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(FVertices.size() * sizeof(float)), FVertices.data(), GL_DYNAMIC_DRAW);
        if (!FIndices.empty()) {
            if (FIbo.IsEmpty()) FIbo = GenBuffer();
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, FIbo.Id());  // recorded in the VAO
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(FIndices.size() * sizeof(std::uint32_t)), FIndices.data(),
                         GL_DYNAMIC_DRAW);
        }
        FDirty = false;
    }
    // After the indices are cleared, the old index buffer may stay in the vertex array;
    // glDrawArrays ignores it.
    if (FIndices.empty())
        glDrawArrays(FPrimitive, 0, VertexCount());
    else
        glDrawElements(FPrimitive, GLsizei(FIndices.size()), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

} // namespace quillora
