#pragma once
// Link meshes join the previous footprint of a tuft to the current one, so a fast brush leaves a
// continuous swept trail instead of separate dabs; the stripe is a thin quad from the previous to
// the current stripe position whose width follows the pen pressure. All of them are mesh objects
// of the brush's link mesh.
//
// Link vertices carry TexCoord.r 0 (last footprint) or 1 (current), the lateral index in
// Attrib.x and the simulated depth in Normal.y.

#include <array>

#include "brush/BrushGeometry.h"
#include "brush/BrushMesh.h"
#include "brush/Footprint.h"

namespace quillora {

// What every link shares: visibility, the rectangle it covers and the motion angle it was built with.
class TBaseLink {
public:
    TBaseLink(TBaseTuftSurface* owner, TBrushMesh& linkMesh) : Owner_(owner), LinkMesh(&linkMesh) {}
    virtual ~TBaseLink() = default;
    bool Visible() const { return Visible_; }
    // Only stores the flag: the mesh objects follow at the next change of their own flags.
    virtual void SetVisible(bool v) { Visible_ = v; }
    const TSceneSpaceRect& BoundingRect() const { return BoundingRect_; }
    TVector2f Center2D() const { return BoundingRect_.Center(); }
    float MotionAngle() const { return MotionAngle_; }
    TBaseTuftSurface* Owner() const { return Owner_; }

protected:
    TBaseTuftSurface* Owner_;
    TBrushMesh* LinkMesh;
    bool Visible_ = true;
    TSceneSpaceRect BoundingRect_;
    float MotionAngle_ = 0;
};

// The footprints of the last and the current tube and the front, back and self links between them.
class TLinkMesh : public TBaseLink {
public:
    // Adds the five mesh objects ("LinkMeshFront" x2, "LinkMeshBack" x2, "LinkMeshSelf") to linkMesh.
    TLinkMesh(TBaseTuftSurface* owner, TBrushMesh& linkMesh);

    // Rebuilds both footprints and the enabled links. Writes the link mesh objects and marks the
    // link mesh's structure changed.
    void Update(const TTuftMeshComponent& lastMesh, const TTuftMeshComponent& currMesh, const TMotionVector3f& motion,
                float groundLevel);
    void Update(const TEllipseNodes& lastNodes, const TEllipseNodes& currNodes, const TMotionVector3f& motion,
                float groundLevel);

    bool BackHullEnabled() const { return FBackHullEnabled; }
    bool FrontHullEnabled() const { return FFrontHullEnabled; }
    bool SelfHullEnabled() const { return FSelfHullEnabled; }
    // On change: store and show the matching mesh objects when the link is visible.
    void SetBackHullEnabled(bool v);
    void SetFrontHullEnabled(bool v);
    void SetSelfHullEnabled(bool v);

    const TFootprintSettings& Settings() const { return FSettings; }
    void SetSettings(const TFootprintSettings& s) { FSettings = s; }

    // The current footprint's front half hull rectangle.
    const TSceneSpaceRect& FootprintBoundingRect() const { return FCurrFootprint.HalfHullFront.BoundingRect(); }
    // The centre of the link's own rectangle.
    TVector2f FootprintCenter() const { return Center2D(); }
    const TFootprint& LastFootprint() const { return FLastFootprint; }
    const TFootprint& CurrFootprint() const { return FCurrFootprint; }
    TTuftMeshComponent& MeshFront(int k) { return FMeshFront[std::size_t(k)]; }
    TTuftMeshComponent& MeshBack(int k) { return FMeshBack[std::size_t(k)]; }
    TTuftMeshComponent& MeshSelf() { return FMeshSelf; }

private:
    void UpdateLinks();
    // Gives last and curr each other's lateral positions and zips their halves into meshes.
    void LinkHalves(TFootprintHalfHull& last, TFootprintHalfHull& curr, std::array<TTuftMeshComponent, 2>& meshes);
    void Zip(const TCHPointList& a, const TCHPointList& b, TTuftMeshComponent& mesh);
    void ApplyVisibility();

    TFootprint FLastFootprint, FCurrFootprint;
    std::array<TTuftMeshComponent, 2> FMeshFront, FMeshBack;
    TTuftMeshComponent FMeshSelf;
    bool FBackHullEnabled = false, FFrontHullEnabled = false, FSelfHullEnabled = false;
    TFootprintSettings FSettings;
    TCHPointList FLastRNodes;
    TLinkPartNodes FLastParts, FCurrParts;
};

// One end of the stripe: centre and the left and right edge points, index 0 at the main width,
// 1 at the wide width. 2-D points are (x, z) of the paper plane.
struct TLinkStripeNode {
    TVector2f Center{0, 0};
    std::array<TVector2f, 2> Left{}, Right{};
};

struct TLinkStripeNodePair {
    std::array<float, 2> Widths{0, 0};    // half-widths at the start and at the end
    float WidthAA = 0.02f;
    TLinkStripeNode StartPt, EndPt;
    TVector2f Direction{0, 0};            // unit, or zero until the stripe has had a length

    void Update(TVector2f lastPoint, TVector2f currPoint);
    // Continues the stripe from the previous end point.
    void Update(TVector2f newPoint) { Update(EndPt.Center, newPoint); }
    // A pair from p + (1e-7, 1e-7) to p.
    void SetStartPoint(TVector2f p);
    void SetWidth(int index, float halfWidth);

private:
    void UpdateNode(TLinkStripeNode& node, float w0, float w1, float shift) const;
};

// The pressure stripe: a main quad and a wide (anti-aliased) quad from the previous to the
// current position.
class TLinkStripe : public TBaseLink {
public:
    // Adds "LinkStripeMesh" and "LinkStripeMeshWide" to linkMesh.
    TLinkStripe(TBaseTuftSurface* owner, TBrushMesh& linkMesh);

    void SetStartPoint(const TVector3f& newPoint);
    // Continues the stripe to newPoint with the new pressure (0..1) and rebuilds both quads.
    void Update(const TVector3f& newPoint, float newPressure);
    void Update(const TVector3f& lastPoint, const TVector3f& currPoint);
    void Update(TVector2f lastPoint, TVector2f currPoint);
    float GetWidths(int index) const;
    void SetWidths(int index, float halfWidth);

    // The next Update starts the stripe with zero length.
    void MarkStartPoint() { FStartPoint = true; }
    bool StartPoint() const { return FStartPoint; }
    bool MainMeshEnabled() const { return FMainMeshEnabled; }
    bool WideMeshEnabled() const { return FWideMeshEnabled; }
    void SetMainMeshEnabled(bool v);
    void SetWideMeshEnabled(bool v);
    // The widths as the settings give them; the stripe lays them times WidthScale (the paper's
    // stripe scale, so a stripe keeps its width in paint texels).
    float MaxWidth() const { return FMaxWidth; }
    float MinWidth() const { return FMinWidth; }
    void SetMaxWidth(float v) { FMaxWidth = v; }
    void SetMinWidth(float v) { FMinWidth = v; }
    float WidthAA() const { return FWidthAA; }
    void SetWidthAA(float v);
    float WidthScale() const { return FWidthScale; }
    void SetWidthScale(float v);
    TTuftMeshComponent& Mesh() { return FMesh; }
    TTuftMeshComponent& WideMesh() { return FWideMesh; }

    TLinkStripeNodePair StripeNodePair;

private:
    void Rebuild();
    void ApplyVisibility();

    TTuftMeshComponent FMesh, FWideMesh;
    bool FMainMeshEnabled = true, FWideMeshEnabled = false;
    std::array<float, 2> FPressure{0, 0};
    float FMaxWidth = 0.01f, FMinWidth = 0.005f, FWidthAA = 0.02f, FWidthScale = 1.0f;
    bool FStartPoint = false;
};

} // namespace quillora
