#pragma once
// Shared geometry of the brush model: scene and texel rectangles, spine frames, the smoothed brush
// motion, the vertex record of tuft meshes and the point list with its convex hull.
//
// Scene space: the paper lies in the x-z plane centred on the origin, y points up. In 2-D uses the
// pair (x, z) is written (x, y). Texel column 0 lies at x = -paperWidth / 2, texel row 0 at
// z = +paperHeight / 2 (rows grow toward -z).

#include <array>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace quillora {

using TVector2f = glm::vec2;
using TVector3f = glm::vec3;
using TVector4f = glm::vec4;
using TVector4i = glm::ivec4;

inline constexpr float Pi = 3.14159265358979323846f;

// Fast approximation of atan2(y, x); it differs from the exact value by up to about 0.071 rad.
// The zero vector gives pi/2. Brush angles are measured with it so that strokes replay identically
// wherever they were recorded.
float FastArcTan2(float y, float x);

// Integer texel rectangle of a map; Right and Bottom are exclusive.
struct TTexelRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    void Zero() { *this = TTexelRect{}; }
    // Grows the rectangle by expandTexels on every side.
    void Expand(int expandTexels);
    // The larger of width and height.
    int Size() const;
    // (Left, Top, width, height) for a GPU scissor box.
    TVector4i AsScissorBox() const;
    bool operator==(const TTexelRect&) const = default;
};

// Brush rectangle in scene space: Left and Right in x, Top and Bottom in z with Top the larger.
struct TSceneSpaceRect {
    float Top = 0, Left = 0, Right = 0, Bottom = 0;

    void Zero() { *this = TSceneSpaceRect{}; }
    // An inverted extent that the next point replaces.
    void PrepareForUpdate();
    void UpdateBounds(float x, float y);
    void UpdateBounds(TVector2f p) { UpdateBounds(p.x, p.y); }
    // Grows by the box of width x height centred on (ax, ay).
    void UpdateBounds(float ax, float ay, float width, float height);
    // Grows to hold other; an empty other changes nothing.
    void Union(const TSceneSpaceRect& other);
    bool IsEmpty() const { return Left >= Right || Bottom >= Top; }
    float Width() const { return Right - Left; }
    float Height() const { return Top - Bottom; }
    TVector2f AsDim() const { return {Width(), Height()}; }
    TVector2f Center() const;
    TVector2f TopLeft() const { return {Left, Top}; }
    std::string AsString() const;
    // Texels of a mapWidth x mapHeight map that this rectangle covers, rounded half to even and
    // clipped to the map; a rectangle wholly outside the map, or with a non-finite side, gives
    // the zero rectangle.
    TTexelRect AsTexelRect(int mapWidth, int mapHeight, float paperWidth, float paperHeight) const;
    // The inverse of AsTexelRect (without rounding).
    void Assign(const TTexelRect& rect, int mapWidth, int mapHeight, float paperWidth, float paperHeight);
    bool operator==(const TSceneSpaceRect&) const = default;
};

// Orthonormal frame of a spine node; e1 is the spine direction.
struct T3DFrame {
    TVector3f e0{1, 0, 0}, e1{0, 1, 0}, e2{0, 0, 1};

    // The frame turned by turnRad about e1 and bent by bendRad; the skeleton chains node frames with it.
    T3DFrame DeriveNextFrame(float turnRad, float bendRad) const;
};

// One smoothed copy of the brush motion.
struct TSmoothedMotion {
    TVector3f Vector{0, 0, 0};
    float Angle = 0;         // radians, see TMotionVector3f::AngleOf
    float LerpFactor = 1;    // 0 freezes the copy, 1 (or above 0.999) follows the raw motion
};

// Last motion delta of the brush and two smoothed copies: entry 0 orients footprints and links,
// entry 1 gives the speed of dry-brush streaks.
struct TMotionVector3f {
    TVector3f Vector{0, 0, 0};
    float Angle = 0;
    std::array<TSmoothedMotion, 2> Smoothed{};

    // The rotation in the paper plane that maps v's direction onto -x.
    static float AngleOf(const TVector3f& v);
    // newDelta is the base's move since the last update; stepSpan how many nominal simulation
    // steps (1/60 s each) of the pointer's time it took. The speed copy (entry 1) reads the move
    // per nominal step, so a slow frame rate does not read as a fast brush; a span of 0 (no new
    // pointer sample) leaves it as it was. A span of 1 is the plain per-step reading.
    void Update(const TVector3f& newDelta, float stepSpan = 1.0f);
    void ClearMotionVector() { Update(TVector3f{0, 0, 0}); }
    float HorizontalSpeed() const;
    float GetSmoothedHorizontalSpeed(int index) const;
    float GetSmoothedAngle(int index) const;
    float SmoothedY() const { return Smoothed[0].Vector.y; }
    bool IsUpward() const { return SmoothedY() > 0; }
    bool ZeroHorizontalMovement() const { return Vector.x == 0 && Vector.z == 0; }
    bool operator==(const TMotionVector3f&) const = default;
};

// A vertex of a tuft, footprint or link mesh.
struct TTuftMeshVertexData {
    TVector3f Vertex{0, 0, 0};
    TVector4f Color{0, 0, 0, 0};
    // s along the tuft, t around it, r a mark: -1 on footprint points interpolated on a crossing
    // edge, 0 on taken vertices, on link vertices 0 for the last and 1 for the current footprint.
    TVector3f TexCoord{0, 0, 0};
    TVector4f Attrib{0, 0, 0, 0};   // x: lateral index across a footprint, 0..1
    TVector3f Normal{0, 0, 0};      // on footprint hull points y holds the simulated depth

    // Every one of the 17 components interpolated by t; t must lie in 0..1.
    TTuftMeshVertexData LerpWith(const TTuftMeshVertexData& target, float t) const;
    bool IsCrossEdge() const { return TexCoord.z == -1.0f; }
    void SetDepth(float value) { Normal.y = value; }
    float Depth() const { return Normal.y; }
    float X() const { return Vertex.x; }
    float Z() const { return Vertex.z; }
    void SetX(float v) { Vertex.x = v; }
    void SetZ(float v) { Vertex.z = v; }
    float T() const { return TexCoord.y; }
    void SetT(float v) { TexCoord.y = v; }
    float R() const { return TexCoord.z; }
    void SetR(float v) { TexCoord.z = v; }
    bool operator==(const TTuftMeshVertexData&) const = default;
};

// Rotates the paper-plane point (x, z) by angleRad: (x cos a - z sin a, z cos a + x sin a).
TVector2f RotatePoint2D(float x, float z, float angleRad);

// A polygon of mesh points in the paper plane (2-D work uses Vertex.x and Vertex.z). Keeps its
// storage between frames: clearing and refilling does not allocate once it has grown.
class TCHPointList {
public:
    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    void Clear() { FItems.clear(); }
    void SetCount(int count) { FItems.resize(std::size_t(count)); }
    void Add(const TTuftMeshVertexData& p) { FItems.push_back(p); }
    void Insert(int index, const TTuftMeshVertexData& p);
    void Delete(int index);
    void Reverse();
    TTuftMeshVertexData& operator[](int i) { return FItems[std::size_t(i)]; }
    const TTuftMeshVertexData& operator[](int i) const { return FItems[std::size_t(i)]; }
    const std::vector<TTuftMeshVertexData>& Items() const { return FItems; }

    void Assign(const TCHPointList& src) { FItems.assign(src.FItems.begin(), src.FItems.end()); }
    // Removes points whose x and z equal those of an earlier point; returns how many went.
    int DeleteDuplicates();
    // Replaces the points by their strictly convex hull, counter-clockwise (x right, z up),
    // starting after the pivot (least z, greatest x on a tie) and ending with it. Collinear points
    // are dropped. Fewer than three points: false and the list is unchanged; three collinear
    // points are kept as they are.
    bool ConvertConvexHull();
    // result := copies of the points rotated by rotAngleRad (RotatePoint2D); other components kept.
    void RotatePoints(float rotAngleRad, TCHPointList& result) const;
    // Indices of the least and the greatest z; the first index wins a tie; both 0 when empty.
    void FindApexIndices(int& apexIndex0, int& apexIndex1) const;
    // targetNodes[i].Attrib.x := (z_i - z_apex0) / (z_apex1 - z_apex0), z read from this list;
    // 0 when that span is not positive.
    void AssignLateralColorIndices(int apexIndex0, int apexIndex1, TCHPointList& targetNodes) const;
    // First index whose z is within 1e-4 of z, else -1.
    int Find(float z) const;
    int NextIndexWrap(int i) const { return i + 1 >= Count() ? 0 : i + 1; }
    int PrevIndexWrap(int i) const { return i <= 0 ? Count() - 1 : i - 1; }

private:
    std::vector<TTuftMeshVertexData> FItems;
    std::vector<TTuftMeshVertexData> FScratch;
    friend struct TInsertion;
};

// An interpolation point on an edge of a list sorted by z.
struct TInsertPoint {
    int Index = 0;    // edge start
    float t = -1;     // position on the edge, -1 when no edge was found

    // The first edge k >= initialIndex whose z range strictly contains y.
    void SearchEdge(const TCHPointList& dstRNodes, int initialIndex, float y);
    bool Used() const { return !(Index == 0 && t == 0) && t != -1.0f; }
};

struct TSourceRange {
    int StartInd = 10000, EndInd = -1;
    void Init() { *this = TSourceRange{}; }
    // One index is a range too: a single lateral position inside the destination is inserted.
    bool IsValid() const { return StartInd <= EndInd; }
};

// The lateral positions of a source hull to be added to a destination hull (both sorted by z).
struct TInsertion {
    std::vector<TInsertPoint> Points;
    int SrcLead = 0;
    TSourceRange SourceRange;

    // The source indices whose z lies strictly inside the destination's z span.
    void FindSourceRange(const TCHPointList& srcRNodes, const TCHPointList& dstRNodes);
    // One insertion point per source index of the range; edges are searched forward.
    void FindInsertPoints(const TCHPointList& srcRNodes, const TCHPointList& dstRNodes);
    // Inserts into nodes, after each used edge start, the point interpolated on that edge.
    void InterpolateNodes(TCHPointList& nodes) const;
};

// A link hull split at its middle: Upper runs from the middle down to node 0, Lower from the
// middle up to the last node.
struct TLinkPartNodes {
    TCHPointList Upper, Lower;
    void Clear() { Upper.Clear(); Lower.Clear(); }
    // Every copied point gets TexCoord.r := r; a negative midIndex leaves both lists untouched.
    void FillParts(const TCHPointList& srcNodes, int midIndex, float r);
};

// What the footprint code needs of any tuft surface: where its lowest vertex was.
class TBaseTuftSurface {
public:
    virtual ~TBaseTuftSurface() = default;
    float LowestHeight = 3.40282347e38f;
    int LowestHeightRowIndex = 0;
};

} // namespace quillora
