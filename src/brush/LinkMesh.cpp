#include "brush/LinkMesh.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace quillora {

// ---------------------------------------------------------------- link mesh

TLinkMesh::TLinkMesh(TBaseTuftSurface* owner, TBrushMesh& linkMesh) : TBaseLink(owner, linkMesh)
{
    for (TTuftMeshComponent& m : FMeshFront) m.Init(linkMesh, "LinkMeshFront");
    for (TTuftMeshComponent& m : FMeshBack) m.Init(linkMesh, "LinkMeshBack");
    FMeshSelf.Init(linkMesh, "LinkMeshSelf");
    // The objects start as their (off) hull flags say, so nothing is drawn before a flag is set.
    ApplyVisibility();
    BoundingRect_.PrepareForUpdate();
}

void TLinkMesh::ApplyVisibility()
{
    for (TTuftMeshComponent& m : FMeshFront) m.SetVisible(Visible_ && FFrontHullEnabled);
    for (TTuftMeshComponent& m : FMeshBack) m.SetVisible(Visible_ && FBackHullEnabled);
    FMeshSelf.SetVisible(Visible_ && FSelfHullEnabled);
}

void TLinkMesh::SetBackHullEnabled(bool v)
{
    if (v == FBackHullEnabled) return;
    FBackHullEnabled = v;
    ApplyVisibility();
}

void TLinkMesh::SetFrontHullEnabled(bool v)
{
    if (v == FFrontHullEnabled) return;
    FFrontHullEnabled = v;
    ApplyVisibility();
}

void TLinkMesh::SetSelfHullEnabled(bool v)
{
    if (v == FSelfHullEnabled) return;
    FSelfHullEnabled = v;
    ApplyVisibility();
}

void TLinkMesh::Update(const TTuftMeshComponent& lastMesh, const TTuftMeshComponent& currMesh,
                       const TMotionVector3f& motion, float groundLevel)
{
    MotionAngle_ = motion.GetSmoothedAngle(0);
    BoundingRect_.PrepareForUpdate();
    FLastFootprint.Update(lastMesh.MeshObject(), motion, groundLevel, FSettings);
    FCurrFootprint.Update(currMesh.MeshObject(), motion, groundLevel, FSettings);
    UpdateLinks();
}

void TLinkMesh::Update(const TEllipseNodes& lastNodes, const TEllipseNodes& currNodes, const TMotionVector3f& motion,
                       float groundLevel)
{
    MotionAngle_ = motion.GetSmoothedAngle(0);
    BoundingRect_.PrepareForUpdate();
    FLastFootprint.Update(lastNodes, motion, groundLevel, FSettings);
    FCurrFootprint.Update(currNodes, motion, groundLevel, FSettings);
    UpdateLinks();
}

void TLinkMesh::UpdateLinks()
{
    LinkHalves(FLastFootprint.HalfHullFront, FCurrFootprint.HalfHullFront, FMeshFront);
    LinkHalves(FLastFootprint.HalfHullBack, FCurrFootprint.HalfHullBack, FMeshBack);
    if (FMeshSelf.Visible()) {
        TFootprintHalfHull& front = FCurrFootprint.HalfHullFront;
        TFootprintHalfHull& back = FCurrFootprint.HalfHullBack;
        FLastRNodes.Assign(front.RNodes);
        front.InsertNodes(back.RNodes);
        back.InsertNodes(FLastRNodes);
        front.UpdateRotateNodes(MotionAngle_);
        back.UpdateRotateNodes(MotionAngle_);
        FMeshSelf.MeshObject().Clear();
        Zip(front.Nodes, back.Nodes, FMeshSelf);
    }
    LinkMesh->StructureChanged();
}

void TLinkMesh::LinkHalves(TFootprintHalfHull& last, TFootprintHalfHull& curr,
                           std::array<TTuftMeshComponent, 2>& meshes)
{
    FLastRNodes.Assign(last.RNodes);   // curr receives last's lateral positions from before last's own insertion
    last.InsertNodes(curr.RNodes);
    curr.InsertNodes(FLastRNodes);
    last.UpdateRotateNodes(MotionAngle_);
    curr.UpdateRotateNodes(MotionAngle_);
    for (TTuftMeshComponent& m : meshes) m.MeshObject().Clear();
    if (last.Count() == 0 || curr.Count() == 0) return;

    const int midLast = last.Count() / 2;
    const int midCurr = curr.RNodes.Find(last.RNodes[midLast].Z());
    FLastParts.Clear();
    FCurrParts.Clear();
    FLastParts.FillParts(last.Nodes, midLast, 0);
    FCurrParts.FillParts(curr.Nodes, midCurr, 1);
    Zip(FLastParts.Upper, FCurrParts.Upper, meshes[0]);
    Zip(FLastParts.Lower, FCurrParts.Lower, meshes[1]);
}

void TLinkMesh::Zip(const TCHPointList& a, const TCHPointList& b, TTuftMeshComponent& mesh)
{
    if (a.IsEmpty() || b.IsEmpty()) return;
    // A triangle strip between the two chains; the shorter one repeats its last node.
    const int steps = std::max(a.Count(), b.Count());
    for (int i = 0, j = 0, k = 0; k < steps; ++k) {
        mesh.Add(a[i]);
        BoundingRect_.UpdateBounds(a[i].X(), a[i].Z());
        mesh.Add(b[j]);
        BoundingRect_.UpdateBounds(b[j].X(), b[j].Z());
        i = std::min(i + 1, a.Count() - 1);
        j = std::min(j + 1, b.Count() - 1);
    }
}

// ---------------------------------------------------------------- stripe

void TLinkStripeNodePair::UpdateNode(TLinkStripeNode& node, float w0, float w1, float shift) const
{
    const TVector2f side{Direction.y, -Direction.x};
    const std::array<float, 2> w{w0, w1};
    for (std::size_t k = 0; k < 2; ++k)
        for (int c = 0; c < 2; ++c) {
            const double back = 0.2 * double(shift) * double(Direction[c]);
            node.Left[k][c] = float(double(node.Center[c]) + double(w[k]) * double(side[c]) - back);
            node.Right[k][c] = float(double(node.Center[c]) - double(w[k]) * double(side[c]) - back);
        }
}

void TLinkStripeNodePair::Update(TVector2f lastPoint, TVector2f currPoint)
{
    StartPt.Center = lastPoint;
    EndPt.Center = currPoint;
    const double dx = double(currPoint.x) - lastPoint.x, dz = double(currPoint.y) - lastPoint.y;
    const double length = std::hypot(dx, dz);
    // A stripe of zero length has no direction of its own: it keeps the last one (zero before
    // the first), which leaves both quads finite.
    if (length > 0 && std::isfinite(length)) Direction = {float(dx / length), float(dz / length)};
    UpdateNode(StartPt, Widths[0], std::max(WidthAA, Widths[0] / 4), Widths[0]);
    UpdateNode(EndPt, Widths[1], std::max(WidthAA, Widths[1] / 4), 0);
}

void TLinkStripeNodePair::SetStartPoint(TVector2f p)
{
    Update(TVector2f{float(double(p.x) + 1e-7), float(double(p.y) + 1e-7)}, p);
}

void TLinkStripeNodePair::SetWidth(int index, float halfWidth)
{
    assert((index == 0 || index == 1) && "TLinkStripeNodePair::SetWidth: index");
    Widths[std::size_t(index)] = halfWidth;
    if (index == 0)
        UpdateNode(StartPt, Widths[0], std::max(WidthAA, Widths[0] / 4), Widths[0]);
    else
        UpdateNode(EndPt, Widths[1], std::max(WidthAA, Widths[1] / 4), 0);
}

TLinkStripe::TLinkStripe(TBaseTuftSurface* owner, TBrushMesh& linkMesh) : TBaseLink(owner, linkMesh)
{
    FMesh.Init(linkMesh, "LinkStripeMesh");
    FWideMesh.Init(linkMesh, "LinkStripeMeshWide");
    ApplyVisibility();
    BoundingRect_.PrepareForUpdate();
}

void TLinkStripe::ApplyVisibility()
{
    FMesh.SetVisible(Visible_ && FMainMeshEnabled);
    FWideMesh.SetVisible(Visible_ && FWideMeshEnabled);
}

void TLinkStripe::SetMainMeshEnabled(bool v)
{
    FMainMeshEnabled = v;
    ApplyVisibility();
}

void TLinkStripe::SetWideMeshEnabled(bool v)
{
    FWideMeshEnabled = v;
    ApplyVisibility();
}

float TLinkStripe::GetWidths(int index) const
{
    assert((index == 0 || index == 1) && "TLinkStripe::GetWidths: index");
    return StripeNodePair.Widths[std::size_t(index)];
}

void TLinkStripe::SetWidths(int index, float halfWidth)
{
    StripeNodePair.SetWidth(index, halfWidth);
}

void TLinkStripe::SetWidthAA(float v)
{
    FWidthAA = v;
    StripeNodePair.WidthAA = FWidthAA * FWidthScale;
}

void TLinkStripe::SetWidthScale(float v)
{
    FWidthScale = v;
    StripeNodePair.WidthAA = FWidthAA * FWidthScale;
}

void TLinkStripe::SetStartPoint(const TVector3f& newPoint)
{
    StripeNodePair.SetStartPoint({newPoint.x, newPoint.z});
    Rebuild();
}

void TLinkStripe::Update(const TVector3f& lastPoint, const TVector3f& currPoint)
{
    Update(TVector2f{lastPoint.x, lastPoint.z}, TVector2f{currPoint.x, currPoint.z});
}

void TLinkStripe::Update(TVector2f lastPoint, TVector2f currPoint)
{
    StripeNodePair.Update(lastPoint, currPoint);
    Rebuild();
}

void TLinkStripe::Update(const TVector3f& newPoint, float newPressure)
{
    const TVector2f p{newPoint.x, newPoint.z};
    StripeNodePair.Update(p);
    if (FStartPoint) {
        StripeNodePair.Update(p);   // from p to p: the stripe starts with zero length
        FStartPoint = false;
    }
    FPressure[0] = FPressure[1];
    FPressure[1] = newPressure;
    for (int k = 0; k < 2; ++k)
        SetWidths(k, float((double(FMinWidth) + (double(FMaxWidth) - FMinWidth) * FPressure[std::size_t(k)]) * FWidthScale));
    Rebuild();
}

void TLinkStripe::Rebuild()
{
    BoundingRect_.PrepareForUpdate();
    const TLinkStripeNode& s = StripeNodePair.StartPt;
    const TLinkStripeNode& e = StripeNodePair.EndPt;
    for (std::size_t k = 0; k < 2; ++k) {
        TTuftMeshComponent& mesh = k == 0 ? FMesh : FWideMesh;
        mesh.MeshObject().Clear();
        auto emit = [&](TVector2f p, TVector2f st, TVector3f normal) {
            TTuftMeshVertexData v;
            v.Vertex = {p.x, 0, p.y};
            v.TexCoord = {st.x, st.y, 0};
            v.Normal = normal;
            mesh.Add(v);
            BoundingRect_.UpdateBounds(p.x, p.y);
        };
        emit(s.Left[k], {0, 0}, {0, 0, 0});
        emit(s.Right[k], {1, 0}, {0, 0, 0});
        emit(e.Left[k], {0, 1}, {1, 0, 0});
        emit(e.Right[k], {1, 1}, {1, 0, 0});
    }
    ApplyVisibility();
}

} // namespace quillora
