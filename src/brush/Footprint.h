#pragma once
// The footprint of a tuft: the part of its tube below the ground level, reduced to a convex hull in
// the paper plane, and that hull split into a front and a back half with respect to the motion.
// Hull work is done in a rotated frame in which the smoothed motion points along -x and z is the
// lateral coordinate across the stroke.

#include <array>
#include <string>
#include <vector>

#include "brush/BrushGeometry.h"
#include "brush/BrushMesh.h"

namespace quillora {

// Point set of the brush-shaped pen sensor; the last point is the ellipse centre.
struct TEllipseNodes {
    std::vector<TVector3f> Positions;
    std::vector<TVector4f> Colors;
    std::vector<TVector3f> Normals;
    std::vector<TVector3f> TexCoords;
    float Angle = 0;
    TVector2f SrcPos{0, 0};
    std::string Name;

    int Count() const { return int(Positions.size()); }
    void Clear();
    // Copies the points, colours, normals, texture coordinates, Angle and SrcPos (not the name).
    void Assign(const TEllipseNodes& src);
};

// What the footprint reads of the settings panel; the settings model pushes its values here.
struct TFootprintSettings {
    float DepthMaxDelta = 1;     // the simulated depth of a half hull peaks at 1 / DepthMaxDelta
    bool FixCrossChain = false;  // give crossing-edge points the t of their unmarked neighbours
    bool operator==(const TFootprintSettings&) const = default;
};

// Smallest DepthMaxDelta used: the panel allows 0, which would make every depth infinite.
inline constexpr float MinDepthMaxDelta = 0.01f;

enum class TFootprintVertexType { vtCrossingEdge, vtBelowGround };
enum class TContourSide { csFrontfacing, csBackfacing };

struct TEdgeCrossing {
    float Ratio = 0;
    std::array<int, 2> Indices{0, 0};   // the mesh vertices of the crossing edge
};

struct TFootprintVertex {
    TEdgeCrossing Crossing;
    TFootprintVertexType Type = TFootprintVertexType::vtBelowGround;
    int VertexIndex = -1;
    bool NotTooCloseToEndPoint = false;
    TTuftMeshVertexData Data;

    // The point where edge (i0, i1) crosses groundLevel, marked TexCoord.r = -1.
    void UpdateFromEdge(const TMeshObject& mesh, int i0, int i1, float groundLevel);
    void UpdateFromVertex(const TMeshObject& mesh, int vertexIndex);
    void UpdateFromVertex(const TEllipseNodes& nodes, int vertexIndex);
};

// A hull of footprint points: Nodes in scene coordinates, RNodes rotated by RotateAngle, ONodes
// the hull as first converted.
class TFootprintHull {
public:
    virtual ~TFootprintHull() = default;
    // Count 0 and the rectangle prepared for growth; storage is kept.
    virtual void Clear();
    int Count() const { return Nodes.Count(); }
    void SetCount(int count);
    const TSceneSpaceRect& BoundingRect() const { return BoundingRect_; }
    float RotateAngle() const { return RotateAngle_; }
    bool ThinMode() const { return ThinMode_; }
    void SetThinMode(bool v) { ThinMode_ = v; }

    // Nodes lose duplicates and become their convex hull; ONodes := Nodes; then rotated.
    void ConvertConvexHull(float rotateAngleRad);
    void UpdateRotateNodes(float rotateAngleRad);
    // Nodes := ONodes, rotated again.
    void ReloadOriginalNodes();
    // Nodes := inPoints, then ConvertConvexHull.
    void Update(const TCHPointList& inPoints, float rotateAngleRad);
    // Appends node index of source with its rotated node and grows the rectangle.
    void AddNodeFrom(const TFootprintHull& source, int index);
    // Appends a point and grows the rectangle (RNodes follow at the next rotation).
    void AddPoint(const TTuftMeshVertexData& p);

    TCHPointList Nodes, RNodes, ONodes;

protected:
    TSceneSpaceRect BoundingRect_;
    float RotateAngle_ = 0;
    bool ThinMode_ = false;
};

// One half of a full hull, running from one lateral extreme to the other with rotated z increasing.
class TFootprintHalfHull : public TFootprintHull {
public:
    void Clear() override;
    // Takes the front or back half of fullHull, gives every node its lateral index (Attrib.x,
    // also written into fullHull) and its simulated depth (Normal.y).
    void UpdateFromFullHull(TFootprintHull& fullHull, TContourSide side, const TVector3f& motionVector,
                            const TFootprintSettings& settings);
    // Adds, on this hull's edges, points at the lateral positions of srcRNodes that lie strictly
    // inside this hull's lateral span (both sorted by rotated z). RNodes are left for the caller
    // to refresh.
    void InsertNodes(const TCHPointList& srcRNodes);
    // Deletes every node whose rotated z is in neither list; returns how many went.
    int RemoveExtraNodes(const TCHPointList& oNodes0, const TCHPointList& oNodes1);
    int RemoveExtraNodesViaRNodes(const TCHPointList& rNodes0, const TCHPointList& rNodes1);

    int SrcLead = 0;
    std::array<int, 2> SwitchIndex{-1, -1};
    int SCount = 0;

private:
    void FixCrossChain();
    void AssignDepths(const TVector3f& motionVector, float depthMaxDelta);

    TInsertion FInsertion;
    TCHPointList FRotated0, FRotated1;
};

// The footprint of one tube (or ellipse-node set), rebuilt from scratch every frame.
class TFootprint {
public:
    // Collects the vertices of the strip below groundLevel, then builds the hulls.
    void Update(const TMeshObject& sourceMesh, const TMotionVector3f& motion, float groundLevel,
                const TFootprintSettings& settings);
    // Takes every ellipse node, without a ground test, then builds the hulls.
    void Update(const TEllipseNodes& sourceNodes, const TMotionVector3f& motion, float groundLevel,
                const TFootprintSettings& settings);

    int Count() const { return int(FVertices.size()); }
    const TFootprintVertex& operator[](int i) const { return FVertices[std::size_t(i)]; }
    float MotionAngle() const { return FMotionAngle; }
    float GroundLevel() const { return FGroundLevel; }

    TFootprintHull FullHull;
    TFootprintHalfHull HalfHullFront, HalfHullBack;

private:
    void BuildHulls(const TMotionVector3f& motion, const TFootprintSettings& settings);

    std::vector<TFootprintVertex> FVertices;
    float FMotionAngle = 0;
    float FGroundLevel = 0;
};

} // namespace quillora
