#include "brush/Tuft.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace quillora {

TVector3f TBaseShift::GetBaseShiftVector(const T3DFrame& parentFrame, float minorRadius, float leftRadius,
                                         float rightRadius, float rootTurn) const
{
    const float d = float(double(Angle) - rootTurn);
    const double cd = std::cos(double(d)), sd = std::sin(double(d));
    // The side is where the shift points: behind e2 (cos d < 0) takes the left radius. Comparing
    // |d| with pi instead would flip sides for any small positive root turn.
    const double r = cd < 0 ? leftRadius : rightRadius;
    const double a = sd * minorRadius, b = cd * r;
    TVector3f shift;
    for (int k = 0; k < 3; ++k)
        shift[k] = float((a * parentFrame.e0[k] + b * parentFrame.e2[k]) * RadiusFactor);
    return shift;
}

// ---------------------------------------------------------------- tuft

TTuft::TTuft(TTuftList& owner, int tuftIndex, int maxSegCount, TBrushMesh& mainMesh, TBrushMesh& linkMesh,
             TLateralMode lateralMode, TEllipseNodes* ellipseNodes)
    : FOwner(owner), FRadius(tuftIndex == 0 ? 1.0f : 0.25f), FTuftIndex(tuftIndex),
      Skeleton(*this, maxSegCount, lateralMode, tuftIndex, owner.SkeletonSettings),
      Surface(Skeleton, maxSegCount, mainMesh, linkMesh, ellipseNodes)
{
}

float TTuft::GetTuftLength() const { return FOwner.TuftLength(); }

float TTuft::GetDimRadiusScale() const { return FOwner.Host.DimRadiusScale; }

TVector3f TTuft::GetRootPosition() const
{
    const TVector3f origin = FOwner.Host.BaseOrigin;
    if (FBaseShift.RadiusFactor == 0 || IsMainTuft()) return origin;
    const TTuftSkeleton& main = FOwner.MainTuft().Skeleton;
    float minor = 0, left = 0, right = 0;
    main.GetRadii(main.Spine.FixNodeIndex(), minor, left, right);
    const TVector3f shift = FBaseShift.GetBaseShiftVector(main.BaseFrame(), minor, left, right, main.Spine.RootTurn());
    return {float(double(origin.x) + shift.x), float(double(origin.y) + shift.y), float(double(origin.z) + shift.z)};
}

void TTuft::SetEnabled(bool v)
{
    FEnabled = v;
    Surface.SetEnabled(v);
}

void TTuft::SetRadius(float value)
{
    FRadius = value;
    Skeleton.Spine.WidthScale = float(double(value) / 0.025);
    Skeleton.Spine.NotifyNodesPreCalChanges(value);
}

void TTuft::SetRootTurnLocked(bool v)
{
    FRootTurnLocked = v;
    EnergyEvaluator.SetRootTurnLocked(v);
}

void TTuft::Straighten(bool doUpdateMesh)
{
    Skeleton.Straighten(true);
    if (doUpdateMesh) UpdateSurfaceMesh();
    FStraightened = true;
}

void TTuft::UpdateSurfaceMesh()
{
    const TTuftHostState& host = FOwner.Host;
    Surface.SetSwellWithPressure(host.EffectorType == TEffectorType::etFixedTuft);
    Surface.UpdateMesh(host.Soakedness, host.MotionVector, host.Pressure, host.GroundLevel);
}

float TTuft::EvaluateEnergy(std::span<float> g, std::span<const float> x, bool isFirstFrame,
                            const TBrushPhysicsInput& input)
{
    Skeleton.Update(x, isFirstFrame);
    const float e = EnergyEvaluator.GetTotalEnergy(Skeleton, Surface, input.DimLengthScale, input.DimLengthScale,
                                                   input.FrictModulation);
    if (!g.empty()) g[0] = Skeleton.GetMaxDistFromPaper();
    if (g.size() > 1) {
        // A problem sized for the tip constraint while it is off sees that constraint inactive.
        g[1] = input.UseTipConstraint ? Skeleton.GetTipConstraintLead(input.Pore) : -1.0f;
    }
    return e;
}

void TTuft::PostPhysicsUpdate(bool constraintActive)
{
    Skeleton.Update(Skeleton.SQPDataArray, false);
    Skeleton.PostPhysicsUpdate();
    if (FOwner.Host.SettingsInitialised) UpdateSurfaceMesh();
    Surface.UpdateTouchProportions(Skeleton.Spine);
    if (constraintActive) FStraightened = false;
}

float TTuft::TipSpread() const
{
    if (FRadius == 0) return 0;
    return std::min(float(double(Skeleton.Spine.TipSpread()) / FRadius), 1.0f);
}

TTexelRect TTuft::GetBoundingRect(int mapWidth, int mapHeight, float paperWidth, float paperHeight) const
{
    const TSceneSpaceRect& r = FloatBoundingRect();
    // std::nearbyint rounds half to even in the default rounding mode.
    auto column = [&](float x) { return int(std::nearbyint((double(x) + paperWidth / 2.0) * mapWidth / paperWidth)); };
    auto row = [&](float z) { return int(std::nearbyint((paperHeight / 2.0 - z) * mapHeight / paperHeight)); };
    return TTexelRect{column(r.Left), row(r.Top), column(r.Right), row(r.Bottom)};
}

// ---------------------------------------------------------------- list

TTuftList::TTuftList(int tuftCount, int maxSegCount, TBrushMesh& mainMesh, TBrushMesh& linkMesh,
                     TLateralMode lateralMode, TEllipseNodes* ellipseNodes)
{
    assert(tuftCount >= 1 && "TTuftList: at least the main tuft");
    FItems.reserve(std::size_t(tuftCount));
    for (int i = 0; i < tuftCount; ++i)
        FItems.push_back(std::make_unique<TTuft>(*this, i, maxSegCount, mainMesh, linkMesh, lateralMode, ellipseNodes));
    for (int i = 1; i < tuftCount; ++i) FItems[std::size_t(i)]->SetEnabled(false);
}

void TTuftList::SetTuftLength(float value)
{
    if (value == FTuftLength) return;
    FTuftLength = value;
    for (auto& tuft : FItems) tuft->Skeleton.Spine.UpdateBoneLengths(value);
}

bool TTuftList::SetActiveCount(int count)
{
    if (count < 1 || count > Count()) return false;
    FActiveCount = count;
    for (int i = 0; i < Count(); ++i) FItems[std::size_t(i)]->SetEnabled(i < count);
    return true;
}

void TTuftList::UpdateTuftSurfaces()
{
    for (auto& tuft : FItems)
        if (tuft->Enabled()) tuft->UpdateSurfaceMesh();
}

} // namespace quillora
