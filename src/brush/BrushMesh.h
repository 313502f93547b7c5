#pragma once
// The CPU side of the brush's meshes: a mesh is a list of mesh objects, each five parallel vertex
// lists drawn as one triangle strip. Uploading them to the GPU belongs to the brush head.

#include <cstdint>
#include <string>
#include <vector>

#include "brush/BrushGeometry.h"

namespace quillora {

// One triangle strip: positions, normals, colours, texture coordinates and the attribute set.
struct TMeshObject {
    std::string Name;
    bool Visible = true;
    std::vector<TVector3f> Vertices;
    std::vector<TVector3f> Normals;
    std::vector<TVector4f> Colors;
    std::vector<TVector3f> TexCoords;
    std::vector<TVector4f> Attribs;   // carried to the GPU as a second texture-coordinate set

    int Count() const { return int(Vertices.size()); }
    // Empties the five lists; their storage is kept for the next frame.
    void Clear();
    TTuftMeshVertexData VertexData(int i) const;
};

// A mesh holding mesh objects addressed by index (the tuft surface exchanges two of them every
// frame, so callers keep indices, never references).
class TBrushMesh {
public:
    // Appends an empty mesh object; returns its index. Allocates.
    int AddObject(const std::string& name);
    int ObjectCount() const { return int(FObjects.size()); }
    TMeshObject& Object(int index);
    const TMeshObject& Object(int index) const;
    // Exchanges the places of two objects in the list.
    void ExchangeObjects(int index0, int index1);
    // Tells the uploader that vertex counts or objects changed.
    void StructureChanged() { ++FStructureVersion; }
    std::uint64_t StructureVersion() const { return FStructureVersion; }

private:
    std::vector<TMeshObject> FObjects;
    std::uint64_t FStructureVersion = 0;
};

// One mesh object of a brush mesh, remembered by its index in the owner's list.
class TTuftMeshComponent {
public:
    // Creates a mesh object named name in owner's list and remembers its index.
    void Init(TBrushMesh& owner, const std::string& name);
    bool IsInitialised() const { return FOwner != nullptr; }
    int MeshObjectIndex() const { return FMeshObjectIndex; }
    TMeshObject& MeshObject();
    const TMeshObject& MeshObject() const;
    TBrushMesh& Owner() { return *FOwner; }
    bool Visible() const { return MeshObject().Visible; }
    void SetVisible(bool v) { MeshObject().Visible = v; }
    int Count() const { return MeshObject().Count(); }
    // Appends the vertex to the five lists.
    void Add(const TTuftMeshVertexData& data);
    // Copies the five lists of source's mesh object into this one's.
    void AssignData(const TTuftMeshComponent& source);

private:
    TBrushMesh* FOwner = nullptr;
    int FMeshObjectIndex = -1;
};

} // namespace quillora
