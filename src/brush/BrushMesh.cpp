/*
 * Stores brush meshes as indexed triangle strips and lets a component edit one of them through its
 * index. A component looks its strip up in the owner on each access, so after an exchange the same
 * component works on the other strip. Init has to run before a component touches its strip. Adding
 * and exchanging objects raise the structure version; Clear, Add and AssignData don't, so a
 * changed vertex count has to be reported through StructureChanged.
 */
#include "brush/BrushMesh.h"

#include <cassert>
#include <utility>

namespace quillora {

// Name and Visible stay as they are, so an emptied strip keeps its place and its visibility.
void TMeshObject::Clear()
{
    Vertices.clear();
    Normals.clear();
    Colors.clear();
    TexCoords.clear();
    Attribs.clear();
}

TTuftMeshVertexData TMeshObject::VertexData(int i) const
{
    assert(i >= 0 && i < Count() && "TMeshObject::VertexData: index");
    const auto k = std::size_t(i);
    TTuftMeshVertexData d;
    d.Vertex = Vertices[k];
    // Vertices alone sets the valid range; a shorter list yields zeros. With 3 vertices and 2
    // normals, index 2 gives the normal (0, 0, 0).
    d.Normal = k < Normals.size() ? Normals[k] : TVector3f{0, 0, 0};
    d.Color = k < Colors.size() ? Colors[k] : TVector4f{0, 0, 0, 0};
    d.TexCoord = k < TexCoords.size() ? TexCoords[k] : TVector3f{0, 0, 0};
    d.Attrib = k < Attribs.size() ? Attribs[k] : TVector4f{0, 0, 0, 0};
    return d;
}

int TBrushMesh::AddObject(const std::string& name)
{
    // Growing the vector may move the objects, which invalidates references obtained earlier from
    // Object.
    FObjects.push_back(TMeshObject{});
    FObjects.back().Name = name;
    StructureChanged();
    return int(FObjects.size()) - 1;
}

TMeshObject& TBrushMesh::Object(int index)
{
    assert(index >= 0 && index < ObjectCount() && "TBrushMesh::Object: index");
    return FObjects[std::size_t(index)];
}

const TMeshObject& TBrushMesh::Object(int index) const
{
    assert(index >= 0 && index < ObjectCount() && "TBrushMesh::Object: index");
    return FObjects[std::size_t(index)];
}

void TBrushMesh::ExchangeObjects(int index0, int index1)
{
    std::swap(Object(index0), Object(index1));
    StructureChanged();
}

void TTuftMeshComponent::Init(TBrushMesh& owner, const std::string& name)
{
    FOwner = &owner;
    FMeshObjectIndex = owner.AddObject(name);
}

TMeshObject& TTuftMeshComponent::MeshObject()
{
    assert(FOwner && "TTuftMeshComponent::MeshObject: not initialised");
    return FOwner->Object(FMeshObjectIndex);
}

const TMeshObject& TTuftMeshComponent::MeshObject() const
{
    assert(FOwner && "TTuftMeshComponent::MeshObject: not initialised");
    return FOwner->Object(FMeshObjectIndex);
}

void TTuftMeshComponent::Add(const TTuftMeshVertexData& data)
{
    TMeshObject& o = MeshObject();
    o.Vertices.push_back(data.Vertex);
    o.Normals.push_back(data.Normal);
    o.Colors.push_back(data.Color);
    o.Attribs.push_back(data.Attrib);
    o.TexCoords.push_back(data.TexCoord);
}

void TTuftMeshComponent::AssignData(const TTuftMeshComponent& source)
{
    const TMeshObject& s = source.MeshObject();
    TMeshObject& o = MeshObject();
    // Reuses the target's storage where it is large enough. Name and Visible aren't copied.
    o.Vertices.assign(s.Vertices.begin(), s.Vertices.end());
    o.Normals.assign(s.Normals.begin(), s.Normals.end());
    o.Colors.assign(s.Colors.begin(), s.Colors.end());
    o.TexCoords.assign(s.TexCoords.begin(), s.TexCoords.end());
    o.Attribs.assign(s.Attribs.begin(), s.Attribs.end());
}

} // namespace quillora
