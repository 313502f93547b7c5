/*
 * Builds the tuft mesh ring by ring from root to tip. TInterpolator fits splines through the spine
 * nodes, TVertexRows turns each interpolated position, frame and radius set into a ring,
 * FixNormals tilts the normals to the slope, and EmitBand writes the strip while it collects
 * ground contact. UpdateMesh drives this, passes the previous and the new mesh to the links, then
 * exchanges the two mesh objects. Setters leave pending work in FMeshUpdate, which the next build
 * consumes and resets. Touch proportions and the deformable stripe position read what the last
 * build left in the bands and in TouchRecord.
 */
#include "brush/TuftSurface.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <limits>
#include <utility>

namespace quillora {

namespace {

constexpr float MaxSingle = 3.40282347e38f;

double Dot(const TVector3f& a, const TVector3f& b)
{
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

TVector3f Cross(const TVector3f& a, const TVector3f& b)
{
    return {float(double(a.y) * b.z - double(a.z) * b.y), float(double(a.z) * b.x - double(a.x) * b.z),
            float(double(a.x) * b.y - double(a.y) * b.x)};
}

// v / |v|, or fallback when v has no usable direction.
TVector3f NormalizeOr(const TVector3f& v, const TVector3f& fallback)
{
    const double len = std::sqrt(Dot(v, v));
    // Written as a negated comparison so that a NaN length also takes the fallback; a plain len <=
    // 1e-20 would let it through.
    if (!(len > 1e-20) || !std::isfinite(len)) return fallback;
    return {float(v.x / len), float(v.y / len), float(v.z / len)};
}

// A unit vector across d, for when the interpolated frame gives none.
TVector3f AnyPerpendicular(const TVector3f& d)
{
    // For a unit d, an x part of 0.9 or more means d runs close to the x axis and the cross
    // product would be short, so the y axis is used instead.
    const TVector3f axis = std::fabs(d.x) < 0.9f ? TVector3f{1, 0, 0} : TVector3f{0, 1, 0};
    return NormalizeOr(Cross(d, axis), TVector3f{0, 0, 1});
}

// Soaked bristles swell along the tuft and close in to the tip.
double ExpansionProfile(double d)
{
    // Rises as a square root up to 0.96, where sqrt(0.96) = 0.9797959 equals the factor of the
    // cosine branch, so the two pieces meet without a step. At d = 1 the cosine argument is 0.04 *
    // 12.5 * pi = pi / 2, which brings the swelling down to zero at the tip.
    if (d <= 0.96) return std::sqrt(d);
    return std::cos((d - 0.96) * 12.5 * std::numbers::pi) * 0.9797959;
}

} // namespace

// ---------------------------------------------------------------- rows

void TVertexRows::SetSliceCount(int count)
{
    assert(count >= 1 && "TVertexRows::SetSliceCount: at least one slice");
    FSliceCount = count;
    FSinCache.resize(std::size_t(count + 1));
    FCosCache.resize(std::size_t(count + 1));
    for (int i = 0; i <= count; ++i) {
        const double a = 2 * std::numbers::pi * i / count;
        FSinCache[std::size_t(i)] = float(std::sin(a));
        FCosCache[std::size_t(i)] = float(std::cos(a));
    }
    // The last slice closes the ring: the same angle as slice 0, not one rounded a little apart.
    FSinCache[std::size_t(count)] = FSinCache[0];
    FCosCache[std::size_t(count)] = FCosCache[0];
    // Slice indices of the quarter and half turn, rounded down: 12 slices give 3 and 6.
    // CurveTipEnd divides by FDeg90, so it needs at least four slices, although this method itself
    // accepts one.
    FDeg90 = count / 4;
    FDeg180 = count / 2;
    FDeg360 = count;
    // Existing rows must be resized too, because their node lists still have the old slice count
    // while CalculateRow loops up to the new one.
    SetRowCount(std::max(RowCount(), 2));
}

void TVertexRows::SetRowCount(int count)
{
    // Sizes every row, not just the added ones, from the current FSliceCount, so the slice count
    // has to be set first.
    Rows.resize(std::size_t(count));
    for (TVertexRow& row : Rows) row.VertexRowNodes.resize(std::size_t(FSliceCount + 1));
}

void TVertexRows::CalculateRow(int rowIndex, const TVector3f& center, const TVector3f& e1, const TVector3f& e2,
                               const TVector3f& radii, float expansion, float bendSwell, bool avoidSpreadFluctuate)
{
    // The interpolated e1 and e2 are neither unit nor exactly perpendicular, so the frame is
    // rebuilt here: u is across both, and v is e2 with its part along e1 removed. With e1 = (0,
    // -1, 0) and e2 = (1, 0, 0), u is (0, 0, -1) and v is (1, 0, 0).
    const TVector3f e1n = NormalizeOr(e1, TVector3f{0, -1, 0});
    const TVector3f u = NormalizeOr(Cross(e2, e1n), AnyPerpendicular(e1n));   // depth direction
    const TVector3f v = NormalizeOr(Cross(e1n, u), Cross(e1n, u));             // lateral direction
    const double L = radii.x, R = radii.y, Z = radii.z, E = expansion;
    double D;
    if (L + R <= 0) {
        D = E;
    } else {
        // h is the mean lateral radius, and Z / h tells how far the ring has spread. With Z = 1
        // and L = R = 1.25 the ratio is 0.8 and the depth is E + 0.8; with L = R = 2 it is 0.5 and
        // bendSwell blends the depth between E and Z instead. The branch above keeps h from being
        // zero here.
        const double h = (L + R) / 2;
        if (avoidSpreadFluctuate && Z / h < 0.95)
            D = Z;
        else if (Z / h < 0.66)
            D = E + (Z - E) * bendSwell;
        else
            D = E + Z * Z / h;   // the ring keeps the area of a circle of radius Z as it spreads
    }
    TVertexRow& row = Rows[std::size_t(rowIndex)];
    row.Center = center;
    for (int i = 0; i <= FSliceCount; ++i) {
        const double cs = FCosCache[std::size_t(i)], sn = FSinCache[std::size_t(i)];
        // The sine is positive over the first half turn, so those slices lie towards +v and take
        // the left radius. The halves may differ in radius and still join, since the sine is zero
        // at slice 0 and at the half turn.
        const double r = i <= FDeg180 ? L : R;
        const double c = D * cs;
        const double l = sn * (r + E);
        TNodeData& node = row.VertexRowNodes[std::size_t(i)];
        for (int k = 0; k < 3; ++k) node.pos[k] = float(double(center[k]) + c * u[k] + l * v[k]);
        // The ellipse normal (r^2 cos) u + D (r + E) sin v: the usual c (r / D)^2 u + l v scaled by
        // D, so a ring of zero depth or zero radius still gets a direction. A ring that is a
        // single point takes the radial direction.
        TVector3f n;
        for (int k = 0; k < 3; ++k) n[k] = float(r * r * cs * u[k] + D * (r + E) * sn * v[k]);
        TVector3f radial;
        for (int k = 0; k < 3; ++k) radial[k] = float(cs * u[k] + sn * v[k]);
        node.normal = NormalizeOr(n, NormalizeOr(radial, u));
    }
}

void TVertexRows::CurveTipEnd(int rowIndex, float curveness)
{
    // Reads the row before, so rowIndex must be at least 1 and that row must already be
    // calculated. Only positions change; the normals stay as they were.
    const TVertexRow& prev = Rows[std::size_t(rowIndex - 1)];
    TVertexRow& row = Rows[std::size_t(rowIndex)];
    for (int i = 0; i <= FSliceCount; ++i) {
        // a is the distance from the nearest side slice in quarter turns. With 12 slices it is 0
        // at slices 3 and 9, which move by the full curveness, and 1 at slices 0, 6 and 12, which
        // stay put.
        double a = i < FDeg180 ? std::abs(i - FDeg90) / double(FDeg90) : std::abs(i - 3 * FDeg90) / double(FDeg90);
        // Slice counts that are not a multiple of four would push the closing slice outwards.
        a = std::min(a, 1.0);
        // The fourth root makes the pull fall off fast beside the side slices: one slice away, a =
        // 1/3 gives about 0.24 of curveness, and two away, a = 2/3 gives about 0.10.
        const double f = (1 - std::pow(a, 0.25)) * curveness;
        TVector3f& p = row.VertexRowNodes[std::size_t(i)].pos;
        const TVector3f& q = prev.VertexRowNodes[std::size_t(i)].pos;
        for (int k = 0; k < 3; ++k) p[k] = float(double(p[k]) + (double(q[k]) - p[k]) * f);
    }
}

// ---------------------------------------------------------------- interpolator

TInterpolator::TInterpolator(int nodeCount)
    : FNodeCount(nodeCount), FData(std::size_t(nodeCount)), PosSpline(nodeCount), RadiiSpline(nodeCount),
      e1Spline(nodeCount), e2Spline(nodeCount)
{
}

void TInterpolator::CreateSplines(const TSpine& spine, std::span<const float> normalLengths, float radiusScaleFactor,
                                  float pressure, bool swellWithPressure)
{
    assert(spine.NodeCount() == FNodeCount && "TInterpolator::CreateSplines: node count");
    const int n = FNodeCount;
    // Turns the tip-first spine order into root-first, so that spline parameter 0 is the root and
    // n - 1 the tip.
    auto node = [&](int i) -> const TSpineNode& { return spine.Nodes[std::size_t(n - 1 - i)]; };
    for (int i = 0; i < n; ++i) {
        double s = 1;
        if (swellWithPressure) {
            // The table has an entry per row, not per node: with one row per segment the tip
            // node has none and takes the last.
            const float length = normalLengths.empty() ? 1.0f : normalLengths[std::min(std::size_t(i), normalLengths.size() - 1)];
            // Smoothstep over pressures 0.25 to 0.75: no swelling below, the full amount above. At
            // pressure 0.5, u is 0.5 and the polynomial gives 0.5, so with length and scale factor
            // both 1 the radii double; at 0.75 they triple.
            const double u = std::clamp((double(pressure) - 0.25) / 0.5, 0.0, 1.0);
            s = 1 + 2.0 * length * radiusScaleFactor * (3 * u * u - 2 * u * u * u);
        }
        const TSpineNode& sn = node(i);
        FData[std::size_t(i)] = {float(sn.LateralNodes.Left.DistFrSpine * s), float(sn.LateralNodes.Right.DistFrSpine * s),
                                 float(sn.InitRadius * s)};
    }
    // FData is one staging buffer shared by all four fits, so each Build has to run before the
    // next loop refills it.
    RadiiSpline.Build(FData);
    for (int i = 0; i < n; ++i) FData[std::size_t(i)] = node(i).Pos;
    PosSpline.Build(FData);
    for (int i = 0; i < n; ++i) FData[std::size_t(i)] = node(i).Frame.e1;
    e1Spline.Build(FData);
    for (int i = 0; i < n; ++i) FData[std::size_t(i)] = node(i).LateralNodes.LateralVector;
    e2Spline.Build(FData);
}

TInterpolant TInterpolator::GetInterpolants(float t) const
{
    // Each component is interpolated on its own, so e1 and e2 come out with arbitrary length;
    // CalculateRow normalises them before use.
    return {PosSpline.Evaluate(t), RadiiSpline.Evaluate(t), e1Spline.Evaluate(t), e2Spline.Evaluate(t)};
}

// ---------------------------------------------------------------- touch records

void TTouchRecord::Init(float groundLevel)
{
    GroundLevel = groundLevel;
    Touching = false;
    // Starts at the largest float so that the first real vertex replaces it. NotYetAssigned
    // compares with the same value, so the two constants must stay equal.
    LowestVertex = {0, MaxSingle, 0};
}

float TTouchRecord::UpdateWithVertex(const TVector3f& vert)
{
    if (vert.y < LowestVertex.y) LowestVertex = vert;
    Proximity = float(double(LowestVertex.y) - GroundLevel);
    // LowestVertex can only go down between two Init calls, so Touching stays set once a vertex
    // has dipped under. A vertex exactly at ground level does not count as touching.
    if (Proximity < 0) Touching = true;
    return Proximity;
}

void TSurfaceBand::Init(float groundLevel)
{
    for (TTouchRecord& r : Records) r.Init(groundLevel);
}

float TSurfaceBand::UpdateWithVertex(TTouchNode node, const TVector3f& vert)
{
    (*this)[TTouchNode::tnAny].UpdateWithVertex(vert);
    // The tnAny record has just taken the vertex, so a vertex aimed at it is not entered twice.
    if (node != TTouchNode::tnAny) (*this)[node].UpdateWithVertex(vert);
    return (*this)[TTouchNode::tnAny].Proximity;
}

TTouchNode TSurfaceBand::TargetNode(int r, int slices)
{
    if (slices <= 7 || r > 255) return TTouchNode::tnSpine;
    // Works in eighths of the ring, centred on the two lateral sides. With 16 slices b is 2:
    // slices 2 to 5 are left, 10 to 13 right, and the rest belong to the spine.
    const int b = slices / 8;
    if (r >= b && r < 3 * b) return TTouchNode::tnLeft;
    if (r >= 5 * b && r < 7 * b) return TTouchNode::tnRight;
    return TTouchNode::tnSpine;
}

// ---------------------------------------------------------------- surface

TTuftSurface::TTuftSurface(const TTuftSkeleton& skeleton, int segCount, TBrushMesh& mainMesh, TBrushMesh& linkMesh,
                           TEllipseNodes* ellipseNodes)
    : LinkMesh(this, linkMesh), LinkStripe(this, linkMesh), FSkeleton(skeleton), FMainMesh(mainMesh),
      FSegCount(segCount), FTotalNodeCount(segCount + 2), FInterpolator(segCount + 2),
      FLengthSpline(segCount + 2), FLengthData(std::size_t(segCount + 2)),
      FCurrEllipseNodes(ellipseNodes != nullptr ? ellipseNodes : &FOwnEllipseNodes1), FLastEllipseNodes(&FEllipseNodes2)
{
    assert(segCount >= 1 && "TTuftSurface: at least one segment");
    FCurrEllipseNodes->Name = "EllipseNodes1";
    FEllipseNodes2.Name = "EllipseNodes2";
    CurrentMesh.Init(mainMesh, "CurrentMesh");
    LastMesh.Init(mainMesh, "LastMesh");
    SetUseStripe(TStripeMode::usNone);
    FSlices = 12;
    // The slice count has to be set before Resize, which sizes the rows by it, and FDivision
    // before Resize too, because the totals are derived from it.
    FVertexRows.SetSliceCount(FSlices);
    FDivision = 3;
    Resize();
    FMeshUpdate = TMeshUpdate::Only(TMeshUpdateFlag::muRecreate);
    SetPaintAttrib(TVector4f{1, 0, 0, 0});
}

void TTuftSurface::Resize()
{
    // There are FSegCount + 2 nodes and thus FSegCount + 1 intervals, each cut into FDivision
    // bands. Five segments with division 3 give 18 bands and 19 rows; the length table has one
    // entry per band, the colour table one per row.
    FTotalDivisions = FDivision * (FSegCount + 1);
    FVertexRows.SetRowCount(FTotalDivisions + 1);
    Bands.assign(std::size_t(FTotalDivisions), TSurfaceBand{});
    FNormalLength.assign(std::size_t(FTotalDivisions), 0.0f);
    FRowColors.assign(std::size_t(FTotalDivisions + 1), TVector4f{0, 0, 0, 0});
    NotifyTexCoordChange();
}

void TTuftSurface::SetSlices(int value)
{
    FSlices = std::max(value, MinSurfaceSlices);
    FVertexRows.SetSliceCount(FSlices);
    FVertexRows.SetRowCount(FTotalDivisions + 1);
    // The vertex count depends on the slices, so the arrays cannot be overwritten in place.
    // Replacing the other flags loses nothing, since a recreating build writes every list.
    SetRecreateFlag();
}

void TTuftSurface::SetDivision(int value)
{
    FDivision = std::max(value, 1);
    Resize();
    SetRecreateFlag();
}

void TTuftSurface::NotifyTexCoordChange()
{
    const TSpine& spine = FSkeleton.Spine;
    // A spine with another node count leaves the table as it is; straight after Resize that means
    // all zeros.
    if (spine.NodeCount() != FTotalNodeCount) return;
    double sum = 0;
    FLengthData[0] = {0, 0, 0};
    for (int i = 1; i < FTotalNodeCount; ++i) {
        // Entry i becomes the distance from the root to surface node i. The root node's own
        // BoneLength is not part of the sum.
        sum += spine.Nodes[std::size_t(FTotalNodeCount - 1 - i)].BoneLength;
        FLengthData[std::size_t(i)] = {float(sum), 0, 0};
    }
    FLengthSpline.Build(FLengthData);
    FNormalLength[0] = 0;
    for (int k = 1; k < FTotalDivisions; ++k)
        FNormalLength[std::size_t(k)] = FLengthSpline.Evaluate(float(double(k) / FDivision)).x;
    // The last entry lies one row short of the tip node, and dividing by it makes the table end at
    // 1. A spine of zero length keeps its zeros instead of dividing by zero.
    const double last = FNormalLength[std::size_t(FTotalDivisions - 1)];
    if (last > 0)
        for (float& v : FNormalLength) v = float(v / last);
}

void TTuftSurface::SetEnabled(bool v)
{
    FEnabled = v;
    CurrentMesh.SetVisible(v);
    LastMesh.SetVisible(v);
    LinkMesh.SetVisible(v);
}

void TTuftSurface::SetMeshInUse(TMeshInUse v)
{
    FMeshInUse = v;
    // All hulls go off first, so nothing of the previous mode remains; a value without a case
    // below leaves them off.
    LinkMesh.SetFrontHullEnabled(false);
    LinkMesh.SetBackHullEnabled(false);
    LinkMesh.SetSelfHullEnabled(false);
    switch (v) {
    case TMeshInUse::uhFront: LinkMesh.SetFrontHullEnabled(true); break;
    case TMeshInUse::uhBack: LinkMesh.SetBackHullEnabled(true); break;
    case TMeshInUse::uhBackAndFront:
        LinkMesh.SetFrontHullEnabled(true);
        LinkMesh.SetBackHullEnabled(true);
        break;
    case TMeshInUse::uhSelf: LinkMesh.SetSelfHullEnabled(true); break;
    }
}

void TTuftSurface::SetUseStripe(TStripeMode v)
{
    FUseStripe = v;
    // Both calls are made for every mode, so at most one of the two stripe meshes is on and usNone
    // turns both off.
    LinkStripe.SetMainMeshEnabled(v == TStripeMode::usNormal);
    LinkStripe.SetWideMeshEnabled(v == TStripeMode::usAA);
}

void TTuftSurface::SetPaintAttrib(const TVector4f& v)
{
    FPaintAttribs = v;
    FMeshUpdate.Include(TMeshUpdateFlag::muColors);
}

TSceneSpaceRect TTuftSurface::LinkBoundingRect() const
{
    TSceneSpaceRect r = LinkMesh.BoundingRect();
    r.Union(LinkStripe.BoundingRect());
    return r;
}

void TTuftSurface::FixNormals(int row, const TVector3f& e1)
{
    // Needs row >= 1, with the positions of both rows already calculated.
    const TVertexRow& a = FVertexRows.Rows[std::size_t(row - 1)];
    TVertexRow& b = FVertexRows.Rows[std::size_t(row)];
    for (int i = 0; i <= FSlices; ++i) {
        TNodeData& node = b.VertexRowNodes[std::size_t(i)];
        const TVector3f diff = node.pos - a.VertexRowNodes[std::size_t(i)].pos;
        const double len = std::sqrt(Dot(diff, diff));
        // Coinciding rows give no direction along the surface: keep the ring normal.
        if (!(len > 1e-20)) continue;
        const TVector3f d{float(diff.x / len), float(diff.y / len), float(diff.z / len)};
        TVector3f& n = node.normal;
        // d runs along the surface from the previous row. When the ring normal is almost parallel
        // to it, as on a flat flare or a flat closing end, n x d is too short to use and e1 stands
        // in: the normal is turned against e1 where the ring flares out and along e1 where it
        // closes in.
        const double dn = Dot(d, n);
        TVector3f fixed;
        if (dn > 0.99999)
            fixed = Cross(d, Cross(d, e1));
        else if (dn < -0.99999)
            fixed = Cross(Cross(d, e1), d);
        else {
            // d x (n x d) is n without its part along d, which tilts the normal to the slope. For
            // n = (1, 0, 0) and d = (0.6, -0.8, 0) it is (0.64, 0.48, 0), normalised to (0.8, 0.6,
            // 0). The operands are swapped, and the sign with them, where the surface runs
            // backwards against e1.
            const TVector3f bn = NormalizeOr(Cross(n, d), AnyPerpendicular(d));
            fixed = Dot(e1, d) >= 0 ? Cross(d, bn) : Cross(bn, d);
        }
        n = NormalizeOr(fixed, n);
    }
}

void TTuftSurface::EmitBand(int a, int b, bool recreate, TMeshObject& mesh, int& index, float groundLevel)
{
    const TVertexRow& ra = FVertexRows.Rows[std::size_t(a)];
    const TVertexRow& rb = FVertexRows.Rows[std::size_t(b)];
    TSurfaceBand& band = Bands[std::size_t(a)];
    band.Init(groundLevel);
    // Reset for each band, so after the loop in BuildTube it holds the contact of the tip band
    // alone. UpdateStripePosDeformable takes its target from there.
    TouchRecord.Init(groundLevel);
    const bool colors = recreate || FMeshUpdate.Has(TMeshUpdateFlag::muColors);
    const bool texCoords = recreate || FMeshUpdate.Has(TMeshUpdateFlag::muTexCoords);
    const bool attribs = recreate || FMeshUpdate.Has(TMeshUpdateFlag::muAttribs);
    // There is one row more than there are table entries, so a row reads the entry before its own
    // index. The tip row thereby gets the last entry and s = 0, and the clamp keeps row 0 inside
    // the table.
    const float sA = 1.0f - FNormalLength[std::size_t(std::max(a - 1, 0))];
    const float sB = 1.0f - FNormalLength[std::size_t(std::max(b - 1, 0))];

    // slice picks the texture coordinate; the vertex closing the band is slice 0's.
    auto emit = [&](const TVertexRow& row, int rowIndex, int slice, float s, bool isB) {
        const TNodeData& node = row.VertexRowNodes[std::size_t(isB && slice == FSlices ? 0 : slice)];
        // Contact is gathered from row b only, so a ring shared by two bands is tested in one of
        // them and the root ring in none. The closing vertex repeats slice 0, which changes
        // neither a minimum nor a bounding rectangle.
        if (isB) {
            const TVector3f& p = node.pos;
            if (p.y < LowestHeight) {
                LowestHeight = p.y;
                LowestHeightRowIndex = a;
            }
            if (p.y < groundLevel) FTuftBoundingRect.UpdateBounds(p.x, p.z);
            band.UpdateWithVertex(TSurfaceBand::TargetNode(slice % FSlices, FSlices), p);
            TouchRecord.UpdateWithVertex(p);
        }
        // Runs from 0 at slice 0 up to 1 at the half turn and back to 0, so the texture is
        // mirrored and has no jump at the seam. With 12 slices, slices 3 and 9 both get 0.5.
        const double x = double(slice) / FSlices;
        const float w = float(x <= 0.5 ? 2 * x : 2 * (1 - x));
        const TVector3f tex{s, w, 0};
        const TVector4f& color = FRowColors[std::size_t(rowIndex)];
        if (recreate) {
            mesh.Vertices.push_back(node.pos);
            mesh.Normals.push_back(node.normal);
            mesh.Colors.push_back(color);
            mesh.TexCoords.push_back(tex);
            mesh.Attribs.push_back(FPaintAttribs);
        } else {
            // Writing in place relies on the arrays already holding exactly the vertices of this
            // build, in the same order; BuildTube checks the count beforehand.
            const std::size_t k = std::size_t(index);
            mesh.Vertices[k] = node.pos;
            mesh.Normals[k] = node.normal;
            if (colors) mesh.Colors[k] = color;
            if (texCoords) mesh.TexCoords[k] = tex;
            if (attribs) mesh.Attribs[k] = FPaintAttribs;
        }
        ++index;
    };
    // Vertices alternate between the rows: a0, b0, a1, b1 and so on, 2 * (FSlices + 1) per band.
    // The band ends on slice 0 of row b, where the next one begins, so the triangles joining them
    // have no area, and the even count keeps the winding the same in every band.
    emit(ra, a, 0, sA, false);
    for (int i = 0; i < FSlices; ++i) {
        emit(rb, b, i, sB, true);
        emit(ra, a, i + 1, sA, false);
    }
    emit(rb, b, FSlices, sB, true);
}

void TTuftSurface::BuildTube(float soakedness, float pressure, float groundLevel)
{
    const TSpine& spine = FSkeleton.Spine;
    assert(spine.NodeCount() == FTotalNodeCount && "TTuftSurface::UpdateMesh: spine and surface differ");
    TMeshObject& mesh = CurrentMesh.MeshObject();
    // With 18 bands and 12 slices this is 18 * 2 * 13 = 468. On a mismatch the flag is put into
    // FMeshUpdate itself, so that UpdateMesh sees it as well and copies the whole mesh into
    // LastMesh.
    const int vertexCount = FTotalDivisions * 2 * (FSlices + 1);
    // A mesh object of another size cannot be written in place.
    if (mesh.Count() != vertexCount) FMeshUpdate.Include(TMeshUpdateFlag::muRecreate);
    const bool recreate = FMeshUpdate.Has(TMeshUpdateFlag::muRecreate);
    if (recreate) mesh.Clear();
    FPaintAttribs = TVector4f{0.1f, 0, 0, 0};
    // Cached per row because inner rows are emitted in two bands; the handler is then asked once
    // per row.
    if (recreate || FMeshUpdate.Has(TMeshUpdateFlag::muColors))
        for (int row = 0; row <= FTotalDivisions; ++row)
            FRowColors[std::size_t(row)] =
                OnGetColorAt(1.0f - FNormalLength[std::size_t(std::min(row, FTotalDivisions - 1))]);

    const bool avoid = FSkeleton.Settings().AvoidSpreadFluctuate;
    FInterpolator.CreateSplines(spine, FNormalLength, FRadiusScale, pressure, FSwellWithPressure);
    const TSpineNode& root = spine.Nodes.back();
    TInterpolant ip = FInterpolator.GetInterpolants(0);
    FVertexRows.CalculateRow(0, root.Pos, ip.e1, ip.e2, ip.Radii, 0, FBendSwell, avoid);
    const TVector3f rootNormal = NormalizeOr(root.Frame.e1, TVector3f{0, -1, 0});
    // FixNormals needs a previous row and the root has none, so the whole root ring gets the spine
    // direction as its normal.
    for (TNodeData& node : FVertexRows.Rows[0].VertexRowNodes) node.normal = rootNormal;

    int index = 0;
    for (int r = 1; r <= FTotalDivisions; ++r) {
        // Computed from r, not summed: a running sum of 1 / Division drifts past the last node.
        const float t = float(double(r) / FDivision);
        ip = FInterpolator.GetInterpolants(t);
        const float expansion =
            float(double(soakedness) * 0.005 * ExpansionProfile(double(r) / FTotalDivisions));
        FVertexRows.CalculateRow(r, ip.Pos, ip.e1, ip.e2, ip.Radii, expansion, FBendSwell, avoid);
        // The order matters: normals are taken from the uncurled positions, the tip is curled
        // afterwards, and the band is emitted last, since it copies the finished rows into the
        // mesh.
        FixNormals(r, ip.e1);
        if (r == FTotalDivisions) FVertexRows.CurveTipEnd(r, 0.5f);
        EmitBand(r - 1, r, recreate, mesh, index, groundLevel);
    }
}

void TTuftSurface::BuildEllipseFan()
{
    // A flat fan just under the paper: centre, then each point followed by the centre.
    const TEllipseNodes& nodes = *FCurrEllipseNodes;
    TMeshObject& mesh = CurrentMesh.MeshObject();
    mesh.Clear();
    const int n = nodes.Count();
    // An empty node set leaves an empty mesh.
    if (n == 0) return;
    auto vertex = [&](int j) {
        TTuftMeshVertexData v;
        const TVector3f& p = nodes.Positions[std::size_t(j)];
        v.Vertex = {p.x, -0.01f, p.z};
        v.Normal = {0, 1, 0};
        // The texture and colour lists may be shorter than the positions; a point beyond their end
        // keeps the default values.
        if (std::size_t(j) < nodes.TexCoords.size()) v.TexCoord = nodes.TexCoords[std::size_t(j)];
        if (std::size_t(j) < nodes.Colors.size()) v.Color = nodes.Colors[std::size_t(j)];
        v.Attrib = FPaintAttribs;
        return v;
    };
    // The last node serves as the centre. Read as a strip, the triangles with area are point j,
    // centre, point j + 1; those that contain the centre twice vanish. Four nodes give 2 * 4 + 1 =
    // 9 vertices.
    const TTuftMeshVertexData centre = vertex(n - 1);
    CurrentMesh.Add(centre);
    for (int j = 0; j < n; ++j) {
        CurrentMesh.Add(vertex(j));
        CurrentMesh.Add(centre);
    }
}

void TTuftSurface::UpdateMesh(float soakedness, const TMotionVector3f& motionVector, float pressure, float groundLevel)
{
    // Leaves before anything is touched, so the pending flags stay for the first build that has a
    // handler.
    if (!OnGetColorAt) return;
    LowestHeight = MaxSingle;
    FTuftBoundingRect.PrepareForUpdate();
    if (FDirectEllipseMode)
        BuildEllipseFan();
    else
        BuildTube(soakedness, pressure, groundLevel);

    // Read only after the build, because BuildTube may have added the flag itself.
    const bool recreate = FMeshUpdate.Has(TMeshUpdateFlag::muRecreate);
    TMeshObject& mesh = CurrentMesh.MeshObject();
    FMainMesh.StructureChanged();
    if (recreate) {
        // The next build writes into the other object, so it needs the full vertex count as well.
        LastMesh.AssignData(CurrentMesh);
    } else {
        // The flags are reset below, and the next build would not write these lists. Without the
        // copy the other object would come back with stale colours or texture coordinates.
        TMeshObject& last = LastMesh.MeshObject();
        if (FMeshUpdate.Has(TMeshUpdateFlag::muTexCoords)) last.TexCoords = mesh.TexCoords;
        if (FMeshUpdate.Has(TMeshUpdateFlag::muColors)) last.Colors = mesh.Colors;
    }

    if (!FDirectEllipseMode) {
        // Has to run before the exchange at the end, while LastMesh still stands for the previous
        // tube.
        LinkMesh.Update(LastMesh, CurrentMesh, motionVector, groundLevel);
    } else if (FlagOnStrokeDown) {
        if (OnLog) OnLog("LinkUpdate with both current ellipse");
        FLastEllipseNodes->Assign(*FCurrEllipseNodes);
        LinkMesh.Update(*FCurrEllipseNodes, *FCurrEllipseNodes, motionVector, groundLevel);
        FlagOnStrokeDown = false;
    } else {
        LinkMesh.Update(*FLastEllipseNodes, *FCurrEllipseNodes, motionVector, groundLevel);
    }
    // Uses FCurrPos as it stands now; a position set after this call reaches the stripe with the
    // next build.
    LinkStripe.Update(FCurrPos, pressure);
    FBoundingRect = FTuftBoundingRect;
    FBoundingRect.Union(LinkBoundingRect());
    // Everything else has been written, but attributes stay pending, so each tube build rewrites
    // them.
    FMeshUpdate = TMeshUpdate::Only(TMeshUpdateFlag::muAttribs);
    // The set just linked becomes the last one, and EllipseNodes() now returns the other, so a
    // reference obtained earlier no longer points to the current set.
    if (FDirectEllipseMode) SwapEllipseNodesBuffers();

    // Double buffering: the object just built is shown at LastMesh's place; the next build writes
    // over the older one, so the link sees both tubes without copying positions.
    CurrentMesh.SetVisible(FEnabled);
    LastMesh.SetVisible(false);
    FMainMesh.ExchangeObjects(CurrentMesh.MeshObjectIndex(), LastMesh.MeshObjectIndex());
}

void TTuftSurface::DebugVertices() const
{
    if (!OnLog) return;
    const TMeshObject& mesh = FMainMesh.Object(CurrentMesh.MeshObjectIndex());
    std::string header = "Printing out all vertices of " + mesh.Name;
    OnLog(header);
    std::array<char, 80> line{};
    for (int i = 0; i < mesh.Count(); ++i) {
        const TVector3f& v = mesh.Vertices[std::size_t(i)];
        // snprintf returns the length the full text would need, or a negative value on error. The
        // clamp limits the view to the 79 characters that fit, or to none.
        const int n = std::snprintf(line.data(), line.size(), "%d %.4f, %.4f, %.4f", i, double(v.x), double(v.y), double(v.z));
        OnLog(std::string_view(line.data(), std::size_t(std::clamp(n, 0, int(line.size()) - 1))));
    }
}

void TTuftSurface::UpdateTouchProportions(TSpine& spine) const
{
    const double divInv = 1.0 / FDivision;
    for (int k = 0; k < 4; ++k) {
        const TTouchNode kind = TTouchNode(k);
        // The loop below only adds, so the old proportions must be cleared first.
        for (TSpineNode& node : spine.Nodes) node.TouchProps[kind] = 0;
        for (int i = FTotalDivisions - 1; i >= 1; --i) {
            const bool t0 = Bands[std::size_t(i)][kind].Touching, t1 = Bands[std::size_t(i - 1)][kind].Touching;
            const double w = t0 && t1 ? 1.0 : (t0 || t1) ? 0.5 : 0.0;
            // Bands count from the root and spine nodes from the tip. With five segments and
            // division 3, bands 15 to 17 belong to node 0: three touching pairs add 3 * 1/3 = 1,
            // while a contact in band 17 alone adds 0.5 / 3. The range check skips indices that a
            // shorter spine does not have.
            const int nodeIndex = FSegCount - i / FDivision;
            if (nodeIndex < 0 || nodeIndex >= spine.NodeCount()) continue;
            float& prop = spine.Nodes[std::size_t(nodeIndex)].TouchProps[kind];
            prop = float(double(prop) + w * divInv);
        }
    }
}

void TTuftSurface::SetStartPoint(const TVector3f& p)
{
    LinkStripe.SetStartPoint(p);
    // Moving all three positions keeps smoothing and movement from reaching back to where the
    // previous stroke ended.
    FLastPos = FCurrPos = FLerpStripePos = p;
    FStripeRestarts = true;
}

void TTuftSurface::UpdateStripePos(const TVector3f& newPos)
{
    FLastPos = FCurrPos;
    FCurrPos = newPos;
}

void TTuftSurface::UpdateStripePosDeformable(const TVector3f& cursorPos, float tuftCurvature, bool plasticTuft,
                                             float lerp, bool footprintCenter)
{
    // Reads and clears the restart flag in one step, so just the first position after
    // SetStartPoint follows the cursor directly.
    if (std::exchange(FStripeRestarts, false)) {
        FLerpStripePos = cursorPos;
        UpdateStripePos(cursorPos);
        return;
    }
    TVector3f target = TouchRecord.LowestVertex;
    // A footprint 0.1 wide or less is passed over and the lowest vertex stays the target. The
    // footprint centre is two-dimensional, its second value being z, so y is set to 0.
    if (footprintCenter && LinkMesh.FootprintBoundingRect().Width() > 0.1f) {
        const TVector2f c = LinkMesh.FootprintCenter();
        target = {c.x, 0, c.y};
    }
    // c is the share of the way from cursor to target. A plastic tuft has both limits at 1 and
    // goes all the way; otherwise a curvature of 0.3 is raised to 0.5, and a target 2 units away
    // moves the stripe 1 unit.
    const double c = std::clamp(double(tuftCurvature), plasticTuft ? 1.0 : 0.5, 1.0);
    TVector3f p;
    for (int k = 0; k < 3; ++k) p[k] = float(double(cursorPos[k]) + (double(target[k]) - cursorPos[k]) * c);
    // Below 1, the position covers just that share of the remaining way per call: with lerp 0.25
    // and a point 4 units away it advances by 1.
    if (lerp != 1.0f) {
        for (int k = 0; k < 3; ++k)
            FLerpStripePos[k] = float(double(FLerpStripePos[k]) + (double(p[k]) - FLerpStripePos[k]) * lerp);
        p = FLerpStripePos;
    }
    UpdateStripePos(p);
}

} // namespace quillora
