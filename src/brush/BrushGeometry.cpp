#include "brush/BrushGeometry.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace quillora {

namespace {

constexpr double PiD = 3.14159265358979323846;

// Rounds half to even; the caller has made sure v is finite and within int range.
int RoundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

// Keeps a far-off rectangle side convertible to int; the map is clipped to its own size afterwards.
double ClampForRounding(double v)
{
    constexpr double Limit = 1 << 30;
    return std::clamp(v, -Limit, Limit);
}

float Lerp(float a, float b, float t)
{
    return float(double(a) + (double(b) - double(a)) * double(t));
}

template <class TVec>
TVec LerpVec(const TVec& a, const TVec& b, float t)
{
    TVec r;
    for (int i = 0; i < TVec::length(); ++i) r[i] = Lerp(a[i], b[i], t);
    return r;
}

// Twice the signed area of (a, b, c) in the x-z plane: positive when c lies left of a->b.
// Float inputs make the double products exact, so the sign is exact.
double Orient(const TTuftMeshVertexData& a, const TTuftMeshVertexData& b, const TTuftMeshVertexData& c)
{
    const double abx = double(b.Vertex.x) - a.Vertex.x, abz = double(b.Vertex.z) - a.Vertex.z;
    const double acx = double(c.Vertex.x) - a.Vertex.x, acz = double(c.Vertex.z) - a.Vertex.z;
    return abx * acz - abz * acx;
}

} // namespace

float FastArcTan2(float y, float x)
{
    const double quarterPi = PiD / 4;
    const double ay = std::fabs(double(y)) + 1e-10;
    double angle;
    if (x >= 0)
        angle = quarterPi - quarterPi * (double(x) - ay) / (double(x) + ay);
    else
        angle = 3 * quarterPi - quarterPi * (double(x) + ay) / (ay - double(x));
    return float(y < 0 ? -angle : angle);
}

// ---------------------------------------------------------------- rectangles

void TTexelRect::Expand(int expandTexels)
{
    Left -= expandTexels;
    Top -= expandTexels;
    Right += expandTexels;
    Bottom += expandTexels;
}

int TTexelRect::Size() const
{
    return std::max(Right - Left, Bottom - Top);
}

TVector4i TTexelRect::AsScissorBox() const
{
    return {Left, Top, Right - Left, Bottom - Top};
}

void TSceneSpaceRect::PrepareForUpdate()
{
    Top = -1000;
    Left = 1000;
    Right = -1000;
    Bottom = 1000;
}

void TSceneSpaceRect::UpdateBounds(float x, float y)
{
    Left = std::min(Left, x);
    Right = std::max(Right, x);
    Top = std::max(Top, y);
    Bottom = std::min(Bottom, y);
}

void TSceneSpaceRect::UpdateBounds(float ax, float ay, float width, float height)
{
    UpdateBounds(float(double(ax) - double(width) / 2), float(double(ay) - double(height) / 2));
    UpdateBounds(float(double(ax) + double(width) / 2), float(double(ay) + double(height) / 2));
}

void TSceneSpaceRect::Union(const TSceneSpaceRect& other)
{
    if (other.IsEmpty()) return;
    Left = std::min(Left, other.Left);
    Top = std::max(Top, other.Top);
    Right = std::max(Right, other.Right);
    Bottom = std::min(Bottom, other.Bottom);
}

TVector2f TSceneSpaceRect::Center() const
{
    return {float((double(Left) + Right) / 2), float((double(Top) + Bottom) / 2)};
}

std::string TSceneSpaceRect::AsString() const
{
    char text[160];
    std::snprintf(text, sizeof text, "Top %.1f Left %.1f Right %.1f Bottom %.1f", double(Top), double(Left),
                  double(Right), double(Bottom));
    return text;
}

TTexelRect TSceneSpaceRect::AsTexelRect(int mapWidth, int mapHeight, float paperWidth, float paperHeight) const
{
    const double w = paperWidth, h = paperHeight;
    const double texLeft = (double(Left) + w / 2) * mapWidth / w;
    const double texTop = (h / 2 - double(Top)) * mapHeight / h;
    const double texRight = (double(Right) + w / 2) * mapWidth / w;
    const double texBottom = (h / 2 - double(Bottom)) * mapHeight / h;
    if (!std::isfinite(texLeft) || !std::isfinite(texTop) || !std::isfinite(texRight) || !std::isfinite(texBottom))
        return {};
    TTexelRect r{RoundHalfEven(ClampForRounding(texLeft)), RoundHalfEven(ClampForRounding(texTop)),
                 RoundHalfEven(ClampForRounding(texRight)), RoundHalfEven(ClampForRounding(texBottom))};
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, mapWidth);
    r.Bottom = std::min(r.Bottom, mapHeight);
    if (r.Right <= r.Left || r.Bottom <= r.Top) return {};
    return r;
}

void TSceneSpaceRect::Assign(const TTexelRect& rect, int mapWidth, int mapHeight, float paperWidth, float paperHeight)
{
    const double w = paperWidth, h = paperHeight;
    Left = float(rect.Left * w / mapWidth - w / 2);
    Top = float(h / 2 - rect.Top * h / mapHeight);
    Right = float(rect.Right * w / mapWidth - w / 2);
    Bottom = float(h / 2 - rect.Bottom * h / mapHeight);
}

// ---------------------------------------------------------------- frames and motion

T3DFrame T3DFrame::DeriveNextFrame(float turnRad, float bendRad) const
{
    const double ct = std::cos(double(turnRad)), st = std::sin(double(turnRad));
    const double cb = std::cos(double(bendRad)), sb = std::sin(double(bendRad));
    T3DFrame next;
    for (int k = 0; k < 3; ++k) {
        const double a = e0[k], b = e1[k], c = e2[k];
        next.e0[k] = float(ct * cb * a - sb * b + st * cb * c);
        next.e1[k] = float(ct * sb * a + cb * b + st * sb * c);
        next.e2[k] = float(-st * a + ct * c);
    }
    return next;
}

float TMotionVector3f::AngleOf(const TVector3f& v)
{
    return FastArcTan2(v.z, -v.x);
}

void TMotionVector3f::Update(const TVector3f& newDelta, float stepSpan)
{
    Vector = newDelta;
    const float angle = AngleOf(Vector);
    if (std::isfinite(angle)) Angle = angle;
    for (std::size_t i = 0; i < Smoothed.size(); ++i) {
        TSmoothedMotion& s = Smoothed[i];
        if (i == 1 && stepSpan != 1.0f) {
            // The speed copy in the pointer's time: the move per nominal step, smoothed as much
            // per second as nominal steps would smooth it.
            if (!(stepSpan > 0) || !std::isfinite(stepSpan)) continue;
            const TVector3f perStep = newDelta / stepSpan;
            if (s.LerpFactor >= 0.999f)
                s.Vector = perStep;
            else
                s.Vector = LerpVec(s.Vector, perStep, 1 - std::pow(1 - std::clamp(s.LerpFactor, 0.0f, 1.0f), stepSpan));
        } else if (s.LerpFactor >= 0.999f) {
            s.Vector = newDelta;
        } else {
            s.Vector = LerpVec(s.Vector, newDelta, s.LerpFactor);
        }
        const float smoothedAngle = AngleOf(s.Vector);
        if (std::isfinite(smoothedAngle)) s.Angle = smoothedAngle;
    }
}

float TMotionVector3f::HorizontalSpeed() const
{
    return float(std::hypot(double(Vector.x), double(Vector.z)));
}

float TMotionVector3f::GetSmoothedHorizontalSpeed(int index) const
{
    assert(index >= 0 && index < 2 && "TMotionVector3f::GetSmoothedHorizontalSpeed: index");
    const TVector3f& v = Smoothed[std::size_t(index)].Vector;
    return float(std::hypot(double(v.x), double(v.z)));
}

float TMotionVector3f::GetSmoothedAngle(int index) const
{
    assert(index >= 0 && index < 2 && "TMotionVector3f::GetSmoothedAngle: index");
    return Smoothed[std::size_t(index)].Angle;
}

// ---------------------------------------------------------------- mesh vertex

TTuftMeshVertexData TTuftMeshVertexData::LerpWith(const TTuftMeshVertexData& target, float t) const
{
    assert(t >= 0 && t <= 1 && "TTuftMeshVertexData::LerpWith: t outside 0..1");
    TTuftMeshVertexData r;
    r.Vertex = LerpVec(Vertex, target.Vertex, t);
    r.Color = LerpVec(Color, target.Color, t);
    r.TexCoord = LerpVec(TexCoord, target.TexCoord, t);
    r.Attrib = LerpVec(Attrib, target.Attrib, t);
    r.Normal = LerpVec(Normal, target.Normal, t);
    return r;
}

TVector2f RotatePoint2D(float x, float z, float angleRad)
{
    const double c = std::cos(double(angleRad)), s = std::sin(double(angleRad));
    return {float(x * c - z * s), float(z * c + x * s)};
}

// ---------------------------------------------------------------- point list

void TCHPointList::Insert(int index, const TTuftMeshVertexData& p)
{
    assert(index >= 0 && index <= Count() && "TCHPointList::Insert: index");
    FItems.insert(FItems.begin() + index, p);
}

void TCHPointList::Delete(int index)
{
    assert(index >= 0 && index < Count() && "TCHPointList::Delete: index");
    FItems.erase(FItems.begin() + index);
}

void TCHPointList::Reverse()
{
    std::reverse(FItems.begin(), FItems.end());
}

int TCHPointList::DeleteDuplicates()
{
    int removed = 0;
    for (int i = 1; i < Count();) {
        bool duplicate = false;
        for (int j = 0; j < i && !duplicate; ++j)
            duplicate = FItems[std::size_t(j)].Vertex.x == FItems[std::size_t(i)].Vertex.x &&
                        FItems[std::size_t(j)].Vertex.z == FItems[std::size_t(i)].Vertex.z;
        if (duplicate) {
            Delete(i);
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

bool TCHPointList::ConvertConvexHull()
{
    const int n = Count();
    if (n < 3) return false;

    // Pivot: least z, greatest x among equal z. Searching from the first point (not from a
    // sentinel) finds it wherever the points lie.
    int pivotIndex = 0;
    for (int i = 1; i < n; ++i) {
        const TVector3f& p = FItems[std::size_t(i)].Vertex;
        const TVector3f& best = FItems[std::size_t(pivotIndex)].Vertex;
        if (p.z < best.z || (p.z == best.z && p.x > best.x)) pivotIndex = i;
    }
    const TTuftMeshVertexData pivot = FItems[std::size_t(pivotIndex)];

    if (n == 3) {
        // Three collinear points stay as they are; three others become a counter-clockwise
        // hull like any larger set, since the half-hull walk relies on that orientation.
        if (Orient(FItems[0], FItems[1], FItems[2]) == 0) return true;
    }

    FItems.erase(FItems.begin() + pivotIndex);
    // Order by polar angle about the pivot (every other point lies at an angle in (0, pi] or on
    // the pivot itself); equal angles by distance, so the scan drops the nearer collinear points.
    // The comparison uses the exact orientation sign, not a rounded angle key.
    auto distance2 = [&pivot](const TTuftMeshVertexData& p) {
        const double dx = double(p.Vertex.x) - pivot.Vertex.x, dz = double(p.Vertex.z) - pivot.Vertex.z;
        return dx * dx + dz * dz;
    };
    std::sort(FItems.begin(), FItems.end(), [&](const TTuftMeshVertexData& a, const TTuftMeshVertexData& b) {
        const double da = distance2(a), db = distance2(b);
        if (da == 0 || db == 0) return da == 0 && db != 0;
        const double o = Orient(pivot, a, b);
        if (o != 0) return o > 0;
        return da < db;
    });

    // Graham scan over the sorted points, closing on the pivot: a point is kept only where the
    // chain turns left, so the result is strictly convex.
    int top = 0;   // FItems[0..top) is the chain after the pivot
    for (int i = 0; i <= int(FItems.size()); ++i) {
        const bool closing = i == int(FItems.size());
        const TTuftMeshVertexData p = closing ? pivot : FItems[std::size_t(i)];
        // Closing needs two chain points: a lone one is the far end of an all-collinear set.
        while (top >= (closing ? 2 : 1)) {
            const TTuftMeshVertexData& prev = top >= 2 ? FItems[std::size_t(top - 2)] : pivot;
            if (Orient(prev, FItems[std::size_t(top - 1)], p) > 0) break;
            --top;
        }
        if (!closing) FItems[std::size_t(top++)] = p;
    }
    FItems.resize(std::size_t(top));
    FItems.push_back(pivot);
    return true;
}

void TCHPointList::RotatePoints(float rotAngleRad, TCHPointList& result) const
{
    result.Assign(*this);
    const double c = std::cos(double(rotAngleRad)), s = std::sin(double(rotAngleRad));
    for (TTuftMeshVertexData& p : result.FItems) {
        const double x = p.Vertex.x, z = p.Vertex.z;
        p.Vertex.x = float(x * c - z * s);
        p.Vertex.z = float(z * c + x * s);
    }
}

void TCHPointList::FindApexIndices(int& apexIndex0, int& apexIndex1) const
{
    apexIndex0 = 0;
    apexIndex1 = 0;
    for (int i = 1; i < Count(); ++i) {
        const float z = FItems[std::size_t(i)].Vertex.z;
        if (z < FItems[std::size_t(apexIndex0)].Vertex.z) apexIndex0 = i;
        if (z > FItems[std::size_t(apexIndex1)].Vertex.z) apexIndex1 = i;
    }
}

void TCHPointList::AssignLateralColorIndices(int apexIndex0, int apexIndex1, TCHPointList& targetNodes) const
{
    assert(targetNodes.Count() >= Count() && "TCHPointList::AssignLateralColorIndices: target too short");
    const double z0 = FItems[std::size_t(apexIndex0)].Vertex.z;
    const double span = double(FItems[std::size_t(apexIndex1)].Vertex.z) - z0;
    for (int i = 0; i < Count(); ++i)
        targetNodes[i].Attrib.x = span > 0 ? float((FItems[std::size_t(i)].Vertex.z - z0) / span) : 0.0f;
}

int TCHPointList::Find(float z) const
{
    for (int i = 0; i < Count(); ++i)
        if (std::fabs(double(FItems[std::size_t(i)].Vertex.z) - z) <= 1e-4) return i;
    return -1;
}

// ---------------------------------------------------------------- insertion

void TInsertPoint::SearchEdge(const TCHPointList& dstRNodes, int initialIndex, float y)
{
    for (int k = std::max(initialIndex, 0); k <= dstRNodes.Count() - 2; ++k) {
        const float z0 = dstRNodes[k].Vertex.z, z1 = dstRNodes[k + 1].Vertex.z;
        if (std::min(z0, z1) < y && y < std::max(z0, z1)) {
            Index = k;
            t = float((double(y) - z0) / (double(z1) - z0));
            return;
        }
    }
    Index = 0;
    t = -1;
}

void TInsertion::FindSourceRange(const TCHPointList& srcRNodes, const TCHPointList& dstRNodes)
{
    SourceRange.Init();
    SrcLead = 0;
    if (srcRNodes.IsEmpty() || dstRNodes.IsEmpty()) return;
    const float firstZ = dstRNodes[0].Vertex.z, lastZ = dstRNodes[dstRNodes.Count() - 1].Vertex.z;
    for (int i = 0; i < srcRNodes.Count(); ++i)
        if (srcRNodes[i].Vertex.z > firstZ) {
            SourceRange.StartInd = i;
            break;
        }
    for (int i = srcRNodes.Count() - 1; i >= 0; --i)
        if (srcRNodes[i].Vertex.z < lastZ) {
            SourceRange.EndInd = i;
            break;
        }
    if (!SourceRange.IsValid()) return;
    SrcLead = SourceRange.StartInd - 1;
    if (SrcLead < 0) {
        const float srcFirstZ = srcRNodes[0].Vertex.z;
        for (int j = 0; j < dstRNodes.Count(); ++j)
            if (dstRNodes[j].Vertex.z > srcFirstZ) {
                SrcLead = 1 - j;
                break;
            }
    }
}

void TInsertion::FindInsertPoints(const TCHPointList& srcRNodes, const TCHPointList& dstRNodes)
{
    FindSourceRange(srcRNodes, dstRNodes);
    Points.clear();
    if (!SourceRange.IsValid()) return;
    int from = 0;
    for (int i = SourceRange.StartInd; i <= SourceRange.EndInd; ++i) {
        TInsertPoint p;
        p.SearchEdge(dstRNodes, from, srcRNodes[i].Vertex.z);
        from = p.Index;
        Points.push_back(p);
    }
}

void TInsertion::InterpolateNodes(TCHPointList& nodes) const
{
    // Interpolated from the list as it was before any insertion; inserting from the last point
    // to the first keeps the earlier edge indices valid.
    nodes.FScratch.assign(nodes.FItems.begin(), nodes.FItems.end());
    for (auto it = Points.rbegin(); it != Points.rend(); ++it) {
        if (!it->Used()) continue;
        assert(it->Index < nodes.Count() - 1 && "TInsertion::InterpolateNodes: edge at the last index");
        const TTuftMeshVertexData p = nodes[it->Index].LerpWith(nodes[it->Index + 1], it->t);
        nodes.FScratch.insert(nodes.FScratch.begin() + it->Index + 1, p);
    }
    nodes.FItems.swap(nodes.FScratch);
}

void TLinkPartNodes::FillParts(const TCHPointList& srcNodes, int midIndex, float r)
{
    if (midIndex < 0) return;
    assert(midIndex < srcNodes.Count() && "TLinkPartNodes::FillParts: midIndex");
    Upper.Clear();
    Lower.Clear();
    for (int i = midIndex; i >= 0; --i) {
        TTuftMeshVertexData p = srcNodes[i];
        p.SetR(r);
        Upper.Add(p);
    }
    for (int i = midIndex; i < srcNodes.Count(); ++i) {
        TTuftMeshVertexData p = srcNodes[i];
        p.SetR(r);
        Lower.Add(p);
    }
}

} // namespace quillora
