#pragma once
// The skin of a tuft: a closed tube of rings around the spine, from the root to the tip, written
// every frame as one triangle strip into a mesh object. The same pass finds where the tube dips
// below the ground level (lowest vertex, rectangle, per-band touch records for the next physics
// step) and hands the previous and the current tube to the link mesh, which cuts both into
// footprints and joins them.
//
// Surface node i (0 = root) is spine node NodeCount-1-i: the spine numbers from the tip. Row r
// lies at node parameter r / Division; band r is the strip between rows r and r+1.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "brush/BrushGeometry.h"
#include "brush/BrushMesh.h"
#include "brush/BrushModes.h"
#include "brush/CubicSpline.h"
#include "brush/LinkMesh.h"
#include "brush/TuftSkeleton.h"

namespace quillora {

// Which vertex lists the next build writes. Positions and normals are always written.
enum class TMeshUpdateFlag : std::uint8_t { muRecreate = 1, muColors = 4, muTexCoords = 8, muAttribs = 16 };
struct TMeshUpdate {
    std::uint8_t Bits = 0;
    bool Has(TMeshUpdateFlag f) const { return (Bits & std::uint8_t(f)) != 0; }
    void Include(TMeshUpdateFlag f) { Bits = std::uint8_t(Bits | std::uint8_t(f)); }
    static TMeshUpdate Only(TMeshUpdateFlag f) { return TMeshUpdate{std::uint8_t(f)}; }
    bool operator==(const TMeshUpdate&) const = default;
};

enum class TStripeMode : std::uint8_t { usNone, usNormal, usAA };

// Slices below this make the quarter-turn index zero, which the tip curl divides by.
inline constexpr int MinSurfaceSlices = 4;

struct TNodeData {
    TVector3f pos{0, 0, 0};
    TVector3f normal{0, 0, 0};
};

struct TVertexRow {
    std::vector<TNodeData> VertexRowNodes;   // slices + 1 entries, the last repeating the first
    TVector3f Center{0, 0, 0};
};

// The ring vertices of every row and the ring's sine and cosine tables.
class TVertexRows {
public:
    // Rebuilds the tables and sizes every row (at least two rows). Allocates.
    void SetSliceCount(int count);
    void SetRowCount(int count);
    int SliceCount() const { return FSliceCount; }
    int RowCount() const { return int(Rows.size()); }
    int Deg90() const { return FDeg90; }
    int Deg180() const { return FDeg180; }

    // The ring of row rowIndex: an ellipse across the spine direction e1 with the lateral radii
    // radii.x (left half) and radii.y (right half) and a depth radius from radii.z. Normals are
    // unit and finite even for a ring of zero radius.
    void CalculateRow(int rowIndex, const TVector3f& center, const TVector3f& e1, const TVector3f& e2,
                      const TVector3f& radii, float expansion, float bendSwell, bool avoidSpreadFluctuate);
    // Pulls the sides of the row towards the previous row by curveness (rounds the tip).
    void CurveTipEnd(int rowIndex, float curveness);

    std::vector<TVertexRow> Rows;

private:
    int FSliceCount = 0;
    int FDeg90 = 0, FDeg180 = 0, FDeg360 = 0;
    std::vector<float> FSinCache, FCosCache;
};

struct TInterpolant {
    TVector3f Pos{0, 0, 0};
    TVector3f Radii{0, 0, 0};   // left, right, rest radius
    TVector3f e1{0, 0, 0};
    TVector3f e2{0, 0, 0};
};

// Splines through the spine nodes (root first), refitted every build without allocating.
class TInterpolator {
public:
    explicit TInterpolator(int nodeCount);
    int NodeCount() const { return FNodeCount; }
    // Fits the four splines. With swellWithPressure (the fixed-tuft effector) the radii grow
    // towards the tip with the pressure.
    void CreateSplines(const TSpine& spine, std::span<const float> normalLengths, float radiusScaleFactor,
                       float pressure, bool swellWithPressure);
    TInterpolant GetInterpolants(float t) const;

private:
    int FNodeCount;
    std::vector<TVector3f> FData;   // NodeCount values fed into one spline at a time
    TCubicSpline PosSpline, RadiiSpline, e1Spline, e2Spline;
};

struct TTouchRecord {
    bool Touching = false;
    float Proximity = 0;   // lowest y minus ground level
    TVector3f LowestVertex{0, 3.40282347e38f, 0};
    float GroundLevel = 0;

    void Init(float groundLevel);
    float UpdateWithVertex(const TVector3f& vert);
    void Update(const TTouchRecord& other) { UpdateWithVertex(other.LowestVertex); }
    bool NotYetAssigned() const { return LowestVertex.y == 3.40282347e38f; }
};

struct TSurfaceBand {
    std::array<TTouchRecord, 4> Records;   // indexed by TTouchNode
    TTouchRecord& operator[](TTouchNode k) { return Records[std::size_t(k)]; }
    const TTouchRecord& operator[](TTouchNode k) const { return Records[std::size_t(k)]; }
    void Init(float groundLevel);
    float UpdateWithVertex(TTouchNode node, const TVector3f& vert);
    // Which part of the cross-section slice r of a ring with `slices` slices belongs to.
    static TTouchNode TargetNode(int r, int slices);
};

// Maps a position along the bristles (1 at the root, 0 at the tip) to a colour.
using TOnGetColorAtEvent = std::function<TVector4f(float)>;

class TTuftSurface : public TBaseTuftSurface {
public:
    // Adds "CurrentMesh" and "LastMesh" to mainMesh and the link and stripe objects to linkMesh.
    // ellipseNodes (the pen sensor's point set, named "EllipseNodes1") may be null; then the
    // surface keeps its own. The meshes, the skeleton and the set must outlive the surface.
    // Allocates.
    TTuftSurface(const TTuftSkeleton& skeleton, int segCount, TBrushMesh& mainMesh, TBrushMesh& linkMesh,
                 TEllipseNodes* ellipseNodes = nullptr);
    TTuftSurface(const TTuftSurface&) = delete;
    TTuftSurface& operator=(const TTuftSurface&) = delete;

    // The per-frame build: tube, touch records, lowest point, footprint links and stripe. Does
    // nothing without an OnGetColorAt handler. Allocates only when the vertex count changes.
    void UpdateMesh(float soakedness, const TMotionVector3f& motionVector, float pressure, float groundLevel);
    // Writes the spine nodes' touch proportions from the last build's bands.
    void UpdateTouchProportions(TSpine& spine) const;
    void UpdateStripePos(const TVector3f& newPos);
    void UpdateStripePosDeformable(const TVector3f& cursorPos, float tuftCurvature, bool plasticTuft, float lerp,
                                   bool footprintCenter);

    void NotifyColorChange() { FMeshUpdate.Include(TMeshUpdateFlag::muColors); }
    // Recomputes the normalised length table from the spine's bones.
    void NotifyTexCoordChange();
    void SetRecreateFlag() { FMeshUpdate = TMeshUpdate::Only(TMeshUpdateFlag::muRecreate); }
    // Writes every vertex of the mesh object at CurrentMesh's place to OnLog, one line each.
    void DebugVertices() const;
    // The tip stripe starts afresh at p (a stroke's start, where the brush may just have jumped
    // to): its next position follows the cursor, not the lowest point of a tube built elsewhere.
    void SetStartPoint(const TVector3f& p);
    // Exchanges the current and the last ellipse-node sets.
    void SwapEllipseNodesBuffers() { std::swap(FCurrEllipseNodes, FLastEllipseNodes); }
    // Direct mode: the mesh is a flat fan from the pen sensor's ellipse nodes, and the links join
    // the last and the current ellipse instead of two tubes.
    bool DirectEllipseMode() const { return FDirectEllipseMode; }
    void SetDirectEllipseMode(bool v) { FDirectEllipseMode = v; }
    TEllipseNodes& EllipseNodes() { return *FCurrEllipseNodes; }
    const TEllipseNodes& LastEllipseNodes() const { return *FLastEllipseNodes; }
    void MarkStartPoint() { LinkStripe.MarkStartPoint(); }
    bool IsUsingStripe() const { return FUseStripe != TStripeMode::usNone; }

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    int Slices() const { return FSlices; }
    // Clamped to at least MinSurfaceSlices; forces a full rebuild.
    void SetSlices(int value);
    int Division() const { return FDivision; }
    // Clamped to at least 1; forces a full rebuild.
    void SetDivision(int value);
    int TotalDivisions() const { return FTotalDivisions; }
    int SegCount() const { return FSegCount; }
    TMeshInUse MeshInUse() const { return FMeshInUse; }
    void SetMeshInUse(TMeshInUse v);
    TStripeMode UseStripe() const { return FUseStripe; }
    void SetUseStripe(TStripeMode v);
    float BendSwell() const { return FBendSwell; }
    void SetBendSwell(float v) { FBendSwell = v; }
    float RadiusScaleFactor() const { return FRadiusScale; }
    void SetRadiusScaleFactor(float v) { FRadiusScale = v; }
    // The fixed-tuft effector swells the tube with the pressure.
    bool SwellWithPressure() const { return FSwellWithPressure; }
    void SetSwellWithPressure(bool v) { FSwellWithPressure = v; }
    const TVector4f& PaintAttrib() const { return FPaintAttribs; }
    void SetPaintAttrib(const TVector4f& v);
    TMeshUpdate MeshUpdate() const { return FMeshUpdate; }

    const TSceneSpaceRect& BoundingRect() const { return FBoundingRect; }
    const TSceneSpaceRect& TuftFootprintBoundingRect() const { return FTuftBoundingRect; }
    TSceneSpaceRect LinkBoundingRect() const;
    TVector2f FootprintCenter() const { return LinkMesh.FootprintCenter(); }
    // Where along the tuft the lowest point lies: 0 at the root band.
    float LowestPtColorIndex() const { return float(double(LowestHeightRowIndex) / FTotalDivisions); }
    std::span<const float> NormalLengthBySpineIndex() const { return FNormalLength; }
    const TVertexRows& VertexRows() const { return FVertexRows; }
    const TSurfaceBand& Band(int i) const { return Bands[std::size_t(i)]; }
    const TVector3f& CurrPos() const { return FCurrPos; }

    TOnGetColorAtEvent OnGetColorAt;
    // Diagnostic lines; only valid during the call.
    std::function<void(std::string_view)> OnLog;
    // Set when the pen sensor goes down in direct mode; the next build links the ellipse to
    // itself (no swept area at the first contact) and clears it.
    bool FlagOnStrokeDown = false;
    TTuftMeshComponent CurrentMesh, LastMesh;
    TLinkMesh LinkMesh;
    TLinkStripe LinkStripe;
    TTouchRecord TouchRecord;   // the tip band of the last build
    std::vector<TSurfaceBand> Bands;

private:
    void Resize();
    void FixNormals(int row, const TVector3f& e1);
    void EmitBand(int a, int b, bool recreate, TMeshObject& mesh, int& index, float groundLevel);
    void BuildTube(float soakedness, float pressure, float groundLevel);
    void BuildEllipseFan();

    const TTuftSkeleton& FSkeleton;
    TBrushMesh& FMainMesh;
    int FSegCount;
    int FTotalNodeCount;
    bool FEnabled = true;
    int FSlices = 0;
    int FDivision = 0;
    int FTotalDivisions = 0;
    TSceneSpaceRect FBoundingRect;
    TSceneSpaceRect FTuftBoundingRect;
    std::vector<float> FNormalLength;
    TMeshUpdate FMeshUpdate;
    TVertexRows FVertexRows;
    TInterpolator FInterpolator;
    TCubicSpline FLengthSpline;
    std::vector<TVector3f> FLengthData;
    TVector4f FPaintAttribs{1, 0, 0, 0};
    TMeshInUse FMeshInUse = TMeshInUse::uhFront;
    float FBendSwell = 1;
    float FRadiusScale = 1;
    bool FSwellWithPressure = false;
    TStripeMode FUseStripe = TStripeMode::usNone;
    TVector3f FLastPos{0, 0, 0}, FCurrPos{0, 0, 0};
    TVector3f FLerpStripePos{0, 0, 0};
    bool FStripeRestarts = false;
    std::vector<TVector4f> FRowColors;   // per row, refreshed with muColors
    bool FDirectEllipseMode = false;
    TEllipseNodes FOwnEllipseNodes1, FEllipseNodes2;
    TEllipseNodes* FCurrEllipseNodes;
    TEllipseNodes* FLastEllipseNodes;
};

} // namespace quillora
