#include "brush/Footprint.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace quillora {

namespace {

// A crossing point closer than this (as a share of the edge) to the upper end is dropped.
constexpr float MaxCrossingRatio = 0.85f;

// Lateral coordinate of d in the frame of the paper-plane motion m, up to a positive factor that
// is the same for every d (only ratios of it are used).
double LateralOf(double dx, double dz, double mx, double mz)
{
    if (mz == 0) return mx > 0 ? dz : -dz;
    return dz * mx - dx * mz;
}

} // namespace

void TEllipseNodes::Clear()
{
    Positions.clear();
    Colors.clear();
    Normals.clear();
    TexCoords.clear();
}

void TEllipseNodes::Assign(const TEllipseNodes& src)
{
    Positions = src.Positions;
    Colors = src.Colors;
    Normals = src.Normals;
    TexCoords = src.TexCoords;
    Angle = src.Angle;
    SrcPos = src.SrcPos;
}

// ---------------------------------------------------------------- vertices

void TFootprintVertex::UpdateFromEdge(const TMeshObject& mesh, int i0, int i1, float groundLevel)
{
    const float y0 = mesh.Vertices[std::size_t(i0)].y, y1 = mesh.Vertices[std::size_t(i1)].y;
    assert(y0 != y1 && "TFootprintVertex::UpdateFromEdge: the edge does not cross");
    Type = TFootprintVertexType::vtCrossingEdge;
    VertexIndex = -1;
    Crossing.Indices = {i0, i1};
    Crossing.Ratio = std::clamp(float((double(groundLevel) - y0) / (double(y1) - y0)), 0.0f, 1.0f);
    Data = mesh.VertexData(i0).LerpWith(mesh.VertexData(i1), Crossing.Ratio);
    Data.SetR(-1);
    NotTooCloseToEndPoint = Crossing.Ratio < MaxCrossingRatio;
}

void TFootprintVertex::UpdateFromVertex(const TMeshObject& mesh, int vertexIndex)
{
    Type = TFootprintVertexType::vtBelowGround;
    VertexIndex = vertexIndex;
    Data = mesh.VertexData(vertexIndex);
    Data.SetR(0);
}

void TFootprintVertex::UpdateFromVertex(const TEllipseNodes& nodes, int vertexIndex)
{
    const auto i = std::size_t(vertexIndex);
    Type = TFootprintVertexType::vtBelowGround;
    VertexIndex = vertexIndex;
    Data = TTuftMeshVertexData{};
    Data.Vertex = nodes.Positions[i];
    if (i < nodes.Colors.size()) Data.Color = nodes.Colors[i];
    if (i < nodes.TexCoords.size()) Data.TexCoord = nodes.TexCoords[i];
    if (i < nodes.Normals.size()) Data.Normal = nodes.Normals[i];
    Data.SetR(0);
    // The set carries no attribute: the lateral index is assigned by the half hull.
}

// ---------------------------------------------------------------- hulls

void TFootprintHull::Clear()
{
    Nodes.Clear();
    RNodes.Clear();
    BoundingRect_.PrepareForUpdate();
}

void TFootprintHull::SetCount(int count)
{
    Nodes.SetCount(count);
    RNodes.SetCount(count);
}

void TFootprintHull::ConvertConvexHull(float rotateAngleRad)
{
    Nodes.DeleteDuplicates();
    Nodes.ConvertConvexHull();
    ONodes.Assign(Nodes);
    UpdateRotateNodes(rotateAngleRad);
}

void TFootprintHull::UpdateRotateNodes(float rotateAngleRad)
{
    RotateAngle_ = rotateAngleRad;
    Nodes.RotatePoints(rotateAngleRad, RNodes);
}

void TFootprintHull::ReloadOriginalNodes()
{
    Nodes.Assign(ONodes);
    UpdateRotateNodes(RotateAngle_);
}

void TFootprintHull::Update(const TCHPointList& inPoints, float rotateAngleRad)
{
    Nodes.Assign(inPoints);
    ConvertConvexHull(rotateAngleRad);
}

void TFootprintHull::AddNodeFrom(const TFootprintHull& source, int index)
{
    Nodes.Add(source.Nodes[index]);
    RNodes.Add(source.RNodes[index]);
    BoundingRect_.UpdateBounds(source.Nodes[index].X(), source.Nodes[index].Z());
}

void TFootprintHull::AddPoint(const TTuftMeshVertexData& p)
{
    Nodes.Add(p);
    BoundingRect_.UpdateBounds(p.X(), p.Z());
}

void TFootprintHalfHull::Clear()
{
    TFootprintHull::Clear();
    SCount = 0;
    SwitchIndex = {-1, -1};
}

void TFootprintHalfHull::UpdateFromFullHull(TFootprintHull& fullHull, TContourSide side,
                                            const TVector3f& motionVector, const TFootprintSettings& settings)
{
    Clear();
    RotateAngle_ = fullHull.RotateAngle();
    if (fullHull.Count() == 0) return;
    assert(fullHull.RNodes.Count() == fullHull.Count() && "TFootprintHalfHull::UpdateFromFullHull: not rotated");

    int apex0 = 0, apex1 = 0;
    fullHull.RNodes.FindApexIndices(apex0, apex1);
    fullHull.RNodes.AssignLateralColorIndices(apex0, apex1, fullHull.Nodes);
    fullHull.RNodes.AssignLateralColorIndices(apex0, apex1, fullHull.RNodes);

    // The hull runs counter-clockwise; with the motion along -x, walking backwards from the
    // lateral minimum passes the front, forwards the back.
    AddNodeFrom(fullHull, apex0);
    if (ThinMode_) {
        AddNodeFrom(fullHull, apex1);
    } else {
        int i = apex0;
        do {
            i = side == TContourSide::csFrontfacing ? fullHull.Nodes.PrevIndexWrap(i) : fullHull.Nodes.NextIndexWrap(i);
            AddNodeFrom(fullHull, i);
        } while (i != apex1);
    }

    // A footprint of one lateral position (a single point) has no span to index across: it
    // stands in the middle.
    const float span = fullHull.RNodes[apex1].Z() - fullHull.RNodes[apex0].Z();
    if (!(span > 0))
        for (int i = 0; i < Count(); ++i) {
            Nodes[i].Attrib.x = 0.5f;
            RNodes[i].Attrib.x = 0.5f;
        }

    if (settings.FixCrossChain) FixCrossChain();
    AssignDepths(motionVector, std::max(settings.DepthMaxDelta, MinDepthMaxDelta));
}

void TFootprintHalfHull::FixCrossChain()
{
    float t = -1;
    int switches = 0;
    for (int k = 1; k < Count(); ++k) {
        const bool before = Nodes[k - 1].IsCrossEdge(), after = Nodes[k].IsCrossEdge();
        if (before == after) continue;
        if (switches < 2) SwitchIndex[std::size_t(switches)] = k;
        if (switches == 0) t = before ? Nodes[k].T() : Nodes[k - 1].T();
        ++switches;
    }
    for (int k = 0; k < Count(); ++k)
        if (Nodes[k].IsCrossEdge()) {
            Nodes[k].SetT(t);
            RNodes[k].SetT(t);
        }
}

void TFootprintHalfHull::AssignDepths(const TVector3f& motionVector, float depthMaxDelta)
{
    const double mx = motionVector.x, mz = motionVector.z;
    const TTuftMeshVertexData& first = Nodes[0];
    const TTuftMeshVertexData& last = Nodes[Count() - 1];
    const double a = LateralOf(double(last.X()) - first.X(), double(last.Z()) - first.Z(), mx, mz);
    for (int i = 0; i < Count(); ++i) {
        double w = 1;   // no lateral span: the whole footprint is its own middle
        if (a != 0 && std::isfinite(a)) {
            const double q = LateralOf(double(Nodes[i].X()) - first.X(), double(Nodes[i].Z()) - first.Z(), mx, mz);
            const double u = std::clamp(q / a, 0.0, 1.0) - 0.5;
            w = 1 - 4 * u * u;
        }
        const float depth = float(w / depthMaxDelta);
        Nodes[i].SetDepth(depth);
        RNodes[i].SetDepth(depth);
    }
}

void TFootprintHalfHull::InsertNodes(const TCHPointList& srcRNodes)
{
    FInsertion.FindInsertPoints(srcRNodes, RNodes);
    SrcLead = FInsertion.SrcLead;
    FInsertion.InterpolateNodes(Nodes);
    SCount = Nodes.Count();
}

int TFootprintHalfHull::RemoveExtraNodes(const TCHPointList& oNodes0, const TCHPointList& oNodes1)
{
    oNodes0.RotatePoints(RotateAngle_, FRotated0);
    oNodes1.RotatePoints(RotateAngle_, FRotated1);
    return RemoveExtraNodesViaRNodes(FRotated0, FRotated1);
}

int TFootprintHalfHull::RemoveExtraNodesViaRNodes(const TCHPointList& rNodes0, const TCHPointList& rNodes1)
{
    assert(RNodes.Count() == Nodes.Count() && "TFootprintHalfHull::RemoveExtraNodesViaRNodes: not rotated");
    int removed = 0;
    for (int i = Count() - 1; i >= 0; --i) {
        const float z = RNodes[i].Z();
        if (rNodes0.Find(z) < 0 && rNodes1.Find(z) < 0) {
            Nodes.Delete(i);
            RNodes.Delete(i);
            ++removed;
        }
    }
    return removed;
}

// ---------------------------------------------------------------- footprint

void TFootprint::Update(const TMeshObject& sourceMesh, const TMotionVector3f& motion, float groundLevel,
                        const TFootprintSettings& settings)
{
    FGroundLevel = groundLevel;
    FVertices.clear();
    const float g = groundLevel;
    // The tube strip alternates rows: an even vertex and its successor are one slice on two
    // neighbouring rows, so that pair is the edge that can cross the ground.
    for (int c = 0; c + 1 < sourceMesh.Count(); ++c) {
        const float y0 = sourceMesh.Vertices[std::size_t(c)].y, y1 = sourceMesh.Vertices[std::size_t(c + 1)].y;
        const bool crosses = (g > y0) != (g > y1);
        TFootprintVertex v;
        if (c % 2 == 0 && crosses) {
            const float n0 = sourceMesh.Normals[std::size_t(c)].y, n1 = sourceMesh.Normals[std::size_t(c + 1)].y;
            if (n0 >= 0 || n1 >= 0) continue;   // a side facing up is not pressed onto the paper
            v.UpdateFromEdge(sourceMesh, c, c + 1, g);
            if (v.NotTooCloseToEndPoint) FVertices.push_back(v);
        } else if (y0 < g && sourceMesh.Normals[std::size_t(c)].y < 0) {
            v.UpdateFromVertex(sourceMesh, c);
            FVertices.push_back(v);
        }
    }
    BuildHulls(motion, settings);
}

void TFootprint::Update(const TEllipseNodes& sourceNodes, const TMotionVector3f& motion, float groundLevel,
                        const TFootprintSettings& settings)
{
    FGroundLevel = groundLevel;
    FVertices.clear();
    for (int i = 0; i < sourceNodes.Count(); ++i) {
        TFootprintVertex v;
        v.UpdateFromVertex(sourceNodes, i);
        FVertices.push_back(v);
    }
    BuildHulls(motion, settings);
}

void TFootprint::BuildHulls(const TMotionVector3f& motion, const TFootprintSettings& settings)
{
    FMotionAngle = motion.GetSmoothedAngle(0);
    FullHull.Clear();
    for (const TFootprintVertex& v : FVertices) FullHull.AddPoint(v.Data);
    FullHull.ConvertConvexHull(FMotionAngle);
    const TVector3f& m = motion.Smoothed[0].Vector;
    HalfHullFront.UpdateFromFullHull(FullHull, TContourSide::csFrontfacing, m, settings);
    HalfHullBack.UpdateFromFullHull(FullHull, TContourSide::csBackfacing, m, settings);
}

} // namespace quillora
