#include "engine/brushlink/BrushMeshUpload.h"

#include <array>

#include "engine/sim/ModPaintSim.h"
#include "gl/GLTextureUtils.h"

#include <algorithm>

namespace quillora {

namespace {

struct TClipVertex {
    TVector3f Pos;
    TVector2f Tex;
};

bool IsTube(const std::string& name) { return name == "CurrentMesh" || name == "LastMesh"; }

// Heights go up relative to the ground: the deposition programs read y as the height above the
// paper the brush touches.
void Emit(std::vector<float>& out, const TClipVertex& v, float ground)
{
    out.insert(out.end(), {v.Pos.x, v.Pos.y - ground, v.Pos.z, v.Tex.x, v.Tex.y});
}

// One triangle clipped to y <= ground (a polygon of up to four corners), fanned into triangles.
void EmitClipped(std::vector<float>& out, const std::array<TClipVertex, 3>& tri, float ground)
{
    std::array<TClipVertex, 4> poly{};
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const TClipVertex& a = tri[std::size_t(i)];
        const TClipVertex& b = tri[std::size_t((i + 1) % 3)];
        const bool aIn = a.Pos.y <= ground, bIn = b.Pos.y <= ground;
        if (aIn) poly[std::size_t(n++)] = a;
        if (aIn != bIn && n < 4) {
            const float t = (ground - a.Pos.y) / (b.Pos.y - a.Pos.y);
            poly[std::size_t(n++)] = {a.Pos + (b.Pos - a.Pos) * t, a.Tex + (b.Tex - a.Tex) * t};
        }
    }
    for (int k = 1; k + 1 < n; ++k) {
        Emit(out, poly[0], ground);
        Emit(out, poly[std::size_t(k)], ground);
        Emit(out, poly[std::size_t(k + 1)], ground);
    }
}

} // namespace

void TBrushMeshUpload::Sync(const TBrushMesh& source, float groundLevel)
{
    FStructureChanged = int(FMeshes.size()) != source.ObjectCount();
    while (int(FMeshes.size()) < source.ObjectCount())
        FMeshes.push_back({"", false, std::make_unique<TGLMesh>(std::vector<TGLVertexAttribute>{{0, 3}, {1, 2}})});
    FMeshes.resize(std::size_t(source.ObjectCount()));
    for (int i = 0; i < source.ObjectCount(); ++i) {
        const TMeshObject& obj = source.Object(i);
        TEntry& e = FMeshes[std::size_t(i)];
        e.Name = obj.Name;
        e.ObjectVisible = obj.Visible;
        FScratch.clear();
        const bool tube = IsTube(obj.Name);
        // Each object is one triangle strip; the texture coordinate list may be shorter while a
        // build only wrote positions.
        for (int k = 0; k + 2 < obj.Count(); ++k) {
            std::array<TClipVertex, 3> tri;
            for (int j = 0; j < 3; ++j) {
                const std::size_t v = std::size_t(k + j);
                const TVector3f tc = v < obj.TexCoords.size() ? obj.TexCoords[v] : TVector3f(0);
                // Across the bristles: around the tube on a tube, the lateral index on a footprint
                // link (the same 0..1 from frame to frame, so streaks run along the stroke).
                const float across = tube ? tc.y : (v < obj.Attribs.size() ? obj.Attribs[v].x : 0.0f);
                tri[std::size_t(j)] = {obj.Vertices[v], {across, tc.x}};
            }
            if (tube) EmitClipped(FScratch, tri, groundLevel);
            else
                for (const TClipVertex& v : tri) Emit(FScratch, v, groundLevel);
        }
        e.Mesh->SetVertices(FScratch);
    }
}

void TBrushMeshUpload::Select(const TBrushMeshSelection& s)
{
    for (TEntry& e : FMeshes) {
        bool on = false;
        // The tuft surface shows the tube it just built and hides the older one, swapping the
        // two objects (names included) every frame: the shown tube is the visible object of
        // either name, never the one that happens to be called "CurrentMesh".
        if (IsTube(e.Name)) on = s.MainMesh;
        else if (e.Name == "LinkMeshFront") on = s.Front;
        else if (e.Name == "LinkMeshBack") on = s.Back;
        else if (e.Name == "LinkMeshSelf") on = s.Self;
        else if (e.Name == "LinkStripeMesh") on = s.Stripe;
        else if (e.Name == "LinkStripeMeshWide") on = s.StripeWide;
        // The stripe's two quads are shown on the brush only in its stripe mode; here the passes
        // choose between them, and the step asks for them only while stripes are enabled.
        const bool stripe = e.Name == "LinkStripeMesh" || e.Name == "LinkStripeMeshWide";
        e.Mesh->SetVisible(on && (stripe || e.ObjectVisible) && e.Mesh->VertexCount() >= 3);
    }
}

void TBrushMeshUpload::RegisterWith(TModPaintSim& sim, bool depthTested)
{
    for (TEntry& e : FMeshes) sim.AddBrushMesh(*e.Mesh, depthTested);
}

bool TLoadingTexture::Update(const TBrushLoading& loading)
{
    if (FUploaded && loading.RampVersion() == FVersion) return false;
    const std::vector<TColor32>& ramp = loading.LoadingRamp();
    if (ramp.empty()) return false;
    // ARGB words, position 0 (the tip) at texel 0.
    FRampBitmap.SetSize(int(ramp.size()), 1);
    FRampBitmap.Pixels() = ramp;
    SetTextureFromBitmap32(&FTexture, FRampBitmap);
    FVersion = loading.RampVersion();
    FUploaded = true;
    return true;
}

} // namespace quillora
