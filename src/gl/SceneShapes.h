#pragma once
// Solid shapes of the canvas's scene tree: cylinders, disks, spheres and planes as triangle
// meshes (position and normal per vertex), drawn lit from above in one colour. The brush-handle
// models and the boundary walls are made of them.

#include "gl/GLScene.h"
#include "gl/GLSLShader.h"
#include "gl/SceneTree.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillora {

// Triangles, six floats a vertex: x, y, z, then the unit normal.
using TShapeVertices = std::vector<float>;

// The side of a cylinder along +y from 0 to height, bottomRadius at y = 0 and topRadius at the
// top (a cone when one is 0); its ends are open.
TShapeVertices CylinderVertices(float bottomRadius, float topRadius, float height, int slices);
// A disk (a ring when innerRadius > 0) in the plane y = 0, facing +y.
TShapeVertices DiskVertices(float innerRadius, float outerRadius, int slices);
// A sphere about the origin.
TShapeVertices SphereVertices(float radius, int slices, int stacks);
// A width x height rectangle in the plane y = 0 about the origin (width along x, height along z),
// facing +y.
TShapeVertices PlaneVertices(float width, float height);

// The one program the shapes share: world position and normal in, the colour lit by a light
// from above and in front, never darker than half.
class TGLShapeProgram {
public:
    TGLShapeProgram();
    TGLSLShader& Shader() { return FShader; }

private:
    TGLSLShader FShader{"SceneShape"};
};

enum class TShapeKind : std::uint8_t { skCylinder, skDisk, skSphere, skPlane };

// A scene node drawing one shape with the shared program (nothing when it has none).
class TGLShapeNode : public TGLSceneNode {
public:
    TGLShapeNode(std::string name, TShapeKind kind, TShapeVertices vertices, TGLShapeProgram* program);
    TShapeKind Kind() const { return FKind; }
    const TShapeVertices& Vertices() const { return FVertices; }
    glm::vec4 Color{0.8f, 0.8f, 0.8f, 1.0f};
    TGLShapeProgram* Program() const { return FProgram; }
    // A new node of the same shape, colour, program and visibility under another name.
    std::unique_ptr<TGLShapeNode> Copy(std::string name) const;

protected:
    void DoRender(const TSceneRenderInfo& info) override;

private:
    TShapeKind FKind;
    TShapeVertices FVertices;
    TGLShapeProgram* FProgram;
    TGLMesh FMesh{std::vector<TGLVertexAttribute>{{0, 3}, {1, 3}}};
};

// A plane whose size is its width and height in scene units (x and z).
class TGLPlaneNode : public TGLShapeNode {
public:
    TGLPlaneNode(std::string name, TGLShapeProgram* program) : TGLShapeNode(std::move(name), TShapeKind::skPlane, PlaneVertices(1, 1), program) {}
    glm::vec2 Size() const { return {Scale.x, Scale.z}; }
    void SetSize(glm::vec2 size) { Scale = {size.x, 1.0f, size.y}; }
};

} // namespace quillora
