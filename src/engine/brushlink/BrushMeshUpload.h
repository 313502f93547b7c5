#pragma once
// The brush's CPU meshes (tuft tubes, footprint links, tip stripes) as GL meshes the deposition
// and dry-mask passes draw, and the paint load's ramp as the loading texture. Each frame the
// owner syncs the uploads after the brush head's update and selects which mesh objects a pass
// draws; the simulation draws every visible mesh registered with it.
//
// Needs the GL context current for drawing; Sync and Select only fill CPU lists.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brush/BrushLoading.h"
#include "brush/BrushMesh.h"
#include "foundation/Bitmap32.h"
#include "gl/GLScene.h"
#include "gl/GLTexture.h"

namespace quillora {

class TModPaintSim;

// Which mesh objects of the brush a pass draws.
struct TBrushMeshSelection {
    bool MainMesh = false;     // the tuft tubes as shown (the one just built), clipped to what lies in the paper
    bool Front = true;         // "LinkMeshFront": front halves of the last and current footprint joined
    bool Back = false;         // "LinkMeshBack"
    bool Self = false;         // "LinkMeshSelf": the current footprint alone
    bool Stripe = false;       // "LinkStripeMesh"
    bool StripeWide = false;   // "LinkStripeMeshWide"
    bool operator==(const TBrushMeshSelection&) const = default;
};

// One GL mesh per mesh object of a brush mesh, drawn as triangles with position (location 0)
// and the bristle coordinate (location 1): x across the bristles 0..1 (around a tube, the
// lateral index on a footprint link), y the position s along the tuft.
class TBrushMeshUpload {
public:
    // Rebuilds every GL mesh's vertex list from source. Tubes are clipped to y <= groundLevel,
    // so only the part of a tuft that presses into the paper is drawn. Heights go up relative to
    // groundLevel (the paper surface the brush collides with and takes its footprints at), so
    // the deposition passes see the paper at y = 0. Allocates when the object count grows.
    void Sync(const TBrushMesh& source, float groundLevel);
    // Sets each GL mesh's visibility from the selection and its object's own visibility.
    void Select(const TBrushMeshSelection& selection);
    int Count() const { return int(FMeshes.size()); }
    TGLMesh& Mesh(int i) { return *FMeshes[std::size_t(i)].Mesh; }
    const std::string& Name(int i) const { return FMeshes[std::size_t(i)].Name; }
    // Triangles of mesh i after the last Sync.
    int TriangleCount(int i) const { return FMeshes[std::size_t(i)].Mesh->VertexCount() / 3; }
    // Appends every GL mesh to the simulation's brush meshes, depth tested or laid flat.
    void RegisterWith(TModPaintSim& sim, bool depthTested);
    // True when the object count changed in the last Sync (the simulation's list must be redone).
    bool StructureChanged() const { return FStructureChanged; }

private:
    struct TEntry {
        std::string Name;
        bool ObjectVisible = false;
        std::unique_ptr<TGLMesh> Mesh;
    };
    std::vector<TEntry> FMeshes;
    std::vector<float> FScratch;
    bool FStructureChanged = false;
};

// The loading texture: the paint load's ramp (128 x 1, or 1 x 1 for a single colour) as an RGBA8
// texture, re-uploaded only when the ramp changed.
class TLoadingTexture {
public:
    // Uploads when the ramp's version differs from the last upload; returns whether it did.
    // Needs the context current.
    bool Update(const TBrushLoading& loading);
    TGLTexture& Texture() { return FTexture; }

private:
    TGLTexture FTexture;
    TBitmap32 FRampBitmap;
    std::uint64_t FVersion = 0;
    bool FUploaded = false;
};

} // namespace quillora
