#pragma once
// The minimal scene the engine draws: an orthographic camera, a paper quad and mesh objects,
// each drawn with its material's program. No general scene graph.

#include "gl/GLName.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace quillora {

class TGLLibMaterial;

// Orthographic camera looking along Direction with Up; the view volume is
// [Left, Right] x [Bottom, Top] x [Near, Far] in camera space (scene units).
class TGLCamera {
public:
    void SetPosition(const glm::vec3& p) { FPosition = p; }
    void SetDirection(const glm::vec3& d) { FDirection = d; }
    void SetUp(const glm::vec3& u) { FUp = u; }
    void SetOrtho(float left, float right, float bottom, float top, float nearPlane, float farPlane);
    const glm::vec3& Position() const { return FPosition; }
    const glm::vec3& Direction() const { return FDirection; }
    const glm::vec3& Up() const { return FUp; }

    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix() const;
    glm::mat4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }

private:
    glm::vec3 FPosition{0.0f, 0.0f, 1.0f};
    glm::vec3 FDirection{0.0f, 0.0f, -1.0f};
    glm::vec3 FUp{0.0f, 1.0f, 0.0f};
    float FLeft = -1, FRight = 1, FBottom = -1, FTop = 1, FNear = 0.01f, FFar = 100.0f;
};

// Something drawn with a material. Render applies the material's program (its OnApply binds the
// uniforms), draws, and un-applies it; a disabled program skips the draw entirely, since core
// profile has no program-less drawing.
class TGLSceneObject {
public:
    virtual ~TGLSceneObject() = default;
    TGLLibMaterial* Material() const { return FMaterial; }
    void SetMaterial(TGLLibMaterial* m) { FMaterial = m; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    // Draws with the material's program, or with the program already current when the material
    // has none (the caller applied one).
    void Render();

protected:
    virtual void DoDraw() = 0;

private:
    TGLLibMaterial* FMaterial = nullptr;
    bool FVisible = true;
};

// A vertex attribute of a mesh: shader location and float component count.
struct TGLVertexAttribute {
    GLuint Location;
    int Components;
};

// A list of vertices (interleaved floats in the attribute layout) and optional indices, uploaded
// when changed and drawn with one call.
class TGLMesh final : public TGLSceneObject {
public:
    TGLMesh(std::vector<TGLVertexAttribute> layout, GLenum primitive = GL_TRIANGLES);
    // Replaces the vertex list; floats per vertex = sum of the layout's components.
    void SetVertices(std::vector<float> vertices);
    void SetIndices(std::vector<std::uint32_t> indices);
    int VertexCount() const;
    GLenum Primitive() const { return FPrimitive; }

protected:
    void DoDraw() override;

private:
    std::vector<TGLVertexAttribute> FLayout;
    int FStride = 0;  // floats per vertex
    GLenum FPrimitive;
    std::vector<float> FVertices;
    std::vector<std::uint32_t> FIndices;
    TGLVertexArrayName FVao;
    TGLBufferName FVbo, FIbo;
    bool FDirty = true;
};

// One rectangle: attribute 0 = position (vec2), attribute 1 = texture coordinate (vec2). By
// default it covers clip space exactly, texture coordinates 0..1, which is what a pass over a
// whole target needs. Geometry is uploaded once, not per draw.
class TGLPaperQuad final : public TGLSceneObject {
public:
    TGLPaperQuad();
    // Corners (x0, y0) - (x1, y1) in the quad's plane; texture coordinates stay 0..1.
    void SetRect(const glm::vec2& corner0, const glm::vec2& corner1);

protected:
    void DoDraw() override;

private:
    TGLMesh FMesh;   // a four-vertex strip in the layout above
};

} // namespace quillora
